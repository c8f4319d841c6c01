#pragma once
// What the store sells: every item's type, id, price and look, read from
// assets/store/catalogue.json. Entries that do not fit (a missing or negative price, an unknown
// type, a repeated id, a look that does not exist) are reported and left out; the rest stand.
#include <memory>
#include <string>
#include <vector>

#include "game/store/TLX_StoreManager.h"

namespace engine {
class Texture;
}

namespace GameUI {

struct StoreCatalogueEntry {
    TLX_StoreItemType type = TLX_StoreItemType::Shirt;
    int id = 0;
    int price = 0;
    bool defaultItem = false;
    std::string name;
    int danceId = 0;      // Animation items
    int characterId = 0;  // Character items (the same value as the id)
};

// Parses a catalogue text; `source` names it in the log lines. A text that is not a catalogue
// gives no entries (with an error line).
std::vector<StoreCatalogueEntry> ParseStoreCatalogue(const std::string& text, const std::string& source);
// The shipped catalogue; without a readable file, one free default item per type.
std::vector<StoreCatalogueEntry> LoadStoreCatalogue();
std::vector<StoreCatalogueEntry> FallbackStoreCatalogue();

// The shirt of skin number n: the plain colours first, then the patterns, as the finish
// screen's skin offer counts them.
std::shared_ptr<engine::Texture> SkinShirtTexture(int n);
int SkinShirtCount();
std::string SkinShirtName(int n);
// A shirt's picture: a tee cut out of its pattern, painted (and the pattern read) when first drawn.
std::shared_ptr<engine::Texture> ShirtThumbnail(std::shared_ptr<const engine::Texture> pattern);

}  // namespace GameUI
