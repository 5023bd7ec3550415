/*
 * Formats log events, writes them to stderr and an optional file, then hands them to subscribers.
 * All functions share one process-wide state with two locks: one covers the outputs, the other the
 * subscriber list. Write takes them one after the other, never both, and holds neither while a
 * handler runs.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace rk::engine {

namespace {

// writeMutex also guards file and toStderr; subscribersMutex guards subscribers and nextToken.
struct LogState {
    std::mutex writeMutex;  // keeps lines whole when threads log at once
    std::shared_mutex subscribersMutex;
    // Handlers are shared so that a copied list keeps them alive after Unsubscribe removes the
    // entry.
    std::vector<std::pair<int, std::shared_ptr<LogHandler>>> subscribers;
    int nextToken = 0;
    FILE* file = nullptr;
    bool toStderr = true;
    // Atomic because Write reads it before taking any lock.
    std::atomic<LogLevel> minLevel{LogLevel::Info};
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: logging may happen during exit
    return *state;
}

void WriteLine(FILE* out, std::string_view level, std::string_view message,
               std::string_view stackTrace) {
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(out, "[%.*s] %.*s", static_cast<int>(level.size()), level.data(),
                 static_cast<int>(message.size()), message.data());
    if (!stackTrace.empty()) {
        std::fprintf(out, "\n%.*s", static_cast<int>(stackTrace.size()), stackTrace.data());
    }
    std::fputc('\n', out);
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Assert:
            return "assert";
        case LogLevel::Exception:
            return "exception";
    }
    // Reached only by a value cast from outside the enum.
    return "log";
}

namespace Log {

void Write(LogLevel level, std::string_view message, std::string_view stackTrace) {
    LogState& s = State();
    if (level >= s.minLevel.load(std::memory_order_relaxed)) {
        std::lock_guard lock(s.writeMutex);
        std::string_view name = LogLevelName(level);
        if (s.toStderr) WriteLine(stderr, name, message, stackTrace);
        if (s.file) {
            WriteLine(s.file, name, message, stackTrace);
            // Flushed per event so the line leaves the stdio buffer even if the process dies soon
            // after.
            std::fflush(s.file);
        }
    }
    // Copy the handler list so a slow subscriber never blocks Subscribe on another thread.
    std::vector<std::shared_ptr<LogHandler>> handlers;
    {
        std::shared_lock lock(s.subscribersMutex);
        if (s.subscribers.empty()) return;
        handlers.reserve(s.subscribers.size());
        for (auto& [token, h] : s.subscribers) handlers.push_back(h);
    }
    // Runs unlocked on the copy, so a handler may log again, and one removed meanwhile by another
    // thread can still get this event.
    for (auto& h : handlers) (*h)(message, stackTrace, level);
}

void SetMinLevel(LogLevel level) {
    State().minLevel = level;
}
LogLevel MinLevel() {
    return State().minLevel;
}

bool SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.writeMutex);
    // The old file is closed first: if the new one cannot be opened, file logging stays off.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void SetStderr(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.writeMutex);
    s.toStderr = enabled;
}

int Subscribe(LogHandler handler) {
    LogState& s = State();
    std::unique_lock lock(s.subscribersMutex);
    // Tokens start at 1, so 0 is not handed out by the first calls.
    int token = ++s.nextToken;
    s.subscribers.emplace_back(token, std::make_shared<LogHandler>(std::move(handler)));
    return token;
}

void Unsubscribe(int token) {
    LogState& s = State();
    std::unique_lock lock(s.subscribersMutex);
    // An unknown token matches nothing and is ignored.
    std::erase_if(s.subscribers, [token](auto& entry) { return entry.first == token; });
}

}  // namespace Log
}  // namespace rk::engine
