#pragma once
// The final ranking of a lost race: one row per racer in finishing order, a crown for the
// winner, a skull and a strike-through for the last racer, who is out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Texture;
class Image;
class RectTransform;
class Text;
class VerticalLayoutGroup;
}  // namespace engine

class LeaderboardItem : public engine::Component {
public:
    static constexpr float kStrikeSeconds = 0.5f;

    engine::Ref<engine::Text> rankText, playerNameText;
    engine::Ref<engine::Image> crownImage, skullImage;
    engine::Ref<engine::Image> strikeThrough;  // horizontally filled, 0 to 1
    engine::Color playerBgColor, defaultBgColor, lastPlayerBgColor;
    engine::Color playerNameColor, defaultNameColor, lastPlayerNameColor;
    engine::Ref<engine::Image> _bgImage;

    // The racer count is the race's active racers.
    void SetItem(int rank, const std::string& username, bool isMyPlayer);
    void SetItem(int rank, const std::string& username, bool isMyPlayer, int racerCount);
    bool StrikeRunning() const { return striking_; }

    void Awake() override;
    void Update() override;

private:
    bool striking_ = false;
    float strikeElapsed_ = 0;
};

// A record of the board's objects, held by the level-completed screen.
struct LeaderboardPanel {
    static constexpr float kExtraHeight = 60.0f;

    struct Racer {
        std::string name;
        bool isPlayer = false;
    };

    engine::Ref<engine::RectTransform> leaderBoard;
    engine::Ref<engine::VerticalLayoutGroup> leaderBoardLayout;
    std::vector<engine::Ref<LeaderboardItem>> leaderBoardItems;

    // Fills the board from the race that just ended.
    void LevelFinished();
    // The same from a ranking: `finished` in finishing order, `racerCount` racers in the race.
    void LevelFinished(const std::vector<Racer>& finished, int racerCount);
    // Shows the rows of `racerCount` racers and fits the board's height to them.
    void SizeBoard(int racerCount);
};

namespace GameUI {
// A picture painted in code from an inside test over 0..1: `fillAt` colours the shape, a dark
// band `outline` wide (in picture units) rims it; 2 x 2 samples a pixel. Shared by the finish
// screen's pictures. Painted the first time its pixels are read, so both tests keep copies of
// what they need (nothing captured by reference).
std::shared_ptr<engine::Texture> PaintShape(int width, int height, std::function<bool(float, float)> inside,
                                            std::function<engine::Color(float, float)> fillAt, float outline);
inline constexpr engine::Color kPictureInk{0.09f, 0.09f, 0.22f, 1};

// The board under `parent`, its top edge at `top` (from the parent's middle), with `rows` rows.
LeaderboardPanel BuildLeaderboard(engine::Transform& parent, float top, float width, int rows);
}  // namespace GameUI
