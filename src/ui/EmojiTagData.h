#pragma once
// The inline tags of emoji text: `<t=TYPE,...>` in a chat line or label becomes a placeholder
// quad (icon, emoji, button) or coloured text (hyperlink) before layout; the tag records say
// where each one landed. Plain values owned by their UIEmojiText; main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace rk::EmojiText {

enum class EmojiTagType : int32_t { icon = 1, emoji = 2, button = 3, hyperlink = 4 };

class EmojiTagData {
public:
    static constexpr float ICON_SCALE = 1.5f;
    static constexpr float EMOJI_SCALE = 1.5f;
    static constexpr float BUTTON_SCALE = 2.0f;

    EmojiTagType Type = EmojiTagType::icon;
    int Id = 0;
    int Length = 0;  // UTF-16 units of PopulateText
    std::string PopulateText;
    engine::Vector3 StartPosition;
    float Width = 0;
    float Height = 0;
    int Size = 0;
    bool Valid = false;

    EmojiTagData() = default;
    // From the text between "<t=" and ">" at font size `size`. Throws std::invalid_argument for
    // a tag the scripts got wrong (a field that is not an integer, too few fields, an unknown
    // type); use TryParse to tell those apart from tags that must stay text.
    EmojiTagData(std::string_view param, int size);

    void SetStartIndex(int index) { _startIndex = index; }
    int StartIndex() const { return _startIndex; }
    int GetEndIndex() const { return _startIndex + Length; }
    // Stored lowered so that the reported y is where the script's element should sit.
    void SetStartPosition(engine::Vector3 position);
    bool UseQuad() const { return Type != EmojiTagType::hyperlink; }
    void SetValid(bool valid) { Valid = valid; }
    void AddBound(engine::Vector4 bound);
    void ClearBound();
    // Hyperlink rectangles (min x, min y, max x, max y), one per text line; none before the
    // first AddBound.
    const std::optional<std::vector<engine::Vector4>>& boundList() const { return _boundList; }

    enum class ParseResult {
        Ok,
        Invalid,  // the caller's mistake: SetText fails
        AsText,   // shown as typed: an integer field that overflows, a colour that is not hex
    };
    // Fills `out` from `param`; `why` says what was wrong for Invalid and AsText.
    static ParseResult TryParse(std::string_view param, int size, EmojiTagData& out,
                                std::string& why);

private:
    int _startIndex = 0;
    std::optional<std::vector<engine::Vector4>> _boundList;
};

// UTF-16 units of UTF-8 text, as the text generator counts them (one quad each).
int Utf16Length(std::string_view utf8);

// Rewrites every tag of `source` into its markup at font size `size`, filling `tags` (cleared
// first) in text order with their start indices in the result. Tags that must stay text are
// left as typed and logged. Throws std::invalid_argument for an invalid tag; `tags` is then
// unspecified, so callers parse into scratch and keep it only on success.
std::string ParseTags(std::string_view source, int size, std::vector<EmojiTagData>& tags);

}  // namespace rk::EmojiText
