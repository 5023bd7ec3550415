/*
 * Checks the static FileUtils helpers: MD5 digests of strings and files, file sizes,
 * length-prefixed reads and writes, and a copy out of a package folder. The tests work on files
 * below the fixture's temporary folder, and several inspect the captured log to tell silent
 * refusals from logged failures. The buffer tests share one convention: the cursor is passed by
 * reference and moves past what was read, so consecutive calls walk through one buffer. The
 * round-trip test feeds the writer's bytes to the reader, which holds both sides to the same
 * layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "io/FileManager.h"
#include "io/FileStream.h"
#include "io/FileUtils.h"
#include "io/io_fixture.h"

namespace rk {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class FileUtilsTest : public test::IoTest {};

TEST_F(FileUtilsTest, StringDigests) {
    // The last row holds an accented letter as its two UTF-8 bytes, so the digest is pinned to the
    // UTF-8 form of the text.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},  // empty in, empty out: not the digest of the empty text
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"h\xc3\xa9", "33fcd01258e6ba07ef405dc9e721f3a7"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FileUtils::GetStringMD5(in), out) << in;
}

TEST_F(FileUtilsTest, FileDigests) {
    WriteFile(At("abc"), "abc");
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(At("abc")), "900150983cd24fb0d6963f7d28e17f72");
    WriteFile(At("empty"), "");
    // An empty file has the digest of zero bytes, unlike the empty string above, which gives an
    // empty result.
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(At("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    // Larger than one read chunk, so the digest crosses chunk boundaries.
    std::string big(600 * 1024 + 7, '\0');
    // The cast keeps the low byte, so the content runs 7, 138, 13 and so on. The 7 bytes beyond
    // 600 KiB leave a short last read for a chunk size that is a multiple of 8.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + 7);
    WriteFile(At("big"), big);
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(At("big")), FileUtils::GetStringMD5(big));
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(""), std::nullopt);
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(At("missing")), std::nullopt);
    // The count covers the whole test, so the successful digests and the empty path must have been
    // silent too.
    EXPECT_EQ(log.Lines().size(), 0u) << "a missing file is silent";
}

TEST_F(FileUtilsTest, UnreadableFileLogsAndGivesNone) {
    // A file that opens but fails to read (its first page is never mapped), even for root.
    const std::string unreadable = "/proc/self/mem";
    EXPECT_EQ(FileUtils::GetMD5HashFromFile(unreadable), std::nullopt);
    EXPECT_TRUE(log.Contains("GetMD5HashFromFile() fail,error:"));
    EXPECT_FALSE(FileUtils::CheckFileMD5Equal(unreadable, "900150983cd24fb0d6963f7d28e17f72"));
    // The digest that could not be computed is printed as empty text, which leaves nothing between
    // "1=" and the two blanks.
    EXPECT_TRUE(log.Contains("xxx md5 not right 1=  2==900150983cd24fb0d6963f7d28e17f72"));
}

TEST_F(FileUtilsTest, CheckFileMD5Equal) {
    WriteFile(At("abc"), "abc");
    // The expected digest is in capitals while the computed one is lower case, so the comparison
    // must ignore case.
    EXPECT_TRUE(FileUtils::CheckFileMD5Equal(At("abc"), "900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_FALSE(FileUtils::CheckFileMD5Equal("", "x"));
    EXPECT_FALSE(FileUtils::CheckFileMD5Equal(At("abc"), ""));
    // An empty path or an empty expected digest is refused before anything is logged; the
    // mismatches below do log.
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_FALSE(FileUtils::CheckFileMD5Equal(At("abc"), "00"));
    EXPECT_TRUE(log.Contains("xxx md5 not right 1=900150983cd24fb0d6963f7d28e17f72  2==00"));
    EXPECT_FALSE(FileUtils::CheckFileMD5Equal(At("missing"), "00"));
    EXPECT_TRUE(log.Contains("xxx md5 not right 1=  2==00"));
}

TEST_F(FileUtilsTest, SizeConventions) {
    WriteFile(At("five"), "12345");
    fs::create_directories(At("folder"));
    struct Case {
        std::string path;
        int64_t length, size;
    };
    // The two functions differ on a missing path and on a folder, -1 against 0, and agree on 0 for
    // an empty path.
    const Case cases[] = {
        {"", 0, 0},
        {At("missing"), -1, 0},
        {At("folder"), -1, 0},
        {At("five"), 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::GetFileLength(c.path), c.length) << c.path;
        EXPECT_EQ(FileUtils::GetFileSize(c.path), c.size) << c.path;
    }
}

// Takes ints so that numbers and character literals can share one list; each value is cut to its
// low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

TEST_F(FileUtilsTest, BufferReads) {
    // Four length bytes, lowest first, then the text: length 3 moves the cursor to 4 + 3 = 7.
    auto abc = Bytes({3, 0, 0, 0, 'a', 'b', 'c'});
    int32_t cursor = 0;
    EXPECT_EQ(FileUtils::GetBufferString(&abc, cursor), "abc");
    EXPECT_EQ(cursor, 7);
    auto empty = Bytes({0, 0, 0, 0});
    cursor = 0;
    EXPECT_EQ(FileUtils::GetBufferString(&empty, cursor), "");
    EXPECT_EQ(cursor, 4);
    cursor = 5;
    EXPECT_EQ(FileUtils::GetBufferString(static_cast<const std::vector<uint8_t>*>(nullptr), cursor),
              std::nullopt);
    EXPECT_EQ(FileUtils::GetBufferInt(static_cast<const std::vector<uint8_t>*>(nullptr), cursor),
              0);
    EXPECT_EQ(cursor, 5) << "a missing buffer leaves the cursor alone";
    // Lowest byte first and signed: four 0xff bytes read as -1, and 78 56 34 12 reads as
    // 0x12345678.
    auto ints = Bytes({0xff, 0xff, 0xff, 0xff, 0x78, 0x56, 0x34, 0x12});
    cursor = 0;
    EXPECT_EQ(FileUtils::GetBufferInt(&ints, cursor), -1);
    EXPECT_EQ(FileUtils::GetBufferInt(&ints, cursor), 0x12345678);
    EXPECT_EQ(cursor, 8);
    // The length counts raw bytes. The invalid 0xff becomes the three bytes of U+FFFD, so 2 bytes
    // in give 4 bytes out.
    auto bad = Bytes({2, 0, 0, 0, 'a', 0xff});
    cursor = 0;
    EXPECT_EQ(FileUtils::GetBufferString(&bad, cursor), "a\xEF\xBF\xBD");
}

// Outside input: every malformed buffer raises an error, never reads past the end.
TEST_F(FileUtilsTest, MalformedBuffersRaise) {
    struct Case {
        const char* what;
        std::vector<uint8_t> buffer;
        int32_t cursor;
        int32_t cursorAfter;  // where a failed string read leaves the cursor
    };
    // The length is consumed before it is checked against the remaining bytes, so a bad length
    // leaves the cursor at 4. A length that cannot itself be read leaves the cursor where it was.
    // In the last row cursor + 4 would not fit in int32_t, so the bounds check must not depend on
    // that sum.
    const Case cases[] = {
        {"length past the end", Bytes({5, 0, 0, 0, 'a'}), 0, 4},
        {"negative length", Bytes({0xff, 0xff, 0xff, 0xff, 'a'}), 0, 4},
        {"huge length", Bytes({0xff, 0xff, 0xff, 0x7f}), 0, 4},
        {"short length integer", Bytes({1, 0, 0}), 0, 0},
        {"cursor at the end", Bytes({0, 0, 0, 0}), 4, 4},
        {"negative cursor", Bytes({0, 0, 0, 0}), -1, -1},
        {"cursor near the top", Bytes({0, 0, 0, 0}), INT32_MAX - 1, INT32_MAX - 1},
    };
    for (const auto& c : cases) {
        int32_t cursor = c.cursor;
        EXPECT_THROW(FileUtils::GetBufferString(&c.buffer, cursor), std::out_of_range) << c.what;
        EXPECT_EQ(cursor, c.cursorAfter) << c.what;
    }
    auto three = Bytes({1, 2, 3});
    int32_t cursor = 0;
    EXPECT_THROW(FileUtils::GetBufferInt(&three, cursor), std::out_of_range);
    EXPECT_EQ(cursor, 0);
}

TEST_F(FileUtilsTest, WritesRoundTripThroughReads) {
    std::ostringstream out;
    // Writes to a null stream are ignored without an error.
    FileUtils::WriteInt(nullptr, 1);
    FileUtils::WriteString(nullptr, "ignored");
    FileUtils::WriteInt(&out, -2);
    FileUtils::WriteString(&out, "h\xc3\xa9llo \xe4\xb8\x96");
    FileUtils::WriteString(&out, "");
    std::string s = out.str();
    std::vector<uint8_t> buf(s.begin(), s.end());
    // The integer takes 4 bytes, the first string 4 + 10 (1 + 2 + 3 + 1 + 3), and the empty string
    // just its 4-byte prefix.
    EXPECT_EQ(buf.size(), 4u + 4u + 10u + 4u) << "the prefix counts UTF-8 bytes";
    int32_t cursor = 0;
    EXPECT_EQ(FileUtils::GetBufferInt(&buf, cursor), -2);
    EXPECT_EQ(FileUtils::GetBufferString(&buf, cursor), "h\xc3\xa9llo \xe4\xb8\x96");
    EXPECT_EQ(FileUtils::GetBufferString(&buf, cursor), "");
    EXPECT_EQ(cursor, static_cast<int32_t>(buf.size()));
}

TEST_F(FileUtilsTest, FileStreamWritesAndRefusesAfterClose) {
    {
        // Inside this block the variable fs hides the namespace alias of the same name.
        FileStream fs(At("out.bin"));
        FileUtils::WriteInt(&fs.Stream(), 7);
        FileUtils::WriteString(&fs.Stream(), "ab");
        fs.Close();
        EXPECT_THROW(fs.Stream(), std::runtime_error);
    }
    // The explicit length 10 is needed because the literal holds zero bytes: 4 for the integer, 4
    // for the prefix, 2 for the text.
    EXPECT_EQ(ReadFile(At("out.bin")), std::string("\x07\0\0\0\x02\0\0\0ab", 10));
    EXPECT_THROW(FileStream(At("no/such/dir/x")), std::runtime_error);
}

TEST_F(FileUtilsTest, CopyFromSaToPD) {
    WriteFile(At("package/data.bin"), "payload");
    WriteFile(At("package/empty.bin"), "");
    fs::create_directories(At("data"));
    FileUtils::CopyFromSaToPD(At("package/data.bin"), At("data/copy.bin"));
    EXPECT_EQ(ReadFile(At("data/copy.bin")), "payload");
    // Neither a missing nor an empty source throws, and neither leaves a target file behind.
    FileUtils::CopyFromSaToPD(At("package/missing.bin"), At("data/none.bin"));
    FileUtils::CopyFromSaToPD(At("package/empty.bin"), At("data/empty.bin"));
    EXPECT_FALSE(fs::exists(At("data/none.bin")));
    EXPECT_FALSE(fs::exists(At("data/empty.bin")));
}

}  // namespace
}  // namespace rk
