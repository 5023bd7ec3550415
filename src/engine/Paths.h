#pragma once
// The three roots the runner sets: the app data path, the read-only package data folder (a folder
// or a zip archive) and the writable data folder. Main thread sets them before anything runs.
#include <string>

namespace rk::engine {

struct Paths {
    std::string appDataPath;
    std::string packageDataPath;
    std::string writableDataPath;
};

const Paths& CurrentPaths();
void SetCurrentPaths(Paths paths);

}  // namespace rk::engine
