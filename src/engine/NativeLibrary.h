#pragma once
// A shared library opened with dlopen and kept open for the life of the object. Open throws
// std::runtime_error with the loader's message when the library or a symbol is missing.
#include <string>
#include <vector>

namespace rk::engine {

class NativeLibrary {
public:
    NativeLibrary() = default;
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // Tries each candidate in turn (a path, or a bare file name for the loader's own search);
    // the first that opens is kept.
    void Open(const std::vector<std::string>& candidates);
    bool IsOpen() const { return m_handle != nullptr; }
    void* Symbol(const std::string& name) const;
    const std::string& Path() const { return m_path; }

private:
    void* m_handle = nullptr;
    std::string m_path;
};

// The folder of the running executable ("" when unknown).
std::string ExecutableFolder();

}  // namespace rk::engine
