/*
 * Sets up what surrounds a course: a gradient sky with clouds, ambient light, fog, a sun with
 * shadows, the main camera and a large sheet of water. Sky, ambient light and fog go into the
 * static RenderSettings, while sun, camera and water become objects of the given scene. The caller
 * gets pointers to those three.
 */
#include "game/scene/World.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

namespace GameScene {

World BuildWorld(engine::Scene& scene) {
    using engine::Material;
    World w;
    // A bright toy world: soft gradient sky with clouds, warm sun, haze far off.
    auto sky = Material::Create("Sky");
    sky->SetColor("_SkyColor", {0.36f, 0.64f, 0.96f});
    sky->SetColor("_EquatorColor", {0.84f, 0.93f, 1.0f});
    sky->SetColor("_GroundColor", {0.62f, 0.78f, 0.90f});
    sky->SetColor("_CloudsLightColor", {1.0f, 1.0f, 1.0f});
    sky->SetColor("_CloudsShadowColor", {0.78f, 0.84f, 0.94f});
    sky->SetFloat("_CloudCover", 0.6f);
    // These settings are static and not part of the scene object, so a later call overwrites them
    // for whatever is being drawn.
    engine::RenderSettings::skybox = sky;
    engine::RenderSettings::ambientSkyColor = {0.56f, 0.61f, 0.74f};
    engine::RenderSettings::ambientGroundColor = {0.42f, 0.40f, 0.46f};
    engine::RenderSettings::fog = true;
    // The same colour as the sky's equator, so distant things fade into the horizon without a
    // visible edge.
    engine::RenderSettings::fogColor = {0.84f, 0.93f, 1.0f};
    engine::RenderSettings::fogStartDistance = 60.0f;
    engine::RenderSettings::fogEndDistance = 260.0f;

    w.sun = scene.CreateGameObject("Sun");
    w.sun->transform().SetRotation(engine::Quaternion::Euler(52, -35, 0));
    auto* light = w.sun->AddComponent<engine::Light>();
    light->color = {1.0f, 0.96f, 0.88f};
    light->intensity = 0.62f;
    light->shadows = true;
    light->shadowStrength = 0.6f;
    light->shadowDistance = 70.0f;

    w.camera = scene.CreateGameObject("Main Camera");
    w.camera->tag = "MainCamera";
    w.camera->transform().SetPosition({0, 2, -3});
    w.camera->transform().SetRotation(engine::Quaternion::Euler(30, 0, 0));
    auto* cam = w.camera->AddComponent<engine::Camera>();
    cam->fieldOfView = 65;
    cam->farClipPlane = 500;

    auto water = Material::Create("Water");
    water->SetColor("_Color", {0.58f, 0.92f, 0.98f});
    water->SetColor("_DeepColor", {0.24f, 0.64f, 0.90f});
    water->SetFloat("_WaveHeight", 0.6f);
    water->SetFloat("_WaveScale", 0.6f);
    w.water = scene.CreateGameObject("Water");
    w.water->transform().SetPosition({0, -3.0f, 0});
    auto* r = w.water->AddComponent<engine::MeshRenderer>();
    // The plane reaches 300 units from its centre, beyond the fog's end at 260, so from near the
    // middle its rim is lost in the haze.
    r->mesh = engine::Mesh::Plane(600, 600, 60, 60);
    r->castShadows = false;
    r->SetSharedMaterial(water);
    return w;
}

}  // namespace GameScene
