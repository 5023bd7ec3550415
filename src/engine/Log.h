#pragma once
// The engine log: one line per event to stderr and an optional file, plus a log-message event.
// Any thread may log; subscribers are told synchronously on the thread that logged.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rk::engine {

enum class LogLevel : int { Info = 0, Warning = 1, Error = 2, Assert = 3, Exception = 4 };

std::string_view LogLevelName(LogLevel level);

// message, stack trace (may be empty), level
using LogHandler =
    std::function<void(std::string_view message, std::string_view stackTrace, LogLevel level)>;

namespace Log {
void Write(LogLevel level, std::string_view message, std::string_view stackTrace = {});
inline void Info(std::string_view m) {
    Write(LogLevel::Info, m);
}
inline void Warning(std::string_view m) {
    Write(LogLevel::Warning, m);
}
inline void Error(std::string_view m) {
    Write(LogLevel::Error, m);
}
inline void Assert(std::string_view m) {
    Write(LogLevel::Assert, m);
}
inline void Exception(std::string_view m) {
    Write(LogLevel::Exception, m);
}

// Lines below this level are not written to stderr / file (subscribers still hear every event).
void SetMinLevel(LogLevel level);
LogLevel MinLevel();
// Also append lines to this file; an empty path closes it. Returns false if it cannot be opened.
bool SetFile(const std::string& path);
// stderr output can be silenced (tests that log on purpose).
void SetStderr(bool enabled);

// Subscribe to the log-message event; returns a token for Unsubscribe. A handler must not
// subscribe or unsubscribe from inside its own call.
int Subscribe(LogHandler handler);
void Unsubscribe(int token);
}  // namespace Log

}  // namespace rk::engine
