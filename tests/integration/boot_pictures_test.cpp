// A headless boot to the menu paints no picture and synthesises no sound; the first read of one
// makes exactly that one, with the same pixels and samples as when everything was made at start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/scene/Characters.h"
#include "game/sound/GameSounds.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

template <class T>
std::uint64_t Fnv(const std::vector<T>& v) {
    std::uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (std::size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct Shown {
    std::string path;
    const engine::Texture* texture;
};

// Every picture an image, a sprite or a mesh shows, except the colour picker's own strips
// (the engine's, made by hand) and camera targets.
void Collect(const engine::Transform& t, const std::string& parent, std::vector<Shown>& out) {
    const engine::GameObject& go = *t.gameObject();
    if (go.name == "ColorPicker") return;
    const std::string path = parent + "/" + go.name;
    auto add = [&](const std::shared_ptr<engine::Texture>& tex) {
        if (tex && !tex->isRenderTexture()) out.push_back({path, tex.get()});
    };
    for (const auto* i : go.GetComponents<engine::Image>()) add(i->sprite);
    for (const auto* s : go.GetComponents<engine::SpriteRenderer>()) add(s->sprite);
    for (const auto* m : go.GetComponents<engine::MeshRenderer>())
        if (m->sharedMaterial()) add(m->sharedMaterial()->mainTexture());
    for (const engine::Transform* c : t.children()) Collect(*c, path, out);
}

std::vector<Shown> ShownPictures(GameHarness& game) {
    std::vector<Shown> shown;
    for (const engine::GameObject* root : game.scene().roots()) Collect(root->transform(), "", shown);
    return shown;
}

// The picture on the first object of that name.
const engine::Texture& PictureOf(const std::vector<Shown>& shown, const std::string& name) {
    for (const Shown& s : shown)
        if (s.path.size() > name.size() && s.path.compare(s.path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
            return *s.texture;
    throw std::runtime_error("no picture on " + name);
}

TEST(BootPictures, AHeadlessBootToTheMenuPaintsAndSynthesisesNothing) {
    // The game keeps its pictures for the process: one an earlier test here painted stays so.
    const bool freshProcess = engine::Texture::paintsSoFar() == 0;
    const std::uint64_t paints = engine::Texture::paintsSoFar(), syntheses = engine::Sound::synthesesSoFar();
    GameHarness game;
    game.BootToInitialized();
    game.Seconds(0.5f);
    ASSERT_GE(engine::Audio::timesPlayed("menu_music"), 1);  // playing, on the dummy device
    EXPECT_EQ(engine::Texture::paintsSoFar(), paints);
    EXPECT_EQ(engine::Sound::synthesesSoFar(), syntheses);
    for (const char* name : GameSounds::kNames) {
        const engine::Sound* s = engine::Audio::Find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->synthesised()) << name;
        EXPECT_GT(s->seconds(), 0.0f) << name;
    }
    const std::vector<Shown> shown = ShownPictures(game);
    EXPECT_GT(shown.size(), 500u);  // the menu, the store, the finish screens, the racers' shirts
    if (freshProcess) {
        for (const Shown& s : shown) EXPECT_FALSE(s.texture->painted()) << s.path << " was painted at boot";
    }
}

TEST(BootPictures, AFirstReadMakesThatOneAsBefore) {
    GameHarness game;
    game.BootToInitialized();
    // A shirt and its tee are made each boot: unpainted until now, their sizes known.
    const engine::Texture& stripes = *Characters::ShirtPatterns().front().texture;
    const engine::Texture& cherry = *Characters::ShirtColors().front().texture;
    const auto& skins = TLX_LevelCompletedUi::Instance->PlayerSkin;
    const std::size_t stripesSkin = Characters::ShirtColors().size();
    ASSERT_GT(skins.size(), stripesSkin);
    const engine::Texture& tee = *skins[stripesSkin];
    ASSERT_FALSE(stripes.painted());
    ASSERT_FALSE(tee.painted());
    EXPECT_EQ(tee.width(), 128);
    EXPECT_EQ(stripes.width(), Characters::kShirtTextureSize);

    std::uint64_t paints = engine::Texture::paintsSoFar();
    EXPECT_EQ(Fnv(stripes.pixels()), 0x8a8aee9078db2083ull);
    EXPECT_EQ(engine::Texture::paintsSoFar(), paints + 1);
    EXPECT_FALSE(tee.painted());
    EXPECT_FALSE(cherry.painted());
    // The tee reads its shirt (and the cut-out) only when it is painted itself.
    const engine::Texture& cherryTee = *skins[0];
    EXPECT_EQ(Fnv(cherryTee.pixels()), 0x65cfbbe15f7b9633ull);
    EXPECT_TRUE(cherry.painted());
    EXPECT_EQ(Fnv(tee.pixels()), 0x5e5d6245e63bcecfull);

    // The finish screen's, the store's and the coins' pictures, as they were painted at start.
    const std::pair<const char*, std::uint64_t> pictures[] = {
        {"Tick", 0x2ce5ffa4d35ae375ull},  {"Lock", 0x3dbc30fc6deede5bull},  {"AnimatedCoin", 0xdbf8bb300583baa6ull},
        {"Rays", 0x0b4e4675a96d133bull},  {"Crown", 0x298abe809c9b635full}, {"Skull", 0x516ffba1e073bb03ull},
        {"Star", 0x16a0471103df93abull},  {"Marker", 0x637bc52a34e8571bull}, {"Arrow", 0x072a938197b0f317ull},
    };
    const std::vector<Shown> shown = ShownPictures(game);
    for (const auto& [name, hash] : pictures) EXPECT_EQ(Fnv(PictureOf(shown, name).pixels()), hash) << name;

    // Every sound: its length known before it is made, then its samples bit for bit.
    struct Heard {
        const char* name;
        std::size_t length;
        std::uint64_t hash;
    };
    const Heard sounds[] = {
        {"beep", 7680, 0xda3d835a98166001ull},   {"go", 24000, 0x3508a9cb7f09c94ull},     {"step", 2400, 0xfcfd274bc9eb6028ull},
        {"step2", 2400, 0x1c6296c99c52216eull},  {"jump", 8640, 0x9823e70d94eeb13eull},   {"land", 6720, 0xa23cce1b50ca45caull},
        {"hit", 12000, 0x5267a6bf31c75fffull},   {"fall", 36000, 0x252d67aaf4a6c8baull},  {"heart", 16320, 0x5e9c9f2521130955ull},
        {"coin", 16800, 0x3414fe963133ea72ull},  {"dial", 2400, 0x6f14fd86e288f49bull},   {"finish", 38400, 0x50b6d100706940ceull},
        {"win", 72480, 0xfcfda403b27a27full},    {"lose", 76800, 0xbc22b5db4ba6cf27ull},  {"menu_music", 411428, 0x922de9772829efceull},
    };
    ASSERT_EQ(std::size(sounds), GameSounds::kNames.size());
    for (const Heard& h : sounds) {
        const engine::Sound* s = engine::Audio::Find(h.name);
        ASSERT_NE(s, nullptr) << h.name;
        EXPECT_EQ(s->length(), h.length) << h.name;
        const std::uint64_t before = engine::Sound::synthesesSoFar();
        EXPECT_EQ(Fnv(s->samples()), h.hash) << h.name;
        EXPECT_EQ(engine::Sound::synthesesSoFar(), before + 1) << h.name;
    }
}

}  // namespace
