/*
 * Turns a command line into AppOptions, boots the engine from them and runs frames until a limit,
 * a quit or a signal ends the run. Boot opens the log, display, audio and saved data before it
 * builds the scene, and hooks itself into the scene, so that a frame comes back here for its input
 * and its drawing. Run picks the pacing and calls Step; Step runs the scene's frame and then reads
 * the same frame's platform events for focus and full screen. Quitting only sets flags that the
 * loop reads between frames, and Shutdown takes down in a fixed order what Boot put up.
 */
#include "engine/app/Application.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/Time.h"
#include "engine/input/Replay.h"
#include "engine/platform/Events.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/services/Completions.h"

namespace engine {
namespace {

std::atomic<int> gInterrupted{0};  // the signal number
// Only stores the number, as little else is allowed inside a signal handler; the loop in Run looks
// at it between frames.
extern "C" void OnInterrupt(int sig) { gInterrupted = sig; }

// The whole text must be the number: std::stol stops at the first character it cannot use, so
// "60x" gives used = 2 against a size of 3 and fails. Empty, non-numeric and out-of-range text
// throws and fails too. `out` may already be written when the result is false, so callers store it
// only on true.
bool ParseLong(const std::string& text, long& out) {
    try {
        std::size_t used = 0;
        out = std::stol(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Same whole-text rule as ParseLong. std::stod also accepts "nan" and "inf", so a range check is
// left to the caller.
bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

bool ParseU64(const std::string& text, std::uint64_t& out) {
    try {
        std::size_t used = 0;
        // std::stoull takes a minus sign and wraps around, turning "-1" into 18446744073709551615,
        // so a leading '-' is refused before parsing. The empty test comes first because text[0]
        // is read next.
        if (text.empty() || text[0] == '-') return false;
        out = std::stoull(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string UsageText(const std::vector<GameFlag>& gameFlags) {
    std::string game;
    for (const auto& f : gameFlags) {
        // The help text starts at column 22. "--describe-level" with the value "ID" makes 2 + 16 +
        // 3 = 21 characters and is padded by one space; from 22 characters on the text moves to
        // the next line.
        std::string left = "  " + f.name + (f.valueName.empty() ? "" : " " + f.valueName);
        // A name too long for the column gets its text on the next line, never glued to it.
        if (left.size() < 22)
            left.resize(22, ' ');
        else
            left += "\n" + std::string(22, ' ');
        game += left + f.help + "\n";
    }
    return "usage: dashderby [options]\n"
           "  (no mode flag)      the game in a 540x960 window\n"
           "  --headless          no window and no drawing; fixed frame time\n"
           "  --offscreen         draw with real GL but without a display; fixed frame time\n"
           "  --screenshot FILE   after the last frame (--frames, default 60) write it as PNG and exit\n"
           "  --showcase NAME     show a sample scene instead of the game (scene, ui, characters, hud, search,\n"
           "                      finish-won, finish-lost)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of run time\n"
           "  --seed N            seed the game's random draws (reproducible runs)\n"
           "  --data-dir DIR      where saved data and the log live (default $XDG_DATA_HOME/dashderby)\n"
           "  --assets DIR        where the game's data files are\n"
           "  --record FILE       write a replay of the run to FILE when it ends\n"
           "  --replay FILE       play FILE's run again frame for frame (any mode; saved data untouched)\n"
           "  --msaa N            anti-aliasing samples per pixel in the window: 0 (off), 2, 4 (default) or 8\n"
           "  --fullscreen        start in full screen (F11 toggles it)\n"
           "  --help              this text\n" +
           game;
}

// Stops at the first mistake and returns its text; options read before it stay in `o`. A flag
// given twice keeps its later value.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, AppOptions& o,
                                     const std::vector<GameFlag>& gameFlags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value, so the loop's own ++i goes on with the next flag. The next
        // argument is taken whatever it looks like: "--screenshot --headless" names a file
        // "--headless". Nothing is returned at the end of the line.
        auto value = [&](const char* flag) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)flag;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offscreen") {
            o.offscreen = true;
        } else if (a == "--screenshot") {
            auto v = value("--screenshot");
            if (!v || v->empty()) return "--screenshot needs a file name";
            o.screenshot = *v;
        } else if (a == "--showcase") {
            auto v = value("--showcase");
            if (!v || v->empty()) return "--showcase needs a scene name";
            o.showcase = *v;
        } else if (a == "--frames") {
            auto v = value("--frames");
            long n = 0;
            // Negative counts are refused because a negative `frames` means no limit. 0 is allowed
            // and ends the run before its first frame.
            if (!v || !ParseLong(*v, n) || n < 0) return "--frames needs a whole number of frames";
            o.frames = n;
        } else if (a == "--seconds") {
            auto v = value("--seconds");
            double s = 0;
            // Written as !(s >= 0) so that NaN fails as well; s < 0 would let it through.
            if (!v || !ParseDouble(*v, s) || !(s >= 0)) return "--seconds needs a number of seconds";
            o.seconds = s;
        } else if (a == "--seed") {
            auto v = value("--seed");
            std::uint64_t s = 0;
            if (!v || !ParseU64(*v, s)) return "--seed needs a non-negative whole number";
            o.seed = s;
        } else if (a == "--data-dir") {
            auto v = value("--data-dir");
            if (!v || v->empty()) return "--data-dir needs a directory";
            o.dataDir = *v;
        } else if (a == "--record") {
            auto v = value("--record");
            if (!v || v->empty()) return "--record needs a file name";
            o.recordFile = *v;
        } else if (a == "--replay") {
            auto v = value("--replay");
            if (!v || v->empty()) return "--replay needs a file name";
            o.replayFile = *v;
        } else if (a == "--msaa") {
            auto v = value("--msaa");
            long n = 0;
            if (!v || !ParseLong(*v, n) || (n != 0 && n != 2 && n != 4 && n != 8))
                return "--msaa needs 0, 2, 4 or 8 samples";
            o.msaa = static_cast<int>(n);
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--assets") {
            auto v = value("--assets");
            if (!v || v->empty()) return "--assets needs a directory";
            o.assetDir = *v;
        } else {
            // The engine's names are tried first, so a game flag of the same name is never
            // reached.
            auto flag = std::find_if(gameFlags.begin(), gameFlags.end(), [&](const GameFlag& f) { return f.name == a; });
            if (flag == gameFlags.end()) return "unknown option '" + a + "'";
            if (flag->valueName.empty()) {
                // The empty entry makes Has() true; Get() returns "" for a given switch and for an
                // absent one alike.
                o.game[a] = "";
            } else {
                // `a` is bound to the flag's own element, so it still names the flag after value()
                // has moved `i`.
                auto v = value(a.c_str());
                if (!v || v->empty()) return a + " needs " + flag->valueName;
                o.game[a] = *v;
            }
        }
    }
    // Combinations are checked after the loop, so the order of the flags on the line does not
    // matter.
    if (o.headless && o.offscreen) return "--headless and --offscreen exclude each other";
    if (!o.recordFile.empty() && !o.replayFile.empty()) return "--record and --replay exclude each other";
    if (o.headless && !o.screenshot.empty())
        return "--screenshot needs drawing: use --offscreen (or a window) instead of --headless";
    // Without either limit a windowed or offscreen run could go on and never reach its picture.
    if (!o.screenshot.empty() && o.frames < 0 && o.seconds < 0) o.frames = 60;
    return std::nullopt;
}

std::string Application::DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    // The page's storage script restores this folder before the game starts (web/storage.js).
    return "/dashderby";
#endif
    // An empty variable counts as unset: with XDG_DATA_HOME="" the choice falls to HOME, and with
    // neither to a folder in the current directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "dashderby").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local" / "share" / "dashderby").string();
    return (std::filesystem::current_path() / "dashderby-data").string();
}

Application::Application(AppOptions options) : options_(std::move(options)) {}

Application::~Application() { Shutdown(); }

// Can be called again on the same object: the leading Shutdown clears the previous run and does
// nothing on the first. On failure booted_ stays false, so Run returns 1.
bool Application::Boot(const SceneBuilder& build) {
    Shutdown();
    // Every class-wide value goes back to its start state first.
    StaticResets::RunAll();
    Time::Reset();
    AppSettings::Reset();
    Log::SetFilter(LogLevel::Log);
    if (options_.quietStderr) Log::SetStderr(false);

    dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    std::error_code ec;
    if (options_.replay) {
        // A replay never touches the player's own saved data.
        replayDataDir_ = (std::filesystem::temp_directory_path() / ("dashderby-replay-" + std::to_string(::getpid()))).string();
        // The process id keeps replays running side by side apart, but ids are reused, so a
        // leftover folder is emptied to start the playback without old saved data.
        std::filesystem::remove_all(replayDataDir_, ec);
        dataDir_ = replayDataDir_;
    }
    std::filesystem::create_directories(dataDir_, ec);
    // A failure is logged and the boot goes on.
    if (ec) Log::Error("Cannot create the data directory " + dataDir_ + ": " + ec.message());
    Log::OpenFile(dataDir_);

    Assets::Reset();
    if (!options_.assetDir.empty()) Assets::SetRoot(options_.assetDir);

    // A replay's seed wins over --seed, and a random one is drawn only without both.
    // std::random_device gives 32 bits at a time, so two draws fill the 64. The recorder gets this
    // same seed below.
    const std::uint64_t seed = options_.replay ? options_.replay->seed
                               : options_.seed ? *options_.seed
                                               : (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    Random::InitState(seed);
    RenderSettings::Reset();
    EventQueue::Clear();
    if (!OpenDisplay()) {
        // Shutdown does nothing before booted_ is set, so the log is closed here.
        Log::CloseFile();
        return false;
    }
    // Pictures and tests are unattended: only a window plays through the speakers.
    Audio::Open(!options_.headless && !options_.offscreen);
    PlayerPrefs::ResetForBoot();
    PlayerPrefs::Open(dataDir_);
    AppSettings::dataDir = dataDir_;
    // A window always keeps its replay, so the finish screen can save the race just run.
    if (options_.replay)
        Replay::StartPlayback(*options_.replay);
    else if (!options_.recordFile.empty() || (!options_.headless && !options_.offscreen))
        Replay::StartRecording(seed, options_.contentVersion);
    unfocused_ = minimized_ = false;
    fullscreen_ = false;
    // Without a window only the state is kept; with one it follows whether the switch succeeded.
    if (options_.fullscreen) fullscreen_ = !window_ || window_->SetFullscreen(true);

    scene_ = std::make_unique<Scene>();
    Scene::SetCurrent(scene_.get());
    // Capturing `this` holds because the scene belongs to this object and Shutdown destroys it.
    // The window is polled before the queue begins its frame, and the replay takes its turn after
    // that. A closed window only sets the quit flag, so the current frame still finishes.
    scene_->hooks.pollInput += [this] {
        if (resumedWithEvents_) {
            resumedWithEvents_ = false;  // the events that woke the app are this frame's
        } else {
            if (window_ && !window_->PollEvents()) Quit(0);
            EventQueue::BeginFrame();
        }
        Replay::TakeEvents();
        services::Completions::Drain();
    };
    scene_->hooks.render += [this] { RenderFrame(); };
    scene_->hooks.flush += [] { PlayerPrefs::Flush(); };
    scene_->BeginBuild();
    if (build) build(*scene_);
    scene_->EndBuild();
    framesRun_ = 0;
    secondsRun_ = 0;
    // A Quit() made while the scene was being built is cleared here. AppSettings::quitRequested is
    // left alone and ends Run before its first frame.
    quit_ = false;
    exitCode_ = 0;
    booted_ = true;
    return true;
}

bool Application::OpenDisplay() {
    if (options_.headless) {
        renderer_ = Renderer::CreateDummy();
        return true;
    }
    WindowOptions wo;
    wo.mode = options_.offscreen ? WindowMode::Offscreen : WindowMode::Window;
    wo.width = options_.windowWidth;
    wo.height = options_.windowHeight;
    std::string error;
    window_ = Window::Create(wo, &error);
    if (!window_) {
        Log::Error(error);
        return false;
    }
    // Offscreen pictures keep the default so they read back the same on every run.
    renderer_ = Renderer::CreateGL(&error, options_.offscreen ? 4 : options_.msaa);
    if (!renderer_) {
        Log::Error("cannot start the renderer: " + error);
        // Shutdown would skip a failed boot, so the window is dropped here.
        window_.reset();
        return false;
    }
    // Offscreen runs are unattended: nothing opens a browser from them.
    if (!options_.offscreen) AppSettings::openUrl = [](const std::string& address) { return Window::OpenURL(address); };
    return true;
}

void Application::RenderFrame() {
    if (!renderer_) return;
    if (window_) {
        renderer_->Render(*scene_, window_->width(), window_->height());
    } else {
        renderer_->Render(*scene_, options_.windowWidth, options_.windowHeight);
    }
    // A picture the game asked for during the frame: this frame, before it is swapped away.
    if (!AppSettings::screenshotRequest.empty()) {
        // The request is emptied before the write, so a failed one is not tried again every frame.
        const std::string file = std::exchange(AppSettings::screenshotRequest, std::string());
        if (renderer_->Screenshot(file))
            Log::Log("screenshot written to " + file);
        else
            Log::Error("screenshot could not be written to " + file);
    }
    if (window_) window_->SwapBuffers();
}

void Application::Step() { Step(options_.fixedFrameTime); }

// While paused, a call only polls events and returns without counting a frame, so the limits stand
// still. If those events end the pause, the same call goes on to run a frame.
void Application::Step(float seconds) {
    if (!scene_) return;
    if (paused()) {
        // Only the window's events move while paused: its return, or a quit.
        if (window_ && !window_->PollEvents()) Quit(0);
        EventQueue::BeginFrame();
        ReadWindowEvents();
        if (paused()) return;
        // The game sees the return (the app-open ad waits for it), so the frame keeps them.
        resumedWithEvents_ = true;
    }
    // The replay may change the frame's length; the scene, the run time and the audio all use the
    // value it returns.
    seconds = Replay::BeginFrame(seconds);
    scene_->Frame(seconds);
    ++framesRun_;
    secondsRun_ += seconds;
    Audio::Update(seconds);  // the frame that ran sounds, also when it sent the window away
    ReadWindowEvents();
}

// Focus and minimising are kept apart, so a window restored without focus stays paused. Comparing
// before and after the whole batch switches the sound once per change, and a focus lost and
// regained within one frame changes nothing.
void Application::ReadWindowEvents() {
    const bool wasPaused = paused();
    for (const PlatformEvent& e : EventQueue::Current()) {
        switch (e.type) {
            case PlatformEventType::FocusLost: unfocused_ = true; break;
            case PlatformEventType::FocusGained: unfocused_ = false; break;
            case PlatformEventType::Minimized: minimized_ = true; break;
            case PlatformEventType::Restored: minimized_ = false; break;
            case PlatformEventType::KeyDown:
                // Key repeats are skipped, or holding F11 would keep flipping the mode.
                if (e.key == EventQueue::kKeyF11 && !e.repeat) {
                    if (!window_ || window_->SetFullscreen(!fullscreen_)) fullscreen_ = !fullscreen_;
                }
                break;
            default: break;
        }
    }
    if (paused() != wasPaused) {
        Audio::SetPaused(paused());
        Log::Log(paused() ? "paused: the window is in the background" : "resumed");
    }
}

// Negative limits are off. The 1e-9 spares an extra frame when rounding leaves the sum just short.
// With the default fixed frame time, --seconds 1 ends after 60 frames.
bool Application::LimitReached() const {
    if (options_.frames >= 0 && framesRun_ >= options_.frames) return true;
    if (options_.seconds >= 0 && secondsRun_ + 1e-9 >= options_.seconds) return true;
    return Replay::finished();
}

int Application::Run() {
    if (!booted_) return 1;
#ifdef __EMSCRIPTEN__
    return RunInBrowser();
#endif
    // Cleared before the handlers go in, so a signal from an earlier run does not end this one.
    gInterrupted = 0;
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // Offscreen runs make pictures, not play: unthrottled on the fixed frame time, reproducible.
    const bool fixedTime = options_.headless || options_.offscreen;
    while (!quit_ && !LimitReached() && !gInterrupted) {
        if (AppSettings::quitRequested) {
            Quit(AppSettings::exitCode);
            break;
        }
        if (fixedTime) {
            Step();
            continue;
        }
        if (Replay::playing()) {
            // The recorded frame lengths, paced on the wall clock from the race on.
            const float dt = Replay::NextFrameTime();
            // Frames before playFrom run without waiting, which fast-forwards to it. From there
            // each waits until its recorded length after the previous one's start.
            if (Replay::frame() >= Replay::data().playFrom) {
                const auto until = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
                if (Clock::now() < until) std::this_thread::sleep_until(until);
            }
            last = Clock::now();
            Step(dt);
            continue;
        }
        // Paced to the target frame rate on the wall clock.
        const int fps = AppSettings::targetFrameRate > 0 ? AppSettings::targetFrameRate : 60;
        const auto frame = std::chrono::duration<double>(1.0 / fps);
        const auto now = Clock::now();
        const auto elapsed = now - last;
        if (elapsed < frame) std::this_thread::sleep_for(frame - elapsed);
        // Step gets the time that really passed, including any oversleep. At 60 fps a frame that
        // took 5 ms sleeps about 11.7 ms. `last` is taken before Step, so the step's own work
        // counts towards the next interval.
        const auto after = Clock::now();
        Step(static_cast<float>(std::chrono::duration<double>(after - last).count()));
        last = after;
    }
    // The former handlers return before saving and teardown, so another Ctrl+C there acts as it
    // did before Run.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    // Catches a quit asked for in the very frame that also reached a limit, which would otherwise
    // lose its exit code.
    if (AppSettings::quitRequested && !quit_) Quit(AppSettings::exitCode);
    if (!options_.recordFile.empty()) {
        const std::string error = Replay::Save(options_.recordFile);
        if (error.empty()) {
            Log::Log("replay written to " + options_.recordFile);
        } else {
            Log::Error("replay not written: " + error);
            exitCode_ = 1;
        }
    }

    // Interrupted: the shell's convention, 128 + the signal, so a script sees the run was cut
    // short; the scene's teardown can still report what it did (AppSettings::interruptedBy).
    if (const int sig = gInterrupted; sig != 0 && !quit_) {
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143, replacing the 1 of a failed replay
        // save. A run ended by Quit keeps its own code.
        AppSettings::interruptedBy = sig;
        exitCode_ = 128 + sig;
    }
    // Has to come before Shutdown, which destroys the renderer. A run that was quit or interrupted
    // writes no picture.
    if (!options_.screenshot.empty() && !quit_ && !gInterrupted) {
        if (renderer_ && renderer_->Screenshot(options_.screenshot))
            Log::Log("screenshot written to " + options_.screenshot);
        else
            exitCode_ = 1;
    }
    Shutdown();
    // Known only once the scene is gone: a recorded race the playback never ended.
    if (Replay::diverged()) exitCode_ = 1;
    return exitCode_;
}

// Ends nothing by itself: the loop stops before its next frame, and the last call's code counts.
void Application::Quit(int exitCode) {
    quit_ = true;
    exitCode_ = exitCode;
}

void Application::Shutdown() {
    if (!booted_) return;
    // Cleared at once, so the destructor's call after Run does nothing.
    booted_ = false;
    PlayerPrefs::Flush();
    // Another scene made current in the meantime is left in place.
    if (Scene::Current() == scene_.get()) Scene::SetCurrent(nullptr);
    // GPU objects go while their context still exists: scene, then renderer, then window.
    if (window_) window_->MakeCurrent();
    scene_.reset();
    renderer_.reset();
    window_.reset();
    Audio::Close();
    // Teardown hooks may have saved something.
    PlayerPrefs::Close();
    Log::CloseFile();
    // Set only by a replay's boot, so the player's own folder is never removed. It goes last
    // because the saved data and the log were opened inside it.
    if (!replayDataDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayDataDir_, ec);
        replayDataDir_.clear();
    }
}

}  // namespace engine
