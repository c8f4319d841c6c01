/*
 * Creates the bonus level's crowd, parks it far below the course and hands its controller to the
 * race. A position finder, a container and a shared shirt material come first; the loop then gives
 * each member a body, a model, a racer component and a trigger handler, and stands it on its
 * formation place. The finder gets the container before the loop and is filled after it, when the
 * members exist and stand in place.
 */
#include "game/scene/BonusCrowd.h"

#include <string>

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/SceneryLayer.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qocolliManager.h"
#include "game/scene/Characters.h"

namespace GameScene {
namespace {

void ConfigureCrowdLayer() {
    using engine::Physics;
    for (int other : {kCrowdLayer, Characters::kRacerLayer, Characters::kRagdollLayer, Characters::kLaunchLayer,
                      Characters::kTraversalPointLayer, Characters::kHandLayer, Course::kSceneryLayer})
        Physics::IgnoreLayerCollision(kCrowdLayer, other, true);
}

// Front row first, left to right: members that reach a gathering point fill it from the front.
engine::Vector3 SlotPosition(int index) {
    // Index 0 is row 0, column 0: x = (0 - 1.5) * 0.8 = -1.2 and z = (1 - 0) * 0.8 = 0.8. Index 5
    // is row 1, column 1, at (-0.4, 0, 0). Indices past 11 carry on in further rows behind.
    const int row = index / kCrowdColumns, column = index % kCrowdColumns;
    const float x = (static_cast<float>(column) - (kCrowdColumns - 1) * 0.5f) * kCrowdColumnSpacing;
    const float z = ((kCrowdRows - 1) * 0.5f - static_cast<float>(row)) * kCrowdRowSpacing;
    return {x, 0, z};
}

}  // namespace

void BuildBonusCrowd(engine::Scene& scene, GamePlayManager& race, int members) {
    ConfigureCrowdLayer();
    // Out of sight below the water until a bonus level places the crowd.
    const engine::Vector3 home(0, -40, 0);
    auto* finder = scene.CreateGameObject("PositionFinder")->AddComponent<PositionFinder>();
    finder->transform().SetPosition(home);

    engine::GameObject* root = scene.CreateGameObject("BonusLevelCharacters");
    auto* crowd = root->AddComponent<TLX_BonusLevelCharactersController>();
    engine::GameObject* container = scene.CreateGameObject("BonusActors", &root->transform());
    finder->bonusActors = container;
    auto shirt = engine::Material::Create("Lit");
    shirt->SetColor("_Color", engine::Color::white());
    shirt->SetMainTexture(Characters::ShirtColors().front().texture);
    crowd->bonusActorMaterial = shirt;

    for (int i = 0; i < members; ++i) {
        engine::GameObject* member = scene.CreateGameObject("BonusActor" + std::to_string(i + 1), &container->transform());
        member->SetLayer(Characters::kLaunchLayer);
        auto* body = member->AddComponent<engine::Rigidbody>();
        body->SetMass(Characters::kRacerBodyMass);
        body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
        // Kinematic, so gravity does not pull the waiting member away from its place.
        body->SetIsKinematic(true);
        // Every member runs model 0, the one a bonus level selects.
        engine::GameObject* modelObject = Characters::SpawnCharacter(scene, 0, &member->transform());
        auto* model = modelObject ? modelObject->GetComponent<TLX_CharacterBase>() : nullptr;
        if (model) {
            // The prefab puts this child on the racer layer; changing it here brings its capsule
            // under the rules of ConfigureCrowdLayer.
            for (engine::Transform* child : modelObject->transform().children())
                if (child->gameObject()->name == "InnerObject") child->gameObject()->SetLayer(kCrowdLayer);
            // One shirt for the whole crowd: every part wearing the model's own shirt wears the shared one.
            const std::shared_ptr<engine::Material> own =
                model->meshRenderer ? model->meshRenderer->sharedMaterial() : std::shared_ptr<engine::Material>();
            // Materials are matched by pointer, so own has to be read before the swaps; skin, hair
            // and trousers use other materials and stay as they are.
            for (const auto& r : model->renderers)
                if (r && r->sharedMaterial() == own) r->SetSharedMaterial(shirt);
            // Covers a shirt renderer missing from the list; otherwise it repeats the swap with
            // the same result.
            if (model->meshRenderer) model->meshRenderer->SetSharedMaterial(shirt);
        }
        auto* racer = member->AddComponent<TLX_ActorControllerBase>();
        // A member whose model could not be made still becomes a racer, with an empty characters
        // list.
        if (model) racer->characters.emplace_back(model);
        racer->playerData.name = member->name;
        member->AddComponent<qocolliManager>()->actor = racer;
        member->transform().SetPosition(home + SlotPosition(i));
        crowd->allActors.emplace_back(racer);
    }
    finder->FillPoints();
    finder->FillPlayers();
    race.bonusLevelCharactersController = crowd;
}

}  // namespace GameScene
