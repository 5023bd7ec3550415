/*
 * Wraps dlopen, dlsym and dlclose in an owning object: Open must succeed before Symbol is called,
 * and pointers from Symbol are valid only while the object lives.
 */
#include "engine/NativeLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>

namespace rk::engine {

NativeLibrary::~NativeLibrary() {
    if (m_handle) dlclose(m_handle);
}

void NativeLibrary::Open(const std::vector<std::string>& candidates) {
    // A second call keeps the library already open and ignores the new candidates.
    if (m_handle) return;
    std::string errors;
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        // RTLD_NOW makes unresolved functions fail here rather than at their first call.
        if (void* h = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            m_handle = h;
            m_path = c;
            return;
        }
        const char* e = dlerror();
        if (!errors.empty()) errors += "; ";
        errors += e ? e : c;
    }
    throw std::runtime_error("native library not loaded: " + errors);
}

void* NativeLibrary::Symbol(const std::string& name) const {
    if (!m_handle) throw std::runtime_error("native library not loaded: " + name);
    dlerror();
    void* p = dlsym(m_handle, name.c_str());
    if (!p) throw std::runtime_error("native entry point missing: " + name + " in " + m_path);
    return p;
}

std::string ExecutableFolder() {
    char buf[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace rk::engine
