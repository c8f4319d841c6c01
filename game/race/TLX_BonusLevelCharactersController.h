#pragma once
// The bonus level's crowd: its racers, all in the player's shirt (one shared material), their
// preparation when a bonus level starts, the player's hold handed to the position finder, and
// the stage the race camera shows.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

class TLX_ActorControllerBase;
class qo_stage;
namespace engine {
class Material;
class Texture;
}  // namespace engine

class TLX_BonusLevelCharactersController : public engine::Component {
public:
    std::vector<engine::Ref<TLX_ActorControllerBase>> allActors;
    std::shared_ptr<engine::Material> bonusActorMaterial;

    static inline engine::Ref<TLX_BonusLevelCharactersController> Instance;

    // The course stage at the position finder's cameraIndex, clamped to the course.
    qo_stage* CurrentStage() const;
    // The whole crowd's shirt at once (the shared material's texture).
    void SetCharacterTexture(std::shared_ptr<engine::Texture> texture);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnLevelInitialized();
    int movedToken_ = 0, endedToken_ = 0, levelToken_ = 0;
};
