/*
 * Checks the static LuaHelper functions on live engine objects: setters for transforms and layout
 * rectangles, lookup of children, components and types by name, and layer changes. The fixture
 * gives each test its own Engine and log capture, while two component types are registered for the
 * whole suite. A test builds a small object tree, calls a helper and reads the state back through
 * the engine's own getters. Refused input can be silently ignored, raise an exception, or leave a
 * log line with nothing changed, and the tests keep these apart. The layer tests reuse the fixture
 * with a three-level tree.
 */
#include "core/LuaHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/Engine.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::Component;
using engine::Engine;
using engine::Quaternion;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// One of the engine's own kind of types: its full name carries the engine namespace, so a lookup
// by its short name finds it only through the engine-namespace step.
class Glow : public Component {
    RK_COMPONENT(Glow)
};
// A framework component registered under its plain name.
class Spinner : public Component {
    RK_COMPONENT(Spinner)
};

class LuaHelperTest : public ::testing::Test {
protected:
    // Gtest calls this once per suite, and LayerTest inherits it, so in a full run both
    // registrations happen twice and have to work when repeated.
    static void SetUpTestSuite() {
        // Registered as an engine type, Glow gets the full name rk.engine.Glow, while Spinner
        // keeps Spinner as its full name too.
        engine::RegisterEngineComponentType<Glow>("Glow");
        engine::RegisterComponentType<Spinner>("Spinner");
    }

    RectTransform* Rect(SceneObject* o) { return dynamic_cast<RectTransform*>(o->transform()); }

    // Declared before engine, so it is built first and destroyed last and can catch messages from
    // the engine's whole life.
    test::LogCapture log;
    Engine engine;
};

void ExpectSameRotation(Quaternion a, Quaternion b) {
    // A quaternion and its negation describe the same rotation, so the sign of the dot product is
    // dropped: (0, 0, 0, 1) and (0, 0, 0, -1) give -1, which counts as equal.
    EXPECT_GT(std::abs(Quaternion::Dot(a, b)), 0.99999f);
}

void ExpectVec(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(LuaHelperTest, LocalAxisOperationsTouchOneCoordinate) {
    auto* o = SceneObject::Create("o");
    o->transform()->SetLocalPosition({1, 2, 3});
    LuaHelper::SetLocalPositionX(o, 10);
    ExpectVec(o->transform()->LocalPosition(), {10, 2, 3});
    LuaHelper::SetLocalPositionY(o->transform(), 20);
    ExpectVec(o->transform()->LocalPosition(), {10, 20, 3});
    LuaHelper::AddLocalPositionX(o->transform(), 0.5f);
    LuaHelper::AddLocalPositionY(o, -1);
    ExpectVec(o->transform()->LocalPosition(), {10.5f, 19, 3});
    EXPECT_FLOAT_EQ(LuaHelper::GetLocalPositionX(o), 10.5f);
    EXPECT_FLOAT_EQ(LuaHelper::GetLocalPositionY(o->transform()), 19);
}

TEST_F(LuaHelperTest, SetPositionForms) {
    auto* parent = SceneObject::Create("p");
    parent->transform()->SetPosition({100, 0, 0});
    auto* child = SceneObject::Create("c", parent->transform());
    auto* other = SceneObject::Create("other", parent->transform());
    other->transform()->SetLocalPosition({5, 6, 7});

    // With the parent at x = 100 the two spaces differ: world (1, 2, 3) is local (-99, 2, 3). The
    // flag defaults to world, and true selects local.
    LuaHelper::SetPosition(child->transform(), 1, 2, 3);
    ExpectVec(child->transform()->Position(), {1, 2, 3});
    LuaHelper::SetPosition(child->transform(), 1, 2, 3, true);
    ExpectVec(child->transform()->LocalPosition(), {1, 2, 3});
    // This form copies from another transform, and the flag picks which position is read and
    // written: local (5, 6, 7) here, world (100, 0, 0) below.
    LuaHelper::SetPosition(child->transform(), other->transform(), true);
    ExpectVec(child->transform()->LocalPosition(), {5, 6, 7});
    LuaHelper::SetPosition(child->transform(), parent->transform(), false);
    ExpectVec(child->transform()->Position(), {100, 0, 0});
}

TEST_F(LuaHelperTest, AbsentSafeOperationsIgnoreANullTransform) {
    EXPECT_NO_THROW({
        LuaHelper::SetPosition(nullptr, 1, 2, 3);
        LuaHelper::SetPosition(nullptr, 1, 2, 3, true);
        LuaHelper::SetPosition(nullptr, nullptr, true);
        LuaHelper::SetLocalEulerAngles(nullptr, 1, 2, 3);
        LuaHelper::SetEulerAngles(nullptr, 1, 2, 3);
        LuaHelper::SetRotation(nullptr, 0, 0, 0, 1);
        LuaHelper::SetRotation(nullptr, 0, 0, 0, 1, true);
        LuaHelper::SetPositionAndRotation(nullptr, 1, 2, 3, 0, 0, 0, 1);
    });
}

TEST_F(LuaHelperTest, OtherOperationsRejectANullObjectClearly) {
    auto* o = SceneObject::Create("o");
    EXPECT_THROW(LuaHelper::SetLocalScale(nullptr, 1, 1, 1), std::invalid_argument);
    // The cast picks an overload: a bare nullptr would fit both the scene object and the transform
    // form and not compile.
    EXPECT_THROW(LuaHelper::SetLocalPositionX(static_cast<SceneObject*>(nullptr), 1),
                 std::invalid_argument);
    EXPECT_THROW(LuaHelper::SetPivot(nullptr, 1, 1), std::invalid_argument);
    EXPECT_THROW(LuaHelper::SetLayer(nullptr, 1), std::invalid_argument);
    EXPECT_THROW(LuaHelper::SetLayerByName(nullptr, "UI"), std::invalid_argument);
    // The target exists here, so the null source is an error, unlike the call in the test above
    // where the target is null too.
    EXPECT_THROW(LuaHelper::SetPosition(o->transform(), nullptr, true), std::invalid_argument);
    // A scene object without a layout rectangle.
    try {
        // The object was created without the layout flag, so it is valid but has a plain
        // Transform. The text is checked for the object's name as well as for the reason.
        LuaHelper::SetAnchoredPosition(o, 1, 1);
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'o' has no layout rectangle"), std::string::npos);
    }
}

struct KeepCase {
    float x, y;
    Vector2 expected;  // from a current value of (0.2, 0.8)
};

// Each coordinate is judged alone: (-1, 0.5) on (0.2, 0.8) keeps x and gives (0.2, 0.5). The
// comparison is exact, so -1.0001 is stored as a value, and a real -1 cannot be set through these
// two helpers.
TEST_F(LuaHelperTest, PivotAndSizeDeltaKeepACoordinateGivenExactlyMinusOne) {
    const KeepCase cases[] = {
        {-1, 0.5f, {0.2f, 0.5f}}, {0.5f, -1, {0.5f, 0.8f}},
        {-1, -1, {0.2f, 0.8f}},   {-1.0001f, 0, {-1.0001f, 0}},  // only exactly -1 keeps
        {0, 0, {0, 0}},
    };
    for (const KeepCase& c : cases) {
        auto* o = SceneObject::Create("ui", nullptr, true);
        Rect(o)->SetPivot({0.2f, 0.8f});
        Rect(o)->SetSizeDelta({0.2f, 0.8f});
        LuaHelper::SetPivot(Rect(o), c.x, c.y);
        EXPECT_FLOAT_EQ(Rect(o)->Pivot().x, c.expected.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(Rect(o)->Pivot().y, c.expected.y) << c.x << "," << c.y;
        LuaHelper::SetSizeDelta(o, c.x, c.y);
        EXPECT_FLOAT_EQ(Rect(o)->SizeDelta().x, c.expected.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(Rect(o)->SizeDelta().y, c.expected.y) << c.x << "," << c.y;
    }
}

TEST_F(LuaHelperTest, AnchoredPositionSetAndAdd) {
    auto* o = SceneObject::Create("ui", nullptr, true);
    LuaHelper::SetAnchoredPosition(o, 10, 20);
    LuaHelper::AddAnchoredPosition(Rect(o), 1, -2);
    EXPECT_FLOAT_EQ(Rect(o)->AnchoredPosition().x, 11);
    EXPECT_FLOAT_EQ(Rect(o)->AnchoredPosition().y, 18);
    LuaHelper::SetAnchoredPosition(Rect(o), -1, -1);  // -1 is a plain value here
    EXPECT_FLOAT_EQ(Rect(o)->AnchoredPosition().x, -1);
}

TEST_F(LuaHelperTest, SetPositionAndRotationAppliesTheGivenQuaternionExactly) {
    auto* o = SceneObject::Create("o");
    // A unit quaternion whose components all differ (y != x catches swapped arguments).
    Quaternion q = Quaternion{0.1f, 0.3f, 0.5f, 0.0f};
    // Makes the length 1: the squares of x, y and z sum to 0.35, so w is the root of 0.65, about
    // 0.806.
    q.w = std::sqrt(1.0f - (0.01f + 0.09f + 0.25f));
    LuaHelper::SetPositionAndRotation(o->transform(), 1, 2, 3, q.x, q.y, q.z, q.w);
    ExpectVec(o->transform()->Position(), {1, 2, 3});
    Quaternion r = o->transform()->Rotation();
    // Compared part by part and not with ExpectSameRotation, because a flipped sign has to fail
    // here.
    EXPECT_NEAR(r.x, q.x, 1e-6f);
    EXPECT_NEAR(r.y, q.y, 1e-6f);
    EXPECT_NEAR(r.z, q.z, 1e-6f);
    EXPECT_NEAR(r.w, q.w, 1e-6f);
}

TEST_F(LuaHelperTest, RotationsWorldAndLocal) {
    auto* parent = SceneObject::Create("p");
    parent->transform()->SetEulerAngles({0, 90, 0});
    auto* child = SceneObject::Create("c", parent->transform());
    Transform* t = child->transform();
    // The parent already turns 90 degrees about y, so a world angle of 90 leaves nothing for the
    // local rotation.
    LuaHelper::SetEulerAngles(t, 0, 90, 0);
    ExpectSameRotation(t->LocalRotation(), Quaternion::Identity());
    LuaHelper::SetLocalEulerAngles(t, 0, 90, 0);
    ExpectSameRotation(t->Rotation(), Quaternion::Euler(0, 180, 0));
    Quaternion y90 = Quaternion::Euler(0, 90, 0);
    LuaHelper::SetRotation(t, 0, 0, 0, 1, true);
    ExpectSameRotation(t->LocalRotation(), Quaternion::Identity());
    // Without the flag the quaternion is a world rotation. It equals the parent's, so the local
    // one is the identity again; with true it is applied on top of the parent's and gives 180.
    LuaHelper::SetRotation(t, y90.x, y90.y, y90.z, y90.w);
    ExpectSameRotation(t->LocalRotation(), Quaternion::Identity());
    LuaHelper::SetRotation(t, y90.x, y90.y, y90.z, y90.w, true);
    ExpectSameRotation(t->Rotation(), Quaternion::Euler(0, 180, 0));
}

TEST_F(LuaHelperTest, ChildrenByPathAndInOrder) {
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->transform());
    auto* b = SceneObject::Create("b", root->transform());
    auto* deep = SceneObject::Create("deep", a->transform());
    deep->SetActive(false);  // inactive ones are found too

    EXPECT_EQ(LuaHelper::GetChild(root, "a/deep"), deep);
    EXPECT_EQ(LuaHelper::GetChild(root->transform(), "b"), b);
    EXPECT_EQ(LuaHelper::GetChild(root, "a/missing"), nullptr);
    EXPECT_EQ(LuaHelper::GetChild(static_cast<SceneObject*>(nullptr), "a"), nullptr);

    auto all = LuaHelper::GetAllChild(root);
    // Only direct children are listed, in the order they were created: deep sits under a and is
    // not counted.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], a->transform());
    EXPECT_EQ(all[1], b->transform());
    EXPECT_TRUE(LuaHelper::GetAllChild(deep->transform()).empty());
}

TEST_F(LuaHelperTest, FindComponentByPathAndName) {
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->transform(), true);
    auto* spinner = a->AddComponent<Spinner>();

    EXPECT_EQ(LuaHelper::FindComponent(root, "a", "Spinner"), spinner);
    EXPECT_EQ(LuaHelper::FindComponent(a, "", "Spinner"), spinner);
    EXPECT_EQ(LuaHelper::FindComponent(root, "", "Spinner"), nullptr);
    EXPECT_EQ(LuaHelper::FindComponent(root, "nowhere", "Spinner"), nullptr);
    // This object was created with a layout rectangle, so its one transform answers to
    // RectTransform and also to the base type Transform.
    EXPECT_EQ(LuaHelper::FindComponent(root, "a", "RectTransform"), a->transform());
    // A full engine name reaches the type under its registered short name.
    EXPECT_EQ(LuaHelper::FindComponent(root, "a", "rk.engine.Transform"), a->transform());
}

TEST_F(LuaHelperTest, GetOrAddComponentFindsThenAdds) {
    auto* o = SceneObject::Create("o");
    Component* first = LuaHelper::GetOrAddComponent(o, "Spinner");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TypeName(), "Spinner");
    EXPECT_EQ(LuaHelper::GetOrAddComponent(o, "Spinner"), first);
    // The object's own transform plus one Spinner: the repeated call found the component and added
    // no second.
    EXPECT_EQ(o->ComponentCount(), 2u);

    auto type = LuaHelper::GetType("Spinner");
    ASSERT_TRUE(type);
    EXPECT_EQ(LuaHelper::GetOrAddComponent(o, *type), first);
    EXPECT_EQ(LuaHelper::GetOrCreateComponent<Spinner>(o), first);
    EXPECT_EQ(LuaHelper::GetOrAddComponent(nullptr, "Spinner"), nullptr);
}

TEST_F(LuaHelperTest, GetOrAddComponentWithAnEngineShortNameUsesTheEngineNamespaceStep) {
    // "Glow" is no full name, so the first step misses; the engine-namespace step finds it.
    EXPECT_EQ(engine::ComponentRegistry::FindByFullName("Glow"), nullptr);
    auto* o = SceneObject::Create("o");
    Component* glow = LuaHelper::GetOrAddComponent(o, "Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_NE(dynamic_cast<Glow*>(glow), nullptr);
    EXPECT_EQ(LuaHelper::GetOrAddComponent(o, "rk.engine.Glow"), glow);
}

TEST_F(LuaHelperTest, GetOrAddComponentOnAPathAndWithUnknownTypes) {
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->transform());
    Component* c = LuaHelper::GetOrAddComponent(root, "a", "Spinner");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sceneObject(), a);
    EXPECT_EQ(LuaHelper::GetOrAddComponent(root, "missing", "Spinner"), nullptr);
    EXPECT_EQ(root->ComponentCount(), 1u);

    EXPECT_EQ(LuaHelper::GetOrAddComponent(root, "NoSuchType"), nullptr);
    EXPECT_TRUE(log.Contains("no component type 'NoSuchType'"));
}

struct TypeCase {
    const char* query;
    bool found;
    const char* fullName;
};

TEST_F(LuaHelperTest, TypeLookup) {
    const TypeCase cases[] = {
        {"Spinner", true, "Spinner"},
        {"rk.engine.Transform", true, "rk.engine.Transform"},
        {"Transform", true, "rk.engine.Transform"},  // through the engine step
        {"RectTransform", true, "rk.engine.RectTransform"},
        {"Glow", true, "rk.engine.Glow"},
        {"rk.engine.Spinner", false, ""},  // a framework type is no engine type
        {"Nothing", false, ""},
        {"", false, ""},
    };
    for (const TypeCase& c : cases) {
        auto t = LuaHelper::GetType(c.query);
        ASSERT_EQ(t.has_value(), c.found) << c.query;
        if (t) {
            EXPECT_EQ(t->fullName, c.fullName) << c.query;
        }
    }
    // GetEngineType knows only the engine's types and does not prefix twice.
    EXPECT_FALSE(LuaHelper::GetEngineType("Spinner"));
    EXPECT_EQ(LuaHelper::GetEngineType("rk.engine.Transform")->name, "Transform");
}

TEST_F(LuaHelperTest, TypeLookupEndsWithTheExtraSource) {
    // The extra source answers for a type that is no component, here with isComponent false, and
    // it is asked after the registered ones.
    LuaHelper::SetExtraTypeSource([](std::string_view name) -> std::optional<RuntimeType> {
        if (name == "Vector3") return RuntimeType{"Vector3", "Vector3", false};
        return std::nullopt;
    });
    auto t = LuaHelper::GetType("Vector3");
    // The source is set through a static function and outlasts the test, so it is removed before
    // the first ASSERT, which could otherwise leave the test early with the source still set.
    LuaHelper::SetExtraTypeSource({});
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isComponent);
    EXPECT_FALSE(LuaHelper::GetType("Vector3"));

    auto* o = SceneObject::Create("o");
    EXPECT_EQ(LuaHelper::GetOrAddComponent(o, *t), nullptr);  // no component type: logged
    EXPECT_EQ(o->ComponentCount(), 1u);
}

class LayerTest : public LuaHelperTest {
protected:
    // parent (layer 5) -> child (layer 0) -> grandchild (layer 0)
    void SetUp() override {
        parent = SceneObject::Create("parent");
        child = SceneObject::Create("child", parent->transform());
        grandchild = SceneObject::Create("grandchild", child->transform());
        parent->SetLayer(5);
    }
    SceneObject* parent = nullptr;
    SceneObject* child = nullptr;
    SceneObject* grandchild = nullptr;
};

TEST_F(LayerTest, SetLayerStopsAtAnObjectAlreadyOnTheLayer) {
    // The parent is on layer 5 already, so the call ends at once and the children stay on 0.
    LuaHelper::SetLayer(parent, 5);
    EXPECT_EQ(child->Layer(), 0);
    EXPECT_EQ(grandchild->Layer(), 0);

    child->SetLayer(8);
    LuaHelper::SetLayer(parent, 8);  // parent changes; child already on 8 ends the descent
    EXPECT_EQ(parent->Layer(), 8);
    EXPECT_EQ(grandchild->Layer(), 0);

    // No object is on layer 3 yet, so nothing ends the descent: parent and child go from 8 to 3
    // and grandchild from 0 to 3.
    LuaHelper::SetLayer(parent, 3);
    EXPECT_EQ(child->Layer(), 3);
    EXPECT_EQ(grandchild->Layer(), 3);
}

// The by-name form differs from SetLayer when the parent is already on the layer: it still goes on
// to the children. Replacing it with a name lookup followed by SetLayer would leave both
// descendants on 0.
TEST_F(LayerTest, SetLayerByNameChangesTheChildrenOfAParentAlreadyOnTheLayer) {
    LuaHelper::SetLayerByName(parent, "UI");  // UI is 5, the parent's layer
    EXPECT_EQ(parent->Layer(), 5);
    EXPECT_EQ(child->Layer(), 5);
    EXPECT_EQ(grandchild->Layer(), 5);
}

TEST_F(LayerTest, SetLayerSelfAndRefusedLayers) {
    LuaHelper::SetLayerSelf(parent, 9);
    EXPECT_EQ(parent->Layer(), 9);
    EXPECT_EQ(child->Layer(), 0);

    // Valid layers are 0 to 31. 32, -1 and an unknown name are each refused without an exception,
    // and the parent keeps the 9 set above.
    LuaHelper::SetLayer(parent, 32);
    LuaHelper::SetLayerSelf(parent, -1);
    LuaHelper::SetLayerByName(parent, "NoSuchLayer");
    EXPECT_EQ(parent->Layer(), 9);
    EXPECT_EQ(child->Layer(), 0);
    EXPECT_TRUE(log.Contains("no layer named 'NoSuchLayer'"));
    EXPECT_TRUE(log.Contains("layer 32 is outside 0 .. 31"));
}

TEST_F(LayerTest, ProjectLayerNamesWork) {
    ASSERT_TRUE(engine.GetLayers().SetName(12, "Reels"));
    EXPECT_FALSE(engine.GetLayers().SetName(5, "Mine"));  // the engine's names stay
    LuaHelper::SetLayerByName(parent, "Reels");
    EXPECT_EQ(grandchild->Layer(), 12);
    EXPECT_EQ(engine.GetLayers().LayerToName(12), "Reels");
    EXPECT_EQ(engine.GetLayers().NameToLayer(""), -1);
}

TEST_F(LuaHelperTest, IsNullFollowsDestruction) {
    engine::Ref<SceneObject> ref = SceneObject::Create("o");
    EXPECT_FALSE(LuaHelper::IsNull(ref));
    // The reference itself is not reassigned, yet it reads as null once its object is destroyed. A
    // raw pointer would give no sign of that.
    engine::DestroyImmediate(ref.Get());
    EXPECT_TRUE(LuaHelper::IsNull(ref));
    EXPECT_TRUE(LuaHelper::IsNull(engine::Ref<SceneObject>()));
}

}  // namespace
}  // namespace rk
