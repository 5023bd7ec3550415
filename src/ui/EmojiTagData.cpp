/*
 * Turns the tags in a line of text into rich-text markup and a record for each one. ParseTags
 * drives the work: it finds a tag, has TryParse check the fields and build the markup, then stores
 * where that markup starts in the rewritten text. Start indices and lengths count UTF-16 units
 * while the text itself is UTF-8, so the two must not be mixed. A failed tag takes one of two
 * ways: Invalid stops the whole parse with an exception, AsText leaves that tag as typed.
 * Positions and bounds are set on the finished records later.
 */
#include "ui/EmojiTagData.h"

#include <re2/re2.h>

#include <charconv>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/text/TextMarkup.h"

namespace rk::EmojiText {

namespace {

// Overflow is kept apart from NotInteger because TryParse answers them differently: AsText for the
// first, Invalid for the second.
enum class IntField { Ok, NotInteger, Overflow };

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A whole field as a 32-bit integer: surrounding blanks and a sign allowed, as the scripts'
// numbers are written.
IntField ParseInt(std::string_view s, int& out) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    // std::from_chars takes no leading plus, so one is removed here; a second plus is refused.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return IntField::NotInteger;
    // Checking each character before converting makes the result depend on the form first:
    // "99999999999x" is NotInteger, while "99999999999" goes on and comes back as Overflow.
    for (size_t i = s.front() == '-' ? 1 : 0; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return IntField::NotInteger;
    if (s == "-") return IntField::NotInteger;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec == std::errc::result_out_of_range) return IntField::Overflow;
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? IntField::Ok
                                                               : IntField::NotInteger;
}

// Colours come from chat lines other players typed: only plain hex digits reach the markup.
bool IsHexColour(std::string_view s) {
    if (s.size() != 6 && s.size() != 8) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Empty fields are kept and the result has at least one entry, so fields[0] is valid even for
// empty input: "1,,7" gives "1", "" and "7". The views point into `s` and must not outlive it.
std::vector<std::string_view> SplitCommas(std::string_view s) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        fields.push_back(s.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Compiled once, on first use. The lazy group ends the tag at the first '>' after at least one
// character, and dot_nl lets a tag run across a line break.
const RE2& TagPattern() {
    static const RE2 pattern = [] {
        RE2::Options options;
        options.set_dot_nl(true);
        return RE2("<t=(.+?)>", options);
    }();
    return pattern;
}

}  // namespace

int Utf16Length(std::string_view utf8) {
    // The generator's own decoding, so malformed bytes count as it draws them.
    return static_cast<int>(engine::Utf8ToUtf16(utf8).size());
}

EmojiTagData::ParseResult EmojiTagData::TryParse(std::string_view param, int size,
                                                 EmojiTagData& out, std::string& why) {
    // Fields past those a type uses are ignored: three for a hyperlink, two for the others.
    const std::vector<std::string_view> fields = SplitCommas(param);
    int type = 0;
    switch (ParseInt(fields[0], type)) {
        case IntField::NotInteger:
            why = "the type is not an integer";
            return ParseResult::Invalid;
        case IntField::Overflow:
            why = "the type does not fit an integer";
            return ParseResult::AsText;
        case IntField::Ok:
            break;
    }
    if (type < 1 || type > 4) {
        why = "type " + std::to_string(type) + " is not 1 to 4";
        return ParseResult::Invalid;
    }
    // Built in a local and moved out only on success, so a failed parse leaves `out` as it was.
    EmojiTagData tag;
    tag.Type = static_cast<EmojiTagType>(type);
    tag.Size = size;
    const std::string sizeText = std::to_string(size);
    if (tag.Type == EmojiTagType::hyperlink) {
        if (fields.size() < 3) {
            why = "a hyperlink needs its text and colour";
            return ParseResult::Invalid;
        }
        if (!IsHexColour(fields[2])) {
            why = "the colour is not 6 or 8 hex digits";
            return ParseResult::AsText;
        }
        // 17 is the fixed markup: 8 for "<color=#", 1 for ">" and 8 for "</color>".
        tag.PopulateText.reserve(fields[1].size() + fields[2].size() + 17);
        tag.PopulateText.append("<color=#").append(fields[2]).append(">");
        tag.PopulateText.append(fields[1]).append("</color>");
    } else {
        if (fields.size() < 2) {
            why = "the id is missing";
            return ParseResult::Invalid;
        }
        switch (ParseInt(fields[1], tag.Id)) {
            case IntField::NotInteger:
                why = "the id is not an integer";
                return ParseResult::Invalid;
            case IntField::Overflow:
                why = "the id does not fit an integer";
                return ParseResult::AsText;
            case IntField::Ok:
                break;
        }
        // At size 20 a button is 40 wide and 20 high, while an icon or emoji is 30 by 30. The
        // width factor in the markup has to agree with the scale constant used for Width.
        if (tag.Type == EmojiTagType::button) {
            tag.PopulateText = "<quad Size=" + sizeText + ", Width=2>";
            tag.Width = static_cast<float>(size) * BUTTON_SCALE;
            tag.Height = static_cast<float>(size);
        } else {
            tag.PopulateText = "<quad Size=" + sizeText + " Width=1.5>";
            const float scale = tag.Type == EmojiTagType::icon ? ICON_SCALE : EMOJI_SCALE;
            tag.Width = tag.Height = static_cast<float>(size) * scale;
        }
    }
    // Measured once PopulateText is final; GetEndIndex and the start indices of later tags rest on
    // it.
    tag.Length = Utf16Length(tag.PopulateText);
    out = std::move(tag);
    return ParseResult::Ok;
}

// Stricter than ParseTags: a tag that would stay text there throws here too.
EmojiTagData::EmojiTagData(std::string_view param, int size) {
    std::string why;
    switch (TryParse(param, size, *this, why)) {
        case ParseResult::Ok:
            return;
        case ParseResult::Invalid:
        case ParseResult::AsText:
            throw std::invalid_argument("tag <t=" + std::string(param) + ">: " + why);
    }
}

// At size 20 an icon is 30 high, so y drops by (30 - 20) * 0.5 + 2 = 7; a button, as high as its
// size, drops by 2.
void EmojiTagData::SetStartPosition(engine::Vector3 position) {
    StartPosition = {position.x, position.y - ((Height - static_cast<float>(Size)) * 0.5f + 2.0f),
                     position.z};
}

void EmojiTagData::AddBound(engine::Vector4 bound) {
    if (!_boundList) _boundList.emplace();
    _boundList->push_back(bound);
}

// Empties the list but keeps it present, so after an AddBound boundList() holds an empty vector
// and not nullopt.
void EmojiTagData::ClearBound() {
    if (_boundList) _boundList->clear();
}

// With size 20, "a<t=2,5>b" becomes "a<quad Size=20 Width=1.5>b": the tag starts at 1, is 24 units
// long and ends at 25.
std::string ParseTags(std::string_view source, int size, std::vector<EmojiTagData>& tags) {
    tags.clear();
    const RE2& pattern = TagPattern();
    re2::StringPiece input(source.data(), source.size());
    re2::StringPiece match[2];
    std::string out;
    size_t from = 0;   // bytes of the source already copied
    size_t scan = 0;   // where the next search starts
    int outUnits = 0;  // UTF-16 units written
    bool any = false;
    while (scan <= source.size() &&
           pattern.Match(input, scan, source.size(), RE2::UNANCHORED, match, 2)) {
        const size_t begin = static_cast<size_t>(match[0].data() - source.data());
        const size_t end = begin + match[0].size();
        // Moved on before parsing, so that a tag left as text is not found again.
        scan = end;
        const std::string_view param(match[1].data(), match[1].size());
        EmojiTagData tag;
        std::string why;
        switch (EmojiTagData::TryParse(param, size, tag, why)) {
            case EmojiTagData::ParseResult::Invalid:
                throw std::invalid_argument("SetText: tag <t=" + std::string(param) + ">: " + why);
            case EmojiTagData::ParseResult::AsText:
                engine::Log::Warning("EmojiText: tag <t=" + std::string(param) +
                                     "> shown as text: " + why);
                // `from` stays put, so the typed tag is copied with the plain text before the next
                // good tag, or with the tail.
                continue;
            case EmojiTagData::ParseResult::Ok:
                break;
        }
        if (!any) {
            out.reserve(source.size() + 32);
            any = true;
        }
        const std::string_view before = source.substr(from, begin - from);
        out.append(before);
        outUnits += Utf16Length(before);
        // Set after the preceding text is counted and before the tag's own length is added, which
        // makes it the index of the markup's first unit.
        tag.SetStartIndex(outUnits);
        out.append(tag.PopulateText);
        outUnits += tag.Length;
        tags.push_back(std::move(tag));
        from = end;
    }
    if (!any) return std::string(source);
    out.append(source.substr(from));
    return out;
}

}  // namespace rk::EmojiText
