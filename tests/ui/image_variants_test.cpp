// The image variants and asset holders: sprite lookup by name, alpha, moved-corner sprites,
// cut-out raw images, native size, material and font lists, and the flip modifier.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ScriptSurface.h"
#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "ui/UIAssetCollections.h"
#include "ui/UIImageVariants.h"

namespace rk::test {
namespace {

using engine::Color;
using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Sprite;
using engine::Texture;
using engine::Vector2;

constexpr float kEps = 1e-4f;

// Sprites made here may share a name: nothing checks for duplicates, and the atlas test relies on
// that. Each sprite also keeps a reference to its texture, which matters wherever a test counts
// the owners of `tex`.
std::shared_ptr<Sprite> Named(const std::shared_ptr<Texture>& tex, Rect r, std::string name) {
    auto s = Sprite::Create(tex, r, {0.5f, 0.5f});
    s->name = std::move(name);
    return s;
}

// GoogleTest builds a new fixture object for each test, so the canvas and the texture are never
// carried over and a test may change or count references to them freely.
class ImageVariants : public engine::test::EngineTest {
protected:
    void SetUp() override {
        root = SceneObject::Create("canvas", nullptr, true);
        root->AddComponent<engine::Canvas>();
    }
    // The pivot sets the origin of the mesh coordinates the tests read: a 100 wide element with
    // the default centre pivot spans x from -50 to 50, while a pivot of (0, 0) makes it start at
    // 0.
    SceneObject* Element(const char* name, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        SceneObject* o = SceneObject::Create(name, root->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetPivot(pivot);
        return o;
    }
    SceneObject* root = nullptr;
    // With 64 pixels a side, a texture coordinate is the pixel position over 64, so a sprite
    // starting at pixel 16 has u = 0.25.
    std::shared_ptr<Texture> tex = std::make_shared<Texture>(64, 64);
};

TEST_F(ImageVariants, AtlasGetSpriteTakesTheFirstExactNameAndLetsGoWhenDestroyed) {
    SceneObject* holder = SceneObject::Create("atlas");
    auto* atlas = holder->AddComponent<UGUIAtlas>();
    auto first = Named(tex, {0, 0, 16, 16}, "coin");
    atlas->_atlas = tex;
    auto other = Named(tex, {32, 0, 16, 16}, "coin");
    std::weak_ptr<Sprite> otherWeak = other;
    // "Coin" stands first to show that the match is case-sensitive. `other` is moved in, leaving
    // the list as its only owner, so the weak pointer expires just when the list lets go; `first`
    // keeps a second owner in the test.
    atlas->_allSprites = {Named(tex, {16, 0, 16, 16}, "Coin"), first, std::move(other)};
    EXPECT_EQ(atlas->GetSprite("coin"), first) << "the first in list order";
    EXPECT_EQ(atlas->GetSprite("coi"), nullptr);
    EXPECT_EQ(atlas->GetSprite(""), nullptr);
    // Only the component is destroyed; its scene object stays. The checks below need the
    // references dropped at once, not at the end of a frame.
    engine::DestroyImmediate(atlas);
    EXPECT_TRUE(otherWeak.expired()) << "sprite list emptied";
    EXPECT_EQ(first.use_count(), 1);
    // Before the destruction there were five owners: the fixture, the atlas and three sprites. The
    // fixture and `first` remain.
    EXPECT_EQ(tex.use_count(), 2) << "texture dropped: only the test and its sprite hold it";
}

TEST_F(ImageVariants, UIImageSpriteNameRules) {
    SceneObject* holder = SceneObject::Create("atlas");
    auto* atlas = holder->AddComponent<UGUIAtlas>();
    auto coin = Named(tex, {0, 0, 16, 16}, "coin");
    auto star = Named(tex, {16, 0, 16, 16}, "star");
    atlas->_allSprites = {coin, star};
    auto* img = Element("img", {20, 20})->AddComponent<UIImage>();

    // The rows run in order on one image and build on each other: the last row expects "star" as
    // the stored name because the row before it stored that.
    struct Step {
        bool withAtlas;
        std::string name;
        std::shared_ptr<Sprite> shown;
        std::string stored;
        const char* why;
    };
    // A sprite is already on show before the first row, so that row proves a lookup without an
    // atlas clears the image and does not just leave it empty.
    img->SetSprite(star);
    const Step steps[] = {
        {false, "coin", nullptr, "", "no atlas: no sprite, the name is not stored"},
        {true, "coin", coin, "coin", "found"},
        {true, "missing", nullptr, "missing", "missing: none shown"},
        {true, "star", star, "star", "found again"},
        {false, "coin", nullptr, "star", "atlas gone: no sprite, the name kept"},
    };
    for (const Step& s : steps) {
        // The atlas has to be set before the name, because the name is looked up in whichever
        // atlas the image has at that moment.
        img->SetUIAtlas(s.withAtlas ? atlas : nullptr);
        img->SetSpriteName(s.name);
        EXPECT_EQ(img->sprite(), s.shown) << s.why;
        EXPECT_EQ(img->SpriteName(), s.stored) << s.why;
    }
    // The stored name again changes nothing, even though another sprite is shown meanwhile.
    img->SetUIAtlas(atlas);
    // Setting a sprite directly leaves the stored name at "star". If the next call looked the name
    // up again, the image would go back to the star.
    img->SetSprite(coin);
    img->SetSpriteName("star");
    EXPECT_EQ(img->sprite(), coin);
    // A destroyed atlas reads as none.
    engine::DestroyImmediate(holder);
    // "coin" differs from the stored "star", so this call gets past the same-name shortcut and has
    // to consult the atlas that is gone.
    img->SetSpriteName("coin");
    EXPECT_EQ(img->sprite(), nullptr);
    EXPECT_EQ(img->UIAtlas(), nullptr);
}

TEST_F(ImageVariants, AlphaWritesOnlyTheAlphaAndGreyMaterialComesAndGoes) {
    auto* img = Element("img", {20, 20})->AddComponent<UIImage>();
    img->SetColor({0.2f, 0.4f, 0.6f, 1});
    img->SetAlpha(0.5f);
    EXPECT_EQ(img->color(), Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_FLOAT_EQ(img->Alpha(), 0.5f);
    auto grey = std::make_shared<engine::Material>("UI/Default");
    img->SetGray(grey);
    EXPECT_EQ(img->material(), grey);
    img->SetGrayFallBack();
    EXPECT_EQ(img->material(), nullptr);

    auto* atlasImg = Element("a", {20, 20})->AddComponent<UIAtlasImage>();
    atlasImg->SetColor({1, 0, 0, 1});
    atlasImg->SetAlpha(0.25f);
    EXPECT_EQ(atlasImg->color(), Color(1, 0, 0, 0.25f));
}

TEST_F(ImageVariants, UIAtlasImageDrawsItsSpriteAsAMovedCornerQuad) {
    auto* img = Element("img", {100, 100})->AddComponent<UIAtlasImage>();
    img->SetSprite(Sprite::Create(tex, {16, 16, 32, 32}, {0.5f, 0.5f}));
    img->SetOffset(20, 0, 20, 0);
    img->Rebuild();
    ASSERT_EQ(img->mesh().currentVertCount(), 4);
    // The rect spans -50 to 50 and both sides move in by 20: vertex 1 goes from -50 to -30 and
    // vertex 2 from 50 to 30. The texture coordinate below still comes from the sprite's own rect,
    // 16 / 64 = 0.25.
    EXPECT_NEAR(img->mesh().vertices()[1].position.x, -30, kEps);
    EXPECT_NEAR(img->mesh().vertices()[2].position.x, 30, kEps);
    EXPECT_NEAR(img->mesh().vertices()[0].uv.x, 0.25f, kEps);
    img->SetSprite(nullptr);
    img->Rebuild();
    EXPECT_EQ(img->mesh().currentVertCount(), 0) << "no sprite, nothing drawn";
}

struct RawCase {
    // Used as the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    CutOutType type;
    int vertices;
    int indices;
};

class UIRawImageShapes : public ImageVariants, public ::testing::WithParamInterface<RawCase> {};

TEST_P(UIRawImageShapes, EachCutOutTypeBuildsItsMesh) {
    auto* raw = Element("raw", {100, 50})->AddComponent<UIRawImage>();
    raw->SetTexture(tex);
    raw->cutOutType = GetParam().type;
    raw->Rebuild();
    EXPECT_EQ(raw->mesh().currentVertCount(), GetParam().vertices);
    EXPECT_EQ(raw->mesh().currentIndexCount(), GetParam().indices);
}

// Index counts are three per triangle. The six-sided polygon has no centre vertex, so its 6
// corners give 6 - 2 = 4 triangles. The segment and side counts are the component's defaults, so
// changing a default changes these numbers.
INSTANTIATE_TEST_SUITE_P(
    Types, UIRawImageShapes,
    ::testing::Values(RawCase{"None_is_the_plain_quad", CutOutType::None, 4, 6},
                      RawCase{"RoundCorner_9_segments", CutOutType::RoundCorner, 44, 46 * 3},
                      RawCase{"Polygon_6_sides", CutOutType::Polygon, 6, 4 * 3},
                      RawCase{"RoundShape_draws_nothing", CutOutType::RoundShape, 0, 0},
                      RawCase{"Customize_quad", CutOutType::Customize, 4, 6},
                      RawCase{"outside_the_enum_is_None", CutOutType(9), 4, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageVariants, UIRawImageDefaultsAndTheUvRectOnlyForRoundCorners) {
    auto* raw = Element("raw", {100, 50})->AddComponent<UIRawImage>();
    EXPECT_EQ(raw->cutOutType, CutOutType::None);
    EXPECT_EQ(raw->sidesNumber, 6);
    EXPECT_EQ(raw->cornerSegments, 9);
    EXPECT_EQ(raw->allCornerRadius.x, 10);
    EXPECT_FLOAT_EQ(raw->width(), 100);
    EXPECT_FLOAT_EQ(raw->height(), 50);
    raw->SetUvRect({0.5f, 0.5f, 0.5f, 0.5f});
    raw->cutOutType = CutOutType::RoundCorner;
    raw->cornerSegments = 1;  // built with 2
    raw->Rebuild();
    // Two segments give 4 * (2 + 1) + 4 = 16 vertices, the same sum that gives 44 for nine. A
    // single segment left as it was would give 12.
    EXPECT_EQ(raw->mesh().currentVertCount(), 16);
    EXPECT_NEAR(raw->mesh().vertices()[6].uv.x, 0.5f, kEps) << "left edge at the uvRect's x";
    raw->cutOutType = CutOutType::Polygon;
    raw->Rebuild();
    EXPECT_NEAR(raw->mesh().vertices()[0].uv.x, 1, kEps) << "the polygon ignores the uvRect";
}

TEST_F(ImageVariants, UIETCImageNativeSizeKeepsAnchors) {
    SceneObject* o = Element("etc", {10, 10});
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    // With the anchors apart, the rect's size is the anchor span of the parent plus the size
    // delta. Writing 37 x 21 straight into the size delta would therefore come out too large; the
    // span has to be taken off first.
    rt->SetAnchorMin({0.2f, 0.2f});
    rt->SetAnchorMax({0.4f, 0.4f});
    auto* etc = o->AddComponent<UIETCImage>();
    etc->OnSetNativeSize();  // no texture: nothing
    etc->SetTexture(std::make_shared<Texture>(37, 21));
    etc->OnSetNativeSize();
    EXPECT_EQ(rt->AnchorMin(), Vector2(0.2f, 0.2f));
    EXPECT_EQ(rt->AnchorMax(), Vector2(0.4f, 0.4f));
    EXPECT_NEAR(rt->rect().width, 37, kEps);
    EXPECT_NEAR(rt->rect().height, 21, kEps);
    auto mat = std::make_shared<engine::Material>("UI/Default");
    etc->ChangeMaterial(mat);
    EXPECT_EQ(etc->material(), mat);
}

// An index outside the list gives null and an error line, never a read past the end.
TEST_F(ImageVariants, CollectionsOutOfRangeGiveNullAndAnErrorLine) {
    SceneObject* o = SceneObject::Create("lists");
    auto* mats = o->AddComponent<UIMaterialCollection>();
    auto* fonts = o->AddComponent<UIFontCollection>();
    auto m = std::make_shared<engine::Material>("UI/Default");
    auto f = std::make_shared<engine::Font>("Arial");
    mats->m_Materials = {m};
    fonts->m_Fonts = {f};
    EXPECT_EQ(mats->GetMaterialAt(0), m);
    EXPECT_EQ(fonts->GetFontAt(0), f);
    // Starts the count afresh, so the six errors expected below are exactly three bad indices
    // times two lists.
    log.Clear();
    // In a list of one, -1 and 1 are the nearest values on either side of the only valid index.
    for (int index : {-1, 1, 1 << 30}) {
        EXPECT_EQ(mats->GetMaterialAt(index), nullptr);
        EXPECT_EQ(fonts->GetFontAt(index), nullptr);
    }
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Error), 6u);
    EXPECT_TRUE(log.Contains("GetMaterialAt: index 1 is outside the list of 1"));
    EXPECT_TRUE(log.Contains("GetFontAt: index -1"));
}

struct FlipCase {
    bool h, v;
    // Mirroring about the centre (20, 10) maps x to 40 - x and y to 20 - y, so the corner (0, 0)
    // goes to (40, 0), (0, 20) or (40, 20).
    Vector2 firstVertex;  // where the quad's bottom-left corner ends up
};

class Flippable : public ImageVariants, public ::testing::WithParamInterface<FlipCase> {};

// The rect is 40 x 20 with its pivot at the lower left: (0, 0)..(40, 20), centre (20, 10).
TEST_P(Flippable, MirrorsAboutTheRectCentre) {
    // The pivot is deliberately away from the centre: a flip about the pivot would leave the
    // corner at (0, 0) and fail.
    SceneObject* o = Element("flip", {40, 20}, {0, 0});
    auto* raw = o->AddComponent<engine::RawImage>();
    auto* flip = o->AddComponent<UIFlippable>();
    // Clears the dirty flag left from creation, so that the check after the setters sees only what
    // they caused.
    raw->Rebuild();
    flip->SetHorizontal(GetParam().h);
    flip->SetVertical(GetParam().v);
    // Setting false on an axis that is already false may or may not mark the graphic dirty; the
    // test accepts both.
    EXPECT_TRUE(raw->IsDirty() || (!GetParam().h && !GetParam().v));
    raw->Rebuild();
    const auto& v0 = raw->mesh().vertices()[0];
    EXPECT_NEAR(v0.position.x, GetParam().firstVertex.x, kEps);
    EXPECT_NEAR(v0.position.y, GetParam().firstVertex.y, kEps);
    EXPECT_NEAR(v0.uv.x, 0, kEps) << "texture coordinates stay";
    EXPECT_NEAR(v0.uv.y, 0, kEps);
}

// No name generator is given, so the cases are numbered from 0 in this order: a failure in case 2
// is the vertical flip alone.
INSTANTIATE_TEST_SUITE_P(Axes, Flippable,
                         ::testing::Values(FlipCase{false, false, {0, 0}},
                                           FlipCase{true, false, {40, 0}},
                                           FlipCase{false, true, {0, 20}},
                                           FlipCase{true, true, {40, 20}}));

TEST_F(ImageVariants, DisabledFlippableLeavesTheMeshAlone) {
    SceneObject* o = Element("flip", {40, 20}, {0, 0});
    auto* raw = o->AddComponent<engine::RawImage>();
    auto* flip = o->AddComponent<UIFlippable>();
    flip->SetHorizontal(true);
    flip->SetEnabled(false);
    EXPECT_TRUE(raw->IsDirty()) << "disabling rebuilds";
    raw->Rebuild();
    // The horizontal flag is still set; were the modifier applied, this vertex would be at x = 40.
    EXPECT_NEAR(raw->mesh().vertices()[0].position.x, 0, kEps);
}

TEST_F(ImageVariants, EveryTypeIsCreatableByName) {
    // Must come before the loop, since adding a component by its name works only for registered
    // types.
    ScriptRegistry();  // registers the type names
    for (const char* name : {"UIImage", "UIAtlasImage", "UIRawImage", "UIETCImage", "UGUIAtlas",
                             "UIMaterialCollection", "UIFontCollection", "UIFlippable"}) {
        SceneObject* o = Element(name, {10, 10});
        engine::Component* c = o->AddComponent(name);
        // A fatal check, because the next line dereferences the component; the first type that is
        // missing ends the test and the later names are not tried.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->TypeName(), name);
        EXPECT_EQ(o->GetComponent(name), c);
    }
}

}  // namespace
}  // namespace rk::test
