#pragma once
// Lays text out into a rectangle and emits its mesh. The output keeps one quad (four vertices:
// bottom-left, top-left, top-right, bottom-right) per UTF-16 unit of the displayed string, plus
// one final quad at the caret after the last unit, so a quad's index is its unit's index. Units
// that draw nothing get zero-area quads (all four corners at the pen): markup, line breaks, the
// second unit of a surrogate pair, characters without ink (spaces) and everything cut off by the
// rectangle. A quad placeholder's visible quad sits at the index of its markup's first unit.
// Plain value; main thread only (it draws glyphs into the font's atlas).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/render/RenderBackend.h"
#include "engine/text/Font.h"
#include "engine/text/TextMarkup.h"
#include "engine/ui/Layout.h"

namespace rk::engine {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    std::shared_ptr<Font> font;  // null uses Font::Default()
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    Color color = Color::White();
    // The rectangle, as the size and pivot of a rect whose pivot is at the local origin.
    Vector2 generationExtents;
    Vector2 pivot{0.5f, 0.5f};
};

// Per UTF-16 unit of the displayed string, plus one for the caret at the end.
struct UICharInfo {
    Vector2 cursorPos;     // pen position on the baseline where the unit starts
    float charWidth = 0;   // its advance; 0 for hidden units
    int line = 0;          // index into lines(); -1 for units cut off by the rectangle
    bool visible = false;  // it has a quad with area
};

struct UILineInfo {
    int startCharIdx = 0;  // first unit of the line
    int endCharIdx = 0;    // one past its last unit (its line break included)
    float height = 0;      // ascent + descent of the largest size on the line
    float topY = 0;        // top of the line
    float baseline = 0;
    float width = 0;    // advance of its characters, trailing spaces left out
    float leading = 0;  // extra space above the line from line spacing
};

class TextGenerator {
public:
    // Lays `text` (UTF-8) out; false when no line fits (a rect too low, with truncation). The
    // outputs below hold the last result either way.
    bool Populate(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<Vertex>& verts() const { return m_verts; }
    const std::vector<UICharInfo>& characters() const { return m_chars; }
    const std::vector<UILineInfo>& lines() const { return m_lines; }
    int vertexCount() const { return int(m_verts.size()); }
    int characterCount() const { return int(m_chars.size()); }
    int lineCount() const { return int(m_lines.size()); }
    // Bounds of the visible quads (zero when there are none).
    Rect rectExtents() const { return m_extents; }
    // The size used after best fit (the font size without it).
    int fontSizeUsedForBestFit() const { return m_usedSize; }
    // The displayed string the outputs index, as UTF-16 (markup included).
    const std::u16string& displayed() const { return m_units; }
    // The parsed units, one per UTF-16 unit.
    const std::vector<MarkupUnit>& units() const { return m_parsed; }

    // Width of the widest line with no wrapping, and height of all lines wrapped at the
    // settings' width (or not wrapped with overflow), at the font size (best fit ignored).
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

private:
    struct Layout;
    void Parse(std::string_view text, bool richText);
    // Lays out at `fontSize`: wraps when `wrap`, drops the lines below the rectangle when
    // `truncate`, fills the outputs when `emit`; gives the widest line and the total height.
    void LayOut(const TextGenerationSettings& s, int fontSize, bool wrap, bool truncate, bool emit,
                float& outWidth, float& outHeight);

    bool FitsWrapped(const TextGenerationSettings& s, int fontSize);

    std::u16string m_units;
    std::vector<MarkupUnit> m_parsed;
    std::string m_parsedText;
    bool m_parsedRich = false;
    bool m_parsedValid = false;
    std::vector<Vertex> m_verts;
    std::vector<UICharInfo> m_chars;
    std::vector<UILineInfo> m_lines;
    Rect m_extents;
    int m_usedSize = 0;
    std::vector<float> m_scratchAdvance;
    std::vector<float> m_scratchBaselines;
    struct Span {
        int start = 0;
        int end = 0;  // one past
    };
    std::vector<Span> m_scratchSpans;
};

}  // namespace rk::engine
