/*
 * Collects helpers over the current engine, the script environment and UI objects, and keeps no
 * state of its own between calls. The UI coordinate functions share one path: a screen point,
 * given by the caller, read from the pointer or projected from the world, goes through ToLocal and
 * comes out local to a RectTransform. Those functions and the mouse raycast throw when an object
 * they need is missing. The option, text, colour and script-environment helpers instead return
 * quietly, with nothing done or an empty or unchanged result.
 */
#include "game/CommonUtils.h"

#include <cmath>
#include <stdexcept>

#include "base/Process.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"
#include "io/Md5Check.h"
#include "script/CurrentEnv.h"
#include "script/LuaEnv.h"

namespace rk {

// ---- UI ----

std::vector<std::string> CommonUtils::SplitOptions(std::string_view text) {
    // Pieces are neither trimmed nor skipped when empty: "a,,b" gives "a", "" and "b", and "a,"
    // gives "a" and "". Only an empty text gives no pieces at all.
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        pieces.emplace_back(text.substr(start, comma == std::string_view::npos ? comma
                                                                               : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pieces;
}

void CommonUtils::AddOptions(engine::Dropdown* dpd, const std::optional<std::string>& options) {
    if (!dpd || !options || options->empty()) return;
    dpd->AddOptions(SplitOptions(*options));
}

// ---- the process ----

void CommonUtils::QuitGame() {
    KillOwnProcess();
}

// ---- UI coordinates ----

namespace {

// The cast is needed because an object's transform may be a plain Transform. `member` names the
// calling function in the exception, since several share this check.
const engine::RectTransform& CanvasRect(const engine::Canvas* canvas, const char* member) {
    auto* rt = canvas && canvas->sceneObject()
                   ? dynamic_cast<const engine::RectTransform*>(canvas->sceneObject()->transform())
                   : nullptr;
    if (!rt)
        throw std::invalid_argument(std::string("CommonUtils.") + member +
                                    ": parentCanvas is nil or has no RectTransform");
    return *rt;
}

// The camera a canvas is seen through: its root canvas's live world camera in camera mode,
// none for the screen overlay.
const engine::Camera* CanvasCamera(const engine::Canvas* canvas) {
    return canvas ? canvas->EffectiveCamera() : nullptr;
}

// When the point has no local position the result is (0, 0), which a caller cannot tell from a
// real zero.
engine::Vector2 ToLocal(const engine::RectTransform& rt, engine::Vector2 screenPoint,
                        const engine::Camera* camera) {
    return engine::ScreenPointToLocalPointInRectangle(rt, screenPoint, camera)
        .value_or(engine::Vector2{});
}

// Colours the object's own graphics first, then recurses through its children to the leaves. The
// whole colour is replaced, alpha included.
void SetColorDescending(engine::Transform* t, engine::Color color) {
    for (engine::Graphic* g : t->sceneObject()->GetComponents<engine::Graphic>())
        g->SetColor(color);
    for (int i = 0; i < t->ChildCount(); ++i) SetColorDescending(t->GetChild(i), color);
}

}  // namespace

engine::RaycastHit CommonUtils::MousePhysicsHit(const engine::Camera* camrea) {
    if (!camrea) throw std::invalid_argument("MousePhysicsHit: the camera is nil");
    auto& engine = engine::Engine::Current();
    const engine::Vector2 pointer = engine.GetInput().MousePosition();
    engine::RaycastHit hit;
    // The call's own result is not looked at, so `hit` goes back to the caller whether or not the
    // ray met something.
    engine.GetPhysics().Raycast(camrea->ScreenPointToRay(engine::Vector3(pointer.x, pointer.y, 0.0f)),
                                hit);
    return hit;
}

engine::Vector2 CommonUtils::ScreenPosToUGUIPosition(const engine::RectTransform* trans,
                                                     const engine::Camera* uiCamera) {
    if (!trans) throw std::invalid_argument("CommonUtils.ScreenPosToUGUIPosition: trans is nil");
    return ToLocal(*trans, engine::Engine::Current().GetInput().MousePosition(), uiCamera);
}

engine::Vector2 CommonUtils::ScreenPosToUGUIPosition(const engine::Canvas* parentCanvas,
                                                     engine::Vector2 screenPoint,
                                                     const engine::Camera*) {
    const engine::RectTransform& rt = CanvasRect(parentCanvas, "ScreenPosToUGUIPosition");
    // The unnamed camera argument is ignored: the canvas itself decides which camera applies,
    // unlike the overload above, which uses the one it is given.
    return ToLocal(rt, screenPoint, CanvasCamera(parentCanvas));
}

engine::Vector2 CommonUtils::WorldToUGUIPosition(const engine::Canvas* parentCanvas,
                                                 const engine::Camera* worldcamera,
                                                 engine::Vector3 worldPosition) {
    const engine::RectTransform& rt = CanvasRect(parentCanvas, "WorldToUGUIPosition");
    // Two cameras take part: this one projects the world point onto the screen, and the canvas's
    // own camera takes the screen point into the rectangle. Without a given camera the main one is
    // used.
    const engine::Camera* camera = worldcamera ? worldcamera : engine::Camera::main();
    return ToLocal(rt, engine::WorldToScreenPoint(camera, worldPosition),
                   CanvasCamera(parentCanvas));
}

void CommonUtils::SetGraphicColorWithChildren(engine::SceneObject* obj, engine::Color color) {
    if (obj) SetColorDescending(obj->transform(), color);
}

// ---- texts ----

std::optional<std::string> CommonUtils::ReplaceStr(const std::optional<std::string>& str,
                                                   const std::optional<std::string>& targetStr,
                                                   const std::optional<std::string>& replaceStr) {
    if (!str) return std::nullopt;
    if (!targetStr || targetStr->empty()) return str;
    const std::string& target = *targetStr;
    std::string_view with = replaceStr ? std::string_view(*replaceStr) : std::string_view{};
    std::string out;
    out.reserve(str->size());
    size_t from = 0;
    // The search resumes after each match in the source text, so inserted text is never searched
    // again and replacing "a" with "aa" still ends. For "aaa" with "aa" replaced by "b", the match
    // at 0 adds "b", from becomes 2, and the rest adds "a": "ba". A missing replacement deletes
    // the matches.
    for (size_t at; (at = str->find(target, from)) != std::string::npos;
         from = at + target.size()) {
        out.append(*str, from, at - from);
        out.append(with);
    }
    out.append(*str, from, std::string::npos);
    return out;
}

// ---- the script environment ----

int CommonUtils::GetLuaMemroy() {
    script::LuaEnv* env = CurrentScriptEnv();
    // No environment, or one already disposed of, counts as 0.
    return env && !env->IsDisposed() ? env->MemoryInUseKb() : 0;
}

void CommonUtils::HostGc() {
    script::LuaEnv* env = CurrentScriptEnv();
    if (!env || env->IsDisposed()) return;
    env->FullGc();
    env->Tick();
}

// ---- engine settings ----

void CommonUtils::SetQualitySettingsLevel(int level) {
    engine::Engine::Current().GetQuality().SetLevel(level);
}

void CommonUtils::SetPixelDragThreshold(double value) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with 0 and
    // negative values.
    if (!(value > 0)) {
        engine::Log::Error("CommonUtils.SetPixelDragThreshold: the divisor must be above 0, got " +
                           std::to_string(value));
        return;
    }
    engine::Engine& e = engine::Engine::Current();
    // Rounded up, so a fraction of a pixel still counts as a whole one: 96 dpi with a divisor of 5
    // gives 19.2 and so 20 pixels. A larger divisor means a smaller threshold.
    double pixels = std::ceil(static_cast<double>(e.GetScreen().Dpi()) / value);
    // A tiny divisor would overflow an int; no screen needs more than this.
    constexpr double kMax = 1 << 20;
    e.GetUiSettings().SetPixelDragThreshold(static_cast<int>(pixels > kMax ? kMax : pixels));
}

void CommonUtils::CheckFileMD5(const std::string& filePath, const std::string& md5,
                               script::OnCallBackBool callBack) {
    CheckFileMd5InBackground(filePath, md5, std::move(callBack));
}

}  // namespace rk
