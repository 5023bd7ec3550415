/*
 * Compares a texture with a stored picture and returns a gtest result whose message carries the
 * measurements. Update mode returns before any comparison. After that a missing golden, one that
 * does not decode and a size mismatch each end the check early, so only pictures of equal size
 * reach the pixel loop. That loop counts the bad pixels and paints the diff in the same pass, and
 * the count then decides whether pictures are saved or old ones removed.
 */
#pragma once
// Golden-image checks: a picture is compared with tests/golden/NAME.png, channel by channel,
// within a small tolerance. On a mismatch the actual picture and a diff (red where a pixel is
// off, the golden dimmed elsewhere) are written to golden-out/ under the test's working folder.
// REELKIT_UPDATE_GOLDENS=1 rewrites the golden instead; look at it before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "support/TestSupport.h"

namespace rk::test {

// The path lies in the source tree, not the working folder, so an update changes the golden kept
// beside the tests.
inline std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(RK_TEST_SOURCE_DIR) / "golden" / (name + ".png");
}

inline ::testing::AssertionResult MatchesGolden(const engine::Texture& actual,
                                                const std::string& name, int tolerance = 2) {
    const std::filesystem::path golden = GoldenPath(name);
    const char* update = std::getenv("REELKIT_UPDATE_GOLDENS");
    // Only the exact text "1" switches to rewriting. A run in this mode passes whatever the
    // picture looks like, as long as it can be saved.
    if (update && std::string(update) == "1") {
        std::string error;
        if (!actual.SaveAsPng(golden.string(), &error))
            return ::testing::AssertionFailure() << "cannot rewrite " << golden << ": " << error;
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    const std::filesystem::path outDir = std::filesystem::current_path() / "golden-out";
    std::filesystem::create_directories(outDir);
    const std::filesystem::path actualPath = outDir / (name + ".actual.png");
    const std::filesystem::path diffPath = outDir / (name + ".diff.png");
    if (!std::filesystem::exists(golden)) {
        actual.SaveAsPng(actualPath.string());
        return ::testing::AssertionFailure()
               << "no golden " << golden << " (actual written to " << actualPath
               << "; REELKIT_UPDATE_GOLDENS=1 makes it)";
    }
    std::string error;
    auto expected = engine::DecodePng(ReadBytes(golden), &error);
    if (!expected) return ::testing::AssertionFailure() << golden << ": " << error;
    // The loop below is bounded by the actual picture alone and indexes both buffers, so unequal
    // sizes must not get past here.
    if (expected->width() != actual.width() || expected->height() != actual.height()) {
        actual.SaveAsPng(actualPath.string());
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width() << "x" << actual.height() << ", golden "
               << expected->width() << "x" << expected->height() << " (actual: " << actualPath
               << ")";
    }
    engine::Texture diff(actual.width(), actual.height());
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    auto a = actual.Pixels();
    auto e = expected->Pixels();
    auto d = diff.Pixels();
    for (size_t p = 0; p < a.size(); p += 4) {
        int off = 0;
        // The largest difference of the four channels, alpha included, decides. With tolerance 2,
        // 200 against 198 passes and 200 against 197 is off.
        for (int c = 0; c < 4; ++c) off = std::max(off, std::abs(int(a[p + c]) - int(e[p + c])));
        worst = std::max(worst, off);
        if (off > tolerance) {
            // Only the first bad pixel sets the position. At width 10, p = 92 is pixel 23, so x 3
            // in row 2.
            if (bad++ == 0) {
                firstX = int(p / 4) % actual.width();
                firstY = int(p / 4) / actual.width();
            }
            d[p] = 255;
            d[p + 1] = d[p + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) d[p + c] = uint8_t(e[p + c] / 4);
        }
        // The diff is opaque throughout, so a pixel that differs only in alpha still shows red.
        d[p + 3] = 255;
    }
    if (bad == 0) {
        // With an error code, remove does not throw, so a file that cannot be deleted leaves the
        // pass standing.
        std::error_code ec;  // pictures of an earlier failure no longer apply
        std::filesystem::remove(actualPath, ec);
        std::filesystem::remove(diffPath, ec);
        return ::testing::AssertionSuccess();
    }
    actual.SaveAsPng(actualPath.string());
    diff.SaveAsPng(diffPath.string());
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels differ by more than " << tolerance << " (worst "
           << worst << ", first at stored x " << firstX << " row " << firstY << "); actual "
           << actualPath << ", diff " << diffPath;
}

}  // namespace rk::test
