// The runner's input timeline parser on arbitrary text: a clear error or a timeline, never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/Input.h"
#include "engine/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto script = rk::engine::InputScript::Parse(text);
        rk::engine::Input input;
        for (long long f = 1; f <= 64; ++f) {
            script.QueueFor(f, input);
            input.ApplyQueued();
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
