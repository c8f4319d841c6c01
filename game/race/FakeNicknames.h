#pragma once
// Made-up player names for the bots of a race; the search screen shows them.
#include <string>
#include <vector>

class FakeNicknames {
public:
    static const std::vector<std::string>& Names();
    // A name not handed out in this round; a new round starts when all were.
    static std::string GetRandomName();
    static inline std::vector<int> _nameIndexes;
};
