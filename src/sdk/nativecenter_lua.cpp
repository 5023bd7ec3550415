// Script surface of the native bridge (the clipboard read stays on the C++ side).
#include "script/ManagerClass.h"
#include "sdk/NativeCenter.h"

namespace rk {

// Binds the native bridge to the script registry. The quoted names are what scripts call, so
// changing one breaks the scripts that use it, even though the C++ still compiles.
void RegisterNativeCenter(script::Registry& reg) {
    using N = NativeCenter;
    // Entries added with Method work on the component's instance, while the two Static ones,
    // StartPatch and PatchFile, are bound without one. The three storage queries share one flag,
    // isExternalStorage, to choose which storage is measured.
    ManagerClass<N>(reg, "NativeCenter")
        .Method("GetScreenTopMargin", &N::GetScreenTopMargin)
        .Method("GetScreenBottomMargin", &N::GetScreenBottomMargin)
        .Method("CopyContentToClipBoard", &N::CopyContentToClipBoard, {"str"})
        .Method("GetSystemAvailableMemory", &N::GetSystemAvailableMemory)
        .Method("GetAppUsingMemory", &N::GetAppUsingMemory)
        .Method("GetAvailableSpace", &N::GetAvailableSpace, {"isExternalStorage"})
        .Method("GetTotalSpace", &N::GetTotalSpace, {"isExternalStorage"})
        .Method("GetBusySpace", &N::GetBusySpace, {"isExternalStorage"})
        .Method("GetTotalReservedMemoryLong", &N::GetTotalReservedMemoryLong)
        .Method("GetTotalAllocatedMemoryLong", &N::GetTotalAllocatedMemoryLong)
        .Method("GetTotalUnusedReservedMemoryLong", &N::GetTotalUnusedReservedMemoryLong)
        .Method("GetLaunchSystemTime", &N::GetLaunchSystemTime)
        .Static("StartPatch", &N::StartPatch, {"argv"})
        .Static("PatchFile", &N::PatchFile, {"oldFilePath", "patchFilePath", "outPatchFile"});
}

}  // namespace rk
