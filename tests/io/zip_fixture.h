#pragma once
// Zip test set-up: a temp folder with a source tree, archives made by the real tools (zip, 7z)
// or by libzip with any entry names, and an engine on a virtual clock with the routine host.
// Unpack jobs are queued, not run: the test runs them between frames, on its own thread, with a
// slice clock that advances 10 ms per reading, so the worker pauses after every second entry.
// The pause runs one frame, which lets the main-thread side see the job half way.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CoroutineHelper.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "io/ZipUtil.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

namespace rk::test {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // relative path -> content; "x/" a folder

inline bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; its exit status.
inline int Shell(const std::string& command) {
    int rc = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

inline void MakeTree(const fs::path& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [name, content] : tree) {
        if (name.back() == '/') {
            fs::create_directories(root / name);
        } else {
            fs::create_directories((root / name).parent_path());
            WriteFile(root / name, content);
        }
    }
}

// Every file and folder below root, relative, folders with a trailing "/"; files map to content.
inline Tree ReadTree(const fs::path& root) {
    Tree out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            out[rel + "/"] = "";
        } else {
            out[rel] = ReadFile(e.path());
        }
    }
    return out;
}

// Content that deflates well, so 7z compresses (and encrypts) it instead of storing it.
inline std::string Compressible(size_t n, char seed = 'a') {
    std::string s;
    s.reserve(n);
    for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + seed + "\n";
    s.resize(n);
    return s;
}

// Entry names in archive order.
inline std::vector<std::string> EntryNames(const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) return {};
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.push_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_discard(za);
    return names;
}

// An archive without entries: just the end record (libzip writes no file for one).
inline void WriteEmptyZip(const fs::path& file) {
    WriteFile(file, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

class ZipTest : public ::testing::Test {
protected:
    ZipTest() {
        ZipUtil::SetSubmit([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
        ZipUtil::SetPacing({[this] { return clockMs += 10; },
                            [this](int32_t ms) {
                                pauses.push_back(ms);
                                engine.Frame();
                            }});
    }
    ~ZipTest() override {
        ZipUtil::SetSubmit({});
        ZipUtil::SetPacing({});
        ZipUtil::unzip.reset();
    }

    fs::path At(const std::string& rel) const { return dir.Path() / rel; }

    // Runs the queued jobs on this thread.
    void RunJobs() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            job();
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }

    // Archives by the command-line tools, from a tree written under src-<name>.
    fs::path ZipTool(const std::string& name, const Tree& tree, const std::string& password = "") {
        fs::path src = At("src-" + name), out = At(name);
        MakeTree(src, tree);
        std::string pw = password.empty() ? "" : " -P '" + password + "'";
        EXPECT_EQ(Shell("cd " + Q(src) + " && zip -q -r" + pw + " " + Q(out) + " ."), 0);
        return out;
    }
    fs::path SevenZipAes(const std::string& name, const Tree& tree, const std::string& password) {
        fs::path src = At("src-" + name), out = At(name);
        MakeTree(src, tree);
        EXPECT_EQ(Shell("cd " + Q(src) + " && 7z a -tzip -mem=AES256 '-p" + password + "' " +
                        Q(out) + " ."),
                  0);
        return out;
    }

    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 1.0 / 16;
        return o;
    }

    LogCapture log;
    TempDir dir;
    std::vector<std::function<void()>> jobs;
    std::vector<int32_t> pauses;
    int64_t clockMs = 1000;
    engine::Engine engine{Options()};
    engine::SceneObject* root = engine::SceneObject::Create("Root");
    CoroutineHelper* host = root->AddComponent<CoroutineHelper>();
};

}  // namespace rk::test
