#pragma once
// Errors of the script layer. A ScriptError carries a Lua failure into C++ (message and traceback);
// a C++ exception reaching a bound function's boundary becomes a Lua error with its message.
#include <stdexcept>
#include <string>

#include "engine/TracedError.h"

namespace rk::script {

class ScriptError : public engine::TracedError {
public:
    ScriptError(const std::string& message, std::string traceback = {})
        : engine::TracedError(message, std::move(traceback)) {}
    const std::string& Traceback() const { return Trace(); }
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
