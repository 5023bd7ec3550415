/*
 * Turns byte buffers into tables of named ranges and builds such buffers again, for script
 * packages and packed data files. Both readers move one Cursor forward, note offset and length
 * instead of copying the payloads, and stop at the first problem with its text in `error`. Entries
 * can therefore come back together with an error, and a caller has to look at both. The writers
 * lay down the same fields through PutInt, PutText and PutBytes and throw PackageFormatError for
 * input they refuse, so a change to the field order has to be made in a reader and its writer
 * together.
 */
#include "assets/PackageFormat.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace rk {

namespace {

// A label for an error text: a plain text, or a function making it, called only on failure so
// that a good read builds no texts.
template <class W>
std::string Label(const W& what) {
    if constexpr (std::is_invocable_v<const W&>)
        return what();
    else
        return std::string(what);
}

// A cursor over the buffer; every read checks the bytes left first and fails without moving.
class Cursor {
public:
    // Only the view is kept, so the source bytes must outlive the cursor.
    explicit Cursor(std::span<const uint8_t> data) : m_data(data) {}

    size_t Pos() const { return m_pos; }
    // Cannot wrap below zero: Int and Span compare with the bytes left before they advance, which
    // keeps m_pos at or below the size.
    size_t Left() const { return m_data.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    // Reads an int; on failure sets `error` to "<what>: ...".
    template <class W>
    bool Int(int32_t& out, const W& what, std::optional<std::string>& error) {
        if (Left() < 4) {
            error = Label(what) + ": needs 4 bytes at offset " + std::to_string(m_pos) + ", " +
                    std::to_string(Left()) + " left";
            return false;
        }
        const uint8_t* p = m_data.data() + m_pos;
        // Built byte by byte in unsigned arithmetic, so host byte order and alignment do not
        // matter: 11 00 00 00 gives 17 and ff ff ff ff gives -1.
        out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                   uint32_t(p[3]) << 24);
        m_pos += 4;
        return true;
    }

    // A length and the bytes it counts: their offset in the source.
    template <class W>
    bool Span(size_t& offset, size_t& length, const W& what, std::optional<std::string>& error) {
        int32_t n = 0;
        if (!Int(
                n, [&] { return Label(what) + " length"; }, error))
            return false;
        // Tested before the cast below, where -1 would become a huge size and be reported as a
        // length beyond the data. From here on a failure leaves the cursor behind the four length
        // bytes, with `offset` and `length` untouched.
        if (n < 0) {
            error = Label(what) + ": negative length " + std::to_string(n);
            return false;
        }
        // Comparing with the bytes left avoids a sum of position and length that could overflow. A
        // length of 0 passes even at the very end, so an empty entry may have an offset equal to
        // the buffer size.
        if (static_cast<size_t>(n) > Left()) {
            error = Label(what) + ": length " + std::to_string(n) + " is beyond the data (" +
                    std::to_string(Left()) + " bytes left)";
            return false;
        }
        offset = m_pos;
        length = static_cast<size_t>(n);
        m_pos += length;
        return true;
    }

    // Copies the counted bytes unchanged, NUL bytes included; the encoding is not checked.
    template <class W>
    bool Text(std::string& out, const W& what, std::optional<std::string>& error) {
        size_t offset = 0, length = 0;
        if (!Span(offset, length, what, error)) return false;
        out.assign(reinterpret_cast<const char*>(m_data.data() + offset), length);
        return true;
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    // Shifting the unsigned form gives the two's complement bytes for negative values too, which
    // Int turns back into the same number.
    const auto u = static_cast<uint32_t>(v);
    out.insert(out.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}

// Lengths are stored signed, so 2147483648 would read back as a negative number; it throws here
// instead.
int32_t CheckedSize(size_t n, std::string_view what) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw PackageFormatError(std::string(what) + " is too large for the format (" +
                                 std::to_string(n) + " bytes)");
    return static_cast<int32_t>(n);
}

// The size is checked before the first byte is appended, so a refused field adds nothing to `out`.
// Empty input becomes four zero bytes.
void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes, std::string_view what) {
    PutInt(out, CheckedSize(bytes.size(), what));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutText(std::vector<uint8_t>& out, std::string_view text, std::string_view what) {
    PutBytes(out, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, what);
}

// Makes a stored name printable on one line of an error text: at most 80 bytes, with control
// characters, quotes and backslashes in hex, so a line feed shows as \x0a. Bytes from 0x80 up pass
// unchanged, and the cut may fall inside a multi-byte character.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s.substr(0, 80)) {
        // Plain char may be signed; without the cast a byte such as 0xc3 would be negative and
        // index kHex out of range.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    if (s.size() > 80) out += "...";
    return out + "\"";
}

}  // namespace

ScriptPackageRead ReadScriptPackage(std::span<const uint8_t> data) {
    ScriptPackageRead r;
    Cursor c(data);
    if (!c.Int(r.count, "script package count", r.error)) return r;
    r.end = c.Pos();
    if (r.count < 0) {
        r.error = "script package count: negative count " + std::to_string(r.count);
        return r;
    }
    // An oversized count must not size an allocation: each entry takes at least 8 bytes.
    r.entries.reserve(std::min<size_t>(static_cast<size_t>(r.count), c.Left() / 8));
    for (int32_t i = 0; i < r.count; ++i) {
        auto what = [&] {
            return "script entry " + std::to_string(i + 1) + " of " + std::to_string(r.count);
        };
        // Local until both parts are read, so an entry that breaks off halfway never reaches the
        // result.
        ScriptPackageEntry e;
        if (!c.Text(
                e.name, [&] { return what() + " name"; }, r.error))
            return r;
        if (!c.Span(
                e.offset, e.length, [&] { return what() + " " + Quoted(e.name); }, r.error))
            return r;
        r.entries.push_back(std::move(e));
        // Moves only after a complete entry, so after an error it marks where the failed entry
        // starts. With one entry "a" of 3 bytes, the payload offset is 4 + 4 + 1 + 4 = 13 and the
        // end is 16.
        r.end = c.Pos();
    }
    return r;
}

std::vector<uint8_t> WriteScriptPackage(std::span<const ScriptPackageInput> entries) {
    // The exact final size: 4 for the count, then per entry two 4-byte lengths plus name and
    // payload. The entry "a" with 3 bytes gives 4 + 8 + 1 + 3 = 16.
    size_t total = 4;
    for (const auto& e : entries) total += 8 + e.name.size() + e.encrypted.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    PutInt(out, CheckedSize(entries.size(), "the entry count"));
    for (const auto& e : entries) {
        PutText(out, e.name, "an entry name");
        PutBytes(out, e.encrypted, "an entry");
    }
    return out;
}

std::string_view PackedTargetFile(PackedTarget target) {
    switch (target) {
        case PackedTarget::SignInfo:
            return ".info";
        case PackedTarget::Info:
            return "info.info";
        case PackedTarget::UnpackInfo:
            return "unpack_info.info";
        case PackedTarget::UnpackData:
            return "unpack_data";
        case PackedTarget::UnpackDataInfo:
            return "unpack_data_info.info";
        case PackedTarget::Sign:
        case PackedTarget::Sound:
            break;
    }
    return "";
}

// Judges the text alone and never looks at the disk. The result is a phrase that callers append to
// their own message. Both separators are refused on every platform; "a..b" passes because only the
// whole name ".." counts, and "c:x" is refused while "1:x" is not.
std::optional<std::string> RefuseEntryName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name == "." || name == "..") return "a name that is a folder reference";
    if (name.find_first_of("/\\") != std::string_view::npos) return "a name with a path separator";
    if (name.find('\0') != std::string_view::npos) return "a name with a NUL byte";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "a name with a drive prefix";
    return std::nullopt;
}

namespace {

const char* TargetLabel(PackedTarget t) {
    switch (t) {
        case PackedTarget::Sign:
            return "entry 3 (sign)";
        case PackedTarget::SignInfo:
            return "entry 4 (sign.info)";
        case PackedTarget::Info:
            return "entry 5 (info.info)";
        case PackedTarget::Sound:
            return "sound entry";
        case PackedTarget::UnpackInfo:
            return "entry 7 (unpack_info.info)";
        case PackedTarget::UnpackData:
            return "entry 8 (unpack_data)";
        case PackedTarget::UnpackDataInfo:
            return "entry 9 (unpack_data_info.info)";
    }
    return "entry";
}

// The position in the file decides the target; the stored name of a fixed entry is kept but not
// compared with the expected one.
bool ReadEntry(Cursor& c, PackedLayout& l, PackedTarget target, const std::string& label) {
    PackedItem item{target, {}, 0, 0, std::nullopt};
    if (!c.Text(
            item.name, [&] { return label + " name"; }, l.error))
        return false;
    if (!c.Span(
            item.offset, item.length, [&] { return label + " " + Quoted(item.name); }, l.error))
        return false;
    // A refused name is no format error: the item is still listed and its bytes are skipped, so
    // the entries after it are read normally.
    if (target == PackedTarget::Sound) {
        if (auto why = RefuseEntryName(item.name))
            item.refused = "refused " + label + " " + Quoted(item.name) + ": " + *why;
    }
    l.items.push_back(std::move(item));
    return true;
}

bool ReadFlagged(Cursor& c, PackedLayout& l, PackedTarget target, std::optional<int32_t>& flag) {
    const std::string label = TargetLabel(target);
    int32_t f = 0;
    if (!c.Int(
            f, [&] { return label + " flag"; }, l.error))
        return false;
    // Stored before the entry is read, so the flag is known even if the entry then fails. Any
    // value other than 1 means no entry follows and counts as success.
    flag = f;
    return f != 1 || ReadEntry(c, l, target, label);
}

void ReadLayout(Cursor& c, PackedLayout& l, PackedVariant variant) {
    std::string ignored;
    if (!c.Text(ignored, "leading text 1", l.error)) return;
    if (!c.Text(ignored, "leading text 2", l.error)) return;
    for (PackedTarget t : {PackedTarget::Sign, PackedTarget::SignInfo, PackedTarget::Info})
        if (!ReadEntry(c, l, t, TargetLabel(t))) return;
    l.positionAfterInfo = c.Pos();

    if (variant == PackedVariant::Plain && !c.AtEnd()) {
        // Set before the flag is read, so it stays true when the data breaks off inside the flag.
        l.soundSection = true;
        int32_t flag = 0;
        if (!c.Int(flag, "sound section flag", l.error)) return;
        l.soundFlag = flag;
        if (flag == 1) {
            int32_t ignoredInt = 0, count = 0;
            if (!c.Text(ignored, "sound section text", l.error)) return;
            if (!c.Int(ignoredInt, "sound section value", l.error)) return;
            if (!c.Int(count, "sound file count", l.error)) return;
            if (count < 0) {
                l.error = "sound file count: negative count " + std::to_string(count);
                return;
            }
            // The count sizes no allocation; one that is too large ends at the first entry missing
            // from the data.
            for (int32_t i = 0; i < count; ++i) {
                const std::string label =
                    "sound entry " + std::to_string(i + 1) + " of " + std::to_string(count);
                if (!ReadEntry(c, l, PackedTarget::Sound, label)) return;
            }
        }
    }
    // Ending here, or right after unpack_info.info, is a complete file. Once bytes follow that
    // entry, both last parts are expected, and data that stops between them is an error.
    if (c.AtEnd()) return;
    if (!ReadEntry(c, l, PackedTarget::UnpackInfo, TargetLabel(PackedTarget::UnpackInfo))) return;
    if (c.AtEnd()) return;
    if (variant == PackedVariant::Plain) {
        if (!ReadFlagged(c, l, PackedTarget::UnpackData, l.unpackDataFlag)) return;
        ReadFlagged(c, l, PackedTarget::UnpackDataInfo, l.unpackDataInfoFlag);
    } else {
        if (!ReadEntry(c, l, PackedTarget::UnpackData, TargetLabel(PackedTarget::UnpackData)))
            return;
        ReadEntry(c, l, PackedTarget::UnpackDataInfo, TargetLabel(PackedTarget::UnpackDataInfo));
    }
}

}  // namespace

PackedLayout ReadPackedData(std::span<const uint8_t> data, PackedVariant variant) {
    PackedLayout l;
    l.variant = variant;
    l.totalLength = data.size();
    Cursor c(data);
    ReadLayout(c, l, variant);
    // Set after failures as well. Without an error, an end below totalLength means that unread
    // bytes follow.
    l.end = c.Pos();
    return l;
}

std::vector<uint8_t> WritePackedData(const PackedDataInput& in, PackedVariant variant) {
    const bool tail = in.unpackData || in.unpackDataInfo;
    // The reader goes by position, so without unpack_info.info it would take whatever comes next
    // for that entry.
    if (tail && !in.unpackInfo)
        throw PackageFormatError(
            "unpack_data and unpack_data_info.info need unpack_info.info before them");
    if (variant == PackedVariant::WithVersion) {
        if (in.sound) throw PackageFormatError("the with-version variant has no sound section");
        // No flags mark a missing entry in this variant: a lone unpack_data_info.info would be
        // read as unpack_data.
        if (tail && !(in.unpackData && in.unpackDataInfo))
            throw PackageFormatError(
                "the with-version variant needs both unpack_data and unpack_data_info.info");
    }
    std::vector<uint8_t> out;
    PutText(out, in.lead1, "leading text 1");
    PutText(out, in.lead2, "leading text 2");
    PutText(out, "sign", "a name");
    PutBytes(out, in.sign, "the sign entry");
    PutText(out, "sign.info", "a name");
    PutBytes(out, in.signInfo, "the sign.info entry");
    PutText(out, "info.info", "a name");
    PutBytes(out, in.info, "the info.info entry");
    if (variant == PackedVariant::Plain) {
        // A present but empty list still writes the section, with flag 1 and count 0, unlike an
        // absent one.
        if (in.sound) {
            PutInt(out, 1);
            PutText(out, in.soundText, "the sound section text");
            PutInt(out, in.soundValue);
            PutInt(out, CheckedSize(in.sound->size(), "the sound file count"));
            for (const auto& f : *in.sound) {
                if (auto why = RefuseEntryName(f.name))
                    throw PackageFormatError("sound file " + Quoted(f.name) + ": " + *why);
                PutText(out, f.name, "a sound file name");
                PutBytes(out, f.bytes, "a sound file");
            }
        } else if (in.unpackInfo) {
            // The plain reader takes the next four bytes as the sound flag whenever data follows
            // info.info. Without this 0 it would read the name length of "unpack_info.info", 16,
            // as the flag and lose its place.
            PutInt(out, 0);
        }
    }
    if (!in.unpackInfo) return out;
    PutText(out, "unpack_info.info", "a name");
    PutBytes(out, *in.unpackInfo, "the unpack_info.info entry");
    if (!tail) return out;
    auto last = [&](const std::optional<std::vector<uint8_t>>& bytes, std::string_view name) {
        if (variant == PackedVariant::Plain) {
            PutInt(out, bytes ? 1 : 0);
            if (!bytes) return;
        }
        // In the with-version variant `bytes` is used without a test; the check at the top has
        // made sure that both values are present by now.
        PutText(out, name, "a name");
        PutBytes(out, *bytes, name);
    };
    last(in.unpackData, "unpack_data");
    last(in.unpackDataInfo, "unpack_data_info.info");
    return out;
}

}  // namespace rk
