#pragma once
// A font asset: a FreeType face (DejaVu Sans by default, or a game font read from bytes), its
// glyph cache and its glyph atlas page. Plain object shared through std::shared_ptr by the texts,
// collections and scripts that use it. Main thread only.
//
// Glyphs are rasterised on first use per (character, pixel size, style) into one atlas texture
// that grows (doubling) as it fills; when it would pass its largest size it is cleared and
// refilled. Either way atlasGeneration() changes, and texts built against an older generation
// rebuild their meshes. Bold and italic use the face's own styled faces when it has them
// (DejaVu has), else they are made from the outline (emboldened, slanted).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/assets/Asset.h"
#include "engine/render/Texture.h"

namespace rk::engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// One glyph at one pixel size and style, in pixels (y up from the baseline).
struct GlyphMetrics {
    float advance = 0;  // pen move to the next character
    float left = 0;     // bitmap's left edge from the pen
    float top = 0;      // bitmap's top edge above the baseline
    int width = 0;      // bitmap size; 0 for a glyph without ink (a space)
    int height = 0;
    Rect uv;             // the bitmap in the atlas, in texture coordinates
    bool inFace = true;  // false when the face has no glyph for the character (drawn as .notdef)
};

// Vertical metrics of one pixel size, in pixels: ascent above the baseline, descent below it
// (positive), and the distance from one baseline to the next.
struct FontLineMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

class Font : public Asset {
public:
    // The default face (DejaVu Sans), under the name "Arial" as scripts expect of a built-in font.
    Font();
    // The default face under another name.
    explicit Font(std::string name);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font from TrueType/OpenType bytes (a bundle entry, a file read by the caller). Null with
    // `error` set when FreeType cannot read them.
    static std::shared_ptr<Font> FromBytes(std::vector<uint8_t> bytes, std::string name,
                                           std::string* error = nullptr);
    // A font from a file; null with `error` set when it cannot be read.
    static std::shared_ptr<Font> FromFile(const std::string& path, std::string* error = nullptr);
    // The shared default font (DejaVu Sans); texts without a font use it.
    static const std::shared_ptr<Font>& Default();
    // Where the default face is read from.
    static std::string DefaultFacePath();

    // False when the face could not be loaded (then glyphs have no ink and advance 0).
    bool valid() const;
    std::string familyName() const;
    // Whether the face has the character (else it draws as the face's .notdef box).
    bool HasCharacter(char32_t c) const;
    // Adds a face of its own for a style (bold, italic, bold italic), replacing the synthetic
    // form. False with `error` set when the bytes are not a face.
    bool SetStyleFace(FontStyle style, std::vector<uint8_t> bytes, std::string* error = nullptr);

    // The glyph of `c` at `pixelSize` (clamped to 1..kMaxPixelSize), rasterised into the atlas
    // on first use. The reference stays valid until the next call.
    const GlyphMetrics& Glyph(char32_t c, int pixelSize, FontStyle style = FontStyle::Normal);
    FontLineMetrics LineMetrics(int pixelSize) const;

    // The atlas page every glyph of this font lives in.
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    uint64_t atlasGeneration() const { return m_generation; }
    // Moves whenever any font's page changes: a UI pass that left it alone left every text's
    // texture coordinates valid.
    static uint64_t AtlasChanges();
    // A texture coordinate inside the atlas that samples transparent (hidden quads use it).
    static constexpr Vector2 kClearUv{0.0f, 0.0f};

    // Cache figures, for tests and benches: glyphs rasterised by FreeType, glyphs served from
    // the cache.
    uint64_t glyphLoads() const { return m_loads; }
    uint64_t glyphHits() const { return m_hits; }
    size_t cachedGlyphCount() const { return m_glyphs.size(); }
    // Time spent inside FreeType (loading, styling and rendering glyphs), in nanoseconds.
    uint64_t freetypeNanoseconds() const { return m_freetypeNanos; }

    static constexpr int kMaxPixelSize = 512;
    static constexpr int kMaxAtlasSide = 4096;

    size_t ByteSize() const override;

private:
    struct Face;
    struct Packer;
    Font(std::string name, std::unique_ptr<Face> face);
    GlyphMetrics Rasterise(char32_t c, int pixelSize, FontStyle style);
    bool Place(int w, int h, int& x, int& y);
    void ResetAtlas(int side);
    void GrowAtlas();

    std::unique_ptr<Face> m_face;
    std::unique_ptr<Face> m_styleFaces[4];
    std::unique_ptr<Packer> m_packer;
    std::shared_ptr<Texture> m_texture;
    std::unordered_map<uint64_t, GlyphMetrics> m_glyphs;
    uint64_t m_generation = 1;
    uint64_t m_loads = 0;
    uint64_t m_hits = 0;
    uint64_t m_freetypeNanos = 0;
};

}  // namespace rk::engine
