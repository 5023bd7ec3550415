#pragma once
// The text graphic: a UTF-8 string laid out by a TextGenerator into the object's rect and drawn
// from its font's glyph atlas. Its mesh holds one quad per UTF-16 unit of `text` (markup
// included, zero-area where nothing shows), without the generator's final caret quad, so the
// quad index of a mesh modifier or a subclass is the index into the displayed string. Layout
// reads preferredWidth / preferredHeight as the element's preferred size. Main thread only.
//
// Subclasses that replace the mesh (inline icons, spacing) override OnPopulateMesh and call
// cachedTextGenerator().Populate(text(), GetGenerationSettings(rect size)) themselves.
#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace rk::engine {

class Text : public Graphic {
    RK_COMPONENT(Text)

    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    // Null draws with Font::Default().
    const std::shared_ptr<Font>& font() const { return m_font; }
    void SetFont(std::shared_ptr<Font> font);
    int fontSize() const { return m_fontSize; }
    // Kept in 0..Font::kMaxPixelSize (0 draws nothing).
    void SetFontSize(int size);
    FontStyle fontStyle() const { return m_fontStyle; }
    void SetFontStyle(FontStyle style);
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);
    bool supportRichText() const { return m_richText; }
    void SetSupportRichText(bool rich);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor anchor);
    HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    // Best fit: the largest size in [min, max] at which the whole text fits the rect.
    bool resizeTextForBestFit() const { return m_bestFit; }
    void SetResizeTextForBestFit(bool fit);
    int resizeTextMinSize() const { return m_bestFitMin; }
    void SetResizeTextMinSize(int size);
    int resizeTextMaxSize() const { return m_bestFitMax; }
    void SetResizeTextMaxSize(int size);

    // The settings the mesh is generated with, for a rect of `extents`.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // The generator of the last mesh (its vertices, characters and lines).
    TextGenerator& cachedTextGenerator() { return m_generator; }
    const TextGenerator& cachedTextGenerator() const { return m_generator; }
    // Width of the unwrapped text and height of the text wrapped at the rect's width.
    float preferredWidth() const;
    float preferredHeight() const;
    // Layout units per pixel of the glyph raster (text is rasterised at one pixel per unit).
    float pixelsPerUnit() const { return 1.0f; }
    // Changes whenever something that moves the preferred size changes.
    uint64_t layoutVersion() const { return m_layoutVersion; }

    std::shared_ptr<Texture> mainTexture() const override;
    // The glyphs this mesh samples were moved by an atlas growth since it was built.
    bool NeedsRebuild() const override;

protected:
    void OnPopulateMesh(VertexHelper& mesh, Rect rect) override;
    // Set by subclasses that handle atlas changes themselves while they generate.
    bool m_DisableFontTextureRebuiltCallback = false;
    const Font& activeFont() const { return m_font ? *m_font : *Font::Default(); }

private:
    void Changed(bool layout);

    std::string m_text;
    std::shared_ptr<Font> m_font;
    int m_fontSize = 14;
    FontStyle m_fontStyle = FontStyle::Normal;
    float m_lineSpacing = 1.0f;
    bool m_richText = true;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
    bool m_bestFit = false;
    int m_bestFitMin = 10;
    int m_bestFitMax = 40;

    TextGenerator m_generator;
    uint64_t m_builtGeneration = 0;
    const Font* m_builtFont = nullptr;
    uint64_t m_layoutVersion = 1;
    // Preferred sizes, kept while nothing they read changes.
    mutable TextGenerator m_measure;
    mutable uint64_t m_widthVersion = 0;
    mutable float m_width = 0;
    mutable uint64_t m_heightVersion = 0;
    mutable float m_heightFor = -1;
    mutable float m_height = 0;
};

}  // namespace rk::engine
