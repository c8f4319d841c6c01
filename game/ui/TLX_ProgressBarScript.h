#pragma once
// The season as a row of equal segments, one per stage, the won ones filled; a won stage
// fills its segment with a short animation that the finish screen waits for.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector.h"
#include "engine/spline/AnimationCurve.h"

namespace engine {
class RectTransform;
class Image;
class Text;
class HorizontalLayoutGroup;
class Texture;
}  // namespace engine

class TLX_ProgressBarScript : public engine::Component {
public:
    static constexpr engine::Color kFilledColor{0.0f, 188.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    static constexpr engine::Color kEmptyColor{161.0f / 255.0f, 191.0f / 255.0f, 208.0f / 255.0f, 1.0f};

    engine::Ref<engine::RectTransform> emptyBarParent, filledBarParent;
    engine::Ref<engine::Image> progressBarBg;
    std::shared_ptr<engine::Texture> progressBarPartSprite;
    engine::Ref<engine::Text> currentLevelText, nextLevelText;
    engine::AnimationCurve fillBarAnimationCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    float barFillSpeed = 1.0f;
    int _stageCountInSeason = 0;
    int _completedLevelCount = 0;
    float _totalBarWidth = 0, _barWidth = 0, _gapBetweenBars = 0;
    engine::Ref<engine::HorizontalLayoutGroup> _filledProgressBarLayout, _emptyProgressBarLayout;
    std::vector<engine::Ref<engine::Image>> _activeBars, _activeEmptyBars;
    engine::Event<> onFillAnimCompleted;

    bool FillAnimRunning() const { return fillAnimRunning_; }
    // Where the finish screen's marker goes: just after the last filled segment, in canvas
    // reference units (the UI's world space here), as of the last layout.
    engine::Vector2 GetCurrentBarPosition();
    void SetStageCountInSeason(int value);
    void IncreaseCompletedStageCount();
    // The left inset both rows use now.
    float LeftInset() const;
    int FilledSegmentCount() const { return static_cast<int>(_activeBars.size()); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnGameLoaded();
    void FetchLayouts();
    void SetCompletedCount(int count);
    void ClearAll();
    void UpdateTexts();
    engine::Image* CreateSegment(bool filled, float fill);

    bool fillAnimRunning_ = false;
    int initToken_ = 0, seasonCompletedToken_ = 0, seasonFailedToken_ = 0, stageCompletedToken_ = 0;
};

namespace GameUI {
// A bar `width` units wide under `parent`, centred at `position`, labels at both ends.
TLX_ProgressBarScript* BuildProgressBar(engine::Transform& parent, engine::Vector2 position, float width);
}  // namespace GameUI
