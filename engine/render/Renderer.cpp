/*
 * Turns a scene into sorted draw lists and hands them to a backend. Render counts the frame and
 * stops there if the backend draws no pixels; otherwise CollectAndDraw gathers cameras, one light
 * and the environment, then builds opaque, transparent and shadow lists for each camera in turn.
 * The lists are members refilled per camera, and their items hold raw pointers to meshes and
 * materials owned elsewhere. Cameras with render textures go first, the overlay is drawn after the
 * last screen camera, and EndFrame closes the frame.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Overlay.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

std::shared_ptr<Texture> MakeDot() {
    constexpr int kSize = 32;
    std::vector<Color32> px(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples at pixel centres, so the dot is symmetric: x = 0 gives -0.96875 and x = 31
            // gives 0.96875.
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = Mathf::Clamp01((1.0f - d) * 2.5f);
            px[static_cast<std::size_t>(y * kSize + x)] = Color(1, 1, 1, a * a * (3 - 2 * a));
        }
    return std::make_shared<Texture>(kSize, kSize, std::move(px));
}

// Bit n of the mask stands for layer n: mask 8 lets through layer 3 only.
bool InMask(int mask, const GameObject* go) { return ((mask >> go->layer()) & 1) != 0; }

}  // namespace

// Makes what the draw loop falls back on: magenta for meshes without a material, and a soft
// transparent dot for particle systems without one. The quad serves every sprite.
Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
    quad_ = Mesh::Quad();
    missingMaterial_ = Material::Create("Unlit");
    missingMaterial_->SetColor(Color::magenta());
    dotTexture_ = MakeDot();
    particleMaterial_ = Material::Create("Particle");
    particleMaterial_->SetTransparent(true);
    particleMaterial_->doubleSided = true;
    particleMaterial_->SetMainTexture(dotTexture_);
}

// The destructor body runs before backend_ is destroyed, so the overlay lets go of its GL objects
// first; the context must still be current.
Renderer::~Renderer() { Overlay::ReleaseGpu(); }

std::unique_ptr<Renderer> Renderer::CreateDummy() {
    return std::unique_ptr<Renderer>(new Renderer(CreateDummyBackend()));
}

// Returns null when the backend cannot be made, with the reason left in error.
std::unique_ptr<Renderer> Renderer::CreateGL(std::string* error, int samples) {
    auto backend = CreateGLBackend(error, samples);
    if (!backend) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(backend)));
}

// A null backend is replaced by the dummy one, because the other methods use backend_ without
// checking it.
std::unique_ptr<Renderer> Renderer::CreateWith(std::unique_ptr<RenderBackend> backend) {
    if (!backend) backend = CreateDummyBackend();
    return std::unique_ptr<Renderer>(new Renderer(std::move(backend)));
}

bool Renderer::drawsPixels() const { return backend_->drawsPixels(); }

// Frames are counted even when nothing is drawn. Sizes are raised to at least 1 so that the aspect
// ratio never divides by zero.
void Renderer::Render(Scene& scene, int width, int height) {
    ++stats_.frames;
    // Headless runs skip gathering altogether: simulations must stay cheap.
    if (!backend_->drawsPixels()) return;
    CollectAndDraw(scene, std::max(1, width), std::max(1, height));
}

void Renderer::CollectAndDraw(Scene& scene, int width, int height) {
    // These counts describe one frame and add up over its cameras, so an object drawn by two
    // cameras counts twice.
    stats_.cameras = stats_.opaqueDraws = stats_.transparentDraws = stats_.shadowCasters =
        stats_.particles = 0;
    backend_->BeginFrame(width, height);

    std::vector<Camera*> cameras;
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->enabled()) cameras.push_back(c);
    // Render textures first so the screen's cameras can show them this same frame.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        // Within each group, lower depth draws first and equal depths keep the order they were
        // found in. The last entry therefore decides below whether there is a screen camera to put
        // the overlay on.
        const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    if (cameras.empty() && !warnedNoCamera_) {
        Log::Warning("Renderer: the scene has no enabled camera; the screen stays black");
        warnedNoCamera_ = true;
    }

    LightInfo light;
    // Takes the first enabled light and ignores the rest; with none, present stays false.
    for (Light* l : scene.FindObjectsOfType<Light>()) {
        if (!l->enabled()) continue;
        light.present = true;
        light.direction = l->direction().normalized();
        // A zero vector has no direction to light from, so it falls back to straight down.
        if (light.direction.sqrMagnitude() == 0) light.direction = Vector3::down();
        light.color = l->color * std::max(0.0f, l->intensity);
        light.shadows = l->shadows;
        light.shadowStrength = Mathf::Clamp01(l->shadowStrength);
        light.shadowDistance = l->shadowDistance > 1.0f ? l->shadowDistance : 1.0f;
        light.shadowResolution = std::clamp(l->shadowResolution, 256, 4096);
        break;
    }
    Environment env;
    env.ambientSky = RenderSettings::ambientSkyColor;
    env.ambientGround = RenderSettings::ambientGroundColor;
    env.fog = RenderSettings::fog;
    env.fogColor = RenderSettings::fogColor;
    env.fogStart = RenderSettings::fogStartDistance;
    // Keeps the fog range above zero: a start and end both at 40 become 40 to 40.01.
    env.fogEnd = std::max(RenderSettings::fogEndDistance, env.fogStart + 0.01f);
    // Wrapped in double before narrowing, since a float loses fine steps as it grows: 7325 s
    // becomes 125. The value jumps back to 0 every hour.
    env.time = static_cast<float>(std::fmod(Time::timeAsDouble(), 3600.0));

    // Looked up once per frame and shared by the cameras; only the culling and sorting differ
    // between them.
    const auto meshRenderers = scene.FindObjectsOfType<MeshRenderer>();
    const auto sprites = scene.FindObjectsOfType<SpriteRenderer>();
    const auto systems = scene.FindObjectsOfType<ParticleSystem>();

    for (Camera* cam : cameras) {
        CameraView v;
        RenderTexture* target = cam->targetTexture.get();
        v.width = target ? target->width() : width;
        v.height = target ? target->height() : height;
        // Set before the projection matrix and aspect are read below, so they fit this camera's
        // target and not the size it last drew at.
        cam->SetAspect(static_cast<float>(v.width) / static_cast<float>(v.height));
        const Transform& ct = cam->transform();
        v.position = ct.position();
        v.forward = ct.forward();
        v.up = ct.up();
        v.view = cam->worldToCameraMatrix();
        v.projection = cam->projectionMatrix();
        v.fieldOfView = cam->fieldOfView;
        v.aspect = cam->aspect();
        v.nearPlane = cam->nearClipPlane;
        v.farPlane = cam->farClipPlane;
        v.clear = cam->clearFlags;
        v.background = cam->backgroundColor;
        v.sky =
            cam->clearFlags == CameraClearFlags::Skybox ? RenderSettings::skybox.get() : nullptr;
        v.target = target;

        // Clearing keeps the allocated memory for the next camera and frame.
        opaque_.clear();
        transparent_.clear();
        casters_.clear();
        auto distanceTo = [&](const Vector3& p) { return Vector3::Distance(p, v.position); };

        for (MeshRenderer* r : meshRenderers) {
            if (!r->enabled() || !r->mesh || r->mesh->indices().empty()) continue;
            const Material* mat = r->sharedMaterial().get();
            if (!mat) {
                // insert reports true only for an ID not seen before, so each renderer is warned
                // about once and not every frame.
                if (warned_.insert(r->GetInstanceID()).second)
                    Log::Warning("MeshRenderer on '" + r->name() +
                                 "' has no material; drawn magenta");
                mat = missingMaterial_.get();
            }
            DrawItem item;
            item.mesh = r->mesh.get();
            item.material = mat;
            item.model = r->transform().localToWorldMatrix();
            // Measured to the centre of the mesh's bounds in world space, since the object's
            // origin may lie far from its geometry.
            item.distance = distanceTo(item.model.MultiplyPoint3x4(r->mesh->bounds().center()));
            item.castShadows = r->castShadows;
            item.receiveShadows = r->receiveShadows;
            // Comes before the mask check on purpose of order: an object this camera does not show
            // can still cast a shadow into its view. Transparent materials cast none.
            if (r->castShadows && !mat->transparent()) casters_.push_back(item);
            if (!InMask(cam->cullingMask, r->gameObject())) continue;
            (mat->transparent() ? transparent_ : opaque_).push_back(item);
        }

        for (SpriteRenderer* s : sprites) {
            if (!s->enabled() || !InMask(cam->cullingMask, s->gameObject())) continue;
            // Made on first draw and kept by the sprite, so the raw pointer in the draw item stays
            // valid. Colour and texture are set again for each camera to pick up changes.
            if (!s->drawMaterial_) {
                s->drawMaterial_ = Material::Create("Sprite");
                s->drawMaterial_->SetTransparent(true);
                s->drawMaterial_->doubleSided = true;
            }
            s->drawMaterial_->SetColor(s->color);
            s->drawMaterial_->SetMainTexture(s->sprite);
            DrawItem item;
            item.mesh = quad_.get();
            item.material = s->drawMaterial_.get();
            // Moves the quad so that the pivot lands on the object's origin: pivot (0, 0) with
            // size 2 x 1 shifts it by (1, 0.5), and the middle pivot (0.5, 0.5) by nothing.
            const Vector3 shift((0.5f - s->pivot.x) * s->size.x, (0.5f - s->pivot.y) * s->size.y,
                                0);
            // Scale acts first, then the shift, then the object's transform. A flip is a negative
            // scale, so it mirrors the quad about its own centre and leaves the pivot where it
            // was.
            item.model = s->transform().localToWorldMatrix() * Matrix4x4::Translate(shift) *
                         Matrix4x4::Scale({s->size.x * (s->flipX ? -1.0f : 1.0f),
                                           s->size.y * (s->flipY ? -1.0f : 1.0f), 1.0f});
            // Sorting order breaks ties between sprites at one spot: higher draws later.
            item.distance =
                distanceTo(item.model.GetPosition()) - 1e-3f * static_cast<float>(s->sortingOrder);
            item.castShadows = item.receiveShadows = false;
            transparent_.push_back(item);
        }

        // Quads face the camera: built from its right and up.
        const Vector3 right = ct.right(), up = ct.up();
        for (ParticleSystem* ps : systems) {
            if (!ps->enabled() || ps->particles_.empty() ||
                !InMask(cam->cullingMask, ps->gameObject()))
                continue;
            // One mesh per system is refilled for each camera, so the backend has to use its
            // contents within DrawView, before the next camera overwrites them.
            if (!ps->quads_) ps->quads_ = std::make_shared<Mesh>("Particles");
            auto& verts = ps->quads_->EditVertices();
            auto& idx = ps->quads_->EditIndices();
            const std::size_t n = ps->particles_.size();
            // Four corners and two triangles per particle: 3 particles take 12 vertices and 18
            // indices.
            verts.resize(n * 4);
            idx.resize(n * 6);
            Vector3 centre;
            for (std::size_t i = 0; i < n; ++i) {
                const Particle& p = ps->particles_[i];
                // Half the size, because the corners are offset both ways from the particle's
                // centre.
                const float h = ps->SizeAt(p) * 0.5f;
                const Color32 c = ps->ColorAt(p);
                const Vector3 rx = right * h, uy = up * h;
                const Vector3 n3 = -ct.forward();
                verts[i * 4 + 0] = {p.position - rx - uy, n3, {0, 0}, c};
                verts[i * 4 + 1] = {p.position + rx - uy, n3, {1, 0}, c};
                verts[i * 4 + 2] = {p.position + rx + uy, n3, {1, 1}, c};
                verts[i * 4 + 3] = {p.position - rx + uy, n3, {0, 1}, c};
                // Indices count from the quad's first vertex: for i = 2 that is 8, giving
                // triangles 8, 11, 10 and 8, 10, 9.
                const auto b = static_cast<std::uint32_t>(i * 4);
                const std::uint32_t q[6] = {b, b + 3, b + 2, b, b + 2, b + 1};
                std::copy(q, q + 6, idx.begin() + static_cast<std::ptrdiff_t>(i * 6));
                centre += p.position;
            }
            ps->quads_->MarkChanged();
            DrawItem item;
            item.mesh = ps->quads_.get();
            item.material = ps->material ? ps->material.get() : particleMaterial_.get();
            // The whole system sorts as one item by its average position; n is above zero because
            // empty systems were skipped. The model matrix is left at its default, as the vertices
            // are already in world space.
            item.distance = distanceTo(centre / static_cast<float>(n));
            item.castShadows = item.receiveShadows = false;
            (item.material->transparent() ? transparent_ : opaque_).push_back(item);
            stats_.particles += static_cast<int>(n);
        }

        // Opaque: by queue, then grouped by shader and material, near first for early depth.
        std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.material->renderQueue != b.material->renderQueue)
                return a.material->renderQueue < b.material->renderQueue;
            if (a.material->shader != b.material->shader)
                return a.material->shader < b.material->shader;
            // Comparing addresses gives no meaningful order; it only brings items with the same
            // material together.
            if (a.material != b.material) return a.material < b.material;
            return a.distance < b.distance;
        });
        // Transparent: by queue, then far to near so blending layers correctly.
        std::stable_sort(transparent_.begin(), transparent_.end(),
                         [](const DrawItem& a, const DrawItem& b) {
                             if (a.material->renderQueue != b.material->renderQueue)
                                 return a.material->renderQueue < b.material->renderQueue;
                             // At equal distance the stable sort keeps the order of gathering:
                             // meshes, then sprites, then particles.
                             return a.distance > b.distance;
                         });

        // The items point into scene objects, so the lists are good for this call and not for
        // keeping.
        backend_->DrawView(v, light, env, opaque_, transparent_, casters_);
        ++stats_.cameras;
        stats_.opaqueDraws += static_cast<int>(opaque_.size());
        stats_.transparentDraws += static_cast<int>(transparent_.size());
        stats_.shadowCasters += light.shadows ? static_cast<int>(casters_.size()) : 0;
    }
    // The UI goes over what the screen's camera drew (render textures come first in the order).
    if (!cameras.empty() && !cameras.back()->targetTexture) Overlay::Draw(width, height);
    // Also reached when there are no cameras, so each BeginFrame gets its EndFrame.
    backend_->EndFrame();
}

bool Renderer::ReadPixels(std::vector<Color32>& rgba, int& width, int& height,
                          const RenderTexture* source) {
    return backend_->ReadPixels(source, rgba, width, height);
}

// Reads back the last frame and saves it as a PNG. It returns false if there are no pixels to read
// or the file cannot be written, and the error is logged in both cases.
bool Renderer::Screenshot(const std::string& path) {
    std::vector<Color32> px;
    int w = 0, h = 0;
    if (!backend_->ReadPixels(nullptr, px, w, h)) {
        Log::Error("Screenshot " + path + ": no frame to read (headless, or nothing drawn yet)");
        return false;
    }
    return WritePng(path, w, h, px);
}

void Renderer::Finish() { backend_->Finish(); }

}  // namespace engine
