/*
 * Keeps the process-wide root paths in one function-local static, which SetCurrentPaths replaces
 * whole.
 */
#include "engine/Paths.h"

namespace rk::engine {

namespace {
Paths& Storage() {
    static Paths paths;
    return paths;
}
}  // namespace

const Paths& CurrentPaths() {
    return Storage();
}
void SetCurrentPaths(Paths paths) {
    Storage() = std::move(paths);
}

}  // namespace rk::engine
