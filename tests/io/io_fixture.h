#pragma once
// File-store fixture: a temporary folder, the log captured, and the package data folder pointed
// at a folder (or archive) of the test's choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PackageArchive.h"
#include "engine/Paths.h"
#include "io/FileCatchData.h"
#include "support/TestSupport.h"

namespace rk::test {

class IoTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine::CurrentPaths();
        engine::Paths p = saved;
        p.packageDataPath = At("package");
        engine::SetCurrentPaths(p);
    }
    void TearDown() override {
        engine::SetCurrentPaths(saved);
        engine::PackageArchive::CloseAll();
    }
    std::string At(const std::string& rel) const { return (dir.Path() / rel).string(); }
    void UsePackage(const std::string& path) {
        engine::Paths p = engine::CurrentPaths();
        p.packageDataPath = path;
        engine::SetCurrentPaths(p);
    }
    static std::vector<uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

    TempDir dir;
    LogCapture log;
    engine::Paths saved;
};

// The record's shape: present, state, message emptiness, payload kind.
inline std::string Shape(const FileRecord& r) {
    if (!r) return "none";
    std::string s = r->state ? "true" : "false";
    s += r->message.empty() ? "" : "+message";
    if (r->Bytes()) s += " bytes";
    if (r->Text()) s += " text";
    return s;
}

}  // namespace rk::test
