// The bsdiff 4 applier on arbitrary input: the first two bytes (little-endian) give the length of
// the old file that follows; the rest is the patch. Every result must be an error code or an
// output of exactly the size the patch claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Bspatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t oldLen = data[0] | (size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    if (oldLen > size) oldLen = size;
    std::span<const uint8_t> oldData(data, oldLen);
    std::span<const uint8_t> patch(data + oldLen, size - oldLen);
    std::vector<uint8_t> out;
    const auto r = rk::native::ApplyPatch(oldData, patch, out, 1 << 22);
    if (r == rk::native::PatchResult::Ok) {
        int64_t claimed = patch[31] & 0x7f;
        for (int i = 6; i >= 0; --i) claimed = (claimed << 8) | patch[24 + i];
        if (static_cast<int64_t>(out.size()) != claimed) std::abort();
    } else if (!out.empty()) {
        std::abort();
    }
    return 0;
}
