// Auto layout (groups, elements, fitters, when layouts rebuild), rect masks and the
// cull-transparent flag, and the toolkit's test screen as a golden picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransformUtil.h"
#include "engine_fixture.h"
#include "support/Golden.h"

namespace rk::engine::test {
namespace {

// The expected boxes in the table are written with four decimals, such as 47.3333 for 47 and a
// third, so an exact float comparison would fail. This tolerance swallows that rounding and still
// catches an error of a hundredth of a unit.
constexpr float kEps = 1e-3f;

// Gives each test a fresh canvas on a 160x120 screen. A test builds rects under the canvas and
// then either runs Frames, which lays out and rebuilds as in the running engine, or calls
// RebuildGraphics and Draw itself to paint into a texture of its own.
class LayoutTest : public EngineTest {
protected:
    void SetUp() override {
        engine.GetScreen().SetResolution(160, 120);
        renderer = std::make_unique<FrameRenderer>(engine);
        canvasObject = SceneObject::Create("Canvas", nullptr, true);
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override {
        // The renderer goes first and the screen target is cleared after it. The target is set
        // through a static call, so it would otherwise carry over into the next test.
        renderer.reset();
        Graphics::SetScreenTarget(nullptr);
    }

    // A rect with its pivot and anchors at the parent's bottom left, `pos` from there.
    RectTransform* Element(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        // The last argument gives the object a RectTransform. Without it the cast below would
        // yield null and the first setter would crash.
        SceneObject* o = SceneObject::Create(name, parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        // With both anchors on one point the size delta is the size itself. With spread anchors it
        // would be added to the distance between them.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A rect at its parent's centre, pivot and anchors there too (the default).
    RectTransform* Centred(const char* name, Transform* parent, Vector2 size) {
        // The centre placement gives the table its untouched rects: 7x7 in a 100x200 parent lies
        // at x (100 - 7) / 2 = 46.5 and top (200 - 7) / 2 = 96.5.
        SceneObject* o = SceneObject::Create(name, parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        return rt;
    }

    std::unique_ptr<FrameRenderer> renderer;
    // The scene holds the object and its canvas; these are plain pointers that the fixture does
    // not delete.
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

// x from the parent's left, top from the parent's top, width, height.
struct Box {
    // The top value grows downwards, against the upward y of the rects, so that a vertical stack
    // reads in order: 10, 44, 98.
    float x, top, w, h;
};

// Corner 0 is the bottom left and corner 2 the top right. Plain differences between them are
// enough because the tests neither rotate nor scale. A 40x30 child whose upper edge is at y 200,
// in a parent reaching up to 210, gets top 10 and height 30.
Box BoxIn(const RectTransform& child, const RectTransform& parent) {
    const auto c = GetWorldCorners(child);
    const auto p = GetWorldCorners(parent);
    return {c[0].x - p[0].x, p[2].y - c[2].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Uses EXPECT and not ASSERT, so one run reports each side that is off, with the case and child
// named in front.
void ExpectBox(const Box& actual, const Box& want, const std::string& what) {
    EXPECT_NEAR(actual.x, want.x, kEps) << what << " x";
    EXPECT_NEAR(actual.top, want.top, kEps) << what << " top";
    EXPECT_NEAR(actual.w, want.w, kEps) << what << " width";
    EXPECT_NEAR(actual.h, want.h, kEps) << what << " height";
}

// The packed colour has red in the highest byte and alpha in the lowest, so 0xff0000ff is opaque
// red and 0x0000ffff opaque blue.
std::shared_ptr<Texture> Solid(int w, int h, uint32_t rgba) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, rgba);
    return t;
}

// One row of the table: the group's settings, how B is hidden, and the boxes expected afterwards.
// The initialisers are positional, so a new field has to be added to each row at the same place.
struct LayoutCase {
    const char* name;
    bool vertical;
    // The order is left, right, top, bottom. {5, 5, 10, 10} leaves a 90x180 inner area in the
    // 100x200 parent.
    RectOffset padding;
    float spacing;
    TextAnchor alignment;
    // When false the group moves the children but leaves their size, so in those cases they stay
    // 7x7 and their preferred and flexible sizes do not show.
    bool control;  // width and height alike
    // Treats each child as having at least flexible size 1. In the vertical case the surplus 180 -
    // (30 + 50 + 40 + 8) = 52 is cut into three parts of 17.3333, and A grows from 30 to 47.3333.
    bool expand;   // width and height alike
    // Sets a flexible height and no flexible width. In a vertical group C takes the surplus; in a
    // horizontal one the same setting acts across the row and stretches C to the full inner height
    // of 80.
    bool cFlexible;
    // Both ways of hiding must leave B's rect alone and free its room along with one gap: C then
    // starts at 10 + 30 + 4 = 44 and gets 190 - 44 = 146.
    enum { None, IgnoreB, InactiveB } hideB;
    bool reverse;
    // Worked for the first case: A starts at the padding, 10, and is 30 high; B starts at 10 + 30
    // + 4 = 44 and is 50 high; C starts at 98 and takes its preferred 40 plus the surplus of 52,
    // so 92, ending at 190. With middle alignment and nothing flexible, half of the 52 goes above
    // A, which then starts at 36.
    Box a, b, c;
};

// Children: A (min 10x20, preferred 40x30), B (preferred 50x50), C (preferred 30x40, flexible
// height 1 when cFlexible), each 7x7 at the parent's centre before layout. The parent is 100x200
// (vertical) or 200x100 (horizontal).
const LayoutCase kLayoutCases[] = {
    {"preferred sizes, flexible child takes the surplus", true, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, true, false, true, LayoutCase::None, false,
     {5, 10, 40, 30}, {5, 44, 50, 50}, {5, 98, 30, 92}},
    {"force expand shares the surplus and fills the width", true, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, true, true, true, LayoutCase::None, false,
     {5, 10, 90, 47.3333f}, {5, 61.3333f, 90, 67.3333f}, {5, 132.6667f, 90, 57.3333f}},
    {"middle centre alignment without flexible children", true, {5, 5, 10, 10}, 4,
     TextAnchor::MiddleCenter, true, false, false, LayoutCase::None, false,
     {30, 36, 40, 30}, {25, 70, 50, 50}, {35, 124, 30, 40}},
    {"lower right alignment", true, {5, 5, 10, 10}, 4, TextAnchor::LowerRight, true, false,
     false, LayoutCase::None, false,
     {55, 62, 40, 30}, {45, 96, 50, 50}, {65, 150, 30, 40}},
    {"an ignored child keeps its rect and takes no room", true, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, true, false, true, LayoutCase::IgnoreB, false,
     {5, 10, 40, 30}, {46.5f, 96.5f, 7, 7}, {5, 44, 30, 146}},
    {"an inactive child is skipped", true, {5, 5, 10, 10}, 4, TextAnchor::UpperLeft, true,
     false, true, LayoutCase::InactiveB, false,
     {5, 10, 40, 30}, {46.5f, 96.5f, 7, 7}, {5, 44, 30, 146}},
    {"reverse arrangement stacks the last child first", true, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, true, false, true, LayoutCase::None, true,
     {5, 160, 40, 30}, {5, 106, 50, 50}, {5, 10, 30, 92}},
    {"uncontrolled sizes stay and stack from the top left", true, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, false, false, true, LayoutCase::None, false,
     {5, 10, 7, 7}, {5, 21, 7, 7}, {5, 32, 7, 7}},
    {"uncontrolled sizes are centred in expanded cells", true, {5, 5, 10, 10}, 4,
     TextAnchor::MiddleCenter, false, true, true, LayoutCase::None, false,
     {46.5f, 35.1667f, 7, 7}, {46.5f, 96.5f, 7, 7}, {46.5f, 157.8333f, 7, 7}},
    {"horizontal: preferred widths from the left, heights across", false, {5, 5, 10, 10}, 4,
     TextAnchor::UpperLeft, true, false, true, LayoutCase::None, false,
     {5, 10, 40, 30}, {49, 10, 50, 50}, {103, 10, 30, 80}},
    {"horizontal: no padding or spacing, centred", false, {0, 0, 0, 0}, 0,
     TextAnchor::MiddleCenter, true, false, false, LayoutCase::None, false,
     {40, 35, 40, 30}, {80, 25, 50, 50}, {130, 30, 30, 40}},
};

// GoogleTest finds this function by argument lookup and prints the name for a failing parameter
// instead of dumping the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture with the parameter interface, so that GetParam hands each run one row of the
// table.
class LayoutTable : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

// Builds one group with three children from the row, runs a single frame and compares all three
// boxes. The parent has more room than the preferred sizes need in every row, so A's minimum size
// of 10x20 never decides the result.
TEST_P(LayoutTable, PlacesChildren) {
    const LayoutCase& tc = GetParam();
    // The panel stands off the canvas corner at 10, 10. The boxes are measured from the panel, so
    // a position mistakenly taken from the canvas would show.
    RectTransform* panel =
        Element("panel", canvasObject->transform(), {10, 10}, tc.vertical ? Vector2{100, 200} : Vector2{200, 100});
    // The cast on one branch is needed because the two group classes are siblings. The conditional
    // operator finds no common pointer type for them, but it can convert the second branch to the
    // base named in the first.
    HorizontalOrVerticalLayoutGroup* group =
        tc.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(
                          panel->sceneObject()->AddComponent<VerticalLayoutGroup>())
                    : panel->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    group->SetPadding(tc.padding);
    group->SetSpacing(tc.spacing);
    group->SetChildAlignment(tc.alignment);
    group->SetChildControlWidth(tc.control);
    group->SetChildControlHeight(tc.control);
    group->SetChildForceExpandWidth(tc.expand);
    group->SetChildForceExpandHeight(tc.expand);
    group->SetReverseArrangement(tc.reverse);
    // The 7x7 start size matches no preferred size in the table, so a child the layout failed to
    // reach cannot pass for one it placed.
    RectTransform* a = Centred("A", panel, {7, 7});
    RectTransform* b = Centred("B", panel, {7, 7});
    RectTransform* c = Centred("C", panel, {7, 7});
    // A is the child with a minimum size as well; B and C leave theirs unset.
    auto* la = a->sceneObject()->AddComponent<LayoutElement>();
    la->SetMinWidth(10);
    la->SetMinHeight(20);
    la->SetPreferredWidth(40);
    la->SetPreferredHeight(30);
    auto* lb = b->sceneObject()->AddComponent<LayoutElement>();
    lb->SetPreferredWidth(50);
    lb->SetPreferredHeight(50);
    auto* lc = c->sceneObject()->AddComponent<LayoutElement>();
    lc->SetPreferredWidth(30);
    lc->SetPreferredHeight(40);
    if (tc.cFlexible) lc->SetFlexibleHeight(1);
    // Set after the sizes, so B still has a preferred size of 50x50 that the group has to
    // disregard.
    if (tc.hideB == LayoutCase::IgnoreB) lb->SetIgnoreLayout(true);
    if (tc.hideB == LayoutCase::InactiveB) b->sceneObject()->SetActive(false);

    Frames(1);
    ExpectBox(BoxIn(*a, *panel), tc.a, std::string(tc.name) + ": A");
    // Both branches compare with the same expected box. They differ in the message, which tells a
    // hidden B that was moved from a visible one that was misplaced.
    if (tc.hideB == LayoutCase::None) ExpectBox(BoxIn(*b, *panel), tc.b, std::string(tc.name) + ": B");
    else ExpectBox(BoxIn(*b, *panel), tc.b, std::string(tc.name) + ": B untouched");
    ExpectBox(BoxIn(*c, *panel), tc.c, std::string(tc.name) + ": C");
}

// The suffix comes from the index because GoogleTest accepts letters, digits and underscores in
// test names, while the names in the table hold spaces and commas.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Checks what a group reports to its own parent. Along its axis sizes and gaps add up; across it
// the largest child counts. In the calls below axis 0 is horizontal and axis 1 vertical.
TEST_F(LayoutTest, GroupSizesCombineTheChildren) {
    RectTransform* panel = Element("panel", canvasObject->transform(), {0, 0}, {100, 100});
    auto* group = panel->sceneObject()->AddComponent<VerticalLayoutGroup>();
    // Four different values make mixed-up sides visible: left and right give 3, top and bottom
    // give 7.
    group->SetPadding({1, 2, 3, 4});
    group->SetSpacing(5);
    // The two children get minimum heights 5 and 10, preferred heights 10 and 20, preferred widths
    // 30 and 60, and flexible widths 1 and 2.
    for (float h : {10.0f, 20.0f}) {
        auto* e = Centred("e", panel, {1, 1})->sceneObject()->AddComponent<LayoutElement>();
        e->SetMinHeight(h / 2);
        e->SetPreferredHeight(h);
        e->SetPreferredWidth(h * 3);
        e->SetFlexibleWidth(h / 10);
    }
    // Lays the panel out at once. No frame runs in this test, so the sizes read below come from
    // this call.
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    // Padding 7, then the minimum heights 5 and 10, then one gap of 5: 27. Two children have one
    // gap between them, not two.
    EXPECT_FLOAT_EQ(LayoutUtility::GetMinSize(panel, 1), 7 + 5 + 10 + 5);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(panel, 1), 7 + 10 + 20 + 5);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(panel, 0), 3 + 60) << "the widest child";
    EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleSize(panel, 0), 2) << "the largest, across";
    // No child sets a flexible height. The group's default force expand counts each as 1, and
    // along the axis these add up to 2.
    EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleSize(panel, 1), 2) << "force expand: 1 each";
}

// Several components on one object can report a layout size. The test adds and changes them step
// by step; each query reads the present state, with no frame in between.
TEST_F(LayoutTest, HigherPriorityElementWinsOverTheImage) {
    RectTransform* rt = Element("img", canvasObject->transform(), {0, 0}, {5, 5});
    auto* image = rt->sceneObject()->AddComponent<Image>();
    image->SetSprite(Sprite::Create(Solid(24, 12, 0xffffffff), {0, 0, 24, 12}, {0.5f, 0.5f}, 100));
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 24) << "the sprite's native size";
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 1), 12);
    EXPECT_FLOAT_EQ(LayoutUtility::GetMinSize(rt, 0), 0);
    // A fresh element holds -1 in its sizes, which means not set. The query passes over it in
    // spite of its higher priority and falls through to the image.
    auto* e = rt->sceneObject()->AddComponent<LayoutElement>();
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 24) << "-1 says nothing";
    e->SetPreferredWidth(8);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 8) << "priority 1 beats the image";
    // The two settings now conflict, with a minimum of 11 against a preferred width of 8. The
    // larger one is returned, so a preferred size never drops below the minimum.
    e->SetMinWidth(11);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 11) << "preferred is at least min";
    e->SetEnabled(false);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 24) << "a disabled element is out";
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(nullptr, 0), 0);
}

// The fitter and the group sit on one object: the group works out the preferred size from the
// children and the fitter writes it into the rect. The test reaches that result once through a
// frame and once through direct calls.
TEST_F(LayoutTest, FitterSizesToPreferredAtTheFrameAndAtOnce) {
    // Starts at 1x1, so the sizes checked below must come from the fitter.
    RectTransform* list = Element("list", canvasObject->transform(), {0, 0}, {1, 1});
    auto* group = list->sceneObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({2, 2, 3, 3});
    group->SetSpacing(1);
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    auto* fitter = list->sceneObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    auto sprite = [](int w, int h) {
        return Sprite::Create(Solid(w, h, 0xffffffff), {0, 0, float(w), float(h)}, {0.5f, 0.5f}, 100);
    };
    Centred("a", list, {1, 1})->sceneObject()->AddComponent<Image>()->SetSprite(sprite(30, 10));
    Centred("b", list, {1, 1})->sceneObject()->AddComponent<Image>()->SetSprite(sprite(20, 16));
    Frames(1);
    // The widest image, 30, plus 2 on each side gives 34. The heights add up to 10 + 16, with one
    // gap of 1 and 3 above and below, so 33.
    EXPECT_FLOAT_EQ(list->rect().width, 34);
    EXPECT_FLOAT_EQ(list->rect().height, 6 + 10 + 1 + 16);

    // A script applying the fitter now, without waiting for the frame.
    Centred("c", list, {1, 1})->sceneObject()->AddComponent<Image>()->SetSprite(sprite(40, 4));
    // The calls go in the order of a layout pass, width before height. Child c was added just
    // above and has seen no frame, so the fitter has to take fresh sizes from the group here: the
    // width grows to 40 + 4 and the height by 4 and one more gap.
    fitter->SetLayoutHorizontal();
    fitter->SetLayoutVertical();
    EXPECT_FLOAT_EQ(list->rect().width, 44);
    EXPECT_FLOAT_EQ(list->rect().height, 6 + 10 + 1 + 16 + 1 + 4);

    // The height now follows the minimum sizes. Three images at 0 leave the padding of 6 and two
    // gaps of 1, so 8.
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::MinSize);
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::Unconstrained);
    Frames(1);
    EXPECT_FLOAT_EQ(list->rect().height, 6 + 2) << "images have min 0; only padding and spacing";
    EXPECT_FLOAT_EQ(list->rect().width, 44) << "unconstrained keeps the size";
}

// Uses two counters: the static one for rebuilt layouts and the one in each graphic for its mesh.
// It then runs a chain of changes and expects each to cost one layout rebuild and to reach the
// mesh in the same frame.
TEST_F(LayoutTest, OnlyChangedLayoutsRebuildAndBeforeTheMeshes) {
    RectTransform* panel = Element("panel", canvasObject->transform(), {0, 0}, {100, 100});
    auto* group = panel->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    RectTransform* a = Centred("a", panel, {5, 5});
    auto* image = a->sceneObject()->AddComponent<Image>();
    RectTransform* other = Element("other", canvasObject->transform(), {0, 0}, {10, 10});
    // A second group on the same canvas that nothing below changes. If a change rebuilt the whole
    // canvas, this one would push the count up by more than one.
    other->sceneObject()->AddComponent<VerticalLayoutGroup>();

    Frames(1);
    EXPECT_FLOAT_EQ(a->rect().width, 100) << "expanded to the whole row";
    EXPECT_EQ(image->rebuildCount(), 1) << "the mesh was built once, after the layout";
    // Vertex 2 lies on the right side of the quad. The pivot is in the middle, so its x is half
    // the width, here 50; a mesh built before the layout would still give 2.5 from the 5-wide
    // start size.
    EXPECT_FLOAT_EQ(image->mesh().vertices()[2].position.x, 50);

    // The counter is static and may already have counted earlier work, so the test compares with a
    // stored value and not with a fixed number.
    const int base = LayoutRebuilder::rebuildCount();
    Frames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), base) << "nothing changed";

    struct Step {
        const char* what;
        std::function<void()> change;
        float width;  // of a
    };
    // Filled by the first step and used by later ones. The lambdas capture it by reference, so
    // they see the new child although it is still null when the table is built.
    RectTransform* b = nullptr;
    // The steps build on each other and must keep their order. With two children the width is 100
    // / 2 = 50; the group resized to 60 gives 30; a spacing of 10 leaves (60 - 10) / 2 = 25; once
    // b is ignored, a has all 60. Removing the ignored b keeps the 60, yet one rebuild is still
    // expected.
    const Step steps[] = {
        {"a child added", [&] { b = Centred("b", panel, {5, 5}); }, 50},
        {"a child hidden", [&] { b->sceneObject()->SetActive(false); }, 100},
        {"a child shown", [&] { b->sceneObject()->SetActive(true); }, 50},
        {"the group resized", [&] { panel->SetSizeDelta({60, 100}); }, 30},
        {"a setting changed", [&] { group->SetSpacing(10); }, 25},
        {"an element changed",
         [&] { b->sceneObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true); }, 60},
        {"a child removed", [&] { DestroyImmediate(b->sceneObject()); }, 60},
    };
    for (const Step& s : steps) {
        const int before = LayoutRebuilder::rebuildCount();
        s.change();
        Frames(1);
        EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1) << s.what << ": only that layout";
        EXPECT_FLOAT_EQ(a->rect().width, s.width) << s.what;
        EXPECT_FLOAT_EQ(image->mesh().vertices()[2].position.x, s.width / 2)
            << s.what << ": the mesh follows in the same frame";
        // A second frame without a change must not rebuild. This catches a layout that marks
        // itself as changed by writing the rects of its own children.
        Frames(1);
        EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1) << s.what << ": then it settles";
    }
    const int before = LayoutRebuilder::rebuildCount();
    // The position of the group does not affect the placing of its children. If it counted as a
    // change, a scrolled list would be laid out again in each frame.
    panel->SetAnchoredPosition({5, 7});
    Frames(1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before) << "moving the group (scrolling) is no change";
}

// A nested canvas can be reached from its parent canvas and on its own. Exactly one mesh build in
// the first frame shows that it is not served twice, whether or not it sorts by itself.
TEST_F(LayoutTest, ANestedCanvasIsLaidOutAndBuiltOncePerFrame) {
    for (bool overrides : {false, true}) {
        SCOPED_TRACE(overrides);
        RectTransform* inner = Element("inner canvas", canvasObject->transform(), {0, 0}, {100, 100});
        inner->sceneObject()->AddComponent<Canvas>()->overrideSorting = overrides;
        RectTransform* panel = Element("panel", inner, {0, 0}, {100, 100});
        panel->sceneObject()->AddComponent<HorizontalLayoutGroup>();
        RectTransform* a = Centred("a", panel, {5, 5});
        auto* image = a->sceneObject()->AddComponent<Image>();
        Frames(1);
        EXPECT_FLOAT_EQ(a->rect().width, 100) << "laid out";
        EXPECT_EQ(image->rebuildCount(), 1) << "built once";
        Frames(2);
        EXPECT_EQ(image->rebuildCount(), 1);
        // Clears this round's tree, so the second round works with just its own nested canvas.
        DestroyImmediate(inner->sceneObject());
    }
}

// Two overlapping masks, one image that covers the whole clip, one outside it and one that opts
// out of masking. The same geometry is checked three ways: through the clip rect, through the
// point query and through the drawn pixels.
TEST_F(LayoutTest, NestedMasksClipToTheirIntersectionAndCullWhatIsOutside) {
    // On screen the outer mask covers x 10..70 and y 10..50. The inner one starts at 10 + 20 and
    // 10 - 10, so it covers x 30..90 and y 0..70. Each mask therefore supplies two sides of the
    // clip.
    RectTransform* outer = Element("outer", canvasObject->transform(), {10, 10}, {60, 40});
    outer->sceneObject()->AddComponent<RectMask2D>();
    RectTransform* inner = Element("inner", outer, {20, -10}, {60, 70});
    inner->sceneObject()->AddComponent<RectMask2D>();
    // Clip: x 30..70, y 10..50 on screen.
    RectTransform* fill = Element("fill", inner, {-30, -10}, {150, 100});
    auto* fillImage = fill->sceneObject()->AddComponent<Image>();
    fillImage->SetColor(Color(1, 0, 0, 1));
    // Lies at x 130..140, y 0..10 on screen, outside the clip. The next image has the same rect,
    // so what is seen at 135, 5 depends on the maskable flag.
    RectTransform* away = Element("away", inner, {100, 0}, {10, 10});
    auto* awayImage = away->sceneObject()->AddComponent<Image>();
    RectTransform* free = Element("free", inner, {100, 0}, {10, 10});
    auto* freeImage = free->sceneObject()->AddComponent<Image>();
    freeImage->maskable = false;
    freeImage->SetColor(Color(0, 0, 1, 1));

    Frames(1);  // the canvas takes the screen's size
    Rect clip;
    ASSERT_TRUE(GraphicClipRect(*fillImage, clip));
    EXPECT_EQ(clip, Rect(30, 10, 40, 40));
    EXPECT_FALSE(GraphicClipRect(*freeImage, clip)) << "not maskable";
    // The left and bottom edges belong to the clip, the right and top ones do not: 30 is visible
    // and 70 is not. This matches the pixels below, where column 69 is painted and column 70 is
    // empty.
    struct Probe {
        Vector2 p;
        bool visible;
    };
    for (const Probe& pr : {Probe{{30, 10}, true}, Probe{{69.9f, 49.9f}, true},
                            Probe{{70, 20}, false}, Probe{{29.9f, 20}, false},
                            Probe{{40, 50}, false}, Probe{{40, 9}, false}})
        EXPECT_EQ(IsPointVisibleThroughMasks(*fillImage, pr.p), pr.visible)
            << pr.p.x << "," << pr.p.y;
    // The point is outside the image's own rect too. The query answers for the masks alone;
    // whether the point hits the graphic is a separate question.
    EXPECT_TRUE(IsPointVisibleThroughMasks(*freeImage, {200, 200}));

    engine.RequestRender();
    Frames(1);
    auto shot = renderer->Compose();
    ASSERT_NE(shot, nullptr);
    // Rows in the texture count from the top while the canvas counts from the bottom, so y 10 on a
    // 120-high screen is row 109.
    auto at = [&](int x, int y) { return shot->GetPixel(x, 119 - y); };
    EXPECT_EQ(at(30, 10), 0xff0000ffu) << "inside both";
    EXPECT_EQ(at(69, 49), 0xff0000ffu);
    EXPECT_EQ(at(70, 30), 0u) << "right of the outer mask";
    EXPECT_EQ(at(29, 30), 0u) << "left of the inner mask";
    EXPECT_EQ(at(40, 50), 0u) << "above the outer mask";
    EXPECT_EQ(at(40, 9), 0u) << "below the inner mask";
    EXPECT_EQ(at(135, 5), 0x0000ffffu) << "not maskable: drawn outside";

    // Culling: the image outside the clip is skipped; moving it in draws it.
    Graphics::SetScreenTarget(nullptr);
    // Draws the canvas straight into a texture, without the renderer, so the result depends on the
    // canvas's own culling and clipping.
    Texture target(160, 120);
    canvas->Draw(target);
    EXPECT_EQ(target.GetPixel(135, 119 - 5), 0x0000ffffu);
    EXPECT_EQ(target.GetPixel(55, 119 - 25), 0xff0000ffu) << "the white image is not there yet";
    (void)awayImage;
    // Moves the rect to x 50..60, y 20..30, inside the clip and around the probe at 55, 25. It
    // comes after the red image among the children, so it is painted on top.
    away->SetAnchoredPosition({20, 20});
    // No frame runs after the move, so the canvas is told here to bring its graphics up to date
    // before it draws.
    canvas->RebuildGraphics();
    Texture again(160, 120);
    canvas->Draw(again);
    EXPECT_EQ(again.GetPixel(55, 119 - 25), 0xffffffffu) << "the white image, now inside";
}

// Regression: the point query stopped at any canvas while the drawing clipped through a nested
// canvas drawn with its parent, so a click could land on pixels that were not drawn.
TEST_F(LayoutTest, AMaskReachesThroughANestedCanvasUnlessItDrawsOnItsOwn) {
    for (bool overrides : {false, true}) {
        SCOPED_TRACE(overrides);
        RectTransform* m = Element("mask", canvasObject->transform(), {0, 0}, {10, 10});
        m->sceneObject()->AddComponent<RectMask2D>();
        RectTransform* inner = Element("inner canvas", m, {0, 0}, {10, 10});
        inner->sceneObject()->AddComponent<Canvas>()->overrideSorting = overrides;
        auto* image = Element("img", inner, {0, 0}, {40, 40})->sceneObject()->AddComponent<Image>();
        image->SetColor({1, 0, 0, 1});
        engine.RequestRender();
        Frames(1);
        auto shot = renderer->Compose();
        ASSERT_NE(shot, nullptr);
        const bool drawn = shot->GetPixel(20, 119 - 20) == 0xff0000ffu;
        EXPECT_EQ(drawn, overrides) << "clipped only when drawn with the parent";
        EXPECT_EQ(IsPointVisibleThroughMasks(*image, {20, 20}), drawn) << "hits follow the pixels";
        // The mask and its image would otherwise stay under the shared canvas and paint into the
        // picture of the second round.
        DestroyImmediate(m->sceneObject());
    }
}

// The first query shows that the mask really hides the point, so the later success is due to
// disabling it. The query follows at once; the drawing is checked after a rebuild by hand, as no
// frame runs in between.
TEST_F(LayoutTest, DisabledMaskClipsNothing) {
    RectTransform* m = Element("mask", canvasObject->transform(), {0, 0}, {10, 10});
    auto* mask = m->sceneObject()->AddComponent<RectMask2D>();
    auto* image = Element("img", m, {0, 0}, {40, 40})->sceneObject()->AddComponent<Image>();
    Frames(1);
    EXPECT_FALSE(IsPointVisibleThroughMasks(*image, {20, 20}));
    mask->SetEnabled(false);
    EXPECT_TRUE(IsPointVisibleThroughMasks(*image, {20, 20}));
    canvas->RebuildGraphics();
    Texture t(160, 120);
    canvas->Draw(t);
    EXPECT_EQ(t.GetPixel(20, 119 - 20), 0xffffffffu);
}

TEST_F(LayoutTest, CullTransparentMeshSkipsGraphicsWhoseFinalAlphaIsZero) {
    // A zero-alpha draw changes no pixel, so a recording backend counts the quads instead.
    struct Recorder final : RenderBackend {
        int draws = 0;
        void Clear(Texture&, Color) override {}
        void DrawTriangles(Texture&, std::span<const Vertex>, std::span<const uint32_t> idx,
                           const DrawState&) override {
            // A quad is two triangles of three indices each, hence the division by 6. The plain
            // image in this test makes one quad.
            draws += int(idx.size() / 6);
        }
        void Copy(const Texture&, RectInt, Texture&, int, int) override {}
    };
    auto recorder = std::make_unique<Recorder>();
    // Ownership moves into the engine on the next line. This plain pointer keeps the counter
    // readable for as long as the recorder stays installed.
    Recorder* rec = recorder.get();
    SetRenderBackend(std::move(recorder));

    RectTransform* panel = Element("panel", canvasObject->transform(), {0, 0}, {50, 50});
    auto* group = panel->sceneObject()->AddComponent<CanvasGroup>();
    auto* image = Element("img", panel, {0, 0}, {10, 10})->sceneObject()->AddComponent<Image>();
    canvas->RebuildGraphics();
    Texture t(160, 120);
    struct Case {
        const char* what;
        bool cull;
        float colorAlpha;
        float groupAlpha;
        int quads;
    };
    // The flag looks at the alpha of the colour, while a group alpha of 0 suppresses the draw
    // without it. The faint case multiplies to 0.01 * 0.5 = 0.005, which is small but not zero, so
    // the quad has to stay.
    const Case cases[] = {
        {"opaque", true, 1, 1, 1},
        {"colour alpha 0, flag off: drawn", false, 0, 1, 1},
        {"colour alpha 0, flag on: culled", true, 0, 1, 0},
        {"faint but not zero: drawn", true, 0.01f, 0.5f, 1},
        {"group alpha 0: never drawn", false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        image->cullTransparentMesh = c.cull;
        image->SetColor(Color(1, 1, 1, c.colorAlpha));
        group->SetAlpha(c.groupAlpha);
        canvas->RebuildGraphics();
        // Reset after the rebuild and right before the draw, so that the count belongs to this one
        // Draw call.
        rec->draws = 0;
        canvas->Draw(t);
        EXPECT_EQ(rec->draws, c.quads) << c.what;
    }
    // Takes the counting backend out again. It paints nothing, so tests that compare pixels would
    // fail if it stayed. The plain pointer is not used past this point.
    SetRenderBackend(nullptr);
}

// A raw image showing the very texture the canvas draws into reads it from a copy: mirrored
// onto itself, each half shows what the other half held before the draw.
TEST_F(LayoutTest, RawImageOfItsOwnTargetReadsTheTargetAsItWasBefore) {
    auto target = std::make_shared<Texture>(160, 120);
    // Point sampling keeps the seam between the two colours sharp, so the probes read pure red or
    // green.
    target->filterMode = FilterMode::Point;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) target->SetPixel(x, y, x < 80 ? 0xff0000ffu : 0x00ff00ffu);
    auto* raw = Element("mirror", canvasObject->transform(), {0, 0}, {160, 120})
                    ->sceneObject()->AddComponent<RawImage>();
    raw->SetTexture(target);
    // Starting at u 1 with width -1 reads the texture from right to left: column 10 shows column
    // 149, which is green, and column 150 shows column 9, which is red.
    raw->SetUvRect({1, 0, -1, 1});
    canvas->RebuildGraphics();
    canvas->Draw(*target);
    EXPECT_EQ(target->GetPixel(10, 60), 0x00ff00ffu);
    // Without a copy, a draw running from left to right would have turned the left half green
    // before the right half read it, and this pixel would come out green.
    EXPECT_EQ(target->GetPixel(150, 60), 0xff0000ffu);
}

// The toolkit's test screen, 160x120: a vertical list of sliced frames sized by layout, a
// masked list scrolled part out of view, filled images (radial and horizontal) and a faded
// panel over a stripe.
TEST_F(LayoutTest, ToolkitTestScreen) {
    auto frameTex = std::make_shared<Texture>(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // A rim of 3 pixels on each side, the same width as the sprite border given below.
            // Slicing keeps this rim unscaled and stretches just the 6x6 centre.
            const bool edge = x < 3 || x >= 9 || y < 3 || y >= 9;
            frameTex->SetPixel(x, y, edge ? 0x3050a0ffu : 0xd8e0f0ffu);
        }
    frameTex->filterMode = FilterMode::Point;
    auto frame = Sprite::Create(frameTex, {0, 0, 12, 12}, {0.5f, 0.5f}, 100, {3, 3, 3, 3});
    auto white = Sprite::Create(Solid(4, 4, 0xffffffff), {0, 0, 4, 4}, {0.5f, 0.5f}, 100);

    // Sits on the canvas object itself, so it fills the screen and lies behind the children.
    auto* bg = canvasObject->AddComponent<Image>();
    bg->SetColor(Color(0.12f, 0.12f, 0.16f, 1));

    // Left: a vertical layout of three sliced frames.
    RectTransform* column = Element("column", canvasObject->transform(), {6, 6}, {56, 108});
    auto* group = column->sceneObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({4, 4, 4, 4});
    group->SetSpacing(4);
    // The items need 20 + 36 + 28 with two gaps and the padding, 100 of the 108 available. With
    // this switched off the spare 8 is left empty and does not make the frames taller.
    group->SetChildForceExpandHeight(false);
    const float heights[] = {20, 36, 28};
    for (float h : heights) {
        RectTransform* item = Centred("item", column, {1, 1});
        auto* img = item->sceneObject()->AddComponent<Image>();
        img->SetSprite(frame);
        img->SetType(Image::Type::Sliced);
        // Outranks the 12 that the sprite reports as its own height; otherwise all three frames
        // would come out equally high.
        item->sceneObject()->AddComponent<LayoutElement>()->SetPreferredHeight(h);
    }

    // Middle: a masked viewport over a longer list, scrolled so it is cut at both ends.
    RectTransform* view = Element("view", canvasObject->transform(), {70, 26}, {40, 64});
    view->sceneObject()->AddComponent<Image>()->SetColor(Color(0.25f, 0.25f, 0.3f, 1));
    view->sceneObject()->AddComponent<RectMask2D>();
    // Placed by its bottom left corner at y 26 - 28 = -2, so the fitted height of 99 reaches up to
    // 97 while the view shows 26 to 90. The first row, 83..97, is cut at the top, the fifth,
    // 15..29, at the bottom, and the sixth is hidden altogether.
    RectTransform* content = Element("content", view, {4, -28}, {32, 1});
    auto* list = content->sceneObject()->AddComponent<VerticalLayoutGroup>();
    list->SetSpacing(3);
    list->SetChildForceExpandHeight(false);
    // Fits the height alone. The width stays at the 32 given above, and the rows fill it.
    content->sceneObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    const Color rows[] = {{0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 0.3f, 1}, {0.3f, 0.5f, 0.9f, 1},
                          {0.9f, 0.8f, 0.2f, 1}, {0.8f, 0.3f, 0.8f, 1}, {0.2f, 0.8f, 0.8f, 1}};
    for (const Color& c : rows) {
        auto* img = Centred("row", content, {1, 1})->sceneObject()->AddComponent<Image>();
        img->SetColor(c);
        // The rows have no sprite to give them a height, so it is set here.
        img->rectTransform()->sceneObject()->AddComponent<LayoutElement>()->SetPreferredHeight(14);
    }

    // Right: filled images.
    auto* radial = Element("radial", canvasObject->transform(), {118, 76}, {36, 36})
                       ->sceneObject()->AddComponent<Image>();
    radial->SetSprite(white);
    radial->SetColor(Color(0.95f, 0.6f, 0.1f, 1));
    radial->SetType(Image::Type::Filled);
    radial->SetFillMethod(Image::FillMethod::Radial360);
    // Seven tenths of a full turn, 252 degrees, so the edge is slanted and the picture also covers
    // the cut through the quad.
    radial->SetFillAmount(0.7f);
    auto* bar = Element("bar", canvasObject->transform(), {118, 62}, {36, 8})
                    ->sceneObject()->AddComponent<Image>();
    bar->SetSprite(white);
    bar->SetColor(Color(0.2f, 0.9f, 0.4f, 1));
    bar->SetType(Image::Type::Filled);
    bar->SetFillMethod(Image::FillMethod::Horizontal);
    // Fills 0.6 * 36 = 21.6 units, which puts the end of the bar between two pixel columns.
    bar->SetFillAmount(0.6f);

    // Bottom right: a faded panel over a stripe.
    auto* stripe = Element("stripe", canvasObject->transform(), {114, 20}, {44, 6})
                       ->sceneObject()->AddComponent<Image>();
    stripe->SetColor(Color(1, 1, 1, 1));
    RectTransform* faded = Element("faded", canvasObject->transform(), {120, 8}, {32, 30});
    // The group sits on the same object as the image and fades it to half, without a change to the
    // image's own colour.
    faded->sceneObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* fadedImage = faded->sceneObject()->AddComponent<Image>();
    fadedImage->SetSprite(frame);
    fadedImage->SetType(Image::Type::Sliced);

    engine.RequestRender();
    Frames(1);
    auto shot = renderer->Compose();
    ASSERT_NE(shot, nullptr);
    // Checked as a number before the picture, so a layout error is named directly and not just as
    // differing pixels: six rows of 14 and five gaps of 3 make 99.
    EXPECT_FLOAT_EQ(content->rect().height, 6 * 14 + 5 * 3) << "fitted to the rows";
    EXPECT_TRUE(rk::test::MatchesGolden(*shot, "ui_toolkit_screen"));
}

}  // namespace
}  // namespace rk::engine::test
