#include "engine/ui/EventData.h"

#include <string>

#include "engine/TracedError.h"

namespace rk::engine {

void GuardedUiCall(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        // A script error keeps its traceback.
        LogCurrentException(std::string(what) + " failed");
    }
}

}  // namespace rk::engine
