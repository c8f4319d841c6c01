/*
 * Turns the JSON store catalogue into checked entries for shirts, animations and characters, and
 * paints the shirt pictures shown for them. LoadStoreCatalogue reads the file, ParseStoreCatalogue
 * drops entries that fail its checks with a warning, and the fallback list fills each type left
 * without an entry. Shirt numbers run through the plain colours first and the patterns after them,
 * and the name and texture lookups share that numbering. ShirtThumbnail works apart from the
 * loading: it lays a shirt's texture over one cached tee shape, and does so when the picture is
 * first drawn.
 */
#include "game/store/StoreCatalogue.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/anim/ProceduralClips.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"
#include "game/scene/Characters.h"
#include "game/ui/LeaderboardPanel.h"

namespace GameUI {
namespace {

using Json = nlohmann::json;

// The match is exact, including case, and goes through ToString so the names are kept in one
// place. On failure out is left as it was.
bool TypeFromName(const std::string& name, TLX_StoreItemType& out) {
    for (int t = 0; t < kStoreItemTypeCount; ++t)
        if (name == ToString(static_cast<TLX_StoreItemType>(t))) {
            out = static_cast<TLX_StoreItemType>(t);
            return true;
        }
    return false;
}

std::string Where(const std::string& source, std::size_t index) { return source + ": item " + std::to_string(index); }

}  // namespace

int SkinShirtCount() {
    return static_cast<int>(Characters::ShirtColors().size() + Characters::ShirtPatterns().size());
}

// With 8 colours, for example, number 7 is the last colour and number 10 is pattern 2. Adding a
// colour therefore shifts the number of every pattern, and with it what a catalogue id refers to.
// Numbers outside the range give null, which the parser uses to reject a shirt.
std::shared_ptr<engine::Texture> SkinShirtTexture(int n) {
    const auto& colors = Characters::ShirtColors();
    const auto& patterns = Characters::ShirtPatterns();
    if (n < 0 || n >= SkinShirtCount()) return nullptr;
    const auto index = static_cast<std::size_t>(n);
    return index < colors.size() ? colors[index].texture : patterns[index - colors.size()].texture;
}

std::string SkinShirtName(int n) {
    const auto& colors = Characters::ShirtColors();
    const auto& patterns = Characters::ShirtPatterns();
    if (n < 0 || n >= SkinShirtCount()) return {};
    const auto index = static_cast<std::size_t>(n);
    return index < colors.size() ? colors[index].name : patterns[index - colors.size()].name;
}

// A root of the wrong shape gives an empty list. Past that, an entry failing a check is skipped by
// itself and the rest go on, in file order.
std::vector<StoreCatalogueEntry> ParseStoreCatalogue(const std::string& text, const std::string& source) {
    std::vector<StoreCatalogueEntry> out;
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, tested next.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("items") || !root["items"].is_array()) {
        engine::Log::Error("Store catalogue " + source + ": not a catalogue (an object with an \"items\" list); the store sells nothing");
        return out;
    }
    // Keyed by type and id together, so Shirt 3 and Character 3 can both be sold.
    std::set<std::pair<int, int>> seen;
    const Json& items = root["items"];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& e = items[i];
        if (!e.is_object()) {
            engine::Log::Warning("Store catalogue " + Where(source, i) + ": not an object; skipped");
            continue;
        }
        StoreCatalogueEntry entry;
        if (!e.contains("type") || !e["type"].is_string() || !TypeFromName(e["type"].get<std::string>(), entry.type)) {
            engine::Log::Warning("Store catalogue " + Where(source, i) + ": \"type\" is not Shirt, Animation or Character; skipped");
            continue;
        }
        // The range is checked on a long long, before the value is narrowed to int below. An id
        // written as 3.0 is refused, since the parser holds it as a floating-point number.
        if (!e.contains("id") || !e["id"].is_number_integer() || e["id"].get<long long>() < 0 || e["id"].get<long long>() > 100000) {
            engine::Log::Warning("Store catalogue " + Where(source, i) + ": \"id\" is missing or not a whole number from 0; skipped");
            continue;
        }
        entry.id = e["id"].get<int>();
        const std::string what = Where(source, i) + " (" + ToString(entry.type) + " " + std::to_string(entry.id) + ")";
        if (!e.contains("price") || !e["price"].is_number_integer()) {
            engine::Log::Warning("Store catalogue " + what + ": \"price\" is missing or not a whole number; skipped");
            continue;
        }
        const long long price = e["price"].get<long long>();
        if (price < 0 || price > 1000000) {
            engine::Log::Warning("Store catalogue " + what + ": price " + std::to_string(price) + " is out of 0..1000000; skipped");
            continue;
        }
        entry.price = static_cast<int>(price);
        // The id is claimed before the checks that depend on the type, so each of those has to
        // release it when it skips the entry.
        if (!seen.insert({static_cast<int>(entry.type), entry.id}).second) {
            engine::Log::Warning("Store catalogue " + what + ": the id is already taken in its tab; skipped");
            continue;
        }
        entry.defaultItem = e.value("default", false);
        entry.name = e.value("name", std::string());
        if (entry.type == TLX_StoreItemType::Shirt) {
            if (!SkinShirtTexture(entry.id)) {
                engine::Log::Warning("Store catalogue " + what + ": no shirt has this number; skipped");
                // Frees the id, so a later valid entry with the same number is not turned away as
                // a duplicate.
                seen.erase({static_cast<int>(entry.type), entry.id});
                continue;
            }
            if (entry.name.empty()) entry.name = SkinShirtName(entry.id);
        }
        if (entry.type == TLX_StoreItemType::Animation) {
            // Without a "dance" value the item's own id serves as the dance number.
            entry.danceId = e.value("dance", entry.id);
            if (entry.danceId < 0 || entry.danceId >= engine::ProceduralClips::kFirstLoseDance) {
                engine::Log::Warning("Store catalogue " + what + ": dance " + std::to_string(entry.danceId) + " is not a finish dance; skipped");
                seen.erase({static_cast<int>(entry.type), entry.id});
                continue;
            }
            if (entry.name.empty()) entry.name = std::string(engine::ProceduralClips::DanceName(entry.danceId));
        }
        if (entry.type == TLX_StoreItemType::Character) {
            // The racer switches models by the item id, the preview by the model id: one value.
            entry.characterId = entry.id;
            // The upper bound is enough here, as negative ids were refused above.
            if (entry.id >= Characters::kCharacterCount) {
                engine::Log::Warning("Store catalogue " + what + ": no character model has this id; skipped");
                seen.erase({static_cast<int>(entry.type), entry.id});
                continue;
            }
            if (entry.name.empty()) entry.name = Characters::CharacterName(entry.id);
        }
        out.push_back(std::move(entry));
    }
    // A tab without a default item still needs one to wear: its cheapest item stands in.
    for (int t = 0; t < kStoreItemTypeCount; ++t) {
        // Points into out, which must not grow during this pass or the pointer would dangle.
        StoreCatalogueEntry* cheapest = nullptr;
        bool hasDefault = false;
        for (auto& entry : out) {
            if (static_cast<int>(entry.type) != t) continue;
            hasDefault = hasDefault || entry.defaultItem;
            // The strict comparison lets the earlier entry win a tie: of prices 300, 100 and 100,
            // the second entry is kept.
            if (!cheapest || entry.price < cheapest->price) cheapest = &entry;
        }
        // A type with no entries has no cheapest and is left empty here; LoadStoreCatalogue fills
        // it. The chosen item gets the default flag but keeps its price.
        if (cheapest && !hasDefault) {
            engine::Log::Warning("Store catalogue " + source + ": no default " + ToString(static_cast<TLX_StoreItemType>(t)) + "; item " +
                                 std::to_string(cheapest->id) + " is given from the start");
            cheapest->defaultItem = true;
        }
    }
    return out;
}

// One free default item per type, each with id 0. The values are given by position, so they depend
// on the order of the entry's members.
std::vector<StoreCatalogueEntry> FallbackStoreCatalogue() {
    std::vector<StoreCatalogueEntry> out;
    out.push_back({TLX_StoreItemType::Shirt, 0, 0, true, SkinShirtName(0), 0, 0});
    out.push_back({TLX_StoreItemType::Animation, 0, 0, true, std::string(engine::ProceduralClips::DanceName(0)), 0, 0});
    out.push_back({TLX_StoreItemType::Character, 0, 0, true, Characters::CharacterName(0), 0, 0});
    return out;
}

std::vector<StoreCatalogueEntry> LoadStoreCatalogue() {
    const std::string path = engine::Assets::Path("store/catalogue.json");
    std::ifstream in(path);
    if (!in) {
        engine::Log::Error("Store catalogue " + path + " cannot be read; the store offers only the default items");
        return FallbackStoreCatalogue();
    }
    std::stringstream text;
    text << in.rdbuf();
    // An empty or malformed file yields no entries here, and the loop below then adds all three
    // fallbacks.
    std::vector<StoreCatalogueEntry> entries = ParseStoreCatalogue(text.str(), path);
    // Each tab needs at least its default to wear.
    for (const StoreCatalogueEntry& fallback : FallbackStoreCatalogue()) {
        bool any = false;
        for (const auto& e : entries) any = any || e.type == fallback.type;
        if (!any) entries.push_back(fallback);
    }
    return entries;
}

namespace {
// The cut-out is painted once in white; each shirt only tints it.
const std::shared_ptr<engine::Texture>& TeeMask() {
    // Kept for the life of the program, which is what allows returning a reference to it.
    static std::shared_ptr<engine::Texture> mask;
    if (mask) return mask;
    auto inside = [](float x, float y) {
        // Tested before the body because the circle overlaps it: it reaches down to 0.75, while
        // the body goes up to 0.86.
        if (std::hypot(x - 0.5f, y - 0.86f) < 0.11f) return false;  // neck
        if (x > 0.3f && x < 0.7f && y > 0.1f && y < 0.86f) return true;
        // Sleeves slant out from the shoulders.
        const float dx = std::fabs(x - 0.5f);
        // The lower edge rises and the upper edge falls with distance from the body. At x = 0.85,
        // dx is 0.35, so the sleeve covers y from 0.635 to 0.83.
        return y > 0.5f && y < 0.86f && dx < 0.44f && (y - 0.5f) > (dx - 0.2f) * 0.9f && dx - 0.2f < (0.86f - y) + 0.12f;
    };
    mask = PaintShape(128, 128, inside, [](float, float) { return engine::Color::white(); }, 0.035f);
    return mask;
}
}  // namespace

std::shared_ptr<engine::Texture> ShirtThumbnail(std::shared_ptr<const engine::Texture> pattern) {
    std::shared_ptr<const engine::Texture> mask = TeeMask();
    const int w = mask->width(), h = mask->height();
    if (!pattern) {
        engine::Log::Warning("ShirtThumbnail: no shirt pattern; the tee shows plain white");
        pattern = std::make_shared<engine::Texture>(1, 1);
    }
    // Painted when first drawn; only then are the mask and the shirt read.
    return engine::Texture::Painted(w, h, [mask, pattern, w, h](std::vector<engine::Color32>& px) {
        using engine::Color;
        // Starting from a copy gives the buffer its size and leaves the pixels outside the tee
        // transparent.
        px = mask->pixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                engine::Color32& out = px[static_cast<std::size_t>(y * w + x)];
                if (out.a == 0) continue;
                // White is cloth, the ink is the rim; between them is the soft edge.
                const float cloth = engine::Mathf::Clamp01((static_cast<float>(out.r) / 255.0f - kPictureInk.r) / (1.0f - kPictureInk.r));
                // Nearest-pixel scaling, multiplying before dividing so integers keep their
                // precision. For a shirt 512 wide on the 128-wide mask, x = 127 reads column 508,
                // and the result stays below the width.
                const engine::Color32 c = pattern->GetPixel(x * pattern->width() / w, y * pattern->height() / h);
                // Darkens the cloth toward the hem: 0.82 at the bottom row, 0.91 halfway and
                // almost 1 at the top.
                const float shade = 0.82f + 0.18f * static_cast<float>(y) / static_cast<float>(h);
                // A cloth value of 0 gives pure ink and 1 the shaded shirt colour, so the rim
                // blends smoothly into the fabric.
                Color mixed = Color::Lerp(kPictureInk, {c.r / 255.0f * shade, c.g / 255.0f * shade, c.b / 255.0f * shade, 1}, cloth);
                // Transparency comes from the mask alone; the shirt's own alpha is ignored, and
                // the outline stays as soft as it was painted.
                mixed.a = static_cast<float>(out.a) / 255.0f;
                out = mixed;
            }
    });
}

}  // namespace GameUI
