/*
 * Plays a run of puzzle levels unattended, as a state machine that Update moves on frame by frame.
 * Booting waits for the main menu, Menu taps the puzzle button, Playing hands the level to a
 * PuzzlePilot, and Closing waits until the level is gone, prints its JSON line and goes back to
 * Menu or ends the run. After Booting, the delays and time limits count from since_, so a change
 * to another waiting phase must reset it.
 */
#include "game/puzzle/PuzzleAutopilot.h"

#include <cstdio>
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/puzzle/PuzzleScene.h"
#include "game/race/Autopilot.h"
#include "game/race/AutopilotAds.h"
#include "game/ui/TLX_UiManager.h"

namespace {
constexpr float kScreenTimeLimit = 30.0f;
constexpr float kLevelShotAfter = 0.6f;
constexpr float kResultShotAfter = 0.5f;

// Puts a backslash before quotes and backslashes, so a file name holding one stays inside its JSON
// string: a"b.json is printed as a\"b.json.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
}  // namespace

// Leaves a request for one picture; without a directory it does nothing. Level 3 asks for
// puzzle-3.png, while results share the names puzzle-won and puzzle-lost, so a later win asks for
// the same path as an earlier one.
void PuzzleAutopilot::Shot(const std::string& name) {
    if (shotsDirectory.empty()) return;
    engine::AppSettings::screenshotRequest = shotsDirectory + "/" + name + ".png";
}

// Done makes later Updates return at once, so the summary is printed a single time. Callers must
// return straight after this, because the rest of Update would still run.
void PuzzleAutopilot::Finish(int exitCode) {
    phase_ = Phase::Done;
    const GameManager* gm = GameManager::Instance.get();
    std::printf("{\"levels\":%d,\"won\":%d,\"lost\":%d,\"coins_before\":%d,\"coins_after\":%d}\n", played_, won_, lost_,
                coinsAtStart_, gm ? gm->GoldCount() : 0);
    std::fflush(stdout);
    engine::AppSettings::RequestQuit(exitCode);
}

void PuzzleAutopilot::Update() {
    if (phase_ == Phase::Done) return;
    // Second half of a tap: the pointer goes up one Update after it went down, at the same point.
    // Nothing else runs in that Update, so no new tap can start before this one is released.
    if (tapping_) {
        engine::Input::SimulatePointer(false, tapAt_.x, tapAt_.y);
        tapping_ = false;
        return;
    }
    GameManager* gm = GameManager::Instance.get();
    GameManager_lp* manager = Puzzle::FindManager(scene());
    const float now = engine::Time::time();
    if (phase_ != Phase::Booting && AutopilotAds::Busy(scene())) {
        // The daily reward (or a card) holds the screen: close it as a player would, then go on.
        // Real time and spaced taps: a card stops the game clock, and a second tap on a closing
        // card would land on the menu behind it.
        const float real = engine::Time::unscaledTime();
        if (const std::string name = AutopilotAds::NextTap(scene()); !name.empty() && real - lastBusyTap_ >= 0.3f)
            if (engine::RectTransform* rt = Autopilot::Tappable(scene(), name)) {
                lastBusyTap_ = real;
                const engine::Rect r = rt->screenRect();
                tapAt_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
                engine::Input::SimulatePointer(true, tapAt_.x, tapAt_.y);
                tapping_ = true;
            }
        // Restarts the current phase's wait while a card is up, so the time spent on it counts
        // neither towards the start delay nor towards the 30 s limit.
        since_ = now;
        return;
    }
    switch (phase_) {
    case Phase::Booting: {
        const TLX_UiManager* screens = TLX_UiManager::Instance.get();
        if (!gm || !gm->gameInitialized() || !screens || screens->_currentPanelType != UiPanelType::MainPanel) {
            if (now > kScreenTimeLimit) {
                engine::Log::Error("PuzzleAutopilot: the main menu never came up");
                Finish(1);
            }
            return;
        }
        if (!manager) {
            engine::Log::Error("PuzzleAutopilot: the scene has no puzzle");
            Finish(1);
            return;
        }
        coinsAtStart_ = gm->GoldCount();
        phase_ = Phase::Menu;
        since_ = now;
        return;
    }
    case Phase::Menu: {
        if (now - since_ < Autopilot::kStartDelay) return;
        engine::RectTransform* button = Autopilot::Tappable(scene(), "PuzzleButton");
        if (!button) {
            if (now - since_ > kScreenTimeLimit) {
                engine::Log::Error("PuzzleAutopilot: the menu's puzzle button cannot be tapped");
                Finish(1);
            }
            return;
        }
        const engine::Rect r = button->screenRect();
        tapAt_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        engine::Input::SimulatePointer(true, tapAt_.x, tapAt_.y);
        tapping_ = true;
        coinsBefore_ = gm ? gm->GoldCount() : 0;
        if (played_ == 0) coinsAtStart_ = coinsBefore_;  // after the daily reward, if any
        // The stored value counts from 0: a stored 4 is reported as level 5, and nothing stored as
        // level 1.
        levelNumber_ = engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::PuzzleLevel, 0) + 1;
        pilot_.reset();
        shotLevel_ = shotResult_ = false;
        phase_ = Phase::Playing;
        since_ = now;
        return;
    }
    case Phase::Playing: {
        // The pilot is made only once the manager has both a level description and a live level.
        // since_ then restarts, so the picture is asked for 0.6 s after that moment, not after the
        // tap.
        if (!pilot_) {
            const Puzzle::PuzzleLevel* level = manager ? manager->currentLevel() : nullptr;
            if (!level || !manager->CurrentLevel) {
                if (now - since_ > kScreenTimeLimit) {
                    engine::Log::Error("PuzzleAutopilot: the puzzle button did not open a level");
                    Finish(1);
                }
                return;
            }
            templateIndex_ = manager->currentIndex();
            file_ = std::filesystem::path(level->file).filename().string();
            // A level with one way to play has no losing order: it is played to its win.
            expectWin_ = !losing || level->losingOrder.empty();
            pilot_ = std::make_unique<Puzzle::PuzzlePilot>(*manager, expectWin_ ? level->winningOrder : level->losingOrder);
            since_ = now;
        }
        if (!shotLevel_ && now - since_ >= kLevelShotAfter) {
            shotLevel_ = true;
            Shot("puzzle-" + std::to_string(levelNumber_));
        }
        const auto state = pilot_->Step();
        // A stuck level ends the whole run with exit code 1. It counts as played but as neither
        // won nor lost, so the summary's played can exceed won plus lost by one.
        if (state == Puzzle::PuzzlePilot::State::Stuck) {
            engine::Log::Error("PuzzleAutopilot: level " + std::to_string(levelNumber_) + ": " + pilot_->problem());
            std::printf("{\"level\":%d,\"template\":%d,\"result\":\"stuck\",\"coins_before\":%d,\"coins_after\":%d}\n",
                        levelNumber_, templateIndex_, coinsBefore_, gm ? gm->GoldCount() : 0);
            ++played_;
            Finish(1);
            return;
        }
        if (state != Puzzle::PuzzlePilot::State::Playing) {
            phase_ = Phase::Closing;
            since_ = now;
        }
        return;
    }
    case Phase::Closing: {
        const bool won = pilot_->state() == Puzzle::PuzzlePilot::State::Won;
        if (!shotResult_ && now - since_ >= kResultShotAfter) {
            shotResult_ = true;
            Shot(won ? "puzzle-won" : "puzzle-lost");
        }
        if (manager && manager->CurrentLevel) {
            if (now - since_ > kScreenTimeLimit) {
                engine::Log::Error("PuzzleAutopilot: the level did not close after its result");
                Finish(1);
            }
            return;
        }
        ++played_;
        won ? ++won_ : ++lost_;
        // Winning a level played in its losing order is a mismatch too, just like losing one
        // played in its winning order. A mismatch does not stop the run; it turns the final exit
        // code to 1.
        if (won != expectWin_) failedAny_ = true;
        std::printf("{\"level\":%d,\"template\":%d,\"file\":\"%s\",\"result\":\"%s\",\"coins_before\":%d,\"coins_after\":%d}\n",
                    levelNumber_, templateIndex_, Escaped(file_).c_str(), won ? "won" : "lost", coinsBefore_,
                    gm ? gm->GoldCount() : 0);
        std::fflush(stdout);
        if (played_ >= levels) {
            Finish(failedAny_ ? 1 : 0);
            return;
        }
        phase_ = Phase::Menu;
        since_ = now;
        return;
    }
    case Phase::Done:
        return;
    }
}
