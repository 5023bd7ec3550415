/*
 * Supplies the values that the UI effect shaders read, as material properties and as vertex data.
 * HoleMask carries its target's centre from world space through the screen into its own
 * rectangle's space, the same space its mesh stores per vertex; its raycast filter instead tests
 * the target's current rectangle. ImageShineCommon makes sure a VertIndexAsUV1 sits beside it,
 * finds its image in Start and writes its values in each Update. UVRemapper writes only when
 * RemapUV is called.
 */
#include "ui/UIEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/EffectShaders.h"
#include "engine/ui/RectTransformUtil.h"
#include "ui/UIImageVariants.h"

namespace rk {

using engine::Camera;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

engine::Ref<Camera>& SharedUiCam() {
    static engine::Ref<Camera> cam;
    return cam;
}

// Gives null for a null transform as well as for one that is not a RectTransform, so callers need
// one check.
RectTransform* RectOf(engine::Transform* t) {
    return dynamic_cast<RectTransform*>(t);
}

}  // namespace

// ---- HoleMask ----

Camera* HoleMask::uiCam() {
    engine::Ref<Camera>& shared = SharedUiCam();
    Camera* cam = shared.Get();
    if (cam && !cam->IsDestroyed()) return cam;
    shared = nullptr;
    // When no camera matches, nothing is cached and the next call scans the cameras again.
    for (Camera* c : Camera::allCameras()) {
        engine::SceneObject* o = c->sceneObject();
        if (o && !c->IsDestroyed() && o->Name() == "UICamera") {
            shared = c;
            return c;
        }
    }
    return nullptr;
}

HoleMask::HoleMask(const HoleMask& other) : Graphic(other), target(other.target) {
    if (material()) SetMaterial(std::make_shared<engine::Material>(*material()));
}

void HoleMask::Awake() {
    // A material already present is kept, such as the one the copy constructor made.
    if (!material()) SetMaterial(std::make_shared<engine::Material>(engine::kShaderUIHoleMask));
    uiCam();
}

Vector2 HoleMask::LocalCenterOffset(Vector2 pivot, float w, float h) {
    struct Case {
        Vector2 pivot;
        float x, y;  // multiples of w / 2 and h / 2
    };
    // The signs point from the pivot towards the centre. Pivot (0, 1) on a 200 by 100 rectangle
    // gives (100, -50): right by half the width, down by half the height.
    static constexpr Case kCases[] = {
        {{0, 0}, 1, 1},    {{0, 0.5f}, 1, 0},    {{0, 1}, 1, -1},
        {{0.5f, 0}, 0, 1}, {{0.5f, 0.5f}, 0, 0}, {{0.5f, 1}, 0, -1},
        {{1, 0}, -1, 1},   {{1, 0.5f}, -1, 0},   {{1, 1}, -1, -1},
    };
    for (const Case& c : kCases)
        if (pivot == c.pivot) return {c.x * w / 2, c.y * h / 2};
    return {0, 0};
}

void HoleMask::SetHoleInfo(engine::Transform* t, int holeType) {
    // Stored before any early return, so the raycast filter follows the new target even if the
    // material is not updated. A null target stops on the next line and leaves the material's hole
    // values as they were.
    target = t;
    if (!t) return;
    RectTransform* rt = RectOf(t);
    const Rect r = rt ? rt->rect() : Rect{};
    const Vector2 local = rt ? LocalCenterOffset(rt->Pivot(), r.width, r.height) : Vector2{0, 0};
    const Vector3 world = t->TransformPoint({local.x, local.y, 0});
    Camera* cam = uiCam();
    RectTransform* own = RectOf(transform());
    if (!cam || !own) return;
    const Vector2 screen = engine::WorldToScreenPoint(cam, world);
    const auto point = engine::ScreenPointToLocalPointInRectangle(*own, screen, cam);
    if (!point) return;
    if (const auto& m = material()) m->SetVector("_CenterPoint", {point->x, point->y, 0, 0});
    // The radius is half the longer side: a 200 by 100 target gives 100. A target without a
    // rectangle moves the centre only and keeps the earlier type and size.
    if (rt) SetHoleInfo(holeType, std::max(r.width / 2, r.height / 2), r.width, r.height);
}

// Changes only what is drawn; IsRaycastLocationValid goes by target, which is not touched here.
void HoleMask::SetHoleInfo(int holeType, float radius, float width, float height) {
    const auto& m = material();
    if (!m) return;
    m->SetInt("_HoleType", holeType);
    m->SetFloat("_Radius", radius);
    m->SetFloat("_Width", width);
    m->SetFloat("_Height", height);
}

void HoleMask::SetMaskColor(engine::Color c) {
    SetColor(c);
    if (const auto& m = material()) m->SetColor("_Color", c);
}

bool HoleMask::IsRaycastLocationValid(Vector2 screenPoint, const Camera*) const {
    RectTransform* rt = RectOf(target.Get());
    if (!rt) return true;  // no target, or one without a rectangle: no hole to pass through
    const auto local = engine::ScreenPointToLocalPointInRectangle(*rt, screenPoint, uiCam());
    // False lets the input through to what lies below. A screen point that cannot be mapped into
    // the target's rectangle counts as outside, so the mask takes it.
    return !(local && rt->rect().Contains(*local));
}

void HoleMask::OnPopulateMesh(engine::VertexHelper& mesh, Rect r) {
    mesh.Clear();
    const engine::Color c = color();
    const Vector2 p[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) mesh.AddVert({p[i], c, uv[i], p[i]});
    // Corners run lower left, upper left, upper right, lower right. The two triangles share the
    // diagonal 0-2 and wind the same way.
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(2, 3, 0);
}

void HoleMask::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(target);
}

// ---- VertIndexAsUV1 ----

void VertIndexAsUV1::ModifyMesh(engine::VertexHelper& mesh) {
    engine::Vertex v;
    for (int i = 0; i < mesh.currentVertCount(); ++i) {
        mesh.GetVertex(i, v);
        const int half = i / 2;
        // Vertices 0 to 3 get (0, 0), (0, 1), (1, 1), (1, 0), the corner pattern of a quad. The
        // numbers go on rising, so vertex 4 gets (2, 2).
        v.uv1 = {float(half), float(half ^ (i % 2))};
        mesh.SetVertex(i, v);
    }
}

// The modifier acts on the mesh only when it is built, so switching it on or off must request a
// rebuild.
void VertIndexAsUV1::MarkGraphicDirty() {
    if (engine::SceneObject* o = sceneObject())
        if (auto* g = o->GetComponent<engine::Graphic>()) g->SetVerticesDirty();
}

// ---- ImageShineCommon ----

void ImageShineCommon::Awake() {
    engine::SceneObject* o = sceneObject();
    if (o && !o->GetComponent<VertIndexAsUV1>()) o->AddComponent<VertIndexAsUV1>();
}

void ImageShineCommon::Start() {
    if (engine::SceneObject* o = sceneObject()) m_Image = o->GetComponent<engine::Image>();
}

void ImageShineCommon::Update() {
    static const int percent = engine::Material::PropertyToID("_percent");
    static const int angle = engine::Material::PropertyToID("_angle");
    static const int width = engine::Material::PropertyToID("_width");
    static const int shine = engine::Material::PropertyToID("_shineColor");
    engine::Image* img = m_Image.Get();
    if (!img) return;
    // Materials are compared by name. If the image is given one with another name, the next Update
    // replaces it with a new copy; one with the same name is kept and written to directly.
    if (m_ShareMaterial && (!img->material() || img->material()->name != m_ShareMaterial->name)) {
        m_material = std::make_shared<engine::Material>(*m_ShareMaterial);
        img->SetMaterial(m_material);
    }
    // Without a shared material the values go into whatever material the image has.
    const auto& m = img->material();
    if (!m) return;
    m->SetFloat(percent, Percent);
    m->SetFloat(angle, Angel);
    m->SetFloat(width, Width);
    m->SetColor(shine, ShineColor);
}

void ImageShineCommon::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(m_Image);
}

// ---- UVRemapper ----

UIImage* UVRemapper::uiImage() const {
    return m_uiImage.Get();
}

void UVRemapper::SetUiImage(UIImage* image) {
    m_uiImage = image;
}

void UVRemapper::OnEnable() {
    // Looks only on the first enable, so an image set later through SetUiImage survives disabling
    // and enabling.
    if (m_looked) return;
    m_looked = true;
    TrtGetUIImage();
}

bool UVRemapper::TrtGetUIImage() {
    engine::SceneObject* o = sceneObject();
    m_uiImage = o ? o->GetComponent<UIImage>() : nullptr;
    return m_uiImage.Get() != nullptr;
}

Camera* UVRemapper::GetUICamera() {
    const int ui = engine::Engine::Current().GetLayers().NameToLayer("UI");
    // A negative index means there is no such layer; no camera matches then and the main camera is
    // returned.
    for (Camera* c : Camera::allCameras())
        if (ui >= 0 && c->sceneObject() && c->sceneObject()->Layer() == ui) return c;
    return Camera::main();
}

Rect UVRemapper::RectTransformToScreenSpace(const RectTransform& t, const Camera* cam,
                                            bool cutDecimals) {
    const auto corners = engine::GetWorldCorners(t);
    Vector2 s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = engine::WorldToScreenPoint(cam, corners[i]);
        if (cutDecimals) s[i] = {std::trunc(s[i].x), std::trunc(s[i].y)};
    }
    // Built from two opposite corners: (10, 20) and (110, 70) give origin (10, 20) and size 100 by
    // 50. It is no bounding box, so a rotated element can yield a negative width or height.
    return Rect(s[0].x, s[0].y, s[2].x - s[0].x, s[2].y - s[0].y);
}

void UVRemapper::RemapUV(bool useScreenUV) {
    static const int uvRect = engine::Material::PropertyToID("_UVRect");
    static const int uvScale = engine::Material::PropertyToID("_UVScale");
    if (!m_uiImage.Get() && !TrtGetUIImage()) return;
    UIImage* img = m_uiImage.Get();
    const auto& m = img->material();
    if (!m) return;
    if (useScreenUV) {
        Camera* cam = m_uiCamera.Get();
        // The camera is remembered after the first lookup and looked up again only when the weak
        // reference has become empty.
        if (!cam) {
            cam = GetUICamera();
            m_uiCamera = cam;
        }
        auto* rt = dynamic_cast<RectTransform*>(img->transform());
        if (!rt) return;
        const Rect r = RectTransformToScreenSpace(*rt, cam, false);
        engine::Screen& screen = engine::Engine::Current().GetScreen();
        const float w = float(cam ? cam->pixelWidth() : screen.Width());
        const float h = float(cam ? cam->pixelHeight() : screen.Height());
        // Guards the divisions below against a view without area.
        if (w <= 0 || h <= 0) return;
        // Packed as left, right, bottom, top in fractions of the view. On 1920 by 1080, a 960 by
        // 540 rectangle at (480, 270) gives (0.25, 0.75, 0.25, 0.75); parts off the screen are
        // clamped to its edge.
        m->SetVector(uvRect, {engine::Clamp01(r.x / w), engine::Clamp01((r.x + r.width) / w),
                              engine::Clamp01(r.y / h), engine::Clamp01((r.y + r.height) / h)});
        return;
    }
    const auto& sprite = img->sprite();
    if (!sprite) return;
    m->SetVector(uvRect, sprite->outerUV());
    // Sprites here are never trimmed: the texture rectangle is the sprite's rectangle.
    const Rect r = sprite->rect();
    // With equal rectangles the scale is 1 on each axis; an empty side gets 0.
    m->SetVector(uvScale, {r.width > 0 ? 1.0f : 0.0f, r.height > 0 ? 1.0f : 0.0f, 0, 0});
}

void UVRemapper::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(m_uiImage);
    remap(m_uiCamera);
}

}  // namespace rk
