// Texts in several canvases sharing one font: a page grown by one canvas's text never leaves
// another canvas's text drawing with old texture coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

class TextAtlasCanvasesTest : public EngineTest {
protected:
    void SetUp() override {
        engine.GetScreen().SetResolution(160, 96);
        std::string error;
        font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", &error);
        ASSERT_NE(font, nullptr) << error;
    }
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }

    SceneObject* NewCanvas(int sortOrder) {
        SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
        root->AddComponent<Canvas>()->sortOrder = sortOrder;
        return root;
    }
    Text* Label(SceneObject* canvas, const char* s, Vector2 size, int fontSize) {
        SceneObject* o = SceneObject::Create("label", canvas->transform(), true);
        dynamic_cast<RectTransform*>(o->transform())->SetSizeDelta(size);
        auto* t = o->AddComponent<Text>();
        t->SetFont(font);
        t->SetText(s);
        t->SetFontSize(fontSize);
        t->SetAlignment(TextAnchor::UpperLeft);
        return t;
    }
    std::shared_ptr<Texture> RenderFrame(FrameRenderer& renderer) {
        engine.RequestRender();
        Frames(1);
        auto shot = renderer.Compose();
        if (!shot) return nullptr;
        auto copy = std::make_shared<Texture>(shot->width(), shot->height(), "copy");
        auto from = shot->Pixels();
        std::copy(from.begin(), from.end(), copy->Pixels().begin());
        return copy;
    }

    std::shared_ptr<Font> font;
};

// Regression: a page grown by a text of a canvas rebuilt later in the frame left the texts of
// canvases rebuilt earlier with old texture coordinates until the next frame (wrong glyphs).
TEST_F(TextAtlasCanvasesTest, GrowthByALaterCanvasIsSeenInTheSameFrame) {
    FrameRenderer renderer(engine);
    SceneObject* first = NewCanvas(0);
    SceneObject* second = NewCanvas(1);
    Text* small = Label(first, "xy", {150, 40}, 12);
    ASSERT_NE(RenderFrame(renderer), nullptr);
    const int side = font->texture()->width();

    // The second canvas's new text is big enough to grow the page.
    Label(second, "ABCDEFGHIJKLMNOP", {2000, 400}, 120)->transform()->SetLocalPosition(
        {0, 2000, 0});  // off screen: only its glyphs matter
    auto shot = RenderFrame(renderer);
    ASSERT_NE(shot, nullptr);
    ASSERT_GT(font->texture()->width(), side) << "the big glyphs grew the page";
    EXPECT_FALSE(small->NeedsRebuild());
    const GlyphMetrics& x = font->Glyph(U'x', 12);
    Vertex v;
    ASSERT_TRUE(small->mesh().GetVertex(0, v));
    EXPECT_EQ(v.uv.x, x.uv.xMin());
    EXPECT_EQ(v.uv.y, x.uv.yMin());

    // The same scene with the small text built afresh draws the same picture.
    small->SetVerticesDirty();
    auto fresh = RenderFrame(renderer);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->width(), shot->width());
    auto a = shot->Pixels();
    auto b = fresh->Pixels();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

// A frame that grows no page checks no canvas again and rebuilds nothing.
TEST_F(TextAtlasCanvasesTest, UnchangedFrameRebuildsNoText) {
    SceneObject* first = NewCanvas(0);
    SceneObject* second = NewCanvas(1);
    Text* a = Label(first, "steady", {150, 40}, 12);
    Text* b = Label(second, "text", {150, 40}, 12);
    Frames(2);
    const uint64_t changes = Font::AtlasChanges();
    const int ra = a->rebuildCount();
    const int rb = b->rebuildCount();
    Frames(3);
    EXPECT_EQ(Font::AtlasChanges(), changes);
    EXPECT_EQ(a->rebuildCount(), ra);
    EXPECT_EQ(b->rebuildCount(), rb);
}

}  // namespace
}  // namespace rk::engine::test
