// UITools: time text, rounding, random ranges, hierarchy paths, rect resets, activation and
// child management.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/engine_fixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtil.h"
#include "ui/UITools.h"

namespace rk::test {
namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;

// Checks the UITools helpers in two groups. The first needs no scene: a table of seconds and
// expected texts feeds the time formatter, followed by tests of huge times, rounding and random
// ranges. The second runs on the UIToolsScene fixture, which builds plain and UI objects in a test
// engine, and covers paths, rect resets, activation and children. Where activation matters, a
// recorder component writes its events to the fixture's journal. Null arguments are tried beside
// the ordinary ones, since the helpers must accept them.
struct HmsCase {
    float seconds;
    const char* text;
};

class SecondsToHMS : public ::testing::TestWithParam<HmsCase> {};

TEST_P(SecondsToHMS, FormatsHoursOfTheDayMinutesSeconds) {
    EXPECT_EQ(UITools::SecondsToHMS(GetParam().seconds), GetParam().text) << GetParam().seconds;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The hours wrap at a day. 3725 is 1 * 3600 + 2 * 60 + 5, hence 01:02:05, while 90000 is 25 hours
// and shows as 01:00:00. 86399 and 86400 sit on the two sides of the wrap. 59.4 drops its
// fraction, but 59.9996 rounds to 60.000 at the millisecond and so carries into the minutes.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondsToHMS,
    ::testing::Values(HmsCase{3725, "01:02:05"}, HmsCase{90000, "01:00:00"}, HmsCase{0, "00:00:00"},
                      HmsCase{59.4f, "00:00:59"},
                      HmsCase{59.9996f, "00:01:00"},  // to the millisecond first
                      HmsCase{86399, "23:59:59"}, HmsCase{86400, "00:00:00"},
                      // Negative, NaN and the infinities count as 0.
                      HmsCase{-5, "00:00:00"}, HmsCase{-0.0f, "00:00:00"},
                      HmsCase{std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
                      HmsCase{kInf, "00:00:00"}, HmsCase{-kInf, "00:00:00"}));

// Values far beyond any integer type still give a well-formed time of day.
TEST(SecondsToHMSRegression, HugeValuesDoNotOverflow) {
    // Accepts hours 00 to 23 and minutes and seconds 00 to 59, so both a wrong digit count and a
    // stray sign fail. The exact time is not checked.
    const std::regex hms(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    // 2147483648 is one more than a 32-bit int can hold, and 9.3e18 lies just above the 64-bit
    // limit of about 9.22e18.
    for (float s : {1e10f, 1e20f, 3.4e38f, FLT_MAX, 2147483648.0f, 9.3e18f})
        EXPECT_TRUE(std::regex_match(UITools::SecondsToHMS(s), hms)) << s;
}

// Ties go to the even number, unlike std::round, which moves them away from zero: 2.5 gives 2
// rather than 3, and -2.5 gives -2 rather than -3. Values that are not ties, such as 7.6, go to
// the nearest integer.
TEST(RoundVec2, HalvesGoToTheEvenNeighbour) {
    struct Case {
        Vector2 in, out;
    } cases[] = {{{2.5f, -3.5f}, {2, -4}},
                 {{1.5f, 0.5f}, {2, 0}},
                 {{-0.4f, 7.6f}, {0, 8}},
                 {{-2.5f, 3.49f}, {-2, 3}}};
    for (const Case& c : cases) {
        const Vector2 r = UITools::roundVec2(c.in);
        EXPECT_EQ(r.x, c.out.x) << c.in.x;
        EXPECT_EQ(r.y, c.out.y) << c.in.y;
    }
}

TEST(RandomRange, BothEndsIncludedAndReversedBoundsSwapped) {
    // A fixed seed makes the draws below the same on each run, so a failure can be repeated.
    UITools::SeedRandom(7);
    EXPECT_EQ(UITools::RandomRange(3, 3), 3);
    bool sawMax = false, sawMin = false;
    // With three possible values, 2000 draws leave practically no chance that an end which can be
    // drawn is missed.
    for (int i = 0; i < 2000; ++i) {
        const int v = UITools::RandomRange(1, 3);
        ASSERT_TRUE(v >= 1 && v <= 3) << v;
        sawMax |= v == 3;
        sawMin |= v == 1;
    }
    EXPECT_TRUE(sawMax && sawMin) << "both ends are reachable";
    for (int i = 0; i < 200; ++i) {
        const int v = UITools::RandomRange(5, 1);
        ASSERT_TRUE(v >= 1 && v <= 5) << "min above max: the bounds are swapped, got " << v;
    }
    // The bounds are reversed as well as extreme. Their distance is 2^32 - 1, which does not fit
    // an int.
    const int wide = UITools::RandomRange(INT_MAX, INT_MIN);  // the widest range, no overflow
    EXPECT_TRUE(wide >= INT_MIN && wide <= INT_MAX);
}

class UIToolsScene : public engine::test::EngineTest {
protected:
    // The last argument asks for a UI object, whose transform is a RectTransform. Rt() depends on
    // that, since its cast gives null for a plain object.
    SceneObject* Ui(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent ? parent->transform() : nullptr, true);
    }
    static RectTransform* Rt(SceneObject* o) {
        return dynamic_cast<RectTransform*>(o->transform());
    }
};

TEST_F(UIToolsScene, GetHierarchyJoinsNamesFromTheRoot) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B", a->transform());
    SceneObject* c = SceneObject::Create("C", b->transform());
    EXPECT_EQ(UITools::GetHierarchy(c), "A\\B\\C");
    EXPECT_EQ(UITools::GetHierarchy(a), "A");
    EXPECT_EQ(UITools::GetHierarchy(static_cast<const SceneObject*>(nullptr)), "");
}

TEST_F(UIToolsScene, RectResetsSetAnchorsSizeAndOffsets) {
    SceneObject* root = Ui("root");
    root->AddComponent<engine::Canvas>();
    SceneObject* box = Ui("box", root);
    RectTransform* rt = Rt(box);
    // Starts from stretched anchors so that the reset has something to undo. Once both anchors
    // meet at the centre, SizeDelta is the size itself.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    UITools::ResetRectTransSize(rt, 40, 30);
    EXPECT_EQ(rt->AnchorMin(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(rt->AnchorMax(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(rt->SizeDelta(), Vector2(40, 30));
    // Scales the size rather than setting it: 40 x 30 times 0.5 is 20 x 15.
    UITools::ResetRectTransScale(rt, 0.5f);
    EXPECT_EQ(rt->SizeDelta(), Vector2(20, 15));

    // Moves the rect off its place first, otherwise the zero checks after the reset would prove
    // less.
    rt->SetAnchoredPosition({5, 6});
    UITools::ReSetRectTransform(rt);
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(engine::OffsetMin(*rt), Vector2(0, 0));
    EXPECT_EQ(engine::OffsetMax(*rt), Vector2(0, 0));

    UITools::ResetRectTransSize(nullptr, 1, 1);  // none: nothing
    UITools::ResetRectTransScale(nullptr, 2);
    UITools::ReSetRectTransform(nullptr);
}

TEST_F(UIToolsScene, SetActiveVirtualChangesOnlyWhenItDiffers) {
    SceneObject* o = SceneObject::Create("o");
    auto* rec = o->AddComponent<engine::test::Recorder>(&journal, "r");
    // Drops whatever attaching the component recorded, so the journal shows only what the
    // SetActiveVirtual calls cause.
    journal.clear();
    UITools::SetActiveVirtual(o, true);
    EXPECT_TRUE(journal.empty()) << "already active";
    UITools::SetActiveVirtual(o->transform(), false);
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_EQ(journal, (engine::test::Journal{"r:OnDisable"}));
    UITools::SetActiveVirtual(o, true);
    EXPECT_TRUE(o->ActiveSelf());
    // The casts choose between the SceneObject and Transform overloads, as a bare nullptr would
    // fit both.
    UITools::SetActiveVirtual(static_cast<SceneObject*>(nullptr), true);
    UITools::SetActiveVirtual(static_cast<Transform*>(nullptr), true);
    (void)rec;
}

TEST_F(UIToolsScene, AddChildResetsLocalValuesTakesTheLayerAndActivates) {
    SceneObject* parent = SceneObject::Create("parent");
    parent->SetLayer(5);
    parent->transform()->SetLocalPosition({10, 10, 0});
    SceneObject* child = SceneObject::Create("child");
    // Position, scale and active state all start different from what AddChild must leave behind,
    // so each check below can fail.
    child->transform()->SetLocalPosition({3, 4, 5});
    child->transform()->SetLocalScale({2, 2, 2});
    child->SetActive(false);

    EXPECT_EQ(UITools::AddChild(parent->transform(), child, false), child);
    EXPECT_EQ(child->transform()->Parent(), parent->transform());
    EXPECT_EQ(child->transform()->LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(child->transform()->LocalScale(), engine::Vector3(1, 1, 1));
    EXPECT_EQ(child->Layer(), 5);
    EXPECT_TRUE(child->ActiveSelf());

    // The original is already a child of parent, and it stays there: the copy makes the count 2.
    SceneObject* copy = UITools::AddChild(parent->transform(), child, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, child) << "a copy was attached";
    EXPECT_EQ(parent->transform()->ChildCount(), 2);
    EXPECT_EQ(UITools::AddChild(parent->transform(), nullptr, true), nullptr);
    SceneObject* loose = SceneObject::Create("loose");
    EXPECT_EQ(UITools::AddChild(nullptr, loose, false), loose) << "no parent: just activated";
}

TEST_F(UIToolsScene, ClearAllChildKeepsOnlyTheExceptionAndGetAllChildListsInOrder) {
    SceneObject* parent = SceneObject::Create("parent");
    for (const char* name : {"a", "keep", "b", "keep", "c"})
        SceneObject::Create(name, parent->transform());
    // Child 1 is the first "keep". Its own child must not appear in GetAllChild, which is why the
    // size below is 5 and not 6.
    SceneObject::Create("grandchild", parent->transform()->GetChild(1));
    const auto all = UITools::GetAllChild(parent->transform());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2]->sceneObject()->Name(), "b");

    UITools::ClearAllChild(parent->transform(), "keep");
    Frames(1);  // destruction is deferred to the end of the frame
    const auto left = UITools::GetAllChild(parent->transform());
    // Both children named "keep" survive, as the exception goes by name and is not limited to the
    // first match.
    ASSERT_EQ(left.size(), 2u);
    for (Transform* t : left) EXPECT_EQ(t->sceneObject()->Name(), "keep");
    EXPECT_EQ(left[0]->ChildCount(), 1) << "only direct children go";
    EXPECT_TRUE(UITools::GetAllChild(nullptr).empty());
    UITools::ClearAllChild(nullptr, "");
}

}  // namespace
}  // namespace rk::test
