#pragma once
// Shared test helpers: temporary folders and log capture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace rk::test {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Records every log event while alive and keeps stderr quiet.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        engine::LogLevel level;
        std::string message;
        std::string stackTrace;
    };
    const std::vector<Line>& Lines() const { return m_lines; }
    bool Contains(std::string_view text) const;
    size_t CountAtLeast(engine::LogLevel level) const;
    void Clear() { m_lines.clear(); }

private:
    int m_token;
    std::vector<Line> m_lines;
};

void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// A shell command's exit status (-1 when it did not exit normally) and its output, stdout and
// stderr together.
struct CommandRun {
    int rc = -1;
    std::string out;
};
CommandRun RunCommand(const std::string& command);

// A TCP socket bound to a free port on 127.0.0.1 (listening when `backlog` is 0 or more); the
// port goes to `port`. Throws std::runtime_error when the system refuses.
int BindLoopback(int* port, int backlog = -1);

}  // namespace rk::test
