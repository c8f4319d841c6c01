#pragma once
// One character model of a racer: its id, animation controller, renderers and the inner object
// that carries the model's body and capsule and can sit a little to the side.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Animator;
class MeshRenderer;
class Rigidbody;
}  // namespace engine
class qo_Anim_Manager;

class TLX_CharacterBase : public engine::Component {
public:
    int characterId = 0;
    engine::Ref<qo_Anim_Manager> animController;
    // The renderer whose material carries the shirt (one material per racer).
    engine::Ref<engine::MeshRenderer> meshRenderer;
    // Every renderer of the model, shown and hidden together.
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::GameObject> InnerObject;
    float _positionOffset = 0;

    float PositionOffset() const { return _positionOffset; }
    // Puts the inner object at (offset, 0, 0).
    void SetPositionOffset(float value);
    engine::Animator* ModelStateMachine() const { return stateMachine_.get(); }

    // Stops the inner body and puts the inner object back in place, simulated again.
    void ResetPlayer();
    void SetRenderersEnabled(bool on);

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::Animator> stateMachine_;
};
