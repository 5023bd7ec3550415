// Script surface of CommonUtils and of the URI value it hands out.
#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "game/CommonUtils.h"
#include "script/ManagerClass.h"

namespace rk {

// Uri is bound as a value and CommonUtils as a set of static functions. The quoted strings are
// what scripts look up: renaming a C++ function leaves scripts working as long as its string
// stays, while changing a string breaks the scripts that use it. A name with several signatures
// gets one entry for each of them.
void RegisterCommonUtils(script::Registry& reg) {
    // The constructor goes through Uri::Parse, so a URI built by a script is split up by the same
    // code as one parsed in C++. The parts have getters only: a script cannot change Host, say,
    // and leave AbsoluteUri out of step with it. To get a different address it has to build a new
    // Uri. tostring(uri) gives the same text as uri.AbsoluteUri, while OriginalString is read from
    // a member of its own.
    reg.Class<Uri>("Uri", script::ObjectKind::Value)
        .Constructor([](std::string_view text) { return Uri::Parse(text); }, {"uriString"})
        .Property("OriginalString", [](const Uri& u) { return u.OriginalString; })
        .Property("Scheme", [](const Uri& u) { return u.Scheme; })
        .Property("UserInfo", [](const Uri& u) { return u.UserInfo; })
        .Property("Host", [](const Uri& u) { return u.Host; })
        .Property("Port", [](const Uri& u) { return u.Port; })
        .Property("IsDefaultPort", [](const Uri& u) { return u.IsDefaultPort; })
        .Property("AbsolutePath", [](const Uri& u) { return u.AbsolutePath; })
        .Property("Query", [](const Uri& u) { return u.Query; })
        .Property("Fragment", [](const Uri& u) { return u.Fragment; })
        .Property("PathAndQuery", &Uri::PathAndQuery)
        .Property("AbsoluteUri", [](const Uri& u) { return u.AbsoluteUri; })
        .Meta("__tostring", [](const Uri& u) { return u.AbsoluteUri; });

    using C = CommonUtils;
    // GetTimeStamp needs an entry without arguments because a function pointer carries no default
    // arguments. EngineEvent_RemoveAllListeners is a template, so each payload type (float, int,
    // Vector2) is instantiated by hand, and an event with another payload needs its own entry. The
    // casts on ScreenPosToUGUIPosition choose between two overloads, which the bare name could not
    // do. ReplaceShaders takes materials and shaders as shared pointers, which keeps the asset
    // alive during the call although the C++ side gets a raw pointer.
    reg.StaticClass("CommonUtils")
        .Static("GetTimeStamp", [] { return C::GetTimeStamp(); })
        .Static("GetTimeStamp", [](bool isSeconds) { return C::GetTimeStamp(isSeconds); },
                {"isSeconds"})
        .Static("GetTickCount", &C::GetTickCount)
        .Static("QuitGame", &C::QuitGame)
        .Static("SetQualitySettingsLevel", &C::SetQualitySettingsLevel, {"level"})
        .Static("SetPixelDragThreshold", &C::SetPixelDragThreshold, {"value"})
        .Static("UpdatePixelDragThreshold", &C::UpdatePixelDragThreshold)
        .Static("GetSystemUri", &C::GetSystemUri, {"luaUrl"})
        .Static("ReplaceStr", &C::ReplaceStr, {"str", "targetStr", "replaceStr"})
        .Static("GetLuaMemroy", &C::GetLuaMemroy)
        .Static("CheckFileMD5", &C::CheckFileMD5, {"filePath", "md5", "callBack"})
        .Static("HostGc", &C::HostGc)
        .Static("LoadManifest", &C::LoadManifest, {"ab"})
        .Static("CreateSprite", &C::CreateSprite, {"tex", "pivotX", "pivotY"})
        .Static("CreateRenderTexture", &C::CreateRenderTexture,
                {"width", "height", "depth", "useMipMap"})
        .Static("CreateDyanmicAtlasRenderTexture", &C::CreateDyanmicAtlasRenderTexture,
                {"width", "height", "depth", "format"})
        .Static("ScaleTexture", &C::ScaleTexture, {"source", "targetWidth", "targetHeight"})
        .Static("EngineEvent_RemoveAllListeners",
                &C::EngineEvent_RemoveAllListeners<float>, {"evt"})
        .Static("EngineEvent_RemoveAllListeners", &C::EngineEvent_RemoveAllListeners<int>,
                {"evt"})
        .Static("EngineEvent_RemoveAllListeners",
                &C::EngineEvent_RemoveAllListeners<engine::Vector2>, {"evt"})
        .Static("AddOptions", &C::AddOptions, {"dpd", "options"})
        .Static(
            "ScreenPosToUGUIPosition",
            static_cast<engine::Vector2 (*)(const engine::RectTransform*, const engine::Camera*)>(
                &C::ScreenPosToUGUIPosition),
            {"trans", "uiCamera"})
        .Static(
            "ScreenPosToUGUIPosition",
            static_cast<engine::Vector2 (*)(const engine::Canvas*, engine::Vector2,
                                            const engine::Camera*)>(&C::ScreenPosToUGUIPosition),
            {"parentCanvas", "screenPoint", "cam"})
        .Static("MousePhysicsHit", &C::MousePhysicsHit, {"camrea"})
        .Static("WorldToUGUIPosition", &C::WorldToUGUIPosition,
                {"parentCanvas", "worldcamera", "worldPosition"})
        .Static("SetGraphicColorWithChildren", &C::SetGraphicColorWithChildren, {"obj", "color"})
        .Static("ReplaceShaders",
                [](std::shared_ptr<engine::Material> asset) { C::ReplaceShaders(asset.get()); },
                {"asset"})
        .Static("ReplaceShaders",
                [](std::shared_ptr<engine::Shader> asset) { C::ReplaceShaders(asset.get()); },
                {"asset"})
        .Static("ReplaceShaders", [](engine::SceneObject* asset) { C::ReplaceShaders(asset); },
                {"asset"})
        // Any other value, or none: nothing to re-bind.
        .Static("ReplaceShaders", [](script::LuaRef) {}, {"asset"})
        .Static("ReplaceShaders", [] {});
}

}  // namespace rk
