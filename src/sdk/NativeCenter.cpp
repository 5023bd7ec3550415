/*
 * Forwards device queries and clipboard calls to a Java class, and runs file patching through a
 * function looked up in a shared library. Most device calls go through Object(), which builds on
 * Class(); the storage queries need just Class(). PatchFile prepares the output path, StartPatch
 * builds the C argument array, and EntryPoint supplies the function. The function pointer is
 * shared by the whole process under a lock, while the Java handles belong to the component and
 * have no lock.
 */
#include "sdk/NativeCenter.h"

#include <time.h>

#include <filesystem>
#include <mutex>

#include "base/PathUtil.h"
#include "engine/NativeLibrary.h"
#include "engine/Settings.h"
#include "io/FileManager.h"

namespace rk {

namespace {

using StartPatchFn = int (*)(char**);

// The library stays open for the life of the process once its entry point was found.
std::mutex g_libraryLock;
engine::NativeLibrary* g_library = nullptr;
StartPatchFn g_startPatch = nullptr;

// The lock covers the whole load, so two threads arriving together cannot open the library twice.
// The globals are set after both Open and Symbol have returned; if either throws, the unique_ptr
// releases the library and the next call tries again.
StartPatchFn EntryPoint() {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    if (g_startPatch) return g_startPatch;
    auto lib = std::make_unique<engine::NativeLibrary>();
    lib->Open(NativeCenter::LibraryCandidates());
    auto fn = reinterpret_cast<StartPatchFn>(lib->Symbol("StartPatch"));
    g_library = lib.release();  // never closed: later calls use the entry point
    g_startPatch = fn;
    return fn;
}

// Compares the files behind the paths, not their spelling, so a link or a relative path to the
// same file matches. The error_code overload reports failure without throwing, and a failed
// comparison counts as different files.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

engine::android::AndroidJavaClass& NativeCenter::Class() {
    if (!androidClass)
        androidClass = std::make_unique<engine::android::AndroidJavaClass>(kAndroidClassName);
    return *androidClass;
}

// The instance is checked before it is stored, so a failed GetInstance leaves androidObj empty and
// a later call asks again.
engine::android::AndroidJavaObject& NativeCenter::Object() {
    auto& cls = Class();
    if (!androidObj) {
        auto obj = cls.CallStatic<std::shared_ptr<engine::android::JavaObject>>(
            "GetInstance", std::string("Native"));
        if (!obj) throw engine::android::BridgeError("GetInstance returned no object");
        androidObj = std::make_unique<engine::android::AndroidJavaObject>(std::move(obj));
    }
    return *androidObj;
}

int NativeCenter::GetScreenTopMargin() {
    return Object().Call<int32_t>("getScreenTopMargin");
}

void NativeCenter::CopyContentToClipBoard(const std::string& str) {
    Object().Call<void>("CopyContentToClipBoard", str);
}

std::string NativeCenter::AndroidPasteContentFormClipBoard() {
    return Object().Call<std::string>("PasteContentFormClipBoard");
}

int64_t NativeCenter::GetSystemAvailableMemory() {
    return Object().Call<int64_t>("GetAvailableMemory");
}

int64_t NativeCenter::GetAppUsingMemory() {
    return Object().Call<int64_t>("GetAppUsingMemory");
}

// Like the two queries below, this is a static Java call, so it does not create the singleton
// instance.
int64_t NativeCenter::GetAvailableSpace(bool isExternalStorage) {
    return Class().CallStatic<int64_t>("availableSpace", isExternalStorage);
}

int64_t NativeCenter::GetTotalSpace(bool isExternalStorage) {
    return Class().CallStatic<int64_t>("totalSpace", isExternalStorage);
}

int64_t NativeCenter::GetBusySpace(bool isExternalStorage) {
    return Class().CallStatic<int64_t>("busySpace", isExternalStorage);
}

int64_t NativeCenter::GetLaunchSystemTime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before the multiplication so that it cannot overflow a 32-bit time_t;
    // the nanosecond part is cut to whole milliseconds.
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
    // Keeps the low 32 bits and reads them as signed, so the value turns negative after about 24.8
    // days: 3000000000 ms comes back as -1294967296. Callers must allow for the wrap when they
    // compare two readings.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

std::vector<std::string> NativeCenter::LibraryCandidates() {
    std::vector<std::string> out;
    if (auto set = engine::Settings::Get("bspatchLibrary"); set && !set->empty())
        out.push_back(*set);
    const std::string folder = engine::ExecutableFolder();
    if (!folder.empty()) out.push_back(folder + "/libbspatch.so");
    out.push_back("libbspatch.so");
    return out;
}

bool NativeCenter::PatchLibraryLoaded() {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    return g_startPatch != nullptr;
}

int NativeCenter::StartPatch(const std::optional<std::vector<std::string>>& argv) {
    StartPatchFn fn = EntryPoint();
    // An absent argv differs from an empty one: the first passes a null pointer, the second an
    // array holding just the closing null.
    if (!argv) return fn(nullptr);
    // The native side may write through the pointers it is given: each text is a copy of its own.
    std::vector<std::vector<char>> texts;
    texts.reserve(argv->size());
    std::vector<char*> vec;
    vec.reserve(argv->size() + 1);
    for (const std::string& s : *argv) {
        texts.emplace_back(s.begin(), s.end());
        // The zero must be added before data() is taken, because push_back may move the buffer.
        // The pointers in vec refer to the buffers in texts, so texts has to live until fn
        // returns.
        texts.back().push_back('\0');
        vec.push_back(texts.back().data());
    }
    vec.push_back(nullptr);
    return fn(vec.data());
}

int NativeCenter::PatchFile(const std::string& oldFilePath, const std::string& patchFilePath,
                            const std::string& outPatchFile) {
    if (auto folder = PathUtil::GetFilesParentFolder(outPatchFile); folder && !folder->empty())
        FileManager::CreateDirectory(*folder);
    // An output that is the old file or the patch itself is replaced by the patcher once the
    // new file is whole; deleting it first would destroy the patcher's input.
    if (FileManager::FileExist(outPatchFile) && !SameFile(outPatchFile, oldFilePath) &&
        !SameFile(outPatchFile, patchFilePath))
        FileManager::DeleteFile(outPatchFile);
    // The patcher expects old, new, patch, whereas this method's parameters run old, patch, new.
    // The first element fills the program-name place of a C argument vector.
    return StartPatch(
        std::vector<std::string>{"bspatch", oldFilePath, outPatchFile, patchFilePath});
}

}  // namespace rk
