#pragma once
// Two small bridges: `fbmanager` starts the social app-events SDK and reports the start of
// the game; `MyReviewManager` asks for a store review once per installation, after the first
// finished race, and opens the game's store page.
#include <optional>
#include <string>

#include "engine/core/Engine.h"

class fbmanager : public engine::Component {
public:
    static inline engine::Ref<fbmanager> instance;
    void InitCallback();
    void PassEvent(const std::string& ContentID, const std::string& Description, const std::string& Success);
    void OnHideUnity(bool isGameShown);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class MyReviewManager : public engine::Component {
public:
    static inline engine::Ref<MyReviewManager> instance;
    static inline int rateCount = 0;
    static constexpr float kPromptDelay = 0.02f;
    std::optional<int> _playReviewInfo;

    void SetReview();
    void RateUs();
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine ReviewRoutine();
};
