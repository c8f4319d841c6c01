#include "game/race/FakeNicknames.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { FakeNicknames::_nameIndexes.clear(); });
}

const std::vector<std::string>& FakeNicknames::Names() {
    static const std::vector<std::string> names = {
        "Des", "Troy", "Er", "Lol12", "KamToMe", "OMG", "qweasd", "vertigo", "supertap", "Moon_Sky",
        "1984", "zeph", "open the gates", "HaHaHa!", "Pixel", "Rocket", "Noodle", "Sunny", "Blitz",
        "Mango", "ZigZag", "Turbo", "Bean", "Skipper", "Comet", "Juno", "Lumo", "Pip", "Rex", "Tiko",
    };
    return names;
}

std::string FakeNicknames::GetRandomName() {
    const auto& names = Names();
    const int count = static_cast<int>(names.size());
    if (static_cast<int>(_nameIndexes.size()) >= count) {
        // A long session: start a new round rather than drawing forever.
        engine::Log::Log("FakeNicknames: every name was handed out; starting a new round");
        _nameIndexes.clear();
    }
    // Draw among the names still free: one draw, never a retry loop.
    std::vector<int> free;
    for (int i = 0; i < count; ++i)
        if (std::find(_nameIndexes.begin(), _nameIndexes.end(), i) == _nameIndexes.end()) free.push_back(i);
    const int index = free[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(free.size())))];
    _nameIndexes.push_back(index);
    return names[static_cast<std::size_t>(index)];
}
