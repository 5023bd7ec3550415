// Texture requests of the request facility: a PNG body becomes a texture; anything else throws.
#include <gtest/gtest.h>

#include "engine/web/WebRequest.h"
#include "support/AssetFixture.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

// Sends texture requests for file URLs and checks when the decoded texture can be read. A request
// must be made by the texture factory, sent and done before its texture is available; a load or
// decode failure surfaces as an exception from the accessor, not from the send.
TEST(TextureRequest, APngAtAFileUriDecodesIntoANamedTexture) {
    rk::test::TempDir dir;
    auto png = rk::test::GradientPng(6, 2);
    rk::test::WriteFile(dir.Path() / "my img.png", std::string(png.begin(), png.end()));
    // The file name holds a space while the URL holds %20, so the load works only if the path is
    // percent-decoded. The texture's name keeps the encoded URL as given.
    std::string url = "file://" + (dir.Path() / "my%20img.png").string();
    auto r = WebRequest::GetTexture(url);
    EXPECT_TRUE(r->isTextureRequest());
    EXPECT_THROW(r->texture(), std::runtime_error);  // not sent
    r->Send();
    ASSERT_TRUE(r->isDone());
    auto tex = r->texture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 6);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->name(), url);
    EXPECT_EQ(r->texture(), tex);  // decoded once
}

TEST(TextureRequest, FailedRequestsAndUndecodableBodiesThrow) {
    rk::test::TempDir dir;
    rk::test::WriteFile(dir.Path() / "text.png", "plain text, not an image");
    for (const std::string file : {"missing.png", "text.png"}) {
        auto r = WebRequest::GetTexture("file://" + (dir.Path() / file).string());
        r->Send();
        ASSERT_TRUE(r->isDone());
        // Both requests count as done, so being done does not mean a texture exists.
        EXPECT_THROW(r->texture(), std::runtime_error) << file;
    }
    auto plain = WebRequest::Get("file://" + (dir.Path() / "text.png").string());
    plain->Send();
    EXPECT_THROW(plain->texture(), std::runtime_error);  // not a texture request
}

}  // namespace
}  // namespace rk::engine
