#pragma once
// The scripts' common utilities: a thin facade whose members forward to the units that do the
// work (clocks, URIs, the process, the script environment, engine settings, digests), so other
// units call those directly. Main thread only unless a member says otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AtlasPages.h"
#include "assets/TextureTools.h"
#include "base/SystemClock.h"
#include "base/Uri.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/UIEventRef.h"
#include "script/Callback.h"

namespace rk::engine {
class Camera;
class Canvas;
class Material;
class Shader;
class RectTransform;
class SceneObject;
}  // namespace rk::engine

namespace rk {

class CommonUtils {
public:
    // ---- time ----
    // Whole seconds (or milliseconds when isSeconds is false) since 1970-01-01 00:00 UTC,
    // rounded to the nearest unit with halves to even.
    static int64_t GetTimeStamp(bool isSeconds = true) { return SystemClock::TimeStamp(isSeconds); }
    // Milliseconds since system start, wrapped to a signed 32-bit value.
    static int32_t GetTickCount() { return SystemClock::TickCount(); }
    // Tests replace the clocks (SystemClock).
    static void SetWallClock(std::function<int64_t()> nanosSinceEpoch) {
        SystemClock::SetWallClock(std::move(nanosSinceEpoch));
    }
    static void SetTickClock(std::function<int64_t()> millisSinceStart) {
        SystemClock::SetTickClock(std::move(millisSinceStart));
    }
    static int64_t RoundHalfEven(int64_t value, int64_t unit) {
        return SystemClock::RoundHalfEven(value, unit);
    }

    // ---- the process ----
    // Kills the own process at once: no quit call reaches components or scripts, nothing is
    // saved or flushed.
    [[noreturn]] static void QuitGame();

    // ---- texts ----
    static Uri GetSystemUri(std::string_view luaUrl) { return Uri::Parse(luaUrl); }
    // str with every targetStr replaced by replaceStr (absent: empty). Absent str stays absent;
    // an absent or empty targetStr matches nothing, so str comes back unchanged.
    static std::optional<std::string> ReplaceStr(const std::optional<std::string>& str,
                                                 const std::optional<std::string>& targetStr,
                                                 const std::optional<std::string>& replaceStr);

    // ---- the script environment (rk::CurrentScriptEnv) ----
    // Kilobytes in use by the script environment; 0 without one.
    static int GetLuaMemroy();
    // A full collection of the script environment, then its maintenance step (which also frees
    // references dropped on other threads). The host has no collector of its own to run.
    static void HostGc();

    // ---- engine settings ----
    // Switches to that quality level when it is one of the defined levels; otherwise nothing.
    static void SetQualitySettingsLevel(int level);
    // The UI drag threshold becomes ceil(screen dpi / value) pixels. A value that is not above 0
    // changes nothing (error logged).
    static void SetPixelDragThreshold(double value);
    static void UpdatePixelDragThreshold() { SetPixelDragThreshold(kDragThresholdDivisor); }
    static constexpr double kDragThresholdDivisor = 40.0;

    // ---- textures and assets ----
    // A sprite covering the whole texture with the pivot given as a fraction of its size; null
    // for a missing texture.
    static std::shared_ptr<engine::Sprite> CreateSprite(const std::shared_ptr<engine::Texture>& tex,
                                                        float pivotX, float pivotY) {
        if (!tex) return nullptr;
        return engine::Sprite::Create(
            tex,
            engine::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
            engine::Vector2(pivotX, pivotY));
    }
    static std::shared_ptr<engine::RenderTexture> CreateRenderTexture(int width, int height,
                                                                      int depth, bool useMipMap) {
        auto texture = std::make_shared<engine::RenderTexture>(
            width, height, depth, engine::RenderTextureFormat::Default);
        texture->useMipMap = useMipMap;
        return texture;
    }
    // The atlas page texture: that format, no mip maps, bilinear, clamped, created at once.
    static std::shared_ptr<engine::RenderTexture> CreateDyanmicAtlasRenderTexture(
        int width, int height, int depth, engine::RenderTextureFormat format) {
        return atlas_pages::MakeRenderTexture(width, height, depth, format);
    }
    static std::shared_ptr<engine::Texture> ScaleTexture(
        const std::shared_ptr<engine::Texture>& source, int targetWidth, int targetHeight) {
        return rk::ScaleTexture(source, targetWidth, targetHeight);
    }
    static std::shared_ptr<engine::BundleManifest> LoadManifest(
        const std::shared_ptr<engine::Bundle>& ab) {
        return rk::LoadManifest(ab);
    }

    // ---- UI ----
    // Removes every listener of the event; an event whose component is gone has none.
    template <class... Args>
    static void EngineEvent_RemoveAllListeners(const engine::UIEventRef<Args...>& evt) {
        if (auto* e = evt.Get()) e->RemoveAllListeners();
    }
    // Adds the pieces of `options` split at every "," (empty pieces kept) as options of the
    // dropdown. Nothing for an absent dropdown or an absent or empty text.
    static void AddOptions(engine::Dropdown* dpd, const std::optional<std::string>& options);
    // The pieces of `text` between commas, empty ones included; none for an empty text.
    static std::vector<std::string> SplitOptions(std::string_view text);
    // ---- UI coordinates (engine/ui/RectTransformUtil) ----
    // The pointer position as a local point of trans, seen through uiCamera (null: the screen
    // overlay). (0, 0) when the pointer's ray misses the rect's plane. Null trans is an error.
    static engine::Vector2 ScreenPosToUGUIPosition(const engine::RectTransform* trans,
                                                   const engine::Camera* uiCamera);
    // screenPoint as a local point of the canvas's rect, seen through the canvas's own camera
    // (cam is not used). Null canvas is an error.
    static engine::Vector2 ScreenPosToUGUIPosition(const engine::Canvas* parentCanvas,
                                                   engine::Vector2 screenPoint,
                                                   const engine::Camera* cam);
    // worldPosition projected to the screen by worldcamera (null: Camera::main(), and the
    // point itself when there is none), then converted as above.
    static engine::Vector2 WorldToUGUIPosition(const engine::Canvas* parentCanvas,
                                               const engine::Camera* worldcamera,
                                               engine::Vector3 worldPosition);
    // The ray from the camera through the pointer position cast into the 3-D physics scene
    // (every layer but "Ignore Raycast", no distance limit): the nearest hit, or an empty
    // record (null collider) when nothing is hit. A null camera is an error.
    static engine::RaycastHit MousePhysicsHit(const engine::Camera* camrea);
    // The colour of obj's graphics and of every descendant's (inactive ones too), depth first.
    // Null obj: nothing.
    static void SetGraphicColorWithChildren(engine::SceneObject* obj, engine::Color color);
    // ---- shaders ----
    // Re-binds shaders by name, so materials made before a shader was registered (or replaced)
    // draw with the one registered now: a material takes the shader found under its shader's
    // name (kept when none is); a shader's name is looked up; a scene object re-binds the
    // materials of every image, raw image and text and the material and trail material of every
    // particle renderer in it and its descendants, inactive ones included. Null: nothing.
    static void ReplaceShaders(engine::Material* material);
    static void ReplaceShaders(const engine::Shader* shader);
    static void ReplaceShaders(engine::SceneObject* obj);

    // ---- background work ----
    // Hashes the file on a worker and calls callBack(true) on the main thread when its MD5 text
    // equals md5 exactly (case included), else callBack(false); a missing file is false.
    static void CheckFileMD5(const std::string& filePath, const std::string& md5,
                             script::OnCallBackBool callBack);
};

}  // namespace rk
