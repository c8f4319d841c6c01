#pragma once
// The application: run mode, data dir, saved data, the scene and its frame loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Window;
class Renderer;
struct ReplayData;

struct AppOptions {
    bool headless = false;   // no window, dummy renderer
    bool offscreen = false;  // real GL drawing without a display
    std::string screenshot;  // write the last frame here as PNG, then exit
    std::string showcase;    // build a sample scene by this name instead of the game
    long frames = -1;        // stop after this many frames
    double seconds = -1;     // stop after this much run time
    std::optional<std::uint64_t> seed;
    std::string dataDir;     // empty: $XDG_DATA_HOME/dashderby
    std::string assetDir;    // empty: next to the binary, else the source tree
    float fixedFrameTime = 1.0f / 60.0f;  // headless and offscreen frame length
    int windowWidth = 540;
    int windowHeight = 960;
    bool quietStderr = false;             // tests keep their output readable
    std::string recordFile;  // --record: the run's replay is written here at the end
    std::string replayFile;  // --replay: the run plays this replay (loaded into `replay`)
    std::shared_ptr<const ReplayData> replay;
    std::string contentVersion;  // the game data's version, written into replays
    int msaa = 4;                         // samples per pixel of the 3D picture (0: none)
    bool fullscreen = false;              // start in full screen (F11 toggles)
    bool help = false;
    // Flags the game itself understands, by name: the value given, or "" for a switch.
    std::map<std::string, std::string> game;
    bool Has(const std::string& flag) const { return game.count(flag) > 0; }
    std::string Get(const std::string& flag) const {
        auto it = game.find(flag);
        return it == game.end() ? std::string() : it->second;
    }
};

// A flag the game adds to the engine's own.
struct GameFlag {
    std::string name;  // "--describe-level"
    std::string valueName;  // "ID"; empty for a switch
    std::string help;
};

// Parses the command line. Returns an error text for a bad command line.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, AppOptions& options,
                                     const std::vector<GameFlag>& gameFlags = {});
std::string UsageText(const std::vector<GameFlag>& gameFlags = {});

class Application {
public:
    using SceneBuilder = std::function<void(Scene&)>;

    explicit Application(AppOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Starts from clean class-wide state, opens the window (unless headless), the log file and
    // the saved data, builds the scene. False with an error line when a window or GL is missing.
    bool Boot(const SceneBuilder& build);
    // One frame. Headless frames last the fixed frame time.
    void Step();
    void Step(float seconds);
    // Runs until a limit of the options is reached or Quit is called; returns the exit code.
    // With a screenshot asked for, writes it after the last frame (exit code 1 if it fails).
    int Run();
    void Quit(int exitCode = 0);
    bool quitRequested() const { return quit_; }
    // Flushes saved data and tears the scene down; also run by the destructor.
    void Shutdown();

    Scene& scene() { return *scene_; }
    // Null until Boot; the dummy renderer when headless, no window then.
    Renderer* renderer() { return renderer_.get(); }
    Window* window() { return window_.get(); }
    const AppOptions& options() const { return options_; }
    const std::string& dataDir() const { return dataDir_; }
    long framesRun() const { return framesRun_; }
    // While the window is minimised or unfocused the scene stands still and the sound pauses,
    // as a phone app does in the background; its return resumes both.
    bool paused() const { return unfocused_ || minimized_ || pageHidden_; }
    // Full screen as F11 last left it (headless runs keep only the state).
    bool fullscreen() const { return fullscreen_; }
    double secondsRun() const { return secondsRun_; }

    static std::string DefaultDataDir();

    // The browser build (BrowserLoop.cpp): one frame per animation frame of the page, and the
    // tab going to the background or coming back (saved data is put away as it goes).
    void BrowserFrame();
    void PageHidden(bool hidden);

private:
    bool LimitReached() const;
    bool OpenDisplay();
    void RenderFrame();
    // Focus, minimise and F11 from the frame's platform events.
    void ReadWindowEvents();
    int RunInBrowser();

    AppOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::string dataDir_;
    std::string replayDataDir_;  // a replay's own saved data, removed at the end
    std::unique_ptr<Scene> scene_;
    long framesRun_ = 0;
    double secondsRun_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
    bool booted_ = false;
    bool unfocused_ = false;
    bool minimized_ = false;
    bool resumedWithEvents_ = false;
    bool pageHidden_ = false;
    double browserLastMs_ = 0;
    std::uint64_t storedCommits_ = 0;  // the saved data's transactions the page's storage holds
    bool fullscreen_ = false;
};

}  // namespace engine
