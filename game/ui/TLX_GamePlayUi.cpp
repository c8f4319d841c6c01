/*
 * Runs the race HUD: season numbers, course bar, score, hearts, the hold hint and the countdown.
 * Init ties the numbers and the bar to the race's events, while Show adapts the visible parts to
 * the kind of level and starts a countdown. CountDown walks through the pictures and
 * PresentPicture puts each one up, leaving its growth to the shared scheduler. Because Show may be
 * called while a countdown still runs, three counters keep the runs and their late callbacks
 * apart. The builder paints the countdown and heart pictures in code and connects the HUD to the
 * input, player and game manager found in the scene.
 */
#include "game/ui/TLX_GamePlayUi.h"

#include <algorithm>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/TextPicture.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/PlayerControllerInputSystem.h"
#include "game/sound/GameSounds.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/ui/LeaderBarManager.h"
#include "game/ui/PlayerMarker.h"
#include "game/ui/TLX_UiManager.h"

void TLX_GamePlayUi::Show(bool show) {
    TLX_UiPanelBase::Show(show);
    if (!show) return;
    // An earlier countdown is not stopped here; CountDown itself makes sure that only the newest
    // run presents pictures.
    StartCoroutine(CountDown());
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (engine::Text* hint = holdToRunText.get()) {
        // A missing race counts as one not yet started and, below, as no bonus level, so the hint,
        // the leaderboard and the status row are then all shown.
        hint->gameObject()->SetActive(!(race && race->isGameStarted));
        hint->text = TLX_UiManager::CurrentInputSystem() == InputSystem::Inverse ? "Hold to Stop" : "Hold to Run";
    }
    if (engine::GameObject* bar = leaderboardGo.get()) bar->SetActive(!(race && race->IsBonusLevel));
    // The crowd has no hearts and no score: the row of both stays away on a bonus level.
    if (engine::GameObject* heart = hearts[0].get())
        if (engine::Transform* row = heart->transform().parent()) row->gameObject()->SetActive(!(race && race->IsBonusLevel));
}

// Needs the race controller to exist already, and should run once, since each call adds another
// pair of handlers. The handlers hold a Ref and return early when it no longer yields the HUD.
void TLX_GamePlayUi::Init() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Error("TLX_GamePlayUi: no race controller; the HUD's numbers and bar stay as they are");
        return;
    }
    engine::Ref<TLX_GamePlayUi> self(this);
    race->onLevelInitialized += [self](LevelRef) {
        TLX_GamePlayUi* ui = self.get();
        if (!ui) return;
        // Both labels come from the season, not from the level passed in: in season 4 the ends of
        // the bar read 4 and 5.
        const int season = SeasonManager::CurrentSeason();
        if (engine::Text* t = ui->currentLevelText.get()) t->text = std::to_string(season);
        if (engine::Text* t = ui->nextLevelText.get()) t->text = std::to_string(season + 1);
        ui->UpdateLevelBar();
    };
    race->onScoreChanged += [self](int score) {
        TLX_GamePlayUi* ui = self.get();
        if (!ui) return;
        // A score change doubles as the moment to refresh the course bar, as nothing in this file
        // polls the player's progress.
        ui->UpdateLevelBar();
        if (engine::Text* t = ui->scoreText.get()) t->text = std::to_string(score);
    };
}

void TLX_GamePlayUi::UpdateLevelBar() {
    engine::Image* bar = levelBarImage.get();
    if (!bar) return;
    const PlayerController* player = PlayerController::Instance.get();
    const LevelManager* course = LevelManager::Instance.get();
    // The length check also guards the division below, which would have no usable result for a
    // course of length 0.
    if (!player || !course || course->TotalLevelLength <= 0) {
        bar->fillAmount = 0;  // no course to measure against yet
        return;
    }
    // 150 covered of a length of 600 fills a quarter; the clamp holds the bar at full if the
    // player runs past the measured length.
    bar->fillAmount = engine::Mathf::Clamp01(player->CompletedPathLength() / course->TotalLevelLength);
}

void TLX_GamePlayUi::SetCountDownScale(float scale) {
    if (engine::Image* image = countDownImage.get()) image->transform().SetLocalScale({scale, scale, scale});
}

// Puts one picture up at scale 1 and lets the scheduler enlarge it over the given delay. A null
// picture only disables the image: its turn still takes its time, so the countdown keeps its
// length.
void TLX_GamePlayUi::PresentPicture(const std::shared_ptr<engine::Texture>& picture, int step, float delay) {
    engine::Image* image = countDownImage.get();
    if (!image) return;
    if (!picture) engine::Log::Warning("TLX_GamePlayUi: an empty countdown picture; its turn shows nothing");
    image->sprite = picture;
    image->SetEnabled(picture != nullptr);
    // The rectangle takes the picture's own pixel size, so pictures of different proportions are
    // not stretched into one box.
    if (picture)
        image->rectTransform()->sizeDelta = {static_cast<float>(picture->width()), static_cast<float>(picture->height())};
    SetCountDownScale(1.0f);
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    if (!scheduler) {
        // The flag limits the warning to the first picture; without a scheduler the pictures are
        // still shown in turn.
        if (!warnedNoScheduler_) engine::Log::Warning("TLX_GamePlayUi: no scheduler; the countdown pictures do not grow");
        warnedNoScheduler_ = true;
        return;
    }
    engine::Ref<TLX_GamePlayUi> self(this);
    scheduler->UpdateForSeconds(delay, [self, step](float elapsed) {
        TLX_GamePlayUi* ui = self.get();
        // Updates left over from an earlier picture carry an older step and are dropped, so they
        // cannot resize the picture now on show.
        if (ui && ui->countDownStep_ == step) ui->SetCountDownScale(1.0f + kCountDownGrowth * elapsed);
    });
}

// Each run takes a new id, and only the run with the newest id presents pictures and sounds. If
// Show starts run 2 while run 1 is at its second picture, run 1 keeps waiting through its
// remaining turns without showing anything. Every run that reaches its end raises
// onCountDownCompleted.
engine::Routine TLX_GamePlayUi::CountDown() {
    const int id = ++newestCountDown_;
    ++runningCountDowns_;
    if (engine::Image* image = countDownImage.get()) image->gameObject()->SetActive(true);
    const LevelManager* course = LevelManager::Instance.get();
    const bool bonus = course && course->CurrentLevel && course->CurrentLevel->levelType == LevelType::BonusLevel;
    const float delay = bonus ? kBonusCountDownDelay : kCountDownDelay;
    // A copy: the list may be changed while this runs.
    const std::vector<std::shared_ptr<engine::Texture>> pictures = countDownSprites;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& picture = pictures[i];
        // Stays 0 for a turn this run did not present, which keeps an outdated run from scaling
        // the image after its wait.
        int step = 0;
        if (id == newestCountDown_) {
            step = ++countDownStep_;
            PresentPicture(picture, step, delay);
            GameSounds::CountDownStep(static_cast<int>(i), static_cast<int>(pictures.size()));
        }
        // Outdated runs wait as well, so each run lasts the number of pictures times the delay.
        co_await engine::WaitSeconds(delay);
        // The wait may end in the frame before the update's last call: the picture ends full grown.
        if (step != 0 && step == countDownStep_) SetCountDownScale(1.0f + kCountDownGrowth * delay);
    }
    // The image is hidden only by the last run to finish: with two overlapping runs the first
    // takes the count from 2 to 1 and leaves it visible for the other.
    if (--runningCountDowns_ == 0)
        if (engine::Image* image = countDownImage.get()) image->gameObject()->SetActive(false);
    onCountDownCompleted.Raise();
}

namespace GameUI {
namespace {

using engine::Color;
using engine::Image;
using engine::RectTransform;
using engine::Text;
namespace UiFactory = engine::UiFactory;
using engine::UiTheme;
using engine::Vector2;

Color Lighter(Color c, float t) { return Color::Lerp(c, Color::white(), t); }

Text* OutlinedLabel(engine::Transform& parent, const std::string& text, float size, Vector2 anchor, Vector2 position,
                    Vector2 box) {
    Text* label = UiFactory::Label(parent, text, size);
    label->rectTransform()->SetPoint(anchor, position, box);
    label->outline = true;
    label->outlineColor = UiTheme::outline;
    // The outline grows with the text but never falls below 4: size 66 gives 5.94, while size 30
    // would give 2.7 and gets 4. Callers that want another thickness set it afterwards.
    label->outlineThickness = std::max(4.0f, size * 0.09f);
    label->shadow = true;
    return label;
}

Image* Disc(engine::Transform& parent, const char* name, Vector2 position, float diameter, Color color) {
    RectTransform* rt = UiFactory::Object(name, parent, {diameter, diameter});
    rt->anchoredPosition = position;
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->shape = engine::ImageShape::Circle;
    image->color = color;
    image->shadow = true;
    image->shadowOffset = {0, -6};
    image->shadowSoftness = 14;
    return image;
}

// The season numbers at both ends of the course bar.
void BuildSeasonBar(TLX_GamePlayUi& ui, engine::Transform& top) {
    RectTransform* row = UiFactory::Object("SeasonBar", top, {860, 140});
    row->SetPoint({0.5f, 1}, {0, -70}, {860, 140});
    Image* track = UiFactory::Panel(row->transform(), {600, 56}, UiTheme::track, 28, true);
    track->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 0}, {600, 56});
    RectTransform* fillRect = UiFactory::Object("LevelBar", track->transform());
    // An inset of 8 on each side leaves a fill 584 wide and 40 high in the 600 by 56 track, so the
    // corner radius of 20 rounds its ends fully.
    fillRect->Stretch(8, 8, 8, 8);
    auto* fill = fillRect->gameObject()->AddComponent<Image>();
    fill->color = UiTheme::primary;
    fill->cornerRadius = 20;
    // With the filled type, UpdateLevelBar only has to change fillAmount; the rectangle keeps its
    // size.
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillOrigin = engine::FillOrigin::Left;
    fill->fillAmount = 0;
    ui.levelBarImage = fill;

    Image* left = Disc(row->transform(), "CurrentSeason", {-360, 0}, 132, UiTheme::primary);
    // A disc of 108 centred on one of 132 leaves a ring 12 wide in the outer colour. The inner
    // disc drops its shadow, which would otherwise fall on that ring.
    Disc(left->transform(), "Rim", {0, 0}, 108, UiTheme::primaryLip)->shadow = false;
    ui.currentLevelText = OutlinedLabel(left->transform(), "", 66, {0.5f, 0.5f}, {0, 2}, {132, 132});
    Image* right = Disc(row->transform(), "NextSeason", {360, 0}, 132, UiTheme::secondary);
    Disc(right->transform(), "Rim", {0, 0}, 108, UiTheme::secondaryLip)->shadow = false;
    ui.nextLevelText = OutlinedLabel(right->transform(), "", 66, {0.5f, 0.5f}, {0, 2}, {132, 132});
}

// Hearts on the left, the score on the right, under the season bar.
void BuildStatusRow(TLX_GamePlayUi& ui, engine::Transform& top) {
    RectTransform* row = UiFactory::Object("StatusRow", top, {980, 120});
    row->SetPoint({0.5f, 1}, {0, -230}, {980, 120});
    // Painted once and shared by the three hearts.
    const std::shared_ptr<engine::Texture> heart = PaintHeart(104);
    for (int i = 0; i < 3; ++i) {
        RectTransform* rt = UiFactory::Object("h" + std::to_string(i + 1), row->transform());
        // The hearts sit at x = 20, 132 and 244. Their size is read from the finished texture
        // instead of repeating the 104 asked for.
        rt->SetPoint({0, 0.5f}, {20.0f + 112.0f * static_cast<float>(i), 0},
                     {static_cast<float>(heart->width()), static_cast<float>(heart->height())});
        rt->gameObject()->AddComponent<Image>()->sprite = heart;
        ui.hearts[i] = rt->gameObject();
    }
    Image* pill = UiFactory::Panel(row->transform(), {300, 110}, UiTheme::panel, 55, true);
    pill->rectTransform()->SetPoint({1, 0.5f}, {-20, 0}, {300, 110});
    Text* caption = OutlinedLabel(pill->transform(), "SCORE", 30, {0.5f, 1}, {0, -6}, {300, 40});
    caption->color = UiTheme::coin;
    caption->outlineThickness = 3;
    ui.scoreText = OutlinedLabel(pill->transform(), "0", 64, {0.5f, 0}, {0, 4}, {300, 76});
}

// No HUD graphic may take the pointer: the race's touch area lies below.
void LetThePointerThrough(engine::GameObject& root) {
    for (engine::Graphic* g : root.GetComponentsInChildren<engine::Graphic>(true)) g->raycastTarget = false;
}

}  // namespace

// The order of the entries is the order of the countdown, since CountDown goes through the list by
// index; adding an entry lengthens it by one delay.
std::vector<std::shared_ptr<engine::Texture>> PaintCountDownPictures() {
    struct Entry {
        const char* text;
        float size;
        Color color;
    };
    const Entry entries[] = {
        {"3", 360, {1.0f, 0.36f, 0.22f, 1}},
        {"2", 360, {1.0f, 0.72f, 0.08f, 1}},
        {"1", 360, {0.16f, 0.62f, 1.0f, 1}},
        {"GO!", 280, {0.30f, 0.82f, 0.22f, 1}},
    };
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    for (const Entry& e : entries) {
        engine::PictureStyle style;
        style.fillTop = Lighter(e.color, 0.45f);
        style.fillBottom = e.color;
        style.outlineColor = UiTheme::outline;
        // Outline and shadow scale with the text: size 360 gets an outline of 18 and a shadow 14.4
        // down, size 280 gets 14 and 11.2.
        style.outline = e.size * 0.05f;
        style.shadowColor = {0.02f, 0.03f, 0.12f, 0.5f};
        style.shadowOffset = {0, -e.size * 0.04f};
        pictures.push_back(engine::PaintText(e.text, e.size, style));
    }
    return pictures;
}

std::shared_ptr<engine::Texture> PaintHeart(int size) {
    // Clamped before the mask is allocated, so a zero or negative size cannot reach the division
    // below and size * size stays within an int (512 * 512 = 262144).
    size = std::clamp(size, 8, 512);
    engine::CoverageMask mask;
    mask.width = mask.height = size;
    mask.alpha.assign(static_cast<std::size_t>(size * size), 0.0f);
    // The curve (x^2 + y^2 - 1)^3 = x^2 y^3, sampled 4 x 4 per pixel for smooth edges.
    constexpr int kSub = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Maps the sample's place in the picture to about -1.2 to 1.2 from left to
                    // right.
                    const float u = ((static_cast<float>(x) + (sx + 0.5f) / kSub) / static_cast<float>(size) * 2 - 1) * 1.2f;
                    // Flipped, because rows count downward while the curve's v points up. The
                    // shift of 0.14 makes v run from about 1.34 in the top row to -1.06 in the
                    // bottom one, which keeps the heart's tip at v = -1 inside the picture.
                    const float v = (1 - (static_cast<float>(y) + (sy + 0.5f) / kSub) / static_cast<float>(size) * 2) * 1.2f + 0.14f;
                    const float a = u * u + v * v - 1;
                    // Zero or less is inside the curve: the centre, u = v = 0, gives -1 and
                    // counts.
                    if (a * a * a - u * u * v * v * v <= 0) ++inside;
                }
            // The share of the 16 samples that lie inside: 12 hits give a coverage of 0.75.
            mask.alpha[static_cast<std::size_t>(y * size + x)] = static_cast<float>(inside) / (kSub * kSub);
        }
    engine::PictureStyle style;
    style.fillTop = {1.0f, 0.45f, 0.52f, 1};
    style.fillBottom = {0.86f, 0.08f, 0.2f, 1};
    style.outlineColor = UiTheme::outline;
    style.outline = static_cast<float>(size) * 0.06f;
    style.shadowColor = {0.02f, 0.03f, 0.12f, 0.4f};
    style.shadowOffset = {0, -static_cast<float>(size) * 0.04f};
    return engine::PaintMask(mask, style);
}

// Builds the parts first and connects them to the scene last, because the links hand out the hint
// and hearts made here. The input, player and game manager must already be in the scene; one that
// is not found costs a warning and leaves its link unset.
TLX_GamePlayUi* BuildGamePlayUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext&) {
    engine::GameObject* panel = CreatePanelObject(canvas, "GamePlay");
    auto* ui = panel->AddComponent<TLX_GamePlayUi>();
    engine::Transform& root = panel->transform();

    RectTransform* top = UiFactory::Object("Top", root);
    top->Stretch();
    BuildSeasonBar(*ui, top->transform());
    BuildStatusRow(*ui, top->transform());

    LeaderBarManager* leader = BuildLeaderBar(root);
    // In the top band between the hearts and the score, never over the road ahead.
    if (auto* rt = leader->GetComponent<RectTransform>()) rt->SetPoint({0.5f, 1}, {32, -230 + rt->sizeDelta.y / 2}, rt->sizeDelta);
    BuildPlayerMarker(root);
    ui->leaderboardGo = leader->gameObject();

    Text* hint = OutlinedLabel(root, "Hold to Run", 104, {0.5f, 0}, {0, 470}, {1000, 160});
    hint->outlineThickness = 10;
    ui->holdToRunText = hint;

    RectTransform* countRect = UiFactory::Object("CountDown", root);
    // The 100 by 100 box is provisional, as PresentPicture sizes it to each picture.
    countRect->SetPoint({0.5f, 0.5f}, {0, 160}, {100, 100});
    auto* countImage = countRect->gameObject()->AddComponent<Image>();
    ui->countDownImage = countImage;
    ui->countDownSprites = PaintCountDownPictures();
    // Starts inactive; CountDown switches it on and the last run to end switches it off.
    countRect->gameObject()->SetActive(false);

    // Has to follow the creation of all the HUD's graphics, since it changes only those present at
    // the time of the call.
    LetThePointerThrough(*panel);

    if (auto* input = scene.FindObjectOfType<PlayerControllerInputSystem>(true))
        ui->moveButton = input->playerControllerEventTrigger;
    else
        engine::Log::Warning("TLX_GamePlayUi: no race touch area in the scene");
    if (auto* player = scene.FindObjectOfType<PlayerController>(true))
        player->holdToRunText = hint;
    else
        engine::Log::Warning("TLX_GamePlayUi: no player racer; the hint stays until the HUD is shown again");
    if (auto* gm = scene.FindObjectOfType<GameManager>(true)) {
        gm->h1 = ui->hearts[0].get();
        gm->h2 = ui->hearts[1].get();
        gm->h3 = ui->hearts[2].get();
    } else {
        engine::Log::Warning("TLX_GamePlayUi: no game manager; the HUD's hearts are not refreshed");
    }
    return ui;
}

}  // namespace GameUI
