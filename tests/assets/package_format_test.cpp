/*
 * Checks the readers and writers of two length-prefixed layouts, the script package and the packed
 * data, largely against buffers put together byte by byte, so that a reader is not judged by its
 * own writer alone. The readers answer with offsets and lengths into the input, so the tests keep
 * the source buffer and cut the expected text out of it. On bad input a reader reports an error
 * text beside what it had already read, while the packed data writer throws. Round trips then join
 * writer and reader, and valid output is cut at every length to check bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assets/PackageFormat.h"

namespace rk {
namespace {

using Bytes = std::vector<uint8_t>;

// Hand-built buffers: ints and texts of the buffer encoding.
struct Buf {
    // Public so that a chain can end in .b, which copies the bytes out before the temporary Buf is
    // gone.
    Bytes b;
    Buf& I(int32_t v) {
        // Least significant byte first, in four bytes: I(64) adds 40 00 00 00 and I(-1) adds ff ff
        // ff ff. The cast comes first so that the shifts work on the bit pattern and not on a
        // negative number.
        auto u = static_cast<uint32_t>(v);
        b.insert(b.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
        return *this;
    }
    // Adds no length, which lets a case leave junk after the last entry or cut a length short.
    Buf& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Buf& T(const std::string& s) { return I(static_cast<int32_t>(s.size())).Raw(s); }
    // An entry: name, length, bytes.
    Buf& E(const std::string& name, const std::string& data) { return T(name).T(data); }
};

// Needs offset + length to be at most src.size(), because the iterators are moved without a check.
std::string At(const Bytes& src, size_t offset, size_t length) {
    return std::string(src.begin() + offset, src.begin() + offset + length);
}

struct ScriptCase {
    const char* what;
    Bytes data;
    // Expected for failing input too: entries read before the fault stay in the result.
    std::vector<std::pair<std::string, std::string>> entries;  // name, bytes
    const char* error;                                         // fragment, or nullptr
};

TEST(ScriptPackage, ReadsEntriesAndReportsFormatErrors) {
    // A count that is too large is found when the entries run out, not up front: I(5) followed by
    // two entries keeps both and fails at "entry 3 of 5". Bytes after the last counted entry are
    // no error, as the "junk" case shows. Names pass through unchanged here, even "../x", whereas
    // the packed data reader refuses such names for sounds.
    const ScriptCase cases[] = {
        {"count 0", Buf().I(0).b, {}, nullptr},
        {"two entries and trailing bytes",
         Buf().I(2).E("a.b", "xy").E("c", "").Raw("junk").b,
         {{"a.b", "xy"}, {"c", ""}},
         nullptr},
        {"names kept exactly",
         Buf().I(2).E("AppLogic/Main", "1").E("../x", "2").b,
         {{"AppLogic/Main", "1"}, {"../x", "2"}},
         nullptr},
        {"empty buffer", {}, {}, "count"},
        {"truncated count", Bytes{1, 0}, {}, "count"},
        {"negative count", Buf().I(-1).b, {}, "negative count"},
        {"oversized count",
         Buf().I(5).E("a", "1").E("b", "2").b,
         {{"a", "1"}, {"b", "2"}},
         "entry 3 of 5"},
        {"huge count",
         Buf().I(std::numeric_limits<int32_t>::max()).E("a", "1").b,
         {{"a", "1"}},
         "entry 2 of"},
        {"negative data length",
         Buf().I(2).E("a", "1").T("b").I(-32).b,
         {{"a", "1"}},
         "negative length"},
        {"data length beyond the end",
         Buf().I(1).T("a").I(64).Raw("short").b,
         {},
         "beyond the data"},
        {"name length beyond the end", Buf().I(1).I(100).Raw("ab").b, {}, "name"},
        {"negative name length", Buf().I(1).I(-5).b, {}, "negative length"},
        {"cut inside a length", Buf().I(1).T("a").Raw("\x01\x02").b, {}, "needs 4 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPackageRead r = ReadScriptPackage(c.data);
        // Must stop the test on a mismatch, as the loop below indexes r.entries by the expected
        // count.
        ASSERT_EQ(r.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(r.entries[i].name, c.entries[i].first);
            EXPECT_EQ(At(c.data, r.entries[i].offset, r.entries[i].length), c.entries[i].second);
        }
        if (c.error) {
            ASSERT_TRUE(r.error.has_value());
            EXPECT_NE(r.error->find(c.error), std::string::npos) << *r.error;
        } else {
            // The streamed text is evaluated only when the check fails, and then the error holds a
            // value, so the dereference is valid.
            EXPECT_FALSE(r.error.has_value()) << *r.error;
        }
    }
}

TEST(ScriptPackage, WriterOutputReadsBackAndStopsAtCount) {
    // The parentheses make 64 bytes of value 9; braces would make the two bytes 64 and 9.
    const Bytes one = {1, 2, 3}, two(64, 9);
    const ScriptPackageInput in[] = {{"applogic.appmain", one}, {"x", two}};
    Bytes data = WriteScriptPackage(in);
    const ScriptPackageRead r = ReadScriptPackage(data);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.count, 2);
    // The end lies after the last counted entry, here the whole buffer: 4 for the count, 20 + 7
    // for the first entry and 5 + 68 for the second make 104 bytes.
    EXPECT_EQ(r.end, data.size());
    EXPECT_EQ(r.entries[0].name, "applogic.appmain");
    EXPECT_EQ(Bytes(data.begin() + r.entries[1].offset,
                    data.begin() + r.entries[1].offset + r.entries[1].length),
              two);
}

// Every prefix of a valid file reads without touching bytes past it; a prefix that cuts an
// item short is an error, and the items kept lie inside the prefix.
void CheckEveryPrefix(const Bytes& full, PackedVariant v) {
    // Runs from the empty prefix up to and including the whole buffer. A failed ASSERT returns
    // from this helper only, so the calling test goes on.
    for (size_t n = 0; n <= full.size(); ++n) {
        // An own copy of exactly n bytes, so the cut-off rest is not in the buffer the readers are
        // given.
        const Bytes prefix(full.begin(), full.begin() + n);
        const PackedLayout l = ReadPackedData(prefix, v);
        // Equality is allowed, since an item may end exactly where the prefix does.
        for (const auto& item : l.items) ASSERT_LE(item.offset + item.length, n) << n;
        // The same bytes are no script package, so they serve as arbitrary input and only the
        // bounds are checked, not the error.
        const ScriptPackageRead s = ReadScriptPackage(prefix);
        for (const auto& e : s.entries) ASSERT_LE(e.offset + e.length, n) << n;
    }
}

// Sets every optional part, so a test gets its shape by resetting what it does not want. It
// returns a new value per call, so changes do not leak between cases.
PackedDataInput FullInput() {
    PackedDataInput in;
    in.lead1 = "lead one";
    in.lead2 = "lead two";
    in.sign = {'S'};
    in.signInfo = {'s', 'i'};
    in.info = {'i', 'n', 'f'};
    in.sound = std::vector<PackedFile>{{"a.ogg", {'A'}}, {"b.wav", {'B', 'B'}}};
    in.soundText = "sound";
    in.soundValue = 7;
    in.unpackInfo = Bytes{'u', 'i'};
    in.unpackData = Bytes{'u', 'd'};
    in.unpackDataInfo = Bytes{'u', 'd', 'i'};
    return in;
}

// Turns the items into one line in reading order, so a case can state its whole expected layout as
// a string. A refused item gets a "!" at its end: "sound(ok)=8" was accepted, "sound(..)=5!" was
// not.
std::string Summary(const PackedLayout& l, const Bytes& src) {
    static const char* kNames[] = {"sign",       "signinfo",   "info",          "sound",
                                   "unpackinfo", "unpackdata", "unpackdatainfo"};
    std::string s;
    for (const auto& item : l.items) {
        if (!s.empty()) s += ' ';
        // The enum value is the index, so kNames must keep the order of PackedTarget and grow with
        // it.
        s += kNames[static_cast<int>(item.target)];
        if (item.target == PackedTarget::Sound) s += "(" + item.name + ")";
        s += "=" + At(src, item.offset, item.length);
        if (item.refused) s += "!";
    }
    return s;
}

// An empty flag means the reader never got a value, which differs from a flag read as 0. With the
// sound flag cut short, soundSection is true while soundFlag stays empty.
struct PackedCase {
    const char* what;
    Bytes data;
    PackedVariant variant;
    const char* items;
    const char* error;  // fragment, or nullptr
    bool soundSection;
    std::optional<int32_t> soundFlag, flag8, flag9;
};

// The part both variants share: two leading texts, then entries 3 to 5. Its size is 6 + 6 + 10 +
// 11 + 12 = 45 bytes.
Bytes Head() {
    return Buf().T("l1").T("l2").E("n", "S").E("n", "SI").E("n", "INF").b;
}
// Returns a fresh Buf, so each case appends its tail to its own copy.
Buf HeadBuf() {
    return Buf{Head()};
}

TEST(PackedData, LayoutOfEachShape) {
    constexpr auto P = PackedVariant::Plain;
    constexpr auto V = PackedVariant::WithVersion;
    // After entry 5 the plain variant has a sound flag, which at 1 is followed by a text, a
    // number, a count and the sound entries. Entry 7 comes next, then entries 8 and 9, each behind
    // its own flag. Only 1 announces an entry: flag 2 skips entry 8 like 0 does but is reported as
    // 2. The with-version variant has entries 7, 8 and 9 without flags or sound. Ending after
    // entry 7 is valid in both; ending after entry 8 is an error.
    const PackedCase cases[] = {
        {"ends after entry 5",
         Head(),
         P,
         "sign=S signinfo=SI info=INF",
         nullptr,
         false,
         {},
         {},
         {}},
        {"sound flag 0 and nothing more",
         HeadBuf().I(0).b,
         P,
         "sign=S signinfo=SI info=INF",
         nullptr,
         true,
         0,
         {},
         {}},
        {"ends after entry 7",
         HeadBuf().I(0).E("n", "UI").b,
         P,
         "sign=S signinfo=SI info=INF unpackinfo=UI",
         nullptr,
         true,
         0,
         {},
         {}},
        {"full plain",
         HeadBuf()
             .I(1)
             .T("t")
             .I(3)
             .I(2)
             .E("a", "A")
             .E("b", "B")
             .E("n", "UI")
             .I(1)
             .E("n", "UD")
             .I(1)
             .E("n", "UDI")
             .b,
         P,
         "sign=S signinfo=SI info=INF sound(a)=A sound(b)=B unpackinfo=UI unpackdata=UD "
         "unpackdatainfo=UDI",
         nullptr, true, 1, 1, 1},
        {"flag 0 skips entry 8", HeadBuf().I(0).E("n", "UI").I(0).I(1).E("n", "UDI").b, P,
         "sign=S signinfo=SI info=INF unpackinfo=UI unpackdatainfo=UDI", nullptr, true, 0, 0, 1},
        {"flag 2 skips too", HeadBuf().I(0).E("n", "UI").I(2).I(0).b, P,
         "sign=S signinfo=SI info=INF unpackinfo=UI", nullptr, true, 0, 2, 0},
        {"with version: bare entries",
         HeadBuf().E("n", "UI").E("n", "UD").E("n", "UDI").b,
         V,
         "sign=S signinfo=SI info=INF unpackinfo=UI unpackdata=UD unpackdatainfo=UDI",
         nullptr,
         false,
         {},
         {},
         {}},
        {"with version: no sound section read",
         HeadBuf().E("n", "UI").b,
         V,
         "sign=S signinfo=SI info=INF unpackinfo=UI",
         nullptr,
         false,
         {},
         {},
         {}},
        {"hostile sound names refused, rest read",
         HeadBuf()
             .I(1)
             .T("t")
             .I(0)
             .I(8)
             .E("../up", "1")
             .E("a/b", "2")
             .E("a\\b", "3")
             .E("", "4")
             .E("..", "5")
             .E("/abs", "6")
             .E("C:x", "7")
             .E("ok", "8")
             .E("n", "UI")
             .b,
         P,
         "sign=S signinfo=SI info=INF sound(../up)=1! sound(a/b)=2! sound(a\\b)=3! sound()=4! "
         "sound(..)=5! sound(/abs)=6! sound(C:x)=7! sound(ok)=8 unpackinfo=UI",
         nullptr,
         true,
         1,
         {},
         {}},
        {"truncated lead text",
         Buf().I(10).Raw("abc").b,
         P,
         "",
         "leading text 1",
         false,
         {},
         {},
         {}},
        {"negative length in entry 4",
         Buf().T("l1").T("l2").E("n", "S").T("n").I(-1).b,
         P,
         "sign=S",
         "negative length",
         false,
         {},
         {},
         {}},
        {"oversized entry 5",
         Buf().T("l1").T("l2").E("n", "S").E("n", "SI").T("n").I(999).b,
         P,
         "sign=S signinfo=SI",
         "entry 5",
         false,
         {},
         {},
         {}},
        {"oversized sound count",
         HeadBuf().I(1).T("t").I(0).I(3).E("a", "A").b,
         P,
         "sign=S signinfo=SI info=INF sound(a)=A",
         "sound entry 2 of 3",
         true,
         1,
         {},
         {}},
        {"negative sound count",
         HeadBuf().I(1).T("t").I(0).I(-2).b,
         P,
         "sign=S signinfo=SI info=INF",
         "negative count",
         true,
         1,
         {},
         {}},
        {"sound flag cut short",
         HeadBuf().Raw("\x01").b,
         P,
         "sign=S signinfo=SI info=INF",
         "sound section flag",
         true,
         {},
         {},
         {}},
        {"entry 9 flag missing",
         HeadBuf().I(0).E("n", "UI").I(1).E("n", "UD").b,
         P,
         "sign=S signinfo=SI info=INF unpackinfo=UI unpackdata=UD",
         "entry 9",
         true,
         0,
         1,
         {}},
        {"with version: entry 9 missing",
         HeadBuf().E("n", "UI").E("n", "UD").b,
         V,
         "sign=S signinfo=SI info=INF unpackinfo=UI unpackdata=UD",
         "entry 9",
         false,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PackedLayout l = ReadPackedData(c.data, c.variant);
        // Compared for failing cases too, because items before the fault must survive it.
        EXPECT_EQ(Summary(l, c.data), c.items);
        if (c.error) {
            ASSERT_TRUE(l.error.has_value());
            EXPECT_NE(l.error->find(c.error), std::string::npos) << *l.error;
        } else {
            EXPECT_FALSE(l.error.has_value()) << *l.error;
        }
        EXPECT_EQ(l.soundSection, c.soundSection);
        EXPECT_EQ(l.soundFlag, c.soundFlag);
        EXPECT_EQ(l.unpackDataFlag, c.flag8);
        EXPECT_EQ(l.unpackDataInfoFlag, c.flag9);
        // The total length is that of the input even if reading stopped early, so it is checked
        // for every case, while the end position is checked on success only.
        EXPECT_EQ(l.totalLength, c.data.size());
        if (!c.error) {
            EXPECT_EQ(l.end, c.data.size());
        }
    }
}

TEST(PackedData, PositionAfterEntry5IsWhereTheSoundSectionStarts) {
    const Bytes head = Head();
    Bytes data = HeadBuf().I(0).E("n", "UI").b;
    // Both sides are 45, the offset of the first byte of the sound flag.
    EXPECT_EQ(ReadPackedData(data, PackedVariant::Plain).positionAfterInfo, head.size());
    // Five bytes hold just the first leading text, so entry 5 is never reached and there is no
    // position.
    EXPECT_FALSE(ReadPackedData(Buf().T("a").b, PackedVariant::Plain).positionAfterInfo);
}

TEST(PackedData, WriterRoundTripsBothVariantsAndEveryPrefixStaysInBounds) {
    PackedDataInput in = FullInput();
    const Bytes plain = WritePackedData(in, PackedVariant::Plain);
    const PackedLayout l = ReadPackedData(plain, PackedVariant::Plain);
    ASSERT_FALSE(l.error);
    EXPECT_EQ(l.end, plain.size());
    EXPECT_EQ(Summary(l, plain),
              "sign=S signinfo=si info=inf sound(a.ogg)=A sound(b.wav)=BB unpackinfo=ui "
              "unpackdata=ud unpackdatainfo=udi");
    CheckEveryPrefix(plain, PackedVariant::Plain);

    // The with-version writer throws if sound is present, so it has to go before the next write.
    in.sound.reset();
    const Bytes versioned = WritePackedData(in, PackedVariant::WithVersion);
    const PackedLayout v = ReadPackedData(versioned, PackedVariant::WithVersion);
    ASSERT_FALSE(v.error);
    EXPECT_EQ(Summary(v, versioned),
              "sign=S signinfo=si info=inf unpackinfo=ui unpackdata=ud unpackdatainfo=udi");
    CheckEveryPrefix(versioned, PackedVariant::WithVersion);

    // Only entry 9 in the plain variant: entry 8 is written with flag 0.
    in.unpackData.reset();
    // The sound is still reset from above, which is why its flag is 0 as well.
    const Bytes skip = WritePackedData(in, PackedVariant::Plain);
    const PackedLayout s = ReadPackedData(skip, PackedVariant::Plain);
    EXPECT_EQ(s.soundFlag, 0);
    EXPECT_EQ(s.unpackDataFlag, 0);
    EXPECT_EQ(s.unpackDataInfoFlag, 1);
}

TEST(PackedData, WriterRefusesWhatTheFormatCannotSay) {
    struct Case {
        const char* what;
        // Makes one input invalid, starting from the full one. The sound case changes nothing, as
        // the full input already has sound and the variant alone makes it wrong.
        std::function<void(PackedDataInput&)> change;
        PackedVariant variant;
        const char* fragment;
    };
    const Case cases[] = {
        {"last entries without unpack_info", [](auto& in) { in.unpackInfo.reset(); },
         PackedVariant::Plain, "need unpack_info"},
        {"sound in the with-version variant", [](auto&) {}, PackedVariant::WithVersion,
         "no sound section"},
        {"only one last entry with version",
         [](auto& in) {
             // Sound left in would break a second rule of this variant, and the error could then
             // name that one.
             in.sound.reset();
             in.unpackDataInfo.reset();
         },
         PackedVariant::WithVersion, "needs both"},
        {"hostile sound name",
         [](auto& in) {
             in.sound->push_back({"../x", {}});
         },
         PackedVariant::Plain, "path separator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackedDataInput in = FullInput();
        c.change(in);
        try {
            WritePackedData(in, c.variant);
            // Reached only if the writer did not throw. It records a failure without leaving the
            // loop, so the other cases still run.
            ADD_FAILURE() << "no error";
        } catch (const PackageFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace rk
