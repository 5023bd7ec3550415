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
    // Owned texts: the expected type is often built on the fly (a class name), and the error
    // outlives the expression that made it.
    int index;             // absolute stack index of the offending argument
    std::string expected;  // what the argument should have been
    std::string detail;    // optional extra text (an element of a list); for a destroyed
                           // object, its class name
    bool destroyed = false;
};

}  // namespace rk::script
