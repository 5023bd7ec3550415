/*
 * Puts pieces of shared atlas pages on screen for four image components. Each binds an atlas once,
 * sends it a path and a source texture, and gets back a page texture or material with a rect in
 * texture coordinates, possibly before the request call returns. Raw kinds show the page through a
 * UV rect; sprite kinds cut a sprite from it. The dynamic kinds also remember in m_heldPath which
 * path they hold a reference to, and give it back when it is replaced or on dispose.
 */
#include "ui/AtlasBackedImages.h"

#include <utility>

#include "assets/DynamicAtlas.h"
#include "assets/DynamicAtlasManager.h"
#include "assets/PackingAtlas.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "ui/UITools.h"

namespace rk {

using engine::Rect;
using engine::Sprite;
using engine::Texture;
using engine::VertexHelper;

namespace {

// Not owned: an installed manager must outlive every SetGroup call made while it is set.
DynamicAtlasManager* g_manager = nullptr;

DynamicAtlasManager& Manager() {
    return g_manager ? *g_manager : DynamicAtlasManager::Instance();
}

// A refused request is answered with an all-zero rect; a granted one took a reference.
bool Granted(Rect rect) {
    // Position is left out of the test: a picture packed at the page origin has x and y of 0 and
    // is still granted.
    return rect.width > 0 || rect.height > 0;
}

// The page sprite of an answer: `rect` in texture coordinates times the page size, pivot,
// pixels per unit and border from `like` when there is one.
std::shared_ptr<Sprite> PageSprite(const std::shared_ptr<Texture>& tex, Rect rect,
                                   DynamicAtlasGroup group, const std::shared_ptr<Sprite>& like) {
    // The group's numeric value serves as the page side in pixels. With 2048, a rect with x 0.25
    // and width 0.125 becomes x 512 and width 256.
    const float page = float(static_cast<int32_t>(group));
    const Rect pixels{rect.x * page, rect.y * page, rect.width * page, rect.height * page};
    engine::Vector2 pivot{0.5f, 0.5f};
    float ppu = 100.0f;
    engine::Vector4 border;
    if (like) {
        // The pivot of `like` is in pixels and Create is given a fraction: 32 in a 64 wide rect
        // gives 0.5. An empty rect keeps the centred pivot, which avoids dividing by zero.
        const Rect r = like->rect();
        if (r.width > 0 && r.height > 0)
            pivot = {like->pivot().x / r.width, like->pivot().y / r.height};
        ppu = like->pixelsPerUnit();
        border = like->border();
    }
    return Sprite::Create(tex, pixels, pivot, ppu, border);
}

void Activate(engine::Component& c, bool on) {
    UITools::SetActiveVirtual(c.sceneObject(), on);
}

void NoAtlas(const char* who, const std::string& path) {
    engine::Log::Error(std::string(who) + ": no atlas bound (SetGroup must come first); path " +
                       path + " refused");
}

}  // namespace

// Affects later binds only: a component that already has an atlas keeps it, whichever manager it
// came from.
void SetAtlasImageManager(DynamicAtlasManager* manager) {
    g_manager = manager;
}

// ---- UIDynamicRawImage

void UIDynamicRawImage::SetGroup(DynamicAtlasGroup group) {
    // The first bind wins. Swapping atlases while a path is held would send its release to an
    // atlas that never gave the reference.
    if (m_Atlas) return;
    m_Atlas = Manager().GetDynamicAtlas(group, true);
    mGroup = group;
}

void UIDynamicRawImage::OnSetTexture(const std::string& path, std::shared_ptr<Texture> tex,
                                     script::OnCallBack callBack) {
    // Both members are set before the request because the answer may arrive inside SetTexture, and
    // Answered reads them.
    onCallBack = std::move(callBack);
    beSetToPath = path;
    if (!m_Atlas) {
        NoAtlas("UIDynamicRawImage.OnSetTexture", path);
        // The refusal takes the normal answer route, so the caller's callback still runs.
        OnGetMaterialCallBack(nullptr, Rect{}, path);
        return;
    }
    // The earlier reference goes after the new request, so asking again for the same path
    // does not free and re-pack it.
    const std::string previous = std::exchange(m_heldPath, std::string());
    // A local share keeps the atlas alive for the release below even if m_Atlas is gone by then.
    // Asking for a held path again takes its count from 1 to 2 and back to 1.
    const std::shared_ptr<DynamicAtlas> atlas = m_Atlas;
    if (AtlasConfig::kUsingCopyTexture) {
        atlas->SetTexture(
            path, tex,
            script::OnCallBackTexRect([this](std::shared_ptr<Texture> t, Rect r, std::string p) {
                OnGetImageCallBack(std::move(t), r, p);
            }));
    } else {
        atlas->SetTexture(path, tex,
                          script::OnCallBackMetRect(
                              [this](std::shared_ptr<engine::Material> m, Rect r, std::string p) {
                                  OnGetMaterialCallBack(std::move(m), r, p);
                              }));
    }
    // Only locals from here: the callback may have destroyed this element.
    if (!previous.empty()) atlas->RemoveImage(previous, false);
}

void UIDynamicRawImage::Answered(Rect rect, const std::string& path) {
    // Recorded before the callback runs, so that an OnDispose made from the callback finds the
    // reference to give back. After a refusal m_heldPath stays empty and there is nothing to
    // release.
    if (m_Atlas && Granted(rect) && path == beSetToPath) m_heldPath = path;
    const script::OnCallBack cb = onCallBack;  // it may destroy this element
    cb.Guarded("UIDynamicRawImage.onCallBack");
}

void UIDynamicRawImage::OnGetMaterialCallBack(std::shared_ptr<engine::Material> material, Rect rect,
                                              const std::string& path) {
    // The element's own texture is dropped because the page comes with the material. A refusal
    // passes a null material and a zero rect, which clears the earlier picture.
    SetTexture(nullptr);
    SetMaterial(std::move(material));
    SetUvRect(rect);
    Answered(rect, path);
}

void UIDynamicRawImage::OnGetImageCallBack(std::shared_ptr<Texture> tex, Rect rect,
                                           const std::string& path) {
    SetTexture(std::move(tex));
    SetUvRect(rect);
    Answered(rect, path);
}

// Clearing m_heldPath keeps a second call from releasing twice. The atlas stays bound, so the
// element can be used again without SetGroup.
void UIDynamicRawImage::OnDispose() {
    if (!m_heldPath.empty() && m_Atlas) m_Atlas->RemoveImage(m_heldPath, false);
    m_heldPath.clear();
    beSetToPath.clear();
    onCallBack.Reset();
}

void UIDynamicRawImage::SetOffset(float lt, float lb, float rt, float rb) {
    leftTopOffect = lt;
    leftBottomOffect = lb;
    rightTopOffect = rt;
    rightBottomOffect = rb;
    // Has OnPopulateMesh run again, where CutOutMesh is given this element with its new offsets.
    SetVerticesDirty();
}

float UIDynamicRawImage::width() const {
    const engine::RectTransform* rt = rectTransform();
    return rt ? rt->rect().width : 0.0f;
}

float UIDynamicRawImage::height() const {
    const engine::RectTransform* rt = rectTransform();
    return rt ? rt->rect().height : 0.0f;
}

void UIDynamicRawImage::OnPopulateMesh(VertexHelper& vh, Rect rect) {
    // A false result means no cut-out mesh was made, and the plain raw-image mesh is built
    // instead.
    if (!UGUIExTools::CutOutMesh(vh, rect, *this, color(), uvRect()))
        RawImage::OnPopulateMesh(vh, rect);
}

// ---- UIDynamicImage

void UIDynamicImage::SetGroup(DynamicAtlasGroup group) {
    if (m_Atlas) return;
    m_Atlas = Manager().GetDynamicAtlas(group, true);
    // m_Group is the value PageSprite scales by, so it must match the bound atlas; mGroup is not
    // touched.
    m_Group = group;
}

void UIDynamicImage::OnSetTexture(const std::string& path, std::shared_ptr<Texture> tex,
                                  script::OnCallBack callBack) {
    onCallBack = std::move(callBack);
    if (!m_Atlas) {
        NoAtlas("UIDynamicImage.OnSetTexture", path);
        OnGetImageCallBack(nullptr, Rect{}, path);
        return;
    }
    const std::string previous = std::exchange(m_heldPath, std::string());
    const std::shared_ptr<DynamicAtlas> atlas = m_Atlas;
    // The path is recorded in the lambda, not in OnGetImageCallBack, because that method runs the
    // callback and is also used for the refusal without an atlas.
    atlas->SetTexture(
        path, tex,
        script::OnCallBackTexRect([this](std::shared_ptr<Texture> t, Rect r, std::string p) {
            if (Granted(r)) m_heldPath = p;
            OnGetImageCallBack(std::move(t), r, p);
        }));
    // Only locals from here: the callback may have destroyed this element.
    if (!previous.empty()) atlas->RemoveImage(previous, false);
}

void UIDynamicImage::OnGetImageCallBack(std::shared_ptr<Texture> tex, Rect rect,
                                        const std::string& path) {
    // When refused, or outside copy mode, the sprite and active state stay as they were, but the
    // callback still runs.
    if (tex && Granted(rect) && AtlasConfig::kUsingCopyTexture) {
        if (auto s = PageSprite(tex, rect, m_Group, defaultSprite)) SetSprite(std::move(s));
        Activate(*this, true);
    }
    // Emptied before it runs, so a callback that calls OnSetTexture again does not have its new
    // callback wiped afterwards.
    const script::OnCallBack cb = std::move(onCallBack);
    onCallBack.Reset();
    cb.Guarded("UIDynamicImage.onCallBack");
}

bool UIDynamicImage::CanPreDoImage() const {
    return mainTexture() != nullptr && !isSetImage;
}

void UIDynamicImage::SetPreImage() {
    // Saved first, because the answer may replace the sprite during the call below, and PageSprite
    // takes pivot, scale and border from this one.
    defaultSprite = sprite();
    if (!_currentPath.empty()) OnSetTexture(_currentPath, mainTexture(), nullptr);
}

void UIDynamicImage::OnDispose() {
    if (!m_heldPath.empty() && m_Atlas) m_Atlas->RemoveImage(m_heldPath, false);
    m_heldPath.clear();
    // Without a bound atlas the path survives, so a later SetPreImage can still use it.
    if (!_currentPath.empty() && m_Atlas) _currentPath.clear();
    isSetImage = false;
    onCallBack.Reset();
}

// ---- UIPackingRawImage

void UIPackingRawImage::Start() {
    // Skipped once SetImage has supplied a picture, so the authored texture does not replace it.
    // The atlas must be bound before the request, or it is refused.
    if (texture() && !isSetImage) {
        SetGroup(mGroup);
        PreSetImage();
    }
}

void UIPackingRawImage::SetGroup(DynamicAtlasGroup group) {
    if (m_Atlas) return;
    m_Atlas = Manager().GetPackingAtlas(group);
    mGroup = group;
}

// Reads the path from _currentPath, so callers set that first.
void UIPackingRawImage::Request(const std::shared_ptr<Texture>& tex) {
    if (!m_Atlas) {
        NoAtlas("UIPackingRawImage", _currentPath);
        // This answer also activates the object, so one hidden by SetImage does not stay hidden
        // after a refusal.
        OnGetMaterialCallBack(nullptr, Rect{}, _currentPath);
        return;
    }
    const std::shared_ptr<PackingAtlas> atlas = m_Atlas;
    if (AtlasConfig::kUsingCopyTexture) {
        atlas->SetTexture(
            _currentPath, tex,
            script::OnCallBackTexRect([this](std::shared_ptr<Texture> t, Rect r, std::string p) {
                OnGetImageCallBack(std::move(t), r, p);
            }));
    } else {
        atlas->SetTexture(_currentPath, tex,
                          script::OnCallBackMetRect(
                              [this](std::shared_ptr<engine::Material> m, Rect r, std::string p) {
                                  OnGetMaterialCallBack(std::move(m), r, p);
                              }));
    }
}

void UIPackingRawImage::PreSetImage() {
    if (!_currentPath.empty()) Request(texture());
}

void UIPackingRawImage::OnGetMaterialCallBack(std::shared_ptr<engine::Material> material, Rect rect,
                                              const std::string&) {
    SetTexture(nullptr);
    SetMaterial(std::move(material));
    SetUvRect(rect);
    Activate(*this, true);
}

void UIPackingRawImage::OnGetImageCallBack(std::shared_ptr<Texture> tex, Rect rect,
                                           const std::string&) {
    SetTexture(std::move(tex));
    SetUvRect(rect);
    Activate(*this, true);
}

void UIPackingRawImage::SetImage(const std::string& path, std::shared_ptr<Texture> tex,
                                 script::OnCallBack callBack) {
    if (engine::SceneObject* o = sceneObject()) o->SetName(path);
    isSetImage = true;
    // Hidden before the request: the answer may come at once and activate the object, and hiding
    // it afterwards would undo that.
    Activate(*this, false);
    SetNoHideImage(path, std::move(tex), std::move(callBack));
}

void UIPackingRawImage::SetNoHideImage(const std::string& path, std::shared_ptr<Texture> tex,
                                       script::OnCallBack) {
    if (!m_Atlas) SetGroup(mGroup);
    _currentPath = path;
    Request(tex);
}

void UIPackingRawImage::OnDispose() {
    if (!_currentPath.empty() && m_Atlas) _currentPath.clear();
    isSetImage = false;
}

void UIPackingRawImage::OnDestroy() {
    RawImage::OnDestroy();
    OnDispose();
}

// ---- UIPackingImage

void UIPackingImage::Start() {
    if (mainTexture() && !isSetImage) {
        SetGroup(mGroup);
        SetImage();
    }
}

void UIPackingImage::SetGroup(DynamicAtlasGroup group) {
    if (m_Atlas) return;
    // mGroup is just what Start passes in; the size used for cutting sprites is m_Group.
    m_Atlas = Manager().GetPackingAtlas(group);
    m_Group = group;
}

void UIPackingImage::SetImage() {
    defaultSprite = sprite();
    if (_currentPath.empty()) return;
    if (!AtlasConfig::kUsingCopyTexture) {
        Activate(*this, false);
        return;
    }
    if (!m_Atlas) {
        NoAtlas("UIPackingImage.SetImage", _currentPath);
        return;
    }
    const std::shared_ptr<PackingAtlas> atlas = m_Atlas;
    atlas->SetTexture(
        _currentPath, mainTexture(),
        script::OnCallBackTexRect([this](std::shared_ptr<Texture> t, Rect r, std::string p) {
            OnGetImageCallBack(std::move(t), r, p);
        }));
}

void UIPackingImage::OnGetImageCallBack(std::shared_ptr<Texture> tex, Rect rect,
                                        const std::string&) {
    // A refusal leaves the present sprite in place, and the object is shown either way.
    if (tex && Granted(rect))
        if (auto s = PageSprite(tex, rect, m_Group, defaultSprite)) SetSprite(std::move(s));
    Activate(*this, true);
}

void UIPackingImage::OnDispose() {
    if (!_currentPath.empty() && m_Atlas) _currentPath.clear();
    isSetImage = false;
}

void UIPackingImage::OnDestroy() {
    Image::OnDestroy();
    OnDispose();
}

}  // namespace rk
