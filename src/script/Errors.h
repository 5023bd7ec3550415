#pragma once
// Errors of the script layer. A ScriptError carries a Lua failure into C++ (message and traceback);
// a C++ exception reaching a bound function's boundary becomes a Lua error with its message.
#include <stdexcept>
#include <string>

namespace rk::script {

class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string message, std::string traceback = {})
        : std::runtime_error(message), m_traceback(std::move(traceback)) {}
    const std::string& Traceback() const { return m_traceback; }

private:
    std::string m_traceback;
};

// Thrown by argument conversion; the bound function's wrapper turns it into
// "bad argument #N to 'Class.Member' (EXPECTED expected, got ACTUAL)".
struct ArgTypeError {
    int index;             // absolute stack index of the offending argument
    const char* expected;  // static text
    std::string detail;    // optional extra text (an element of a list); for a destroyed
                           // object, its class name
    bool destroyed = false;
};

}  // namespace rk::script
