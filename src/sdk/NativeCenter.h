#pragma once
// The door to the app's own Android class "com.android.android.NativeCenter" (through the
// engine's Android bridge) and to the native patch library libbspatch. A component on the root
// scene object; single instance. The Android class handle and its singleton object are made on
// first need and kept; the patch library is opened on the first StartPatch and kept for the life
// of the process. Main thread for the Android calls; StartPatch and PatchFile run on the caller's
// thread and block until the native routine returns.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/android/AndroidBridge.h"

namespace rk {

class NativeCenter : public ComponentSingleton<NativeCenter> {
public:
    RK_COMPONENT_NOCOPY(NativeCenter)

    static constexpr const char* kAndroidClassName = "com.android.android.NativeCenter";

    int GetScreenTopMargin();
    int GetScreenBottomMargin() { return 0; }
    void CopyContentToClipBoard(const std::string& str);
    std::string AndroidPasteContentFormClipBoard();
    int64_t GetSystemAvailableMemory();
    int64_t GetAppUsingMemory();
    int64_t GetAvailableSpace(bool isExternalStorage);
    int64_t GetTotalSpace(bool isExternalStorage);
    int64_t GetBusySpace(bool isExternalStorage);
    int64_t GetTotalReservedMemoryLong() { return 0; }
    int64_t GetTotalAllocatedMemoryLong() { return 0; }
    int64_t GetTotalUnusedReservedMemoryLong() { return 0; }
    // The system tick count in milliseconds, as a signed 32-bit count (it wraps), widened.
    int64_t GetLaunchSystemTime();

    // The native "StartPatch" with `argv` as a null-ended vector of zero-ended texts (an absent
    // argv passes a null vector); returns the native result. Throws when the library or its
    // entry point cannot be loaded.
    static int StartPatch(const std::optional<std::vector<std::string>>& argv);
    // Makes newPath from oldPath and a bsdiff patch: creates the output's folder, deletes an old
    // output (unless it is the old file or the patch: the patcher replaces it only when the new
    // file is whole), then StartPatch("bspatch", old, new, patch). 0 on success.
    static int PatchFile(const std::string& oldFilePath, const std::string& patchFilePath,
                         const std::string& outPatchFile);

    // Where the patch library is looked for, in order: the "bspatchLibrary" setting, the
    // executable's folder, then the system loader's search ("libbspatch.so").
    static std::vector<std::string> LibraryCandidates();
    // Whether the patch library was opened (it then stays open).
    static bool PatchLibraryLoaded();

    std::unique_ptr<engine::android::AndroidJavaClass> androidClass;
    std::unique_ptr<engine::android::AndroidJavaObject> androidObj;

private:
    engine::android::AndroidJavaClass& Class();
    engine::android::AndroidJavaObject& Object();
};

}  // namespace rk
