// Start-up time of a whole app: from process start to "AppMain.Start()" having run, with the demo
// game's first package and a main package of about 8 MiB (2,000 scripts). Spawns the runner five
// times on a fresh writable folder and reports the median wall time.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/AESManager.h"
#include "assets/PackageFormat.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

// Both packages are encrypted with this text, and the child process receives the same text through
// REELKIT_SCRIPTKEY below.
const char* kKey = "startup bench key";

// Encrypts each source on its own and lays the results out as one package. enc[i] is made from
// scripts[i], so the shared index pairs every name with its own cipher text.
std::vector<uint8_t> Package(const std::vector<std::pair<std::string, std::string>>& scripts) {
    std::vector<std::vector<uint8_t>> enc;
    std::vector<rk::ScriptPackageInput> in;
    enc.reserve(scripts.size());
    for (auto& [name, src] : scripts) {
        enc.push_back(rk::AESManager::Encrypt(
            kKey, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(src.data()), src.size())));
    }
    for (size_t i = 0; i < scripts.size(); ++i) in.push_back({scripts[i].first, enc[i]});
    return rk::WriteScriptPackage(in);
}

void Write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

void Write(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / "reelkit-startup-bench";
    // A run that fails returns before the clean-up at the end, so whatever it left is cleared here
    // first.
    fs::remove_all(dir);
    fs::create_directories(dir / "package");
    Write(dir / "package" / "version.json", std::string(R"({"ForceUpdateABVersion": 1, "luaVersion": 1})"));
    Write(dir / "package" / "sdk-scenario.json", std::string("{}"));
    Write(dir / "package" / "unpack_lua.txt",
          Package({{"unpack.gamestartmain",
                    "GameStartMain = {}\nfunction GameStartMain.StartGameMain() "
                    "AppLaunch.Instance:StartGame() end"}}));
    // 2,000 scripts of about 4 KiB each: the main module plus filler the game would carry.
    std::vector<std::pair<std::string, std::string>> main;
    // This module's Start quits with 42, the exit status that each run is checked against.
    main.push_back({"applogic.appmain",
                    "AppMain = {}\nfunction AppMain.Start() Host.Quit(42) end\n"
                    "function AppMain.OnApplicationQuit() end"});
    // The appended line is 52 bytes long, so the loop stops after 81 of them, at 4,212 bytes.
    // 1,999 such scripts come to about 8.03 MiB before encryption and packaging.
    std::string filler;
    while (filler.size() < 4190) filler += "local reel_value_table = { 1, 2, 3, 4, 5, 6, 7, 8 }\n";
    // Counts from 1 because applogic.appmain is already in the list, which makes 2,000 in total.
    for (int i = 1; i < 2000; ++i) main.push_back({"applogic.part" + std::to_string(i), filler});
    auto mainPackage = Package(main);
    Write(dir / "package" / "need_pack_lua.txt", mainPackage);
    std::printf("main package: %zu scripts, %.2f MiB\n", main.size(),
                mainPackage.size() / (1024.0 * 1024.0));

    std::string reelhost = RK_REELHOST;
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        // Only the writable folder is renewed, so no run can reuse what the one before it stored;
        // the packages are built once and shared by all five.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        std::vector<std::string> args = {reelhost, "--package", (dir / "package").string(), "--data",
                                         (dir / "data").string(), "--fixed-dt", "0.016666",
                                         "--frames", "600", "--log", (dir / "run.log").string()};
        // These pointers lead into the strings of args, which must neither change nor go away
        // before the spawn. The closing null marks the end of the array.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets a copy of this process's environment plus two entries. env holds bare
        // pointers, so key and quiet have to outlive the posix_spawn call.
        std::string key = std::string("REELKIT_SCRIPTKEY=") + kKey;
        std::string quiet = "REELKIT_LOGLEVEL=error";
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(key.data());
        env.push_back(quiet.data());
        env.push_back(nullptr);
        // The clock starts after the arguments are ready and stops once waitpid returns, so the
        // figure includes the child's shutdown but not the reading of its log.
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, reelhost.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
            std::perror("posix_spawn");
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::ifstream log(dir / "run.log");
        std::string text((std::istreambuf_iterator<char>(log)), {});
        // AppMain.Start() quits with 42: any other status means the game never started.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 42) {
            // This prints the raw wait status, not the exit code: on Linux a child that exits with
            // 1 shows as 256.
            std::printf("run %d failed (status %d):\n%s\n", run, status, text.c_str());
            return 1;
        }
        ms.push_back(t);
    }
    // Any failed run has already returned, so exactly five times are left. Sorted, index 0 is the
    // minimum, 2 the median and 4 the maximum; these indexes depend on the number of runs.
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to AppMain.Start(): median %.1f ms (min %.1f, max %.1f) of 5 runs; goal < 150 ms\n",
                ms[2], ms[0], ms[4]);
    fs::remove_all(dir);
    return 0;
}
