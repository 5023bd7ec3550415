// Stored settings opened from arbitrary file bytes: the store loads or sets the file aside, and
// the original bytes survive either way. Then the bytes as a key and a text round-trip exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        rk::engine::Log::SetStderr(false);
        fs::path d =
            fs::temp_directory_path() / ("reelkit-prefs-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    {
        std::ofstream out(dir / "prefs.json", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    rk::engine::Prefs::Open(dir.string());
    rk::engine::Prefs::GetInt("a");
    rk::engine::Prefs::GetString("b");
    rk::engine::Prefs::SetInt("fuzz", 1);
    rk::engine::Prefs::Close();

    // Whatever happened, the original bytes are kept: loaded and rewritten, or set aside.
    fs::path kept = dir / "prefs.json.damaged";
    if (fs::exists(kept)) {
        std::ifstream in(kept, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    }

    // The same bytes stored as a key and a text read back exactly, UTF-8 or not.
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string key = bytes.substr(0, size / 2), value = bytes.substr(size / 2);
    rk::engine::Prefs::Open(dir.string());
    rk::engine::Prefs::SetString(key, value);
    rk::engine::Prefs::SetString(value, key);
    rk::engine::Prefs::Close();
    rk::engine::Prefs::Open(dir.string());
    if (rk::engine::Prefs::GetString(value, "\x01none") != key) std::abort();
    if (key != value && rk::engine::Prefs::GetString(key, "\x01none") != value) std::abort();
    rk::engine::Prefs::Close();
    return 0;
}
