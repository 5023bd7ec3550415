/*
 * Turns a string and its settings into quads, character records and line records in one pipeline:
 * the text is parsed to styled units, then advances, line spans, line boxes, baselines and finally
 * vertices are worked out from them. The parsed units are shared state, so Parse has to run before
 * LayOut or FitsWrapped. Best fit and the preferred sizes run the same layout without emitting,
 * which leaves the last emitted mesh in place. Every per-unit array is indexed by UTF-16 unit, and
 * that keeps quads, characters and line ranges in step.
 */
#include "engine/text/TextGenerator.h"

#include <algorithm>
#include <cmath>

namespace rk::engine {

namespace {

// These are the characters a line may break after. A tab also counts as a control character, so
// code that tests both has to mind the order.
bool IsSpace(const MarkupUnit& u) {
    return u.kind == UnitKind::Glyph &&
           (u.codepoint == U' ' || u.codepoint == U'\t' || u.codepoint == 0x3000);
}

// Control characters (a tab, a stray escape) have no ink; a tab advances four spaces.
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// Markup can only add to the base style: the bits are ORed in, so no tag makes an italic base
// upright.
FontStyle StyleOf(FontStyle base, const MarkupUnit& u) {
    int s = int(base);
    if (u.bold) s |= 1;
    if (u.italic) s |= 2;
    return FontStyle(s);
}

}  // namespace

void TextGenerator::Parse(std::string_view text, bool richText) {
    // Only the text and the rich flag affect parsing, so layouts at other sizes or widths reuse
    // the units. The valid flag tells "never parsed" from a parsed empty string.
    if (m_parsedValid && m_parsedRich == richText && m_parsedText == text) return;
    m_units = Utf8ToUtf16(text);
    ParseMarkup(m_units, richText, m_parsed);
    m_parsedText.assign(text);
    m_parsedRich = richText;
    m_parsedValid = true;
}

void TextGenerator::LayOut(const TextGenerationSettings& s, int fontSize, bool wrap, bool truncate,
                           bool emit, float& outWidth, float& outHeight) {
    Font& font = s.font ? *s.font : *Font::Default();
    fontSize = std::clamp(fontSize, 1, Font::kMaxPixelSize);
    // Sizes given in tags shrink and grow with the text. With settings at 20 and a layout at 10
    // the scale is 0.5, so a tag size of 30 is laid out at 15.
    const float scale = s.fontSize > 0 ? float(fontSize) / float(s.fontSize) : 1.0f;
    const int n = int(m_parsed.size());
    const float maxWidth = s.generationExtents.x;
    const float maxHeight = s.generationExtents.y;

    auto sizeOf = [&](const MarkupUnit& u) {
        if (u.size <= 0) return fontSize;
        return std::clamp(int(std::lround(u.size * scale)), 1, Font::kMaxPixelSize);
    };
    auto quadHeight = [&](const MarkupUnit& u) {
        return u.quadSize > 0 ? u.quadSize * scale : float(sizeOf(u));
    };

    // Advances, per unit.
    std::vector<float>& adv = m_scratchAdvance;
    // Units skipped by the loop keep advance 0: markup, line breaks, second surrogates and control
    // characters other than a tab.
    adv.assign(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const MarkupUnit& u = m_parsed[i];
        if (u.kind == UnitKind::Glyph && u.codepoint == U'\t')
            adv[i] = 4 * font.Glyph(U' ', sizeOf(u), StyleOf(s.fontStyle, u)).advance;
        else if (u.kind == UnitKind::Glyph && !IsControl(u.codepoint))
            adv[i] = font.Glyph(u.codepoint, sizeOf(u), StyleOf(s.fontStyle, u)).advance;
        else if (u.kind == UnitKind::Quad)
            adv[i] = std::round(quadHeight(u) * u.quadWidth);
    }

    // Lines: at line breaks, and when wrapping, after the last space that keeps the line within
    // the width (or before the character that overflows a line with no space).
    auto& spans = m_scratchSpans;
    spans.clear();
    {
        // Spans are half-open, follow each other without gaps and together cover 0 to n; the emit
        // loop relies on this to visit each unit once.
        int start = 0;
        float width = 0;
        int lastSpace = -1;
        bool ink = false;  // the line has something besides spaces
        for (int i = 0; i < n; ++i) {
            const MarkupUnit& u = m_parsed[i];
            if (u.kind == UnitKind::LineBreak) {
                spans.push_back({start, i + 1});
                start = i + 1;
                width = 0;
                lastSpace = -1;
                ink = false;
                continue;
            }
            // Markup and second surrogates must not reach the wrap test. After trailing spaces the
            // width may already exceed the limit, and a tag there would force a break.
            if (adv[i] <= 0 && u.kind != UnitKind::Glyph && u.kind != UnitKind::Quad) continue;
            if (IsSpace(u)) {
                // Spaces never trigger a wrap themselves; they may hang past the edge, and the
                // next inked unit makes the break.
                lastSpace = i;
                width += adv[i];
                continue;
            }
            // Requiring ink keeps a first character wider than the rectangle on its line, so a
            // break always moves forward. With width 50 and advances of 10, "aaa bbb" overflows at
            // index 5 (60 > 50.01) and breaks after the space, giving the span 0 to 4.
            if (wrap && ink && width + adv[i] > maxWidth + 0.01f) {
                int breakAt = i;
                if (lastSpace >= start) breakAt = lastSpace + 1;
                spans.push_back({start, breakAt});
                start = breakAt;
                width = 0;
                // The units between the break and i now open the new line, so their width is
                // counted again. In the example above that is one "b", 10, before the current unit
                // is added.
                for (int k = start; k < i; ++k) width += adv[k];
                lastSpace = -1;
                ink = width > 0;
            }
            width += adv[i];
            if (u.kind == UnitKind::Glyph || u.kind == UnitKind::Quad) ink = true;
        }
        // This runs even when nothing is left, so there is at least one line: empty text gives one
        // empty span, and a final line break gives an empty last line.
        spans.push_back({start, n});
    }

    // Line boxes.
    struct LineBox {
        float width, ascent, descent, lineHeight;
    };
    std::vector<LineBox> boxes(spans.size());
    float widest = 0;
    for (size_t l = 0; l < spans.size(); ++l) {
        int size = 0;
        float w = 0, inkEnd = 0;
        float quadTop = 0;
        for (int i = spans[l].start; i < spans[l].end; ++i) {
            const MarkupUnit& u = m_parsed[i];
            if (u.kind == UnitKind::Glyph || u.kind == UnitKind::Quad) {
                size = std::max(size, sizeOf(u));
                w += adv[i];
                // Width is taken up to the last unit that is not a space. For "ab" and two spaces
                // at 10 each, w ends at 40 but the line is 20 wide, so alignment ignores the
                // trailing spaces.
                if (!IsSpace(u)) inkEnd = w;
            }
            if (u.kind == UnitKind::Quad) quadTop = std::max(quadTop, quadHeight(u));
        }
        // A line without glyphs or placeholders still needs height. It takes the size in force at
        // its first unit, or at the last unit of the text when it lies past the end.
        if (size == 0)
            size = spans[l].start < n ? sizeOf(m_parsed[spans[l].start])
                                      : (n > 0 ? sizeOf(m_parsed[n - 1]) : fontSize);
        const FontLineMetrics m = font.LineMetrics(size);
        boxes[l] = {inkEnd, m.ascent, m.descent, m.lineHeight};
        // A placeholder taller than the line's ink pushes the line apart.
        if (quadTop - m.descent > m.ascent) {
            // A placeholder stands on the descent line, so only its height less the descent rises
            // above the baseline. Height 40 with ascent 20 and descent 5 gives 40 - 5 - 20 = 15
            // extra.
            const float extra = quadTop - m.descent - m.ascent;
            boxes[l].ascent += extra;
            boxes[l].lineHeight += extra;
        }
        widest = std::max(widest, inkEnd);
    }

    // Baselines from the top of the block, and which lines fit.
    std::vector<float>& baselines = m_scratchBaselines;
    baselines.assign(spans.size(), 0.0f);
    float total = 0;
    size_t kept = spans.size();
    float keptHeight = 0;
    for (size_t l = 0; l < spans.size(); ++l) {
        // Line spacing scales the step to later lines, not the first. With line height 20, ascent
        // 14, descent 4 and spacing 1.5, the gap is 1, the baselines are -15 and -45, and the
        // total is 50.
        const float step = l == 0 ? boxes[l].lineHeight : boxes[l].lineHeight * s.lineSpacing;
        const float gap = (boxes[l].lineHeight - boxes[l].ascent - boxes[l].descent) * 0.5f;
        baselines[l] = l == 0 ? -(gap + boxes[l].ascent) : baselines[l - 1] - step;
        total += step;
        // Set once, at the first line that overflows; all later lines are cut too. In the example
        // above, a height of 45 gives kept 1 and keptHeight 20.
        if (truncate && kept == spans.size() && total > maxHeight + 0.01f) kept = l;
        if (kept == spans.size()) keptHeight = total;
    }
    outWidth = widest;
    outHeight = total;
    // Measuring stops here, before any output is touched. The height handed back counts cut lines
    // as well.
    if (!emit) return;

    // Placement in the rectangle (rect-local, pivot at 0).
    const int anchor = std::clamp(int(s.textAnchor), 0, 8);
    // The anchor is row * 3 + column, so 5 means column 2 (right) and row 1 (middle).
    const int column = anchor % 3, row = anchor / 3;
    // The pivot is the origin and y points up: a 100 by 40 rectangle with pivot 0.5, 0.5 has its
    // left at -50 and its top at 20.
    const float left = -s.pivot.x * maxWidth;
    const float top = (1.0f - s.pivot.y) * maxHeight;
    const float blockHeight = truncate ? keptHeight : total;
    const float yOffset = row == 0   ? 0
                          : row == 1 ? (maxHeight - blockHeight) * 0.5f
                                     : maxHeight - blockHeight;

    m_verts.assign(size_t(n + 1) * 4, Vertex{});
    m_chars.assign(size_t(n + 1), UICharInfo{});
    m_lines.clear();
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto put = [&](int i, float x0, float y0, float x1, float y1, Color c, Rect uv) {
        Vertex* v = &m_verts[size_t(i) * 4];
        v[0] = {{x0, y0}, c, {uv.xMin(), uv.yMin()}};
        v[1] = {{x0, y1}, c, {uv.xMin(), uv.yMax()}};
        v[2] = {{x1, y1}, c, {uv.xMax(), uv.yMax()}};
        v[3] = {{x1, y0}, c, {uv.xMax(), uv.yMin()}};
        // Only quads with area widen the bounds; otherwise the spaces and the caret would stretch
        // them.
        if (x1 > x0 && y1 > y0) {
            if (!any) {
                minX = x0, minY = y0, maxX = x1, maxY = y1;
                any = true;
            } else {
                minX = std::min(minX, x0), minY = std::min(minY, y0);
                maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
            }
        }
    };
    const Rect clearUv{Font::kClearUv.x, Font::kClearUv.y, 0, 0};
    float penX = left, baseY = top;
    for (size_t l = 0; l < spans.size(); ++l) {
        const float xOffset = column == 0   ? 0
                              : column == 1 ? (maxWidth - boxes[l].width) * 0.5f
                                            : maxWidth - boxes[l].width;
        penX = std::round(left + xOffset);
        baseY = std::round(top - yOffset + baselines[l]);
        const bool cut = l >= kept;
        if (!cut) {
            UILineInfo info;
            info.startCharIdx = spans[l].start;
            info.endCharIdx = spans[l].end;
            info.height = boxes[l].ascent + boxes[l].descent;
            info.baseline = baseY;
            info.topY = baseY + boxes[l].ascent;
            info.width = boxes[l].width;
            info.leading = l == 0 ? 0 : boxes[l].lineHeight * (s.lineSpacing - 1.0f);
            m_lines.push_back(info);
        }
        for (int i = spans[l].start; i < spans[l].end; ++i) {
            const MarkupUnit& u = m_parsed[i];
            Color c = u.hasColor ? u.color : s.color;
            // A tag's colour replaces the base colour, but the base alpha still multiplies it, so
            // fading the whole text fades tagged parts too: 0.5 times 0.5 gives 0.25.
            if (u.hasColor) c.a *= s.color.a;
            UICharInfo& ci = m_chars[i];
            ci.cursorPos = {penX, baseY};
            ci.line = cut ? -1 : int(m_lines.size()) - 1;
            bool drawn = false;
            if (!cut && u.kind == UnitKind::Glyph && IsControl(u.codepoint)) {
                ci.charWidth = adv[i];
            } else if (!cut && u.kind == UnitKind::Glyph) {
                const GlyphMetrics& g = font.Glyph(u.codepoint, sizeOf(u), StyleOf(s.fontStyle, u));
                if (g.width > 0 && g.height > 0) {
                    const float x0 = penX + g.left, y1 = baseY + g.top;
                    put(i, x0, y1 - g.height, x0 + g.width, y1, c, g.uv);
                    drawn = true;
                }
                ci.charWidth = adv[i];
            } else if (!cut && u.kind == UnitKind::Quad) {
                const float h = quadHeight(u);
                const float y0 = baseY - font.LineMetrics(sizeOf(u)).descent;
                if (adv[i] > 0 && h > 0) {
                    put(i, penX, y0, penX + adv[i], y0 + h, c, clearUv);
                    drawn = true;
                }
                ci.charWidth = adv[i];
            }
            ci.visible = drawn;
            if (!drawn) put(i, penX, baseY, penX, baseY, c, clearUv);
            // The pen stays put on a cut line, so all its zero-area quads collapse onto the line's
            // start.
            if (!cut) penX += adv[i];
        }
    }
    // The caret after the last unit.
    const Color endColor = s.color;
    put(n, penX, baseY, penX, baseY, endColor, clearUv);
    m_chars[n].cursorPos = {penX, baseY};
    m_chars[n].line = m_lines.empty() ? -1 : int(m_lines.size()) - 1;
    m_extents = any ? Rect::MinMax(minX, minY, maxX, maxY) : Rect{};
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
    Parse(text, s.richText);
    Font& font = s.font ? *s.font : *Font::Default();
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate;
    int size = std::clamp(s.fontSize, 1, Font::kMaxPixelSize);
    float w = 0, h = 0;
    if (s.resizeTextForBestFit) {
        int lo = std::clamp(s.resizeTextMinSize, 1, Font::kMaxPixelSize);
        int hi = std::clamp(s.resizeTextMaxSize, lo, Font::kMaxPixelSize);
        // Starting at the minimum means that size is used when nothing fits.
        int best = lo;
        // A binary search that takes fitting as monotonic in size. If 18 is the largest fit in 10
        // to 40, it tries 25, 17, 21, 19 and 18. Truncation is off, so h counts all lines.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            LayOut(s, mid, wrap, false, false, w, h);
            const bool fits = h <= s.generationExtents.y + 0.01f &&
                              (wrap || w <= s.generationExtents.x + 0.01f) &&
                              (!wrap || FitsWrapped(s, mid));
            if (fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = best;
    }
    m_usedSize = size;
    // A glyph added while laying out may grow the atlas, which moves every earlier glyph's
    // texture coordinates: lay out again until a pass adds nothing that moves them.
    for (int pass = 0; pass < 4; ++pass) {
        // Has to be read before the layout, since it is the layout's own glyph requests that may
        // change it. After four passes the last result stands.
        const uint64_t generation = font.atlasGeneration();
        LayOut(s, size, wrap, truncate, true, w, h);
        if (font.atlasGeneration() == generation) break;
    }
    return !m_lines.empty();
}

bool TextGenerator::FitsWrapped(const TextGenerationSettings& s, int fontSize) {
    // A word wider than the line is broken inside; best fit counts that as not fitting.
    Font& font = s.font ? *s.font : *Font::Default();
    const float scale = s.fontSize > 0 ? float(fontSize) / float(s.fontSize) : 1.0f;
    float word = 0;
    for (const MarkupUnit& u : m_parsed) {
        // Control characters are skipped without ending the word; a tab goes on, because as a
        // space it must reset it.
        if (u.kind == UnitKind::Glyph && IsControl(u.codepoint) && !IsSpace(u)) continue;
        if (u.kind == UnitKind::Glyph && !IsSpace(u)) {
            // Must match sizeOf in LayOut, or the search would judge words at sizes that are not
            // the ones laid out.
            const int size =
                u.size <= 0 ? fontSize
                            : std::clamp(int(std::lround(u.size * scale)), 1, Font::kMaxPixelSize);
            word += font.Glyph(u.codepoint, size, StyleOf(s.fontStyle, u)).advance;
            if (word > s.generationExtents.x + 0.01f) return false;
        } else if (u.kind != UnitKind::Markup && u.kind != UnitKind::LowSurrogate) {
            // Spaces, line breaks and placeholders end a word. Markup does not, so "ab<b>cd</b>"
            // is measured as one word of four letters.
            word = 0;
        }
    }
    return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
    Parse(text, s.richText);
    float w = 0, h = 0;
    LayOut(s, s.fontSize, false, false, false, w, h);
    return w;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
    Parse(text, s.richText);
    float w = 0, h = 0;
    LayOut(s, s.fontSize, s.horizontalOverflow == HorizontalWrapMode::Wrap, false, false, w, h);
    return h;
}

}  // namespace rk::engine
