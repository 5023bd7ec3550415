// The packed data reader on arbitrary bytes, in both variants: items lie inside the buffer in
// file order, sound names that would leave their folder are always refused, and re-reading just
// the bytes that were read gives the same layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/PackageFormat.h"

namespace {

void Check(std::span<const uint8_t> bytes, rk::PackedVariant variant) {
    const rk::PackedLayout l = rk::ReadPackedData(bytes, variant);
    size_t pos = 0;
    for (const auto& item : l.items) {
        if (item.offset < pos + 8 + item.name.size() || item.offset + item.length > bytes.size())
            std::abort();
        pos = item.offset + item.length;
        const bool refuse =
            item.target == rk::PackedTarget::Sound && rk::RefuseEntryName(item.name).has_value();
        if (refuse != item.refused.has_value()) std::abort();
        if (item.target == rk::PackedTarget::Sound) {
            if (variant != rk::PackedVariant::Plain) std::abort();
            const bool leaves = item.name.empty() || item.name == "." || item.name == ".." ||
                                item.name.find_first_of("/\\") != std::string::npos;
            if (leaves && !item.refused) std::abort();
        }
    }
    if (l.end > bytes.size() || l.end < pos) std::abort();
    if (l.positionAfterInfo && *l.positionAfterInfo > bytes.size()) std::abort();
    if (variant == rk::PackedVariant::WithVersion && (l.soundSection || l.unpackDataFlag))
        std::abort();
    if (!l.error) {
        const rk::PackedLayout again = rk::ReadPackedData(bytes.first(l.end), variant);
        if (again.error || again.items.size() != l.items.size()) std::abort();
        for (size_t i = 0; i < l.items.size(); ++i)
            if (again.items[i].offset != l.items[i].offset ||
                again.items[i].length != l.items[i].length)
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Check(bytes, rk::PackedVariant::Plain);
    Check(bytes, rk::PackedVariant::WithVersion);
    return 0;
}
