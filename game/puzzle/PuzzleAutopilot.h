#pragma once
// `--puzzle N`: plays N puzzle levels headless as a person would, opening the puzzle from the
// main menu's button and tapping each level's recorded pins through the pointer, and prints one
// JSON line per level and a summary. Exit code 0 when every level ended as recorded.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "game/puzzle/PuzzlePilot.h"

class PuzzleAutopilot : public engine::Component {
public:
    int levels = 1;
    // Plays each level's recorded losing order instead: every level should be lost.
    bool losing = false;
    // With frames drawn: pictures of the levels and of the result panels go here.
    std::string shotsDirectory;

    void Update() override;

private:
    enum class Phase { Booting, Menu, Playing, Closing, Done };
    void Finish(int exitCode);
    void Shot(const std::string& name);

    Phase phase_ = Phase::Booting;
    float since_ = 0;
    float lastBusyTap_ = -1000;
    int played_ = 0, won_ = 0, lost_ = 0;
    int coinsAtStart_ = 0, coinsBefore_ = 0;
    int levelNumber_ = 0, templateIndex_ = -1;
    std::string file_;
    bool tapping_ = false;
    engine::Vector2 tapAt_;
    bool failedAny_ = false;
    bool expectWin_ = true;
    bool shotLevel_ = false, shotResult_ = false;
    std::unique_ptr<Puzzle::PuzzlePilot> pilot_;
};
