#pragma once
// Boots the real game headless with a temporary data dir and a seed, advances it, and reads
// its state. Every boot starts from clean class-wide state.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/math/Color.h"

namespace engine {
class RectTransform;
}

namespace testing_support {

struct LogLine {
    engine::LogLevel level;
    std::string text;
};

// A temporary directory removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class GameHarness {
public:
    struct Options {
        std::uint64_t seed = 1;
        std::string dataDir;   // empty: a fresh temporary one
        std::string assetDir;  // empty: the game's own assets
        float frameTime = 1.0f / 60.0f;
        // Game flags as on the command line ("--referrer" -> "x"). Empty: a scripted run
        // (no ad fills, no daily popup, no remote configuration).
        std::map<std::string, std::string> flags;
        // Real GL drawing without a display, at this size (picture tests); Boot reports
        // whether GL was there through booted().
        bool offscreen = false;
        int width = 270;
        int height = 480;
    };
    GameHarness();
    explicit GameHarness(Options options);
    ~GameHarness();

    // Boots the game; `beforeFirstFrame` runs after the scene exists, before any frame
    // (the place to change tunables or saved data the way a config would).
    void Boot(const std::function<void()>& beforeFirstFrame = {});
    void Shutdown();

    void Frames(int count);
    void Seconds(float seconds);
    // Runs frames until the predicate holds or the time is up; returns whether it held.
    bool RunUntil(const std::function<bool()>& predicate, float maxSeconds);
    // Past the loading time: the game is initialised.
    void BootToInitialized(const std::function<void()>& beforeFirstFrame = {});

    // The first finger (left button) goes down or up, through the engine's input like a real
    // one; it lands in the next frame. Without a position: the middle of the screen.
    void PressPointer();
    void ReleasePointer();
    void PressPointer(float x, float y);
    void ReleasePointer(float x, float y);
    // A tap on the middle of a UI object as the last layout placed it: the finger goes down
    // in the next frame and up in the one after (two frames run).
    void Tap(const engine::RectTransform& target);

    engine::Application& app() { return *app_; }
    bool booted() const { return booted_; }
    // The last drawn frame (offscreen), rows from the top.
    bool Picture(std::vector<engine::Color32>& pixels, int& width, int& height);
    engine::Scene& scene() { return app_->scene(); }
    const std::string& dataDir() const { return dataDir_; }

    const std::vector<LogLine>& logLines() const { return lines_; }
    bool Logged(engine::LogLevel level, const std::string& text) const;
    int CountLogged(engine::LogLevel level, const std::string& text) const;

private:
    Options options_;
    std::unique_ptr<TempDir> temp_;
    std::string dataDir_;
    std::unique_ptr<engine::Application> app_;
    std::vector<LogLine> lines_;
    int sink_ = 0;
    bool booted_ = false;
};

}  // namespace testing_support
