/*
 * Logs the exception in flight by rethrowing it and sorting it by type.
 */
#include "engine/TracedError.h"

#include "engine/Log.h"

namespace rk::engine {

void LogCurrentException(const std::string& prefix) {
    try {
        throw;
    } catch (const TracedError& e) {
        // Must precede the std::exception handler, which would also match and lose the trace.
        Log::Write(LogLevel::Error, prefix + ": " + e.what(), e.Trace());
    } catch (const std::exception& e) {
        Log::Error(prefix + ": " + e.what());
    } catch (...) {
        Log::Error(prefix + ": unknown exception");
    }
}

}  // namespace rk::engine
