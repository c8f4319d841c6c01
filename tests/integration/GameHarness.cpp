/*
 * Runs the whole game inside a test. The constructor settles the data directory and starts
 * recording log lines; Boot then creates the application and builds the main scene, after which
 * frames run only when a test asks for them. Pointer input is simulated through the engine and is
 * seen by the frames stepped afterwards. Boot must come before anything that steps frames, since
 * those calls use the application directly.
 */
#include "integration/GameHarness.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/progression/GameManager.h"
#include "game/scene/MainScene.h"

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "dashderby-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code reports failure instead of throwing, which matters in a
    // destructor; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}

GameHarness::GameHarness() : GameHarness(Options{}) {}

GameHarness::GameHarness(Options options) : options_(std::move(options)) {
    if (options_.dataDir.empty()) {
        temp_ = std::make_unique<TempDir>();
        dataDir_ = temp_->path();
    } else {
        // A directory given by the caller is not removed with the harness, so several harnesses
        // can share saved data.
        dataDir_ = options_.dataDir;
    }
    sink_ = engine::Log::AddSink([this](engine::LogLevel level, const std::string& text) {
        lines_.push_back({level, text});
    });
}

GameHarness::~GameHarness() {
    // The sink captures this object, so it is removed before the members go, but only after
    // shutdown, whose messages are still recorded.
    Shutdown();
    engine::Log::RemoveSink(sink_);
}

void GameHarness::Boot(const std::function<void()>& beforeFirstFrame) {
    engine::AppOptions o;
    o.headless = !options_.offscreen;
    o.offscreen = options_.offscreen;
    o.windowWidth = options_.width;
    o.windowHeight = options_.height;
    o.seed = options_.seed;
    o.dataDir = dataDir_;
    o.assetDir = options_.assetDir;
    o.quietStderr = true;
    o.fixedFrameTime = options_.frameTime;
    o.game = options_.flags;
    app_ = std::make_unique<engine::Application>(o);
    // Log checks therefore count only from this boot on, without lines from an earlier one.
    lines_.clear();
    const bool flags = !options_.flags.empty();
    // A null options pointer tells the scene builder that no game flags were given.
    booted_ = app_->Boot([this, flags](engine::Scene& scene) { GameScene::BuildMainScene(scene, flags ? &app_->options() : nullptr); });
    if (!booted_) return;
    if (beforeFirstFrame) beforeFirstFrame();
}

void GameHarness::Shutdown() {
    if (app_) app_->Shutdown();
    app_.reset();
    engine::Log::SetStderr(true);
}

void GameHarness::Frames(int count) {
    for (int i = 0; i < count; ++i) app_->Step();
}

void GameHarness::Seconds(float seconds) {
    const float frame = app_->options().fixedFrameTime;
    // Adding 0.5 rounds to the nearest frame; a quotient just under 36 would otherwise be cut to
    // 35.
    const int count = static_cast<int>(seconds / frame + 0.5f);
    Frames(count);
}

bool GameHarness::RunUntil(const std::function<bool()>& predicate, float maxSeconds) {
    const float frame = app_->options().fixedFrameTime;
    // The predicate is tested before each step and once more after the last, so a limit of 0 still
    // runs one frame.
    for (float t = 0; t <= maxSeconds; t += frame) {
        if (predicate()) return true;
        app_->Step();
    }
    return predicate();
}

void GameHarness::BootToInitialized(const std::function<void()>& beforeFirstFrame) {
    Boot(beforeFirstFrame);
    if (!RunUntil([] { return GameManager::Instance && GameManager::Instance->gameInitialized(); }, 5.0f))
        throw std::runtime_error("the game did not initialise within 5 s");
}

void GameHarness::PressPointer() { PressPointer(engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f); }
void GameHarness::ReleasePointer() { ReleasePointer(engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f); }
void GameHarness::PressPointer(float x, float y) { engine::Input::SimulatePointer(true, x, y); }
void GameHarness::ReleasePointer(float x, float y) { engine::Input::SimulatePointer(false, x, y); }

void GameHarness::Tap(const engine::RectTransform& target) {
    // The layout is brought up to date first, or the tap could land where the target used to be.
    engine::Canvas::LayoutNow(target);
    const engine::Rect r = target.screenRect();
    const float x = r.x + r.width * 0.5f, y = r.y + r.height * 0.5f;
    PressPointer(x, y);
    Frames(1);
    ReleasePointer(x, y);
    Frames(1);
}

bool GameHarness::Picture(std::vector<engine::Color32>& pixels, int& width, int& height) {
    return app_ && app_->renderer() && app_->renderer()->ReadPixels(pixels, width, height);
}

bool GameHarness::Logged(engine::LogLevel level, const std::string& text) const {
    return CountLogged(level, text) > 0;
}

int GameHarness::CountLogged(engine::LogLevel level, const std::string& text) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.level == level && line.text == text) ++n;
    return n;
}

}  // namespace testing_support
