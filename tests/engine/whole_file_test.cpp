// The one whole-content reader: what a file or a sized source holds, whatever its size says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/WholeFile.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

// Byte i holds (7i + 1) mod 256, so the content starts 1, 8, 15 and repeats only after 256 bytes.
// Within a period no two bytes are equal, so a read that drops, doubles or shifts part of the data
// gives a mismatch unless the shift is a multiple of 256.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

// A source of `actual` bytes given out at most `step` at a time.
ReadSome Source(const std::vector<uint8_t>& bytes, size_t step, size_t& pos) {
    // The content and the position are held by reference and must outlive the returned reader; the
    // caller can see how far it got through pos.
    return [&bytes, step, &pos](std::span<uint8_t> into) {
        // Because pos never passes the size, the subtraction cannot wrap. At the end it gives 0,
        // and a return of 0 is how the reader says there is no more.
        size_t n = std::min({step, into.size(), bytes.size() - pos});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), n, into.begin());
        pos += n;
        return n;
    };
}

TEST(WholeFile, ASourceIsReadWholeWhateverItsExpectedSizeSays) {
    struct Case {
        const char* what;
        size_t actual, expected, step;
        uint64_t trustUpTo;
    };
    const size_t kBig = 3 << 20;  // past the zeroing step
    // Each row sets what the source really holds against what it claims. With 777 bytes a call,
    // 100000 bytes take 129 reads, so a partly filled buffer must not count as the end. The last
    // row claims 2^40 bytes for a content of 10, which must not be reserved up front.
    const Case cases[] = {
        {"empty", 0, 0, 4096, UINT64_MAX},
        {"as expected", kBig, kBig, 1 << 20, UINT64_MAX},
        {"short reads", 100000, 100000, 777, UINT64_MAX},
        {"shorter than expected", 1000, 5000, 4096, UINT64_MAX},
        {"longer than expected", kBig, 1000, 1 << 16, UINT64_MAX},
        {"no size known", 300000, 0, 1 << 16, UINT64_MAX},
        {"a claimed size past what is trusted", 200000, 200000, 1 << 16, 1024},
        {"a claimed size far past the content", 10, uint64_t(1) << 40, 4096, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = Pattern(c.actual);
        size_t pos = 0;
        EXPECT_EQ(ReadWhole(c.expected, Source(bytes, c.step, pos), c.trustUpTo), bytes);
    }
}

TEST(WholeFile, FilesAreReadWholeAndFailuresNameThePath) {
    test::TempDir t;
    const auto path = t.Path() / "f.bin";
    test::WriteBytes(path, Pattern(70000));
    EXPECT_EQ(ReadWholeFile(path.string()), Pattern(70000));
    // The same path is written again with nothing, so the earlier 70000 bytes must not show up in
    // the result.
    test::WriteBytes(path, {});
    EXPECT_TRUE(ReadWholeFile(path.string()).empty());
    // A file whose length reads 0 while it has content.
    EXPECT_FALSE(ReadWholeFile("/proc/self/status").empty());

    const auto missing = (t.Path() / "missing").string();
    try {
        ReadWholeFile(missing);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    try {
        // On Linux a folder can be opened for reading and fails only when read, so this covers a
        // different failure from the missing path above.
        ReadWholeFile(t.Path().string());
        ADD_FAILURE() << "no error for a folder";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
    }
}

}  // namespace
}  // namespace rk::engine
