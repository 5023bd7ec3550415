/*
 * Reads single entries out of zip archives through libzip, keeping opened archives in one
 * process-wide cache keyed by path. Lookups and reads go through WithEntry, which takes the cache
 * mutex, gets the archive from Acquire, locates the entry and lends the opened entry to a
 * callback. Read and ReadAll supply callbacks that pull bytes through an EntryReader, which turns
 * a found entry into a failed one when its length disagrees with the declared size. The one mutex
 * is not recursive and stays held during the callback, so a callback must not call Read, ReadAll,
 * Verify or CloseAll.
 */
#include "engine/PackageArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "engine/WholeFile.h"

namespace rk::engine {

namespace {

// Owns one libzip handle, with the file identity that stat gave just before it was opened.
struct OpenArchive {
    zip_t* archive = nullptr;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    ~OpenArchive() {
        // Closes without writing anything back, which suits an archive opened read-only.
        if (archive) zip_discard(archive);
    }
};

struct Cache {
    // Guards the map and also the use of the handles in it, so it is held until a read ends.
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<OpenArchive>> open;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Device and inode tell a file replaced under the same name; size and mtime, to the nanosecond,
// tell one rewritten in place.
bool Same(const OpenArchive& a, const struct stat& st) {
    return a.dev == st.st_dev && a.ino == st.st_ino && a.size == st.st_size &&
           a.mtime.tv_sec == st.st_mtim.tv_sec && a.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The kept archive for `path` (cache mutex held), or null with `error` set.
zip_t* Acquire(Cache& cache, const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "package archive " + path + " cannot be read";
        return nullptr;
    }
    // A new path gets an empty slot here. If opening fails the slot stays null, and the next call
    // tries again.
    auto& slot = cache.open[path];
    if (slot && Same(*slot, st)) return slot->archive;
    // Closes the outdated handle, so a zip_t* from an earlier Acquire dies here. Callers may use
    // the pointer only while they hold the mutex.
    slot.reset();
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        // There is no zip_t to ask after a failed open, so the text comes from the code. It
        // belongs to `ze` and is copied before zip_error_fini.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "package archive " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return nullptr;
    }
    auto entry = std::make_unique<OpenArchive>();
    entry->archive = za;
    // The stat dates from before zip_open: a file swapped in between mismatches on the next call
    // and is opened again.
    entry->dev = st.st_dev;
    entry->ino = st.st_ino;
    entry->size = st.st_size;
    entry->mtime = st.st_mtim;
    slot = std::move(entry);
    return za;
}

}  // namespace

bool PackageArchive::IsArchive(const std::string& packageDataPath) {
    struct stat st {};
    return !packageDataPath.empty() && ::stat(packageDataPath.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// Works on the path text, since nothing below an archive exists on disk. With the package at
// /data/pkg.zip, /data/pkg.zip/img/../a.png gives "a.png", while /data/other becomes "../other"
// and is refused.
std::optional<std::string> PackageArchive::EntryFor(const std::string& path,
                                                    const std::string& packageDataPath,
                                                    std::string& archive) {
    namespace fs = std::filesystem;
    if (packageDataPath.empty() || !IsArchive(packageDataPath)) return std::nullopt;
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec).lexically_normal();
    fs::path root = fs::absolute(packageDataPath, ec).lexically_normal();
    if (ec) return std::nullopt;
    fs::path rel = abs.lexically_relative(root);
    if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
    archive = root.string();
    return rel.generic_string();
}

// Finds entry `name` and, when `use` is given, opens it and lets `use` read it (the archive's
// turn held throughout); `use` sets the status when the read fails.
PackageArchive::Entry PackageArchive::WithEntry(
    const std::string& archivePath, const std::string& name,
    const std::function<void(zip_file* file, Entry& out)>& use) {
    Entry out;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    zip_t* za = Acquire(cache, archivePath, out.error);
    if (!za) {
        out.status = Status::Failed;
        return out;
    }
    // An empty name counts as missing without asking libzip.
    zip_int64_t index = name.empty() ? -1 : zip_name_locate(za, name.c_str(), 0);
    if (index < 0) return out;  // missing
    zip_stat_t zs;
    zip_stat_init(&zs);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &zs) != 0) {
        out.status = Status::Failed;
        out.error = std::string("entry ") + name + ": " + zip_strerror(za);
        return out;
    }
    if (zs.name && zs.name[0] && zs.name[std::char_traits<char>::length(zs.name) - 1] == '/')
        return out;  // a folder entry is no file
    out.status = Status::Found;
    // libzip marks in `valid` which fields it filled in, so a size of 0 means an empty entry only
    // when `sized` is true.
    out.size = (zs.valid & ZIP_STAT_SIZE) ? zs.size : 0;
    out.sized = (zs.valid & ZIP_STAT_SIZE) != 0;
    if (!use) return out;

    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!zf) {
        out.status = Status::Failed;
        out.error = std::string("entry ") + name + ": " + zip_strerror(za);
        return out;
    }
    // Found is provisional up to here: the callback may still turn it into Failed.
    use(zf, out);
    zip_fclose(zf);
    return out;
}

namespace {

// Reads of an entry stop where its declared size says, so an entry inflating past it (damaged
// or hostile) is caught before its bytes reach the reader.
class EntryReader {
public:
    EntryReader(zip_file_t* file, PackageArchive::Entry& entry, const std::string& name)
        : m_file(file), m_entry(entry), m_name(name) {}

    // Returns 0 both at the end and on failure, so callers tell them apart by the entry's status.
    // Once failed, it reads no further.
    size_t Some(std::span<uint8_t> into) {
        if (m_entry.status != PackageArchive::Status::Found) return 0;
        zip_int64_t n = zip_fread(m_file, into.data(), into.size());
        if (n < 0) {
            m_entry.status = PackageArchive::Status::Failed;
            m_entry.error = "entry " + m_name + ": " + zip_file_strerror(m_file);
            return 0;
        }
        // With 100 bytes declared and 90 read, a piece of 20 makes 110: the whole piece is
        // withheld and m_total stays 90.
        if (m_entry.sized && m_total + static_cast<uint64_t>(n) > m_entry.size) {
            m_entry.status = PackageArchive::Status::Failed;
            m_entry.error = "entry " + m_name + " is damaged (longer than its declared " +
                            std::to_string(m_entry.size) + " bytes)";
            return 0;
        }
        m_total += static_cast<uint64_t>(n);
        return static_cast<size_t>(n);
    }

    // After the last read: a short entry is damaged too.
    void Check() {
        // Testing for Found first keeps the error of an earlier failed read.
        if (m_entry.status == PackageArchive::Status::Found && m_entry.sized &&
            m_total != m_entry.size) {
            m_entry.status = PackageArchive::Status::Failed;
            m_entry.error = "entry " + m_name + " is damaged (" + std::to_string(m_total) + " of " +
                            std::to_string(m_entry.size) + " bytes)";
        }
    }

private:
    zip_file_t* m_file;
    PackageArchive::Entry& m_entry;
    const std::string& m_name;
    uint64_t m_total = 0;
};

// What a declared size alone may set aside; past it the buffer grows with the bytes that come.
constexpr uint64_t kTrustDeclaredUpTo = 64ull << 20;

}  // namespace

PackageArchive::Entry PackageArchive::Read(
    const std::string& archivePath, const std::string& name,
    const std::function<void(std::span<const uint8_t>)>& chunk) {
    if (!chunk) return WithEntry(archivePath, name, {});
    return WithEntry(archivePath, name, [&](zip_file_t* zf, Entry& out) {
        EntryReader reader(zf, out, name);
        // One buffer serves all chunks, so a span is good only during its call. Chunks handed over
        // before damage shows are not taken back; the returned status decides.
        std::vector<uint8_t> buf(256 * 1024);
        while (size_t n = reader.Some(buf)) chunk(std::span<const uint8_t>(buf.data(), n));
        reader.Check();
    });
}

std::optional<std::vector<uint8_t>> PackageArchive::ReadAll(const std::string& archivePath,
                                                            const std::string& name,
                                                            std::string* error) {
    std::vector<uint8_t> bytes;
    Entry e = WithEntry(archivePath, name, [&](zip_file_t* zf, Entry& out) {
        EntryReader reader(zf, out, name);
        bytes = ReadWhole(
            out.size, [&](std::span<uint8_t> into) { return reader.Some(into); },
            kTrustDeclaredUpTo);
        reader.Check();
    });
    if (error) *error = e.error;
    // Checked after the whole read, so bytes gathered from an entry that turned out damaged are
    // dropped.
    if (e.status != Status::Found) return std::nullopt;
    return bytes;
}

std::string PackageArchive::Verify(const std::string& archivePath) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::string error;
    // Shows only that the archive opens; no entry is read.
    Acquire(cache, archivePath, error);
    return error;
}

void PackageArchive::CloseAll() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.open.clear();
}

}  // namespace rk::engine
