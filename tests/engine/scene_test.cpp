/*
 * Exercises the scene graph: lookup by name and path, world and local transforms, reparenting and
 * sibling order, cloning with reference remapping, destruction, scene loading and rect layout. The
 * tests build small hierarchies on the fixture's engine and compare what it reports with values
 * worked out by hand. Button and Linker carry the data and references that a clone has to copy or
 * redirect, while Recorder components write their callbacks into a shared journal, so the order of
 * Awake, OnEnable and OnDestroy can be checked. References kept across a frame or a scene load are
 * held as Ref, which reads null once its target is gone.
 */
#include "engine/ComponentRegistry.h"
#include "engine/ReferenceRemap.h"
#include "engine_fixture.h"
#include "vector_expect.h"

namespace rk::engine::test {
namespace {


// Base of Button, so that lookups by the base type or its registered name can be checked against a
// derived component. It also serves as the component target for Linker's references.
class Widget : public Component {
    RK_COMPONENT(Widget)
    int value = 0;
};
// Adds a string to the inherited int, so a clone has to carry over fields from both levels of the
// class.
class Button : public Widget {
    RK_COMPONENT(Button)
    std::string label;
};

// A component with references of every kind the remap knows.
class Linker : public Component {
    RK_COMPONENT(Linker)
    Ref<SceneObject> object;
    Ref<Transform> transform;
    Ref<Widget> widget;
    // A plain pointer goes through the same remap call as the Ref fields, but unlike them it would
    // not read null after its target is destroyed.
    Widget* raw = nullptr;
    std::vector<Ref<SceneObject>> list;
    // Left out of RemapReferences on purpose of the check: it is written in Awake, so after
    // cloning it shows which target object had at that moment. Had Awake run before the remap, it
    // would hold the template's item instead of the clone's.
    Ref<SceneObject> seenInAwake;
    // Instantiate redirects the fields handed to remap here. A reference field added to this class
    // but not listed would go on pointing into the original after a clone.
    void RemapReferences(const ReferenceRemap& remap) override {
        remap(object);
        remap(transform);
        remap(widget);
        remap(raw);
        remap(list);
    }

protected:
    void Awake() override { seenInAwake = object; }
};

// Collects the names of the direct children in sibling order; grandchildren are not visited. The
// order and cloning tests compare whole lists, so a missing, extra or misplaced child shows up at
// once.
std::vector<std::string> ChildNames(Transform* t) {
    std::vector<std::string> names;
    for (int i = 0; i < t->ChildCount(); ++i) names.push_back(t->GetChild(i)->sceneObject()->Name());
    return names;
}

TEST_F(EngineTest, FindByNameAndPath) {
    SceneObject* ui = SceneObject::Create("UI");
    SceneObject* panel = SceneObject::Create("Panel", ui->transform());
    SceneObject* spin = SceneObject::Create("Spin", panel->transform());
    SceneObject* hidden = SceneObject::Create("Hidden", panel->transform());
    // Hidden is switched off while its parents stay active, so the failed lookups below come from
    // its own flag.
    hidden->SetActive(false);

    struct Case {
        const char* query;
        SceneObject* expected;
    };
    // A bare name matches at any depth, while a query with a slash is walked from a root, with or
    // without a leading slash. The global search passes over inactive objects, so Hidden gives
    // null both by name and by its full path.
    const Case cases[] = {
        {"UI", ui},
        {"Spin", spin},
        {"UI/Panel/Spin", spin},
        {"/UI/Panel", panel},
        {"Panel/Spin", nullptr},  // a path starts at a root
        {"Hidden", nullptr},
        {"UI/Panel/Hidden", nullptr},
        {"Nope", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(SceneObject::Find(c.query), c.expected);
    }
    // Below a parent, inactive children are found too.
    EXPECT_EQ(ui->transform()->Find("Panel/Hidden"), hidden->transform());
    EXPECT_EQ(ui->transform()->Find("Panel/Nope"), nullptr);
    // Spin's own flag is still on, but switching off the root makes it inactive in the hierarchy,
    // and that is what the global search goes by.
    ui->SetActive(false);
    EXPECT_EQ(SceneObject::Find("Spin"), nullptr);
}

// The parent has a position, a rotation and a scale at once, so applying them in the wrong order
// gives a different result. The child's offset (0,0,1) is first scaled to (0,0,2), then turned 90
// degrees about y to (2,0,0), then moved by (10,0,0) to (12,0,0).
TEST_F(EngineTest, WorldAndLocalRoundTripThroughTheParentChain) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a->transform());
    Transform* ta = a->transform();
    Transform* tb = b->transform();
    ta->SetLocalPosition({10, 0, 0});
    ta->SetLocalEulerAngles({0, 90, 0});
    ta->SetLocalScale({2, 2, 2});
    tb->SetLocalPosition({0, 0, 1});

    ExpectNear(tb->Position(), {12, 0, 0});  // forward of a is +x, scaled by 2
    // Compared by the angle between them, not by components, since a quaternion and its negation
    // stand for the same rotation.
    EXPECT_NEAR(Quaternion::Angle(tb->Rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);
    ExpectNear(tb->LossyScale(), {2, 2, 2});

    Vector3 p{3, -4, 5};
    ExpectNear(tb->InverseTransformPoint(tb->TransformPoint(p)), p);
    // A world position has to be taken back through the parent before it is stored. For (0,5,0)
    // the offset from the parent is (-10,5,0), turned back it is (0,5,-10), and divided by the
    // scale 2 the local value is (0,2.5,-5).
    tb->SetPosition({0, 5, 0});
    ExpectNear(tb->Position(), {0, 5, 0});
    // World identity under a parent turned by 90 degrees needs a local rotation of -90 degrees
    // about y, so storing the given value directly would fail here.
    tb->SetRotation(Quaternion::Identity());
    EXPECT_NEAR(Quaternion::Angle(tb->Rotation(), Quaternion::Identity()), 0.0f, 0.01f);
}

TEST_F(EngineTest, SetParentKeepsWorldOrLocalValues) {
    SceneObject* parent = SceneObject::Create("p");
    parent->transform()->SetLocalPosition({5, 5, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    SceneObject* kept = SceneObject::Create("kept");
    SceneObject* local = SceneObject::Create("local");
    kept->transform()->SetLocalPosition({1, 1, 0});
    local->transform()->SetLocalPosition({1, 1, 0});

    // With true the world placement stays and the local values are solved for: (1,1,0) minus
    // (5,5,0) is (-4,-4,0), divided by the parent's scale 2 gives (-2,-2,0), and the local scale
    // becomes 1/2.
    kept->transform()->SetParent(parent->transform(), true);
    ExpectNear(kept->transform()->Position(), {1, 1, 0});
    ExpectNear(kept->transform()->LocalPosition(), {-2, -2, 0});
    ExpectNear(kept->transform()->LocalScale(), {0.5f, 0.5f, 0.5f});

    // With false the local values stay and the object moves in the world: 5 + 2 * 1 = 7 on x and
    // y.
    local->transform()->SetParent(parent->transform(), false);
    ExpectNear(local->transform()->LocalPosition(), {1, 1, 0});
    ExpectNear(local->transform()->Position(), {7, 7, 0});

    // Leaving out the second argument keeps the world placement, so at the root the local position
    // equals the old world position again. The object joins the end of the root list.
    kept->transform()->SetParent(nullptr);
    ExpectNear(kept->transform()->LocalPosition(), {1, 1, 0});
    EXPECT_EQ(kept->transform()->Parent(), nullptr);
    EXPECT_EQ(engine.Roots().back(), kept->transform());

    // A cycle is refused.
    parent->transform()->SetParent(local->transform());
    // local is a child of parent by now, so the request would have closed a loop. It leaves the
    // hierarchy as it was and logs one error; the exact count also shows that the earlier moves
    // logged none.
    EXPECT_EQ(parent->transform()->Parent(), nullptr);
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 1u);
}

TEST_F(EngineTest, SiblingOrder) {
    SceneObject* p = SceneObject::Create("p");
    // New children are appended, so the creation order is the starting sibling order.
    for (const char* n : {"a", "b", "c", "d"}) SceneObject::Create(n, p->transform());
    Transform* t = p->transform();
    Transform* c = t->Find("c");
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    c->SetAsFirstSibling();
    EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"c", "a", "b", "d"}));
    c->SetAsLastSibling();
    EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"a", "b", "d", "c"}));
    // The child is taken out before it is put in at the index: from a, b, d, c, taking out c and
    // inserting it at 1 gives a, c, b, d.
    c->SetSiblingIndex(1);
    EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"a", "c", "b", "d"}));
    c->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(c->GetSiblingIndex(), 3);
    // Indices outside 0 to 3 give null. Four is one past the last child, the nearest wrong index
    // on that side.
    EXPECT_EQ(t->GetChild(4), nullptr);
    EXPECT_EQ(t->GetChild(-1), nullptr);
}

TEST_F(EngineTest, InstantiateDeepCopiesWithFreshIds) {
    SceneObject* original = SceneObject::Create("Reel");
    original->SetLayer(5);
    original->transform()->SetLocalPosition({1, 2, 3});
    auto* w = original->AddComponent<Button>();
    w->value = 7;
    w->label = "spin";
    SceneObject* child = SceneObject::Create("Symbol", original->transform());
    child->transform()->SetLocalPosition({0, 1, 0});
    auto* rec = child->AddComponent<Recorder>(&journal, "sym");
    rec->value = 42;
    SceneObject* off = SceneObject::Create("Off", original->transform());
    off->SetActive(false);
    // Drops the callbacks of the originals, so the exact comparison below sees just what the clone
    // causes.
    journal.clear();

    SceneObject* clone = SceneObject::Instantiate(*original);
    // The suffix goes on the cloned root alone; the children below keep their plain names, which
    // is why Find("Symbol") works on the clone.
    EXPECT_EQ(clone->Name(), "Reel(Clone)");
    EXPECT_NE(clone->Id(), original->Id());
    EXPECT_EQ(clone->Layer(), 5);
    ExpectNear(clone->transform()->Position(), {1, 2, 3});
    auto* cw = clone->GetComponent<Button>();
    ASSERT_NE(cw, nullptr);
    EXPECT_NE(cw, w);
    EXPECT_NE(cw->Id(), w->Id());
    EXPECT_EQ(cw->value, 7);
    EXPECT_EQ(cw->label, "spin");
    EXPECT_EQ(cw->sceneObject(), clone);

    ASSERT_EQ(ChildNames(clone->transform()), (std::vector<std::string>{"Symbol", "Off"}));
    SceneObject* cchild = clone->transform()->Find("Symbol")->sceneObject();
    EXPECT_NE(cchild, child);
    ExpectNear(cchild->transform()->LocalPosition(), {0, 1, 0});
    auto* crec = cchild->GetComponent<Recorder>();
    ASSERT_NE(crec, nullptr);
    EXPECT_EQ(crec->value, 42);
    // The cloned Recorder took over the journal pointer and the name "sym", so its callbacks land
    // in the same journal. One Awake and one OnEnable also show that neither ran twice.
    EXPECT_EQ(journal, (Journal{"sym:Awake", "sym:OnEnable"}));  // the clone's, not the original's
    EXPECT_FALSE(clone->transform()->Find("Off")->sceneObject()->ActiveSelf());

    cw->value = 1;  // values are copies
    EXPECT_EQ(w->value, 7);

    // The new copy is active itself, but its parent is switched off, so it counts as inactive in
    // the hierarchy.
    SceneObject* under = SceneObject::Instantiate(*child, off->transform());
    EXPECT_EQ(under->transform()->Parent(), off->transform());
    EXPECT_FALSE(under->ActiveInHierarchy());
}

TEST_F(EngineTest, InstantiateRemapsReferencesThatPointInsideTheClone) {
    SceneObject* outside = SceneObject::Create("Outside");
    SceneObject* tmpl = SceneObject::Create("Template");
    SceneObject* item = SceneObject::Create("Item", tmpl->transform());
    // Label sits two levels below the template, so the remap has to cover the whole subtree and
    // not just direct children.
    SceneObject* label = SceneObject::Create("Label", item->transform());
    auto* w = label->AddComponent<Widget>();
    auto* link = tmpl->AddComponent<Linker>();
    link->object = item;
    link->transform = label->transform();
    link->widget = w;
    link->raw = w;
    // The three cases for one entry: inside the template, outside it, and null. Their order is
    // what the indices 0 to 2 below rely on.
    link->list = {Ref<SceneObject>(tmpl), Ref<SceneObject>(outside), Ref<SceneObject>()};

    SceneObject* clone = SceneObject::Instantiate(*tmpl);
    auto* cl = clone->GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    SceneObject* citem = clone->transform()->Find("Item")->sceneObject();
    SceneObject* clabel = citem->transform()->Find("Label")->sceneObject();
    EXPECT_EQ(cl->object.Get(), citem);
    EXPECT_EQ(cl->transform.Get(), clabel->transform());
    EXPECT_EQ(cl->widget.Get(), clabel->GetComponent<Widget>());
    EXPECT_EQ(cl->raw, clabel->GetComponent<Widget>());
    EXPECT_EQ(cl->list[0].Get(), clone) << "the root itself is inside the clone";
    EXPECT_EQ(cl->list[1].Get(), outside) << "outside the template: kept";
    EXPECT_FALSE(cl->list[2]);
    EXPECT_EQ(cl->seenInAwake.Get(), citem) << "remapped before Awake";
    EXPECT_EQ(link->object.Get(), item) << "the original is untouched";

    // Cloning a child alone: references to its parent lie outside and stay.
    auto* inner = item->AddComponent<Linker>();
    // tmpl was inside when the whole template was cloned, but it is outside when item alone is the
    // root of the clone. Whether a reference is redirected depends on the subtree being cloned,
    // not on the object it names.
    inner->object = tmpl;
    inner->transform = label->transform();
    SceneObject* itemClone = SceneObject::Instantiate(*item);
    auto* ic = itemClone->GetComponent<Linker>();
    EXPECT_EQ(ic->object.Get(), tmpl);
    EXPECT_EQ(ic->transform.Get(), itemClone->transform()->Find("Label"));
}

TEST_F(EngineTest, DeferredDestroyReadsNullAfterTheEndOfTheFrame) {
    SceneObject* p = SceneObject::Create("p");
    SceneObject* c = SceneObject::Create("c", p->transform());
    auto* rec = c->AddComponent<Recorder>(&journal, "c");
    Ref<SceneObject> pRef(p), cRef(c);
    Ref<Recorder> recRef(rec);
    // Taken after everything is built, so the difference later counts exactly what this
    // destruction removes.
    size_t before = ObjectTable::LiveCount();

    Destroy(p);
    // The flag is set at once, while the references still resolve; code that runs later in the
    // same frame can reach the object and has to ask IsDestroyed to tell.
    EXPECT_TRUE(p->IsDestroyed());
    EXPECT_TRUE(pRef);  // still there until the end of the frame
    EXPECT_TRUE(recRef);
    // Finishing the frame carries out the pending destruction, and the child and its component go
    // with the parent although only the parent was passed to Destroy.
    engine.Frame();
    EXPECT_FALSE(pRef);
    EXPECT_FALSE(cRef);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(ObjectTable::LiveCount(), before - 5);  // 2 objects, 2 transforms, 1 recorder
    EXPECT_EQ(journal.back(), "c:OnDestroy");
    EXPECT_EQ(engine.Roots().size(), 0u);
    EXPECT_EQ(SceneObject::Find("c"), nullptr);
}

TEST_F(EngineTest, LoadSceneKeepsDontDestroyOnLoadRoots) {
    SceneObject* kept = SceneObject::Create("Managers");
    SceneObject* keptChild = SceneObject::Create("Timer", kept->transform());
    SceneObject* gone = SceneObject::Create("Lobby");
    Ref<SceneObject> goneRef(gone), keptChildRef(keptChild);
    // The mark was asked for on Timer but works on Managers, so both survive the load, while
    // Lobby, which has no mark, goes.
    DontDestroyOnLoad(keptChild);  // keeps its root
    engine.LoadScene();
    EXPECT_FALSE(goneRef);
    EXPECT_TRUE(keptChildRef);
    // The same pointer is found at the same path: the kept objects are carried over, not rebuilt.
    EXPECT_EQ(SceneObject::Find("Managers/Timer"), keptChild);
    EXPECT_EQ(engine.Roots().size(), 1u);
}

TEST_F(EngineTest, ComponentsByTypeName) {
    // Both names have to be registered before they are used below: "Button" so that it can be
    // created by name, and "Widget" so that a lookup by the base name can match the Button.
    RegisterComponentType<Widget>("Widget");
    RegisterComponentType<Button>("Button");
    SceneObject* o = SceneObject::Create("o");
    Component* b = o->AddComponent("Button");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TypeName(), "Button");
    EXPECT_EQ(o->GetComponent("Widget"), b);  // a registered base matches
    EXPECT_EQ(o->GetComponent("Transform"), o->transform());
    EXPECT_EQ(o->GetComponent("Recorder"), nullptr);
    o->AddComponent<Recorder>(nullptr, "r");
    EXPECT_NE(o->GetComponent("Recorder"), nullptr);  // unregistered: by TypeName()
    EXPECT_EQ(o->GetComponents<Widget>().size(), 1u);

    // An unknown name and a second Transform are both refused with null and one error each, hence
    // two. The counts run over the whole test, so the refused removal of the transform below makes
    // it three.
    EXPECT_EQ(o->AddComponent("NoSuchType"), nullptr);
    EXPECT_EQ(o->AddComponent("Transform"), nullptr);
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 2u);
    Destroy(o->transform());
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 3u);
}

TEST_F(EngineTest, RectTransformRectFollowsParentAndAnchors) {
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    // The third argument of Create asks for a RectTransform; the checked cast proves that it took
    // effect before the test relies on it.
    auto* rr = dynamic_cast<RectTransform*>(root->transform());
    ASSERT_NE(rr, nullptr);
    rr->SetSizeDelta({1080, 1920});
    // A rect is measured from the pivot, here the centre, so it starts at minus half the size:
    // -1080/2 = -540 and -1920/2 = -960.
    EXPECT_EQ(rr->rect(), Rect(-540, -960, 1080, 1920));

    SceneObject* bar = SceneObject::Create("Bar", root->transform(), true);
    auto* br = static_cast<RectTransform*>(bar->transform());
    br->SetAnchorMin({0, 1});  // stretched along the top edge
    br->SetAnchorMax({1, 1});
    br->SetPivot({0.5f, 1});
    br->SetSizeDelta({-20, 100});
    br->SetAnchoredPosition({0, -10});
    // On a stretched axis the size delta is added to the anchor span: 1080 - 20 = 1060 wide. On y
    // the anchors coincide, so the height is the delta, 100. With the pivot at the top middle the
    // rect starts at (-530, -100).
    EXPECT_EQ(br->rect(), Rect(-530, -100, 1060, 100));
    // The anchor lies on the parent's top edge at y 960, and the anchored offset of -10 gives 950.
    ExpectNear(br->LocalPosition(), {0, 950, 0});

    // Setting the local position works back to the anchored one: 900 - 960 = -60. That offset is
    // what stays when the parent is resized: the top edge moves to 1000, so the child lands at
    // 940, and its width becomes 1000 - 20 = 980.
    br->SetLocalPosition({5, 900, 0});
    EXPECT_EQ(br->AnchoredPosition(), Vector2(5, -60));
    rr->SetSizeDelta({1000, 2000});  // the child's place follows its parent's rect
    ExpectNear(br->LocalPosition(), {5, 940, 0});
    EXPECT_FLOAT_EQ(br->rect().width, 980);
}

}  // namespace
}  // namespace rk::engine::test

namespace rk::engine::test {
namespace {

// An OnDestroy that reaches into the rest of the scene while it is torn down.
class TeardownProbe : public Component {
    RK_COMPONENT(TeardownProbe)
    std::function<void()> onDestroy;
    // Calling an empty std::function throws, so a probe without a callback has to be skipped.
    void OnDestroy() override {
        if (onDestroy) onDestroy();
    }
};

// Regression: tearing down a scene of many root objects erased them from the front of the root
// list one at a time (quadratic: 3.3 s for 200,000 roots). The order and the rules must hold.
TEST_F(EngineTest, ShutdownDestroysEveryRootInCreationOrderWithWhatOnDestroyMakes) {
    constexpr int kRoots = 2000;
    for (int i = 0; i < kRoots; ++i)
        SceneObject::Create("r" + std::to_string(i))
            ->AddComponent<Recorder>(&journal, std::to_string(i));
    // Root 0 destroys root 5 and makes a new root; root 1 moves root 7 under root 9.
    auto* first = engine.Roots()[0]->sceneObject()->AddComponent<TeardownProbe>();
    // DestroyImmediate runs r5's OnDestroy inside this callback, so "5" follows "0" directly and
    // comes before "1". Root 0's own Recorder was added before the probe and has already reported
    // by then.
    first->onDestroy = [this] {
        DestroyImmediate(SceneObject::Find("r5"));
        SceneObject::Create("late")->AddComponent<Recorder>(&journal, "late");
    };
    auto* second = engine.Roots()[1]->sceneObject()->AddComponent<TeardownProbe>();
    // r7 stops being a root while the roots are being torn down. It now has to go with r9, neither
    // skipped nor destroyed a second time.
    second->onDestroy = [] {
        SceneObject::Find("r7")->transform()->SetParent(SceneObject::Find("r9")->transform());
    };
    journal.clear();
    engine.Shutdown();

    std::vector<std::string> destroyed;
    for (const std::string& line : journal)
        if (line.ends_with(":OnDestroy")) destroyed.push_back(line.substr(0, line.find(':')));
    // The 2000 roots plus "late", the one made during the teardown.
    ASSERT_EQ(destroyed.size(), static_cast<size_t>(kRoots + 1));
    EXPECT_EQ(destroyed[0], "0");
    EXPECT_EQ(destroyed[1], "5") << "destroyed from root 0's OnDestroy";
    EXPECT_EQ(destroyed[2], "1");
    EXPECT_EQ(destroyed[3], "2");
    EXPECT_EQ(destroyed.back(), "late") << "a root made during the teardown goes last";
    std::vector<std::string> sorted = destroyed;
    // Sorting a copy puts equal names side by side, which std::unique needs to find them;
    // destroyed itself keeps its order for the checks above.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each exactly once";
    EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(EngineTest, LoadSceneOfManyRootsKeepsTheKeptOnesInOrder) {
    std::vector<Ref<SceneObject>> kept, gone;
    for (int i = 0; i < 3000; ++i) {
        SceneObject* o = SceneObject::Create("o" + std::to_string(i));
        // Picks i = 0, 1000 and 2000, so the kept roots are spread out with long runs of doomed
        // ones between them.
        if (i % 1000 == 0) {
            DontDestroyOnLoad(o);
            kept.emplace_back(o);
        } else {
            gone.emplace_back(o);
        }
    }
    engine.LoadScene();
    ASSERT_EQ(engine.Roots().size(), 3u);
    // kept was filled in creation order, so comparing index by index checks that the survivors
    // were closed up without being reordered.
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_TRUE(kept[i]);
        EXPECT_EQ(engine.Roots()[i]->sceneObject(), kept[i].Get());
    }
    for (const auto& g : gone) EXPECT_FALSE(g);
}

}  // namespace
}  // namespace rk::engine::test
