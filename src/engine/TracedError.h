#pragma once
// An exception that carries the stack trace of where it began (a script error's traceback), so
// the engine can log both when it catches one from a life-cycle call or routine step.
#include <stdexcept>
#include <string>

namespace rk::engine {

class TracedError : public std::runtime_error {
public:
    TracedError(const std::string& message, std::string trace)
        : std::runtime_error(message), m_trace(std::move(trace)) {}
    const std::string& Trace() const { return m_trace; }

private:
    std::string m_trace;
};

// Logs the exception being handled (call it inside a catch block) at error level as
// "prefix: message", with the trace of a TracedError on the following lines.
void LogCurrentException(const std::string& prefix);

}  // namespace rk::engine
