/*
 * Saves the running replay to a time-stamped file on a click and shows the result on the button's
 * own label. AddReplaySaveButton builds the button and hands the component its references; Start
 * then hooks up the click and the finish event. A successful save locks the button, and the next
 * finished race unlocks it and restores the label.
 */
#include "game/lab/ReplaySaveButton.h"

#include <ctime>
#include <filesystem>

#include "engine/input/Replay.h"
#include "engine/ui/Ui.h"
#include "game/progression/SeasonManager.h"

namespace GameLab {

void ReplaySaveButton::Start() {
    engine::Ref<ReplaySaveButton> self(this);
    if (auto* b = button.get()) b->onClick += [self] {
        if (self) self->Save();
    };
    // A new race, a new replay to save.
    finishToken_ = SeasonManager::Instance().OnGameFinishProcessed.Add([self](LevelRef, int) {
        ReplaySaveButton* s = self.get();
        if (!s) return;
        if (auto* l = s->label.get()) l->text = kLabel;
        if (auto* b = s->button.get()) b->interactable = true;
    });
}

// The season logic outlives this component, so the handler has to be taken off here.
void ReplaySaveButton::OnDestroy() { SeasonManager::Instance().OnGameFinishProcessed -= finishToken_; }

bool ReplaySaveButton::Save() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string dir = (std::filesystem::path(engine::AppSettings::dataDir.empty() ? "." : engine::AppSettings::dataDir) / "replays").string();
    // The stamp only resolves seconds; the frame number keeps two saves within one second apart,
    // as in a name ending in "-5400.ddreplay" for frame 5400.
    const std::string file = dir + "/race-" + stamp + "-" + std::to_string(engine::Replay::frame()) + ".ddreplay";
    const std::string error = engine::Replay::Save(file);
    if (!error.empty()) {
        engine::Log::Error("The replay could not be saved: " + error);
        if (auto* l = label.get()) l->text = "NOT SAVED";
        return false;
    }
    lastSaved = file;
    engine::Log::Warning("Replay saved to " + file + " (play it with --replay)");
    if (auto* l = label.get()) l->text = "SAVED";
    // Reached only on success: after a failed save the button stays clickable for another try.
    if (auto* b = button.get()) b->interactable = false;
    return true;
}

void AddReplaySaveButton(engine::Transform& parent) {
    engine::Button* b = engine::UiFactory::ColoredButton(parent, ReplaySaveButton::kLabel, {300, 124}, {0.36f, 0.43f, 0.66f, 1},
                                                         {0.20f, 0.25f, 0.45f, 1});
    b->gameObject()->name = "SaveReplayButton";
    b->gameObject()->GetComponent<engine::RectTransform>()->SetPoint({0, 0}, {30, 24}, {300, 120});
    auto* saver = b->gameObject()->AddComponent<ReplaySaveButton>();
    saver->button = engine::Ref<engine::Button>(b);
    saver->label = engine::Ref<engine::Text>(b->gameObject()->GetComponentInChildren<engine::Text>(true));
    // Only a window keeps its run's replay (headless and offscreen runs record on --record).
    if (!engine::Replay::recording()) b->gameObject()->SetActive(false);
}

}  // namespace GameLab
