// The buffer encoding and text decoding over arbitrary bytes: every read either returns a value
// with the cursor inside the buffer or raises std::out_of_range; nothing reads past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "io/FileUtils.h"
#include "io/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> buf(data, size);
    int32_t cursor = 0;
    for (int i = 0; i < 64; ++i) {
        int32_t before = cursor;
        try {
            if (i % 3 == 2)
                rk::FileUtils::GetBufferInt(buf, cursor);
            else
                rk::FileUtils::GetBufferString(buf, cursor);
        } catch (const std::out_of_range&) {
            if (cursor != before && cursor != before + 4) std::abort();
            break;
        }
        if (cursor < before || static_cast<size_t>(cursor) > size) std::abort();
    }
    rk::DecodeText(buf);
    std::string text = rk::Utf8Repair(buf);
    // Repaired text is well-formed: repairing it again changes nothing.
    if (rk::Utf8Repair({reinterpret_cast<const uint8_t*>(text.data()), text.size()}) != text)
        std::abort();
    return 0;
}
