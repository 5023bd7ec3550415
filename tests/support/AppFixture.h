#pragma once
// The framework test fixture: an engine on a virtual clock over fresh package, writable and app
// data folders (app data is root/app, so loose scripts live in root/LuaScripts), stored settings
// open, the desktop SDK with a scenario given per test, and helpers that write script packages.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/KVPackageManagerEX.h"
#include "base/AESManager.h"
#include "base/PathManager.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/sdk/DesktopSdk.h"
#include "support/TestSupport.h"

namespace rk::test {

inline constexpr const char* kTestKey = "test-key-text";

// A script package written byte by byte, independently of the framework's own writer.
inline std::vector<uint8_t> MakePackage(
    const std::vector<std::pair<std::string, std::string>>& scripts,
    const std::string& key = kTestKey) {
    std::vector<uint8_t> out;
    auto putInt = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
    };
    putInt(static_cast<int32_t>(scripts.size()));
    for (auto& [name, source] : scripts) {
        putInt(static_cast<int32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        auto enc = AESManager::Encrypt(
            key, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()),
                                          source.size()));
        putInt(static_cast<int32_t>(enc.size()));
        out.insert(out.end(), enc.begin(), enc.end());
    }
    return out;
}

class AppTest : public ::testing::Test {
protected:
    AppTest() {
        std::filesystem::create_directories(root.Path() / "package");
        std::filesystem::create_directories(root.Path() / "data");
        std::filesystem::create_directories(root.Path() / "app");
        engine::Prefs::Open(Data().string());
        PathManager::Init();
        KVPackageManagerEX::Instance().Clear();
        KVPackageManagerEX::KEY = kTestKey;
        engine::Sdk::SetBackend(engine::DesktopSdkBackend::FromText("{}"));
    }
    ~AppTest() override {
        engine.Shutdown();
        engine::Prefs::Close();
        KVPackageManagerEX::Instance().Clear();
    }

    static engine::Engine::Options Options(const TempDir& root) {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 0.0625;  // exact in binary, so time sums stay exact
        o.paths.packageDataPath = (root.Path() / "package").string();
        o.paths.writableDataPath = (root.Path() / "data").string();
        o.paths.appDataPath = (root.Path() / "app").string();
        return o;
    }

    std::filesystem::path Package() const { return root.Path() / "package"; }
    std::filesystem::path Data() const { return root.Path() / "data"; }
    std::filesystem::path LooseScripts() const { return root.Path() / "LuaScripts"; }

    void Scenario(const std::string& text) {
        engine::Sdk::SetBackend(engine::DesktopSdkBackend::FromText(text));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    // Lines of the log that begin with one of the given prefixes, in order.
    std::vector<std::string> LinesStartingWith(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (auto& l : log.Lines())
            for (const char* p : prefixes)
                if (l.message.rfind(p, 0) == 0) {
                    out.push_back(l.message);
                    break;
                }
        return out;
    }

    LogCapture log;
    TempDir root;
    engine::Engine engine{Options(root)};
};

}  // namespace rk::test
