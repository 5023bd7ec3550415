// The atlas-backed images: binding, answers in both modes, shared and released references,
// refusals, the cut-out shapes, and the packing kinds' start-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ScriptSurface.h"
#include "assets/DynamicAtlas.h"
#include "assets/DynamicAtlasManager.h"
#include "assets/PackingAtlas.h"
#include "assets/atlas_fixture.h"
#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/ui/Canvas.h"
#include "ui/AtlasBackedImages.h"

namespace rk::test {
namespace {

using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using G = DynamicAtlasGroup;

// The elements find their atlases through the manager set in SetUp, so they share atlases within
// one test and start with none in the next.
class AtlasImages : public engine::test::EngineTest {
protected:
    void SetUp() override {
        SetAtlasImageManager(&manager);
        root = SceneObject::Create("canvas", nullptr, true);
        root->AddComponent<engine::Canvas>();
    }
    // The manager is a member and goes away with the fixture, so the global pointer to it has to
    // be cleared first.
    void TearDown() override { SetAtlasImageManager(nullptr); }

    // Sizes the rect to 40 x 30 before the component is added; the mesh and width checks of the
    // cut-out test count on that size.
    template <class T>
    T* Element(const char* name) {
        SceneObject* o = SceneObject::Create(name, root->transform(), true);
        dynamic_cast<RectTransform*>(o->transform())->SetSizeDelta({40, 30});
        return o->AddComponent<T>();
    }

    DynamicAtlasManager manager;
    SceneObject* root = nullptr;
    // Two sizes and colours, so a test can tell which picture an element or a page shows.
    std::shared_ptr<engine::Texture> red = Solid(20, 10, 0xff0000ff);
    std::shared_ptr<engine::Texture> green = Solid(12, 12, 0x00ff00ff);
};

// The first SetGroup binds the atlas and later ones are ignored, since an element that moved to
// another atlas would leave its reference behind in the old one.
TEST_F(AtlasImages, SetGroupBindsOnceAndKeepsTheFirstGroup) {
    auto* img = Element<UIDynamicRawImage>("img");
    EXPECT_EQ(img->GetGroup(), G::Size_2048) << "default";
    img->SetGroup(G::Size_2048);
    img->SetGroup(G::Size_1024);
    EXPECT_EQ(img->GetGroup(), G::Size_2048);
    EXPECT_EQ(img->m_Atlas, manager.GetDynamicAtlas(G::Size_2048));
    EXPECT_EQ(manager.DynamicAtlases().size(), 1u) << "the second call asked for nothing";

    // The sprite kind keeps two values: mGroup as authored, still the default 2048, and the bound
    // group that GetGroup() gives after binding.
    auto* sprite = Element<UIDynamicImage>("sprite");
    sprite->SetGroup(G::Size_512);
    sprite->SetGroup(G::Size_256);
    EXPECT_EQ(sprite->GetGroup(), G::Size_512);
    EXPECT_EQ(sprite->mGroup, G::Size_2048) << "the authored value stays";
}

// With copying off, the page is reached through its material, so the element's own texture has to
// go: the green one set first must end up null.
TEST_F(AtlasImages, BlitModeAnswerTakesThePageMaterialAndTheRect) {
    CopyModeSwitch mode(false);
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetTexture(green);
    img->SetGroup(G::Size_256);
    int calls = 0;
    img->OnSetTexture("a", red, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(img->texture(), nullptr) << "its own texture is dropped";
    EXPECT_EQ(img->material(), img->m_Atlas->materialList()[0]);
    EXPECT_EQ(img->uvRect(), img->m_Atlas->Find("a")->rect);
    EXPECT_EQ(img->beSetToPath, "a");
    EXPECT_TRUE(bool(img->onCallBack)) << "the callback is kept";
}

// With copying on, the page is an ordinary texture and is set directly; the rect within it is
// found the same way as in blit mode.
TEST_F(AtlasImages, CopyModeAnswerTakesThePageTexture) {
    CopyModeSwitch mode(true);
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetGroup(G::Size_256);
    img->OnSetTexture("a", red, nullptr);
    EXPECT_EQ(img->texture(), img->m_Atlas->tex2DList()[0]);
    EXPECT_EQ(img->uvRect(), img->m_Atlas->Find("a")->rect);
}

// The atlas counts holders per path: the count goes 1, 2 as both ask, then 1, and the entry goes
// when it reaches 0. The two elements share one rectangle, so freeing it early would leave the
// other showing whatever is packed there next.
TEST_F(AtlasImages, SharedPathIsFreedOnlyAfterBothDispose) {
    auto* one = Element<UIDynamicRawImage>("one");
    auto* two = Element<UIDynamicRawImage>("two");
    one->SetGroup(G::Size_256);
    two->SetGroup(G::Size_256);
    one->OnSetTexture("shared", red, nullptr);
    two->OnSetTexture("shared", red, nullptr);
    auto atlas = one->m_Atlas;
    EXPECT_EQ(one->uvRect(), two->uvRect()) << "one rectangle";
    EXPECT_EQ(atlas->Find("shared")->referenceCount, 2);
    one->OnDispose();
    ASSERT_NE(atlas->Find("shared"), nullptr);
    EXPECT_EQ(atlas->Find("shared")->referenceCount, 1);
    EXPECT_EQ(one->beSetToPath, "");
    EXPECT_FALSE(bool(one->onCallBack));
    two->OnDispose();
    EXPECT_EQ(atlas->Find("shared"), nullptr);
    // OnDispose cleared the path the first time, so a second call has nothing to release and
    // cannot take the count below zero.
    one->OnDispose();  // again: nothing left to give back
    EXPECT_EQ(atlas->ImageCount(), 0u);
}

// A second OnSetTexture used to leave the first path referenced until the atlas was cleared.
TEST_F(AtlasImages, SecondOnSetTextureReleasesTheFirstPathsReference) {
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetGroup(G::Size_256);
    img->OnSetTexture("a", red, nullptr);
    img->OnSetTexture("b", green, nullptr);
    auto atlas = img->m_Atlas;
    EXPECT_EQ(atlas->Find("a"), nullptr) << "the first path's area went back";
    ASSERT_NE(atlas->Find("b"), nullptr);
    // Asking for the held path again must neither add a second reference nor free the entry in
    // between: the count stays 1 and one OnDispose empties the atlas.
    img->OnSetTexture("b", green, nullptr);
    EXPECT_EQ(atlas->Find("b")->referenceCount, 1) << "the same path again holds one reference";
    img->OnDispose();
    EXPECT_EQ(atlas->ImageCount(), 0u);
}

// A callback that destroys its own element must not leave the element's code running on
// freed memory, and the reference given up for the new path still goes back.
TEST_F(AtlasImages, CallbackThatDestroysItsElementIsNoCrash) {
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetGroup(G::Size_256);
    // Fetched before the callback runs, because `img` dangles afterwards and must not be used to
    // reach the atlas.
    auto atlas = img->m_Atlas;
    img->OnSetTexture("a", red, nullptr);
    // The element dies in the middle of its own OnSetTexture. The release of "a" must still
    // happen, without touching any member after the callback.
    img->OnSetTexture("b", green, [&] { engine::DestroyImmediate(img->sceneObject()); });
    EXPECT_EQ(atlas->Find("a"), nullptr);
    ASSERT_NE(atlas->Find("b"), nullptr);
}

// A callback that asks again from inside the answer keeps one reference, not two.
TEST_F(AtlasImages, CallbackThatAsksAgainKeepsOneReference) {
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetGroup(G::Size_256);
    auto atlas = img->m_Atlas;
    img->OnSetTexture("a", red, nullptr);
    bool again = true;
    img->OnSetTexture("b", green, [&] {
        // std::exchange lets the inner request happen only once. It runs while the outer
        // OnSetTexture for "b" is still on the stack.
        if (std::exchange(again, false)) img->OnSetTexture("c", red, nullptr);
    });
    // The inner request for "c" replaces "b" just as "b" replaced "a". When the outer call resumes
    // it must not take "b" up again, so only "c" is left.
    EXPECT_EQ(atlas->Find("a"), nullptr);
    EXPECT_EQ(atlas->Find("b"), nullptr);
    ASSERT_NE(atlas->Find("c"), nullptr);
    img->OnDispose();
    EXPECT_EQ(atlas->ImageCount(), 0u);
}

// OnSetTexture before SetGroup had no atlas to ask; it now logs and answers with a refusal.
TEST_F(AtlasImages, OnSetTextureBeforeSetGroupLogsAndRefuses) {
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetTexture(green);
    // Starts from a rect that is not zero, so the zero rect below shows that the refusal cleared
    // it and did not merely leave a default.
    img->SetUvRect({0.1f, 0.1f, 0.5f, 0.5f});
    int calls = 0;
    img->OnSetTexture("a", red, [&] { ++calls; });
    EXPECT_EQ(calls, 1) << "the callback still runs";
    EXPECT_EQ(img->material(), nullptr);
    EXPECT_EQ(img->uvRect(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("UIDynamicRawImage.OnSetTexture: no atlas bound")) << "an error line";
    img->OnDispose();  // nothing held, nothing to release

    auto* sprite = Element<UIDynamicImage>("sprite");
    calls = 0;
    sprite->OnSetTexture("a", red, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("UIDynamicImage.OnSetTexture: no atlas bound"));
}

// A refused request takes no reference, so disposing afterwards must not take away the
// reference another element holds for the same path.
TEST_F(AtlasImages, RefusedRequestThenDisposeLeavesOtherHoldersAlone) {
    auto* holder = Element<UIDynamicRawImage>("holder");
    auto* refused = Element<UIDynamicRawImage>("refused");
    holder->SetGroup(G::Size_256);
    // The same group means the same atlas, so both elements would count on one entry for "a".
    refused->SetGroup(G::Size_256);
    holder->OnSetTexture("a", red, nullptr);
    int calls = 0;
    // A null texture is refused even though "a" is already packed by the holder, and the callback
    // still runs so that the caller is not left waiting.
    refused->OnSetTexture("a", nullptr, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(refused->material(), nullptr);
    EXPECT_EQ(refused->uvRect(), Rect(0, 0, 0, 0));
    // The refused element holds no path, so this must release nothing: had it kept "a", the
    // holder's count would drop from 1 to 0 and its picture would be freed.
    refused->OnDispose();
    ASSERT_NE(holder->m_Atlas->Find("a"), nullptr);
    EXPECT_EQ(holder->m_Atlas->Find("a")->referenceCount, 1);
    auto* big = Element<UIDynamicRawImage>("big");
    big->SetGroup(G::Size_256);
    // 300 pixels do not fit a page 256 wide.
    big->OnSetTexture("big", Solid(300, 10, 0xffffffff), nullptr);
    EXPECT_EQ(big->uvRect(), Rect(0, 0, 0, 0)) << "larger than the page: refused";
}

TEST_F(AtlasImages, CutOutShapesOfTheDynamicRawImage) {
    auto* img = Element<UIDynamicRawImage>("img");
    img->SetGroup(G::Size_256);
    img->OnSetTexture("a", red, nullptr);
    // Vertex count per shape with the default settings. None and Customize are plain quads of 4,
    // and RoundShape draws nothing here.
    struct Case {
        CutOutType type;
        int vertices;
    } cases[] = {{CutOutType::None, 4},
                 {CutOutType::RoundCorner, 44},
                 {CutOutType::Polygon, 6},
                 {CutOutType::RoundShape, 0},
                 {CutOutType::Customize, 4}};
    for (const Case& c : cases) {
        img->cutOutType = c.type;
        // Setting the shape or the corner radii only stores the value; the mesh follows at the
        // next Rebuild.
        img->Rebuild();
        EXPECT_EQ(img->mesh().currentVertCount(), c.vertices) << int(c.type);
    }
    img->cutOutType = CutOutType::RoundCorner;
    img->allCornerRadius = {5, 5, 5, 5};
    img->Rebuild();
    const Rect uv = img->uvRect();
    // Vertices carry coordinates inside the atlas rect, not 0 to 1 over the whole page; otherwise
    // the shape would show the neighbouring pictures.
    EXPECT_NEAR(img->mesh().vertices()[6].uv.x, uv.x, 1e-5f) << "the answer's rect is mapped";
    img->SetOffset(10, 0, 10, 0);
    img->cutOutType = CutOutType::Customize;
    img->Rebuild();
    // The rect is 40 wide around its centre, so its left edge is at -20; moved in by 10 it comes
    // to -10. The width and height below still give the full rect, not the cut shape.
    EXPECT_NEAR(img->mesh().vertices()[1].position.x, -10, 1e-4f);
    EXPECT_FLOAT_EQ(img->width(), 40);
    EXPECT_FLOAT_EQ(img->height(), 30);
}

// This kind shows a sprite, which needs a page texture, and in blit mode there is none to cut it
// from. The request is still answered, and the element goes on showing its own sprite.
TEST_F(AtlasImages, DynamicImageGetsNoPictureWhileTheCopySwitchIsOff) {
    CopyModeSwitch mode(false);
    auto* img = Element<UIDynamicImage>("img");
    auto own = engine::Sprite::Create(green, {0, 0, 12, 12}, {0.5f, 0.5f});
    img->SetSprite(own);
    img->SetGroup(G::Size_256);
    int calls = 0;
    img->OnSetTexture("a", red, [&] { ++calls; });
    EXPECT_EQ(img->sprite(), own) << "no page sprite in blit mode";
    EXPECT_EQ(calls, 1);
    // Differs from UIDynamicRawImage, which keeps its callback until OnDispose.
    EXPECT_FALSE(bool(img->onCallBack)) << "cleared after it ran";
    img->OnDispose();
    EXPECT_EQ(img->m_Atlas->ImageCount(), 0u) << "whatever reference the request took went back";
}

TEST_F(AtlasImages, DynamicImageInCopyModeShowsASpriteOfThePage) {
    CopyModeSwitch mode(true);
    auto* img = Element<UIDynamicImage>("img");
    // The 50 pixels per unit is an unusual value, so the check below can tell that it was carried
    // over from this sprite to the page's one.
    img->SetSprite(engine::Sprite::Create(green, {0, 0, 12, 12}, {0.25f, 0.5f}, 50));
    img->SetCurrentPath("pic");
    // A sprite and a path are what it needs to pack its own picture; this is asked before a group
    // is bound.
    ASSERT_TRUE(img->CanPreDoImage());
    img->SetGroup(G::Size_256);
    // Switched off first, so that the check on ActiveSelf() below proves SetPreImage switched it
    // on.
    img->sceneObject()->SetActive(false);
    img->SetPreImage();
    ASSERT_NE(img->sprite(), nullptr);
    EXPECT_EQ(img->sprite()->texture(), img->m_Atlas->tex2DList()[0]);
    const Rect r = img->m_Atlas->Find("pic")->rect;
    // The atlas gives its rect as fractions of the page, the sprite in pixels, hence the factor
    // 256, the page's side: a fraction of 0.25 would be 64 pixels.
    EXPECT_NEAR(img->sprite()->rect().width, r.width * 256, 1e-3f);
    EXPECT_FLOAT_EQ(img->sprite()->pixelsPerUnit(), 50) << "taken from the default sprite";
    EXPECT_TRUE(img->sceneObject()->ActiveSelf()) << "activated";
    img->OnDispose();
    EXPECT_EQ(img->currentPath(), "");
    EXPECT_EQ(img->m_Atlas->ImageCount(), 0u);
}

// Packing at start needs both a texture and a path. Each element lacks one of them, so nothing may
// be packed and the authored look must stay.
TEST_F(AtlasImages, PackingRawImageWithoutTextureOrPathKeepsItsOwnLook) {
    auto* none = Element<UIPackingRawImage>("none");
    none->SetCurrentPath("p");
    auto* noPath = Element<UIPackingRawImage>("noPath");
    noPath->SetTexture(red);
    // Components get their Start in the first frame, so texture and path have to be set before it.
    Frames(1);  // Start
    EXPECT_EQ(none->m_Atlas, nullptr) << "nothing authored: not even bound";
    EXPECT_EQ(noPath->texture(), red);
    EXPECT_EQ(noPath->material(), nullptr);
    EXPECT_EQ(noPath->uvRect(), Rect(0, 0, 1, 1));
    EXPECT_TRUE(manager.GetPackingAtlas(G::Size_1024)->ImageCount() == 0);
}

TEST_F(AtlasImages, PackingRawImagePacksItsAuthoredTextureAtStart) {
    CopyModeSwitch mode(false);
    auto* img = Element<UIPackingRawImage>("img");
    img->SetTexture(red);
    img->SetCurrentPath("ui/red.png");
    Frames(1);
    ASSERT_NE(img->m_Atlas, nullptr);
    EXPECT_EQ(img->m_Atlas, manager.GetPackingAtlas(G::Size_1024)) << "default group 1024";
    EXPECT_EQ(img->texture(), nullptr);
    EXPECT_EQ(img->material(), img->m_Atlas->materialList()[0]);
    EXPECT_EQ(img->uvRect(), img->m_Atlas->Find("ui/red.png")->rect);

    // A later picture goes through SetImage, which also renames the object after the path and
    // shows it.
    img->SetImage("ui/green.png", green, nullptr);
    EXPECT_EQ(img->sceneObject()->Name(), "ui/green.png");
    EXPECT_TRUE(img->isSetImage);
    EXPECT_TRUE(img->sceneObject()->ActiveSelf()) << "the answer shows it again";
    EXPECT_EQ(img->uvRect(), img->m_Atlas->Find("ui/green.png")->rect);
    img->OnDispose();
    EXPECT_EQ(img->currentPath(), "");
    EXPECT_FALSE(img->isSetImage);
    // OnDispose resets the element only. Unlike the dynamic atlases, no reference is given back
    // and the picture stays for the next user.
    EXPECT_NE(img->m_Atlas->Find("ui/green.png"), nullptr) << "packing atlases keep images";
}

// The texture is 2000 wide and a page of the default group only 1024. A refusal clears material
// and rect yet still activates the object, as an answer does.
TEST_F(AtlasImages, PackingRawImageRefusalClearsAndStillShows) {
    auto* img = Element<UIPackingRawImage>("img");
    img->SetImage("huge", Solid(2000, 4, 0xffffffff), nullptr);
    EXPECT_EQ(img->material(), nullptr);
    EXPECT_EQ(img->uvRect(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(img->sceneObject()->ActiveSelf());
}

// Where the dynamic sprite kind keeps its own picture in blit mode, this one switches its object
// off and packs nothing; the authored sprite is kept in defaultSprite.
TEST_F(AtlasImages, PackingImageHidesWhileTheCopySwitchIsOff) {
    CopyModeSwitch mode(false);
    auto* img = Element<UIPackingImage>("img");
    img->SetSprite(engine::Sprite::Create(red, {0, 0, 20, 10}, {0.5f, 0.5f}));
    img->SetCurrentPath("ui/red.png");
    Frames(1);
    EXPECT_FALSE(img->sceneObject()->ActiveSelf());
    EXPECT_NE(img->defaultSprite, nullptr);
    EXPECT_EQ(manager.GetPackingAtlas(G::Size_2048)->ImageCount(), 0u);
}

TEST_F(AtlasImages, PackingImageInCopyModeShowsThePageSprite) {
    CopyModeSwitch mode(true);
    auto* img = Element<UIPackingImage>("img");
    img->SetSprite(engine::Sprite::Create(red, {0, 0, 20, 10}, {0.5f, 0.5f}));
    img->SetCurrentPath("ui/red.png");
    Frames(1);
    ASSERT_NE(img->m_Atlas, nullptr);
    EXPECT_TRUE(img->sceneObject()->ActiveSelf());
    EXPECT_EQ(img->sprite()->texture(), img->m_Atlas->tex2DList()[0]);
    // Sprite rects count y from the bottom, stored rows from the top, so the row is turned round
    // with 2048 - 1 - y. The extra 1 on each axis steps inside the picture, off its edge: a rect
    // at y = 0 is read at row 2046.
    EXPECT_EQ(img->sprite()->texture()->GetPixel(int(img->sprite()->rect().x) + 1,
                                                 2048 - 1 - int(img->sprite()->rect().y) - 1),
              0xff0000ffu)
        << "the page holds the picture under the sprite";
}

TEST_F(AtlasImages, EveryTypeIsCreatableByName) {
    // Has to come before AddComponent by name, which can only find types that are registered.
    ScriptRegistry();  // registers the type names
    for (const char* name :
         {"UIDynamicRawImage", "UIDynamicImage", "UIPackingRawImage", "UIPackingImage"}) {
        SceneObject* o = SceneObject::Create(name, root->transform(), true);
        engine::Component* c = o->AddComponent(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->TypeName(), name);
    }
}

}  // namespace
}  // namespace rk::test
