/*
 * Draws the season as two overlaid rows, one of empty segments and one of filled ones, and
 * animates the segment of a stage just won. Start subscribes to the game and season events; their
 * handlers read the numbers from SeasonManager and rebuild the rows. SetStageCountInSeason works
 * out segment width, gap and inset, and must come before segments are created, since CreateSegment
 * uses the stored width. _activeBars lists the filled segments from left to right, and
 * GetCurrentBarPosition takes its last entry. fillAnimRunning_ tells a running animation to stop
 * writing once the rows are rebuilt.
 */
#include "game/ui/TLX_ProgressBarScript.h"

#include <string>

#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

void TLX_ProgressBarScript::Awake() { FetchLayouts(); }

void TLX_ProgressBarScript::FetchLayouts() {
    // Also later: a bar built at run time gets its parents after it woke.
    if (auto* p = filledBarParent.get(); p && !_filledProgressBarLayout)
        _filledProgressBarLayout = engine::Ref<engine::HorizontalLayoutGroup>(p->gameObject()->GetComponent<engine::HorizontalLayoutGroup>());
    if (auto* p = emptyBarParent.get(); p && !_emptyProgressBarLayout)
        _emptyProgressBarLayout = engine::Ref<engine::HorizontalLayoutGroup>(p->gameObject()->GetComponent<engine::HorizontalLayoutGroup>());
}

// Measures the background before any event can arrive, because segment sizes derive from that
// width and are recomputed only when the stage count changes.
void TLX_ProgressBarScript::Start() {
    FetchLayouts();
    if (auto* bg = progressBarBg.get())
        if (auto* rt = bg->gameObject()->GetComponent<engine::RectTransform>()) _totalBarWidth = rt->sizeDelta.x;
    engine::Ref<TLX_ProgressBarScript> self(this);
    initToken_ = GameManager::OnGameInitialized.Add([self] {
        if (auto* bar = self.get()) bar->OnGameLoaded();
    });
    SeasonManager& seasons = SeasonManager::Instance();
    // The season number passed along is ignored; OnGameLoaded reads the current stage and stage
    // count afresh, as it does after the game is initialised.
    seasonCompletedToken_ = seasons.OnSeasonCompleted.Add([self](int) {
        if (auto* bar = self.get()) bar->OnGameLoaded();
    });
    // The row is emptied only when SeasonRewardedStatus is set; otherwise a failed season leaves
    // the won segments standing.
    seasonFailedToken_ = seasons.OnSeasonFailed.Add([self](int) {
        if (auto* bar = self.get())
            if (TLX_FirebaseController::SeasonRewardedStatus) bar->ClearAll();
    });
    stageCompletedToken_ = seasons.OnStageCompleted.Add([self](int) {
        if (auto* bar = self.get()) bar->IncreaseCompletedStageCount();
    });
}

// These events belong to objects other than the bar, so their listeners have to be removed when it
// goes.
void TLX_ProgressBarScript::OnDestroy() {
    GameManager::OnGameInitialized -= initToken_;
    SeasonManager& seasons = SeasonManager::Instance();
    seasons.OnSeasonCompleted -= seasonCompletedToken_;
    seasons.OnSeasonFailed -= seasonFailedToken_;
    seasons.OnStageCompleted -= stageCompletedToken_;
}

// The stage count goes first because it sets the width that the completed segments are then
// created with.
void TLX_ProgressBarScript::OnGameLoaded() {
    SetStageCountInSeason(SeasonManager::StageCountInCurrentSeason());
    SetCompletedCount(SeasonManager::CurrentStage());
    UpdateTexts();
}

void TLX_ProgressBarScript::SetCompletedCount(int count) {
    _completedLevelCount = count;
    fillAnimRunning_ = false;
    ClearAll();
    for (int i = 0; i < count; ++i) CreateSegment(true, 1.0f);
}

// Returns early for an unchanged count, so calling it repeatedly costs nothing and leaves a
// running animation alone. A new count resizes both rows and redraws as many filled segments as
// there were. Zero or less gives zero widths instead of a division by zero.
void TLX_ProgressBarScript::SetStageCountInSeason(int value) {
    if (value == _stageCountInSeason) return;
    _stageCountInSeason = value;
    const float w = _totalBarWidth;
    const float n = static_cast<float>(value);
    if (value > 0) {
        // A width of 520 with 5 stages gives (0.125 + 0.75) * 520 / 5 = 91 per segment and a gap
        // of 104 * 0.15 = 15.6.
        _barWidth = (n * 0.025f + 0.75f) * w / n;
        _gapBetweenBars = w / n * 0.15f;
    } else {
        _barWidth = 0;
        _gapBetweenBars = 0;
    }
    // Truncated, with room for float error so that an exact 1 does not become 0.999.
    const double exact = (static_cast<double>(_gapBetweenBars) + w - (static_cast<double>(_barWidth) + _gapBetweenBars) * n) * 0.5;
    // Half of what the row leaves free, cut to a whole number toward zero. For 520 and 5 stages
    // the segments and four gaps take 517.4, so 2.6 is left, half is 1.3 and the inset is 1. When
    // the row is wider than the bar the inset is negative, which is why the allowance follows the
    // sign.
    const float inset = static_cast<float>(static_cast<int>(exact + (exact >= 0 ? 1e-4 : -1e-4)));
    for (auto* layout : {_filledProgressBarLayout.get(), _emptyProgressBarLayout.get()}) {
        if (!layout) continue;
        layout->padding = {inset, 0, 0, 0};
        layout->spacing = _gapBetweenBars;
    }
    // Has to be read before ClearAll, which empties the list.
    const int filled = static_cast<int>(_activeBars.size());
    ClearAll();
    for (int i = 0; i < filled; ++i) CreateSegment(true, 1.0f);
}

// Both rows get the same padding, so either layout can answer; without one the inset is 0.
float TLX_ProgressBarScript::LeftInset() const {
    if (auto* layout = _filledProgressBarLayout.get()) return layout->padding.left;
    if (auto* layout = _emptyProgressBarLayout.get()) return layout->padding.left;
    return 0;
}

// Brings the bar to a season with nothing won: the old segments go and a fresh row of empty ones
// is drawn, so callers add just the filled ones afterwards. It also halts the writes of a running
// fill animation.
void TLX_ProgressBarScript::ClearAll() {
    fillAnimRunning_ = false;
    for (auto* parent : {filledBarParent.get(), emptyBarParent.get()}) {
        if (!parent) continue;
        // Detached at once so the row lays out without them this very frame.
        const std::vector<engine::Transform*> children = parent->transform().children();
        // Walks a copy of the child list, so changes to the parent's own list during removal
        // cannot disturb the loop.
        for (engine::Transform* child : children) {
            child->gameObject()->SetActive(false);
            scene().Destroy(child->gameObject());
        }
    }
    for (int i = 0; i < _stageCountInSeason; ++i) CreateSegment(false, 1.0f);
    // The filled list must start empty before callers add to it, since the segment count and the
    // marker position are read from it.
    _activeBars.clear();
    _activeEmptyBars.clear();
    UpdateTexts();
}

// Appends to the end of the row's list, so creation order is left to right. Returns null and adds
// nothing when the row is missing.
engine::Image* TLX_ProgressBarScript::CreateSegment(bool filled, float fill) {
    engine::RectTransform* parent = (filled ? filledBarParent : emptyBarParent).get();
    if (!parent) return nullptr;
    const float height = parent->sizeDelta.y;
    engine::RectTransform* rt = engine::UiFactory::Object(
        "ProgressBarPart" + std::to_string(_activeBars.size()), parent->transform(), {_barWidth, height});
    rt->pivot = {1.0f, 0.5f};
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->sprite = progressBarPartSprite;
    // Half the height rounds the ends fully: 16 for a row 32 high.
    image->cornerRadius = height * 0.5f;
    image->color = filled ? kFilledColor : kEmptyColor;
    image->type = engine::ImageType::Filled;
    image->fillMethod = engine::FillMethod::Horizontal;
    image->fillOrigin = engine::FillOrigin::Left;
    image->fillAmount = fill;
    image->raycastTarget = false;
    (filled ? _activeBars : _activeEmptyBars).emplace_back(image);
    return image;
}

// For season 4 the labels read "LEVEL 4" and "5".
void TLX_ProgressBarScript::UpdateTexts() {
    const int season = SeasonManager::CurrentSeason();
    if (auto* t = currentLevelText.get()) t->text = "LEVEL " + std::to_string(season);
    if (auto* t = nextLevelText.get()) t->text = std::to_string(season + 1);
}

// Expects CurrentStage to count the stage just won already: at 3 it draws two full segments and a
// third that starts empty and fills. At 0 the row is kept as it stands and the new segment is
// added after it.
void TLX_ProgressBarScript::IncreaseCompletedStageCount() {
    const int stage = SeasonManager::CurrentStage();
    if (stage > 0) {
        ClearAll();
        for (int i = 0; i < stage - 1; ++i) CreateSegment(true, 1.0f);
    }
    engine::Image* segment = CreateSegment(true, 0.0f);
    _completedLevelCount = stage;
    fillAnimRunning_ = true;
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    // A speed of zero or less becomes 1, because the duration below is 1 / speed.
    const float speed = barFillSpeed > 0 ? barFillSpeed : 1.0f;
    engine::Ref<TLX_ProgressBarScript> self(this);
    engine::Ref<engine::Image> part(segment);
    // Maps elapsed time to 0..1 on the curve: at speed 2 the fill lasts half a second, and 0.25
    // seconds in, the curve is read at 0.5. The flag is checked on each step because ClearAll may
    // have replaced the segment meanwhile.
    auto step = [self, part, speed](float elapsed) {
        auto* bar = self.get();
        if (!bar || !bar->fillAnimRunning_) return;
        if (auto* image = part.get()) image->fillAmount = bar->fillBarAnimationCurve.Evaluate(speed * elapsed);
    };
    // The flag is lowered before the event is raised, so listeners that ask FillAnimRunning
    // already get false.
    auto done = [self] {
        if (auto* bar = self.get()) {
            bar->fillAnimRunning_ = false;
            bar->onFillAnimCompleted.Raise();
        }
    };
    if (!scheduler) {
        engine::Log::Error("TLX_ProgressBarScript: no scheduler; the new segment is filled at once");
        // Passing the full duration reads the curve at 1, its end, and done still raises the
        // event, so whoever waits for the animation is not left hanging.
        step(1.0f / speed);
        done();
        return;
    }
    scheduler->UpdateForSeconds(1.0f / speed, step, done);
}

// Lays the canvas out first, because segments created this frame have no valid rectangles until
// then.
engine::Vector2 TLX_ProgressBarScript::GetCurrentBarPosition() {
    engine::Canvas::LayoutNow(*this);
    engine::Vector2 start;
    engine::Vector2 offset;
    engine::Image* last = _activeBars.empty() ? nullptr : _activeBars.back().get();
    if (!last) {
        const auto* rt = GetComponent<engine::RectTransform>();
        const engine::Rect r = rt ? rt->canvasRect() : engine::Rect{};
        start = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        float width = _totalBarWidth;
        if (auto* bg = progressBarBg.get())
            if (auto* bgRect = bg->gameObject()->GetComponent<engine::RectTransform>()) width = bgRect->sizeDelta.x;
        // With no filled segment the marker goes to the start of the row: half the bar width left
        // of its centre, moved by the inset. For 520 and an inset of 1 that is 259 to the left.
        offset = {-width * 0.5f + LeftInset(), 0};
    } else {
        const engine::Rect r = last->gameObject()->GetComponent<engine::RectTransform>()->canvasRect();
        start = {r.x + r.width, r.y + r.height * 0.5f};
        // Half a gap past the right edge, midway to the next segment: 7.8 units for a gap of 15.6.
        offset = {_gapBetweenBars * 0.5f, 0};
    }
    return start + offset;
}

namespace GameUI {

TLX_ProgressBarScript* BuildProgressBar(engine::Transform& parent, engine::Vector2 position, float width) {
    using namespace engine;
    constexpr float kHeight = 44;
    RectTransform* root = UiFactory::Object("ProgressBar", parent, {width, kHeight});
    root->anchoredPosition = position;
    auto* bar = root->gameObject()->AddComponent<TLX_ProgressBarScript>();

    Image* bg = UiFactory::Panel(root->transform(), {width, kHeight}, UiTheme::track, kHeight * 0.5f, false);
    bg->gameObject()->name = "ProgressBarBg";
    bg->raycastTarget = false;

    // Rows are 12 units lower than the track, which leaves a rim of it visible. Forced expansion
    // is off so that segments keep the width computed for them.
    auto makeRow = [&](const char* name) {
        RectTransform* row = UiFactory::Object(name, root->transform(), {width, kHeight - 12});
        auto* layout = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        layout->childAlignment = TextAnchor::MiddleLeft;
        layout->childForceExpandWidth = false;
        layout->childForceExpandHeight = false;
        return row;
    };
    // The empty row is made before the filled one, so the filled segments come later in the
    // hierarchy and can cover the empty ones.
    bar->emptyBarParent = Ref<RectTransform>(makeRow("EmptyBars"));
    bar->filledBarParent = Ref<RectTransform>(makeRow("FilledBars"));
    bar->progressBarBg = Ref<Image>(bg);

    auto makeLabel = [&](const char* name, float x, TextAnchor align) {
        Text* label = UiFactory::Label(root->transform(), "", 52, UiTheme::text, align);
        label->gameObject()->name = name;
        label->raycastTarget = false;
        label->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {x, 0}, {220, 80});
        return label;
    };
    // The labels are 220 wide and centred 130 beyond the bar's ends, so for a 520 bar the inner
    // edge lies at 280, 20 units clear of the end at 260.
    bar->currentLevelText = Ref<Text>(makeLabel("CurrentLevelText", -width * 0.5f - 130, TextAnchor::MiddleRight));
    bar->nextLevelText = Ref<Text>(makeLabel("NextLevelText", width * 0.5f + 130, TextAnchor::MiddleLeft));
    return bar;
}

}  // namespace GameUI
