/*
 * Builds and fills the ranking board of a finished race, and paints its crown and skull in code.
 * BuildLeaderboard makes the rows once. LevelFinished then sizes the board for the racer count,
 * gives the finishers their rows in order and marks the other visible rows with a question mark. A
 * row picks its look from its rank, and the last one also starts a strike-through that Update
 * draws out frame by frame. SizeBoard has to run before the rows are filled, because it decides
 * which of them are active.
 */
#include "game/ui/LeaderboardPanel.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/race/GamePlayManager.h"

namespace {

using engine::Color;

using GameUI::kPictureInk;

std::shared_ptr<engine::Texture> CrownPicture() {
    // Kept for the life of the program, so the rows of a board, and later boards, share one
    // texture.
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    // A zigzag top over a band: three points, two valleys.
    auto top = [](float x) {
        // Corners of the crown's upper edge, joined by straight lines. At x = 0.405, halfway
        // between 0.31 and 0.5, the edge is at 0.56 + 0.32 * 0.5 = 0.72.
        const float xs[5] = {0.12f, 0.31f, 0.5f, 0.69f, 0.88f};
        const float ys[5] = {0.84f, 0.56f, 0.88f, 0.56f, 0.84f};
        for (int i = 0; i < 4; ++i)
            if (x <= xs[i + 1]) return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
        return ys[4];
    };
    auto inside = [top](float x, float y) {
        // Refusing x outside the corners first means top() is never asked to extend its lines
        // beyond them.
        if (x < 0.12f || x > 0.88f || y < 0.2f) return false;
        if (y <= top(x)) return true;
        // A ball of radius 0.06 on each point, centred 0.02 above it.
        for (float tip : {0.12f, 0.5f, 0.88f})
            if (std::hypot(x - tip, y - (tip == 0.5f ? 0.9f : 0.86f)) < 0.06f) return true;
        return false;
    };
    picture = GameUI::PaintShape(96, 96, inside, [](float, float y) {
        return y < 0.36f ? Color{0.93f, 0.58f, 0.08f, 1} : Color{1.0f, 0.80f, 0.16f, 1};  // the band, the crown
    }, 0.05f);
    return picture;
}

std::shared_ptr<engine::Texture> SkullPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    // A round head and a narrower box for the jaw. The circle reaches down to 0.58 - 0.31 = 0.27
    // and the jaw up to 0.42, so they overlap and leave no gap.
    auto inside = [](float x, float y) {
        if (std::hypot(x - 0.5f, y - 0.58f) < 0.31f) return true;
        return x > 0.32f && x < 0.68f && y > 0.16f && y < 0.42f;
    };
    picture = GameUI::PaintShape(96, 96, inside, [](float x, float y) {
        const bool eye = std::hypot(x - 0.38f, y - 0.55f) < 0.085f || std::hypot(x - 0.62f, y - 0.55f) < 0.085f;
        // A triangle with its point up: the half width shrinks from 0.045 at y = 0.34 to nothing
        // at 0.44.
        const bool nose = y > 0.34f && y < 0.44f && std::fabs(x - 0.5f) < (0.44f - y) * 0.45f;
        const bool teeth = y > 0.16f && y < 0.28f && (std::fabs(x - 0.43f) < 0.012f || std::fabs(x - 0.57f) < 0.012f ||
                                                      std::fabs(x - 0.5f) < 0.012f);
        return eye || nose || teeth ? kPictureInk : Color{0.97f, 0.96f, 0.92f, 1};
    }, 0.05f);
    return picture;
}

}  // namespace

void LeaderboardItem::Awake() {
    // A background assigned before waking is kept; otherwise the row uses the image on its own
    // object.
    if (!_bgImage) _bgImage = GetComponent<engine::Image>();
}

void LeaderboardItem::SetItem(int rank, const std::string& username, bool isMyPlayer) {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    // With no race to ask, the rank stands in for the count, so the row is drawn as the last one.
    SetItem(rank, username, isMyPlayer, race ? race->GetActivePlayerCount() : rank);
}

void LeaderboardItem::SetItem(int rank, const std::string& username, bool isMyPlayer, int racerCount) {
    // Cleared first, so a row filled again at a better rank loses the strike it had before.
    if (auto* strike = strikeThrough.get()) strike->fillAmount = 0;
    striking_ = false;
    if (auto* t = rankText.get()) t->text = std::to_string(rank) + ".";
    if (auto* t = playerNameText.get()) t->text = username;
    // An icon takes the number's place at either end. With three racers, rank 1 shows the crown,
    // rank 2 shows "2." and rank 3 shows the skull.
    const bool first = rank == 1, last = rank == racerCount;
    if (auto* i = crownImage.get()) i->gameObject()->SetActive(first);
    if (auto* i = skullImage.get()) i->gameObject()->SetActive(last);
    if (auto* t = rankText.get()) t->gameObject()->SetActive(!first && !last);
    // The eliminated racer's colours win over the player's own.
    const Color bg = last ? lastPlayerBgColor : isMyPlayer ? playerBgColor : defaultBgColor;
    const Color name = last ? lastPlayerNameColor : isMyPlayer ? playerNameColor : defaultNameColor;
    if (auto* i = _bgImage.get()) i->color = bg;
    if (auto* t = playerNameText.get()) t->color = name;
    if (last) {
        // Real time: the lost race pauses the game before the board fills.
        striking_ = true;
        strikeElapsed_ = 0;
    }
}

void LeaderboardItem::Update() {
    if (!striking_) return;
    // Capped at the full time, so one long frame ends the stroke exactly at its end.
    strikeElapsed_ = std::min(kStrikeSeconds, strikeElapsed_ + engine::Time::unscaledDeltaTime());
    // The factor 2 is one over kStrikeSeconds: after 0.25 s the line is half drawn. Change one and
    // the other must follow, or the stroke ends too early or too late.
    if (auto* strike = strikeThrough.get()) strike->fillAmount = std::min(1.0f, 2.0f * strikeElapsed_);
    // Tested after the fill is written, so the last frame still draws the line in full.
    if (strikeElapsed_ >= kStrikeSeconds) striking_ = false;
}

void LeaderboardPanel::LevelFinished() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Warning("LeaderboardPanel: no race controller; the board stays as it was");
        return;
    }
    std::vector<Racer> finished;
    // References that give no racer are left out, and the racers behind them move up a rank.
    for (const auto& ref : race->GetFinishedPlayers())
        if (const TLX_ActorControllerBase* racer = ref.get()) finished.push_back({racer->playerData.name, racer->IsPlayer});
    LevelFinished(finished, race->GetActivePlayerCount());
}

void LeaderboardPanel::LevelFinished(const std::vector<Racer>& finished, int racerCount) {
    SizeBoard(racerCount);
    const std::size_t rows = leaderBoardItems.size();
    if (finished.size() > rows)
        engine::Log::Warning("LeaderboardPanel: " + std::to_string(finished.size()) + " racers for " + std::to_string(rows) +
                             " rows; the last ones are not shown");
    // Both loops share this index, so the second goes on where the finishers end. With three
    // racers and two finishers, the third row gets "?" at rank 3, which equals the racer count, so
    // it is the one struck out. Rows that SizeBoard switched off are left alone.
    std::size_t i = 0;
    for (; i < finished.size() && i < rows; ++i)
        if (LeaderboardItem* row = leaderBoardItems[i].get())
            row->SetItem(static_cast<int>(i) + 1, finished[i].name, finished[i].isPlayer, racerCount);
    for (; i < rows; ++i)
        if (LeaderboardItem* row = leaderBoardItems[i].get())
            if (row->gameObject()->activeSelf()) row->SetItem(static_cast<int>(i) + 1, "?", false, racerCount);
}

void LeaderboardPanel::SizeBoard(int racerCount) {
    float rowsHeight = 0;
    int shown = 0;
    for (std::size_t i = 0; i < leaderBoardItems.size(); ++i) {
        LeaderboardItem* row = leaderBoardItems[i].get();
        if (!row) continue;
        // Compares the slot's index, not the number shown so far, so an unset slot still uses up
        // one place.
        const bool active = static_cast<int>(i) < racerCount;
        row->gameObject()->SetActive(active);
        if (!active) continue;
        ++shown;
        if (auto* rt = row->GetComponent<engine::RectTransform>()) rowsHeight += rt->sizeDelta.y;
    }
    const engine::VerticalLayoutGroup* layout = leaderBoardLayout.get();
    const float top = layout ? static_cast<float>(layout->padding.top) : 0;
    const float spacing = layout ? static_cast<float>(layout->spacing) : 0;
    // With the values from BuildLeaderboard, three rows come to 30 + 60 + 14 * 2 + 116 * 3 = 466.
    // The max keeps a board without rows from subtracting a gap.
    const float height = top + kExtraHeight + spacing * static_cast<float>(std::max(0, shown - 1)) + rowsHeight;
    if (auto* board = leaderBoard.get()) board->sizeDelta.y = height;
}

namespace GameUI {

std::shared_ptr<engine::Texture> PaintShape(int width, int height, std::function<bool(float, float)> inside,
                                            std::function<Color(float, float)> fillAt, float outline) {
    // Painted when first read: a headless run never draws these.
    return engine::Texture::Painted(width, height, [width, height, inside = std::move(inside), fillAt = std::move(fillAt),
                                                    outline](std::vector<engine::Color32>& px) {
        constexpr int kSamples = 2;
        const int gw = width * kSamples, gh = height * kSamples;
        // Samples are taken at the middle of their cells: across 192 cells the first lies at 0.5 /
        // 192, about 0.0026.
        auto u = [gw](int gx) { return (static_cast<float>(gx) + 0.5f) / static_cast<float>(gw); };
        auto v = [gh](int gy) { return (static_cast<float>(gy) + 0.5f) / static_cast<float>(gh); };
        // The inside test runs once per sample and its answers are kept, because the rim looks up
        // as many as eight neighbours for one sample.
        std::vector<unsigned char> in(static_cast<std::size_t>(gw * gh));
        for (int gy = 0; gy < gh; ++gy)
            for (int gx = 0; gx < gw; ++gx) in[static_cast<std::size_t>(gy * gw + gx)] = inside(u(gx), v(gy)) ? 1 : 0;
        // The rim: outside, but the shape lies `outline` away in one of eight directions.
        int offsets[8][2];
        for (int i = 0; i < 8; ++i) {
            // Steps of 45 degrees, in radians.
            const float a = static_cast<float>(i) * 0.785398f;
            // Distances are in samples. An outline of 0.05 on a 192 grid is 9.6, rounded to 10
            // straight across and to 7 on each axis along a diagonal.
            offsets[i][0] = static_cast<int>(std::lround(std::cos(a) * outline * static_cast<float>(gw)));
            offsets[i][1] = static_cast<int>(std::lround(std::sin(a) * outline * static_cast<float>(gh)));
        }
        auto rim = [&](int gx, int gy) {
            for (const auto& o : offsets) {
                const int x = gx + o[0], y = gy + o[1];
                // The bounds come before the lookup: without them a neighbour past a side would
                // read from another row or outside the array. Off the grid counts as outside.
                if (x >= 0 && y >= 0 && x < gw && y < gh && in[static_cast<std::size_t>(y * gw + x)]) return true;
            }
            return false;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const int gx = x * kSamples + sx, gy = y * kSamples + sy;
                        Color c = Color::clear();
                        // The shape wins over the rim, so the outline grows outward and never
                        // covers the fill.
                        if (in[static_cast<std::size_t>(gy * gw + gx)]) c = fillAt(u(gx), v(gy));
                        else if (rim(gx, gy)) c = kPictureInk;
                        // Colours are weighted by alpha, so clear samples do not darken an edge. A
                        // pixel with two opaque yellow samples and two clear ones stays pure
                        // yellow at alpha 2 / 4 = 0.5.
                        r += c.r * c.a;
                        g += c.g * c.a;
                        b += c.b * c.a;
                        a += c.a;
                    }
                px[static_cast<std::size_t>(y * width + x)] =
                    a > 0 ? Color{r / a, g / a, b / a, a / (kSamples * kSamples)} : Color::clear();
            }
    });
}

LeaderboardPanel BuildLeaderboard(engine::Transform& parent, float top, float width, int rows) {
    using namespace engine;
    constexpr float kRowHeight = 116, kSpacing = 14, kTop = 30;
    LeaderboardPanel board;
    // The height of 200 only lasts until SizeBoard fits the board to its rows.
    Image* bg = UiFactory::Panel(parent, {width, 200}, UiTheme::panel);
    RectTransform* rt = bg->rectTransform();
    rt->SetPoint({0.5f, 0.5f}, {0, top}, {width, 200});
    // Pivoted on its top edge, so SizeBoard's changes of height move only the bottom edge.
    rt->pivot = {0.5f, 1.0f};
    bg->gameObject()->name = "Leaderboard";
    bg->raycastTarget = false;
    auto* layout = bg->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->padding = {30, 30, kTop, 30};
    layout->spacing = kSpacing;
    layout->childAlignment = TextAnchor::UpperCenter;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    board.leaderBoard = Ref<RectTransform>(rt);
    board.leaderBoardLayout = Ref<VerticalLayoutGroup>(layout);

    // Leaves out the layout's padding of 30 on both sides.
    const float rowWidth = width - 60;
    for (int i = 0; i < rows; ++i) {
        RectTransform* row = UiFactory::Object("LeaderboardItem" + std::to_string(i), bg->transform(), {rowWidth, kRowHeight});
        Image* rowBg = row->gameObject()->AddComponent<Image>();
        rowBg->cornerRadius = 30;
        rowBg->raycastTarget = false;
        auto* item = row->gameObject()->AddComponent<LeaderboardItem>();
        item->_bgImage = Ref<Image>(rowBg);
        item->defaultBgColor = UiTheme::panelInner;
        item->playerBgColor = {0.16f, 0.62f, 0.86f, 1};
        item->lastPlayerBgColor = {0.78f, 0.22f, 0.30f, 1};
        item->defaultNameColor = UiTheme::text;
        item->playerNameColor = {1.0f, 0.93f, 0.45f, 1};
        item->lastPlayerNameColor = {1.0f, 0.84f, 0.84f, 1};

        Text* rank = UiFactory::Label(row->transform(), "", 60);
        rank->gameObject()->name = "Rank";
        rank->rectTransform()->SetPoint({0, 0.5f}, {24, 0}, {110, kRowHeight});
        item->rankText = Ref<Text>(rank);
        // Both icons go to the same spot at the row's left end, where the number also stands;
        // SetItem switches them on and off by rank.
        auto icon = [&](const char* name, std::shared_ptr<Texture> picture) {
            RectTransform* irt = UiFactory::Object(name, row->transform(), {96, 96});
            irt->SetPoint({0, 0.5f}, {30, 0}, {96, 96});
            Image* image = irt->gameObject()->AddComponent<Image>();
            image->sprite = std::move(picture);
            image->raycastTarget = false;
            return image;
        };
        item->crownImage = Ref<Image>(icon("Crown", CrownPicture()));
        item->skullImage = Ref<Image>(icon("Skull", SkullPicture()));

        Text* name = UiFactory::Label(row->transform(), "?", 58, UiTheme::text, TextAnchor::MiddleLeft);
        name->gameObject()->name = "PlayerName";
        name->rectTransform()->Stretch(160, 30, 0, 0);
        // A long name may shrink from 58 to fit its row, but not below 30.
        name->bestFit = true;
        name->minFontSize = 30;
        item->playerNameText = Ref<Text>(name);

        RectTransform* strike = UiFactory::Object("StrikeThrough", row->transform(), {rowWidth - 170, 12});
        strike->SetPoint({0, 0.5f}, {145, 0}, {rowWidth - 190, 12});
        Image* line = strike->gameObject()->AddComponent<Image>();
        line->color = {1, 1, 1, 0.95f};
        line->cornerRadius = 6;
        // Filled from the left, so LeaderboardItem::Update can draw the stroke by raising
        // fillAmount alone.
        line->type = ImageType::Filled;
        line->fillMethod = FillMethod::Horizontal;
        line->fillOrigin = FillOrigin::Left;
        line->fillAmount = 0;
        line->raycastTarget = false;
        item->strikeThrough = Ref<Image>(line);
        // Added in order, so a row's index is its rank minus one, as LevelFinished expects.
        board.leaderBoardItems.emplace_back(item);
    }
    return board;
}

}  // namespace GameUI
