#include "engine/ui/EventData.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace rk::engine {

void GuardedUiCall(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " failed");
    }
}

}  // namespace rk::engine
