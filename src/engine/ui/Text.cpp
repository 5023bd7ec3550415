/*
 * Keeps the settings of a text graphic, turns them into glyph quads and measures the preferred
 * size. Changes go through Changed, which marks the mesh dirty and, where the preferred size may
 * move, raises the layout version that the cached measurements are checked against. Mesh building
 * and measuring share GetGenerationSettings but use separate generators, so a layout query leaves
 * the last mesh's vertices alone. OnPopulateMesh records the font and atlas generation that
 * NeedsRebuild later compares.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"

namespace rk::engine {

void Text::Changed(bool layout) {
    SetVerticesDirty();
    if (layout) ++m_layoutVersion;
}

void Text::SetText(std::string value) {
    if (value == m_text) return;
    m_text = std::move(value);
    Changed(true);
}

void Text::SetFont(std::shared_ptr<Font> font) {
    m_font = std::move(font);
    Changed(true);
}

void Text::SetFontSize(int size) {
    m_fontSize = std::clamp(size, 0, Font::kMaxPixelSize);
    Changed(true);
}

void Text::SetFontStyle(FontStyle style) {
    m_fontStyle = FontStyle(std::clamp(int(style), 0, 3));
    Changed(true);
}

void Text::SetLineSpacing(float spacing) {
    // NaN or infinity falls back to single spacing, since it would otherwise spread through the
    // layout arithmetic.
    m_lineSpacing = std::isfinite(spacing) ? spacing : 1.0f;
    Changed(true);
}

void Text::SetSupportRichText(bool rich) {
    m_richText = rich;
    Changed(true);
}

void Text::SetAlignment(TextAnchor anchor) {
    m_alignment = TextAnchor(std::clamp(int(anchor), 0, 8));
    // Alignment moves glyphs inside the rect without changing the preferred size, so cached
    // measurements stay valid.
    Changed(false);
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    m_horizontalOverflow = mode == HorizontalWrapMode::Overflow ? mode : HorizontalWrapMode::Wrap;
    Changed(true);
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    m_verticalOverflow = mode == VerticalWrapMode::Overflow ? mode : VerticalWrapMode::Truncate;
    Changed(true);
}

void Text::SetResizeTextForBestFit(bool fit) {
    m_bestFit = fit;
    Changed(true);
}

void Text::SetResizeTextMinSize(int size) {
    m_bestFitMin = std::clamp(size, 1, Font::kMaxPixelSize);
    Changed(true);
}

void Text::SetResizeTextMaxSize(int size) {
    m_bestFitMax = std::clamp(size, 1, Font::kMaxPixelSize);
    Changed(true);
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = m_font ? m_font : Font::Default();
    s.fontSize = m_fontSize;
    s.fontStyle = m_fontStyle;
    s.lineSpacing = m_lineSpacing;
    s.richText = m_richText;
    s.textAnchor = m_alignment;
    s.horizontalOverflow = m_horizontalOverflow;
    s.verticalOverflow = m_verticalOverflow;
    s.resizeTextForBestFit = m_bestFit;
    s.resizeTextMinSize = m_bestFitMin;
    s.resizeTextMaxSize = m_bestFitMax;
    s.color = color();
    s.generationExtents = extents;
    if (RectTransform* rt = rectTransform()) s.pivot = rt->Pivot();
    return s;
}

std::shared_ptr<Texture> Text::mainTexture() const {
    return activeFont().texture();
}

bool Text::NeedsRebuild() const {
    const Font& f = activeFont();
    return m_builtFont != &f || m_builtGeneration != f.atlasGeneration();
}

void Text::OnPopulateMesh(VertexHelper& mesh, Rect rect) {
    const Font& f = activeFont();
    m_builtFont = &f;
    if (m_fontSize <= 0) {
        // An empty mesh records the generation too; otherwise NeedsRebuild could keep asking for a
        // rebuild.
        m_builtGeneration = f.atlasGeneration();
        return;
    }
    TextGenerationSettings s = GetGenerationSettings({rect.width, rect.height});
    // The generator works about the pivot; the mesh is in rect-local space.
    m_generator.Populate(m_text, s);
    // Read after Populate, so atlas growth during generation counts as seen and does not trigger
    // another rebuild.
    m_builtGeneration = f.atlasGeneration();
    // A rect with x -50, width 100 and pivot 0.5 gives origin x 0; with x 0 it gives 50.
    const Vector2 origin{rect.x + s.pivot.x * rect.width, rect.y + s.pivot.y * rect.height};
    const auto& verts = m_generator.verts();
    const size_t quads = verts.size() / 4;
    // Stops one short to leave out the caret quad: 24 vertices make 6 quads, of which 5 are
    // copied. Comparing q + 1 also avoids the unsigned wrap that quads - 1 would give for an empty
    // result.
    for (size_t q = 0; q + 1 < quads; ++q) {
        Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = verts[q * 4 + k];
            v[k].position.x += origin.x;
            v[k].position.y += origin.y;
        }
        mesh.AddUIVertexQuad(v);
    }
}

float Text::preferredWidth() const {
    if (m_widthVersion != m_layoutVersion) {
        m_width =
            m_fontSize > 0 ? m_measure.GetPreferredWidth(m_text, GetGenerationSettings({})) : 0.0f;
        m_widthVersion = m_layoutVersion;
    }
    return m_width;
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    const float width = rt ? rt->rect().width : 0.0f;
    // Wrapping depends on the width, so it is part of the cache key. The layout version starts at
    // 1 and the cached one at 0, which forces the first measurement.
    if (m_heightVersion != m_layoutVersion || m_heightFor != width) {
        m_height = m_fontSize > 0
                       ? m_measure.GetPreferredHeight(m_text, GetGenerationSettings({width, 0}))
                       : 0.0f;
        m_heightVersion = m_layoutVersion;
        m_heightFor = width;
    }
    return m_height;
}

}  // namespace rk::engine
