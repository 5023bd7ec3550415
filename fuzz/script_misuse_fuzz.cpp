// The whole script surface called the wrong way, driven by the input: each call picks a member
// of any registered class, a self and arguments from a list of values (nil, wrong kinds, small
// numbers, an object of another class, a destroyed handle, the class's own instance). A misuse
// must end in a Lua error, never a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "script/LuaEnv.h"
#include "support/ScriptMisuse.h"

namespace fs = std::filesystem;

namespace {

// No text that names a path outside the working folder: a call that accepts its arguments may
// open or write them. Numbers become texts where a text is taken, so a fetch may name a host:
// scripts/fuzz.sh runs this target without a network.
const std::vector<std::string> kValues = {
    "nil",
    "true",
    "false",
    "0",
    "-1",
    "1",
    "7",
    "0.5",
    "0/0",
    "1e300",
    "''",
    "{}",
    "{1, 2}",
    "function() end",
    "Vector3(1, 2, 3)",
    "DEAD",
    "SceneObject",
};

struct World {
    World() {
        rk::engine::Log::SetStderr(false);
        root = fs::temp_directory_path() / ("reelkit-misuse-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "package");
        fs::create_directories(root / "data");
        // Relative paths land here; the corpus folders must be given as absolute paths.
        fs::current_path(root);
        rk::engine::Engine::Options o;
        o.virtualClock = true;
        o.paths.packageDataPath = (root / "package").string();
        o.paths.writableDataPath = (root / "data").string();
        o.paths.appDataPath = o.paths.packageDataPath;
        engine = std::make_unique<rk::engine::Engine>(o);
        rk::engine::Prefs::Open(o.paths.writableDataPath);
        env = std::make_unique<rk::script::LuaEnv>(rk::ScriptRegistry());
        misuse =
            std::make_unique<rk::test::ScriptMisuse>(env->State(), rk::ScriptRegistry(), kValues);
    }
    fs::path root;
    std::unique_ptr<rk::engine::Engine> engine;
    std::unique_ptr<rk::script::LuaEnv> env;
    std::unique_ptr<rk::test::ScriptMisuse> misuse;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World();  // kept for the whole run: making it is the slow part
    auto& misuse = *world->misuse;
    const auto& targets = misuse.Targets();
    size_t at = 0;
    auto next = [&]() -> size_t { return at < size ? data[at++] : 0; };
    while (at + 4 <= size) {
        size_t pick = (next() << 8 | next()) % targets.size();
        const auto& target = targets[pick];
        size_t self = next() % misuse.SelfChoices();
        size_t count = next() % static_cast<size_t>(rk::test::ScriptMisuse::MaxArgs(target) + 2);
        std::vector<size_t> args;
        for (size_t i = 0; i < count; ++i) args.push_back(next() % misuse.ValueCount());
        auto outcome = misuse.Call(target, self, args);
        if (!outcome.balanced) __builtin_trap();
    }
    world->engine->Frame();  // deferred work the calls queued runs too
    return 0;
}
