// Rendering: procedural meshes, materials, particles headless, and real pictures drawn
// offscreen (each test makes its own GL context, so they run in parallel).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/scene/Showcase.h"

using namespace engine;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array and
        // not a pointer to a string literal.
        char tmpl[] = "/tmp/render_test.XXXXXX";
        const char* made = mkdtemp(tmpl);
        path = made ? made : "/tmp";
    }
    ~TempDir() {
        // The error_code overload reports filesystem errors through ec instead of throwing, which
        // a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Collects error and warning lines while alive.
struct LogCapture {
    std::vector<std::string> lines;
    int token;
    LogCapture() {
        // The destructor turns stderr back on whatever its state was before, so captures must not
        // be nested: the inner one ending would unmute output for the outer one.
        Log::SetStderr(false);
        // The sink holds this, so a LogCapture has to stay where it was built. A copy or move
        // would leave the sink writing to the first object.
        token = Log::AddSink([this](LogLevel level, const std::string& m) {
            if (level != LogLevel::Log) lines.push_back(m);
        });
    }
    ~LogCapture() {
        // The sink goes first, because it pushes into lines and must not be called once that
        // vector is gone.
        Log::RemoveSink(token);
        Log::SetStderr(true);
    }
    bool Mentions(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// ---- meshes -----------------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    // Kept as a function so that the mesh is built inside the loop, where SCOPED_TRACE already
    // names the shape if something fails.
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;  // expected bounds size
};

TEST(Mesh, ProceduralShapesAreClosedWoundAndSized) {
    // Sizes are full extents, so a radius of 0.5 gives a width of 1. The short capsule asks for a
    // height of 0.2 but must come out 1 tall, because its two round ends alone need 2 x 0.5.
    const ShapeCase cases[] = {
        {"box",
         [] {
             return Mesh::Box({2, 1, 3});
         },
         {2, 1, 3}},
        {"cylinder", [] { return Mesh::Cylinder(0.5f, 2, 16); }, {1, 2, 1}},
        {"sphere", [] { return Mesh::Sphere(0.5f, 16, 8); }, {1, 1, 1}},
        {"capsule", [] { return Mesh::Capsule(0.5f, 2, 16, 4); }, {1, 2, 1}},
        {"capsule shorter than its caps",
         [] { return Mesh::Capsule(0.5f, 0.2f, 16, 4); },
         {1, 1, 1}},
        {"wedge",
         [] {
             return Mesh::Wedge({2, 1, 4});
         },
         {2, 1, 4}},
        {"plane", [] { return Mesh::Plane(10, 6, 5, 3); }, {10, 0, 6}},
        {"quad", [] { return Mesh::Quad(); }, {1, 1, 0}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = c.make();
        const auto& v = mesh->vertices();
        const auto& idx = mesh->indices();
        ASSERT_FALSE(idx.empty());
        // This has to stop the test, not just fail it, since the loop below reads indices in
        // threes and would run past the end on an incomplete last triangle.
        ASSERT_EQ(idx.size() % 3, 0u);
        const Vector3 size = mesh->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(size.y, c.size.y, 1e-3f);
        EXPECT_NEAR(size.z, c.size.z, 1e-3f);
        for (const Vertex& vx : v) {
            EXPECT_NEAR(vx.normal.magnitude(), 1.0f, 1e-3f);
            // The small slack on both sides lets rounded texture coordinates such as 1.000001
            // through while still catching any that really leave the 0 to 1 range.
            EXPECT_TRUE(vx.uv.x >= -1e-5f && vx.uv.x <= 1.00001f && vx.uv.y >= -1e-5f &&
                        vx.uv.y <= 1.00001f);
        }
        // Back faces are culled: every triangle must wind clockwise seen from where its
        // normals point, i.e. its geometric normal (left-handed cross) agrees with them.
        int wrong = 0;
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            ASSERT_LT(idx[t + 2], v.size());
            const Vector3 face = Vector3::Cross(v[idx[t + 1]].position - v[idx[t]].position,
                                                v[idx[t + 2]].position - v[idx[t]].position);
            // The three corner normals are summed because on smooth shapes each leans a different
            // way. Their sum points along the average, which is what the flat face should agree
            // with.
            const Vector3 n = v[idx[t]].normal + v[idx[t + 1]].normal + v[idx[t + 2]].normal;
            // Zero counts as wrong too. A triangle with two equal corners has a zero cross
            // product, so shapes that narrow to a point, like the sphere at its poles, must not
            // emit such slivers.
            if (Vector3::Dot(face, n) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Mesh, BrokenIndexArraysLoseOnlyTheBrokenTriangles) {
    LogCapture log;
    std::vector<Vertex> v(3);
    v[1].position = {0, 1, 0};
    v[2].position = {1, 0, 0};
    // One good triangle, one pointing past the vertices, two stray indices.
    const auto mesh = Mesh::Create(v, {0, 1, 2, 0, 1, 7, 2, 1}, "road");
    // The triangle 0, 1, 7 goes as a whole because there are only three vertices. Dropping just
    // the 7 would shift the following indices into new, unintended triangles.
    EXPECT_EQ(mesh->indices(), (std::vector<std::uint32_t>{0, 1, 2}));
    // The log line has to carry the name given to Create, so that whoever reads it can tell which
    // mesh was damaged.
    EXPECT_TRUE(log.Mentions("road"));
}

TEST(Mesh, RecalculatedNormalsFollowWinding) {
    // A clockwise triangle seen from -Z (a camera looking down +Z) faces -Z.
    std::vector<Vertex> v(3);
    // The edges from corner 0 are (0, 1, 0) and (1, 0, 0). Their cross product is (0, 0, 0 x 0 - 1
    // x 1) = (0, 0, -1), the normal expected below.
    v[0].position = {0, 0, 0};
    v[1].position = {0, 1, 0};
    v[2].position = {1, 0, 0};
    auto mesh = Mesh::Create(v, {0, 1, 2});
    mesh->RecalculateNormals();
    EXPECT_NEAR(mesh->vertices()[0].normal.z, -1.0f, 1e-5f);
}

TEST(Texture, BadSizesFallBackToOneMagentaPixel) {
    LogCapture log;
    // Eight bytes are two pixels. That is too few for 2 x 2, which needs 16, and exactly right for
    // the 2 x 1 texture at the end.
    const std::uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        std::shared_ptr<Texture> tex;
    } cases[] = {
        {"zero width", std::make_shared<Texture>(0, 4)},
        {"too big", std::make_shared<Texture>(Texture::kMaxSize + 1, 1)},
        {"pixel count mismatch", std::make_shared<Texture>(2, 2, std::vector<Color32>(3))},
        {"byte count mismatch", Texture::FromRGBA(2, 2, rgba, sizeof rgba)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tex->width(), 1);
        EXPECT_EQ(c.tex->height(), 1);
        EXPECT_EQ(c.tex->GetPixel(0, 0), Color32(255, 0, 255, 255));
    }
    // Each of the four bad textures logs exactly one line. The count is taken before the valid
    // texture is made, so it covers the bad ones alone.
    EXPECT_EQ(log.lines.size(), 4u);
    const auto good = Texture::FromRGBA(2, 1, rgba, sizeof rgba);
    EXPECT_EQ(good->GetPixel(1, 0), Color32(5, 6, 7, 8));
}

// ---- materials --------------------------------------------------------------------------

TEST(Material, SharedUntilARendererAsksForItsOwn) {
    Scene scene;
    auto shared = Material::Create("Lit");
    shared->SetColor("_Color", Color::red());
    auto* a = scene.CreateGameObject("a")->AddComponent<MeshRenderer>();
    auto* b = scene.CreateGameObject("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The colour is changed after both renderers took the material, so seeing green through b
    // proves that it holds the same object and not a copy taken at assignment.
    shared->SetColor("_Color", Color::green());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::green());

    // Calling material() is what splits a off: it gets its own copy, and from then on even its
    // sharedMaterial() is no longer the shared one. Code that only wants to read should go through
    // sharedMaterial() to avoid this.
    a->material().SetColor("_Color", Color::blue());
    EXPECT_EQ(a->material().color(), Color::blue());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::green());
    EXPECT_EQ(shared->color(), Color::green());
    EXPECT_NE(a->sharedMaterial(), shared);
    // The copy is made once; later changes keep going to it.
    Material* own = &a->material();
    EXPECT_EQ(&a->material(), own);
    // Handing a shared one back makes the renderer share again.
    a->SetSharedMaterial(shared);
    // The next material() call has to make a fresh copy. If the renderer merely handed out the
    // shared material here, _Glow would show up in it and so in b as well.
    a->material().SetFloat("_Glow", 1);
    EXPECT_FALSE(shared->HasFloat("_Glow"));

    // No material at all: the renderer's own starts as plain Lit.
    auto* c = scene.CreateGameObject("c")->AddComponent<MeshRenderer>();
    // With nothing assigned, material() still returns a usable reference, so callers need no null
    // check before setting values on it.
    EXPECT_EQ(c->material().shader, "Lit");
    EXPECT_EQ(c->material().color(), Color::white());
}

// ---- particles (no GL needed) -------------------------------------------------------------

struct ParticleTest : ::testing::Test {
    // The clock and the random generator are global, so each test starts them from the same state.
    // The fixed seed makes the particle counts repeatable.
    void SetUp() override {
        Time::Reset();
        Random::InitState(7);
    }
    Scene scene;
    ParticleSystem* Make() { return scene.CreateGameObject("fx")->AddComponent<ParticleSystem>(); }
    // Steps the scene at 60 frames per second, so 1.9 seconds is 114 frames. Rounding instead of
    // truncating matters because a float product just below a whole number would otherwise lose a
    // frame.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0f)); ++i)
            scene.Frame(1.0f / 60.0f);
    }
};

TEST_F(ParticleTest, EmissionBurstsAndLifetimes) {
    struct Case {
        const char* name;
        std::function<void(ParticleSystem&)> setup;
        float seconds;
        // The bounds are inclusive. Cases driven by bursts alone can name an exact number, while a
        // steady rate may be one off depending on where frame edges fall.
        int minCount, maxCount;
        // This is about emission and not about live particles: a looping system with none left
        // still plays, and a finished one with 20 still in the air does not.
        bool playing;
    };
    const Case cases[] = {
        {"steady rate balances lifetime", [](ParticleSystem& p) { p.emissionRate = 30; }, 3.0f, 29,
         31, true},
        {"burst at start, then all die",
         [](ParticleSystem& p) {
             // The rate is switched off so that only the burst counts. Its 25 particles live for
             // 0.5 seconds and are all gone when the case ends at 0.6.
             p.emissionRate = 0;
             p.bursts = {{0, 25}};
             p.startLifetimeMin = p.startLifetimeMax = 0.5f;
         },
         0.6f, 0, 0, true},
        {"one cycle without looping",
         [](ParticleSystem& p) {
             // One cycle of 1 second at 20 per second makes 20 particles. They live for 10
             // seconds, so all are still there after 2 seconds, though emission has ended.
             p.looping = false;
             p.duration = 1;
             p.emissionRate = 20;
             p.startLifetimeMin = p.startLifetimeMax = 10;
         },
         2.0f, 20, 20, false},
        {"bursts repeat every cycle",
         [](ParticleSystem& p) {
             // Cycles start at 0, 0.5, 1.0 and 1.5 seconds, so four bursts of 10 give 40. The run
             // stops at 1.9, just before a fifth would begin at 2.0.
             p.duration = 0.5f;
             p.emissionRate = 0;
             p.bursts = {{0, 10}};
             p.startLifetimeMin = p.startLifetimeMax = 10;
         },
         1.9f, 40, 40, true},
        {"capped by maxParticles",
         [](ParticleSystem& p) {
             p.emissionRate = 0;
             p.bursts = {{0, 50}};
             p.maxParticles = 5;
         },
         0.2f, 5, 5, true},
        {"zero duration does not hang",
         [](ParticleSystem& p) {
             // A cycle of no length ends where it starts, so code that steps through cycles until
             // it catches up with the clock would never finish. Returning from Run at all is the
             // main check, hence the wide bounds.
             p.duration = 0;
             p.emissionRate = 0;
             p.bursts = {{0, 1}};
             p.maxParticles = 100000;
             p.startLifetimeMin = p.startLifetimeMax = 0.01f;
         },
         0.1f, 0, 1000, true},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Make();
        c.setup(*ps);
        Run(c.seconds);
        EXPECT_GE(ps->particleCount(), c.minCount);
        EXPECT_LE(ps->particleCount(), c.maxCount);
        EXPECT_EQ(ps->IsPlaying(), c.playing);
        // Every case uses its own object and removes it, so an earlier system does not go on
        // drawing random numbers during the later cases.
        Destroy(ps->gameObject());
    }
}

TEST_F(ParticleTest, StopLetsLiveParticlesFinish) {
    ParticleSystem* ps = Make();
    ps->emissionRate = 50;
    ps->startLifetimeMin = ps->startLifetimeMax = 0.5f;
    Run(1.0f);
    ps->Stop();
    const int live = ps->particleCount();
    // At 50 per second and a life of 0.5 seconds about 25 particles are alive at once, so more
    // than 20 leaves room for frame rounding.
    EXPECT_GT(live, 20);
    EXPECT_TRUE(ps->IsAlive());
    // Half a lifetime later the older half has expired and the younger half is still flying. This
    // tells stopping emission apart from clearing the particles.
    Run(0.25f);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), live);
    // Now 0.55 seconds have passed since Stop, longer than any particle lives. IsAlive turns false
    // only when emission has stopped and the last particle is gone.
    Run(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
    ParticleSystem* ps = Make();
    // The flag is set after AddComponent has returned but before the first frame, so automatic
    // playback must not begin inside AddComponent itself.
    ps->playOnAwake = false;
    Run(0.5f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    Run(0.5f);
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(ParticleTest, MotionColourAndSizeOverLife) {
    ParticleSystem* ps = Make();
    ps->emissionRate = 0;
    // With no spread and equal minimum and maximum speed, nothing random is left in the motion and
    // the end position can be computed by hand.
    ps->coneAngle = 0;
    ps->startSpeedMin = ps->startSpeedMax = 2;
    ps->gravityModifier = 0;
    ps->startLifetimeMin = ps->startLifetimeMax = 10;
    ps->gameObject()->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // +Z turns to +X
    ps->Emit(1);
    // Simulate advances this one system directly, without running a scene frame.
    ps->Simulate(1.0f);
    ASSERT_EQ(ps->particleCount(), 1);
    const Particle p = ps->particles()[0];
    // Speed 2 for 1 second moves the particle 2 units. Finding them on x and not on z shows that
    // the object's rotation was applied to the direction.
    EXPECT_NEAR(p.position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);

    // Colour keys are placed by fraction of life, not by seconds, so the particle q below, with a
    // life of 4, reaches the red key at age 2.
    ps->colorOverLifetime = {{0, Color::white()}, {0.5f, Color(1, 0, 0, 1)}, {1, Color::clear()}};
    ps->sizeAtEnd = 0;
    Particle q;
    q.lifetime = 4;
    q.size = 2;
    q.age = 1;  // a quarter: halfway from white to red
    EXPECT_EQ(ps->ColorAt(q), Color(1, 0.5f, 0.5f, 1));
    // A quarter of the way from full size to zero leaves three quarters: 2 x 0.75 = 1.5.
    EXPECT_NEAR(ps->SizeAt(q), 1.5f, 1e-5f);
    q.age = 3;
    // Age 3 of 4 is 0.75, halfway between the red key at 0.5 and the clear key at 1, so red and
    // alpha are both down to 0.5.
    EXPECT_EQ(ps->ColorAt(q), Color(0.5f, 0, 0, 0.5f));
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    auto run = [this] {
        // Seeding inside the lambda, before the system exists, puts both runs at the same point of
        // the random sequence. Speed and direction are given ranges so that they really depend on
        // it.
        Random::InitState(99);
        ParticleSystem* ps = Make();
        ps->emissionRate = 40;
        ps->coneAngle = 40;
        ps->startSpeedMin = 1;
        ps->startSpeedMax = 6;
        Run(0.5f);
        std::vector<Vector3> out;
        for (const Particle& p : ps->particles()) out.push_back(p.position);
        Destroy(ps->gameObject());
        return out;
    };
    const auto first = run();
    const auto second = run();
    // Two empty lists would compare equal, so this guards the comparison below from passing
    // without testing anything.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// ---- run modes ------------------------------------------------------------------------------

TEST(RunModes, DrawingFlags) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // The expected frame limit, where -1 means none was set. It is compared only for rows that
        // parse, so the 0 in the failing rows is a filler.
        long frames;
    };
    // An offscreen screenshot gets 60 frames unless --frames says otherwise, while --seconds
    // leaves the frame count unset. Headless is refused together with anything that needs a
    // picture, and an option missing its value is an error too.
    const Case cases[] = {
        {{"--offscreen", "--screenshot", "a.png"}, true, 60},
        {{"--offscreen", "--screenshot", "a.png", "--frames", "3"}, true, 3},
        {{"--screenshot", "a.png", "--seconds", "2"}, true, -1},
        {{"--headless", "--screenshot", "a.png"}, false, 0},
        {{"--headless", "--offscreen"}, false, 0},
        {{"--screenshot"}, false, 0},
        {{"--showcase"}, false, 0},
        {{"--msaa", "8", "--fullscreen"}, true, -1},
        {{"--msaa", "0"}, true, -1},
        {{"--msaa", "3"}, false, 0},
        {{"--msaa"}, false, 0},
    };
    for (const Case& c : cases) {
        AppOptions o;
        const auto error = ParseArgs(c.args, o);
        // Uses the first argument as the label, so every row needs at least one.
        SCOPED_TRACE(c.args.front() + " ... (" + std::to_string(c.args.size()) + " args)");
        EXPECT_EQ(!error.has_value(), c.ok) << (error ? *error : "");
        if (c.ok) {
            EXPECT_EQ(o.frames, c.frames);
        }
    }
    // The table looks only at success and the frame count, so this second parse into fresh options
    // checks that the values themselves are stored.
    AppOptions o;
    ASSERT_FALSE(ParseArgs({"--msaa", "8", "--fullscreen"}, o));
    EXPECT_EQ(o.msaa, 8);
    EXPECT_TRUE(o.fullscreen);
}

TEST(RunModes, HeadlessShowcaseKeepsEveryComponentAlive) {
    // Declared before the application so that it is destroyed after it, and the data directory
    // stays in place while the application shuts down.
    TempDir dir;
    AppOptions o;
    o.headless = true;
    o.dataDir = dir.path;
    o.quietStderr = true;
    o.seed = 3;
    Application app(o);
    ASSERT_TRUE(app.Boot(GameScene::BuildCourseShowcase));
    // Headless mode still has a renderer object, one that counts frames but draws nothing, so
    // callers can use it without asking for the mode first.
    ASSERT_NE(app.renderer(), nullptr);
    EXPECT_FALSE(app.renderer()->drawsPixels());
    EXPECT_EQ(app.window(), nullptr);
    // These pointers are kept across all 90 steps and used again at the end, which only works
    // because the scene is expected not to destroy any of its mesh renderers meanwhile.
    const auto renderers = app.scene().FindObjectsOfType<MeshRenderer>();
    ASSERT_GT(renderers.size(), 10u);
    for (int i = 0; i < 90; ++i) app.Step();
    // Exactly one rendered frame per Step, and none during Boot.
    EXPECT_EQ(app.renderer()->stats().frames, 90);
    EXPECT_EQ(app.scene().FindObjectsOfType<MeshRenderer>().size(), renderers.size());
    for (MeshRenderer* r : renderers) EXPECT_TRUE(r->isActiveAndEnabled());
    ASSERT_NE(Camera::main(), nullptr);
    auto* ps = app.scene().FindObjectOfType<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_GT(ps->particleCount(), 0);  // simulated though nothing draws
    LogCapture log;
    EXPECT_FALSE(app.renderer()->Screenshot(dir.path + "/x.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/x.png"));
}

TEST(RunModes, WindowWithoutDisplayPointsToTheOtherModes) {
    // Hide any display this process might have; restored afterwards.
    struct Hide {
        std::string x, w;
        // Whether a variable existed is kept apart from its value, because one that is set but
        // empty is not the same as one that is unset.
        bool hadX, hadW;
        Hide() : hadX(std::getenv("DISPLAY")), hadW(std::getenv("WAYLAND_DISPLAY")) {
            // The text must be copied before unsetenv below, as the pointer returned by getenv may
            // no longer be valid after the environment changes.
            if (hadX) x = std::getenv("DISPLAY");
            if (hadW) w = std::getenv("WAYLAND_DISPLAY");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // As a destructor this also runs when GTEST_SKIP leaves the test early. The environment
        // belongs to the whole process, so tests that follow would otherwise lose the display.
        ~Hide() {
            if (hadX) setenv("DISPLAY", x.c_str(), 1);
            if (hadW) setenv("WAYLAND_DISPLAY", w.c_str(), 1);
        }
    } hide;
    std::string why;
    auto window = Window::Create(WindowOptions{}, &why);
    // Even without those two variables a window can open where there is a console display. Then
    // there is no error message to examine.
    if (window) GTEST_SKIP() << "this machine has a console display";
    EXPECT_NE(why.find("--headless"), std::string::npos) << why;
    EXPECT_NE(why.find("--offscreen"), std::string::npos) << why;
}

// ---- pictures ---------------------------------------------------------------------------------

struct Offscreen {
    // The window is declared before the renderer so that it is destroyed after it: the renderer
    // needs the window's GL context until the end.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string why;
    int w, h;
    explicit Offscreen(int width = 128, int height = 128, int samples = 4) : w(width), h(height) {
        // Having no GL is an accepted outcome here, so log output is muted during creation and the
        // reason goes into why. Output is turned on again afterwards regardless, so create this
        // before any LogCapture.
        Log::SetStderr(false);
        WindowOptions wo;
        wo.mode = WindowMode::Offscreen;
        wo.width = w;
        wo.height = h;
        window = Window::Create(wo, &why);
        // If the window or the GL renderer cannot be made, renderer stays null. That is the one
        // thing REQUIRE_GL looks at.
        if (window) renderer = Renderer::CreateGL(&why, samples);
        Log::SetStderr(true);
    }
    // Renders the same unchanged scene the given number of times and returns the last picture, top
    // row first. It calls no scene frame, so no time passes and no component is updated.
    std::vector<Color32> Draw(Scene& scene, int frames = 1) {
        for (int i = 0; i < frames; ++i) renderer->Render(scene, w, h);
        std::vector<Color32> px;
        int rw = 0, rh = 0;
        EXPECT_TRUE(renderer->ReadPixels(px, rw, rh));
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        return px;
    }
    // Pixels from the bottom left, as the camera's screen points are.
    Color32 At(const std::vector<Color32>& px, float x, float y) const {
        const int ix = std::clamp(static_cast<int>(x), 0, w - 1);
        // Turns a height above the bottom edge into a row counted from the top. With h = 128, y =
        // 0 gives row 127, and y = 128 gives -1, which the clamp brings back to row 0.
        const int iy = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
        return px[static_cast<std::size_t>(iy * w + ix)];
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, so a helper function could
// not end the test. Use it directly in the test body, before the first Draw.
#define REQUIRE_GL(gl) \
    if (!(gl).renderer) GTEST_SKIP() << "offscreen GL unavailable here: " << (gl).why

// Brightness from 0 to 255 in whole numbers. The weights add up to 1000, so white stays 255, while
// pure green gives 255 x 587 / 1000 = 149.
int Luma(Color32 c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

struct SceneTest : ::testing::Test {
    void SetUp() override {
        // Render settings are global as well. They are reset before and after each test so that
        // neither a leftover nor a change made here affects another one.
        Time::Reset();
        RenderSettings::Reset();
    }
    void TearDown() override { RenderSettings::Reset(); }
    Scene scene;
    Camera* MakeCamera(Vector3 pos, Vector3 lookAt, Color background = Color::black()) {
        GameObject* go = scene.CreateGameObject("camera");
        go->transform().SetPosition(pos);
        // The position has to be set first, because the direction to the target is worked out from
        // it.
        go->transform().LookAt(lookAt);
        auto* cam = go->AddComponent<Camera>();
        // A plain background colour gives the pixel checks a known value wherever nothing is
        // drawn.
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        return cam;
    }
    MeshRenderer* Put(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vector3 pos,
                      Vector3 scale = Vector3::one()) {
        GameObject* go = scene.CreateGameObject("thing");
        go->transform().SetPosition(pos);
        go->transform().SetLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        // Assigned as a shared material, so a test can give one material to several objects or
        // change it later and see it in the picture.
        r->SetSharedMaterial(std::move(mat));
        return r;
    }
    static std::shared_ptr<Material> Colored(const char* shader, Color c) {
        auto m = Material::Create(shader);
        m->SetColor(c);
        return m;
    }
};

TEST_F(SceneTest, ShapesLandWhereTheCameraProjectsThem) {
    Offscreen gl;
    REQUIRE_GL(gl);
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    // Off-centre spots catch a mirrored axis or an upside-down read-back.
    const Vector3 spots[] = {{0, 0, 5}, {1.6f, 0, 6}, {0, 1.4f, 6}, {-1.5f, -1.2f, 6}};
    for (const Vector3& at : spots) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        MeshRenderer* box = Put(Mesh::Box({0.8f, 0.8f, 0.8f}), Colored("Unlit", Color::red()), at);
        const auto px = gl.Draw(scene);
        // The expected pixel comes from the camera's own projection, so this test ties the
        // projection code and the drawn picture together: if either one changes alone, it fails.
        const Vector3 s = cam->WorldToScreenPoint(at, gl.w, gl.h);
        const Color32 hit = gl.At(px, s.x, s.y);
        EXPECT_GT(hit.r, 200);
        EXPECT_LT(hit.g, 40);
        // The mirror image of the spot stays background.
        const Color32 mirror =
            gl.At(px, static_cast<float>(gl.w) - s.x, static_cast<float>(gl.h) - s.y);
        // The centre spot is its own mirror image and would find the box there, so only the others
        // are checked.
        if (at.x != 0 || at.y != 0) {
            EXPECT_LT(mirror.r, 40);
        }
        Destroy(box->gameObject());
        // A frame of zero length comes between Destroy and the next draw, so the old box is
        // cleared away without moving the clock.
        scene.Frame(0);
    }
}

TEST_F(SceneTest, ShadowsDarkenOnlyWhatIsUnderTheCaster) {
    Offscreen gl;
    REQUIRE_GL(gl);
    Camera* cam = MakeCamera({0, 10, -7}, {0, 0, 0});
    GameObject* sun = scene.CreateGameObject("sun");
    sun->transform().SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
    auto* light = sun->AddComponent<Light>();
    light->intensity = 0.8f;
    light->shadowStrength = 0.6f;
    MeshRenderer* ground =
        Put(Mesh::Plane(20, 20), Colored("Lit", Color(0.4f, 0.4f, 0.4f)), {0, 0, 0});
    Put(Mesh::Box({2, 2, 2}), Colored("Lit", Color(0.9f, 0.9f, 0.9f)), {0, 3, 0});

    // The box covers -1 to 1 in x and z, so this point is in its shadow. It is also visible: the
    // line from the camera passes the box's underside, at height 2, at z = 0.4 - 7.4 x 0.2 =
    // -1.08, just in front of it. Moving the point or the camera can hide it behind the box.
    const Vector3 under = cam->WorldToScreenPoint({0, 0, 0.4f}, gl.w, gl.h);
    const Vector3 open = cam->WorldToScreenPoint({6, 0, 5}, gl.w, gl.h);
    struct Case {
        const char* name;
        bool shadows;
        bool receive;
        bool dark;
    } cases[] = {
        {"shadows on", true, true, true},
        {"shadows off", false, true, false},
        {"ground refuses shadows", true, false, false},
    };
    // The reference picture is taken with shadows off, and each case is compared with it instead
    // of fixed brightness values, so changes to the lighting formula do not break the test.
    int litUnder = -1, litOpen = -1;
    {
        light->shadows = false;
        const auto px = gl.Draw(scene);
        litUnder = Luma(gl.At(px, under.x, under.y));
        litOpen = Luma(gl.At(px, open.x, open.y));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are set in every case, so no case inherits anything from the one before.
        light->shadows = c.shadows;
        ground->receiveShadows = c.receive;
        const auto px = gl.Draw(scene);
        const int u = Luma(gl.At(px, under.x, under.y));
        if (c.dark)
            EXPECT_LT(u, litUnder - 25);
        else
            EXPECT_NEAR(u, litUnder, 2);
        // Away from the caster the ground is lit the same either way: no acne, no leaks.
        EXPECT_NEAR(Luma(gl.At(px, open.x, open.y)), litOpen, 2);
    }
}

TEST_F(SceneTest, TransparentLayersBlendFarToNearWhateverTheirOrder) {
    Offscreen gl(64, 64);
    REQUIRE_GL(gl);
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto red = Colored("Unlit", Color(1, 0, 0, 0.5f));
    auto blue = Colored("Unlit", Color(0, 0, 1, 0.5f));
    red->SetTransparent(true);
    blue->SetTransparent(true);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near made first" : "far made first");
        // The quads are made through lambdas so that only their creation order changes between the
        // two passes, never their depth or size.
        auto nearQuad = [&] { return Put(Mesh::Quad(), red, {0, 0, 4}, {2, 2, 1}); };
        auto farQuad = [&] { return Put(Mesh::Quad(), blue, {0, 0, 6}, {4, 4, 1}); };
        MeshRenderer* first = nearFirst ? nearQuad() : farQuad();
        MeshRenderer* second = nearFirst ? farQuad() : nearQuad();
        const auto px = gl.Draw(scene);
        // Any point on the view axis lands in the middle of the picture, where both quads overlap.
        const Vector3 c = cam->WorldToScreenPoint({0, 0, 5}, gl.w, gl.h);
        const Color32 mid = gl.At(px, c.x, c.y);
        // Blue over black, then red over that: (0.5, 0, 0.25).
        EXPECT_NEAR(mid.r, 128, 6);
        // The colours tell the orders apart: blending near before far would give (0.25, 0, 0.5),
        // so red near 64 and blue near 128, and both checks would fail.
        EXPECT_NEAR(mid.b, 64, 6);
        Destroy(first->gameObject());
        Destroy(second->gameObject());
        scene.Frame(0);
    }
}

TEST_F(SceneTest, RenderTextureFeedsAMaterial) {
    Offscreen gl(64, 64);
    REQUIRE_GL(gl);
    auto target = std::make_shared<RenderTexture>(16, 16);
    Camera* toTexture = MakeCamera({0, 0, -50}, {0, 0, -51}, Color::green());
    toTexture->targetTexture = target;
    // A mask of zero draws no layer at all, so the target holds nothing but the green background.
    toTexture->cullingMask = 0;
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto shows = Colored("Unlit", Color::white());
    // The same texture is written by one camera and read by the other within a single Render call,
    // so the camera with a target has to be drawn before the one for the screen.
    shows->SetMainTexture(target);
    Put(Mesh::Quad(), shows, {0, 0, 3}, {1, 1, 1});
    const auto px = gl.Draw(scene);
    const Vector3 c = cam->WorldToScreenPoint({0, 0, 3}, gl.w, gl.h);
    const Color32 mid = gl.At(px, c.x, c.y);
    EXPECT_GT(mid.g, 240);
    EXPECT_LT(mid.r, 10);
    std::vector<Color32> inside;
    int w = 0, h = 0;
    ASSERT_TRUE(gl.renderer->ReadPixels(inside, w, h, target.get()));
    EXPECT_EQ(w, 16);
    // Row 5, column 5 of a picture 16 wide. The target is one flat colour, so any other pixel
    // would do as well.
    EXPECT_EQ(inside[5 * 16 + 5], Color32(0, 255, 0, 255));
}

TEST_F(SceneTest, SpriteShowsItsTextureTheRightWayRound) {
    Offscreen gl(64, 64);
    REQUIRE_GL(gl);
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto tex =
        std::make_shared<Texture>(2, 1, std::vector<Color32>{{255, 0, 0, 255}, {0, 0, 255, 255}});
    // With smooth filtering red and blue would mix across the sprite, and the exact colour
    // comparisons below would fail.
    tex->SetFilterMode(FilterMode::Point);
    GameObject* go = scene.CreateGameObject("sprite");
    go->transform().SetPosition({0, 0, 3});
    auto* sprite = go->AddComponent<SpriteRenderer>();
    sprite->sprite = tex;
    sprite->size = {2, 1};
    const auto px = gl.Draw(scene);
    // The sprite is 2 wide and centred on x = 0, so -0.5 and 0.5 are the middles of its two
    // texels, as far from any edge as possible.
    const Vector3 left = cam->WorldToScreenPoint({-0.5f, 0, 3}, gl.w, gl.h);
    const Vector3 right = cam->WorldToScreenPoint({0.5f, 0, 3}, gl.w, gl.h);
    EXPECT_EQ(gl.At(px, left.x, left.y), Color32(255, 0, 0, 255));
    EXPECT_EQ(gl.At(px, right.x, right.y), Color32(0, 0, 255, 255));
}

// The anti-aliasing setting: a turned white box on black has blended edge pixels with samples,
// only the two colours without.
TEST_F(SceneTest, SamplesSmoothEdgesAndNoneLeaveThemHard) {
    MakeCamera({0, 0, 0}, {0, 0, 1});
    MeshRenderer* box = Put(Mesh::Box({1, 1, 1}), Colored("Unlit", Color::white()), {0, 0, 4});
    // Turned so that its edges cut through pixels at a slant. Edges lying along the pixel rows
    // could look hard even with multisampling.
    box->transform().SetRotation(Quaternion::Euler(0, 0, 20));
    auto blended = [&](int samples) {
        Offscreen gl(64, 64, samples);
        // The lambda returns a number, so it cannot skip the test itself. It reports -1, which no
        // real count can be, and the test body does the skipping.
        if (!gl.renderer) return -1;
        int n = 0;
        for (const Color32& c : gl.Draw(scene))
            if (c.r > 20 && c.r < 235) ++n;
        return n;
    };
    const int hard = blended(0), smooth = blended(4);
    if (hard < 0 || smooth < 0) GTEST_SKIP() << "offscreen GL unavailable here";
    EXPECT_EQ(hard, 0);
    EXPECT_GT(smooth, 20);
}

TEST_F(SceneTest, UnknownShaderDrawsLitWithAnError) {
    Offscreen gl(64, 64);
    REQUIRE_GL(gl);
    // Created after gl, because the Offscreen constructor turns stderr back on when it finishes.
    LogCapture log;
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    Put(Mesh::Box(), Colored("Glitter", Color::white()), {0, 0, 4});
    const auto px = gl.Draw(scene, 2);
    const Vector3 c = cam->WorldToScreenPoint({0, 0, 4}, gl.w, gl.h);
    EXPECT_GT(Luma(gl.At(px, c.x, c.y)), 60);  // ambient-lit white, not background
    EXPECT_TRUE(log.Mentions("Glitter"));
    EXPECT_EQ(log.lines.size(), 1u);  // once, not every frame
}

TEST(OffscreenShowcase, PictureIsNotBlankAndSavesAsPng) {
    TempDir dir;
    AppOptions o;
    o.offscreen = true;
    o.dataDir = dir.path;
    o.quietStderr = true;
    o.windowWidth = 180;
    o.windowHeight = 320;
    Application app(o);
    if (!app.Boot(GameScene::BuildCourseShowcase)) GTEST_SKIP() << "offscreen GL unavailable here";
    ASSERT_TRUE(app.renderer()->drawsPixels());
    for (int i = 0; i < 3; ++i) app.Step();
    std::vector<Color32> px;
    int w = 0, h = 0;
    ASSERT_TRUE(app.renderer()->ReadPixels(px, w, h));
    ASSERT_EQ(w * h, 180 * 320);
    double sum = 0, sq = 0;
    for (const Color32& c : px) {
        sum += Luma(c);
        sq += Luma(c) * Luma(c);
    }
    const double mean = sum / static_cast<double>(px.size());
    // Variance is the mean of the squares minus the square of the mean. A picture of one flat
    // colour gives 0, and the limit of 200 asks for a typical spread of about 14 brightness
    // levels.
    const double variance = sq / static_cast<double>(px.size()) - mean * mean;
    EXPECT_GT(variance, 200.0);  // sky, water and the course, not one flat colour
    const auto stats = app.renderer()->stats();
    EXPECT_GT(stats.opaqueDraws, 20);
    EXPECT_GT(stats.shadowCasters, 20);

    const std::string file = dir.path + "/shot.png";
    ASSERT_TRUE(app.renderer()->Screenshot(file));
    std::ifstream in(file, std::ios::binary);
    // Zeroed first, so a file that is missing or too short makes the comparison fail instead of
    // reading leftover memory.
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file starts with a byte that is not text, followed by these three letters, hence the
    // offset of 1.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    LogCapture log;
    // The directory is not created on demand: the call returns false and logs the reason.
    EXPECT_FALSE(app.renderer()->Screenshot(dir.path + "/missing/dir/shot.png"));
    EXPECT_TRUE(log.Mentions("does not exist"));
}

}  // namespace

TEST(CameraRay, ThroughAScreenPointAndBackToIt) {
    engine::Scene scene;
    engine::GameObject* go = scene.CreateGameObject("Cam");
    go->transform().SetPosition({3, 2, -10});
    go->transform().SetRotation(engine::Quaternion::Euler(10, 25, 0));
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = 50;
    // The aspect has to match the 540 x 960 passed to the calls below, or the ray and the
    // projection would work with different picture shapes.
    cam->SetAspect(540.0f / 960.0f);
    // The middle of the screen looks straight ahead.
    const auto mid = cam->ScreenPointToRay({270, 480}, 540, 960);
    EXPECT_NEAR((mid.direction - go->transform().forward()).magnitude(), 0.0f, 1e-5f);
    EXPECT_EQ(mid.origin, Vector3(3, 2, -10));
    // Two opposite corners and an uneven point. A swapped or flipped axis would still pass in the
    // middle of the screen, but not here.
    for (const engine::Vector2 px : {engine::Vector2{0, 0}, engine::Vector2{540, 960}, engine::Vector2{100, 800}}) {
        const auto ray = cam->ScreenPointToRay(px, 540, 960);
        EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
        // Every point along the ray projects to the same pixel, so the distance of 7 is arbitrary
        // as long as it lies in front of the camera.
        const Vector3 back = cam->WorldToScreenPoint(ray.origin + ray.direction * 7.0f, 540, 960);
        EXPECT_NEAR(back.x, px.x, 0.05f);
        EXPECT_NEAR(back.y, px.y, 0.05f);
    }
}
