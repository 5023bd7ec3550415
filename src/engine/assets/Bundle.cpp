/*
 * Opens bundles and turns their entries into assets. OpenByteSource chooses between a plain file
 * and an archive entry held in memory, and Bundle::Open reads the header and index through that
 * source and builds the name table. Entry data is read later, when LoadAsset is asked for it: the
 * bytes are fetched, checked against their checksum, decoded and cached by entry index. Unload
 * drops both the cache and the source, after which nothing more can be loaded.
 */
#include "engine/assets/Bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/PackageArchive.h"
#include "engine/Paths.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"

namespace rk::engine {

namespace {

namespace fs = std::filesystem;

// Owns the descriptor it is given and closes it when destroyed. The size is the one seen at
// opening and is not refreshed.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileSource() override { ::close(m_fd); }
    uint64_t Size() const override { return m_size; }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
        // Comparing with the remaining length avoids the overflow that offset + size could cause.
        // For 100 bytes, offset 90 and a request of 20, 20 > 10 fails.
        if (offset > m_size || out.size() > m_size - offset) return false;
        size_t done = 0;
        while (done < out.size()) {
            // pread may deliver less than asked, so the loop continues from what has arrived. A
            // signal only causes a retry, while 0 means the file ended before its recorded size
            // and must fail or the loop would never finish. After a failure `out` may be partly
            // filled.
            ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
            m_bytesRead += static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

// Follows the same range rule as the file source. Its counter grows with the bytes copied out, not
// with the size of the buffer it holds.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
        if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset) return false;
        if (out.empty()) return true;  // an empty source has no data pointer to copy from
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
        m_bytesRead += out.size();
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

std::string WithoutExtension(std::string_view name) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    // A dot starts an extension only inside the last path part and not as its first character:
    // "ui/icon.png" becomes "ui/icon", while "v1.2/icon" and "ui/.hidden" stay whole.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot == (slash == std::string_view::npos ? 0 : slash + 1))
        return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string LastPart(std::string_view name) {
    size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

std::unique_ptr<ByteSource> MemoryByteSource(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<ByteSource> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (path.empty()) return fail("no bundle path");
    std::string archive;
    // Archive entries are tried first, because such a path names something inside the package and
    // not a file that open() could reach.
    if (auto entry = PackageArchive::EntryFor(path, CurrentPaths().packageDataPath, archive)) {
        // Zip entries cannot be read at an offset: the entry is read once, when the bundle opens.
        std::string why;
        auto bytes = PackageArchive::ReadAll(archive, *entry, &why);
        // When the archive gives no reason, the failure is reported as a missing file.
        if (!bytes) return fail(why.empty() ? "no such bundle file: " + path : why);
        return MemoryByteSource(std::move(*bytes));
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail("no such bundle file: " + path);
        return fail("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so the type has to be checked here. No FileSource
    // owns the descriptor yet, which is why this path closes it by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a bundle file: " + path);
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

// Used for bundle entries and built-in resources alike. The bytes are taken by value so that a
// text asset can adopt them without a copy. `error` may be null, and it is written only on
// failure.
std::shared_ptr<Asset> DecodeAsset(const std::string& name, bundle::AssetType type,
                                   std::vector<uint8_t> bytes, std::string* error) {
    switch (type) {
        case bundle::AssetType::Text:
        case bundle::AssetType::Bytes:
            return std::make_shared<TextAsset>(name, std::move(bytes));
        case bundle::AssetType::Image: {
            std::string why;
            auto tex = DecodePng(bytes, &why);
            if (!tex) {
                if (error) *error = name + ": " + why;
                return nullptr;
            }
            tex->SetName(name);
            return std::make_shared<Texture>(std::move(*tex));
        }
        case bundle::AssetType::Manifest:
            // Manifest parsing reports bad input by throwing; the exception is turned into an
            // error text here so that callers only have to test for null.
            try {
                return std::make_shared<BundleManifest>(BundleManifest::FromJson(
                    name,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            } catch (const std::exception& e) {
                if (error) *error = e.what();
                return nullptr;
            }
    }
    // Reached when the type holds a value that no case above names.
    if (error) *error = name + ": unknown asset type";
    return nullptr;
}

std::shared_ptr<Bundle> Bundle::Open(std::unique_ptr<ByteSource> source, std::string path,
                                     uint64_t offset, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Bundle> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!source) return fail("no bundle source");
    uint64_t size = source->Size();
    // An offset equal to the size passes with 0 bytes available, leaving the header parser to
    // judge an empty span. The check also keeps the subtraction below from wrapping.
    if (offset > size) return fail("no bundle data at offset " + std::to_string(offset));
    uint64_t available = size - offset;
    uint8_t head[bundle::kHeaderSize] = {};
    // A file shorter than a header is read as far as it goes, and the parser receives the true
    // length instead of zero padding that looks like data.
    size_t headSize = static_cast<size_t>(std::min<uint64_t>(available, bundle::kHeaderSize));
    if (!source->ReadAt(offset, std::span<uint8_t>(head, headSize)))
        return fail("cannot read the bundle header");
    std::string why;
    auto header = bundle::ParseHeader(std::span<const uint8_t>(head, headSize), available, &why);
    if (!header) return fail(why);
    std::vector<uint8_t> index(header->indexSize);
    if (!source->ReadAt(offset + bundle::kHeaderSize, index))
        return fail("cannot read the bundle index");
    auto entries = bundle::ParseIndex(*header, index, &why);
    if (!entries) return fail(why);

    std::shared_ptr<Bundle> b(new Bundle());
    b->SetName(fs::path(path).filename().string());
    b->m_path = std::move(path);
    b->m_offset = offset;
    // Entry offsets count from here, not from the start of the file: with the bundle at 4096 and a
    // DataStart of 512, an entry at offset 10 is read at 4618.
    b->m_dataStart = offset + header->DataStart();
    b->m_entries = std::move(*entries);
    // Takes over the bytes spent on header and index. It must precede the move below, which leaves
    // `source` null.
    b->m_bytesRead = source->BytesRead();
    b->m_source = std::move(source);
    // Full names first, so an alias never hides another entry's full name.
    for (size_t i = 0; i < b->m_entries.size(); ++i)
        b->m_byName.emplace(bundle::FoldName(b->m_entries[i].name), i);
    // emplace keeps an existing entry, so the lowest index wins a shared alias. "ui/icon.png" also
    // answers to "ui/icon", "icon.png" and "icon"; if "hud/icon.png" follows it, "icon" still
    // means the first.
    for (size_t i = 0; i < b->m_entries.size(); ++i) {
        const std::string& n = b->m_entries[i].name;
        for (const std::string& alias :
             {WithoutExtension(n), LastPart(n), LastPart(WithoutExtension(n))})
            b->m_byName.emplace(bundle::FoldName(alias), i);
    }
    return b;
}

Bundle::~Bundle() = default;

// Full names in index order; aliases are not listed.
std::vector<std::string> Bundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.name);
    return out;
}

// The pointer leads into m_entries, and LoadAsset relies on that to work out the entry's index.
const bundle::Entry* Bundle::Find(std::string_view name) const {
    auto it = m_byName.find(bundle::FoldName(name));
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

std::shared_ptr<Asset> Bundle::LoadAsset(std::string_view name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Asset> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (IsUnloaded()) return fail("bundle " + m_path + " is unloaded");
    const bundle::Entry* e = Find(name);
    if (!e) return fail("bundle " + this->name() + " has no asset " + std::string(name));
    // Caching by index and not by the requested name makes every alias of an entry return the same
    // object.
    size_t idx = static_cast<size_t>(e - m_entries.data());
    if (auto it = m_loaded.find(idx); it != m_loaded.end()) return it->second;
    // Where size_t is 32 bits, the cast below would cut a larger size short.
    if (e->size > std::numeric_limits<size_t>::max()) return fail(e->name + ": too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(e->size));
    // Only the difference is added, and before the result is tested, so bytes from a read that
    // failed halfway are counted too. The bundle's own total outlives the source.
    uint64_t before = m_source->BytesRead();
    bool ok = m_source->ReadAt(m_dataStart + e->offset, bytes);
    m_bytesRead += m_source->BytesRead() - before;
    if (!ok) return fail("cannot read " + e->name + " from " + m_path);
    // Checked before decoding, so damaged bytes do not reach a decoder. Failures are not cached,
    // and a later call reads the entry again.
    if (bundle::Crc32(bytes) != e->crc)
        return fail("damaged asset " + e->name + " in " + m_path + " (checksum)");
    std::string why;
    auto asset = DecodeAsset(e->name, e->type, std::move(bytes), &why);
    if (!asset) return fail(why);
    m_loaded.emplace(idx, asset);
    return asset;
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    // Release must run before the map is cleared, while the assets can still be reached. It also
    // affects assets that others hold; with false, those keep their content. The entry list and
    // name table remain, so names can still be listed after unloading.
    if (unloadAllLoadedObjects)
        for (auto& [idx, asset] : m_loaded) asset->Release();
    m_loaded.clear();
    m_source.reset();
}

size_t Bundle::UnloadUnused() {
    // A count of 1 means that only this map holds the asset. Once dropped, it is read and decoded
    // again on the next request.
    return std::erase_if(m_loaded, [](const auto& kv) { return kv.second.use_count() == 1; });
}

}  // namespace rk::engine
