#pragma once
// The framework's drawer of small static services for scripts and other units. Each group of
// operations sits in its own section here and in CommonUtils.cpp (new groups join the same way,
// their glue in commonutils_lua.cpp). Main thread only unless a member says otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "script/Callback.h"

namespace rk {

// A parsed absolute URI. Scheme and host are lower-cased; path, query and fragment are escaped as
// in AbsoluteUri. Query keeps its leading "?" and Fragment its "#", each empty when missing. Port
// is the written port, else the scheme's default (http/ws 80, https/wss 443, ftp 21), else -1.
struct Uri {
    std::string OriginalString;
    std::string Scheme;
    std::string UserInfo;
    std::string Host;
    int Port = -1;
    bool IsDefaultPort = true;
    std::string AbsolutePath;  // "/" for an empty path after an authority
    std::string Query;
    std::string Fragment;
    // scheme://[userinfo@]host[:port unless default]path?query#fragment, with spaces, control
    // and non-ASCII bytes of path, query and fragment percent-encoded.
    std::string AbsoluteUri;
    std::string PathAndQuery() const { return AbsolutePath + Query; }

    // Throws std::invalid_argument naming the text and what is wrong with it.
    static Uri Parse(std::string_view text);
    // The default port of a scheme (lower case), or -1.
    static int DefaultPort(std::string_view scheme);
};

class CommonUtils {
public:
    // ---- time ----
    // Whole seconds (or milliseconds when isSeconds is false) since 1970-01-01 00:00 UTC,
    // rounded to the nearest unit with halves to even.
    static int64_t GetTimeStamp(bool isSeconds = true);
    // Milliseconds since system start, wrapped to a signed 32-bit value.
    static int32_t GetTickCount();
    // Tests replace the clocks: nanoseconds since 1970 UTC, and milliseconds since system start.
    // An empty function restores the system clock.
    static void SetWallClock(std::function<int64_t()> nanosSinceEpoch);
    static void SetTickClock(std::function<int64_t()> millisSinceStart);
    // Rounds value / unit to the nearest integer, halves to even (unit > 0).
    static int64_t RoundHalfEven(int64_t value, int64_t unit);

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

    // ---- background work ----
    // Hashes the file on a worker and calls callBack(true) on the main thread when its MD5 text
    // equals md5 exactly (case included), else callBack(false); a missing file is false.
    static void CheckFileMD5(const std::string& filePath, const std::string& md5,
                             script::OnCallBackBool callBack);
};

}  // namespace rk
