// PNG encode / decode and textures saved as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "support/AssetFixture.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

using rk::test::GradientPng;

// A PNG written chunk by chunk, independently of libpng's writer.
std::vector<uint8_t> HandPng(int w, int h, uint8_t colorType, const std::vector<uint8_t>& rows,
                             const std::vector<uint8_t>& palette = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(uint32_t(data.size()));
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {uint32_t(w), uint32_t(h)})
        for (int i = 3; i >= 0; --i) ihdr.push_back(uint8_t(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
    chunk("IHDR", ihdr);
    if (!palette.empty()) chunk("PLTE", palette);
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, rows.data(), uLong(rows.size()));
    z.resize(size);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

TEST(Png, EncodeThenDecodeGivesThePixelsBack) {
    auto png = GradientPng(5, 3);
    auto tex = DecodePng(png);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 5);
    EXPECT_EQ(tex->height(), 3);
    EXPECT_EQ(tex->GetPixel(0, 0), 0x000000ffu);
    EXPECT_EQ(tex->GetPixel(4, 2), 0x040206ffu);
    EXPECT_EQ(tex->GetPixel(5, 0), 0u);  // outside
}

TEST(Png, GreyAndPaletteImagesDecodeToRgba) {
    // Grey 2 x 1: one filter byte per row, then the samples.
    auto grey = DecodePng(HandPng(2, 1, 0, {0, 0x10, 0xf0}));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetPixel(0, 0), 0x101010ffu);
    EXPECT_EQ(grey->GetPixel(1, 0), 0xf0f0f0ffu);
    auto pal = DecodePng(HandPng(2, 1, 3, {0, 1, 0}, {255, 0, 0, 0, 0, 255}));
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->GetPixel(0, 0), 0x0000ffffu);
    EXPECT_EQ(pal->GetPixel(1, 0), 0xff0000ffu);
}

TEST(Png, UndecodableBytesGiveNoneWithAReason) {
    auto good = GradientPng(8, 8);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"not a png", rk::test::Bytes("GIF89a not a png at all")},
        {"signature only", {good.begin(), good.begin() + 8}},
        {"truncated", {good.begin(), good.begin() + long(good.size() / 2)}},
    };
    auto damaged = good;
    damaged[40] ^= 0xff;  // inside the image data: checksum or inflate failure
    cases.push_back({"damaged", damaged});
    // A header claiming 100000 x 100000 pixels is refused before any allocation.
    cases.push_back({"huge", HandPng(100000, 100000, 6, {0})});
    // So is one within the size limit whose image data is far too small to fill it.
    cases.push_back({"lying", HandPng(8192, 8192, 6, std::vector<uint8_t>(4096, 0))});
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(DecodePng(bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(Png, AHeaderClaimingMoreThanItsDataCanHoldFailsBeforeDecoding) {
    std::string error;
    EXPECT_FALSE(DecodePng(HandPng(8192, 8192, 6, std::vector<uint8_t>(4096, 0)), &error));
    EXPECT_NE(error.find("too little image data"), std::string::npos) << error;
}

TEST(Png, ALargeImageThatCompressesToAlmostNothingStillDecodes) {
    // Uniform rows compress near deflate's best ratio: the data check must let them through.
    for (uint8_t colorType : {uint8_t(0), uint8_t(6)}) {
        const int w = 1536, h = 1536;  // just over the size that is checked
        const size_t row = 1 + size_t(w) * (colorType == 6 ? 4 : 1);
        auto png = HandPng(w, h, colorType, std::vector<uint8_t>(row * h, 0));
        auto tex = DecodePng(png);
        ASSERT_TRUE(tex) << int(colorType) << ", " << png.size() << " bytes";
        EXPECT_EQ(tex->width(), w);
        EXPECT_EQ(tex->GetPixel(w - 1, h - 1), colorType == 6 ? 0u : 0x000000ffu);
    }
}

TEST(Png, EncodeRefusesPixelsThatDoNotMatchTheSize) {
    std::vector<uint8_t> rgba(4 * 4 * 4 - 1);
    EXPECT_THROW(EncodePng(4, 4, rgba), std::invalid_argument);
    EXPECT_THROW(EncodePng(0, 4, {}), std::invalid_argument);
}

// Regression: Texture(65536, 65536) failed with a bare std::bad_alloc instead of naming the limit.
TEST(Texture, SizesBeyondTheLimitAreRefusedWithTheReason) {
    struct Case {
        int width, height;
        bool refused;
    };
    const Case cases[] = {
        {65536, 65536, true},
        {Texture::kMaxSide + 1, 1, true},
        {1, Texture::kMaxSide + 1, true},
        {Texture::kMaxSide, Texture::kMaxSide, true},  // 256 Mi pixels: over the total
        {2048, 2048, false},
        {Texture::kMaxSide, 2, false},
        {-5, 70000, true},
        {-5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        if (!c.refused) {
            Texture t(c.width, c.height);
            EXPECT_EQ(t.Pixels().size(), size_t(std::max(c.width, 0)) * std::max(c.height, 0) * 4);
            continue;
        }
        try {
            Texture t(c.width, c.height);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("is beyond the limit of 16384 pixels per side"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(Texture(70000, 1, std::vector<uint8_t>(70000 * 4)), std::invalid_argument);
    // A PNG wider than a texture can be is refused by the decoder with its reason.
    std::string why;
    EXPECT_FALSE(DecodePng(
        HandPng(Texture::kMaxSide + 1, 1, 0, std::vector<uint8_t>(Texture::kMaxSide + 2, 0)),
        &why));
    EXPECT_NE(why.find("PNG image too large: 16385 x 1"), std::string::npos) << why;
}

TEST(Texture, SaveAsPngWritesAFileThatDecodesToTheSameTexture) {
    rk::test::TempDir dir;
    Texture tex(3, 2, "t");
    tex.SetPixel(2, 1, 0x11223344u);
    std::string path = (dir.Path() / "t.png").string();
    ASSERT_TRUE(tex.SaveAsPng(path));
    auto file = rk::test::ReadFile(path);
    auto back = DecodePng(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPixel(2, 1), 0x11223344u);
    EXPECT_TRUE(std::equal(back->Pixels().begin(), back->Pixels().end(), tex.Pixels().begin()));

    std::string error;
    EXPECT_FALSE(tex.SaveAsPng((dir.Path() / "missing" / "t.png").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Texture().SaveAsPng(path));  // an empty texture has nothing to write
}

}  // namespace
}  // namespace rk::engine
