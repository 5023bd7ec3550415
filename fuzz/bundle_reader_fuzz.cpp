// The bundle reader on arbitrary bytes, at the framework's offset and at 0: opening either fails
// with a reason or gives an index whose every name finds its own entry, inside the data; loading
// each asset gives an object or a reason, never a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rk::engine;
    for (uint64_t offset : {uint64_t(17), uint64_t(0)}) {
        std::string error;
        auto b = Bundle::Open(MemoryByteSource(std::vector<uint8_t>(data, data + size)), "fuzz",
                              offset, &error);
        if (!b) {
            if (error.empty()) std::abort();
            continue;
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
    return 0;
}
