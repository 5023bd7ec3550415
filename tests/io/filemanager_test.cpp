/*
 * Runs file operations in a scratch directory and checks both the result they return and what is
 * on disk afterwards. At turns a relative name into a path in that directory, WriteFile and
 * ReadFile prepare and inspect files, and Shape folds a result into a short text such as "none",
 * "false+message" or "true bytes" for comparison. Depending on the operation, bad input shows up
 * as a result, an empty optional or an exception, and the tests fix which one it is. Steps within
 * a test often build on files left by earlier steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "io/FileManager.h"
#include "io/io_fixture.h"
#include "support/ZipFixture.h"

namespace rk {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Shape;
using test::WriteFile;

// Adds nothing to IoTest; it gives these tests their own suite name.
class FileManagerTest : public test::IoTest {};

// An empty path gives no result at all, a missing file gives a failed one, and a present file
// gives success with content. The two readers differ on a missing file: the text reader still
// attaches an empty text, so its caller can use Text() without checking for it.
TEST_F(FileManagerTest, ReadsGiveTheThreeOutcomes) {
    // The length is passed explicitly because the first byte is zero, and a string built from the
    // bare literal would end there and be empty.
    WriteFile(At("a.bin"), std::string("\x00\x01\x02", 3));
    fs::create_directories(At("folder"));
    struct Case {
        const char* what;
        // The call is stored and not made while the table is built; it runs when the loop invokes
        // it.
        std::function<FileRecord()> op;
        const char* shape;
    };
    const Case cases[] = {
        {"bytes, empty path", [] { return FileManager::ReadAllBytes(""); }, "none"},
        {"bytes, missing", [&] { return FileManager::ReadAllBytes(At("nope")); }, "false"},
        {"bytes, a folder", [&] { return FileManager::ReadAllBytes(At("folder")); }, "false"},
        {"bytes, present", [&] { return FileManager::ReadAllBytes(At("a.bin")); }, "true bytes"},
        {"text, empty path", [] { return FileManager::ReadAllText(""); }, "none"},
        {"text, missing", [&] { return FileManager::ReadAllText(At("nope")); }, "false text"},
        {"text, present", [&] { return FileManager::ReadAllText(At("a.bin")); }, "true text"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(c.op()), c.shape) << c.what;
    EXPECT_EQ(*FileManager::ReadAllBytes(At("a.bin"))->Bytes(), B(std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(*FileManager::ReadAllText(At("nope"))->Text(), "") << "an empty text, never nothing";
}

// The byte order mark selects the decoding and is left out of the text. The UTF-32 mark FF FE 00
// 00 begins with the UTF-16 mark FF FE, so the longer one has to be tried first, or the text would
// come back with stray zero characters. Without a mark the bytes are read as UTF-8, and an invalid
// byte becomes U+FFFD, written EF BF BD.
TEST_F(FileManagerTest, ReadAllTextNormalisesBackslashesAndHonoursByteOrderMarks) {
    fs::create_directories(At("sub"));
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain \xc3\xa9", "plain \xc3\xa9"},         {"\xEF\xBB\xBFwith mark", "with mark"},
        {std::string("\xFF\xFEh\0i\0", 6), "hi"},     {std::string("\xFE\xFF\0h\0i", 6), "hi"},
        {std::string("\xFF\xFE\0\0h\0\0\0", 8), "h"}, {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        WriteFile(At("sub/t.txt"), c.bytes);
        // This names the file just written, with backslashes in place of slashes, so the read
        // succeeds only if the separators are converted.
        std::string back = dir.Str() + "\\sub\\t.txt";
        auto r = FileManager::ReadAllText(back);
        ASSERT_EQ(Shape(r), "true text");
        EXPECT_EQ(*r->Text(), c.text);
    }
}

// The kinds of "nothing to write" are kept apart. A null buffer fails and leaves the file alone,
// an empty text gives no result and creates no file, but an empty buffer is valid data and
// truncates the file to zero bytes.
TEST_F(FileManagerTest, WriteAllBytesForms) {
    WriteFile(At("keep.txt"), "old");
    std::vector<uint8_t> data = B("0123456789");
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("keep.txt"), nullptr)), "false");
    EXPECT_EQ(ReadFile(At("keep.txt")), "old") << "a missing buffer touches nothing";
    EXPECT_EQ(Shape(FileManager::WriteAllBytes("", &data)), "false");
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("t.txt"), std::string())), "none");
    EXPECT_FALSE(fs::exists(At("t.txt"))) << "an empty text writes nothing";
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("t.txt"), std::string("hi"))), "true");
    EXPECT_EQ(ReadFile(At("t.txt")), "hi");
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("all"), &data)), "true");
    EXPECT_EQ(ReadFile(At("all")), "0123456789");
    std::vector<uint8_t> empty;
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("all"), &empty)), "true");
    EXPECT_EQ(ReadFile(At("all")), "");
    // The arguments are start and length, not start and end: 3 bytes from index 2 are "234".
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("range"), &data, 2, 3)), "true");
    EXPECT_EQ(ReadFile(At("range")), "234");
    // Writing bytes does not create missing parent folders.
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("no/parent/x"), &data)), "false+message");
}

// Regression: a range outside the buffer must fail before the file is truncated.
TEST_F(FileManagerTest, BadRangeLeavesTheFileIntact) {
    std::vector<uint8_t> data = B("abc");
    // The buffer has 3 bytes. The range {2, 2} would end at 4, and {4, 0} starts past the end,
    // which is refused even though it asks for no bytes. For {1, INT32_MAX} the sum of both
    // numbers overflows 32 bits, so a check that adds them in that type could let it through.
    const std::pair<int32_t, int32_t> ranges[] = {{-1, 1}, {0, -1},        {2, 2},
                                                  {4, 0},  {1, INT32_MAX}, {INT32_MAX, 1}};
    for (auto [from, length] : ranges) {
        // The content is written anew for each range, so one row that damages the file cannot
        // affect the next.
        WriteFile(At("keep"), "precious");
        EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("keep"), &data, from, length)),
                  "false+message")
            << from << "," << length;
        EXPECT_EQ(ReadFile(At("keep")), "precious");
    }
    // A start equal to the size with length 0 is the last valid range and writes an empty file.
    EXPECT_EQ(Shape(FileManager::WriteAllBytes(At("edge"), &data, 3, 0)), "true");
}

// Passing an encoding changes more than the bytes: without one the missing folders are created,
// with one the call fails and creates nothing, even when the encoding is the same UTF-8.
TEST_F(FileManagerTest, WriteAllTextCreatesFoldersOnlyWithoutAnEncoding) {
    EXPECT_EQ(Shape(FileManager::WriteAllText("", "x")), "none");
    EXPECT_EQ(Shape(FileManager::WriteAllText(At("x"), "")), "none");
    EXPECT_EQ(Shape(FileManager::WriteAllText(At("made/here/t.txt"), "h\xc3\xa9")), "true");
    EXPECT_EQ(ReadFile(At("made/here/t.txt")), "h\xc3\xa9") << "UTF-8 without a mark";
    EXPECT_EQ(Shape(FileManager::WriteAllText(At("missing/t.txt"), "x", TextEncoding::Utf8)),
              "false+message");
    EXPECT_FALSE(fs::exists(At("missing")));
    struct Case {
        TextEncoding enc;
        std::string bytes;
    };
    // The sample is "h" followed by U+00E9. ASCII cannot hold the second character and writes "?",
    // while Latin-1 stores it as the single byte E9. The explicit lengths keep the zero bytes: 6
    // is a 2-byte mark plus two 2-byte units, and 12 is a 4-byte mark plus two 4-byte units.
    const Case cases[] = {
        {TextEncoding::Utf8, "h\xc3\xa9"},
        {TextEncoding::Utf8Bom, "\xEF\xBB\xBFh\xc3\xa9"},
        {TextEncoding::Utf16LE, std::string("\xFF\xFEh\0\xe9\0", 6)},
        {TextEncoding::Utf16BE, std::string("\xFE\xFF\0h\0\xe9", 6)},
        {TextEncoding::Utf32LE, std::string("\xFF\xFE\0\0h\0\0\0\xe9\0\0\0", 12)},
        {TextEncoding::Ascii, "h?"},
        {TextEncoding::Latin1, "h\xe9"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Shape(FileManager::WriteAllText(At("e.txt"), "h\xc3\xa9", c.enc)), "true");
        EXPECT_EQ(ReadFile(At("e.txt")), c.bytes) << static_cast<int>(c.enc);
        // ASCII has already lost the character, and the lone Latin-1 byte E9 is not valid UTF-8,
        // so neither can be read back. Plain UTF-8 has no mark either but is what the reader
        // assumes.
        if (c.enc != TextEncoding::Ascii && c.enc != TextEncoding::Latin1) {
            EXPECT_EQ(*FileManager::ReadAllText(At("e.txt"))->Text(), "h\xc3\xa9")
                << "reads back through its mark";
        }
    }
}

// Creating a folder that exists and deleting something that is missing both count as success, so
// these calls can be repeated. An empty path gives "false" from CreateDirectory and DeleteFile but
// no result from DeleteDirectory.
TEST_F(FileManagerTest, FoldersAndDeletions) {
    EXPECT_EQ(Shape(FileManager::CreateDirectory("")), "false");
    EXPECT_EQ(Shape(FileManager::CreateDirectory(At("a/b/c"))), "true");
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    EXPECT_EQ(Shape(FileManager::CreateDirectory(At("a/b/c"))), "true");
    // A plain file standing where a parent folder is needed makes the creation fail.
    WriteFile(At("blocker"), "x");
    EXPECT_EQ(Shape(FileManager::CreateDirectory(At("blocker/sub"))), "false+message");

    EXPECT_EQ(Shape(FileManager::DeleteFile("")), "false");
    EXPECT_EQ(Shape(FileManager::DeleteFile(At("missing"))), "true");
    EXPECT_EQ(Shape(FileManager::DeleteFile(At("blocker"))), "true");
    EXPECT_FALSE(fs::exists(At("blocker")));
    EXPECT_EQ(Shape(FileManager::DeleteFile(At("a"))), "false+message") << "not a file";
    EXPECT_TRUE(fs::exists(At("a")));

    EXPECT_EQ(Shape(FileManager::DeleteDirectory("")), "none");
    EXPECT_EQ(Shape(FileManager::DeleteDirectory(At("missing"))), "true");
    // The file three levels down shows that the deletion is recursive and does not need an empty
    // folder.
    WriteFile(At("a/b/c/f.txt"), "x");
    EXPECT_EQ(Shape(FileManager::DeleteDirectory(At("a"))), "true");
    EXPECT_FALSE(fs::exists(At("a")));
}

// The CreateIfNot calls return whether the target was already there, so false means that it has
// just been created, not that the call failed. Failures are thrown, and a missing parent folder is
// one of them for FileCreateIfNot.
TEST_F(FileManagerTest, CreationTestsAndTheirErrors) {
    EXPECT_FALSE(FileManager::FileExist(""));
    EXPECT_FALSE(FileManager::DirectoryExist(""));
    EXPECT_THROW(FileManager::FileCreateIfNot(""), std::exception);
    EXPECT_THROW(FileManager::FileCreateIfNot(At("no/parent")), std::exception);
    EXPECT_FALSE(FileManager::FileCreateIfNot(At("new")));
    EXPECT_TRUE(FileManager::FileExist(At("new")));
    EXPECT_TRUE(FileManager::FileCreateIfNot(At("new")));
    EXPECT_THROW(FileManager::DirectoryCreateIfNot(""), std::exception);
    EXPECT_FALSE(FileManager::DirectoryCreateIfNot(At("d/e")));
    EXPECT_TRUE(FileManager::DirectoryCreateIfNot(At("d/e")));
    EXPECT_TRUE(FileManager::DirectoryExist(At("d/e")));
    EXPECT_FALSE(FileManager::FileExist(At("d/e")));
    // Unlike the CreateIfNot calls, this one must accept an empty path without throwing. With a
    // real path it creates the folders above the file but not the file.
    FileManager::CheckFileAndCreateDirWhenNeeded("");
    FileManager::CheckFileAndCreateDirWhenNeeded(At("x/y/file.txt"));
    EXPECT_TRUE(fs::is_directory(At("x/y")));
    EXPECT_FALSE(fs::exists(At("x/y/file.txt")));
}

// CopyFile replaces an existing target and creates missing folders on the way to a new one. The
// source has to be checked before those folders are made, or a missing source would leave an empty
// "made" behind.
TEST_F(FileManagerTest, CopyFile) {
    WriteFile(At("src.txt"), "new");
    WriteFile(At("dst/t.txt"), "old");
    EXPECT_EQ(Shape(FileManager::CopyFile("", At("x"))), "none");
    EXPECT_EQ(Shape(FileManager::CopyFile(At("src.txt"), "")), "none");
    EXPECT_EQ(Shape(FileManager::CopyFile(At("missing"), At("made/t.txt"))), "false");
    EXPECT_FALSE(fs::exists(At("made"))) << "a missing source creates nothing";
    EXPECT_EQ(Shape(FileManager::CopyFile(At("src.txt"), At("dst/t.txt"))), "true");
    EXPECT_EQ(ReadFile(At("dst/t.txt")), "new");
    EXPECT_EQ(Shape(FileManager::CopyFile(At("src.txt"), At("deep/er/t.txt"))), "true");
    EXPECT_EQ(ReadFile(At("deep/er/t.txt")), "new");
}

// Regression: the target was deleted before the copy, so a copy that failed lost it. The copy is
// staged beside the target; a folder in the staging place makes that step fail here.
TEST_F(FileManagerTest, AFailedCopyKeepsTheOldTarget) {
    WriteFile(At("src.txt"), "new");
    WriteFile(At("dst.txt"), "old");
    // The name must match the one CopyFile uses for staging, the target's path plus ".copying".
    // The file inside keeps the folder from being empty, so a simple remove could not clear it out
    // of the way.
    WriteFile(At("dst.txt.copying/blocker"), "x");
    auto r = FileManager::CopyFile(At("src.txt"), At("dst.txt"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->state);
    EXPECT_FALSE(r->message.empty());
    EXPECT_EQ(ReadFile(At("dst.txt")), "old");
    // With the obstacle gone the same copy succeeds, which shows that the failure came from the
    // staging step alone.
    fs::remove_all(At("dst.txt.copying"));
    EXPECT_EQ(Shape(FileManager::CopyFile(At("src.txt"), At("dst.txt"))), "true");
    EXPECT_EQ(ReadFile(At("dst.txt")), "new");
    EXPECT_FALSE(fs::exists(At("dst.txt.copying"))) << "nothing left beside the target";
}

// Regression: copying or renaming a file onto itself deleted it before the copy.
TEST_F(FileManagerTest, CopyOrRenameOntoItselfKeepsTheFile) {
    WriteFile(At("self.txt"), "keep me");
    // The two paths differ as text but name the same file, so comparing the strings would not
    // notice it.
    EXPECT_EQ(Shape(FileManager::CopyFile(At("self.txt"), At("./self.txt"))), "true");
    EXPECT_EQ(ReadFile(At("self.txt")), "keep me");
    FileManager::FileRename(At("self.txt"), At("self.txt"));
    EXPECT_EQ(ReadFile(At("self.txt")), "keep me");
}

// FileRename returns nothing that is checked here, so success and failure are read from the disk.
// The source may be deleted only after the copy has succeeded.
TEST_F(FileManagerTest, FileRenameCopiesThenDeletes) {
    WriteFile(At("a.txt"), "a");
    FileManager::FileRename(At("a.txt"), At("sub/b.txt"));
    EXPECT_FALSE(fs::exists(At("a.txt")));
    EXPECT_EQ(ReadFile(At("sub/b.txt")), "a");
    FileManager::FileRename(At("missing"), At("c.txt"));
    EXPECT_FALSE(fs::exists(At("c.txt")));
    // A copy that fails keeps the source.
    WriteFile(At("a.txt"), "a");
    // A plain file is put where the target's parent folder would have to be, so that folder cannot
    // be created and the copy fails.
    WriteFile(At("file"), "f");
    FileManager::FileRename(At("a.txt"), At("file/below"));
    EXPECT_EQ(ReadFile(At("a.txt")), "a");
}

// FileMove refuses an existing target and leaves both files as they were, where CopyFile would
// overwrite it. It does create missing parent folders. A missing source is an error with a
// message, while CopyFile reports a plain "false".
TEST_F(FileManagerTest, FileMove) {
    WriteFile(At("a.txt"), "a");
    WriteFile(At("b.txt"), "b");
    EXPECT_EQ(Shape(FileManager::FileMove("", At("x"))), "false");
    EXPECT_EQ(Shape(FileManager::FileMove(At("a.txt"), "")), "false");
    EXPECT_EQ(Shape(FileManager::FileMove(At("a.txt"), At("b.txt"))), "false+message");
    EXPECT_EQ(ReadFile(At("a.txt")), "a");
    EXPECT_EQ(ReadFile(At("b.txt")), "b");
    EXPECT_EQ(Shape(FileManager::FileMove(At("a.txt"), At("new/dir/a.txt"))), "true");
    EXPECT_FALSE(fs::exists(At("a.txt")));
    EXPECT_EQ(ReadFile(At("new/dir/a.txt")), "a");
    EXPECT_EQ(Shape(FileManager::FileMove(At("missing"), At("m.txt"))), "false+message");
}

// The copy merges into the target: files with the same name are replaced, and files found only in
// the target stay.
TEST_F(FileManagerTest, CopyDirectory) {
    WriteFile(At("from/one.txt"), "1");
    WriteFile(At("from/sub/two.txt"), "2");
    WriteFile(At("from/sub/deeper/three.txt"), "3");
    WriteFile(At("to/one.txt"), "old");
    WriteFile(At("to/extra.txt"), "kept");
    EXPECT_EQ(Shape(FileManager::CopyDirectory("", At("to"))), "none");
    EXPECT_EQ(Shape(FileManager::CopyDirectory(At("from"), "")), "none");
    EXPECT_EQ(Shape(FileManager::CopyDirectory(At("from"), At("to"))), "true");
    EXPECT_EQ(ReadFile(At("to/one.txt")), "1");
    EXPECT_EQ(ReadFile(At("to/sub/two.txt")), "2");
    EXPECT_EQ(ReadFile(At("to/sub/deeper/three.txt")), "3");
    EXPECT_EQ(ReadFile(At("to/extra.txt")), "kept");
    // A missing source is not an error here: the target folder is created, stays empty, and the
    // result is success.
    EXPECT_EQ(Shape(FileManager::CopyDirectory(At("nothing"), At("empty/target"))), "true");
    EXPECT_TRUE(fs::is_directory(At("empty/target")));
    EXPECT_TRUE(fs::is_empty(At("empty/target")));
}

// Regression: a target inside the source copied itself without end; the source as its own
// target deleted each file before copying it.
TEST_F(FileManagerTest, CopyDirectoryIntoItself) {
    WriteFile(At("tree/f.txt"), "f");
    // The target lies inside the source, so a walk over the source would keep finding its own
    // output. The copy is refused with a message.
    EXPECT_EQ(Shape(FileManager::CopyDirectory(At("tree"), At("tree/inner"))), "false+message");
    EXPECT_FALSE(fs::exists(At("tree/inner/inner")));
    // The trailing slash makes the text differ while the folder is the same. Copying a folder onto
    // itself is a success that changes nothing.
    EXPECT_EQ(Shape(FileManager::CopyDirectory(At("tree"), At("tree/"))), "true");
    EXPECT_EQ(ReadFile(At("tree/f.txt")), "f");
}

// The folder itself remains and only its content goes. A missing folder is created, parents
// included, and an empty path counts as success. A plain file in its place gives false and a log
// line with the path and the error.
TEST_F(FileManagerTest, ClearDirectory) {
    EXPECT_TRUE(FileManager::ClearDirectory(""));
    EXPECT_TRUE(FileManager::ClearDirectory(At("fresh/one")));
    EXPECT_TRUE(fs::is_directory(At("fresh/one")));
    WriteFile(At("full/a/b.txt"), "x");
    EXPECT_TRUE(FileManager::ClearDirectory(At("full")));
    EXPECT_TRUE(fs::is_empty(At("full")));
    WriteFile(At("plain"), "x");
    EXPECT_FALSE(FileManager::ClearDirectory(At("plain")));
    EXPECT_TRUE(log.Contains("SafeClearDir failed! path = " + At("plain") + " with err = "));
}

// The recursive listings give a folder's own entries first, sorted by name, and then go into its
// subfolders in turn. That is why "b/c" comes after "b", "d" and "e", and why "b/c/y.txt" comes
// before "d/w.txt". GetDirectoryChildren puts folders ahead of files.
TEST_F(FileManagerTest, Listings) {
    for (const char* f : {"top.txt", "top.png", "b/x.txt", "b/c/y.txt", "b/c/z.dat", "d/w.txt"})
        WriteFile(At(std::string("root/") + f), "");
    fs::create_directories(At("root/e"));
    std::string root = At("root");
    using L = std::vector<std::string>;
    // The list is taken by value, so the names are prefixed in a copy. The results are compared as
    // root, a slash and the relative name.
    auto full = [&](L names) {
        for (auto& n : names) n = root + "/" + n;
        return names;
    };
    // The pattern is matched against file names at every depth, not just in the root. In the next
    // check "?" stands for exactly one character, which "z.dat" satisfies.
    EXPECT_EQ(FileManager::GetSpecifyFilesInFolder(root, "*.txt"),
              full({"top.txt", "b/x.txt", "b/c/y.txt", "d/w.txt"}));
    EXPECT_EQ(FileManager::GetSpecifyFilesInFolder(root, "?.dat"), full({"b/c/z.dat"}));
    // The pattern search answers nullopt for an empty path as well as an absent one.
    // GetAllFilesInFolder keeps them apart: absent gives nullopt, empty throws.
    EXPECT_EQ(FileManager::GetSpecifyFilesInFolder(std::string(), "*"), std::nullopt);
    EXPECT_EQ(FileManager::GetSpecifyFilesInFolder(std::nullopt, "*"), std::nullopt);
    EXPECT_EQ(FileManager::GetAllFilesInFolder(root),
              full({"top.png", "top.txt", "b/x.txt", "b/c/y.txt", "b/c/z.dat", "d/w.txt"}));
    EXPECT_EQ(FileManager::GetFilesInFolder(root), full({"top.png", "top.txt"}));
    EXPECT_EQ(FileManager::GetFilesInFolder(root + "/"), full({"top.png", "top.txt"}))
        << "no doubled separator";
    EXPECT_EQ(FileManager::GetAllDirsInFolder(root), full({"b", "d", "e", "b/c"}));
    EXPECT_EQ(FileManager::GetDirsInFolder(root), full({"b", "d", "e"}));
    EXPECT_EQ(FileManager::GetDirectoryChildren(root), full({"b", "d", "e", "top.png", "top.txt"}));
    EXPECT_EQ(FileManager::GetAllFilesInFolder(std::nullopt), std::nullopt);
    EXPECT_THROW(FileManager::GetAllFilesInFolder(std::string()), std::exception)
        << "a given but empty path is an error";
    EXPECT_THROW(FileManager::GetFilesInFolder(At("missing")), std::exception);
    EXPECT_THROW(FileManager::GetDirectoryChildren(At("missing")), std::exception);
}

// An empty path has length 0, while a missing file throws, so 0 does not tell that a file exists.
TEST_F(FileManagerTest, InformationOperations) {
    WriteFile(At("five"), "12345");
    EXPECT_EQ(FileManager::GetLength(""), 0);
    EXPECT_EQ(FileManager::GetLength(At("five")), 5);
    EXPECT_THROW(FileManager::GetLength(At("missing")), std::exception);
    EXPECT_EQ(FileManager::GetBytesByString(""), std::nullopt);
    EXPECT_EQ(FileManager::GetBytesByString("h\xc3\xa9"), B("h\xc3\xa9"));
    EXPECT_EQ(FileManager::GetStringByBytes(nullptr), std::nullopt);
    // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD instead of making the conversion
    // fail.
    auto bad = B("a\xff");
    EXPECT_EQ(FileManager::GetStringByBytes(&bad), "a\xEF\xBF\xBD");
    // The time is text in a fixed layout with two spaces between date and time, such as "Monday,
    // 05 January 2015  09:08:07". The pattern checks the layout only, since the value depends on
    // when the test runs.
    std::string t = FileManager::GetFileLastWriteTime(At("five"));
    EXPECT_TRUE(std::regex_match(
        t, std::regex(R"([A-Z][a-z]+day, \d\d [A-Z][a-z]+ \d{4}  \d\d:\d\d:\d\d)")))
        << t;
    fs::create_directories(At("folder"));
    EXPECT_NE(FileManager::GetFolderLastWriteTime(At("folder")).find("  "), std::string::npos);
    EXPECT_THROW(FileManager::GetFileLastWriteTime(At("missing")), std::exception);
    // The folder variant rejects a plain file even though the file exists and has a write time.
    EXPECT_THROW(FileManager::GetFolderLastWriteTime(At("five")), std::exception);
}

// ReadStreamingAssets over a package folder, a package archive and plain files.
TEST_F(FileManagerTest, ReadStreamingAssetsFromAFolderPackage) {
    WriteFile(At("package/version.json"), "{}");
    // An existing but empty file is reported as "false", the same as a missing one, so a caller
    // cannot tell the two apart.
    WriteFile(At("package/empty.txt"), "");
    WriteFile(At("elsewhere.txt"), "plain");
    auto r = FileManager::ReadStreamingAssets(At("package/version.json"));
    ASSERT_EQ(Shape(r), "true bytes");
    EXPECT_EQ(*r->Bytes(), B("{}"));
    EXPECT_EQ(Shape(FileManager::ReadStreamingAssets(At("package/empty.txt"))), "false");
    EXPECT_EQ(Shape(FileManager::ReadStreamingAssets(At("package/missing"))), "false");
    EXPECT_EQ(Shape(FileManager::ReadStreamingAssets("")), "none");
    EXPECT_EQ(*FileManager::ReadStreamingAssets(At("elsewhere.txt"))->Bytes(), B("plain"));
    EXPECT_EQ(*FileManager::ReadStreamingAssets("file://" + At("elsewhere.txt"))->Bytes(),
              B("plain"));
}

// Entries are addressed as the archive's path, a slash and the entry's name, as if the archive
// were a folder. An entry of zero length gives "false", matching the empty file in a folder
// package.
TEST_F(FileManagerTest, ReadStreamingAssetsFromAnArchivePackage) {
    test::WriteZip(At("pkg.zip"), {{"version.json", "{\"v\":1}"},
                                   {"lua/main.txt", std::string(100000, 'x')},
                                   {"zero.txt", ""}});
    // The archive has to be written before it is made the package, and the reads below depend on
    // this call.
    UsePackage(At("pkg.zip"));
    auto r = FileManager::ReadStreamingAssets(At("pkg.zip") + "/version.json");
    ASSERT_EQ(Shape(r), "true bytes");
    EXPECT_EQ(*r->Bytes(), B("{\"v\":1}"));
    // The size is checked as well, so a buffer longer than the entry's 7 bytes would be noticed.
    // The entry of 100000 bytes does the same for content that may take more than one read to
    // unpack.
    EXPECT_EQ(r->Bytes()->size(), 7u);
    EXPECT_EQ(FileManager::ReadStreamingAssets(At("pkg.zip") + "/lua/main.txt")->Bytes()->size(),
              100000u);
    EXPECT_EQ(Shape(FileManager::ReadStreamingAssets(At("pkg.zip") + "/zero.txt")), "false");
    // Not in the archive and no such plain file: whatever ReadAllBytes says.
    EXPECT_EQ(Shape(FileManager::ReadStreamingAssets(At("pkg.zip") + "/missing")), "false");
}

}  // namespace
}  // namespace rk
