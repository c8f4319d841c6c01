// Pictures painted in code: ink in the fill colours inside a round outline, sized to the text,
// and block letters when no font file exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextPicture.h"

namespace {

using engine::Color;
using engine::Color32;

// Red ink and blue outline share no channel, so one pixel's r and b tell which layer it belongs
// to. The 8 here is the width ExpectClearOutlineFill measures, so the two must change together.
engine::PictureStyle Style() {
    engine::PictureStyle s;
    s.fillTop = s.fillBottom = {1.0f, 0.0f, 0.0f, 1.0f};
    s.outlineColor = {0.0f, 0.0f, 1.0f, 1.0f};
    s.outline = 8;
    return s;
}

// Along the middle row from the left: clear, then outline blue, then fill red.
void ExpectClearOutlineFill(const engine::Texture& t) {
    const int y = t.height() / 2;
    EXPECT_EQ(t.GetPixel(0, y).a, 0);
    // Pixels below 250 alpha are the outline's soft outer edge; the count starts at the first
    // nearly solid one.
    int x = 0;
    while (x < t.width() && t.GetPixel(x, y).a < 250) ++x;
    ASSERT_LT(x, t.width());
    // Two pixels further in, so blending at the edge can't dull the blue.
    const Color32 rim = t.GetPixel(x + 2, y);
    EXPECT_GT(rim.b, 200);
    EXPECT_LT(rim.r, 60);
    int inkAt = x;
    while (inkAt < t.width() && t.GetPixel(inkAt, y).r < 200) ++inkAt;
    ASSERT_LT(inkAt, t.width());
    EXPECT_NEAR(inkAt - x, 8, 2);  // the outline's width
    const Color32 ink = t.GetPixel(inkAt + 1, y);
    EXPECT_GT(ink.r, 200);
    EXPECT_LT(ink.b, 60);
}

TEST(TextPicture, InkInsideItsOutlineAndSizedToTheText) {
    const auto one = engine::PaintText("1", 200, Style());
    const auto go = engine::PaintText("GO!", 200, Style());
    ASSERT_GT(one->width(), 20);
    EXPECT_GT(go->width(), 2 * one->width());
    EXPECT_NEAR(go->height(), one->height(), 0.2f * one->height());
    // Twice the size, about twice the picture.
    const auto big = engine::PaintText("GO!", 400, Style());
    EXPECT_NEAR(static_cast<float>(big->width()), 2.0f * static_cast<float>(go->width()), 0.1f * static_cast<float>(big->width()));
    // At half height the left side of a 0 is an upright stroke, so the row crosses the outline
    // squarely and its width reads true.
    ExpectClearOutlineFill(*engine::PaintText("0", 200, Style()));
}

TEST(TextPicture, BlockLettersWithoutAFont) {
    if (std::getenv("DASHDERBY_FONT") || std::getenv("DASHDERBY_FONT_BOLD")) GTEST_SKIP() << "a font is forced";
    engine::Font::SetSystemPaths(engine::FontStyle::Regular, {"/nonexistent/font.ttf"});
    engine::Font::SetSystemPaths(engine::FontStyle::Bold, {"/nonexistent/font.ttf"});
    int warnings = 0;
    const int sink = engine::Log::AddSink([&](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::Warning && text.find("block letters") != std::string::npos) ++warnings;
    });
    const engine::CoverageMask three = engine::RasteriseText("3", 140);
    const engine::CoverageMask go = engine::RasteriseText("GO!", 140);
    const auto picture = engine::PaintMask(engine::RasteriseText("O", 140), Style());
    // Undone before the assertions: a failed ASSERT returns at once, and the sink holds a
    // reference to the local counter.
    engine::Log::RemoveSink(sink);
    engine::Font::Reset();
    // One warning for each RasteriseText call above.
    EXPECT_EQ(warnings, 3);
    ASSERT_GT(three.height, 50);
    EXPECT_EQ(go.height, three.height);
    // Three letters and two gaps, each gap a fifth of a letter rounded down: at 84 wide, 3 * 84 +
    // 2 * 16 = 284.
    EXPECT_EQ(go.width, 3 * three.width + 2 * (three.width / 5));
    float ink = 0;
    for (float a : three.alpha) ink += a;
    // Between a fifth and four fifths covered, so the mask is neither blank nor a solid block.
    EXPECT_GT(ink, 0.2f * static_cast<float>(three.alpha.size()));
    EXPECT_LT(ink, 0.8f * static_cast<float>(three.alpha.size()));
    ExpectClearOutlineFill(*picture);
}

TEST(TextPicture, NothingToPaintGivesAClearPixel) {
    const auto empty = engine::PaintText("", 100, Style());
    EXPECT_EQ(empty->width(), 1);
    EXPECT_EQ(empty->GetPixel(0, 0).a, 0);
    // Spaces aren't an empty string but leave no ink, so they end in the same single pixel.
    const auto spaces = engine::PaintText("   ", 100, Style());
    EXPECT_EQ(spaces->width(), 1);
}

}  // namespace

namespace {

// A picture is painted the first time its pixels are read, the same as if painted at once; a
// broken painter leaves it clear rather than short.
TEST(TextPicture, PaintsOnFirstReadOnly) {
    const auto go = engine::PaintText("GO!", 200, Style());
    EXPECT_FALSE(go->painted());
    // The size is known before the painter has run, so layout can ask for it without paying for
    // the paint.
    EXPECT_GT(go->width(), 0);
    ExpectClearOutlineFill(*go);
    EXPECT_TRUE(go->painted());
    EXPECT_EQ(go->pixels().size(), static_cast<std::size_t>(go->width()) * static_cast<std::size_t>(go->height()));

    int calls = 0;
    const auto counted = engine::Texture::Painted(4, 2, [&calls](std::vector<Color32>& px) {
        ++calls;
        px[0] = {255, 0, 0, 255};
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(counted->GetPixel(0, 0).r, 255);
    EXPECT_EQ(counted->GetPixel(3, 1).a, 0);
    // A write after the paint lands on the painted pixels and doesn't run the painter again: two
    // reads and a write, one call.
    counted->SetPixel(1, 0, {0, 255, 0, 255});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counted->GetPixel(1, 0).g, 255);

    // The painter cuts the buffer to 2 pixels; the texture still holds 3 * 3 = 9.
    const auto shrunk = engine::Texture::Painted(3, 3, [](std::vector<Color32>& px) { px.resize(2); });
    EXPECT_EQ(shrunk->pixels().size(), 9u);
}

}  // namespace
