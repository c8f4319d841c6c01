// The UI kit headless: canvas scaling, layout, pointer routing, widgets, fills and text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/platform/Events.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

// 1080 x 1920 pixels: one canvas unit is one pixel, so expectations read straight.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        EventQueue::Clear();
        Log::SetStderr(false);
        Screen::SetSize(1080, 1920);
        scene = std::make_unique<Scene>();
        scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
        canvas = UiFactory::CreateCanvas(*scene, "Canvas");
    }
    void TearDown() override {
        scene.reset();
        Log::Reset();
    }
    Transform& root() { return canvas->transform(); }
    // Steps of a sixtieth of a second, so waits in the tests are counted in frames: 20 is a third
    // of a second.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) scene->Frame(1.0f / 60.0f);
    }
    // The simulated event takes effect when the scene next runs, so each of these helpers runs one
    // frame before returning.
    void Press(Vector2 p) {
        Input::SimulatePointer(true, p.x, p.y);
        Frame();
    }
    void MoveTo(Vector2 p) {
        Input::SimulatePointerMove(p.x, p.y);
        Frame();
    }
    void Release(Vector2 p) {
        Input::SimulatePointer(false, p.x, p.y);
        Frame();
    }
    void Tap(Vector2 p) {
        Press(p);
        Release(p);
    }
    // A bare button: a raycast image and a Button, at a canvas position with a size.
    Button* MakeButton(const char* name, Transform& parent, Vector2 centre, Vector2 size) {
        RectTransform* rt = UiFactory::Object(name, parent, size);
        rt->SetPoint({0, 0}, centre, size);
        // SetPoint leaves the pivot at the anchor's corner. Moving it to the middle afterwards
        // makes the given position the button's centre.
        rt->pivot = {0.5f, 0.5f};
        rt->gameObject()->AddComponent<Image>();
        auto* b = rt->gameObject()->AddComponent<Button>();
        // The button tints its target graphic, so the tests can read its state from this image.
        b->targetGraphic = rt->GetComponent<Image>();
        return b;
    }

    std::unique_ptr<Scene> scene;
    Canvas* canvas = nullptr;
};

// Half the cross product for each group of three vertices, added over all batches. Triangles that
// overlap count twice, which shows up as too much area.
double TriangleArea(const std::vector<OverlayBatch>& batches) {
    double area = 0;
    for (const OverlayBatch& b : batches)
        for (std::size_t i = 0; i + 2 < b.vertices.size(); i += 3) {
            const Vector2 a = b.vertices[i].position, c = b.vertices[i + 1].position, d = b.vertices[i + 2].position;
            area += std::fabs((c.x - a.x) * (d.y - a.y) - (d.x - a.x) * (c.y - a.y)) * 0.5;
        }
    return area;
}

bool HaveFont() { return Font::Get(FontStyle::Bold) != nullptr; }

}  // namespace

// ---- canvas --------------------------------------------------------------------------------

TEST_F(UiTest, CanvasScalesTheReferenceToTheWindow) {
    // The landscape row shows how the two ratios are blended: 1920 / 1080 and 1080 / 1920 multiply
    // to 1, and with both weighing the same the scale is 1. The canvas then measures 1920 x 1080
    // units.
    struct Case {
        int w, h;
        float scale;
        Vector2 size;
        Rect corner;  // a 200 x 100 box 20 in from the top right, in pixels
    } cases[] = {
        {1080, 1920, 1.0f, {1080, 1920}, {860, 1800, 200, 100}},
        {540, 960, 0.5f, {1080, 1920}, {430, 900, 100, 50}},
        {1920, 1080, 1.0f, {1920, 1080}, {1700, 960, 200, 100}},
        {2160, 3840, 2.0f, {1080, 1920}, {1720, 3600, 400, 200}},
    };
    // Anchored to the top right, 20 in from both edges: at full size x is 1080 - 20 - 200 = 860
    // and y is 1920 - 20 - 100 = 1800.
    RectTransform* box = UiFactory::Object("Box", root(), {200, 100});
    box->SetPoint({1, 1}, {-20, -20}, {200, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        canvas->Layout(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        EXPECT_EQ(canvas->size(), c.size);
        // screenRect is in window pixels, so the scale is already in it: at 540 x 960 the box's
        // 860 becomes 430.
        const Rect r = box->screenRect();
        EXPECT_NEAR(r.x, c.corner.x, 1e-3);
        EXPECT_NEAR(r.y, c.corner.y, 1e-3);
        EXPECT_NEAR(r.width, c.corner.width, 1e-3);
        EXPECT_NEAR(r.height, c.corner.height, 1e-3);
    }
    // Nonsense sizes fall back to a sane scale instead of dividing by zero.
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(Canvas::kReferenceResolution, 0.5f, 0, 960), 1.0f);
}

TEST_F(UiTest, RectTransformStretchScaleAndPivot) {
    RectTransform* panel = UiFactory::Object("Panel", root(), {400, 300});
    panel->SetPoint({0.5f, 0.5f}, {0, 0}, {400, 300});
    RectTransform* inner = UiFactory::Object("Inner", panel->transform());
    // The insets are left, right, bottom and top. Inside the 400 x 300 panel that leaves 400 - 10
    // - 20 = 370 by 300 - 30 - 40 = 230.
    inner->Stretch(10, 20, 30, 40);
    canvas->Layout(1080, 1920);
    EXPECT_EQ(inner->canvasRect(), Rect(340 + 10, 810 + 30, 370, 230));
    // Scaling the panel about its centre shrinks the child with it.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    canvas->Layout(1080, 1920);
    EXPECT_EQ(panel->canvasRect(), Rect(440, 885, 200, 150));
    // The insets shrink along with the panel: 440 + 5 = 445 and 885 + 15 = 900, with half of 370 x
    // 230 for the size.
    EXPECT_EQ(inner->canvasRect(), Rect(445, 900, 185, 115));
    EXPECT_FLOAT_EQ(inner->pixelScale(), 0.5f);
}

// ---- layout --------------------------------------------------------------------------------

TEST_F(UiTest, LayoutGroupsPlaceChildrenByPaddingAndSpacing) {
    struct Case {
        const char* name;
        // Control sets the children's sizes from the layout; expand shares out the room left over.
        // With expand alone the children keep their sizes and only move apart.
        bool vertical, control, expand;
        TextAnchor align;
        Vector2 container;
        Rect expected[3];  // x from the left, y from the top, width, height
    };
    // The row's spare room, split three ways. 1000 less 10 + 20 of padding is 970, and the
    // children take 100 + 200 + 300 plus two gaps of 15, which is 630, leaving 340.
    const float third = 340.0f / 3.0f;
    const Case cases[] = {
        {"row, sizes kept, packed left", false, false, false, TextAnchor::UpperLeft, {1000, 200},
         {{10, 30, 100, 40}, {125, 30, 200, 60}, {340, 30, 300, 80}}},
        {"row, sizes kept, room shared", false, false, true, TextAnchor::UpperLeft, {1000, 200},
         {{10, 30, 100, 40}, {125 + third, 30, 200, 60}, {340 + 2 * third, 30, 300, 80}}},
        {"row, sized and expanded", false, true, true, TextAnchor::UpperLeft, {1000, 200},
         {{10, 30, 100 + third, 130}, {125 + third, 30, 200 + third, 130}, {340 + 2 * third, 30, 300 + third, 130}}},
        {"row, packed right, bottom", false, false, false, TextAnchor::LowerRight, {1000, 200},
         {{350, 120, 100, 40}, {465, 100, 200, 60}, {680, 80, 300, 80}}},
        {"column, sized, centred", true, true, false, TextAnchor::MiddleCenter, {1000, 400},
         {{445, 90, 100, 40}, {395, 145, 200, 60}, {345, 220, 300, 80}}},
        {"column, sized and expanded", true, true, true, TextAnchor::UpperLeft, {1000, 400},
         {{10, 30, 970, 80}, {10, 125, 970, 100}, {10, 240, 970, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* box = UiFactory::Object("Box", root(), c.container);
        box->SetPoint({0, 1}, {0, 0}, c.container);  // top left of the canvas
        // The two branches have different pointer types that don't convert to each other; casting
        // one to the base gives the conditional a common type.
        LayoutGroup* g = c.vertical ? static_cast<LayoutGroup*>(box->gameObject()->AddComponent<VerticalLayoutGroup>())
                                    : box->gameObject()->AddComponent<HorizontalLayoutGroup>();
        // Left, right, top, bottom. The first child in a packed row therefore starts at x 10 and
        // 30 down from the top.
        g->padding = {10, 20, 30, 40};
        g->spacing = 15;
        // The alignment places whatever room is left: in the centred column 400 - 70 - 210 = 120
        // is spare, so the first child starts at 30 + 60 = 90 from the top.
        g->childAlignment = c.align;
        g->childControlWidth = g->childControlHeight = c.control;
        g->childForceExpandWidth = g->childForceExpandHeight = c.expand;
        const Vector2 sizes[3] = {{100, 40}, {200, 60}, {300, 80}};
        RectTransform* kids[3];
        for (int i = 0; i < 3; ++i) {
            kids[i] = UiFactory::Object("Child", box->transform(), sizes[i]);
            auto* le = kids[i]->gameObject()->AddComponent<LayoutElement>();
            // Preferred sizes equal the rects' own, so kept and controlled cases start from the
            // same numbers.
            le->preferredWidth = sizes[i].x;
            le->preferredHeight = sizes[i].y;
        }
        // Inactive and ignoring children take no room.
        UiFactory::Object("Hidden", box->transform(), {500, 500})->gameObject()->SetActive(false);
        UiFactory::Object("Free", box->transform(), {500, 500})
            ->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
        canvas->Layout(1080, 1920);
        for (int i = 0; i < 3; ++i) {
            const Rect r = kids[i]->canvasRect();
            const Rect want = c.expected[i];
            EXPECT_NEAR(r.x, want.x, 1e-3) << i;
            // Canvas y grows upwards while the table counts from the top, so the distance is taken
            // from the top edge at 1920.
            EXPECT_NEAR(1920 - r.yMax(), want.y, 1e-3) << i;
            EXPECT_NEAR(r.width, want.width, 1e-3) << i;
            EXPECT_NEAR(r.height, want.height, 1e-3) << i;
        }
        // All the cases share one canvas; a finished container is switched off so it takes no part
        // in the next layout.
        box->gameObject()->SetActive(false);
    }
}

// ---- pointer routing -----------------------------------------------------------------------

TEST_F(UiTest, PointerGoesToTheTopmostTargetThatBlocks) {
    struct Case {
        const char* name;
        // The cover is made after the bottom button, except that in case 3 its canvas is made
        // before the main one.
        int cover;  // 0 none, 1 button, 2 plain panel, 3 top canvas button
        bool coverBlocks;
        int expectBottom, expectTop;
    } cases[] = {
        {"nothing above", 0, true, 1, 0},
        {"later sibling on top", 1, true, 0, 1},
        {"non-blocking group lets it through", 1, false, 1, 0},
        {"a blocking panel swallows it", 2, true, 0, 0},
        {"a non-blocking panel lets it through", 2, false, 1, 0},
        {"a higher canvas wins, made earlier or not", 3, true, 0, 1},
    };
    const Vector2 at{540, 960};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, because buttons and covers from the last one would still catch
        // the tap.
        StaticResets::RunAll();
        Screen::SetSize(1080, 1920);
        scene = std::make_unique<Scene>();
        scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
        // Created first on purpose: only the sorting order of 5 can put it above the main canvas.
        Canvas* top = c.cover == 3 ? UiFactory::CreateCanvas(*scene, "Popup", 5) : nullptr;
        canvas = UiFactory::CreateCanvas(*scene, "Canvas");
        int bottomClicks = 0, topClicks = 0;
        MakeButton("Bottom", root(), at, {300, 300})->onClick += [&] { ++bottomClicks; };
        if (c.cover != 0) {
            Transform& parent = c.cover == 3 ? top->transform() : root();
            RectTransform* holder = UiFactory::Object("Holder", parent);
            holder->Stretch();
            // The group sits on a holder above the cover, so the row tests a blocking flag
            // inherited from a parent and not one set on the cover itself.
            holder->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = c.coverBlocks;
            if (c.cover == 2) {
                // Larger than the 300 x 300 button, so it hides it fully. It has an image but
                // nothing to click, and the press must stop there all the same.
                RectTransform* panel = UiFactory::Object("Panel", holder->transform(), {600, 600});
                panel->SetPoint({0, 0}, at, {600, 600});
                panel->pivot = {0.5f, 0.5f};
                panel->gameObject()->AddComponent<Image>();
            } else {
                MakeButton("Top", holder->transform(), at, {100, 100})->onClick += [&] { ++topClicks; };
            }
        }
        // Run once before the tap, so the new objects have been laid out.
        Frame();
        Tap(at);
        // Both counters are checked: a tap must neither reach two buttons nor vanish where one
        // should have it.
        EXPECT_EQ(bottomClicks, c.expectBottom);
        EXPECT_EQ(topClicks, c.expectTop);
    }
}

TEST_F(UiTest, PressedButtonCapturesThePointerUntilRelease) {
    // The button spans x 390..690 and y 885..1035, so the second point is well outside it.
    const Vector2 on{540, 960}, off{100, 100};
    Button* b = MakeButton("B", root(), on, {300, 150});
    int clicks = 0;
    b->onClick += [&] { ++clicks; };
    Frame();

    Press(on);
    EXPECT_EQ(b->currentState(), SelectionState::Pressed);
    // The press look fades in, so a third of a second passes before it is measured.
    Frame(20);
    EXPECT_NEAR(b->GetComponent<RectTransform>()->visualScale, 0.94f, 1e-3);
    EXPECT_LT(b->GetComponent<Image>()->tint.r, 0.9f);
    MoveTo(off);
    // Two things are kept apart here: the press still belongs to the button, although it no longer
    // looks pressed with the pointer elsewhere.
    EXPECT_EQ(EventSystem::current()->pressed(), b->gameObject());
    EXPECT_NE(b->currentState(), SelectionState::Pressed);
    // The release goes to the button that holds the press, but it counts as a click only when it
    // lands on that button.
    Release(off);
    EXPECT_EQ(clicks, 0);

    Tap(on);
    EXPECT_EQ(clicks, 1);

    // Pressed elsewhere, released over it: not a click either.
    Press(off);
    MoveTo(on);
    Release(on);
    EXPECT_EQ(clicks, 1);

    // Not interactable, by itself or through a group above.
    b->interactable = false;
    Tap(on);
    b->interactable = true;
    // The button's own flag is true again here, so the refused tap and the Disabled state come
    // from the group alone.
    root().gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    Tap(on);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->currentState(), SelectionState::Disabled);
}

TEST_F(UiTest, EventTriggerHearsDownAndUpEvenOffTarget) {
    // Centred, it covers x 340..740 and y 760..1160; the moves to 10, 10 leave it.
    RectTransform* rt = UiFactory::Object("Hold", root(), {400, 400});
    rt->gameObject()->AddComponent<Image>();
    auto* trigger = rt->gameObject()->AddComponent<EventTrigger>();
    int downs = 0, ups = 0;
    trigger->pointerDown += [&] { ++downs; };
    trigger->pointerUp += [&] { ++ups; };
    Frame();
    Press({540, 960});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);
    MoveTo({10, 10});
    // The trigger hears the release because it took the press, wherever the pointer is by then.
    Release({10, 10});
    EXPECT_EQ(ups, 1);
    Tap({10, 10});  // outside: nothing
    EXPECT_EQ(downs, 1);
}

// ---- widgets -------------------------------------------------------------------------------

TEST_F(UiTest, SliderDragMapsPointerXToValue) {
    // One unit of value is 100 pixels: value = (x - 40) / 1000 * 10, so a press at 40 + 250 gives
    // 2.5.
    Slider* s = UiFactory::SliderBar(root(), 1000, 0, 10, 5);
    // Centred: the slider spans x 40..1040.
    std::vector<float> changes;
    // Records each event, so the list at the end shows the clamped values and that nothing else
    // was sent.
    s->onValueChanged += [&](float v) { changes.push_back(v); };
    Frame();
    Press({40 + 250, 960});
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    MoveTo({40 + 1200, 1400});  // past the end and off it: still dragging, clamped
    EXPECT_FLOAT_EQ(s->value(), 10.0f);
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1.0f);
    // Past the other end the value stops at the minimum, still within the same drag.
    MoveTo({40 - 50, 960});
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
    Release({40 - 50, 960});
    MoveTo({40 + 800, 960});  // released: moving does nothing
    EXPECT_FLOAT_EQ(s->value(), 0.0f);

    // Values now round to the nearest whole: 330 along is 3.3 and becomes 3, 370 along is 3.7 and
    // becomes 4.
    s->SetWholeNumbers(true);
    Press({40 + 330, 960});
    EXPECT_FLOAT_EQ(s->value(), 3.0f);
    MoveTo({40 + 370, 960});
    EXPECT_FLOAT_EQ(s->value(), 4.0f);
    Release({40 + 370, 960});
    // Five entries for five changes. Neither the releases, the move after the release nor the
    // switch to whole numbers, made at 0, adds one.
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 10.0f, 0.0f, 3.0f, 4.0f}));
    // The handle's anchor is the value's share of the range, 4 / 10.
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 0.4f);

    s->SetRange(10, 0);  // backwards: swapped with a warning
    EXPECT_FLOAT_EQ(s->minValue(), 0.0f);
    // The value places the fill and the handle, so one that is not a number must not be stored; it
    // ends as 0.
    s->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
}

TEST_F(UiTest, InputFieldEditsAndEndsOnReturnOrClickElsewhere) {
    InputField* f = UiFactory::TextField(root(), "Your name", {600, 130});
    // Counts characters, not bytes. The name typed below has a letter of two UTF-8 bytes, so six
    // characters take seven bytes.
    f->characterLimit = 6;
    std::vector<std::string> ended, changed;
    f->onEndEdit += [&](const std::string& t) { ended.push_back(t); };
    f->onValueChanged += [&](const std::string& t) { changed.push_back(t); };
    Frame();
    EXPECT_TRUE(f->placeholder->gameObject()->activeSelf());
    Input::SimulateText("ab");  // not focused: ignored
    Frame();
    EXPECT_EQ(f->text(), "");

    // The field is centred on the canvas, so a tap in the middle gives it the focus.
    Tap({540, 960});
    EXPECT_TRUE(f->isFocused());
    EXPECT_TRUE(Input::textInputActive());
    EXPECT_FALSE(f->placeholder->gameObject()->activeSelf());
    // Text arrives in pieces over several frames and must be joined in order.
    Input::SimulateText("J\xC3\xB8");
    Frame();
    Input::SimulateText("rn!");
    Frame();
    EXPECT_EQ(f->text(), "J\xC3\xB8rn!");
    // Removes the last character, the exclamation mark, which leaves four of the six allowed.
    Input::SimulateKey(KeyCode::Backspace, true);
    Frame();
    Input::SimulateKey(KeyCode::Backspace, false);
    // Input over the limit is cut and not refused whole: with four characters in place, only x and
    // y still fit.
    Input::SimulateText("xyz1234");  // over the limit of 6
    Frame();
    EXPECT_EQ(f->text(), "J\xC3\xB8rnxy");
    EXPECT_EQ(f->textComponent->text, f->text());
    Input::SimulateKey(KeyCode::Return, true);
    Frame();
    Input::SimulateKey(KeyCode::Return, false);
    // Extra frames after Return, to show that the end of the edit is reported once and not again
    // while nothing happens.
    Frame(3);
    EXPECT_FALSE(f->isFocused());
    EXPECT_FALSE(Input::textInputActive());
    EXPECT_EQ(ended, (std::vector<std::string>{"J\xC3\xB8rnxy"}));
    EXPECT_EQ(changed.back(), "J\xC3\xB8rnxy");

    // Focused again, a click on empty canvas ends the edit too.
    Tap({540, 960});
    ASSERT_TRUE(f->isFocused());
    Input::SimulateKey(KeyCode::Backspace, true);
    Frame();
    // The press lands on nothing that takes the pointer, yet the focused field must still hear of
    // it and close.
    Tap({100, 100});
    EXPECT_FALSE(f->isFocused());
    // The backspace before the click took off the y, and the second entry carries the text as it
    // stood then.
    EXPECT_EQ(ended, (std::vector<std::string>{"J\xC3\xB8rnxy", "J\xC3\xB8rnx"}));
    // Emptying it brings the placeholder back once it is not focused.
    f->SetText("");
    // The placeholder is shown or hidden as the scene runs, so a frame passes before it is looked
    // at.
    Frame();
    EXPECT_TRUE(f->placeholder->gameObject()->activeSelf());
}

TEST_F(UiTest, ToggleFlipsOnClickAndShowsItsCheck) {
    Toggle* t = UiFactory::ToggleSwitch(root(), "Sound", false);
    std::vector<bool> values;
    t->onValueChanged += [&](bool on) { values.push_back(on); };
    Frame();
    EXPECT_FALSE(t->graphic->gameObject()->activeSelf());
    Tap({540, 960});
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(t->graphic->gameObject()->activeSelf());
    Tap({540, 960});
    // SetIsOn compares with the present state first; the second tap had already switched it off.
    t->SetIsOn(false);  // unchanged: no event
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, ColorPickerPicksFromSquareAndHueStrip) {
    ColorPicker* p = UiFactory::Picker(root(), {560, 440});
    int changes = 0;
    p->onColorChanged += [&](const Color&) { ++changes; };
    Frame();
    // Taken after a frame, because the rects are filled in by the layout.
    const Rect sq = p->svArea->rectTransform()->screenRect();
    const Rect hue = p->hueStrip->rectTransform()->screenRect();
    // Saturation grows to the right and value grows upwards. Two pixels in from the corner keeps
    // the press inside the square and within a hundredth of full.
    Press({sq.xMax() - 2, sq.yMax() - 2});  // full saturation and value
    // Were the strip to take over, the hue would change. Instead the point is clamped to the
    // square: beyond the right edge keeps saturation at 1, and the bottom brings value to 0.
    MoveTo({hue.center().x, hue.y + 1});           // the press owns the drag: still the square
    EXPECT_NEAR(p->saturation(), 1.0f, 1e-2);
    EXPECT_NEAR(p->value(), 0.0f, 1e-2);
    Release({hue.center().x, hue.y + 1});
    // Hue runs from 0 at the strip's bottom to 1 at its top, and blue lies at 240 of 360 degrees,
    // two thirds up.
    Press({hue.center().x, hue.y + hue.height * (2.0f / 3.0f)});  // blue
    Release({hue.center().x, hue.y + hue.height * (2.0f / 3.0f)});
    Press({sq.xMax() - 2, sq.yMax() - 2});
    Release({sq.xMax() - 2, sq.yMax() - 2});
    const Color c = p->color();
    EXPECT_NEAR(c.r, 0, 0.02);
    EXPECT_NEAR(c.g, 0, 0.02);
    EXPECT_NEAR(c.b, 1, 0.02);
    // One for each press and one for the drag down the square; the releases stay where the pointer
    // already was and add none.
    EXPECT_EQ(changes, 4);
    // The square's texture shows the hue that was picked: its top right corner is blue.
    const Color32 corner = p->svArea->sprite->GetPixel(ColorPicker::kSquareSize - 1, ColorPicker::kSquareSize - 1);
    // Blue high and red low at full saturation and value: the square was repainted for the new
    // hue.
    EXPECT_GT(corner.b, 240);
    EXPECT_LT(corner.r, 15);
    // Grey keeps the hue; a colour set from code round-trips.
    p->SetColor(Color::gray());
    // Grey has no hue of its own. Working one out would drop the picker back to red, so the last
    // one picked is kept.
    EXPECT_NEAR(p->hue(), 2.0f / 3.0f, 1e-2);
    p->SetColor({1.0f, 0.5f, 0.0f});
    EXPECT_NEAR(p->color().g, 0.5f, 1e-3);
}

TEST_F(UiTest, ScaleInPopsAndSettles) {
    // Starts at 0.8, overshoots to 1.05 at 0.15 / 0.25, which is 60 percent of the way, and rests
    // at 1 past the end. A duration of zero gives 1 at once, with no division by it.
    EXPECT_FLOAT_EQ(UiScaleInAnimation::ScaleAt(0, 0.25f), 0.8f);
    EXPECT_NEAR(UiScaleInAnimation::ScaleAt(0.15f, 0.25f), 1.05f, 1e-3);
    EXPECT_FLOAT_EQ(UiScaleInAnimation::ScaleAt(0.3f, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(UiScaleInAnimation::ScaleAt(0.1f, 0), 1.0f);
    RectTransform* rt = UiFactory::Object("Popup", root());
    auto* anim = rt->gameObject()->AddComponent<UiScaleInAnimation>();
    // The starting scale is set as the component is added, before any frame, so the popup doesn't
    // appear at full size first.
    EXPECT_FLOAT_EQ(rt->transform().localScale().x, 0.8f);
    Time::SetTimeScale(0);  // a paused game still animates its menus
    Frame(20);
    EXPECT_FALSE(anim->playing());
    EXPECT_FLOAT_EQ(rt->transform().localScale().x, 1.0f);
    // The time scale is shared by the whole program, so it is put back.
    Time::SetTimeScale(1);
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(UiTest, FilledImagesCoverTheirShareOfTheRect) {
    struct Case {
        const char* name;
        FillMethod method;
        FillOrigin origin;
        bool clockwise;
        float amount;
        // The part of the 400 x 400 image that should be covered; a quarter is 40000 square
        // pixels. Area and bounds are both needed, since a wedge of the right size could point the
        // wrong way.
        double share;
        // The image spans x 340..740 and y 760..1160 around 540, 960. A clockwise quarter from the
        // top is the upper right part, from 540, 960 and 200 each way.
        Rect bounds;  // where every vertex must lie
    } cases[] = {
        {"horizontal half from the left", FillMethod::Horizontal, FillOrigin::Left, true, 0.5f, 0.5, {340, 760, 200, 400}},
        {"horizontal 0.65 from the right", FillMethod::Horizontal, FillOrigin::Right, true, 0.65f, 0.65, {400, 760, 340, 400}},
        {"radial quarter clockwise", FillMethod::Radial360, FillOrigin::Top, true, 0.25f, 0.25, {540, 960, 200, 200}},
        {"radial quarter anticlockwise", FillMethod::Radial360, FillOrigin::Top, false, 0.25f, 0.25, {340, 960, 200, 200}},
        {"radial half", FillMethod::Radial360, FillOrigin::Top, true, 0.5f, 0.5, {540, 760, 200, 400}},
        {"radial three quarters", FillMethod::Radial360, FillOrigin::Top, true, 0.75f, 0.75, {340, 760, 400, 400}},
        {"empty", FillMethod::Radial360, FillOrigin::Top, true, 0.0f, 0.0, {340, 760, 400, 400}},
        {"over-full clamps", FillMethod::Horizontal, FillOrigin::Left, true, 3.0f, 1.0, {340, 760, 400, 400}},
    };
    // No rounding and no shadow, so the fill's triangles are the only ones in the list.
    Image* img = UiFactory::Panel(root(), {400, 400}, Color::white(), 0, false);
    img->sprite = std::make_shared<Texture>(2, 2);
    img->type = ImageType::Filled;
    // BuildDrawList is called directly, so what would be drawn can be checked without a window.
    EventSystem* es = EventSystem::For(*scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        const auto& batches = es->BuildDrawList(1080, 1920);
        // An empty fill has no vertices for the loop below to look at, so there this is the check
        // that counts.
        EXPECT_NEAR(TriangleArea(batches), c.share * 400 * 400, 1.0);
        for (const OverlayBatch& b : batches)
            for (const OverlayVertex& v : b.vertices) {
                EXPECT_GE(v.position.x, c.bounds.xMin() - 1e-3);
                EXPECT_LE(v.position.x, c.bounds.xMax() + 1e-3);
                EXPECT_GE(v.position.y, c.bounds.yMin() - 1e-3);
                EXPECT_LE(v.position.y, c.bounds.yMax() + 1e-3);
                // The uv follows the position: a filled part shows that part of the sprite.
                EXPECT_NEAR(v.uv.x, (v.position.x - 340) / 400, 1e-4);
            }
    }
}

TEST_F(UiTest, RoundedPanelWithShadowBatchesByTextureAndFades) {
    Image* panel = UiFactory::Panel(root(), {600, 400});
    UiFactory::Panel(root(), {200, 200}, Color::white(), 0, false)->shape = ImageShape::Circle;
    EventSystem* es = EventSystem::For(*scene);
    // Shadows, rounded boxes and discs share the built-in atlas: one batch for all three.
    const auto& batches = es->BuildDrawList(540, 960);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, Image::BuiltinAtlas());
    // Collects the vertices of one colour in their order. A triangle here has a single colour, so
    // its three vertices stay together and the area can be taken from the result.
    auto areaOf = [](const std::vector<OverlayBatch>& list, Color32 colour) {
        OverlayBatch only;
        for (const OverlayBatch& b : list)
            for (const OverlayVertex& v : b.vertices)
                if (v.color == colour) only.vertices.push_back(v);
        return TriangleArea({only});
    };
    const Color32 face = UiTheme::panel;
    EXPECT_NEAR(areaOf(batches, face), 300.0 * 200.0, 1.0);  // half size at 540 x 960
    // A disc is drawn as a square that shows a round picture from the atlas, so its area is 100 x
    // 100 and not that of a circle.
    EXPECT_NEAR(areaOf(batches, Color32(255, 255, 255, 255)), 100.0 * 100.0, 1.0);
    Color shadow = panel->shadowColor;
    // The shadow fades with the panel's own alpha too. The expected colour has to be worked out
    // the same way, because vertices are matched by exact colour.
    shadow.a *= UiTheme::panel.a;
    EXPECT_GT(areaOf(batches, shadow), 300.0 * 200.0);  // spread past the panel

    panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    // A second group above the first: their alphas multiply, 0.5 * 0.5 = 0.25.
    auto* outer = root().gameObject()->AddComponent<CanvasGroup>();
    outer->alpha = 0.5f;
    Color quarter = UiTheme::panel;
    quarter.a *= 0.25f;
    EXPECT_NEAR(areaOf(es->BuildDrawList(540, 960), quarter), 300.0 * 200.0, 1.0);
    outer->alpha = 0;
    // With nothing to see the batches are left out altogether and not drawn with zero alpha.
    EXPECT_TRUE(es->BuildDrawList(540, 960).empty());
}

TEST_F(UiTest, AtlasOpensPagesAndRefusesWhatCannotFit) {
    int warnings = 0;
    Log::AddSink([&](LogLevel level, const std::string&) { warnings += level == LogLevel::Warning; });
    // Starts from an empty atlas, since the page numbers below depend on what was allocated
    // before.
    UiAtlas::Reset();
    const std::uint64_t generation = UiAtlas::generation();
    const UiAtlas::Slot a = UiAtlas::Allocate(600, 600), b = UiAtlas::Allocate(300, 300);
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(b.page, 0);
    EXPECT_GE(b.x, a.x + 600);  // beside it on the shelf, not on top
    // Another block this size has no room beside or below the first two, so a new page is opened.
    EXPECT_EQ(UiAtlas::Allocate(600, 600).page, 1);
    // Wider than a page, so no page could ever hold it. It is refused with page -1 and its own
    // warning.
    EXPECT_EQ(UiAtlas::Allocate(UiAtlas::kPageSize * 2, 4).page, -1);
    // Two pages are open already, so the loop asks for more than can be given and runs the atlas
    // full.
    for (int i = 0; i < UiAtlas::kMaxPages; ++i) UiAtlas::Allocate(1000, 1000);
    EXPECT_EQ(UiAtlas::pageCount(), UiAtlas::kMaxPages);
    // Asked twice: both are refused, but being full was already reported, so the warning count
    // must stay the same.
    EXPECT_EQ(UiAtlas::Allocate(1000, 1000).page, -1);
    EXPECT_EQ(UiAtlas::Allocate(1000, 1000).page, -1);
    EXPECT_EQ(warnings, 2);  // the impossible block, then "full" once
    // With the atlas full a label draws nothing, and after a reset it draws again.
    if (HaveFont()) {
        UiFactory::Label(root(), "OK", 60);
        // A label whose glyphs get no place is left out; drawing must go on without them.
        EXPECT_TRUE(EventSystem::For(*scene)->BuildDrawList(1080, 1920).empty());
        UiAtlas::Reset();
        // The generation rises with a reset, which tells slots handed out earlier from those that
        // are valid now. The label has to ask for its glyphs again to be drawn.
        EXPECT_GT(UiAtlas::generation(), generation);
        EXPECT_FALSE(EventSystem::For(*scene)->BuildDrawList(1080, 1920).empty());
    }
}

TEST_F(UiTest, TextMeasuresByFontSizeAndLength) {
    if (!HaveFont()) GTEST_SKIP() << "no TrueType font on this machine (fonts-dejavu-core)";
    const float small = Text::MeasureWidth("PLAY", 40, true);
    EXPECT_GT(small, 0);
    // Width grows in step with the font size; the half pixel allows for rounding.
    EXPECT_NEAR(Text::MeasureWidth("PLAY", 80, true), 2 * small, 0.5);
    EXPECT_GT(Text::MeasureWidth("PLAY NOW", 40, true), small);
    EXPECT_GT(Text::MeasureWidth("PLAY", 40, true), Text::MeasureWidth("PLAY", 40, false));

    Text* t = UiFactory::Label(root(), "GO GO", 60);
    // The box is 60 percent of the text's width, so once wrapping is on the text has to break at
    // its space.
    t->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 0}, {t->preferredWidth() * 0.6f, 400});
    // Measured while wrap is still off, which makes it the height of one line to compare with.
    const float oneLine = t->preferredHeight();
    t->wrap = true;
    canvas->Layout(1080, 1920);
    EXPECT_GT(t->preferredHeight(), 1.5f * oneLine);  // wrapped onto two lines
    // Glyph quads: 4 glyphs, each drawn for the shadow, the baked outline and the face.
    t->wrap = false;
    t->text = "PLAY";
    const auto& batches = EventSystem::For(*scene)->BuildDrawList(1080, 1920);
    // One batch, because shadow, outline and face all take their glyphs from the same texture.
    ASSERT_EQ(batches.size(), 1u);
    // Each quad is two triangles of six vertices, which makes 72 in all.
    EXPECT_EQ(batches[0].vertices.size(), 4u * 3u * 6u);
    ASSERT_TRUE(batches[0].texture);
    // Best fit shrinks a long text into its box.
    t->text = "A VERY LONG BUTTON LABEL";
    t->bestFit = true;
    t->minFontSize = 10;
    t->rectTransform()->sizeDelta = {300, 100};
    EventSystem::For(*scene)->BuildDrawList(1080, 1920);
    // Read after the draw list is built, since the fitted size is worked out for drawing. It lies
    // between the minimum of 10 and the label's own 60.
    EXPECT_LT(t->shownFontSize(), 60);
    EXPECT_LE(Text::MeasureWidth(t->text, t->shownFontSize(), true), 300.5f);
}

TEST_F(UiTest, TextWithoutAFontDrawsNothingAndSaysSoOnce) {
    int errors = 0;
    Log::AddSink([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
    // Either variable could bring in a working font, so both go before the paths are emptied.
    unsetenv("DASHDERBY_FONT");
    unsetenv("DASHDERBY_FONT_BOLD");
    Font::SetSystemPaths(FontStyle::Regular, {"/nonexistent/font.ttf"});
    // One style has a path that doesn't exist and the other has none at all; both must end in
    // having no font.
    Font::SetSystemPaths(FontStyle::Bold, {});
    Font::SetOverride(FontStyle::Bold, "/proc/self/status");  // readable, not a font
    Text* t = UiFactory::Label(root(), "Outlined", 64);
    // Outline and best fit have their own ways through the text code, and both must cope with a
    // missing font.
    t->outline = true;
    t->bestFit = true;
    // Text without a font measures zero, so a layout that asks gets a number it can use.
    EXPECT_EQ(t->preferredWidth(), 0);
    EXPECT_EQ(t->preferredHeight(), 0);
    Frame(3);
    EXPECT_TRUE(EventSystem::For(*scene)->BuildDrawList(1080, 1920).empty());
    // The label is measured twice, run for three frames and then drawn, and still each message
    // appears once.
    EXPECT_EQ(errors, 2);  // the bad file, then "no font" once
}

// ---- drawn for real ------------------------------------------------------------------------

TEST(UiOffscreen, DrawsWhereTheLayoutSaysAndTakesClicksThroughTheWindow) {
    // mkdtemp writes the chosen name into this array, so it must be writable, and dir points into
    // it for the rest of the test.
    char tmpl[] = "/tmp/ui_test.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    AppOptions o;
    o.offscreen = true;
    o.dataDir = dir;
    o.quietStderr = true;
    o.windowWidth = 270;  // a quarter of the reference: 0.25 pixels per unit
    o.windowHeight = 480;
    // Declared before the application, so it outlives the button whose click handler refers to it.
    int clicks = 0;
    Application app(o);
    const bool booted = app.Boot([&](Scene& scene) {
        auto* cam = scene.CreateGameObject("Camera")->AddComponent<Camera>();
        // Blue, because the panel is red and the button green: one channel tells which of the
        // three a pixel shows.
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 1, 1};
        Canvas* canvas = UiFactory::CreateCanvas(scene, "Canvas");
        Image* red = UiFactory::Panel(canvas->transform(), {540, 960}, {1, 0, 0, 1}, 0, false);
        red->GetComponent<RectTransform>()->SetPoint({0, 0}, {0, 0}, {540, 960});
        Button* b = UiFactory::PrimaryButton(canvas->transform(), "GO", {400, 200});
        // In pixels the button spans x 152.5..252.5 and y 335..385, counted from the bottom left.
        b->GetComponent<RectTransform>()->SetPoint({1, 1}, {-70, -380}, {400, 200});
        b->onClick += [&] { ++clicks; };
    });
    // Without a graphics context nothing can be drawn, and that says nothing about the UI, so the
    // test is skipped.
    if (!booted) GTEST_SKIP() << "offscreen GL unavailable here";
    for (int i = 0; i < 3; ++i) app.Step();
    std::vector<Color32> px;
    int w = 0, h = 0;
    ASSERT_TRUE(app.renderer()->ReadPixels(px, w, h));
    ASSERT_EQ(w, 270);
    // Rows come from the top; UI pixels count from the bottom.
    auto at = [&](int x, int yFromBottom) { return px[static_cast<std::size_t>((h - 1 - yFromBottom) * w + x)]; };
    // The red panel covers 135 x 240 pixels at the bottom left. The first point lies in it, the
    // second to its right, and the third low and to the left on the button, clear of the middle of
    // its label.
    const Color32 panel = at(60, 100), sky = at(200, 30), face = at(185, 345);
    EXPECT_GT(panel.r, 240);
    EXPECT_LT(panel.b, 15);
    EXPECT_GT(sky.b, 240);
    EXPECT_LT(sky.r, 15);
    EXPECT_GT(face.g, 150);  // the green face of the button, not the sky behind
    EXPECT_LT(face.b, 120);
    EXPECT_EQ(Screen::width(), 270);

    // The button's centre in pixels: x 270 - (70 + 200) / 4, y 480 - (380 + 100) / 4.
    Input::SimulatePointer(true, 202.5f, 360);
    // The press needs a step of its own before the release is sent, or there would be no held
    // button to release.
    app.Step();
    Input::SimulatePointer(false, 202.5f, 360);
    app.Step();
    EXPECT_EQ(clicks, 1);
    // Shut down first, as the application was given this directory for its data.
    app.Shutdown();
    std::filesystem::remove_all(dir);
}

TEST(UiOffscreen, ARenderTextureShowsInTheUiAsItsCameraDrewItAndOneNoCameraDrawsIsWhiteWithAWarning) {
    char tmpl[] = "/tmp/ui_test.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    AppOptions o;
    o.offscreen = true;
    o.dataDir = dir;
    o.quietStderr = true;
    o.windowWidth = 270;
    o.windowHeight = 480;
    Application app(o);
    const bool booted = app.Boot([&](Scene& scene) {
        auto* cam = scene.CreateGameObject("Camera")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 1, 1};
        // A camera that only clears its texture to green: the picture the UI should show.
        auto* toTexture = scene.CreateGameObject("ToTexture")->AddComponent<Camera>();
        toTexture->clearFlags = CameraClearFlags::SolidColor;
        toTexture->backgroundColor = {0, 1, 0, 1};
        // With no layers to draw the camera still clears its target, so the texture is one even
        // colour whatever is in the scene.
        toTexture->cullingMask = 0;
        toTexture->targetTexture = std::make_shared<RenderTexture>(32, 32);
        Canvas* canvas = UiFactory::CreateCanvas(scene, "Canvas");
        Image* shown = UiFactory::Panel(canvas->transform(), {540, 960}, Color::white(), 0, false);
        shown->GetComponent<RectTransform>()->SetPoint({0, 0}, {0, 0}, {540, 960});
        // A render texture is used as a sprite like any other texture, and this one is shared with
        // the camera that draws into it.
        shown->sprite = toTexture->targetTexture;
        Image* undrawn = UiFactory::Panel(canvas->transform(), {540, 960}, Color::white(), 0, false);
        // The upper right quarter of the canvas, so the two images don't overlap and each can be
        // checked by one pixel.
        undrawn->GetComponent<RectTransform>()->SetPoint({1, 1}, {0, 0}, {540, 960});
        undrawn->sprite = std::make_shared<RenderTexture>(8, 8);
    });
    if (!booted) GTEST_SKIP() << "offscreen GL unavailable here";
    // Booting starts the log afresh: listen from here.
    std::vector<std::string> warnings;
    const int sink = Log::AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning) warnings.push_back(text);
    });
    for (int i = 0; i < 3; ++i) app.Step();
    std::vector<Color32> px;
    int w = 0, h = 0;
    ASSERT_TRUE(app.renderer()->ReadPixels(px, w, h));
    auto at = [&](int x, int yFromBottom) { return px[static_cast<std::size_t>((h - 1 - yFromBottom) * w + x)]; };
    // In pixels the images cover x 0..135, y 0..240 and x 135..270, y 240..480; each point lies
    // well inside its own.
    const Color32 green = at(60, 100), white = at(210, 400);
    EXPECT_GT(green.g, 240);
    EXPECT_LT(green.r, 15);
    EXPECT_LT(green.b, 15);
    // Blue is checked as well as red, so neither the sky nor the green picture could pass for
    // white.
    EXPECT_GT(white.r, 240);
    EXPECT_GT(white.b, 240);
    int said = 0;
    for (const auto& text : warnings) said += text.find("a render texture no camera draws into") != std::string::npos ? 1 : 0;
    // Three steps draw the image repeatedly, but the warning is given once.
    EXPECT_EQ(said, 1);
    // Taken off before shutting down, because the sink writes to a local list.
    Log::RemoveSink(sink);
    app.Shutdown();
    std::filesystem::remove_all(dir);
}

// A button's looks follow every change of its state or settings, however long it sat settled
// before: each step waits long enough for the fade to finish, then checks what is drawn.
TEST_F(UiTest, ButtonLooksFollowEachChangeAfterSettling) {
    const Vector2 on{540, 960}, off{100, 100};
    Button* b = MakeButton("B", root(), on, {300, 150});
    // The button has an image on itself and another on a child, so the target can move from one to
    // the other while the backing stays.
    Image* lip = b->GetComponent<Image>();
    RectTransform* lipChild = UiFactory::Object("Face", b->transform(), {280, 130});
    Image* face = lipChild->gameObject()->AddComponent<Image>();
    // Sits above the button, so shutting it disables the button without touching the button's own
    // flag.
    CanvasGroup* group = root().gameObject()->AddComponent<CanvasGroup>();
    // A copy, because later steps write to the button's colours and the expected values must stay
    // as they were at the start.
    const ColorBlock c = b->colors;
    const Color teal{0.2f, 0.7f, 0.6f, 1.0f};
    struct Step {
        const char* what;
        std::function<void()> act;
        SelectionState state;
        Color tint;
        float scale;
        float grey;  // the target's desaturation
        // Null where the target has been destroyed; the tint and the target's grey are then not
        // looked at.
        Image* target;
    };
    // The steps run on one button and build on each other, so their order matters: the teal set as
    // the normal colour is still expected after the target moves.
    const std::vector<Step> steps = {
        {"idle", [] {}, SelectionState::Normal, c.normal, 1.0f, 0.0f, lip},
        {"hovered", [&] { Input::SimulatePointerMove(on.x, on.y); }, SelectionState::Highlighted, c.highlighted, 1.0f, 0.0f, lip},
        {"pressed", [&] { Input::SimulatePointer(true, on.x, on.y); }, SelectionState::Pressed, c.pressed, 0.94f, 0.0f, lip},
        {"released over it", [&] { Input::SimulatePointer(false, on.x, on.y); }, SelectionState::Highlighted, c.highlighted, 1.0f, 0.0f, lip},
        {"pointer away", [&] { Input::SimulatePointerMove(off.x, off.y); }, SelectionState::Normal, c.normal, 1.0f, 0.0f, lip},
        {"not interactable", [&] { b->interactable = false; }, SelectionState::Disabled, c.disabled, 1.0f, 0.9f, lip},
        {"interactable again", [&] { b->interactable = true; }, SelectionState::Normal, c.normal, 1.0f, 0.0f, lip},
        // Groups are read at layout, which an idle pointer does not run headless.
        {"group shut", [&] {
             group->interactable = false;
             Canvas::LayoutNow(*b);
         }, SelectionState::Disabled, c.disabled, 1.0f, 0.9f, lip},
        {"group open", [&] {
             group->interactable = true;
             Canvas::LayoutNow(*b);
         }, SelectionState::Normal, c.normal, 1.0f, 0.0f, lip},
        {"normal colour changed", [&] { b->colors.normal = teal; }, SelectionState::Normal, teal, 1.0f, 0.0f, lip},
        {"target moved to the face", [&] { b->targetGraphic = face; }, SelectionState::Normal, teal, 1.0f, 0.0f, face},
        {"disabled with a face", [&] { b->interactable = false; }, SelectionState::Disabled, c.disabled, 1.0f, 0.9f, face},
        {"disabled colour changed", [&] { b->colors.disabled = teal; }, SelectionState::Disabled, teal, 1.0f, 0.9f, face},
        {"enabled, face gone", [&] {
             b->interactable = true;
             // Destroys the target while the button is still fading towards enabled. The button
             // must carry on without it, and the state, scale and backing are still checked.
             Destroy(face->gameObject());
         }, SelectionState::Normal, c.normal, 1.0f, 0.0f, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Two thirds of a second, enough for a fade to finish, so each step begins with the button
        // at rest. A button that stops updating once settled has to notice the next change.
        Frame(40);
        EXPECT_EQ(b->currentState(), s.state);
        EXPECT_NEAR(b->GetComponent<RectTransform>()->visualScale, s.scale, 1e-3);
        if (s.target) {
            EXPECT_NEAR(s.target->tint.r, s.tint.r, 1e-3);
            EXPECT_NEAR(s.target->tint.g, s.tint.g, 1e-3);
            EXPECT_NEAR(s.target->tint.b, s.tint.b, 1e-3);
            EXPECT_NEAR(s.target->tint.a, s.tint.a, 1e-3);
            EXPECT_FLOAT_EQ(s.target->desaturate, s.grey);
        }
        // The backing greys with the widget whether or not it is the target.
        EXPECT_FLOAT_EQ(lip->desaturate, s.grey);
    }
}
