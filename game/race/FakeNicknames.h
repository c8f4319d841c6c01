#pragma once
// Made-up player names for the bots of a race; the search screen shows them.
#include <string>
#include <vector>

class FakeNicknames {
public:
    static constexpr int kNameCount = 288;
    static constexpr int kDrawAttempts = 10;

    // The fixed table, in its fixed order.
    static const std::vector<std::string>& Names();
    // A name not handed out yet if one of a few draws finds one (it is then remembered),
    // otherwise the last draw's name again.
    static std::string GetRandomName();
    // Indices handed out since the game started; kept for the whole run.
    static inline std::vector<int> _nameIndexes;
};
