#pragma once
// One answer of the platform SDK to a request (see SdkBackend.h). Apart from the backend
// interface because it holds a JSON value: only units that read or make answers pay for the
// full JSON header.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace rk::engine {

struct SdkAnswer {
    bool ok = true;
    nlohmann::json value;  // the success value; its shape belongs to the request
    int64_t errorCode = 0;
    std::string errorMessage;
    // No answer was scripted: the facade gives its documented default value.
    bool isDefault = false;
};

}  // namespace rk::engine
