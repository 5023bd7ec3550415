// Fonts, the markup parser, the text generator's layout and its one-quad-per-unit rule, and the
// Text graphic on a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/text/TextMarkup.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine_fixture.h"
#include "support/Golden.h"

namespace rk::engine::test {
namespace {

bool ZeroArea(const std::vector<Vertex>& v, int quad) {
    const Vertex* q = &v[size_t(quad) * 4];
    return q[0].position.x == q[2].position.x || q[0].position.y == q[2].position.y;
}

TextGenerationSettings Settings(Vector2 extents, int size = 20) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = extents;
    s.pivot = {0, 0};
    return s;
}

TEST(Font, DefaultFaceIsDejaVuAndAdvancesHinted) {
    const auto& f = Font::Default();
    ASSERT_TRUE(f->valid());
    EXPECT_EQ(f->familyName(), "DejaVu Sans");
    EXPECT_EQ(f->Glyph(U'A', 20).advance, 14.0f);
    const uint64_t loads = f->glyphLoads();
    f->Glyph(U'A', 20);
    EXPECT_EQ(f->glyphLoads(), loads);  // served from the cache
}

TEST(Font, UnreadableBytesGiveNullWithError) {
    std::string error;
    EXPECT_EQ(Font::FromBytes({1, 2, 3}, "junk", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Font::FromFile("/nonexistent/x.ttf", &error), nullptr);
}

TEST(TextGenerator, OneQuadPerUnitPlusFinal) {
    TextGenerator g;
    g.Populate("a<b>b</b>\nc\xF0\x9F\x98\x80", Settings({200, 100}));
    const std::u16string& u = g.displayed();
    ASSERT_EQ(g.vertexCount(), int(u.size() + 1) * 4);
    EXPECT_FALSE(ZeroArea(g.verts(), 0));                              // a
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(ZeroArea(g.verts(), i));  // <b>
    EXPECT_EQ(g.lineCount(), 2);
}

class TextUiTest : public EngineTest {
protected:
    void SetUp() override { engine.GetScreen().SetResolution(160, 96); }
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }

    SceneObject* Canvas_() {
        SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
        root->AddComponent<Canvas>();
        return root;
    }
    Text* Label(Transform* parent, const char* s, Vector2 pos, Vector2 size, TextAnchor anchor,
                int fontSize = 12) {
        SceneObject* o = SceneObject::Create("label", parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        auto* t = o->AddComponent<Text>();
        t->SetText(s);
        t->SetFontSize(fontSize);
        t->SetAlignment(anchor);
        return t;
    }
};

// Three labels: upper-left plain, a centred wrapped sentence, lower-right rich text (red, bold,
// italic, a bigger size) on a dark backdrop.
TEST_F(TextUiTest, GoldenSamples) {
    FrameRenderer renderer(engine);
    SceneObject* root = Canvas_();
    {
        SceneObject* bg = SceneObject::Create("bg", root->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(bg->transform());
        rt->SetSizeDelta({160, 96});
        bg->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
    }
    Label(root->transform(), "Top left", {0, 0}, {156, 92}, TextAnchor::UpperLeft);
    Label(root->transform(), "wrapped in the middle of the box", {0, 0}, {90, 60},
          TextAnchor::MiddleCenter);
    Label(root->transform(), "<color=#ff4040>red</color> <b>bold</b> <i>it</i> <size=16>B</size>",
          {0, 0}, {156, 92}, TextAnchor::LowerRight);
    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(rk::test::MatchesGolden(*shot, "text_samples"));
}

}  // namespace
}  // namespace rk::engine::test
