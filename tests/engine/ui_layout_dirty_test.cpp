// A canvas lays itself out again only after something its layout reads changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Events.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

// 1080 x 1920 pixels: one canvas unit is one pixel.
class UiLayoutDirtyTest : public ::testing::Test {
public:
    // Members are public because the case tables take a Fixture&, and a test's own class couldn't
    // reach protected members through a reference to its base. The tests also call SetUp and
    // TearDown themselves to start each row afresh.
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        EventQueue::Clear();
        Log::SetStderr(false);
        Screen::SetSize(1080, 1920);
        scene = std::make_unique<Scene>();
        // Nothing polls a window here, so the hook starts the event queue's frame whenever the
        // scene runs one.
        scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
        canvas = UiFactory::CreateCanvas(*scene, "Canvas");
        Transform& root = canvas->transform();

        panel = UiFactory::Object("Panel", root, {400, 300});
        // Centred on 540, 960, so the panel's lower left corner is at 540 - 200 = 340 and 960 -
        // 150 = 810. The box below sits 100, 50 into it, at 440, 860.
        panel->SetPoint({0.5f, 0.5f}, {0, 0}, {400, 300});
        box = UiFactory::Object("Box", panel->transform(), {200, 100});
        box->SetPoint({0, 0}, {100, 50}, {200, 100});
        other = UiFactory::Object("Other", root, {100, 100});
        other->SetPoint({0, 0}, {50, 50}, {100, 100});
        otherGroup = other->gameObject()->AddComponent<CanvasGroup>();
        // Anything but 1 would do: the case that switches this group off needs the alpha to change
        // visibly.
        otherGroup->alpha = 0.5f;

        row = UiFactory::Object("Row", root, {1000, 200});
        row->SetPoint({0, 1}, {0, 0}, {1000, 200});
        group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        // With widths controlled and no forced expansion, children get their preferred widths:
        // First takes 0..150 and Second starts at 150. The layout cases below work from these
        // numbers.
        group->childForceExpandWidth = false;
        group->childControlWidth = true;
        first = UiFactory::Object("First", row->transform(), {100, 100});
        element = first->gameObject()->AddComponent<LayoutElement>();
        element->preferredWidth = 150;
        second = UiFactory::Object("Second", row->transform(), {100, 100});
        second->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 80;
    }
    void TearDown() override {
        // The raw pointers below point into this scene, so they are stale from here until SetUp
        // assigns them again.
        scene.reset();
        Log::Reset();
    }
    // Lays out until clean (a layout group's writes take one more pass); returns the passes run.
    int Settle(int w = 1080, int h = 1920) {
        // A call on a clean canvas leaves layoutCount alone, so the difference is how many of the
        // four calls had work to do. Zero means the canvas was clean already.
        const std::uint64_t before = canvas->layoutCount();
        for (int i = 0; i < 4; ++i) canvas->Layout(w, h);
        return static_cast<int>(canvas->layoutCount() - before);
    }
    bool Listed(const RectTransform* rt) const {
        // Compares addresses and reads nothing through rt, so it can be asked about a rect that
        // has been destroyed.
        const auto& nodes = canvas->drawOrder();
        return std::find(nodes.begin(), nodes.end(), rt) != nodes.end();
    }
    // Every listed node is a live RectTransform under the canvas.
    bool ListIsLive() const {
        // The live set comes from walking the objects, not from the draw order, so a stale entry
        // in the order has no match here. Stale entries are compared by address and not read
        // through.
        const auto live = canvas->gameObject()->GetComponentsInChildren<RectTransform>(true);
        for (const RectTransform* rt : canvas->drawOrder())
            if (std::find(live.begin(), live.end(), rt) == live.end()) return false;
        return true;
    }

    std::unique_ptr<Scene> scene;
    Canvas* canvas = nullptr;
    RectTransform *panel = nullptr, *box = nullptr, *other = nullptr, *row = nullptr;
    RectTransform *first = nullptr, *second = nullptr;
    HorizontalLayoutGroup* group = nullptr;
    LayoutElement* element = nullptr;
    CanvasGroup* otherGroup = nullptr;
};

using Fixture = UiLayoutDirtyTest;

}  // namespace

TEST_F(UiLayoutDirtyTest, ACleanCanvasIsNotLaidOutAgain) {
    // The first layout must really run, or the unchanged count below would prove nothing.
    ASSERT_GE(Settle(), 1);
    const std::uint64_t laid = canvas->layoutCount();
    const Rect r = box->canvasRect();
    canvas->Layout(1080, 1920);
    // Reaches the canvas from a component under it; this way in must skip a clean canvas as Layout
    // does.
    Canvas::LayoutNow(*box);
    // Writes of the values already there change nothing.
    box->sizeDelta = {200, 100};
    // A write to one member of a vector is compared with the old value just like a write of the
    // whole vector. SetUp put the box at x 100, so this is no change.
    box->anchoredPosition.x = 100;
    box->transform().SetLocalScale({1, 1, 1});
    panel->gameObject()->SetActive(true);
    element->preferredWidth = 150;
    canvas->sortingOrder = canvas->sortingOrder;
    canvas->Layout(1080, 1920);
    EXPECT_EQ(canvas->layoutCount(), laid);
    EXPECT_EQ(box->canvasRect(), r);
    // A forced layout walks the tree whatever the version says.
    canvas->SetLayoutDirty();
    canvas->Layout(1080, 1920);
    EXPECT_EQ(canvas->layoutCount(), laid + 1);
}

TEST_F(UiLayoutDirtyTest, EachKindOfChangeLaysOutAgainWithTheRightResult) {
    // Each change is made on a settled canvas and must cost exactly one layout. The check runs
    // straight after that layout and again once the canvas has settled.
    struct Case {
        const char* name;
        // Writes go straight to the public fields, whole or by member, with no call to mark the
        // canvas dirty; the fields themselves must report the change.
        std::function<void(Fixture&)> change;
        // Expected values follow from SetUp. With the pivot at the top right the box's point stays
        // at 440, 860, so its corner moves to 440 - 200 = 240 and 860 - 100 = 760. Halving the
        // panel about its centre gives 540 - 100 = 440 and 960 - 75 = 885. Under Other, at 50, 50,
        // the kept local offset of 100, 50 gives 150, 100.
        std::function<void(Fixture&)> check;
    };
    // The panel spans 340..740 x 810..1110; the box's pivot is its bottom left, 100, 50 into it.
    const Case cases[] = {
        {"size", [](Fixture& t) { t.box->sizeDelta = {300, 120}; },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect(), Rect(440, 860, 300, 120)); }},
        {"size x +=", [](Fixture& t) { t.box->sizeDelta.x += 100; },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect().width, 300); }},
        {"position y", [](Fixture& t) { t.box->anchoredPosition.y = 150; },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect().y, 810 + 150); }},
        {"anchors", [](Fixture& t) { t.box->anchorMin = t.box->anchorMax = {1, 1}; },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect().x, 740 + 100); }},
        {"pivot", [](Fixture& t) { t.box->pivot = {1, 1}; },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect(), Rect(240, 760, 200, 100)); }},
        {"visual scale", [](Fixture& t) { t.panel->visualScale = 0.5f; },
         [](Fixture& t) { EXPECT_EQ(t.panel->canvasRect(), Rect(440, 885, 200, 150)); }},
        {"local scale", [](Fixture& t) { t.panel->transform().SetLocalScale({2, 2, 1}); },
         [](Fixture& t) { EXPECT_FLOAT_EQ(t.box->pixelScale(), 2.0f); }},
        {"parent", [](Fixture& t) { t.box->transform().SetParent(&t.other->transform(), false); },
         [](Fixture& t) { EXPECT_EQ(t.box->canvasRect(), Rect(150, 100, 200, 100)); }},
        {"sibling order", [](Fixture& t) { t.panel->transform().SetAsLastSibling(); },
         [](Fixture& t) { EXPECT_EQ(t.canvas->drawOrder().back(), t.box); }},
        {"activity", [](Fixture& t) { t.panel->gameObject()->SetActive(false); },
         [](Fixture& t) { EXPECT_FALSE(t.Listed(t.panel) || t.Listed(t.box)); }},
        {"graphic added", [](Fixture& t) { t.box->gameObject()->AddComponent<Image>(); },
         [](Fixture& t) { EXPECT_NE(t.box->graphic(), nullptr); }},
        {"group alpha", [](Fixture& t) { t.panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.25f; },
         [](Fixture& t) { EXPECT_FLOAT_EQ(t.box->groupAlpha(), 0.25f); }},
        {"layout element", [](Fixture& t) { t.element->preferredWidth = 300; },
         [](Fixture& t) { EXPECT_EQ(t.second->canvasRect().x, 300); }},
        {"layout spacing", [](Fixture& t) { t.group->spacing = 20; },
         [](Fixture& t) { EXPECT_EQ(t.second->canvasRect().x, 170); }},
        {"ignored by the layout", [](Fixture& t) { t.element->ignoreLayout = true; },
         [](Fixture& t) { EXPECT_EQ(t.second->canvasRect().x, 0); }},
        {"group switched off", [](Fixture& t) { t.otherGroup->SetEnabled(false); },
         [](Fixture& t) { EXPECT_FLOAT_EQ(t.other->groupAlpha(), 1.0f); }},
        {"group field", [](Fixture& t) { t.otherGroup->blocksRaycasts = false; },
         [](Fixture& t) { EXPECT_FALSE(t.other->groupBlocksRaycasts()); }},
        {"match", [](Fixture& t) { t.canvas->matchWidthOrHeight = 0.0f; },
         [](Fixture& t) { EXPECT_FLOAT_EQ(t.canvas->scaleFactor(), 1.0f); }},
        {"reference resolution", [](Fixture& t) { t.canvas->referenceResolution = {540, 960}; },
         [](Fixture& t) { EXPECT_FLOAT_EQ(t.canvas->scaleFactor(), 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each row, so no change leans on the one before. The framework's own
        // TearDown then clears away the last scene built here.
        TearDown();
        SetUp();
        Settle();
        const std::uint64_t laid = canvas->layoutCount();
        c.change(*this);
        canvas->Layout(1080, 1920);
        EXPECT_EQ(canvas->layoutCount(), laid + 1);
        // Checked before any further pass: one layout must already give the right rects, even
        // where a layout group had to move its children.
        c.check(*this);
        // And it settles: a layout group's own writes take at most one more pass.
        EXPECT_LE(Settle(), 1);
        // A canvas that kept dirtying itself would be laid out again in each frame with nothing
        // changing.
        EXPECT_EQ(Settle(), 0);
        c.check(*this);
    }
}

TEST_F(UiLayoutDirtyTest, TextMeasuredByALayoutGroupRelaysTheRow) {
    // Without a font the text has no width, and the row would have nothing to react to.
    if (!Font::Get(FontStyle::Bold)) GTEST_SKIP() << "no font";
    Text* label = UiFactory::Label(row->transform(), "Go", 48);
    // First in the row, so the label's measured width decides where First begins.
    label->transform().SetAsFirstSibling();
    Settle();
    const float narrow = first->canvasRect().x;
    label->text = "Go further, much further";
    EXPECT_GE(Settle(), 1);
    EXPECT_GT(first->canvasRect().x, narrow + 100);
    // Half of 48, so the long text is about half as wide and First moves back to the left.
    label->fontSize = 24;
    EXPECT_GE(Settle(), 1);
    EXPECT_LT(first->canvasRect().x, narrow + 400);
    // Appending, assigning a literal and assigning a std::string are separate ways to write the
    // text, and each has to dirty the row.
    label->text += "!";
    EXPECT_GE(Settle(), 1);
    label->text = std::string("Go");
    EXPECT_GE(Settle(), 1);
    EXPECT_EQ(Settle(), 0);
}

TEST_F(UiLayoutDirtyTest, ScreenSizeLaysOutAgain) {
    Settle();
    const std::uint64_t laid = canvas->layoutCount();
    canvas->Layout(540, 960);
    EXPECT_EQ(canvas->layoutCount(), laid + 1);
    // Both sides are half the reference, so the scale is 0.5 and the box at 440, 860 sized 200 x
    // 100 lands on pixels 220, 430 sized 100 x 50.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(box->screenRect(), Rect(220, 430, 100, 50));
    // The same size a second time is no change.
    canvas->Layout(540, 960);
    EXPECT_EQ(canvas->layoutCount(), laid + 1);
}

// Deferred and immediate destroys alike leave no destroyed node in the list a hover or a draw
// walks next.
TEST_F(UiLayoutDirtyTest, DestroysDirtyTheCanvas) {
    // The box must leave the list in three ways: destroyed itself, taken along with its parent, or
    // left as an object without its RectTransform.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> destroy;
    };
    const Case cases[] = {
        {"object", [](Fixture& t) { t.scene->Destroy(t.box->gameObject()); }},
        {"parent", [](Fixture& t) { t.scene->Destroy(t.panel->gameObject()); }},
        {"rect component", [](Fixture& t) { t.scene->Destroy(t.box); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Settle();
        // Shows the box was there to lose, so its absence later means something.
        ASSERT_TRUE(Listed(box));
        c.destroy(*this);
        scene->Frame(1.0f / 60.0f);  // the queued destroy happens at the frame's end
        EXPECT_GE(Settle(), 1);
        EXPECT_FALSE(Listed(box));
        EXPECT_TRUE(ListIsLive());
    }
    // A graphic destroyed leaves its rect listed without it.
    TearDown();
    SetUp();
    Image* image = box->gameObject()->AddComponent<Image>();
    Settle();
    ASSERT_EQ(box->graphic(), image);
    scene->Destroy(image);
    scene->Frame(1.0f / 60.0f);
    // Losing a graphic has to dirty the canvas by itself; otherwise the rect would keep a pointer
    // to the destroyed image.
    EXPECT_GE(Settle(), 1);
    EXPECT_EQ(box->graphic(), nullptr);
}

TEST_F(UiLayoutDirtyTest, AHoverOverAStillScreenLaysNothingOut) {
    Image* image = box->gameObject()->AddComponent<Image>();
    auto* button = box->gameObject()->AddComponent<Button>();
    button->targetGraphic = image;
    EventSystem* es = EventSystem::For(*scene);
    // The middle of the box: 440 + 100 and 860 + 50.
    const Vector2 over{540, 910};
    Input::SimulatePointerMove(over.x, over.y);
    // The hover under a still pointer is looked at again from time to time, not in each frame; ten
    // frames leave room for that.
    for (int i = 0; i < 10; ++i) scene->Frame(1.0f / 60.0f);
    ASSERT_EQ(es->hovered(), box->gameObject());
    // Drawing lays out too if there is anything to do, so draw once before taking the count.
    es->BuildDrawList(1080, 1920);
    const std::uint64_t laid = canvas->layoutCount();
    // Two seconds of hover re-checks and drawn frames with the pointer still.
    for (int i = 0; i < 120; ++i) {
        scene->Frame(1.0f / 60.0f);
        es->BuildDrawList(1080, 1920);
    }
    EXPECT_EQ(canvas->layoutCount(), laid);
    EXPECT_EQ(es->hovered(), box->gameObject());
    // A screen sliding away under the still pointer is seen at the next re-check.
    panel->anchoredPosition.x = 600;
    // With the panel 600 to the right the box spans x 1040..1240, well clear of the pointer at
    // 540. The write alone lays nothing out; the re-check does that and finds no target.
    for (int i = 0; i < 10; ++i) scene->Frame(1.0f / 60.0f);
    EXPECT_GT(canvas->layoutCount(), laid);
    EXPECT_EQ(es->hovered(), nullptr);
    // Destroyed while hovered, deferred: the re-checks after it walk no freed node.
    panel->anchoredPosition.x = 0;
    Input::SimulatePointerMove(over.x + 1, over.y);  // nothing hovered: only a move looks again
    for (int i = 0; i < 10; ++i) scene->Frame(1.0f / 60.0f);
    ASSERT_EQ(es->hovered(), box->gameObject());
    // Other is on the list but not under the pointer. The hover stays on the box while the list
    // around it loses a node.
    scene->Destroy(other->gameObject());
    for (int i = 0; i < 10; ++i) scene->Frame(1.0f / 60.0f);
    EXPECT_TRUE(ListIsLive());
    EXPECT_FALSE(Listed(other));
}

// A change dirties the canvas it is under, not its neighbours; a move between them dirties both.
TEST_F(UiLayoutDirtyTest, ChangesStayWithTheirCanvas) {
    Canvas* popup = UiFactory::CreateCanvas(*scene, "Popup", 5);
    RectTransform* card = UiFactory::Object("Card", popup->transform(), {300, 300});
    card->SetPoint({0.5f, 0.5f}, {0, 0}, {300, 300});
    Text* label = UiFactory::Label(card->transform(), "Hi", 48);
    // Both canvases get three rounds, since a change on one can leave work on the other and a
    // group's writes may need a second pass.
    auto settleBoth = [&] {
        for (int i = 0; i < 3; ++i) {
            canvas->Layout(1080, 1920);
            popup->Layout(1080, 1920);
        }
    };
    settleBoth();
    struct Case {
        const char* name;
        std::function<void()> change;
        // How many layouts one Layout call on each canvas should add: 1 for a canvas the change
        // touched, 0 for one it didn't.
        int mainLayouts, popupLayouts;
    };
    const Case cases[] = {
        {"field", [&] { card->sizeDelta.y = 500; }, 0, 1},
        {"scale", [&] { box->transform().SetLocalScale({2, 2, 1}); }, 1, 0},
        {"text", [&] { label->text = "Hello"; }, 0, 1},
        {"move across", [&] { box->transform().SetParent(&card->transform(), false); }, 1, 1},
        {"canvas switched off", [&] { popup->gameObject()->SetActive(false); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are compared as differences because the same two canvases serve all the cases,
        // and each case starts from where the last one left them.
        const std::uint64_t m = canvas->layoutCount(), p = popup->layoutCount();
        c.change();
        canvas->Layout(1080, 1920);
        popup->Layout(1080, 1920);
        EXPECT_EQ(canvas->layoutCount() - m, static_cast<std::uint64_t>(c.mainLayouts));
        EXPECT_EQ(popup->layoutCount() - p, static_cast<std::uint64_t>(c.popupLayouts));
        // Leaves both clean, so the next case counts only its own work.
        settleBoth();
    }
    // Changes from earlier cases hold to the end: the card keeps its 500 height and the box stays
    // listed under the popup, although the popup was switched off last.
    EXPECT_EQ(card->canvasRect().height, 500);
    EXPECT_TRUE(std::find(popup->drawOrder().begin(), popup->drawOrder().end(), box) != popup->drawOrder().end());
}

// The layout reads each object's parts from a cache; after every kind of component change it
// must hold what a component search finds, and the next layout must use it.
TEST_F(UiLayoutDirtyTest, CachedUiPartsFollowComponentChanges) {
    // Compares the cached pointer of each kind with a fresh component search. Graphic and
    // LayoutGroup are base types, so an Image or a Text must turn up under Graphic and a row or
    // column under LayoutGroup.
    const auto agrees = [&](const GameObject& go) {
        return go.uiPart(UiPart::Rect) == go.GetComponent<RectTransform>() &&
               go.uiPart(UiPart::Group) == go.GetComponent<CanvasGroup>() &&
               go.uiPart(UiPart::LayoutGroup) == go.GetComponent<LayoutGroup>() &&
               go.uiPart(UiPart::Graphic) == go.GetComponent<Graphic>() &&
               go.uiPart(UiPart::Canvas) == go.GetComponent<Canvas>() &&
               go.uiPart(UiPart::LayoutElement) == go.GetComponent<LayoutElement>();
    };
    // A std::function rather than auto, because the lambda calls itself by name. It stops at the
    // first object whose cache disagrees.
    std::function<bool(const Transform&)> allAgree = [&](const Transform& t) {
        if (!agrees(*t.gameObject())) return false;
        return std::all_of(t.children().begin(), t.children().end(), [&](const Transform* c) { return allAgree(*c); });
    };
    // Held apart from box: a later step destroys the RectTransform and adds a new one to this same
    // object.
    GameObject* go = box->gameObject();
    Image* back = nullptr;
    Text* label = nullptr;
    CanvasGroup* fade = nullptr;
    // The steps share one scene and must run in this order. The second graphic, for example, takes
    // over only because the first was added before it and then destroyed.
    struct Step {
        const char* name;
        // Steps that run a frame let queued destroys finish; the others look at the time between
        // the request and the frame's end.
        std::function<void()> change;
        std::function<void()> check;  // after the next layout
    };
    const Step steps[] = {
        {"first graphic", [&] { back = go->AddComponent<Image>(); }, [&] { EXPECT_EQ(box->graphic(), back); }},
        {"a second graphic stays behind the first", [&] { label = go->AddComponent<Text>(); },
         [&] { EXPECT_EQ(box->graphic(), back); }},
        {"the first queued for destruction: the second at once",
         [&] { scene->Destroy(back); }, [&] { EXPECT_EQ(box->graphic(), label); }},
        {"the queued one gone at the frame's end", [&] { scene->Frame(1.0f / 60.0f); },
         [&] { EXPECT_EQ(box->graphic(), label); }},
        {"group added", [&] { (fade = go->AddComponent<CanvasGroup>())->alpha = 0.5f; },
         [&] { EXPECT_FLOAT_EQ(box->groupAlpha(), 0.5f); }},
        {"group added and queued in one frame", [&] { scene->Destroy(go->AddComponent<CanvasGroup>()); },
         [&] { EXPECT_FLOAT_EQ(box->groupAlpha(), 0.5f); }},
        {"group destroyed", [&] { scene->Destroy(fade); scene->Frame(1.0f / 60.0f); },
         [&] { EXPECT_FLOAT_EQ(box->groupAlpha(), 1.0f); }},
        {"layout group added to the panel", [&] { panel->gameObject()->AddComponent<VerticalLayoutGroup>()->childControlWidth = true; },
         [&] { EXPECT_EQ(box->canvasRect().width, 400); }},
        {"rect destroyed: off the list", [&] { scene->Destroy(box); scene->Frame(1.0f / 60.0f); },
         [&] { EXPECT_FALSE(Listed(box)); }},
        {"a new rect on the same object", [&] { box = go->AddComponent<RectTransform>(); },
         [&] { EXPECT_TRUE(Listed(box)); EXPECT_EQ(box->graphic(), label); }},
    };
    Settle();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Asked before the layout, so the cache must be right as soon as the change is made and
        // can't lean on a layout to repair it.
        EXPECT_TRUE(allAgree(canvas->transform()));
        Settle();
        // Now through the layout: the rects must show what the cache holds.
        s.check();
        EXPECT_TRUE(ListIsLive());
    }
}

// Changes that only move a subtree redo just that subtree; the result must be what a full
// walk gives, node for node, and the list must keep the full walk's order.
TEST_F(UiLayoutDirtyTest, ASubtreeLayoutEqualsAFullOne) {
    // Everything a layout writes for one node, compared exactly and without tolerance. The rt
    // pointer is part of it, so two lists with equal rects in another order still differ.
    struct Node {
        const RectTransform* rt;
        Rect canvasRect, rect;
        float pixelScale, alpha;
        bool interactable, blocks;
        const Graphic* graphic;
        bool operator==(const Node&) const = default;
    };
    const auto snapshot = [&] {
        std::vector<Node> out;
        // Taken in draw order, so comparing two snapshots also compares the order.
        for (const RectTransform* rt : canvas->drawOrder())
            out.push_back({rt, rt->canvasRect(), rt->rect(), rt->pixelScale(), rt->groupAlpha(), rt->groupInteractable(),
                           rt->groupBlocksRaycasts(), rt->graphic()});
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
        bool partial;  // whether the change may be laid out without the full walk
    };
    // Rows marked true change values inside a subtree and leave the list of nodes as it is. The
    // canvas's own rect and match reach every node and an activity change alters the list, so
    // those rows need the full walk.
    const Case cases[] = {
        {"position", [](Fixture& t) { t.box->anchoredPosition = {30, 40}; }, true},
        {"parent size moves the child", [](Fixture& t) { t.panel->sizeDelta = {600, 500}; }, true},
        {"parent anchors", [](Fixture& t) { t.panel->anchorMin = {0.1f, 0.2f}; }, true},
        {"local scale", [](Fixture& t) { t.panel->transform().SetLocalScale({1.5f, 0.5f, 1}); }, true},
        {"visual scale of a laid-out child", [](Fixture& t) { t.first->visualScale = 0.5f; }, true},
        {"group alpha and switches", [](Fixture& t) {
             t.otherGroup->alpha = 0.2f;
             t.otherGroup->interactable = false;
         }, true},
        {"layout element read by its group", [](Fixture& t) { t.element->preferredWidth = 400; }, true},
        {"a laid-out child's size", [](Fixture& t) { t.second->sizeDelta = {90, 300}; }, true},
        {"group spacing", [](Fixture& t) { t.group->spacing = 33; }, true},
        {"a child and its parent", [](Fixture& t) {
             // The child is noted first and the parent after it; the parent's subtree already
             // contains the child, and both changes must still show. The next row does the same in
             // the other order.
             t.box->anchoredPosition.x = 7;
             t.panel->anchoredPosition.y = -200;
         }, true},
        {"the parent and then its child", [](Fixture& t) {
             t.panel->sizeDelta.x = 900;
             // With anchors at opposite corners the box stretches with the panel, so its size
             // depends on the width written just before.
             t.box->anchorMax = {1, 1};
         }, true},
        {"under an inactive object", [](Fixture& t) {
             t.panel->gameObject()->SetActive(false);
             // Gets the full walk for the activity change out of the way, so that only the write
             // to the hidden box is pending when the count is taken.
             t.Settle();
             t.box->sizeDelta = {10, 10};
         }, true},
        {"the canvas's own rect", [](Fixture& t) { t.canvas->rectTransform()->sizeDelta = {5, 5}; }, false},
        {"the canvas's match", [](Fixture& t) { t.canvas->matchWidthOrHeight = 1.0f; }, false},
        {"a field and an activity", [](Fixture& t) {
             // This write alone could be laid out in part; the activity change beside it forces
             // the full walk.
             t.box->anchoredPosition.x = 70;
             t.other->gameObject()->SetActive(false);
         }, false},
        {"more subtrees than are noted", [](Fixture& t) {
             std::vector<RectTransform*> many;
             for (int i = 0; i < 80; ++i) many.push_back(UiFactory::Object("N" + std::to_string(i), t.panel->transform(), {10, 10}));
             // Creating the objects dirties the canvas as well. Settling here leaves just the
             // position writes to be noted.
             t.Settle();
             for (int i = 0; i < 80; ++i) many[static_cast<std::size_t>(i)]->anchoredPosition.x = static_cast<float>(i);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Settle();
        c.change(*this);
        // Read after the change, not before, because two of the rows settle in the middle of their
        // change and add layouts of their own.
        const std::uint64_t partial = canvas->partialLayoutCount(), laid = canvas->layoutCount();
        canvas->Layout(1080, 1920);
        ASSERT_EQ(canvas->layoutCount(), laid + 1);
        // The total count goes up either way; this one tells which of the two paths ran.
        EXPECT_EQ(canvas->partialLayoutCount() - partial, c.partial ? 1u : 0u);
        // Lets a layout group's follow-up pass finish, so both snapshots are taken at rest.
        Settle();
        const std::vector<Node> mine = snapshot();
        // Forces the full walk on the same state, and its result is the reference for the partial
        // one.
        canvas->SetLayoutDirty();
        Settle();
        EXPECT_TRUE(mine == snapshot());
        EXPECT_TRUE(ListIsLive());
    }
    // A partial layout places only the subtree: the box alone, not the whole canvas.
    TearDown();
    SetUp();
    Settle();
    const std::uint64_t placed = canvas->nodesPlaced();
    box->anchoredPosition.x = 1;
    canvas->Layout(1080, 1920);
    // The box has no children, so its subtree is one node.
    EXPECT_EQ(canvas->nodesPlaced() - placed, 1u);
}
