/*
 * Turns characters into glyph bitmaps packed in one atlas texture per font. Glyph answers from a
 * cache; on a miss Rasterise picks a face, lets FreeType load, style and render the outline, asks
 * Place for room and copies the coverage into the page. Place doubles a full page, or at the
 * largest size empties it and starts over. The glyph cache, the packer and the texture describe
 * the same page and must change together, because cached texture coordinates point at packed
 * rectangles. Each page change also bumps the font's generation and a counter shared by all fonts.
 */
#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/Log.h"

namespace rk::engine {

namespace {

// Four doublings lead from here to kMaxAtlasSide: 256, 512, 1024, 2048, 4096.
constexpr int kFirstAtlasSide = 256;
// Spare texels to the right of and above each glyph, so bilinear filtering at its edge does not
// blend in a neighbour.
constexpr int kPadding = 1;

// One library for the process: faces are only touched on the main thread.
FT_Library Library() {
    // A failed start is remembered as null, and Face::Open then refuses all faces. The library is
    // not shut down, so the static default font can still release its faces at process exit.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("text: FreeType could not start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

// An empty file still counts as read; Face::Open is what rejects empty bytes.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

}  // namespace

// Owns a FreeType face together with the memory it reads. The destructor body closes the face
// before the bytes member is destroyed, an order FreeType depends on.
struct Font::Face {
    std::vector<uint8_t> bytes;  // FreeType reads the face from them for its whole life
    FT_Face face = nullptr;
    int sizedPixels = -1;

    ~Face() {
        if (face) FT_Done_Face(face);
    }

    static std::unique_ptr<Face> Open(std::vector<uint8_t> bytes, std::string* error) {
        auto f = std::make_unique<Face>();
        // The bytes move to their final place before FreeType is given their address. Index 0
        // selects the first face when the data is a collection.
        f->bytes = std::move(bytes);
        FT_Library lib = Library();
        if (!lib || f->bytes.empty() ||
            FT_New_Memory_Face(lib, f->bytes.data(), FT_Long(f->bytes.size()), 0, &f->face) != 0) {
            f->face = nullptr;
            if (error) *error = "not a font face FreeType can read";
            return nullptr;
        }
        // Rasterise asks for outlines at arbitrary sizes, so a bitmap-only face is of no use.
        // Returning here also closes the face, through the destructor.
        if (!FT_IS_SCALABLE(f->face)) {
            if (error) *error = "the face has no outlines";
            return nullptr;
        }
        return f;
    }

    // The size is state of the FreeType face, so it is set again only when it differs from the
    // last one. A width of 0 means the same as the height.
    void Size(int px) {
        if (sizedPixels == px) return;
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
        sizedPixels = px;
    }
};

// Shelf packing: rows of glyphs from the bottom of the page up, each row as high as the first
// glyph that opened it (glyphs of one size are of similar height).
struct Font::Packer {
    // The shelf's bottom row, its fixed height and the next free column.
    struct Shelf {
        int y, height, x;
    };
    int side = 0;
    int top = 0;
    std::vector<Shelf> shelves;

    bool Place(int w, int h, int& outX, int& outY) {
        if (w > side || h > side) return false;
        Shelf* best = nullptr;
        // Takes the lowest shelf that fits without wasting much height. On a shelf of height 20,
        // heights 14 to 20 are accepted (14 * 4 = 56 = 20 * 3 - 4), while 13 gives 52 and goes
        // elsewhere.
        for (Shelf& s : shelves)
            if (h <= s.height && s.x + w <= side && h * 4 >= s.height * 3 - 4 &&
                (!best || s.height < best->height))
                best = &s;
        if (!best) {
            if (top + h > side) return false;
            shelves.push_back({top, h, 0});
            top += h;
            best = &shelves.back();
        }
        outX = best->x;
        outY = best->y;
        best->x += w;
        return true;
    }
};

Font::Font() : Font("Arial") {}

Font::Font(std::string name) : Asset(std::move(name)), m_packer(std::make_unique<Packer>()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (ReadFile(DefaultFacePath(), bytes)) m_face = Face::Open(std::move(bytes), &error);
    if (!m_face) Log::Error("text: the default font " + DefaultFacePath() + " could not be read");
    static const char* kStyled[4] = {nullptr, "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                     "DejaVuSans-BoldOblique.ttf"};
    // The index is the FontStyle value; 0 is skipped because the normal style uses m_face. A style
    // file that is missing or unreadable leaves its slot null, and Rasterise then synthesises that
    // style.
    for (int s = 1; s < 4; ++s) {
        std::vector<uint8_t> b;
        if (ReadFile(std::string(kDejaVuDir) + kStyled[s], b))
            m_styleFaces[s] = Face::Open(std::move(b), nullptr);
    }
    ResetAtlas(kFirstAtlasSide);
}

Font::Font(std::string name, std::unique_ptr<Face> face)
    : Asset(std::move(name)), m_face(std::move(face)), m_packer(std::make_unique<Packer>()) {
    ResetAtlas(kFirstAtlasSide);
}

Font::~Font() = default;

std::string Font::DefaultFacePath() {
    return std::string(kDejaVuDir) + "DejaVuSans.ttf";
}

const std::shared_ptr<Font>& Font::Default() {
    static std::shared_ptr<Font> font = std::make_shared<Font>();
    return font;
}

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, std::string name,
                                      std::string* error) {
    auto face = Face::Open(std::move(bytes), error);
    if (!face) return nullptr;
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<Font>(new Font(std::move(name), std::move(face)));
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    // "fonts/Title.ttf" gives "Title". Without a slash, npos + 1 wraps to 0 and the whole path is
    // used. A leading dot is not taken for an extension, so ".ttf" stays as it is.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return FromBytes(std::move(bytes), std::move(name), error);
}

bool Font::valid() const {
    return m_face != nullptr;
}

std::string Font::familyName() const {
    return m_face && m_face->face->family_name ? m_face->face->family_name : "";
}

// Asks only the main face, not the style faces. Index 0 is FreeType's answer for a character the
// face lacks.
bool Font::HasCharacter(char32_t c) const {
    return m_face && FT_Get_Char_Index(m_face->face, FT_ULong(c)) != 0;
}

bool Font::SetStyleFace(FontStyle style, std::vector<uint8_t> bytes, std::string* error) {
    const int s = int(style);
    if (s < 1 || s > 3) {
        if (error) *error = "a style face is bold, italic or bold italic";
        return false;
    }
    auto face = Face::Open(std::move(bytes), error);
    if (!face) return false;
    m_styleFaces[s] = std::move(face);
    // Cached glyphs may have been drawn with the previous face or synthesised, so cache and page
    // are dropped together. This happens only after the new face has opened; a failure above
    // leaves the font unchanged.
    m_glyphs.clear();
    ResetAtlas(m_packer->side);
    return true;
}

size_t Font::ByteSize() const {
    size_t n = m_texture ? m_texture->ByteSize() : 0;
    if (m_face) n += m_face->bytes.size();
    for (const auto& f : m_styleFaces)
        if (f) n += f->bytes.size();
    return n;
}

const GlyphMetrics& Font::Glyph(char32_t c, int pixelSize, FontStyle style) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const int s = std::clamp(int(style), 0, 3);
    // Character in bits 0-31, size from bit 32, style from bit 48. Bold 'A' at 32 pixels gives
    // 0x0001002000000041. The clamps above keep the fields from overlapping.
    const uint64_t key = uint64_t(c) | (uint64_t(pixelSize) << 32) | (uint64_t(s) << 48);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) {
        ++m_hits;
        return it->second;
    }
    // Rasterise must finish before the insertion, as it may clear the cache or halve its
    // coordinates when the page changes. The new coordinates already belong to the final page.
    // Glyphs without ink and failed ones are cached too, so they are not tried again.
    GlyphMetrics g = Rasterise(c, pixelSize, FontStyle(s));
    return m_glyphs.emplace(key, g).first->second;
}

FontLineMetrics Font::LineMetrics(int pixelSize) const {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    FontLineMetrics m;
    if (!m_face) {
        m.ascent = pixelSize * 0.8f;
        m.descent = pixelSize * 0.2f;
        m.lineHeight = float(pixelSize);
        return m;
    }
    // From the design units, so no size has to be set on the face (and the numbers scale).
    const FT_Face f = m_face->face;
    const float k = float(pixelSize) / float(f->units_per_EM);
    m.ascent = std::round(f->ascender * k);
    // FreeType's descender is negative below the baseline, hence the sign change.
    m.descent = std::round(-f->descender * k);
    m.lineHeight = std::round(f->height * k);
    // Separate rounding can leave the line too short. With 2048 units per em at 32 pixels, an
    // ascender of 1900 gives 30, a descender of -480 gives 8 and a height of 2380 gives 37, which
    // is raised to 38.
    if (m.lineHeight < m.ascent + m.descent) m.lineHeight = m.ascent + m.descent;
    return m;
}

// Fills the metrics step by step, so an early return keeps what is known by then: a glyph that
// fails to render still has its advance.
GlyphMetrics Font::Rasterise(char32_t c, int pixelSize, FontStyle style) {
    GlyphMetrics g;
    if (!m_face) return g;
    const int s = int(style);
    Face* face = m_styleFaces[s] ? m_styleFaces[s].get() : m_face.get();
    // A bold-italic request on a face with only one of the two made: use it, synthesise the rest.
    bool fakeBold = false, fakeItalic = false;
    if (!m_styleFaces[s] && s != 0) {
        // Bit 0 of the style is bold and bit 1 italic. For bold italic with only a bold face, that
        // face is used and just the slant is made; if both single-style faces exist, bold is
        // chosen.
        fakeBold = (s & 1) != 0;
        fakeItalic = (s & 2) != 0;
        if (s == 3 && m_styleFaces[1]) {
            face = m_styleFaces[1].get();
            fakeBold = false;
        } else if (s == 3 && m_styleFaces[2]) {
            face = m_styleFaces[2].get();
            fakeItalic = false;
        }
    }
    ++m_loads;
    const auto started = std::chrono::steady_clock::now();
    // Adds the elapsed time on whichever return is taken. The span lasts to the end of the
    // function, so packing and copying pixels are included.
    struct Timed {
        std::chrono::steady_clock::time_point start;
        uint64_t& total;
        ~Timed() {
            total += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
        }
    } timed{started, m_freetypeNanos};
    face->Size(pixelSize);
    FT_UInt index = FT_Get_Char_Index(face->face, FT_ULong(c));
    // A style face may cover fewer characters than the main one. The main face keeps its own size,
    // so it has to be set before loading from it.
    if (index == 0 && face != m_face.get()) {
        face = m_face.get();
        face->Size(pixelSize);
        index = FT_Get_Char_Index(face->face, FT_ULong(c));
    }
    // Index 0 is still loaded below: it is the face's .notdef glyph, drawn in place of the missing
    // character.
    g.inFace = index != 0;
    if (FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = face->face->glyph;
    float extraAdvance = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (fakeBold) {
            // In 1/64 pixel: a 24th of the size, but at least half a pixel. At 48 pixels that is
            // 128, or 2 pixels, and the pen moves 2 further. At 10 pixels, 26 is raised to 32 and
            // the extra advance rounds to 1.
            const FT_Pos strength = std::max<FT_Pos>(FT_Pos(pixelSize) * 64 / 24, 32);
            FT_Outline_Embolden(&slot->outline, strength);
            extraAdvance = std::round(strength / 64.0f);
        }
        if (fakeItalic) {
            // A 16.16 matrix that moves x by about 0.21 of y: a point 10 pixels up shifts some 2
            // pixels right, while the baseline and the advance stay put.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    g.advance = std::round(slot->advance.x / 64.0f) + extraAdvance;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = float(slot->bitmap_left);
    g.top = float(slot->bitmap_top);
    g.width = int(bm.width);
    g.height = int(bm.rows);
    if (g.width == 0 || g.height == 0) {
        g.width = g.height = 0;
        return g;
    }
    int x = 0, y = 0;
    if (!Place(g.width + kPadding, g.height + kPadding, x, y)) {
        g.width = g.height = 0;  // larger than the largest page: drawn as nothing
        return g;
    }
    // Read only after Place, which may have grown or replaced the page.
    const int side = m_packer->side;
    auto px = m_texture->Pixels();
    // With side 256, y 2 and height 10, bitmap row 0 lands in page row 244 and row 9 in 253,
    // leaving the two bottom rows untouched.
    for (int r = 0; r < g.height; ++r) {
        // Page rows are stored top-down; packing counts from the bottom; bitmap row 0 is the top.
        const int row = side - 1 - (y + g.height - 1 - r);
        // The pitch is the signed byte distance between rows and may differ from the width.
        const uint8_t* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
        uint8_t* dst = px.data() + (size_t(row) * side + x) * 4;
        for (int col = 0; col < g.width; ++col) {
            dst[col * 4 + 0] = 255;
            dst[col * 4 + 1] = 255;
            dst[col * 4 + 2] = 255;
            dst[col * 4 + 3] = src[col];
        }
    }
    const float inv = 1.0f / float(side);
    g.uv = Rect{x * inv, y * inv, g.width * inv, g.height * inv};
    return g;
}

bool Font::Place(int w, int h, int& x, int& y) {
    while (!m_packer->Place(w, h, x, y)) {
        if (m_packer->side >= kMaxAtlasSide) {
            // Tested before the cache is cleared, so a glyph too large for the largest page does
            // not cost the others their place.
            if (w > kMaxAtlasSide || h > kMaxAtlasSide) return false;
            // Full at the largest size: start over; texts rebuild and fetch what they use.
            m_glyphs.clear();
            ResetAtlas(kMaxAtlasSide);
            continue;
        }
        GrowAtlas();
    }
    return true;
}

namespace {
uint64_t g_atlasChanges = 0;
}  // namespace

uint64_t Font::AtlasChanges() {
    return g_atlasChanges;
}

// Callers with cached glyphs must clear m_glyphs as well, since their coordinates would point into
// an empty page.
void Font::ResetAtlas(int side) {
    m_packer->side = side;
    m_packer->shelves.clear();
    // The bottom-left corner stays transparent: kClearUv samples it.
    m_packer->top = 2;
    auto page = Texture(side, side, name() + " glyphs");
    page.filterMode = FilterMode::Bilinear;
    // Later pages are moved into the existing Texture object, so holders of the shared pointer see
    // the new page without fetching it again.
    if (m_texture)
        *m_texture = std::move(page);
    else
        m_texture = std::make_shared<Texture>(std::move(page));
    ++m_generation;
    ++g_atlasChanges;
}

void Font::GrowAtlas() {
    const int old = m_packer->side;
    const int side = old * 2;
    Texture page(side, side, name() + " glyphs");
    page.filterMode = m_texture->filterMode;
    // Packing counts from the bottom: old rows keep their distance from the bottom edge.
    auto src = m_texture->Pixels();
    auto dst = page.Pixels();
    // Growing from 256 to 512 sends row 0 to 256 and row 255 to 511. Columns do not move, so the
    // shelves stay correct and gain free space on the right.
    for (int r = 0; r < old; ++r)
        std::memcpy(dst.data() + (size_t(side - old + r) * side) * 4,
                    src.data() + size_t(r) * old * 4, size_t(old) * 4);
    *m_texture = std::move(page);
    m_packer->side = side;
    // The texel position is unchanged but the side has doubled: 64 / 256 = 0.25 becomes 64 / 512 =
    // 0.125.
    for (auto& [key, g] : m_glyphs)
        g.uv = Rect{g.uv.x * 0.5f, g.uv.y * 0.5f, g.uv.width * 0.5f, g.uv.height * 0.5f};
    // The glyphs survive, but meshes built earlier hold the old coordinates and must be rebuilt.
    ++m_generation;
    ++g_atlasChanges;
}

}  // namespace rk::engine
