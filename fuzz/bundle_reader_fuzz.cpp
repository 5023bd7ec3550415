// The bundle reader on arbitrary bytes, at the framework's offset and at 0: opening either fails
// with a reason or gives an index whose every name finds its own entry, inside the data; loading
// each asset gives an object or a reason, never a read outside the file. Each input is also read
// with its checksums made right, so mutations reach the index and asset decoders behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleFormat.h"

namespace {

using namespace rk::engine;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rewrites the index checksum and every in-bounds entry's checksum of the bundle at `offset`.
void FixChecksums(std::vector<uint8_t>& b, uint64_t offset) {
    if (b.size() < offset + bundle::kHeaderSize) return;
    std::span<const uint8_t> all(b);
    auto h = bundle::ParseHeader(all.subspan(offset), b.size() - offset, nullptr);
    if (!h) return;
    const size_t index = offset + bundle::kHeaderSize;
    const uint64_t data = index + h->indexSize;
    size_t pos = index;
    for (uint32_t i = 0; i < h->count && pos + bundle::kEntryFixedSize <= index + h->indexSize;
         ++i) {
        uint64_t off = 0, size = 0;
        for (int k = 0; k < 8; ++k) off |= uint64_t(b[pos + 4 + k]) << (8 * k);
        for (int k = 0; k < 8; ++k) size |= uint64_t(b[pos + 12 + k]) << (8 * k);
        if (off <= b.size() && size <= b.size() && data + off + size <= b.size())
            Put32(b, pos + 20, bundle::Crc32(all.subspan(data + off, size)));
        pos += bundle::kEntryFixedSize + (b[pos + 2] | b[pos + 3] << 8);
    }
    Put32(b, offset + 16, bundle::Crc32(all.subspan(index, h->indexSize)));
}

void Check(std::vector<uint8_t> bytes, uint64_t offset) {
    const size_t size = bytes.size();
    std::string error;
    auto b = Bundle::Open(MemoryByteSource(std::move(bytes)), "fuzz", offset, &error);
    if (!b) {
        if (error.empty()) std::abort();
        return;
    }
    if (b->BytesRead() > size) std::abort();
    for (const std::string& name : b->GetAllAssetNames()) {
        const bundle::Entry* e = b->Find(name);
        if (!e || e->name != name) std::abort();
        if (offset + bundle::kHeaderSize + e->offset + e->size > size) std::abort();
        std::string why;
        auto asset = b->LoadAsset(name, &why);
        if (!asset && why.empty()) std::abort();
    }
    b->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint64_t offset : {uint64_t(17), uint64_t(0)}) {
        std::vector<uint8_t> bytes(data, data + size);
        Check(bytes, offset);
        FixChecksums(bytes, offset);
        Check(std::move(bytes), offset);
    }
    return 0;
}
