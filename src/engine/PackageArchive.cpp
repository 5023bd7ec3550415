#include "engine/PackageArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace rk::engine {

namespace {

struct OpenArchive {
    zip_t* archive = nullptr;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    ~OpenArchive() {
        if (archive) zip_discard(archive);
    }
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<OpenArchive>> open;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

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
    auto& slot = cache.open[path];
    if (slot && Same(*slot, st)) return slot->archive;
    slot.reset();
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "package archive " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return nullptr;
    }
    auto entry = std::make_unique<OpenArchive>();
    entry->archive = za;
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

PackageArchive::Entry PackageArchive::Read(
    const std::string& archivePath, const std::string& name,
    const std::function<void(std::span<const uint8_t>)>& chunk) {
    Entry out;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    zip_t* za = Acquire(cache, archivePath, out.error);
    if (!za) {
        out.status = Status::Failed;
        return out;
    }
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
    out.size = (zs.valid & ZIP_STAT_SIZE) ? zs.size : 0;
    if (!chunk) return out;

    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!zf) {
        out.status = Status::Failed;
        out.error = std::string("entry ") + name + ": " + zip_strerror(za);
        return out;
    }
    std::vector<uint8_t> buf(256 * 1024);
    uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            out.status = Status::Failed;
            out.error = std::string("entry ") + name + ": " + zip_file_strerror(zf);
            break;
        }
        if (n == 0) break;
        // An entry inflating past its declared size is damaged (or hostile): stop before its
        // bytes reach the reader, rather than after the whole stream was handed over.
        if ((zs.valid & ZIP_STAT_SIZE) && total + static_cast<uint64_t>(n) > zs.size) {
            out.status = Status::Failed;
            out.error = "entry " + name + " is damaged (longer than its declared " +
                        std::to_string(zs.size) + " bytes)";
            break;
        }
        total += static_cast<uint64_t>(n);
        chunk(std::span<const uint8_t>(buf.data(), static_cast<size_t>(n)));
    }
    zip_fclose(zf);
    if (out.status == Status::Found && (zs.valid & ZIP_STAT_SIZE) && total != zs.size) {
        out.status = Status::Failed;
        out.error = "entry " + name + " is damaged (" + std::to_string(total) + " of " +
                    std::to_string(zs.size) + " bytes)";
    }
    return out;
}

std::optional<std::vector<uint8_t>> PackageArchive::ReadAll(const std::string& archivePath,
                                                            const std::string& name,
                                                            std::string* error) {
    std::vector<uint8_t> bytes;
    Entry e = Read(archivePath, name, [&](std::span<const uint8_t> c) {
        bytes.insert(bytes.end(), c.begin(), c.end());
    });
    if (error) *error = e.error;
    if (e.status != Status::Found) return std::nullopt;
    return bytes;
}

std::string PackageArchive::Verify(const std::string& archivePath) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::string error;
    Acquire(cache, archivePath, error);
    return error;
}

void PackageArchive::CloseAll() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.open.clear();
}

}  // namespace rk::engine
