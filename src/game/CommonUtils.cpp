#include "game/CommonUtils.h"

#include <cmath>

#include "base/Process.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "io/Md5Check.h"
#include "script/CurrentEnv.h"
#include "script/LuaEnv.h"

namespace rk {

// ---- UI ----

std::vector<std::string> CommonUtils::SplitOptions(std::string_view text) {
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
    if (!(value > 0)) {
        engine::Log::Error("CommonUtils.SetPixelDragThreshold: the divisor must be above 0, got " +
                           std::to_string(value));
        return;
    }
    engine::Engine& e = engine::Engine::Current();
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
