// Outside JSON on arbitrary text: a document or a clear refusal (too deep, not JSON), never a
// crash. What parses is copied, printed and compared, the operations that recurse per level.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/JsonInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (auto doc = rk::engine::ParseOutsideJson(text, &why)) {
        nlohmann::json copy = *doc;
        (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (copy != *doc) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
