/*
 * Parses absolute URIs, reads the clocks, replaces text, and passes small requests on to the
 * script environment, the engine settings and a background worker. The operations are independent
 * of each other; the only state kept here is the pair of replaceable clocks, which GetTimeStamp
 * and GetTickCount ask before they turn to the system. Uri::Parse cuts its text from left to right
 * into scheme, authority and the rest, then builds AbsoluteUri from the cleaned parts. Bad URIs
 * end in an exception, while the other operations answer missing input with a neutral result.
 */
#include "app/CommonUtils.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/LuaManager.h"
#include "core/AsyncTask.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "io/FileUtils.h"

namespace rk {

namespace {

// Returns a reference to the static slot, so SetWallClock can assign through it. An empty function
// in the slot means that the system clock is used.
std::function<int64_t()>& WallClock() {
    static std::function<int64_t()> clock;
    return clock;
}

std::function<int64_t()>& TickClock() {
    static std::function<int64_t()> clock;
    return clock;
}

// ---- URI parsing ----

[[noreturn]] void BadUri(std::string_view text, const std::string& why) {
    throw std::invalid_argument("GetSystemUri: invalid URI '" + std::string(text) + "': " + why);
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes from 0x80 up.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Spaces, control characters, non-ASCII bytes and a few unsafe marks are escaped; an existing
// escape ("%41") is left as written.
std::string Escape(std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '}' || c == '|') {
            // The high four bits give the first hex digit and the low four the second: byte 0xC3
            // becomes "%C3", a space becomes "%20".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// A colon is not accepted, so a host such as "a:b" left over after the port was cut off is
// refused. Bytes from 0x80 up pass, which lets non-ASCII host names through unescaped.
bool IsHostChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c >= 0x80;
}

int ParsePort(std::string_view text, std::string_view port) {
    // Five digits at most keep value at or below 99999, so the int cannot overflow before the
    // range check. Leading zeros count towards the five: "00080" gives 80, "000080" is refused.
    if (port.size() > 5) BadUri(text, "invalid port '" + std::string(port) + "'");
    int value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            BadUri(text, "invalid port '" + std::string(port) + "'");
        value = value * 10 + (c - '0');
    }
    if (value > 65535) BadUri(text, "port " + std::string(port) + " is out of range");
    return value;
}

}  // namespace

int Uri::DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

// OriginalString keeps the text as given, surrounding white space included; the parts are cut from
// the trimmed view. The error messages quote the untrimmed text too.
Uri Uri::Parse(std::string_view original) {
    std::string_view text = original;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) BadUri(original, "the text is empty");

    Uri uri;
    uri.OriginalString = std::string(original);

    size_t colon = text.find(':');
    // A colon behind the first "/", "?" or "#" belongs to the path, not to a scheme: in "a/b:c"
    // the slash is at 1 and the colon at 3, so the text is refused as relative. Refusing a colon
    // at 0 also guarantees that scheme[0] exists below.
    size_t firstEnd = text.find_first_of("/?#");
    if (colon == std::string_view::npos || colon == 0 ||
        (firstEnd != std::string_view::npos && firstEnd < colon))
        BadUri(original, "no scheme (a relative or malformed address)");
    std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
        BadUri(original, "the scheme must start with a letter");
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            BadUri(original, "invalid character in the scheme");
    }
    uri.Scheme = Lower(scheme);
    std::string_view rest = text.substr(colon + 1);

    bool hasAuthority = rest.substr(0, 2) == "//";
    if (hasAuthority) {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);

        // The last "@" ends the user info, so "a@b@host" gives the user info "a@b" and the host
        // "host".
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            uri.UserInfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        bool hasPort = false;
        // A bracketed address has colons of its own, so the port is looked for only after the "]".
        // The brackets stay part of Host.
        if (!authority.empty() && authority.front() == '[') {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) BadUri(original, "unclosed '[' in the host");
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') BadUri(original, "unexpected text after the host");
                port = after.substr(1);
                hasPort = true;
            }
            // Both brackets are present here, so the size is at least 2 and the subtraction cannot
            // wrap.
            for (char c : host.substr(1, host.size() - 2)) {
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                    BadUri(original, "invalid address in '[...]'");
            }
        } else {
            if (size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
                host = authority.substr(0, pc);
                port = authority.substr(pc + 1);
                hasPort = true;
            }
            for (char c : host) {
                if (!IsHostChar(c))
                    BadUri(original, std::string("invalid character '") + c + "' in the host");
            }
        }
        // Only the file scheme may go without a host, as in three slashes after the colon.
        if (host.empty() && uri.Scheme != "file") BadUri(original, "no host");
        uri.Host = Lower(host);
        int defaultPort = DefaultPort(uri.Scheme);
        // A colon with nothing after it counts as no port, so the scheme's default is used.
        if (hasPort && !port.empty()) {
            uri.Port = ParsePort(original, port);
            // A scheme without a known default has -1 here, which no written port equals, so its
            // port is kept in AbsoluteUri.
            uri.IsDefaultPort = uri.Port == defaultPort;
        } else {
            uri.Port = defaultPort;
        }
    } else {
        uri.Port = DefaultPort(uri.Scheme);
    }

    // The fragment is cut off before the query is looked for, because a "?" after the "#" belongs
    // to the fragment: "/a#b?c" has the fragment "#b?c" and no query.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        uri.Fragment = Escape(rest.substr(hash));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        uri.Query = Escape(rest.substr(question));
        rest = rest.substr(0, question);
    }
    uri.AbsolutePath = Escape(rest);
    if (hasAuthority && uri.AbsolutePath.empty()) uri.AbsolutePath = "/";

    uri.AbsoluteUri = uri.Scheme + ":";
    if (hasAuthority) {
        uri.AbsoluteUri += "//";
        if (!uri.UserInfo.empty()) uri.AbsoluteUri += uri.UserInfo + "@";
        uri.AbsoluteUri += uri.Host;
        if (!uri.IsDefaultPort) uri.AbsoluteUri += ":" + std::to_string(uri.Port);
    }
    uri.AbsoluteUri += uri.AbsolutePath + uri.Query + uri.Fragment;
    return uri;
}

// ---- time ----

int64_t CommonUtils::RoundHalfEven(int64_t value, int64_t unit) {
    // C++ division rounds towards zero, hence the correction for negative values. For -1500 and
    // unit 1000, q is -1 and r is -500; they become -2 and 500, a tie on an even q, so the result
    // is -2.
    int64_t q = value / unit;
    int64_t r = value % unit;
    if (r < 0) {  // floor division, so the remainder lies in [0, unit)
        r += unit;
        --q;
    }
    int64_t twice = 2 * r;
    // On a tie q goes up only when it is odd: 2500 by 1000 stays at 2, while 3500 goes from 3 to
    // 4.
    if (twice > unit || (twice == unit && (q & 1) != 0)) ++q;
    return q;
}

int64_t CommonUtils::GetTimeStamp(bool isSeconds) {
    int64_t nanos;
    if (WallClock()) {
        nanos = WallClock()();
    } else {
        nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    }
    // Because of the rounding, a stamp can lie up to half a unit ahead of the clock: 1.5 seconds
    // gives 2.
    return RoundHalfEven(nanos, isSeconds ? 1'000'000'000 : 1'000'000);
}

int32_t CommonUtils::GetTickCount() {
    int64_t ms;
    if (TickClock()) {
        ms = TickClock()();
    } else {
        // The monotonic clock counts from system start on the platforms we run on.
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    }
    // Keeps the low 32 bits and reads them as signed: 2147483648 ms, after nearly 25 days, comes
    // out as -2147483648. Callers must expect negative values and the jump.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void CommonUtils::SetWallClock(std::function<int64_t()> nanosSinceEpoch) {
    WallClock() = std::move(nanosSinceEpoch);
}

void CommonUtils::SetTickClock(std::function<int64_t()> millisSinceStart) {
    TickClock() = std::move(millisSinceStart);
}

// ---- the process ----

void CommonUtils::QuitGame() {
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);  // not reached; SIGKILL cannot be caught
}

// ---- texts ----

std::optional<std::string> CommonUtils::ReplaceStr(const std::optional<std::string>& str,
                                                   const std::optional<std::string>& targetStr,
                                                   const std::optional<std::string>& replaceStr) {
    if (!str) return std::nullopt;
    // An empty target would be found at the same position for ever, since from would not move on.
    if (!targetStr || targetStr->empty()) return str;
    const std::string& target = *targetStr;
    std::string_view with = replaceStr ? std::string_view(*replaceStr) : std::string_view{};
    std::string out;
    out.reserve(str->size());
    size_t from = 0;
    for (size_t at; (at = str->find(target, from)) != std::string::npos;
         from = at + target.size()) {
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again: replacing "aa" by "b" in "aaa" gives "ba".
        out.append(*str, from, at - from);
        out.append(with);
    }
    out.append(*str, from, std::string::npos);
    return out;
}

// ---- the script environment ----

int CommonUtils::GetLuaMemroy() {
    // The environment may be missing or already disposed of while its pointer is still handed out,
    // so both cases are checked before it is asked.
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
    // Written as a negation so that NaN is refused as well; value <= 0 would let it pass.
    if (!(value > 0)) {
        engine::Log::Error("CommonUtils.SetPixelDragThreshold: the divisor must be above 0, got " +
                           std::to_string(value));
        return;
    }
    engine::Engine& e = engine::Engine::Current();
    // Rounds up, so a positive dpi gives at least one pixel: 326 dpi with the divisor 40 is 8.15
    // and becomes 9.
    double pixels = std::ceil(static_cast<double>(e.GetScreen().Dpi()) / value);
    // A tiny divisor would overflow an int; no screen needs more than this.
    constexpr double kMax = 1 << 20;
    e.GetUiSettings().SetPixelDragThreshold(static_cast<int>(pixels > kMax ? kMax : pixels));
}

void CommonUtils::CheckFileMD5(const std::string& filePath, const std::string& md5,
                               script::OnCallBackBool callBack) {
    // The worker may run after the caller has returned, so it holds its own copies of the path and
    // the expected text. The callback is kept in the second function, away from the worker's.
    AsyncTask::RunInBackground(
        [filePath, md5] {
            auto digest = FileUtils::GetMD5HashFromFile(filePath);
            return digest && *digest == md5;
        },
        [callBack = std::move(callBack)](bool same) {
            if (callBack) callBack(same);
        });
}

}  // namespace rk
