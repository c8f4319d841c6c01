#pragma once
// One character slot of the search screen: a display-only runner (never one of the race's
// racers) with its name floating above it.
#include <string>

#include "engine/core/Engine.h"

namespace engine {
class SpriteRenderer;
class TextMesh;
}  // namespace engine
class TLX_ActorControllerBase;

class TLX_SearchingPlayer : public engine::Component {
  public:
    engine::Ref<engine::TextMesh> playerName;
    // A dark pill behind the name so it reads over sky and road alike.
    engine::Ref<engine::SpriteRenderer> namePlate;
    engine::Ref<TLX_ActorControllerBase> actor;
    // The widest a name may be, in the slot's units; a longer one is drawn smaller.
    float maxNameWidth = 0.76f;
    float nameSize = 0.2f;

    void SetPlayer(const std::string& pName);
    // Every model of the mannequin hidden and the name cleared.
    void ResetPlayer();

    // The name's glyph pages are made as it needs them: they join the slot's layer.
    void LateUpdate() override;

  private:
    void KeepNameOnLayer();
};

namespace GameUI {
// The layer the search stage draws on: only the search view draws it, over the course.
inline constexpr int kSearchStageLayer = 12;

// A slot under `parent` with a mannequin carrying every character model, facing -Z (the
// viewer), its bodies and colliders switched off so it takes no part in the physics.
TLX_SearchingPlayer* BuildSearchingPlayer(engine::Scene& scene, engine::Transform& parent,
                                          int index);
// Puts an object and everything below it on a layer.
void SetLayerRecursively(engine::GameObject& object, int layer);
}  // namespace GameUI
