// Start-up cost: the real game booted headless as `dashderby --headless --data-dir DIR` boots it
// (the same options, parsed from the same flags) and stepped until the main menu takes input;
// the teardown after it is not timed. Each iteration is a whole boot from clean class-wide state
// and a fresh data dir.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/progression/GameManager.h"
#include "game/scene/GameFlags.h"
#include "game/services/DailyRewardPopup.h"
#include "game/scene/MainScene.h"
#include "game/ui/TLX_LoadingPanel.h"
#include "game/ui/TLX_MainMenuUi.h"

namespace {

// The splash and its fade are 198 frames at the fixed headless frame time; far past that the
// menu has not come.
constexpr int kMaxFrames = 600;

std::string FreshDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dashderby-bench-boot-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The menu takes input when a press on the middle of its tap area reaches the tap area's
// trigger: the splash, which blocks the pointer, is gone, and the menu is the screen shown. A
// fresh install is greeted by the day's reward over the menu; the press then reaches the
// popup's own control instead.
std::string MenuNotInteractive() {
    TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get();
    if (!GameManager::Instance || !GameManager::Instance->gameInitialized()) return "the game is not initialised";
    if (!menu || !menu->IsShown()) return "the main menu is not shown";
    engine::EventTrigger* trigger = menu->tapToStartTrigger.get();
    auto* rect = trigger ? trigger->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    engine::EventSystem* events = engine::EventSystem::current();
    if (!rect || !events) return "the menu has no tap area";
    engine::Canvas::LayoutNow(*rect);
    const engine::Rect r = rect->screenRect();
    engine::Graphic* hit = events->Raycast({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    engine::PointerHandler* handler = hit ? engine::EventSystem::HandlerFor(hit->gameObject()) : nullptr;
    if (handler && handler == trigger) return "";
    DailyRewardPopup* daily = DailyRewardPopup::Instance.get();
    if (handler && daily && daily->shown()) {
        for (engine::Transform* t = &hit->gameObject()->transform(); t; t = t->parent())
            if (t->gameObject() == daily->popup.get()) return "";
    }
    return "a press on the tap area reaches " + (hit ? hit->gameObject()->name : std::string("nothing"));
}

void BM_HeadlessBootToMenu(benchmark::State& state) {
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = FreshDataDir();
        engine::AppOptions options;
        if (dir.empty() || engine::ParseArgs({"--headless", "--data-dir", dir}, options, GameScene::GameFlags())) {
            state.ResumeTiming();
            state.SkipWithError("no data dir or the flags did not parse");
            break;
        }
        options.quietStderr = true;
        state.ResumeTiming();

        auto app = std::make_unique<engine::Application>(options);
        if (!app->Boot([&options](engine::Scene& scene) { GameScene::BuildMainScene(scene, &options); })) {
            state.SkipWithError("the headless boot failed");
            break;
        }
        auto* panel = app->scene().FindObjectOfType<GameUI::TLX_LoadingPanel>(true);
        engine::Ref<GameUI::TLX_LoadingPanel> splash(panel);
        int frame = 0;
        // The splash removes itself once faded; the check below says whether the menu is then live.
        while (splash && frame < kMaxFrames) {
            app->Step();
            ++frame;
        }

        state.PauseTiming();
        const std::string why = !panel ? "no loading panel was built" : splash ? "the splash never left" : MenuNotInteractive();
        state.ResumeTiming();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        frames += frame;

        // Start to the menu is timed; tearing the game down is not.
        state.PauseTiming();
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        state.counters["frames_to_menu"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessBootToMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
