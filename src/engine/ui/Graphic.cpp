/*
 * Turns UI state into triangles in the element's own rect space. The setters store a value and
 * mark the graphic stale; Rebuild later clears the mesh, has the subclass's OnPopulateMesh fill it
 * for the current rect, then passes it through the mesh modifiers. Image chooses its layout there:
 * a single quad, a nine-cell grid, a grid with tiled edges and centre, or convex polygons cut from
 * a unit square. Colour and texture coordinates are written into the vertices, so changing them
 * shows only after a rebuild.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

void Graphic::SetColor(Color c) {
    m_color = c;
    m_dirty = true;
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    m_dirty = true;
}

RectTransform* Graphic::rectTransform() const {
    SceneObject* o = sceneObject();
    return o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
}

std::shared_ptr<Material> Graphic::DefaultMaterial() {
    static std::shared_ptr<Material> material = std::make_shared<Material>("UI/Default");
    return material;
}

void Graphic::Rebuild() {
    m_mesh.Clear();
    RectTransform* rt = rectTransform();
    m_builtRect = rt ? rt->rect() : Rect{};
    if (rt) {
        OnPopulateMesh(m_mesh, m_builtRect);
        // Modifiers change the same mesh one after another, in the order GetComponents returns
        // them. One that is a Component must be active and enabled; one that is not has no such
        // state and runs regardless.
        for (MeshModifier* m : sceneObject()->GetComponents<MeshModifier>()) {
            const auto* c = dynamic_cast<const Component*>(m);
            if (!c || c->IsActiveAndEnabled()) m->ModifyMesh(m_mesh);
        }
    }
    // Cleared last, so a setter called from OnPopulateMesh or ModifyMesh does not leave the
    // graphic dirty for another rebuild.
    m_dirty = false;
    ++m_rebuilds;
}

void Graphic::AddQuad(VertexHelper& mesh, Vector2 posMin, Vector2 posMax, Color color,
                      Vector2 uvMin, Vector2 uvMax) {
    const Vertex q[4] = {{{posMin.x, posMin.y}, color, {uvMin.x, uvMin.y}},
                         {{posMin.x, posMax.y}, color, {uvMin.x, uvMax.y}},
                         {{posMax.x, posMax.y}, color, {uvMax.x, uvMax.y}},
                         {{posMax.x, posMin.y}, color, {uvMax.x, uvMin.y}}};
    mesh.AddUIVertexQuad(q);
}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    m_sprite = std::move(sprite);
    SetVerticesDirty();
}

void Image::SetType(Type type) {
    m_type = type;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool fill) {
    m_fillCenter = fill;
    SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    return m_sprite ? m_sprite->texture() : nullptr;
}

void Image::SetFillMethod(FillMethod m) {
    m_fillMethod = m;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN is caught first because std::clamp would return it unchanged, and it would then slip
    // past the a <= 0 test in FillPolygons into the vertices.
    m_fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool clockwise) {
    m_fillClockwise = clockwise;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    m_fillOrigin = std::clamp(origin, 0, 3);
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool keep) {
    m_preserveAspect = keep;
    SetVerticesDirty();
}

Vector2 Image::NativeSize() const {
    // A zero size also makes OnPopulateMesh skip aspect keeping and tiling. A 64 by 32 pixel
    // sprite at 50 pixels per unit gives 128 by 64.
    if (!m_sprite || m_sprite->pixelsPerUnit() <= 0) return {};
    const float k = 100.0f / m_sprite->pixelsPerUnit();
    return {m_sprite->rect().width * k, m_sprite->rect().height * k};
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !m_sprite) return;
    // With equal anchors the parent's size adds nothing, so the size delta is the size. Anchors
    // left at 0 and 1 in a parent 400 wide would turn a delta of 128 into 528.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(NativeSize());
    SetVerticesDirty();
}

namespace {

using Poly = std::vector<Vector2>;

// The part of the unit square swept from its corner (0, 0), starting along +y and turning
// clockwise towards +x, by `amount` of a quarter turn.
Poly QuarterSweep(float amount) {
    // Callers rely on amounts outside 0 to 1: a quarter not yet reached comes back empty, and one
    // already passed comes back as the full square.
    if (amount <= 0) return {};
    if (amount >= 1) return {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const float angle = amount * 1.5707963f;
    // Up to half, the sweeping edge leaves through the top side, after that through the right one:
    // 0.25 ends at (0.414, 1), 0.75 at (1, 0.414).
    if (amount <= 0.5f) return {{0, 0}, {0, 1}, {std::tan(angle), 1}};
    return {{0, 0}, {0, 1}, {1, 1}, {1, 1.0f / std::tan(angle)}};
}

template <class F>
Poly Mapped(const Poly& p, F f) {
    Poly out;
    for (Vector2 v : p) out.push_back(f(v));
    return out;
}

// Both turn about the square's centre: clockwise takes the corner (0, 0) to (0, 1),
// counterclockwise takes it to (1, 0).
Vector2 TurnClockwise(Vector2 v) { return {v.y, 1 - v.x}; }
Vector2 TurnCounterClockwise(Vector2 v) { return {1 - v.y, v.x}; }

// The filled parts of the unit square, as convex polygons (each a fan from its first point).
std::vector<Poly> FillPolygons(Image::FillMethod method, float amount, int origin,
                               bool clockwise) {
    std::vector<Poly> polys;
    const float a = std::clamp(amount, 0.0f, 1.0f);
    if (a <= 0) return polys;
    switch (method) {
        case Image::FillMethod::Horizontal:
            // Straight fills return early, so neither clockwise nor the turns below affect them.
            // With a = 0.25 the strip covers x from 0 to 0.25, or 0.75 to 1 for an odd origin.
            if (origin % 2 == 0) polys.push_back({{0, 0}, {0, 1}, {a, 1}, {a, 0}});
            else polys.push_back({{1 - a, 0}, {1 - a, 1}, {1, 1}, {1, 0}});
            return polys;
        case Image::FillMethod::Vertical:
            if (origin % 2 == 0) polys.push_back({{0, 0}, {0, a}, {1, a}, {1, 0}});
            else polys.push_back({{0, 1 - a}, {0, 1}, {1, 1}, {1, 1 - a}});
            return polys;
        case Image::FillMethod::Radial90:
            // Canonical: from the bottom-left corner, starting up; the mirror starts right.
            polys.push_back(QuarterSweep(a));
            // Swapping x and y mirrors across the diagonal, which keeps the sweep's corner at the
            // bottom left; the left-right mirror below would move it to the bottom right.
            if (!clockwise) polys[0] = Mapped(polys[0], [](Vector2 v) { return Vector2{v.y, v.x}; });
            break;
        case Image::FillMethod::Radial180:
            // Canonical: from the bottom middle, starting left, the left half then the right.
            polys.push_back(Mapped(QuarterSweep(a * 2), [](Vector2 v) {
                return Vector2{0.5f * (1 - v.y), v.x};
            }));
            // The right half starts once the left is full: a = 0.75 gives the whole left half,
            // then 0.5 of the right, the triangle (0.5, 0), (0.5, 1), (1, 1).
            polys.push_back(Mapped(QuarterSweep(a * 2 - 1), [](Vector2 v) {
                return Vector2{0.5f + 0.5f * v.x, v.y};
            }));
            break;
        case Image::FillMethod::Radial360: {
            // Canonical: from the centre, starting down, quarter by quarter.
            Poly q = Mapped(QuarterSweep(a * 4), [](Vector2 v) {
                return Vector2{0.5f * (1 - v.x), 0.5f * (1 - v.y)};
            });
            polys.push_back(q);
            // Each later quarter takes i off the amount and is turned i times about the centre. a
            // = 0.6 makes two full quarters, one at 0.4 and an empty one.
            for (int i = 1; i < 4; ++i) {
                Poly next = Mapped(QuarterSweep(a * 4 - i), [](Vector2 v) {
                    return Vector2{0.5f * (1 - v.x), 0.5f * (1 - v.y)};
                });
                for (int k = 0; k < i; ++k) next = Mapped(next, TurnClockwise);
                polys.push_back(next);
            }
            break;
        }
    }
    const bool radial90 = method == Image::FillMethod::Radial90;
    for (Poly& p : polys) {
        // The mirror must come before the turns: it leaves a start at the bottom in place, but
        // after a turn it would swap the left and right origins.
        if (!clockwise && !radial90) p = Mapped(p, [](Vector2 v) { return Vector2{1 - v.x, v.y}; });
        // Radial360 has origin 1 on the right where Radial180 has it on the left, hence the
        // opposite turn.
        for (int k = 0; k < origin; ++k)
            p = Mapped(p, method == Image::FillMethod::Radial360 ? TurnCounterClockwise
                                                                  : TurnClockwise);
    }
    return polys;
}

}  // namespace

namespace {

// One run along an axis: where it lies and which part of the texture it shows.
struct Span {
    float p0, p1, t0, t1;
};

// A cell of length `inner` tiled from its start with tiles of `tile` showing t0..t1 each; the
// last tile is cut. No tile size (or a cell that fits in one tile) stretches the cell instead.
void TileSpans(float p0, float p1, float tile, float t0, float t1, std::vector<Span>& out) {
    if (p1 <= p0) return;
    if (tile <= 0 || p1 - p0 <= tile) {
        // A cell shorter than its tile shows just that share of the range: length 5 with a tile of
        // 10 stops halfway from t0 to t1. Without a tile size the whole range is stretched over
        // the cell.
        const float frac = tile > 0 ? (p1 - p0) / tile : 1.0f;
        out.push_back({p0, p1, t0, t0 + (t1 - t0) * frac});
        return;
    }
    for (float p = p0; p < p1; p += tile) {
        const float e = std::min(p + tile, p1);
        out.push_back({p, e, t0, t0 + (t1 - t0) * ((e - p) / tile)});
    }
}

}  // namespace

void Image::PopulateTiled(VertexHelper& mesh, Rect r, Vector4 outer, Vector4 inner,
                          Vector4 border, Vector2 native) {
    // Borders stay fixed (shrunk in proportion when they do not fit, as sliced ones); the edges
    // tile along their length and the centre both ways, in tiles of the sprite's inner size.
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    if (left + right > r.width) {
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    // The inner part's share of the sprite, so the tile keeps the sprite's own scale.
    const float ou = outer.z - outer.x, ov = outer.w - outer.y;
    // A native width of 100 whose inner part spans half the outer range gives tiles 50 wide. A
    // size of 0 makes TileSpans stretch that axis.
    float tw = ou > 0 ? native.x * (inner.z - inner.x) / ou : 0.0f;
    float th = ov > 0 ? native.y * (inner.w - inner.y) / ov : 0.0f;
    // Very small tiles grow so one image stays a bounded mesh.
    constexpr float kMaxTiles = 16384;
    if (tw > 0 && th > 0) {
        const float count = std::ceil(r.width / tw) * std::ceil(r.height / th);
        if (count > kMaxTiles) {
            // One factor for both axes keeps the tile's shape, hence the square root. A 1000 by
            // 1000 rect with 1 by 1 tiles gets k of about 7.89, so 127 by 127 tiles.
            const float k = std::sqrt(count / kMaxTiles) * 1.01f;
            tw *= k;
            th *= k;
        }
    }
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    std::vector<Span> cols[3], rows[3];
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            TileSpans(xs[1], xs[2], tw, us[1], us[2], cols[1]);
            TileSpans(ys[1], ys[2], th, vs[1], vs[2], rows[1]);
        } else {
            // A border strip is one span across its thickness; a border of 0 adds none, which
            // drops that row or column below.
            if (xs[i + 1] > xs[i]) cols[i].push_back({xs[i], xs[i + 1], us[i], us[i + 1]});
            if (ys[i + 1] > ys[i]) rows[i].push_back({ys[i], ys[i + 1], vs[i], vs[i + 1]});
        }
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Without a border the centre is the whole image, so fillCenter is ignored; otherwise
            // nothing would be drawn.
            if (i == 1 && j == 1 && !m_fillCenter && (border.x > 0 || border.y > 0 ||
                                                      border.z > 0 || border.w > 0))
                continue;
            for (const Span& y : rows[j])
                for (const Span& x : cols[i])
                    AddQuad(mesh, {x.p0, y.p0}, {x.p1, y.p1}, color(), {x.t0, y.t0},
                            {x.t1, y.t1});
        }
}

void Image::OnPopulateMesh(VertexHelper& mesh, Rect r) {
    const Vector4 outer = m_sprite ? m_sprite->outerUV() : Vector4{0, 0, 1, 1};
    const Vector4 border = m_sprite ? m_sprite->border() : Vector4{};
    const Vector2 native = NativeSize();
    if (m_preserveAspect && (m_type == Type::Simple || m_type == Type::Filled) && native.x > 0 &&
        native.y > 0 && r.width > 0 && r.height > 0) {
        const Vector2 pivot = rectTransform() ? rectTransform()->Pivot() : Vector2{0.5f, 0.5f};
        const float spriteAspect = native.x / native.y;
        // A 200 by 100 rect with a square sprite becomes 100 wide. With a pivot of 0.5, x moves by
        // 50, so the pivot point stays put.
        if (r.width / r.height > spriteAspect) {
            const float w = r.height * spriteAspect;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        } else {
            const float h = r.width / spriteAspect;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        }
    }
    if (m_type == Type::Filled) {
        // Each point sets position and texture coordinate by the same fractions, so a partial fill
        // uncovers the sprite instead of squeezing it.
        for (const Poly& p : FillPolygons(m_fillMethod, m_fillAmount, m_fillOrigin,
                                          m_fillClockwise)) {
            if (p.size() < 3) continue;
            const int first = mesh.currentVertCount();
            for (Vector2 n : p)
                mesh.AddVert({r.x + n.x * r.width, r.y + n.y * r.height}, color(),
                             {outer.x + n.x * (outer.z - outer.x), outer.y + n.y * (outer.w - outer.y)});
            for (int i = 1; i + 1 < int(p.size()); ++i)
                mesh.AddTriangle(first, first + i, first + i + 1);
        }
        return;
    }
    const bool bordered = m_sprite && (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0);
    // With no sprite or no area, a tiled image falls through to the plain quad. With no border the
    // whole sprite is the tile.
    if (m_type == Type::Tiled && native.x > 0 && native.y > 0 && r.width > 0 && r.height > 0) {
        PopulateTiled(mesh, r, outer, bordered ? m_sprite->innerUV() : outer,
                      bordered ? border : Vector4{}, native);
        return;
    }
    const bool sliced = m_type == Type::Sliced && bordered;
    if (!sliced) {
        AddQuad(mesh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color(), {outer.x, outer.y},
                {outer.z, outer.w});
        return;
    }
    const Vector4 inner = m_sprite->innerUV();
    // Borders that do not fit the rect shrink in proportion, so opposite ones never cross.
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    const float w = std::max(r.width, 0.0f), h = std::max(r.height, 0.0f);
    if (left + right > w && left + right > 0) {
        const float k = w / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > h && bottom + top > 0) {
        const float k = h / (bottom + top);
        bottom *= k;
        top *= k;
    }
    // A rect from 0 to 100 with borders 10 and 20 is cut at 0, 10, 80 and 100. The texture cuts
    // ignore any shrinking, so a squeezed corner still shows its whole part of the sprite.
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1 && !m_fillCenter) continue;
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // an empty cell
            AddQuad(mesh, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, color(), {us[i], vs[j]},
                    {us[i + 1], vs[j + 1]});
        }
    }
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    m_texture = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect r) {
    m_uvRect = r;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& mesh, Rect r) {
    // The uvRect is not clamped; a width of 0.5 spreads half the texture's width over the full
    // rect.
    AddQuad(mesh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color(),
            {m_uvRect.xMin(), m_uvRect.yMin()}, {m_uvRect.xMax(), m_uvRect.yMax()});
}

}  // namespace rk::engine
