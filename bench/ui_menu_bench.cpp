// The real main menu with the pointer resting on one of its buttons: a frame of the game plus
// the UI's draw list, as a window draws it. Nothing on the screen changes, so the canvases stay
// laid out; the ForcedLayout variant dirties every canvas each frame, as every frame used to
// lay them all out, so the pair shows what a still screen saves.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "game/race/GamePlayManager.h"
#include "game/ui/TLX_MainMenuUi.h"

namespace {

struct StillMenu {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    engine::EventSystem* events = nullptr;
    engine::GameObject* target = nullptr;

    StillMenu() {
        app = bench::BootRaceGame(dir);
        for (int i = 0; i < 120; ++i) app->Step();  // past the menu's entrance
        events = engine::EventSystem::current();
        if (!events) return;
        // The first button whose centre the pointer hits (one on the screen, not behind a panel).
        for (engine::Button* b : app->scene().FindObjectsOfType<engine::Button>()) {
            if (!b->isActiveAndEnabled() || !b->interactable) continue;
            engine::Canvas::LayoutNow(*b);  // headless frames lay out only for the pointer
            const engine::Rect r = b->GetComponent<engine::RectTransform>()->screenRect();
            engine::Input::SimulatePointerMove(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
            for (int i = 0; i < 3; ++i) app->Step();
            if (events->hovered() == b->gameObject()) {
                target = b->gameObject();
                break;
            }
        }
        for (int i = 0; i < 60; ++i) Frame();  // hover looks settle
    }
    ~StillMenu() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Frame() {
        app->Step();
        benchmark::DoNotOptimize(events->BuildDrawList(engine::Screen::width(), engine::Screen::height()).data());
    }
    bool OnMenu() const {
        return TLX_MainMenuUi::Instance && TLX_MainMenuUi::Instance->isActiveAndEnabled() && GamePlayManager::Instance &&
               !GamePlayManager::Instance->isGameStarted && target && events->hovered() == target;
    }
    std::vector<engine::Canvas*> Canvases() const {
        std::vector<engine::Canvas*> out;
        engine::Canvas::CanvasesOf(app->scene(), out);
        return out;
    }
    std::uint64_t Layouts() const {
        std::uint64_t n = 0;
        for (engine::Canvas* c : Canvases()) n += c->layoutCount();
        return n;
    }
};

void RunStillMenu(benchmark::State& state, bool forced) {
    StillMenu m;
    if (!m.OnMenu()) {
        state.SkipWithError("not on the menu with a button under a still pointer");
        return;
    }
    const std::vector<engine::Canvas*> canvases = m.Canvases();
    const std::uint64_t before = m.Layouts();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (forced)
            for (engine::Canvas* c : canvases) c->SetLayoutDirty();
        m.Frame();
        ++frames;
    }
    if (!m.OnMenu()) state.SkipWithError("the menu or its hover went away while timing");
    state.counters["canvases"] = static_cast<double>(canvases.size());
    state.counters["layoutsPerFrame"] =
        static_cast<double>(m.Layouts() - before) / static_cast<double>(frames > 0 ? frames : 1);
}

void BM_MenuFrameStillPointer(benchmark::State& state) { RunStillMenu(state, false); }
BENCHMARK(BM_MenuFrameStillPointer)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameStillPointerForcedLayout(benchmark::State& state) { RunStillMenu(state, true); }
BENCHMARK(BM_MenuFrameStillPointerForcedLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
