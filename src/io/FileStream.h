#pragma once
// A file opened for writing, for scripts that build files with FileUtils.WriteInt / WriteString.
// Plain object shared between its holders and Lua's collector; closed when the last one drops
// it. One thread at a time.
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

namespace rk {

class FileStream {
public:
    // Creates or truncates the file (appends with `append`); throws when it cannot be opened.
    explicit FileStream(const std::string& path, bool append = false);

    // The open stream; throws once closed.
    std::ostream& Stream();
    void Write(std::span<const uint8_t> bytes);
    void Flush();
    // Flushes and closes; throws when the last bytes could not be written. Idempotent.
    void Close();
    bool IsOpen() const { return m_out.is_open(); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::ofstream m_out;
};

}  // namespace rk
