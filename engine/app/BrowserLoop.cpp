// The frame loop of the browser build. A page cannot block: the browser calls one frame per
// animation frame, the saved data's file goes to the page's storage (web/storage.js) after
// each frame whose flush wrote to it, and a hidden tab pauses the game.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "engine/app/Application.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Events.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

Application* gApp = nullptr;
double gStepMs = 0;  // the game's own time in the frames since the last dd_step_ms()
long gSteps = 0;

void Frame(void*) {
    if (gApp) gApp->BrowserFrame();
}

// The folder's files as they are now, one frame's state: the script keeps at most one write
// in flight and takes a newer copy after it.
void StoreSavedData() { EM_ASM({ if (Module.ddStorage) Module.ddStorage.save(); }); }

// The game cannot be seen while the tab is hidden or the page's "turn your phone" card covers it.
bool gTabHidden = false;
bool gCovered = false;

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    gTabHidden = e->hidden != 0;
    if (gApp) gApp->PageHidden(gTabHidden || gCovered);
    return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void*) {
    PlayerPrefs::Flush();
    StoreSavedData();
    return nullptr;  // no "leave the page?" question
}

}  // namespace

int Application::RunInBrowser() {
    gApp = this;
    browserLastMs_ = emscripten_get_now();
    storedCommits_ = PlayerPrefs::Store().commits();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_beforeunload_callback(nullptr, OnBeforeUnload);
    if (gTabHidden || gCovered) PageHidden(true);
    Log::Log("browser loop started");
    // The page's script waits for this before it takes the loading screen away.
    EM_ASM({ if (Module.ddOnReady) Module.ddOnReady(); });
    // Never returns: the browser calls Frame from here on. The Application and what main()
    // keeps on its stack stay alive, as the C stack is not unwound.
    emscripten_set_main_loop_arg(Frame, this, 0, EM_TRUE);
    return 0;
}

void Application::BrowserFrame() {
    const double now = emscripten_get_now();
    const double ms = now - browserLastMs_;
    browserLastMs_ = now;
    if (!quit_ && !LimitReached() && !AppSettings::quitRequested) {
        Step(static_cast<float>(ms / 1000.0));
        gStepMs += emscripten_get_now() - now;
        ++gSteps;
        if (PlayerPrefs::Store().commits() != storedCommits_) {
            storedCommits_ = PlayerPrefs::Store().commits();
            StoreSavedData();
        }
        return;
    }
    // The game asked to end (its quit button), or a frame limit of the page's arguments ran out.
    emscripten_cancel_main_loop();
    Shutdown();
    StoreSavedData();
    gApp = nullptr;
    EM_ASM({ if (Module.ddOnQuit) Module.ddOnQuit(); });
}

void Application::PageHidden(bool hidden) {
    if (hidden == pageHidden_) return;
    const bool wasPaused = paused();
    pageHidden_ = hidden;
    // The frames that follow see it as a phone app's trip to the background: a held touch is let
    // go (its release may never come) and the game gets its return.
    PlatformEvent e;
    e.type = hidden ? PlatformEventType::Minimized : PlatformEventType::Restored;
    EventQueue::Push(e);
    if (hidden) {
        // A hidden tab may be closed without another frame.
        PlayerPrefs::Flush();
        storedCommits_ = PlayerPrefs::Store().commits();
        StoreSavedData();
    } else {
        // No frames ran while hidden: the time away is not game time.
        browserLastMs_ = emscripten_get_now();
    }
    if (paused() != wasPaused) {
        Audio::SetPaused(paused());
        Log::Log(paused() ? "paused: the page is hidden" : "resumed");
    }
}

}  // namespace engine

// What a page script (the browser test, a developer's console) may ask the running game, through
// Module.ccall. Read only: the game is driven by real touches, never through these.
extern "C" {

// The middle of the named UI object in drawing-buffer pixels from the top left ("x y"), if a
// finger there would reach it now (shown, interactable, topmost); "" otherwise.
EMSCRIPTEN_KEEPALIVE const char* dd_tappable(const char* name) {
    static std::string answer;
    answer.clear();
    engine::Scene* scene = engine::Scene::Current();
    engine::GameObject* go = scene && name ? scene->Find(name) : nullptr;
    auto* rt = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return answer.c_str();
    engine::Canvas::LayoutNow(*rt);
    if (!rt->groupInteractable() || !rt->groupBlocksRaycasts() || rt->groupAlpha() <= 0.0f) return answer.c_str();
    if (auto* selectable = go->GetComponent<engine::Selectable>(); selectable && !selectable->interactable)
        return answer.c_str();
    const engine::Rect r = rt->screenRect();
    const engine::Vector2 middle{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    engine::EventSystem* events = engine::EventSystem::For(*scene);
    engine::Graphic* hit = events ? events->Raycast(middle) : nullptr;
    for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        if (t == &rt->transform()) {
            answer = std::to_string(middle.x) + " " + std::to_string(static_cast<float>(engine::Screen::height()) - middle.y);
            break;
        }
    }
    return answer.c_str();
}

// The page's card over the game (a phone held sideways) comes or goes: the game stands still
// under it as in a hidden tab.
EMSCRIPTEN_KEEPALIVE void dd_page_covered(int covered) {
    engine::gCovered = covered != 0;
    if (engine::gApp) engine::gApp->PageHidden(engine::gTabHidden || engine::gCovered);
}

// Frames the scene has run (a paused game runs none).
EMSCRIPTEN_KEEPALIVE double dd_frames() { return engine::gApp ? static_cast<double>(engine::gApp->framesRun()) : -1.0; }

// Mean milliseconds of the game's own frame (simulation, and the draw calls handed to the
// browser) since the last call; the browser's drawing comes on top.
EMSCRIPTEN_KEEPALIVE double dd_step_ms() {
    const double mean = engine::gSteps > 0 ? engine::gStepMs / static_cast<double>(engine::gSteps) : 0.0;
    engine::gStepMs = 0;
    engine::gSteps = 0;
    return mean;
}

EMSCRIPTEN_KEEPALIVE int dd_saved_int(const char* key, int fallback) {
    return key ? engine::PlayerPrefs::GetInt(key, fallback) : fallback;
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
