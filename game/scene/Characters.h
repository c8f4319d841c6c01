#pragma once
// The racers' character models and their shirts. Each model is a prefab: the model root with
// its TLX_CharacterBase, state machine, ragdoll, controller and move scripts; under it the inner
// object with the body and capsule, and under that the rig with its low-poly segments.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Texture;
}
class TLX_CharacterBase;

namespace Characters {

inline constexpr int kCharacterCount = 4;
// Physics layers: racers' inner capsules, and the ragdoll bodies (which ignore those and each
// other, so a falling body is not kicked by its own capsule).
inline constexpr int kRacerLayer = 8;
inline constexpr int kRagdollLayer = 9;
// The launch collider and hands a swing or trampoline uses, and the decision points of those
// stages (stage files name this layer), which only the launch collider enters.
inline constexpr int kLaunchLayer = 10;
inline constexpr int kTraversalPointLayer = 11;
// The hands that take hold of a swing's bar: scenery only, never a decision point.
inline constexpr int kHandLayer = 12;
inline constexpr float kLaunchRadius = 0.28f;
inline constexpr float kLaunchFootDrop = 0.02f;
// Feet to chest: the hands reach the bar above it.
inline constexpr float kLaunchHeight = 0.6f;
// The racer's body: light, so the traversals' launch forces carry it across their gaps.
inline constexpr float kRacerBodyMass = 0.15f;

// Shirt ids are stable: plain colours count from 0, patterns from kFirstPatternId, so adding to
// one list never moves an id of the other.
inline constexpr int kFirstPatternId = 100;
inline constexpr int kShirtTextureSize = 64;

struct ShirtSkin {
    int id = 0;
    std::string name;
    std::shared_ptr<engine::Texture> texture;
};

const std::vector<ShirtSkin>& ShirtColors();
const std::vector<ShirtSkin>& ShirtPatterns();
// By id from either list; an unknown id logs a warning and gives the first plain colour.
std::shared_ptr<engine::Texture> ShirtTexture(int id);
bool HasShirt(int id);

// The display name of a model; "" for an unknown id.
std::string CharacterName(int characterId);
// The prefab of model 0..kCharacterCount-1; an unknown id logs an error and gives model 0.
engine::PrefabRef CharacterPrefab(int characterId);
// Instantiates a model under `parent` (or at the scene's top level).
engine::GameObject* SpawnCharacter(engine::Scene& scene, int characterId, engine::Transform* parent = nullptr);
// The four models under `root` as a racer carries them: the first one shown, all wearing one
// shirt material (the first model's), so a shirt change shows on whichever model is selected.
std::vector<engine::Ref<TLX_CharacterBase>> SpawnModels(engine::Scene& scene, engine::Transform& root);

// The layer matrix the models rely on; the prefabs apply it as they build.
void ConfigureLayers();

}  // namespace Characters

namespace Characters {
// "characters": the four models mid-run on a stretch of road, and one dancing.
void BuildShowcase(engine::Scene& scene);
}  // namespace Characters
