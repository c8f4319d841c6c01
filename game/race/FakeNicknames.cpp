/*
 * Hands out made-up player names, each picked at random from one fixed table. A draw yields an
 * index into the table, and the shared list _nameIndexes remembers the indices already given, so a
 * name is repeated only after several draws in a row have hit used ones. That list is static: all
 * callers share it, and it lasts from one race to the next until the registered reset empties it.
 */
#include "game/race/FakeNicknames.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace {
// The constant is there for its initializer, which registers the reset during static set-up; the
// lambda itself runs later, when the resets are carried out.
const bool kReset = engine::StaticResets::Register([] { FakeNicknames::_nameIndexes.clear(); });
}

// The table is built on the first call and then stays for the rest of the run, so the returned
// reference may be kept.
const std::vector<std::string>& FakeNicknames::Names() {
    static const std::vector<std::string> names = {
        "Des", "Troy", "Er", "Lol12", "KamToMe", "OMG", "Pixel", "Nova", "qweasd", "Bex", "Dino99",
        "Kiki", "vertigo", "Mars", "Lumi", "Ozzy", "supertap", "Ren", "zzz", "Tofu", "Moon_Sky", "Blip",
        "Juno", "Raff", "1984", "Toto", "Mika", "zeph", "Gus", "Yuki", "open the gates", "Pim", "Lola",
        "xXFastXx", "HaHaHa!", "Bobo", "Nia", "run4fun", "Ivo", "Mel", "Zed", "Wobble", "Tina_T",
        "asdf", "Kai", "Fizz", "Nox", "Lenny", "QuickQuinn", "Ari", "Pog", "Sol", "Elin", "Jojo", "Ty",
        "Bubbles", "Remy", "gg_ez", "Fern", "Oli", "Rascal", "Vee", "Nilo", "hop hop", "Bruno", "Cleo",
        "wasd", "Dex", "Pia", "Taz", "Ugo", "Lux", "Kip", "Fenna", "Hana", "Zippy", "Ron_88", "Bea",
        "Toby", "Luka", "Ivy", "Benny", "Skye", "Chip", "Aya", "Milo", "lolz", "Nils", "Otis", "Rue",
        "Coco", "Pip", "Suri", "Wren", "Emil", "Nena", "Fox_7", "Ray", "Ludo", "Zuzu", "Kemal", "Ines",
        "Gigi", "123go", "Axel", "Maya", "Teo", "Bjorn", "Kora", "Dash_It", "Ola", "Rafi", "Zara",
        "nope", "Hugo", "Sami", "Umi", "Daisy", "Flo", "Anouk", "Vik", "Zen", "Noor", "Lars", "Tilly",
        "Enzo", "Bibi", "Kuma", "Iris", "Sven", "Mina", "Tavi", "yolo", "Jax", "Pola", "Neko", "Edda",
        "Ruben", "Blaze", "Lina", "Okko", "Tess", "Momo", "Yara", "Quinn", "Fritz", ":)", "Nana", "Paz",
        "Arlo", "Zoe", "Koda", "xD", "Pablo", "Lumen", "Jana", "Dodo", "Vito", "Sia", "Bram", "Ellie",
        "snail", "Nico", "Pepper", "Alba", "Rio", "Mimi", "Ivan", "Bree", "Zoom", "Dara", "sleepy",
        "Gil", "Ada", "Tomo", "Vera", "Lexi", "Hux", "Muna", "Robo", "Piet", "Cami", "Gala", "Jet",
        "Nell", "Indi", "Oscar", "Runa", "Kobi", "winner", "Tova", "Dax", "Lulu", "Sasha", "Brix",
        "Noa", "Felix", "Mags", "Igor", "Ebba", "Cosmo", "Yusuf", "Luz", "Marlo", "Dani", "Ninja_Nan",
        "Ziva", "Boris", "Lio", "Hamza", "Trix", "Moss", "Wim", "Roxy", "Juni", "Cato", "Pax", "idk",
        "Selma", "Timo", "Bix", "Lark", "Yoyo", "Finn", "Rumi", "Goro", "Adi", "Tula", "Jasper",
        "BigToe", "Keke", "Olek", "Nim", "Vida", "Mango", "Jules", "Sid", "Pearl", "Tuna", "Kenzo",
        "Lia", "Rolo", "Fabi", "Zita", "Hoot", "Erik", "Lemon", "Amos", "Kaya", "Bolo", "Ursa", "Tinka",
        "Rex", "Marta", "Fuzz", "Ike", "Nadia", "Bodhi", "Zola", "Pom", "Leni", "Vlad", "Rosa", "Ebi",
        "Chico", "Tia", "Alma", "fastfingers", "Rudi", "Meg", "Koko", "Lior", "Nixie", "Gabe", "Tomi",
        "Hella", "Ori", "Bruna", "Saul", "Fifi", "Wanda", "Tao", "Lucca", "Rina", "Otto", "Yael",
        "Mads", "Pixie",
    };
    return names;
}

std::string FakeNicknames::GetRandomName() {
    const auto& names = Names();
    const int count = static_cast<int>(names.size());
    // A few tries at a fresh name, then a repeat: a long session reuses names rather than
    // drawing until a free one turns up.
    int index = 0;
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
        // The index goes into the table unchecked, so the draw must stay within 0 to count - 1.
        index = engine::Random::Range(0, count);
        if (std::find(_nameIndexes.begin(), _nameIndexes.end(), index) == _nameIndexes.end()) {
            // Storing an index only after the search has missed keeps the list free of duplicates,
            // so it can't outgrow the table.
            _nameIndexes.push_back(index);
            return names[static_cast<std::size_t>(index)];
        }
    }
    // Reached when every attempt hit a used index. With half the names gone and even draws, that
    // is 1/2 to the tenth power, about one call in 1024; with all of them gone, each call ends
    // here.
    return names[static_cast<std::size_t>(index)];
}
