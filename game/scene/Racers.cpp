/*
 * Builds the runners of a race and what steers and watches them. MakeRacer makes the part common
 * to player and bots, a root with a body, the models and a controller; its callers then set the
 * shirt materials and append the controller to race.actors, the list the race works from.
 * BuildRacers puts the player in before the bots, then sets up the camera rig and touch input. It
 * opens no build of its own, whereas AddBots does, since it extends a scene that already has its
 * racers.
 */
#include "game/scene/Racers.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/PlayerControllerInputSystem.h"
#include "game/race/QORobortControl.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/TouchManager.h"
#include "game/scene/Characters.h"
#include "game/ui/LeaderBarManager.h"

namespace GameScene {
namespace {

using engine::Color;

// The racer's root with its body and the four models.
template <class T>
T* MakeRacer(engine::Scene& scene, const std::string& name, Color skinColor) {
    engine::GameObject* root = scene.CreateGameObject(name);
    // Kinematic while the stage path moves it; a swing or trampoline launch makes it dynamic.
    // A body's compound collides on its object's layer: the launch collider's.
    root->SetLayer(Characters::kLaunchLayer);
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->SetMass(Characters::kRacerBodyMass);
    // With rotation frozen, physics can't tip the runner over once the body turns dynamic; turning
    // it is left to code.
    body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    body->SetIsKinematic(true);
    const std::vector<engine::Ref<TLX_CharacterBase>> models = Characters::SpawnModels(scene, root->transform());
    T* racer = root->AddComponent<T>();
    racer->characters = models;
    racer->playerData.skinColor = skinColor;
    racer->playerData.name = name;
    return racer;
}

std::vector<std::shared_ptr<engine::Texture>> Textures(const std::vector<Characters::ShirtSkin>& list) {
    std::vector<std::shared_ptr<engine::Texture>> out;
    for (const auto& s : list) out.push_back(s.texture);
    return out;
}

// The index i gives both name and colour: 0 is Bot1 in blue, 1 is Bot2 in green, and 2 is Bot3 in
// blue again.
void MakeBot(engine::Scene& scene, GamePlayManager& race, int i) {
    const Color botColors[] = {{0.35f, 0.62f, 0.98f, 1}, {0.45f, 0.85f, 0.45f, 1}};
    auto* bot = MakeRacer<AI::QORobortControl>(scene, "Bot" + std::to_string(i + 1), botColors[i % 2]);
    bot->colors = Textures(Characters::ShirtColors());
    bot->skins = Textures(Characters::ShirtPatterns());
    // front() needs SpawnModels to have returned at least one model. A null model or a missing
    // renderer is tolerated: defaultMaterial is then not set here.
    if (auto* model = bot->characters.front().get())
        if (model->meshRenderer) bot->defaultMaterial = model->meshRenderer->sharedMaterial();
    if (bot->defaultMaterial) {
        // The see-through look gets its own clone at half alpha. Changing the default material
        // directly would fade the solid look as well, and every renderer sharing it.
        bot->transparentMaterial = bot->defaultMaterial->Clone();
        bot->transparentMaterial->SetTransparent(true);
        Color c = bot->defaultMaterial->color();
        c.a = 0.5f;
        bot->transparentMaterial->SetColor(c);
    }
    race.actors.emplace_back(bot);
}

}  // namespace

void BuildRacers(engine::Scene& scene, GamePlayManager& race, engine::GameObject* camera) {
    engine::Input::Attach(scene);

    auto* player = MakeRacer<PlayerController>(scene, "Player", {1.0f, 0.62f, 0.30f, 1});
    player->playerData.skinTexture = Characters::ShirtColors().front().texture;
    // The texture goes onto the shared material itself, so whatever else uses that same material
    // object shows the shirt too.
    if (auto* model = player->characters.front().get())
        if (model->meshRenderer && model->meshRenderer->sharedMaterial())
            model->meshRenderer->sharedMaterial()->SetMainTexture(player->playerData.skinTexture);
    race.actors.emplace_back(player);

    for (int i = 0; i < kBotCount; ++i) MakeBot(scene, race, i);

    if (camera) {
        engine::GameObject* rig = scene.CreateGameObject("CameraRig");
        // The rig takes over the camera's pose, and the camera then becomes its child with a zero
        // offset. The view starts unchanged, and from then on moving the rig carries the camera
        // along. A null camera skips this and leaves race.gameCamera untouched.
        rig->transform().SetPosition(camera->transform().position());
        rig->transform().SetRotation(camera->transform().rotation());
        camera->transform().SetParent(&rig->transform(), false);
        camera->transform().SetLocalPosition({});
        camera->transform().SetLocalRotation(engine::Quaternion::identity());
        race.gameCamera = camera->GetComponent<engine::Camera>();
    }

    // The touch area under every other screen: presses anywhere reach it.
    engine::Canvas* canvas = engine::UiFactory::CreateCanvas(scene, "TouchCanvas", 0);
    engine::RectTransform* area = engine::UiFactory::Object("TouchArea", canvas->transform());
    area->Stretch();
    // Alpha 0 keeps the full-screen area invisible. The trigger added to the same object is what
    // the input component is given below.
    area->gameObject()->AddComponent<engine::Image>()->color = {1, 1, 1, 0};
    auto* trigger = area->gameObject()->AddComponent<engine::EventTrigger>();
    auto* input = scene.CreateGameObject("PlayerControllerInputSystem")->AddComponent<PlayerControllerInputSystem>();
    input->playerControllerEventTrigger = trigger;

    auto* touch = scene.CreateGameObject("TouchManager")->AddComponent<TouchManager>();
    if (camera) touch->touchEventCamera = camera->GetComponent<engine::Camera>();

}

void AddBots(engine::Scene& scene, GamePlayManager& race, int count) {
    // Counting the existing bots continues the numbering: after the usual two, a count of 3 adds
    // Bot3 to Bot5 with the colours still alternating. Empty references and the player are not
    // counted, and a count of zero or less adds nothing.
    int made = 0;
    for (const auto& ref : race.actors)
        if (ref && !ref->IsPlayer) ++made;
    scene.BeginBuild();
    for (int i = 0; i < count; ++i) MakeBot(scene, race, made + i);
    scene.EndBuild();
}

}  // namespace GameScene
