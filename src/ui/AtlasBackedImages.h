#pragma once
// Image components that draw their picture from a run-time atlas: UIDynamicRawImage and
// UIDynamicImage ask the dynamic atlas for a path when told to (and give the reference back in
// OnDispose); UIPackingRawImage and UIPackingImage pack their authored texture into the packing
// atlas when they start. With the copy switch off only the raw-image kinds can show atlas pages
// (through the page material); the sprite kinds need the page textures of copy mode.
// Components; each holds its atlas shared with the manager. Main thread only.
#include <memory>
#include <string>

#include "assets/AtlasTypes.h"
#include "engine/ui/Graphic.h"
#include "script/Callback.h"
#include "ui/UGUIExTools.h"

namespace rk {

class DynamicAtlas;
class DynamicAtlasManager;
class PackingAtlas;

// The manager the components bind their atlases from; null (the default) means
// DynamicAtlasManager::Instance(). Tests give each case a manager of its own.
void SetAtlasImageManager(DynamicAtlasManager* manager);

class UIDynamicRawImage : public engine::RawImage {
    RK_COMPONENT(UIDynamicRawImage)
    DynamicAtlasGroup mGroup = DynamicAtlasGroup::Size_2048;
    CutOutType cutOutType = CutOutType::None;
    engine::Vector4 allCornerRadius{0, 0, 0, 0};
    // Segments per rounded corner; below 2 the corners are built with 2 (see UGUIExTools).
    int cornerSegments = 9;
    int sidesNumber = 6;
    float rotationOffset = 0;
    float leftTopOffect = 0;
    float leftBottomOffect = 0;
    float rightTopOffect = 0;
    float rightBottomOffect = 0;
    std::string _currentPath;  // stored for scripts only
    std::string beSetToPath;   // the path of the last OnSetTexture
    std::shared_ptr<DynamicAtlas> m_Atlas;
    script::OnCallBack onCallBack;

    const std::string& currentPath() const { return _currentPath; }
    void SetCurrentPath(std::string path) { _currentPath = std::move(path); }
    // Binds the atlas of `group` the first time; later calls change nothing.
    void SetGroup(DynamicAtlasGroup group);
    DynamicAtlasGroup GetGroup() const { return mGroup; }
    // Asks the bound atlas for `path` (material form, or texture form in copy mode). The element
    // keeps one reference: the one an earlier call took is given back once the new answer is in.
    // Without an atlas (no SetGroup yet) an error is logged and the answer is a refusal.
    void OnSetTexture(const std::string& path, std::shared_ptr<engine::Texture> tex,
                      script::OnCallBack callBack);
    // Answers: a refusal (no material or texture) comes with an all-zero rect.
    void OnGetMaterialCallBack(std::shared_ptr<engine::Material> material, engine::Rect rect,
                               const std::string& path);
    void OnGetImageCallBack(std::shared_ptr<engine::Texture> tex, engine::Rect rect,
                            const std::string& path);
    void OnGetMaterialNoActiveCallBack(std::shared_ptr<engine::Material> material,
                                       engine::Rect rect, const std::string& path) {
        OnGetMaterialCallBack(std::move(material), rect, path);
    }
    void OnGetImageNoActiveCallBack(std::shared_ptr<engine::Texture> tex, engine::Rect rect,
                                    const std::string& path) {
        OnGetImageCallBack(std::move(tex), rect, path);
    }
    // Gives the held reference back to the atlas; empties the callback.
    void OnDispose();
    void SetOffset(float _leftTopOffect, float _leftBottomOffect, float _rightTopOffect,
                   float _rightBottomOffect);
    float width() const;
    float height() const;
    // The path whose atlas reference this element holds ("" for none).
    const std::string& heldPath() const { return m_heldPath; }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, engine::Rect rect) override;

private:
    void Answered(engine::Rect rect, const std::string& path);
    std::string m_heldPath;
};

class UIDynamicImage : public engine::Image {
    RK_COMPONENT(UIDynamicImage)
    DynamicAtlasGroup mGroup = DynamicAtlasGroup::Size_2048;
    std::string _currentPath;
    DynamicAtlasGroup m_Group = DynamicAtlasGroup::Size_2048;
    std::shared_ptr<DynamicAtlas> m_Atlas;
    script::OnCallBack onCallBack;
    bool isSetImage = false;
    std::shared_ptr<engine::Sprite> defaultSprite;

    const std::string& currentPath() const { return _currentPath; }
    void SetCurrentPath(std::string path) { _currentPath = std::move(path); }
    void SetGroup(DynamicAtlasGroup group);
    DynamicAtlasGroup GetGroup() const { return m_Group; }
    // Asks for `path` in the texture form whatever the switch; the element keeps one reference
    // as UIDynamicRawImage does. No atlas: an error line and a refusal.
    void OnSetTexture(const std::string& path, std::shared_ptr<engine::Texture> tex,
                      script::OnCallBack callBack);
    // Shows a sprite of the page (copy mode only: blit-mode pages are no sprite textures),
    // activates the object, then runs and empties onCallBack.
    void OnGetImageCallBack(std::shared_ptr<engine::Texture> tex, engine::Rect rect,
                            const std::string& path);
    bool CanPreDoImage() const;
    void SetPreImage();
    void OnDispose();
    const std::string& heldPath() const { return m_heldPath; }

private:
    std::string m_heldPath;
};

class UIPackingRawImage : public engine::RawImage {
    RK_COMPONENT(UIPackingRawImage)
    UIPackingRawImage() { KeepFrameCalls(); }
    DynamicAtlasGroup mGroup = DynamicAtlasGroup::Size_1024;
    std::string _currentPath;  // authored: the atlas path of the authored texture
    std::shared_ptr<PackingAtlas> m_Atlas;
    bool isSetImage = false;

    const std::string& currentPath() const { return _currentPath; }
    void SetCurrentPath(std::string path) { _currentPath = std::move(path); }
    void SetGroup(DynamicAtlasGroup group);
    void PreSetImage();
    void OnGetMaterialCallBack(std::shared_ptr<engine::Material> material, engine::Rect rect,
                               const std::string& path);
    void OnGetImageCallBack(std::shared_ptr<engine::Texture> tex, engine::Rect rect,
                            const std::string& path);
    // Names the object after `path`, hides it until the answer arrives. Binds mGroup's atlas
    // first when none is bound yet.
    void SetImage(const std::string& path, std::shared_ptr<engine::Texture> texture,
                  script::OnCallBack callBack);
    void SetNoHideImage(const std::string& path, std::shared_ptr<engine::Texture> texture,
                        script::OnCallBack callBack);
    void OnDispose();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Request(const std::shared_ptr<engine::Texture>& texture);
};

class UIPackingImage : public engine::Image {
    RK_COMPONENT(UIPackingImage)
    UIPackingImage() { KeepFrameCalls(); }
    DynamicAtlasGroup mGroup = DynamicAtlasGroup::Size_2048;
    std::string _currentPath;
    DynamicAtlasGroup m_Group = DynamicAtlasGroup::Size_2048;
    std::shared_ptr<PackingAtlas> m_Atlas;
    bool isSetImage = false;
    std::shared_ptr<engine::Sprite> defaultSprite;

    const std::string& currentPath() const { return _currentPath; }
    void SetCurrentPath(std::string path) { _currentPath = std::move(path); }
    void SetGroup(DynamicAtlasGroup group);
    // With the copy switch off the object is hidden: its picture cannot come from the atlas.
    void SetImage();
    void OnGetImageCallBack(std::shared_ptr<engine::Texture> tex, engine::Rect rect,
                            const std::string& path);
    void OnDispose();

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
