// reelhost: boots the first scene (one root object carrying the start-up component) and runs
// frames until the game quits, a frame or second limit is reached, or the process is interrupted.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/AppLaunch.h"
#include "assets/DynamicAtlasManager.h"
#include "app/LuaManager.h"
#include "app/ScriptSurface.h"
#include "core/ThreadPool.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/PackageArchive.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "engine/gui/GuiRaster.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Texture.h"
#include "script/LuaEnv.h"
#include "Window.h"

namespace {

namespace fs = std::filesystem;
namespace Log = rk::engine::Log;

// Turns the command line into one Args value, then either writes the script API to a file or boots
// the engine and drives it frame by frame. Run checks its inputs and opens the window before it
// builds the engine, so a refusal there returns 2 with nothing started. In the loop, each pass
// queues window and scripted input first, runs one engine frame, then presents, captures and tests
// the reasons to stop. After the loop come the captures that need a live engine, then the quit,
// the worker shutdown and the closing of preferences, in that order.
constexpr const char* kUsage = R"(usage: reelhost --package DIR --data DIR [options]
       reelhost --dump-api FILE

Runs the game in DIR (the package data folder) with DIR (the writable data folder).

  --package DIR     package data folder (read-only, shipped with the app), or a .zip archive
                    whose entries stand for its files
  --data DIR        writable data folder (created when missing)
  --app-data DIR    app data path (default: the package data folder)
  --frames N        stop after N frames
  --seconds S       stop after S seconds of game time
  --fixed-dt S      virtual clock: advance exactly S seconds per frame, no waiting
  --fps N           frame rate cap with the real clock (default 60; 0 = uncapped)
  --log FILE        also write the log to FILE
  --input FILE      feed input events from FILE ("FRAME key-down Escape", "FRAME pointer X Y",
                    "FRAME button 0 down"), each queued for its frame
  --exec FILE.lua   run FILE.lua once the start-up component has made its managers, then keep
                    running frames until it calls Host.Quit(code); an uncaught error exits 1
  --gui-png FILE    when the run ends, draw the last frame's GUI pass (for example the screen
                    adapter's bars) at the screen's size and write it to FILE as PNG
  --screenshot FILE draw the frame (cameras, then the GUI pass over it) at the screen's size and
                    write it to FILE as PNG: the last frame of the run, or frame N with
  --screenshot-frame N
  --dump-atlases DIR  at quit, write every atlas page as PNG into DIR (created when missing)
  --screen WxH      the screen's size in pixels (default 1080x1920)
  --window          show each frame in a window and take mouse and keys from it; closing the
                    window ends the run (status 0)
  --dump-api FILE   write the script API as Lua language-server annotations and exit
  --help            this text
)";

// The signal handler touches nothing but this flag, which the frame loop reads at the top of each
// pass. An interrupted run therefore still finishes its frame and goes through the screenshot,
// quit and shutdown steps.
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) {
    g_interrupted = 1;
}

// An empty string or empty optional means the option was not given. The two screen sides are set
// together, so they are either both 0 (use the engine's default size) or both positive.
struct Args {
    std::string package, data, appData, log, exec, dumpApi, input, guiPng, screenshot, dumpAtlases;
    std::optional<long long> frames, screenshotFrame;
    std::optional<double> seconds, fixedDt;
    double fps = 60;
    int screenWidth = 0, screenHeight = 0;
    bool window = false;
};

// For command-line mistakes only: it prints the usage text and exits with 2. Being noreturn, it
// lets ParseNumber end in its catch block without a return value.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "reelhost: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

// Failures of stod (no number, out of range) and the throw for unwanted values land in the same
// catch, so each bad value gets the one message.
double ParseNumber(const std::string& flag, const std::string& text, bool positive) {
    try {
        size_t used = 0;
        // stod stops at the first character it cannot read, so the count of used characters must
        // equal the length: "30fps" uses 2 of 5 and is refused. Zero passes only when positive is
        // false, which is how --fps 0 is accepted.
        double v = std::stod(text, &used);
        // NaN passes every comparison test, and infinity would stall the clock: both refused.
        if (used != text.size() || !std::isfinite(v) || (positive ? v <= 0 : v < 0))
            throw std::invalid_argument(text);
        return v;
    } catch (const std::exception&) {
        Fail(flag + " needs a finite " + (positive ? "positive" : "non-negative") +
             " number, got '" + text + "'");
    }
}

// "1280x720": both sides whole numbers from 1 to the largest texture side.
void ParseScreenSize(const std::string& text, Args& a) {
    // Splits at the first x. A second one ends up in the height part, where the digits test
    // refuses it.
    const size_t x = text.find('x');
    // Gives 0 for anything unusable, so the caller needs a single test. The limit of six digits
    // keeps stoi from overflowing, as the largest text it can meet is 999999.
    auto side = [&](const std::string& part) {
        if (part.empty() || part.size() > 6 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const int v = std::stoi(part);
        return v <= rk::engine::Texture::kMaxSide ? v : 0;
    };
    const int w = x == std::string::npos ? 0 : side(text.substr(0, x));
    const int h = x == std::string::npos ? 0 : side(text.substr(x + 1));
    if (w <= 0 || h <= 0)
        Fail("--screen needs WIDTHxHEIGHT, each from 1 to " +
             std::to_string(rk::engine::Texture::kMaxSide) + ", got '" + text + "'");
    a.screenWidth = w;
    a.screenHeight = h;
}

Args Parse(int argc, char** argv) {
    Args a;
    // When an option is repeated, the later value replaces the earlier one. The checks between
    // options wait until the loop is over, so their order on the command line does not matter.
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // Options without a value must be handled above the line that takes the next argument, or
        // they would swallow the option after them.
        if (flag == "--window") {
            a.window = true;
            continue;
        }
        if (i + 1 >= argc) Fail("missing value after " + flag);
        std::string v = argv[++i];
        if (flag == "--package")
            a.package = v;
        else if (flag == "--data")
            a.data = v;
        else if (flag == "--app-data")
            a.appData = v;
        else if (flag == "--log")
            a.log = v;
        else if (flag == "--exec")
            a.exec = v;
        else if (flag == "--dump-api")
            a.dumpApi = v;
        else if (flag == "--input")
            a.input = v;
        else if (flag == "--gui-png")
            a.guiPng = v;
        else if (flag == "--screenshot")
            a.screenshot = v;
        else if (flag == "--screenshot-frame") {
            double n = ParseNumber(flag, v, true);
            // A double beyond the range of long long has no defined conversion, so the bound, well
            // below that range, must come before the cast.
            if (n > 1e18) Fail("--screenshot-frame needs at most 1e18, got '" + v + "'");
            a.screenshotFrame = static_cast<long long>(n);
        } else if (flag == "--dump-atlases")
            a.dumpAtlases = v;
        else if (flag == "--screen")
            ParseScreenSize(v, a);
        else if (flag == "--frames") {
            // The cast drops a fraction: 2.9 stops after 2 frames. 0.5 becomes 0 and still runs
            // one frame, because the limit is tested after a frame has finished.
            double n = ParseNumber(flag, v, true);
            if (n > 1e18) Fail("--frames needs at most 1e18 frames, got '" + v + "'");
            a.frames = static_cast<long long>(n);
        } else if (flag == "--seconds")
            a.seconds = ParseNumber(flag, v, true);
        else if (flag == "--fixed-dt")
            a.fixedDt = ParseNumber(flag, v, true);
        else if (flag == "--fps")
            a.fps = ParseNumber(flag, v, false);
        else
            Fail("unknown option " + flag);
    }
    // Dumping the API needs neither folder, so it leaves before the required options are checked.
    if (!a.dumpApi.empty()) return a;
    if (a.package.empty()) Fail("--package DIR is required");
    if (a.data.empty()) Fail("--data DIR is required");
    if (a.frames && a.seconds) Fail("--frames and --seconds exclude each other");
    if (a.screenshotFrame && a.screenshot.empty()) Fail("--screenshot-frame needs --screenshot FILE");
    return a;
}

int DumpApi(const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    out << rk::ScriptRegistry().DumpAnnotations();
    // Closing flushes what is still buffered, so the test below also catches a disk that filled up
    // late, as well as a file that never opened.
    out.close();
    if (!out) {
        std::fprintf(stderr, "reelhost: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

// Null means the file could not be opened; an empty file gives an empty string, so an empty script
// or input file is not an error here.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Run(const Args& args) {
    // Passing an error code selects the filesystem calls that report failure through it instead of
    // throwing.
    std::error_code ec;
    // The package data folder is a folder or a zip archive standing in for one.
    if (!fs::is_directory(args.package, ec) && !fs::is_regular_file(args.package, ec)) {
        std::fprintf(stderr, "reelhost: package data folder %s does not exist\n",
                     args.package.c_str());
        return 2;
    }
    if (rk::engine::PackageArchive::IsArchive(args.package)) {
        std::string error = rk::engine::PackageArchive::Verify(args.package);
        if (!error.empty()) {
            std::fprintf(stderr, "reelhost: %s\n", error.c_str());
            return 2;
        }
    }
    fs::create_directories(args.data, ec);
    // create_directories returns false for a folder that already exists, so the error code is
    // tested rather than the result.
    if (ec) {
        std::fprintf(stderr, "reelhost: cannot create %s: %s\n", args.data.c_str(),
                     ec.message().c_str());
        return 2;
    }
    // Opened ahead of the settings, so that the complaint about an unknown log level below can
    // reach the file too.
    if (!args.log.empty() && !Log::SetFile(args.log)) {
        std::fprintf(stderr, "reelhost: cannot open log file %s\n", args.log.c_str());
        return 2;
    }
    // Read now and run only after the first frame: an unreadable script is refused before the
    // engine starts.
    std::optional<std::string> execCode;
    if (!args.exec.empty()) {
        execCode = ReadText(args.exec);
        if (!execCode) {
            std::fprintf(stderr, "reelhost: cannot read %s\n", args.exec.c_str());
            return 2;
        }
    }

    // Without --input this stays default-constructed, and the loop still asks it for events on
    // every frame.
    rk::engine::InputScript input;
    if (!args.input.empty()) {
        auto text = ReadText(args.input);
        if (!text) {
            std::fprintf(stderr, "reelhost: cannot read %s\n", args.input.c_str());
            return 2;
        }
        try {
            input = rk::engine::InputScript::Parse(*text);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "reelhost: %s: %s\n", args.input.c_str(), e.what());
            return 2;
        }
    }

    rk::engine::Settings::Load(args.package);
    if (auto level = rk::engine::Settings::Get("logLevel")) {
        static const std::pair<const char*, rk::engine::LogLevel> kLevels[] = {
            {"info", rk::engine::LogLevel::Info},
            {"warning", rk::engine::LogLevel::Warning},
            {"error", rk::engine::LogLevel::Error},
            {"assert", rk::engine::LogLevel::Assert},
            {"exception", rk::engine::LogLevel::Exception}};
        // Stays false when no name matches. The level is then left as it was, and the run goes on
        // after logging an error.
        bool known = false;
        for (auto& [name, value] : kLevels) {
            if (*level == name) {
                Log::SetMinLevel(value);
                known = true;
            }
        }
        if (!known)
            Log::Error("unknown logLevel setting '" + *level +
                       "' (info, warning, error, assert, exception)");
    }

    rk::engine::Engine::Options options;
    // Made absolute so that a later change of working directory cannot move it. The normalising
    // works on the text alone and does not resolve symbolic links.
    options.paths.packageDataPath = fs::absolute(args.package).lexically_normal().string();
    options.paths.writableDataPath = fs::absolute(args.data).lexically_normal().string();
    options.paths.appDataPath = args.appData.empty()
                                    ? options.paths.packageDataPath
                                    : fs::absolute(args.appData).lexically_normal().string();
    options.virtualClock = args.fixedDt.has_value();
    if (args.fixedDt) options.fixedDt = *args.fixedDt;

    // Opened before the engine so a refusal leaves nothing to tear down.
    std::unique_ptr<reelhost::Window> window;
    if (args.window) {
        std::string error;
        // The SDL window uploads only frames of exactly the size it was opened with, so these
        // values must agree with the resolution the engine gets below.
        const int width =
            args.screenWidth > 0 ? args.screenWidth : rk::engine::Screen::kDefaultWidth;
        const int height =
            args.screenHeight > 0 ? args.screenHeight : rk::engine::Screen::kDefaultHeight;
        window = reelhost::Window::Open("reelhost", width, height, &error);
        if (!window) {
            std::fprintf(stderr, "reelhost: cannot open the window: %s\n", error.c_str());
            return 2;
        }
    }

    // Locals are destroyed in reverse order: the renderer, built from this engine, goes before it,
    // and the window goes after it.
    rk::engine::Engine engine(options);
    if (args.screenWidth > 0) engine.GetScreen().SetResolution(args.screenWidth, args.screenHeight);
    // Opened before the start-up component is attached, and closed again only once the engine has
    // quit and the workers have stopped.
    rk::engine::Prefs::Open(options.paths.writableDataPath);

    auto* root = rk::engine::SceneObject::Create("AppRoot");
    rk::AttachStartup(root);

    // Frames are drawn only for a screenshot: the one asked for, or every frame until the last.
    std::optional<rk::engine::FrameRenderer> renderer;
    bool shotTaken = false;
    auto takeShot = [&]() {
        // Set before saving, so a failed attempt also counts and the end of the run does not try a
        // second time.
        shotTaken = true;
        std::string error;
        if (renderer->SaveScreenshot(args.screenshot, &error)) return true;
        Log::Error("reelhost: cannot write the screenshot to " + args.screenshot + ": " + error);
        return false;
    };
    if (!args.screenshot.empty() || window) {
        renderer.emplace(engine);
        // The game may quit on any frame, so the last one is not known ahead and each has to be
        // drawn; a window needs each frame as well. With --screenshot-frame and no window, the
        // loop requests just that one.
        if (!args.screenshotFrame || window) engine.SetRenderEveryFrame(true);
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    using Clock = std::chrono::steady_clock;
    // A zero budget means no sleeping. It covers --fps 0, which would otherwise divide by zero,
    // and the virtual clock; --fps 60 gives about 16.7 ms.
    auto frameBudget = args.fps > 0 && !args.fixedDt ? std::chrono::duration<double>(1.0 / args.fps)
                                                     : std::chrono::duration<double>(0);
    int exitCode = 0;
    long long frames = 0;
    bool execDone = !execCode;
    while (!g_interrupted) {
        // Taken before polling, so time spent on events, drawing and presenting all counts against
        // the frame's budget.
        auto frameStart = Clock::now();
        if (window && !window->Poll(engine.GetInput())) {
            Log::Info("reelhost: the window was closed");
            break;
        }
        // frames counts finished frames, so the coming one is frames + 1: the first pass queues
        // the events for frame 1.
        input.QueueFor(frames + 1, engine.GetInput());
        // The request must precede the frame it is for. With --screenshot-frame 3 it is made while
        // frames is 2, and the picture is saved below once frames has become 3.
        if (args.screenshotFrame && frames + 1 == *args.screenshotFrame) engine.RequestRender();
        engine.Frame();
        ++frames;
        if (window) {
            // When there is no composed frame, nothing is presented in this pass.
            if (auto shot = renderer->Compose()) window->Present(*shot);
        }
        if (args.screenshotFrame && frames == *args.screenshotFrame && !takeShot()) {
            exitCode = 1;
            break;
        }
        if (!execDone) {
            // The start-up component has made its managers in its first frame.
            execDone = true;
            rk::script::LuaEnv* env = rk::CurrentScriptEnv();
            if (!env) {
                Log::Error("reelhost: no script environment to run " + args.exec);
                exitCode = 1;
                break;
            }
            try {
                // Lua reads a chunk name starting with @ as a file name, so error messages show
                // the script's path and line.
                env->DoString(*execCode, "@" + args.exec);
            } catch (const rk::script::ScriptError& e) {
                Log::Write(rk::engine::LogLevel::Error, std::string("reelhost: ") + e.what(),
                           e.Traceback());
                exitCode = 1;
                break;
            }
            // Looked up again: the script may have torn its own environment down.
            env = rk::CurrentScriptEnv();
            // The script must leave nothing on the Lua stack; a leftover value ends the run with
            // status 1.
            if (env && env->State() && lua_gettop(env->State()) != 0) {
                Log::Error("reelhost: the Lua stack is unbalanced after the script");
                exitCode = 1;
                break;
            }
        }
        // Tested after the script, so a quit it asks for ends the run in the same pass, and before
        // the limits, so the game's exit code holds even on the last frame allowed.
        if (engine.QuitRequested()) {
            exitCode = engine.ExitCode();
            break;
        }
        if (args.frames && frames >= *args.frames) break;
        // Measured on the engine's clock, so with --fixed-dt it does not depend on how long the
        // frames really take.
        if (args.seconds && engine.GetClock().Time() >= *args.seconds) break;
        if (frameBudget.count() > 0) {
            auto spent = Clock::now() - frameStart;
            // Sleeps only for what is left: 10 ms of work at 60 fps leaves about 6.7 ms. A frame
            // that overruns is not made up for by shortening the next.
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    if (renderer && !args.screenshot.empty() && !shotTaken) {
        if (args.screenshotFrame) {
            Log::Error("reelhost: the run ended after " + std::to_string(frames) +
                       " frames, before screenshot frame " + std::to_string(*args.screenshotFrame));
            // An exit code that is already non-zero is kept, so a late capture failure does not
            // hide why the run ended. The steps below follow the same rule.
            if (exitCode == 0) exitCode = 1;
        } else if (!takeShot() && exitCode == 0) {
            exitCode = 1;
        }
    }
    if (!args.guiPng.empty()) {
        const auto& screen = engine.GetScreen();
        std::string error;
        if (!rk::engine::SaveGuiFramePng(args.guiPng, screen.Width(), screen.Height(),
                                         engine.GetGui().Boxes(), &error)) {
            Log::Error("reelhost: cannot write the GUI frame to " + args.guiPng + ": " + error);
            if (exitCode == 0) exitCode = 1;
        }
    }
    engine.Quit();
    if (!args.dumpAtlases.empty()) {
        std::string error;
        const int pages = rk::DynamicAtlasManager::Instance().DumpPages(args.dumpAtlases, &error);
        // Success is judged by the error text and not by the page count, so a run that wrote 0
        // pages without an error still succeeds.
        if (!error.empty()) {
            Log::Error("reelhost: cannot write the atlas pages to " + args.dumpAtlases + ": " + error);
            if (exitCode == 0) exitCode = 1;
        } else {
            Log::Info("reelhost: " + std::to_string(pages) + " atlas pages written to " +
                      args.dumpAtlases);
        }
    }
    // Workers are stopped and joined before any teardown of statics: a job still inside a
    // library while the exit handlers run crashes the process.
    rk::ThreadPool::Shared().Shutdown();
    rk::engine::Prefs::Close();
    Log::SetFile("");
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) then fails with EFBIG ("File too large"),
    // which the save, log and download paths report, instead of the signal killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Args args = Parse(argc, argv);
    if (!args.dumpApi.empty()) return DumpApi(args.dumpApi);
    // Stays 1 when Run throws, so a fatal error never ends with status 0.
    int code = 1;
    try {
        code = Run(args);
    } catch (const std::exception& e) {
        Log::Error(std::string("reelhost: fatal: ") + e.what());
    }
    // Covers the early returns and exceptions that leave Run before its own shutdown. After a
    // normal run this is the second call, so Shutdown has to accept being repeated.
    rk::ThreadPool::Shared().Shutdown();
    return code;
}
