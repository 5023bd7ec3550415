// The library's one export: the bspatch command as a function of its argument vector.
#include "Bspatch.h"

extern "C" __attribute__((visibility("default"))) int StartPatch(char** argv) {
    if (!argv) return static_cast<int>(rk::native::PatchResult::Usage);
    int argc = 0;
    while (argv[argc]) ++argc;
    try {
        return rk::native::RunBspatch(argc, argv);
    } catch (...) {
        // Nothing may unwind into the caller, which may not be C++ at all.
        return static_cast<int>(rk::native::PatchResult::ReadFailed);
    }
}
