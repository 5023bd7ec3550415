// The synchronous unpack, the packer read back by unzip and 7z, the whole-archive readers, and
// the outcomes every unpack path shares: hostile entry names, damaged and truncated archives,
// wrong passwords.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "io/FileUtils.h"
#include "script/Callback.h"
#include "zip_fixture.h"

namespace rk::test {
namespace {

// The three ways an archive reaches the disk.
enum class Way { DecompressZip, UnZip, ZipUtilUnzip };
// The names also become parts of output folder names, so they must differ from one another and
// hold no slash.
const char* Named(Way w) {
    switch (w) {
        case Way::DecompressZip:
            return "DecompressZip";
        case Way::UnZip:
            return "UnZip";
        case Way::ZipUtilUnzip:
            return "ZipUtil::Unzip";
    }
    return "?";
}

// One form for the result of an extraction, although the three ways report differently: through a
// log line, through callbacks, or by an exception.
struct Outcome {
    bool ok = false;
    std::string message;  // the error text the way reports ("" on success)
};

class ArchiveTest : public ZipTest {
protected:
    // Runs one way to its end and folds its report into an Outcome. The password is not passed on
    // for ZipUtilUnzip, whose call takes none, so the password tests leave that way out.
    Outcome Extract(Way way, const fs::path& archive, const fs::path& out,
                    const std::string& password = "") {
        Outcome o;
        switch (way) {
            case Way::DecompressZip: {
                // A line logged by an earlier extraction of the same archive would otherwise be
                // taken for this one's error. It also means a caller loses what was logged before.
                log.Clear();
                o.ok = FileUtils::DecompressZip(archive.string(), out.string(), password);
                // The error is what stands before this tail in the log line. The blank that
                // separates the two stays at the end of the message, so tests search the message
                // rather than compare it whole.
                const std::string tail = "file:" + archive.string();
                for (const auto& line : log.Lines())
                    if (line.level == engine::LogLevel::Info && line.message.ends_with(tail))
                        o.message = line.message.substr(0, line.message.size() - tail.size());
                // Holds in both directions: a success must log no such line, and a failure must
                // log one.
                EXPECT_EQ(o.ok, o.message.empty()) << "a failure logs one information line";
                break;
            }
            case Way::UnZip: {
                // Counters rather than flags, so that a callback that fires twice is noticed.
                int errors = 0, dones = 0;
                FileUtils::UnZip(
                    archive.string(), out.string(), nullptr,
                    [&](std::string m) {
                        ++errors;
                        o.message = m;
                    },
                    [&](bool ok, std::string) {
                        ++dones;
                        o.ok = ok;
                    },
                    password);
                // The callbacks hold o and the counters by reference, so they have to run before
                // this case is left. Frames and jobs are driven here by hand for that reason, and
                // the check on dones confirms that the end was reported.
                Frames(1);
                RunJobs();
                Frames(3);
                EXPECT_EQ(dones, 1);
                // A failure is reported through both callbacks, the error once and then the end
                // with false; a success leaves the error callback alone.
                EXPECT_EQ(errors, o.ok ? 0 : 1);
                break;
            }
            case Way::ZipUtilUnzip:
                try {
                    ZipUtil::Unzip(archive.string(), out.string() + "/");
                    // Other exception types are not caught, so they fail the test instead of
                    // passing for a reported error.
                    o.ok = true;
                } catch (const ZipError& e) {
                    o.message = e.what();
                }
                break;
        }
        return o;
    }
};

constexpr Way kAllWays[] = {Way::DecompressZip, Way::UnZip, Way::ZipUtilUnzip};

TEST_F(ArchiveTest, HostileEntryNamesAreRefusedAndNothingLandsOutside) {
    // The target lies two levels down so that an escape still lands in the temporary folder, where
    // it can be seen. "../x" and "a/../../x" would end up as box/x, and "sub/../../../x" as x
    // beside box.
    fs::path out = At("box/out");
    const std::string absolute = At("box/abs-victim").string();
    // Backslash and drive-letter forms must be refused on this platform as well, even where they
    // would be legal file names.
    const std::vector<std::string> names = {"../x",         absolute,         "C:x",
                                            "c:/x",         "a/../../x",      "..\\x",
                                            "a\\..\\..\\x", "sub/../../../x", ".."};
    int n = 0;
    for (const std::string& bad : names) {
        fs::path archive = At("hostile" + std::to_string(n++) + ".zip");
        // The bad name sits between two good entries, so the result shows both that earlier files
        // stay and that extraction stops at the bad one.
        WriteZip(archive, {{"ok.txt", "fine"}, {bad, "evil"}, {"after.txt", "late"}});
        ASSERT_EQ(EntryNames(archive)[1], bad) << "the archive keeps the name as given";
        for (Way way : kAllWays) {
            SCOPED_TRACE(std::string(Named(way)) + " " + bad);
            // Each way starts without a target folder; an ok.txt left by the way before would
            // otherwise hide a missing write.
            fs::remove_all(out);
            Outcome o = Extract(way, archive, out);
            EXPECT_FALSE(o.ok);
            EXPECT_NE(o.message.find("entry name leaves the target folder"), std::string::npos)
                << o.message;
            EXPECT_EQ(ReadTree(out), (Tree{{"ok.txt", "fine"}}))
                << "entries before it stay, none after it is written";
            // Looking at the parent shows whether anything was written beside the target. Folders
            // appear in a Tree with a trailing slash and empty content.
            EXPECT_EQ(ReadTree(At("box")), (Tree{{"out/", ""}, {"out/ok.txt", "fine"}}));
            EXPECT_FALSE(fs::exists(At("x")));
        }
    }
}

// Regression: DecompressZip skipped an entry without a name and reported true, while the other
// two ways failed the same archive.
TEST_F(ArchiveTest, AnEntryWithoutANameFailsEveryWay) {
    fs::path archive = At("nameless.zip");
    WriteZip(archive, {{"ok.txt", "fine"}, {"", "lost"}, {"after.txt", "late"}});
    // Confirms that the archive really holds the empty name; otherwise the extractions below would
    // prove nothing.
    ASSERT_EQ(EntryNames(archive), (std::vector<std::string>{"ok.txt", "", "after.txt"}));
    for (Way way : kAllWays) {
        SCOPED_TRACE(Named(way));
        fs::path out = At(std::string("out-") + Named(way));
        Outcome o = Extract(way, archive, out);
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find("entry without a name"), std::string::npos) << o.message;
        EXPECT_EQ(ReadTree(out), (Tree{{"ok.txt", "fine"}}));
    }
}

TEST_F(ArchiveTest, DamagedTruncatedAndWrongPasswordArchivesFail) {
    const std::string big = Compressible(40000);
    fs::path good = ZipTool("good.zip", {{"big.txt", big}});
    std::string bytes = ReadFile(good);

    // A byte of the compressed data flipped (the data starts after the local header).
    auto u16 = [&](size_t at) {
        // Each byte is made unsigned before it is widened, since a negative char would spread its
        // sign bits over the upper byte.
        return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) |
                                   static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    std::string damaged = bytes;
    // A local header has 30 fixed bytes, with the name length at 26 and the extra-field length at
    // 28. For "big.txt" the changed byte is at 30 + 7 + extra + 40, which is 40 bytes into the
    // compressed data. XOR with a nonzero value is sure to change it.
    damaged[30 + u16(26) + u16(28) + 40] ^= 0x55;
    fs::path damagedZip = At("damaged.zip"), truncated = At("truncated.zip"),
             empty = At("zero.zip"), garbage = At("garbage.zip");
    WriteFile(damagedZip, damaged);
    // The central directory and its end record sit at the end of a zip, so cutting off the second
    // half removes what marks the file as an archive.
    WriteFile(truncated, bytes.substr(0, bytes.size() / 2));
    WriteFile(empty, "");
    WriteFile(garbage, std::string(300, 'G'));
    fs::path locked = ZipTool("locked.zip", {{"big.txt", big}}, "right");

    struct Case {
        const char* what;
        fs::path archive;
        std::string password;
        std::vector<std::string> messages;  // one of them is the reported error
    };
    // Some rows accept several errors. A changed byte may break the deflate stream or merely alter
    // its output, and a wrong password may pass the quick password check and fail later in the
    // data.
    const Case cases[] = {
        {"damaged data", damagedZip, "", {"Zlib error", "CRC error"}},
        {"truncated", truncated, "", {"Not a zip archive"}},
        {"zero bytes", empty, "", {"Not a zip archive"}},
        {"no archive", garbage, "", {"Not a zip archive"}},
        {"missing", At("missing.zip"), "", {"No such file"}},
        {"wrong password", locked, "wrong", {"Wrong password provided", "Zlib error", "CRC error"}},
        {"no password", locked, "", {"No password provided"}},
    };
    for (const Case& c : cases) {
        for (Way way : {Way::DecompressZip, Way::UnZip}) {
            SCOPED_TRACE(std::string(Named(way)) + " " + c.what);
            fs::path out = At(std::string("out-") + Named(way));
            // A big.txt left over from an earlier case would make the check for half-written files
            // fail wrongly.
            fs::remove_all(out);
            Outcome o = Extract(way, c.archive, out, c.password);
            EXPECT_FALSE(o.ok);
            bool known = false;
            for (const auto& m : c.messages)
                known = known || o.message.find(m) != std::string::npos;
            EXPECT_TRUE(known) << o.message;
            EXPECT_FALSE(fs::exists(out / "big.txt")) << "no half-written file";
        }
    }
}

// Regression: the information line ran the error into the archive path ("...providedfile:/...").
TEST_F(ArchiveTest, DecompressZipLogsTheErrorApartFromTheArchive) {
    fs::path locked = ZipTool("locked.zip", {{"a.txt", Compressible(5000)}}, "right");
    // One archive opens and fails at its entry, the other never opens; both must give the same
    // line format.
    for (const fs::path& archive : {locked, At("missing.zip")}) {
        SCOPED_TRACE(archive.filename().string());
        log.Clear();
        EXPECT_FALSE(FileUtils::DecompressZip(archive.string(), At("out").string(), "wrong"));
        ASSERT_EQ(log.Lines().size(), 1u);
        const std::string& line = log.Lines()[0].message;
        // The blank before "file:" is the point: "...provided file:/..." passes, while
        // "...providedfile:/..." fails both checks.
        EXPECT_TRUE(line.ends_with(" file:" + archive.string())) << line;
        EXPECT_EQ(line.find("providedfile:"), std::string::npos) << line;
    }
}

TEST_F(ArchiveTest, WrongPasswordKeepsTheFileAlreadyThere) {
    fs::path locked = ZipTool("locked.zip", {{"a.txt", Compressible(5000)}}, "right");
    fs::path out = At("out");
    MakeTree(out, {{"a.txt", "previous"}});
    // The password is missing, so the entry cannot be read. The old file survives only if the
    // target is not emptied before the new content is complete.
    EXPECT_FALSE(FileUtils::DecompressZip(locked.string(), out.string(), ""));
    EXPECT_EQ(ReadFile(out / "a.txt"), "previous");
}

TEST_F(ArchiveTest, DecompressZipMakesFoldersAndReplacesFiles) {
    fs::path archive = ZipTool("tree.zip", {{"sub/a.txt", "new"}, {"sub/deep/", ""}});
    fs::path out = At("out");
    // The old content is longer than the new, so writing over it without cutting the file would
    // leave a tail behind. keep.txt is not in the archive and must stay.
    MakeTree(out, {{"sub/a.txt", "old old old"}, {"keep.txt", "kept"}});
    EXPECT_TRUE(FileUtils::DecompressZip(archive.string(), out.string(), ""));
    EXPECT_EQ(ReadTree(out),
              (Tree{{"keep.txt", "kept"}, {"sub/", ""}, {"sub/a.txt", "new"}, {"sub/deep/", ""}}));
}

TEST_F(ArchiveTest, BackslashesAndFolderEntriesPerWay) {
    fs::path archive = At("slashes.zip");
    WriteZip(archive, {{"w\\x.txt", "x"}, {"only/", ""}});
    struct Case {
        Way way;
        Tree expected;
    };
    // DecompressZip turns "\" into "/"; the worker keeps it as a file-name character.
    const Case cases[] = {
        {Way::DecompressZip, {{"w/", ""}, {"w/x.txt", "x"}, {"only/", ""}}},
        {Way::UnZip, {{"w\\x.txt", "x"}, {"only/", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Named(c.way));
        fs::path out = At(std::string("o-") + Named(c.way));
        EXPECT_TRUE(Extract(c.way, archive, out).ok);
        EXPECT_EQ(ReadTree(out), c.expected);
    }
    // A folder given without a trailing "/" still receives its folder entries inside it.
    EXPECT_TRUE(Extract(Way::UnZip, archive, At("plain")).ok);
    // Joining the paths as plain text would turn "plain" and "only/" into "plainonly", which the
    // next check rules out.
    EXPECT_TRUE(fs::is_directory(At("plain/only")));
    EXPECT_FALSE(fs::exists(At("plainonly")));
}

TEST_F(ArchiveTest, EmptyArchiveAndRefusedArguments) {
    fs::path empty = At("empty.zip");
    WriteEmptyZip(empty);
    // An archive without entries counts as a success, not as a failure to find anything.
    EXPECT_TRUE(FileUtils::DecompressZip(empty.string(), At("out").string(), ""));
    EXPECT_TRUE(fs::is_directory(At("out"))) << "the target folder is made";
    EXPECT_FALSE(FileUtils::DecompressZip("", At("o").string(), ""));
    EXPECT_FALSE(FileUtils::DecompressZip(empty.string(), "", ""));
    // An archive and a target that differ only in letter case are refused as the same path. A
    // missing archive would return false too, but it logs a line, so the empty log below shows
    // that the refusal came first.
    EXPECT_FALSE(FileUtils::DecompressZip(At("A.zip").string(), At("a.ZIP").string(), ""));
    EXPECT_TRUE(log.Lines().empty()) << "refusals log nothing";
}

TEST_F(ArchiveTest, SevenZipAesAndZipPasswordsReadSynchronously) {
    if (!HaveTool("7z")) GTEST_SKIP() << "7z is needed";
    const Tree tree{{"a.txt", Compressible(9000)}, {"d/b.txt", Compressible(7000, 'q')}};
    // The same tree goes through both kinds of encryption, WinZip-style AES written by 7z and the
    // zip tool's own password scheme, with a blank in the password.
    for (const fs::path& archive :
         {SevenZipAes("aes.zip", tree, "p@ss word"), ZipTool("pk.zip", tree, "p@ss word")}) {
        SCOPED_TRACE(archive.filename().string());
        fs::path out = At("out-" + archive.stem().string());
        EXPECT_TRUE(FileUtils::DecompressZip(archive.string(), out.string(), "p@ss word"));
        // Not const, because operator[] is used below; a missing file then reads as empty text and
        // compares unequal instead of throwing.
        Tree got = ReadTree(out);
        // Comparing inside EXPECT_TRUE keeps thousands of content bytes out of the failure output,
        // which EXPECT_EQ would print.
        EXPECT_TRUE(got["a.txt"] == tree.at("a.txt"));
        EXPECT_TRUE(got["d/b.txt"] == tree.at("d/b.txt"));
    }
}

// Bytes that do not deflate, so 7z stores them.
std::string Incompressible(size_t n) {
    std::string s(n, '\0');
    // State of a xorshift generator. It must not be zero, since the three steps would then yield
    // zero for ever, and a fixed start gives the same bytes on each run.
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Takes the top 8 of the 32 state bits as the next byte.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Where the one entry of a one-entry archive keeps its parts.
struct OneEntry {
    size_t central;  // its central directory record
    size_t data;     // its first data byte
    size_t size;     // of the data (salt, check, cipher text, code for AES)
};
// Reads the offsets straight from the headers. It needs the first local header at offset 0 and the
// sizes written in that header, not in a record after the data.
OneEntry Locate(const std::string& zip) {
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1])
                                                                       << 8);
    };
    OneEntry e{};
    // Searched from the back, because the directory follows the data and the same four bytes could
    // also turn up by chance in the cipher text.
    e.central = zip.rfind(std::string("PK\x01\x02", 4));
    e.data = 30 + u16(26) + u16(28);
    // The compressed size is 32 bits wide at offset 18, read here as two halves. A size of 20028
    // is 0x4E3C, so the low half holds it all and the high half is 0.
    e.size = u16(18) | u16(20) << 16;
    return e;
}
// Overwrites four bytes in place, lowest first as zip headers store numbers. The length of the
// archive does not change, so the offsets in e stay valid.
void PutU32(std::string& zip, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
}
// Sets the AE version in every WinZip AES field (local and central).
void SetAesVersion(std::string& zip, uint8_t version) {
    // The header of the AES extra field: id 0x9901, then the data length 7, both lowest byte
    // first. The version number follows directly, at offset 4. The explicit length keeps the zero
    // byte in the search text.
    const std::string id("\x01\x99\x07\x00", 4);
    for (size_t at = zip.find(id); at != std::string::npos; at = zip.find(id, at + 1))
        zip[at + 4] = static_cast<char>(version);
}

// Regression: a 7z AES archive whose entry is stored (20 KB that do not compress: an AE-2 entry,
// CRC field 0) failed with "CRC error" in DecompressZip and UnZip.
TEST_F(ArchiveTest, SevenZipAesStoredEntriesRead) {
    if (!HaveTool("7z")) GTEST_SKIP() << "7z is needed";
    const std::string noise = Incompressible(20000);
    struct Case {
        const char* what;
        std::string options;
        Tree tree;
    };
    // Covers the three key lengths, each with a stored entry. -mx0 makes 7z store text that would
    // otherwise be deflated, and the last row adds a one-byte and an empty file.
    const Case cases[] = {
        {"AES-256, stored", "-mem=AES256", {{"noise.bin", noise}}},
        {"AES-128, stored", "-mem=AES128", {{"noise.bin", noise}}},
        {"AES-192, stored and deflated",
         "-mem=AES192",
         {{"noise.bin", noise}, {"d/text.txt", Compressible(9000)}}},
        {"AES-256, all stored",
         "-mem=AES256 -mx0",
         {{"a.txt", Compressible(30000)}, {"tiny.txt", "x"}, {"empty.txt", ""}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh name for each case matters, because "7z a" adds to an archive that already
        // exists.
        const std::string name = "ae2-" + std::to_string(n++);
        fs::path src = At("src-" + name), archive = At(name + ".zip");
        MakeTree(src, c.tree);
        // Run from inside the source folder so that the entry names are relative to it and match
        // the keys of the tree.
        ASSERT_EQ(Shell("cd " + Q(src) + " && 7z a -tzip " + c.options + " -pS3cret " + Q(archive) +
                        " ."),
                  0);
        // 7z checks its own archive first, so a failure further down points at the reader and not
        // at the input.
        ASSERT_EQ(Shell("7z t -pS3cret " + Q(archive)), 0);
        for (Way way : {Way::DecompressZip, Way::UnZip}) {
            SCOPED_TRACE(std::string(Named(way)) + " " + c.what);
            fs::path out = At(name + "-" + Named(way));
            Outcome o = Extract(way, archive, out, "S3cret");
            EXPECT_TRUE(o.ok) << o.message;
            Tree got = ReadTree(out);
            for (const auto& [file, content] : c.tree) EXPECT_TRUE(got[file] == content) << file;
            // A wrong password must still fail, so accepting these entries cannot come from
            // skipping the checks altogether. It unpacks into another folder to leave the good
            // result alone.
            EXPECT_FALSE(Extract(way, archive, At(name + "-bad-" + Named(way)), "wrong").ok);
        }
    }
}

// AE-2 skips the CRC but not the authentication code; AE-1 keeps its CRC check.
TEST_F(ArchiveTest, AesEntriesAreCheckedByTheirAuthenticationCodeAndAeOneByItsCrc) {
    if (!HaveTool("7z")) GTEST_SKIP() << "7z is needed";
    const std::string noise = Incompressible(20000);
    fs::path src = At("src-one");
    MakeTree(src, {{"noise.bin", noise}});
    fs::path archive = At("one.zip");
    ASSERT_EQ(Shell("cd " + Q(src) + " && 7z a -tzip -mem=AES256 -pS3cret " + Q(archive) + " ."),
              0);
    const std::string ae2 = ReadFile(archive);
    const OneEntry e = Locate(ae2);
    // Salt 16, password check 2, cipher text 20000 and authentication code 10 make 20028. This
    // also proves that the entry was stored and not deflated, which the offsets used below depend
    // on.
    ASSERT_EQ(e.size, 16 + 2 + noise.size() + 10);
    // Computed over the plain content, as AE-1 expects it in the headers; the AE-2 archive itself
    // carries 0 there.
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(noise.data()), static_cast<uInt>(noise.size())));

    // Works on a copy, so ae2 stays as made for the other cases. Flipping a single bit always
    // gives a different byte.
    auto flipped = [&](size_t at) {
        std::string z = ae2;
        z[at] = static_cast<char>(z[at] ^ 0x20);
        return z;
    };
    // Turns the AE-2 archive into an AE-1 one by editing headers alone. That works because the
    // authentication code covers the cipher text and not the headers. The CRC sits at offset 14 in
    // the local header and at 16 in the central record, and both copies are set so that they
    // agree.
    auto aeOne = [&](uint32_t withCrc) {
        std::string z = ae2;
        SetAesVersion(z, 1);
        PutU32(z, 14, withCrc);
        PutU32(z, e.central + 16, withCrc);
        return z;
    };
    struct Case {
        const char* what;
        std::string zip;
        const char* error;  // nullptr: reads
    };
    // Offsets count from the start of the entry data: the password check is at 16, the cipher text
    // starts at 18, and the last byte of the authentication code is at size - 1. The last three
    // rows differ in nothing but the CRC, so they show that AE-1 really compares it, even when it
    // is 0.
    const Case cases[] = {
        {"AE-2 as made", ae2, nullptr},
        {"AE-2, a cipher byte changed", flipped(e.data + 18 + 5000), "authentication code"},
        {"AE-2, the code changed", flipped(e.data + e.size - 1), "authentication code"},
        {"AE-2, the password check changed", flipped(e.data + 16), "Wrong password provided"},
        {"AE-1 with its CRC", aeOne(crc), nullptr},
        {"AE-1 with a wrong CRC", aeOne(crc ^ 1), "CRC error"},
        {"AE-1 with CRC 0", aeOne(0), "CRC error"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path zip = At("case" + std::to_string(n++) + ".zip");
        WriteFile(zip, c.zip);
        for (Way way : {Way::DecompressZip, Way::UnZip}) {
            SCOPED_TRACE(std::string(Named(way)) + " " + c.what);
            // n was already raised when the archive was named, so case0.zip unpacks into folders
            // that start with out1.
            fs::path out = At("out" + std::to_string(n) + Named(way));
            Outcome o = Extract(way, zip, out, "S3cret");
            if (!c.error) {
                EXPECT_TRUE(o.ok) << o.message;
                EXPECT_TRUE(ReadFile(out / "noise.bin") == noise);
            } else {
                EXPECT_FALSE(o.ok);
                EXPECT_NE(o.message.find(c.error), std::string::npos) << o.message;
                // The authentication code and the CRC can be judged only after the whole content
                // was read, so a late failure must still leave nothing under the final name.
                EXPECT_FALSE(fs::exists(out / "noise.bin")) << "no half-written file";
            }
        }
    }
}

// The target folder is made between opening the file and parsing it. A caller can therefore find
// an empty new folder after a failure, but not when the archive is missing.
TEST_F(ArchiveTest, DecompressZipMakesTheFolderOnceTheArchiveFileOpens) {
    fs::path garbage = At("garbage.zip");
    WriteFile(garbage, std::string(300, 'G'));
    EXPECT_FALSE(FileUtils::DecompressZip(garbage.string(), At("o-garbage").string(), ""));
    EXPECT_TRUE(fs::is_directory(At("o-garbage"))) << "the file opened, then parsing failed";
    EXPECT_FALSE(
        FileUtils::DecompressZip(At("missing.zip").string(), At("o-missing").string(), ""));
    EXPECT_FALSE(fs::exists(At("o-missing"))) << "the file did not open";
}

// Sets the declared uncompressed size of the only entry (local header and central directory).
void DeclareSize(const fs::path& archive, uint32_t size) {
    std::string b = ReadFile(archive);
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(size >> (8 * i) & 0xff);
    };
    // Offset 22 below is right only if the file starts with a local header. A failed ASSERT here
    // leaves this helper, not the calling test, which would go on with the archive unchanged.
    ASSERT_EQ(b.compare(0, 4, "PK\x03\x04"), 0);
    put(22);
    size_t cd = b.find("PK\x01\x02");
    ASSERT_NE(cd, std::string::npos);
    // The central record keeps the uncompressed size at 24, two bytes further on than the local
    // header; both are set so that they agree.
    put(cd + 24);
    WriteFile(archive, b);
}

TEST_F(ArchiveTest, AnEntryYieldingMoreThanItsDeclaredSizeStopsThere) {
    const std::string content(1 << 20, '\0');  // 1 MiB of zeros deflates to about 1 KiB
    MakeTree(At("src"), {{"f.bin", content}});
    // Level 9 sends the content through inflate and level 0 stores it, so the limit is tested on
    // both reading paths.
    for (int level : {9, 0}) {
        SCOPED_TRACE(level);
        fs::path archive = At("bomb" + std::to_string(level) + ".zip");
        ASSERT_TRUE(FileUtils::CompressZip(At("src").string(), archive.string(), level, ""));
        // The entry now claims 1000 bytes but yields 1048576.
        DeclareSize(archive, 1000);

        ZipUtil::Reader reader(archive.string(), "");
        std::vector<char> buffer(ZipUtil::kBufferSize);
        // Declared outside the try block so that the count can still be checked after the
        // exception.
        size_t handed = 0;
        try {
            reader.Stream(0, buffer, [&](const char*, size_t n) { handed += n; });
            // Reached only if Stream returns normally, which would mean that the surplus was
            // accepted.
            ADD_FAILURE() << "no error";
        } catch (const ZipError& e) {
            EXPECT_STREQ(e.what(), "Zip archive inconsistent");
        }
        EXPECT_LE(handed, 1000u) << "nothing past the declared size is handed on";

        for (Way way : kAllWays) {
            SCOPED_TRACE(Named(way));
            fs::path out = At(std::string("out-") + Named(way) + std::to_string(level));
            Outcome o = Extract(way, archive, out);
            EXPECT_FALSE(o.ok);
            EXPECT_NE(o.message.find("Zip archive inconsistent"), std::string::npos) << o.message;
            EXPECT_FALSE(fs::exists(out / "f.bin"));
        }
    }
}

TEST_F(ArchiveTest, ContentIsCopiedThroughTheCallersBuffer) {
    const std::string content = Compressible(20000);
    MakeTree(At("src"), {{"f.txt", content}});
    for (int level : {0, 6}) {
        SCOPED_TRACE(level);
        fs::path archive = At("l" + std::to_string(level) + ".zip");
        ASSERT_TRUE(FileUtils::CompressZip(At("src").string(), archive.string(), level, ""));
        ZipUtil::Reader reader(archive.string(), "");
        // Far smaller than the content, so 20000 bytes need at least 10 calls of the callback.
        std::vector<char> buffer(2048);
        std::string got;
        reader.Stream(0, buffer, [&](const char* p, size_t n) {
            // Each piece lies at the start of the caller's buffer and is overwritten by the next
            // read, so a callback has to copy what it wants to keep, as append does here.
            EXPECT_EQ(p, buffer.data());
            EXPECT_LE(n, buffer.size());
            got.append(p, n);
        });
        EXPECT_TRUE(got == content);
    }
}

TEST_F(ArchiveTest, TargetsThatAreFoldersFilesOrLinks) {
    fs::path fileOverFolder = At("file.zip"), folderOverFile = At("folder.zip");
    WriteZip(fileOverFolder, {{"a", "new"}});
    WriteZip(folderOverFile, {{"d/", ""}});
    struct Case {
        const char* what;
        fs::path archive;
        Tree before;
        std::string message;
    };
    // Both rows set an entry against something of the other kind. Extraction must refuse it rather
    // than delete a folder or a file to make room.
    const Case cases[] = {
        {"a file entry over a folder",
         fileOverFolder,
         {{"a/", ""}, {"a/keep", "k"}},
         "cannot replace"},
        {"a folder entry over a file", folderOverFile, {{"d", "file"}}, "cannot create folder"},
    };
    for (const Case& c : cases) {
        for (Way way : kAllWays) {
            SCOPED_TRACE(std::string(Named(way)) + " " + c.what);
            fs::path out = At(std::string("out-") + Named(way));
            fs::remove_all(out);
            MakeTree(out, c.before);
            Outcome o = Extract(way, c.archive, out);
            EXPECT_FALSE(o.ok);
            EXPECT_NE(o.message.find(c.message), std::string::npos) << o.message;
            EXPECT_EQ(ReadTree(out), c.before) << "what was there is left alone";
        }
    }

    // A link already at a target is replaced by a plain file; what it pointed at is untouched.
    fs::path out = At("links");
    MakeTree(out, {});
    WriteFile(At("victim"), "victim");
    fs::create_symlink(At("victim"), out / "a");
    // The archive's entry "a" meets the link. Opening the target for writing would follow the link
    // and put "new" into victim, so the link itself has to be replaced.
    EXPECT_TRUE(FileUtils::DecompressZip(fileOverFolder.string(), out.string(), ""));
    EXPECT_FALSE(fs::is_symlink(out / "a"));
    EXPECT_EQ(ReadFile(out / "a"), "new");
    EXPECT_EQ(ReadFile(At("victim")), "victim");
}

TEST_F(ArchiveTest, LinkEntriesBecomePlainFiles) {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is needed";
    fs::path src = At("src-links");
    MakeTree(src, {{"real.txt", "real"}});
    fs::create_symlink("/etc/passwd", src / "abs");
    fs::create_symlink("../../outside", src / "rel");
    fs::path archive = At("links.zip");
    // -y makes zip store the links themselves instead of the files they point at.
    ASSERT_EQ(Shell("cd " + Q(src) + " && zip -q -y " + Q(archive) + " real.txt abs rel"), 0);
    for (Way way : kAllWays) {
        SCOPED_TRACE(Named(way));
        fs::path out = At(std::string("out-") + Named(way));
        EXPECT_TRUE(Extract(way, archive, out).ok);
        // A zip keeps a link's destination as the entry's content, so the unpacked plain file
        // holds the path as text and nothing outside the folder is reached.
        EXPECT_EQ(ReadTree(out),
                  (Tree{{"abs", "/etc/passwd"}, {"real.txt", "real"}, {"rel", "../../outside"}}));
        for (const char* name : {"abs", "rel"}) EXPECT_FALSE(fs::is_symlink(out / name)) << name;
    }
}

// ---- the packer ----

TEST_F(ArchiveTest, CompressZipIsReadBackByUnzipAnd7z) {
    if (!HaveTool("unzip") || !HaveTool("7z")) GTEST_SKIP() << "unzip and 7z are needed";
    fs::path src = At("src");
    std::string binary;
    // 7 is odd, so the sequence passes through all 256 byte values, zero included, before it
    // repeats.
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i * 7 % 256);
    MakeTree(src, {{"top.txt", "top"},
                   {"x/y.txt", Compressible(12000)},
                   {"x/z/w.bin", binary},
                   {"empty/", ""}});
    // The folder "made" does not exist yet, so packing has to create it.
    fs::path target = At("made/archive.zip");
    ASSERT_TRUE(FileUtils::CompressZip(src.string(), target.string(), 6, ""));
    std::vector<std::string> names = EntryNames(target);
    // Sorted because the order in which the packer walks the folder is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"top.txt", "x/y.txt", "x/z/w.bin"}))
        << "relative names; empty folders make no entry";
    EXPECT_EQ(Shell("unzip -t " + Q(target)), 0);
    EXPECT_EQ(Shell("7z t " + Q(target)), 0);
    EXPECT_EQ(Shell("unzip -q -o " + Q(target) + " -d " + Q(At("check"))), 0);
    Tree expected = ReadTree(src);
    // The empty folder has no entry, so unzip cannot bring it back. The folders x and x/z return
    // because their files need them.
    expected.erase("empty/");
    EXPECT_TRUE(ReadTree(At("check")) == expected);

    // Packing again replaces the archive.
    fs::remove_all(src / "x");
    ASSERT_TRUE(FileUtils::CompressZip(src.string(), target.string(), 6, ""));
    // The x entries must be gone; adding to the old archive instead of writing a new one would
    // keep them.
    EXPECT_EQ(EntryNames(target), std::vector<std::string>{"top.txt"});
}

TEST_F(ArchiveTest, CompressZipWithPasswordIsAes) {
    if (!HaveTool("7z")) GTEST_SKIP() << "7z is needed";
    fs::path src = At("src");
    MakeTree(src, {{"a/secret.txt", Compressible(8000)}});
    fs::path target = At("locked.zip");
    ASSERT_TRUE(FileUtils::CompressZip(src.string(), target.string(), 9, "open sesame"));
    // The quotes enclose the option together with its value, so the blank in the password stays
    // within one shell argument.
    EXPECT_EQ(Shell("7z t '-popen sesame' " + Q(target)), 0);
    EXPECT_NE(Shell("7z t -pwrong " + Q(target)), 0);
    int err = 0;
    // Opened with libzip directly, because a successful extraction would not tell which encryption
    // was used.
    zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(za);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
    EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
    // Closes the handle without writing anything back.
    zip_discard(za);
    EXPECT_TRUE(FileUtils::DecompressZip(target.string(), At("out").string(), "open sesame"));
    EXPECT_TRUE(ReadFile(At("out/a/secret.txt")) == Compressible(8000));
    EXPECT_FALSE(FileUtils::DecompressZip(target.string(), At("bad").string(), "wrong"));
}

TEST_F(ArchiveTest, CompressZipLevelsAndArguments) {
    fs::path src = At("src");
    MakeTree(src, {{"f.txt", Compressible(4000)}});
    struct Case {
        int32_t level;
        int32_t method;
    };
    // Level 0 means stored; the lowest and highest compressing levels both mean deflate.
    for (Case c : {Case{0, ZIP_CM_STORE}, Case{1, ZIP_CM_DEFLATE}, Case{9, ZIP_CM_DEFLATE}}) {
        fs::path target = At("l" + std::to_string(c.level) + ".zip");
        ASSERT_TRUE(FileUtils::CompressZip(src.string(), target.string(), c.level, ""));
        int err = 0;
        zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &err);
        ASSERT_TRUE(za);
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
        EXPECT_EQ(st.comp_method, c.method) << c.level;
        zip_discard(za);
    }
    // A folder given with a trailing separator names its entries the same way.
    ASSERT_TRUE(FileUtils::CompressZip(src.string() + "/", At("slash.zip").string(), 5, ""));
    EXPECT_EQ(EntryNames(At("slash.zip")), std::vector<std::string>{"f.txt"});
    // Levels run from 0 to 9. A value just outside either end throws, whereas the empty paths
    // below merely return false.
    EXPECT_THROW(FileUtils::CompressZip(src.string(), At("bad.zip").string(), 10, ""),
                 std::invalid_argument);
    EXPECT_THROW(FileUtils::CompressZip(src.string(), At("bad.zip").string(), -1, ""),
                 std::invalid_argument);
    EXPECT_FALSE(FileUtils::CompressZip("", At("x.zip").string(), 5, ""));
    EXPECT_FALSE(FileUtils::CompressZip(src.string(), "", 5, ""));
    // A missing source folder is an exception, not a false result, so callers have to be ready for
    // both.
    EXPECT_THROW(FileUtils::CompressZip(At("no-such-folder").string(), At("y.zip").string(), 5, ""),
                 std::exception);
}

// Regression: a failing CompressZip (its source folder missing) deleted the existing archive first.
TEST_F(ArchiveTest, AFailingCompressZipKeepsTheOldArchive) {
    fs::path src = At("src");
    MakeTree(src, {{"f.txt", Compressible(3000)}});
    fs::path target = At("made/keep.zip");
    ASSERT_TRUE(FileUtils::CompressZip(src.string(), target.string(), 6, ""));
    const std::string before = ReadFile(target);
    // The call fails on its source, so the old archive at the target must not have been touched by
    // then.
    EXPECT_THROW(FileUtils::CompressZip(At("no-such-folder").string(), target.string(), 6, "pw"),
                 std::exception);
    EXPECT_TRUE(ReadFile(target) == before);
    EXPECT_EQ(ReadTree(At("made")).size(), 1u) << "no partial file is left beside it";
    EXPECT_TRUE(FileUtils::DecompressZip(target.string(), At("out").string(), ""));
    EXPECT_TRUE(ReadFile(At("out/f.txt")) == Compressible(3000));
}

TEST_F(ArchiveTest, CompressZipNamesKeepInnerCopiesOfTheBasePath) {
    // A file whose path holds the base path a second time keeps it: only the leading one goes.
    fs::path base = At("b");
    // With a base of /tmp/t/b the inner folder is /tmp/t/b/k/tmp/t/b. Its file must be named
    // k/tmp/t/b/f.txt; removing the base path wherever it occurs would give k/f.txt.
    fs::path inner = base / "k" / fs::relative(base, "/");
    MakeTree(inner, {{"f.txt", "deep"}});
    MakeTree(base, {{"f.txt", "top"}});
    fs::path target = At("inner.zip");
    ASSERT_TRUE(FileUtils::CompressZip(base.string(), target.string(), 5, ""));
    std::vector<std::string> names = EntryNames(target);
    std::sort(names.begin(), names.end());
    std::string innerName = fs::relative(inner / "f.txt", base).string();
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt", innerName}));
    EXPECT_TRUE(FileUtils::DecompressZip(target.string(), At("out").string(), ""));
    EXPECT_EQ(ReadFile(At("out") / innerName), "deep");
}

TEST_F(ArchiveTest, CompressZipOfAnEmptyFolderIsAnEmptyArchive) {
    fs::create_directories(At("nothing"));
    fs::path target = At("none.zip");
    ASSERT_TRUE(FileUtils::CompressZip(At("nothing").string(), target.string(), 5, ""));
    // Checked separately because libzip by default writes no file for an archive without entries.
    ASSERT_TRUE(fs::exists(target));
    EXPECT_TRUE(EntryNames(target).empty());
    EXPECT_TRUE(FileUtils::DecompressZip(target.string(), At("out").string(), ""));
}

// ---- the whole-archive readers ----

TEST_F(ArchiveTest, UnzipOfABufferReadsTheFirstEntry) {
    fs::path archive = At("mem.zip");
    // The stray 0xff in the first entry shows that the content is repaired as text, and the second
    // entry must not appear in the result.
    WriteZip(archive, {{"first.txt", "h\xc3\xa9llo \xff"}, {"second.txt", "no"}});
    std::string bytes = ReadFile(archive);
    std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(ZipUtil::Unzip(view), "h\xc3\xa9llo \xef\xbf\xbd") << "decoded as UTF-8";

    fs::path empty = At("empty.zip");
    WriteEmptyZip(empty);
    std::string none = ReadFile(empty);
    // A valid archive without entries gives empty text, unlike junk or no bytes at all, which
    // raise ZipError below.
    EXPECT_EQ(ZipUtil::Unzip(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(none.data()),
                                                      none.size())),
              "");
    std::string junk(100, 'j');
    EXPECT_THROW(ZipUtil::Unzip(std::span<const uint8_t>(
                     reinterpret_cast<const uint8_t*>(junk.data()), junk.size())),
                 ZipError);
    EXPECT_THROW(ZipUtil::Unzip(std::span<const uint8_t>()), ZipError);
}

TEST_F(ArchiveTest, SequentialUnzipWritesFoldersAndFilesWithoutPassword) {
    fs::path archive = ZipTool("seq.zip", {{"a/b.txt", Compressible(5000)}, {"c.txt", "c"}});
    fs::path out = At("out");
    MakeTree(out, {{"c.txt", "old"}});
    ZipUtil::Unzip(archive.string(), out.string() + "/");
    Tree got = ReadTree(out);
    EXPECT_EQ(got["c.txt"], "c");
    EXPECT_TRUE(got["a/b.txt"] == Compressible(5000));
    // This overload has no password parameter, so a locked archive can only end in an error.
    fs::path locked = ZipTool("locked.zip", {{"x.txt", "x"}}, "pw");
    EXPECT_THROW(ZipUtil::Unzip(locked.string(), out.string() + "/"), ZipError);
}

}  // namespace
}  // namespace rk::test

namespace rk::test {
namespace {

// Sets the uncompressed size an archive's one entry declares, in its local and central headers.
void DeclareSize(std::string& zip, uint32_t size) {
    // Overloads the helper above that takes a path: this one edits bytes in memory, for the reader
    // that takes a buffer. The value goes in lowest byte first.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    size_t local = zip.find("PK\3\4");
    // The first match is taken to be the directory record, which holds here because the single
    // entry is a thousand zeros.
    size_t central = zip.find("PK\1\2");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    put(local + 22);
    put(central + 24);
}

// Regression: ZipUtil.Unzip(bytes) of a small archive whose entry inflates to 4 GiB built the
// whole 4 GiB string; an in-memory unpack now refuses an entry past its cap, naming it.
TEST_F(ArchiveTest, InMemoryUnzipRefusesAnEntryAboveTheCapNamingIt) {
    fs::path archive = At("bomb.zip");
    WriteZip(archive, {{"zeros.bin", std::string(1000, '\0')}});
    std::string bytes = ReadFile(archive);
    // The real content is 1000 bytes, so the size claimed in the headers is what has to trigger
    // the refusal. The value still fits the 32-bit field, so no zip64 record is needed.
    DeclareSize(bytes, 0xF0000000u);  // 3.75 GiB declared
    std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        ZipUtil::Unzip(view);
        FAIL() << "no error";
    } catch (const ZipError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("'zeros.bin'"), std::string::npos) << text;
        // The message has to state the cap as a plain decimal number, next to the entry's name.
        EXPECT_NE(text.find(std::to_string(ZipUtil::kMaxInMemoryBytes)), std::string::npos) << text;
    }
}

TEST_F(ArchiveTest, ReadAllStopsAtItsLimitWhateverTheEntryDeclares) {
    fs::path archive = At("five.zip");
    WriteZip(archive, {{"five.txt", Compressible(5000)}});
    std::vector<char> buffer(ZipUtil::kBufferSize);
    ZipUtil::Reader reader(archive.string(), "");
    // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999. Both calls use
    // the same reader, so a finished read must leave it ready for another.
    EXPECT_EQ(reader.ReadAll(0, buffer, 5000).size(), 5000u) << "exactly at the limit";
    EXPECT_THROW(reader.ReadAll(0, buffer, 4999), ZipError);
}

}  // namespace
}  // namespace rk::test
