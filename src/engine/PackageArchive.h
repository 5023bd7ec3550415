#pragma once
// The package data folder may be shipped as one zip archive; its entries then stand for the
// folder's files (names relative to the archive root, "/"-separated). Any thread: each archive
// is opened once and kept (reopened when the file changes), reads of one archive take turns.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct zip_file;

namespace rk::engine {

class PackageArchive {
public:
    // Whether `packageDataPath` names an archive (an existing file) rather than a folder.
    static bool IsArchive(const std::string& packageDataPath);
    // When `path` lies below `packageDataPath` and that is an archive: the entry name, with
    // `archive` set to the archive's absolute path.
    static std::optional<std::string> EntryFor(const std::string& path,
                                               const std::string& packageDataPath,
                                               std::string& archive);

    enum class Status { Found, Missing, Failed };
    struct Entry {
        Status status = Status::Missing;
        uint64_t size = 0;   // of a found entry
        bool sized = false;  // the archive declares the entry's size
        std::string error;   // why it failed
    };

    // Looks up entry `name`. With `chunk`, a found entry's bytes are handed over in order (the
    // whole entry is verified as it is read: a damaged entry ends as Failed).
    static Entry Read(const std::string& archivePath, const std::string& name,
                      const std::function<void(std::span<const uint8_t>)>& chunk = {});
    // The whole entry, or none with `error` set (empty for a missing entry).
    static std::optional<std::vector<uint8_t>> ReadAll(const std::string& archivePath,
                                                       const std::string& name,
                                                       std::string* error = nullptr);
    // Opens the archive (and keeps it); the reason it cannot be read, or empty when it can.
    static std::string Verify(const std::string& archivePath);
    // Closes every kept archive (tests that rewrite one in place).
    static void CloseAll();

private:
    static Entry WithEntry(const std::string& archivePath, const std::string& name,
                           const std::function<void(zip_file* file, Entry& out)>& use);
};

}  // namespace rk::engine
