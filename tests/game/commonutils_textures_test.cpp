// The texture and asset members of CommonUtils: sprites, render textures, the bilinear rescale
// and the bundle manifest.
#include <gtest/gtest.h>

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleFormat.h"
#include "game/CommonUtils.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::Texture;

// Copies the characters without a terminating zero, so an asset's size is the text's length.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(CommonUtilsTextures, SpriteCoversTheWholeTexture) {
    auto tex = std::make_shared<Texture>(40, 20);
    auto sprite = CommonUtils::CreateSprite(tex, 0.5f, 0.25f);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture(), tex);
    EXPECT_EQ(sprite->rect(), engine::Rect(0, 0, 40, 20));
    // The pivot goes in as a fraction of the size and is kept in pixels: 0.5 * 40 = 20 and 0.25 *
    // 20 = 5. A null texture gives a null sprite and not an error.
    EXPECT_EQ(sprite->pivot(), engine::Vector2(20, 5));
    EXPECT_EQ(CommonUtils::CreateSprite(nullptr, 0.5f, 0.5f), nullptr);
}

TEST(CommonUtilsTextures, RenderTextures) {
    auto rt = CommonUtils::CreateRenderTexture(64, 32, 16, true);
    EXPECT_EQ(rt->width(), 64);
    EXPECT_EQ(rt->depth(), 16);
    EXPECT_TRUE(rt->useMipMap);
    auto page = CommonUtils::CreateDyanmicAtlasRenderTexture(128, 128, 0,
                                                             engine::RenderTextureFormat::ARGB32);
    // The page is already created when it is returned, so it can be read at once, and its pixels
    // start cleared to 0.
    EXPECT_TRUE(page->IsCreated());
    EXPECT_FALSE(page->useMipMap);
    EXPECT_EQ(page->filterMode, engine::FilterMode::Bilinear);
    EXPECT_EQ(page->wrapMode, engine::WrapMode::Clamp);
    EXPECT_EQ(page->renderFormat(), engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(page->GetPixel(5, 5), 0u) << "transparent black";
}

// Pixel (x, y) of the result is the bilinear sample of the source at (x / w, y / h): doubling a
// black | white pair gives black, black, half, white.
TEST(CommonUtilsTextures, ScaleTextureSamplesBilinearly) {
    auto source = std::make_shared<Texture>(2, 1);
    source->SetPixel(0, 0, 0x000000ff);
    source->SetPixel(1, 0, 0xffffffff);
    source->format = engine::TextureFormat::ARGB32;
    auto scaled = CommonUtils::ScaleTexture(source, 4, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->format, engine::TextureFormat::ARGB32);
    // Red is the top byte and alpha the lowest. Measured from pixel centres, result x falls on
    // source position x / 4 * 2 - 0.5: -0.5 is clamped to black, 0 is black, 0.5 is halfway at
    // about 128, and 1 is white. The tolerance of 1 covers the rounding of 127.5.
    const int want[] = {0, 0, 128, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(int(scaled->GetPixel(x, 0) >> 24), want[x], 1) << x;
    EXPECT_EQ(scaled->GetPixel(2, 0) & 0xff, 0xffu) << "alpha stays opaque";
    LogCapture log;
    // A width of 0 or a missing source gives null, so callers must check the result before using
    // it.
    EXPECT_EQ(CommonUtils::ScaleTexture(source, 0, 4), nullptr);
    EXPECT_EQ(CommonUtils::ScaleTexture(nullptr, 4, 4), nullptr);
}

TEST(CommonUtilsTextures, LoadManifestFindsTheBundlesManifest) {
    using engine::bundle::AssetType;
    // Each bundle name maps to the list of bundles it depends on directly.
    const std::string json = R"({"bundles": {"ui": ["common"], "common": []}})";
    // The second row names its manifest "deps" and puts a text asset before it, so it can be found
    // only by its type and not by its name or position.
    const struct {
        const char* what;
        std::vector<engine::bundle::Input> assets;
        bool found;
    } cases[] = {
        {"by its usual name", {{"AssetBundleManifest", AssetType::Manifest, Bytes(json)}}, true},
        {"the first manifest entry otherwise",
         {{"readme", AssetType::Text, Bytes("x")}, {"deps", AssetType::Manifest, Bytes(json)}},
         true},
        {"a bundle without one", {{"readme", AssetType::Text, Bytes("x")}}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        // The bundle is written and opened in memory, so the real format is read back without a
        // file on disk.
        auto bundle = engine::Bundle::Open(
            engine::MemoryByteSource(engine::bundle::Write(c.assets, {})), "test.ab", 0, &error);
        ASSERT_NE(bundle, nullptr) << error;
        // A fresh capture for each row keeps one row's message from satisfying the check of
        // another.
        LogCapture log;
        auto manifest = CommonUtils::LoadManifest(bundle);
        EXPECT_EQ(manifest != nullptr, c.found) << c.what;
        if (manifest) {
            EXPECT_EQ(manifest->GetDirectDependencies("ui"), std::vector<std::string>{"common"});
        } else {
            EXPECT_TRUE(log.Contains("holds no manifest")) << c.what;
        }
    }
    LogCapture log;
    EXPECT_EQ(CommonUtils::LoadManifest(nullptr), nullptr);
}

}  // namespace
}  // namespace rk::test
