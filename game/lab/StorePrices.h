#pragma once
// What the store's items cost, for the economy report. A stand-in table of our own until the
// store's catalogue exists; the store replaces this one table (same fields) when it lands.
#include <vector>

namespace GameLab {

struct StorePrice {
    const char* type;  // "Shirt", "Animation" or "Character", as the store's item types
    int itemId;
    int price;  // coins; 0 = free or owned from the start
};

inline const std::vector<StorePrice>& StorePrices() {
    static const std::vector<StorePrice> prices = [] {
        std::vector<StorePrice> p;
        // Shirts 0 to 4 come free; 5 to 19 are the spinner's shirts, one price each.
        for (int id = 0; id <= 4; ++id) p.push_back({"Shirt", id, 0});
        for (int id = 5; id <= 19; ++id) p.push_back({"Shirt", id, 1000});
        // Finish dances: the first is owned, the rest get dearer in steps.
        p.push_back({"Animation", 0, 0});
        for (int id = 1; id <= 9; ++id) p.push_back({"Animation", id, 300 + 100 * id});
        // Characters: the default model is owned; the others cost the most.
        p.push_back({"Character", 0, 0});
        p.push_back({"Character", 1, 2000});
        p.push_back({"Character", 2, 3000});
        p.push_back({"Character", 3, 5000});
        return p;
    }();
    return prices;
}

}  // namespace GameLab
