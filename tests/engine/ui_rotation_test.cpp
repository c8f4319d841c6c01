// An image turned about its pivot: its triangles turn, pointer hits and children do not.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Events.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

class UiRotation : public ::testing::Test {
protected:
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        EventQueue::Clear();
        Log::SetStderr(false);
        Screen::SetSize(1080, 1920);  // one reference unit per pixel
        scene = std::make_unique<Scene>();
        scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
        canvas = UiFactory::CreateCanvas(*scene, "Canvas");
    }
    void TearDown() override {
        scene.reset();
        Log::Reset();
    }
    void Frame() { scene->Frame(1.0f / 60.0f); }
    // Press and release each get a frame of their own, so the press is routed before the release
    // arrives.
    void Tap(Vector2 p) {
        Input::SimulatePointer(true, p.x, p.y);
        Frame();
        Input::SimulatePointer(false, p.x, p.y);
        Frame();
    }
    // A 200 x 100 sprite pivoted at its left middle, which sits at the screen's centre.
    Image* Bar(float degrees) {
        RectTransform* rt = UiFactory::Object("Bar", canvas->transform(), {200, 100});
        // The unturned rectangle spans x 540..740 and y 910..1010, and turning happens about 540,
        // 960.
        rt->pivot = {0, 0.5f};
        auto* image = rt->gameObject()->AddComponent<Image>();
        image->sprite = std::make_shared<Texture>(2, 2);
        image->rotation = degrees;
        return image;
    }
    const std::vector<OverlayBatch>& Draw() { return EventSystem::For(*scene)->BuildDrawList(1080, 1920); }
    std::unique_ptr<Scene> scene;
    Canvas* canvas = nullptr;
};

TEST_F(UiRotation, TrianglesTurnCounterClockwiseAboutThePivot) {
    struct Case {
        // The bounds come from turning the 200 x 100 rectangle about 540, 960. At 90 degrees its
        // length runs up, y 960..1160, and its width lies across, x 490..590.
        float degrees;
        Rect bounds;
    } cases[] = {
        {0, {540, 910, 200, 100}},
        {90, {490, 960, 100, 200}},     // now points up
        {-90, {490, 760, 100, 200}},    // points down
        {180, {340, 910, 200, 100}},    // points left
    };
    Image* bar = Bar(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        bar->rotation = c.degrees;
        double area = 0;
        for (const OverlayBatch& b : Draw()) {
            for (const OverlayVertex& v : b.vertices) {
                // Clamping to the bounds gives the nearest allowed value, so the difference is how
                // far outside the vertex lies, and zero inside.
                EXPECT_NEAR(v.position.x, std::clamp(v.position.x, c.bounds.xMin(), c.bounds.xMax()), 1e-2);
                EXPECT_NEAR(v.position.y, std::clamp(v.position.y, c.bounds.yMin(), c.bounds.yMax()), 1e-2);
                // The sprite's far end (u = 1) is the end that turned.
                const Vector2 d = v.position - Vector2{540, 960};
                // Projects the offset from the pivot onto the image's own turned x axis. At 90
                // degrees a vertex at 540, 1160 gives 0 * 0 + 200 * 1 = 200, so u must be 200 /
                // 200 = 1.
                const float along = d.x * std::cos(c.degrees * Mathf::Deg2Rad) + d.y * std::sin(c.degrees * Mathf::Deg2Rad);
                EXPECT_NEAR(v.uv.x, along / 200.0f, 1e-3);
            }
            for (std::size_t i = 0; i + 2 < b.vertices.size(); i += 3) {
                const Vector2 a = b.vertices[i].position, p = b.vertices[i + 1].position, q = b.vertices[i + 2].position;
                // Half the cross product of two sides, without its sign, so winding doesn't
                // matter. The bounds alone would pass if triangles were missing; the total of
                // 20000 wouldn't.
                area += std::fabs((p.x - a.x) * (q.y - a.y) - (q.x - a.x) * (p.y - a.y)) * 0.5;
            }
        }
        EXPECT_NEAR(area, 200.0 * 100.0, 1.0);
    }
}

TEST_F(UiRotation, AFilledWedgeTurnsWithTheImageAndTheShadowStaysBelow) {
    // A half disc filled clockwise from the top covers the right half; turned 90 degrees it
    // covers the upper half.
    RectTransform* rt = UiFactory::Object("Disc", canvas->transform(), {400, 400});
    auto* disc = rt->gameObject()->AddComponent<Image>();
    disc->shape = ImageShape::Circle;
    disc->type = ImageType::Filled;
    disc->fillMethod = FillMethod::Radial360;
    disc->fillAmount = 0.5f;
    disc->rotation = 90;
    // Only the upper half may hold vertices; the small slack covers rounding in the turn.
    for (const OverlayBatch& b : Draw())
        for (const OverlayVertex& v : b.vertices) EXPECT_GE(v.position.y, 960 - 1e-2);

    disc->type = ImageType::Simple;
    disc->shadow = true;
    // With no softness the shadow has the same shape as the face, so the difference of their
    // average positions is the offset itself.
    disc->shadowSoftness = 0;
    disc->shadowOffset = {0, -30};
    disc->rotation = 45;
    Vector2 shadowSum, faceSum;
    int shadowCount = 0, faceCount = 0;
    // The face is told from the shadow by vertex colour, so the two must not be drawn in the same
    // one.
    const Color32 face = disc->FinalColor();
    for (const OverlayBatch& b : Draw())
        for (const OverlayVertex& v : b.vertices) {
            if (v.color == face) {
                faceSum = faceSum + v.position;
                ++faceCount;
            } else {
                shadowSum = shadowSum + v.position;
                ++shadowCount;
            }
        }
    ASSERT_GT(shadowCount, 0);
    ASSERT_GT(faceCount, 0);
    // An offset that turned along with the 45 degree image would come out near 21, -21 instead of
    // 0, -30.
    const Vector2 drop = shadowSum * (1.0f / static_cast<float>(shadowCount)) - faceSum * (1.0f / static_cast<float>(faceCount));
    EXPECT_NEAR(drop.x, 0, 0.5f);
    EXPECT_NEAR(drop.y, -30, 0.5f);
}

TEST_F(UiRotation, PointerHitsTheUnturnedRectangle) {
    Image* bar = Bar(90);
    auto* button = bar->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick += [&] { ++clicks; };
    Frame();
    // The rectangle is x 540..740 and y 910..1010, while the drawn bar is x 490..590 and y
    // 960..1160. Each tap falls in just one of them.
    Tap({700, 960});  // inside the rectangle, outside the drawn bar
    EXPECT_EQ(clicks, 1);
    Tap({540, 1120});  // on the drawn bar, outside the rectangle
    EXPECT_EQ(clicks, 1);
}

}  // namespace
