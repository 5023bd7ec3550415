#pragma once
// The file store facade: existence tests, whole-file reads and writes, copies, moves, deletions,
// listings and times, plus reads out of the package data folder. All static and stateless; any
// thread (concurrent writers to one path are the callers' business).
//
// Operations that return a FileRecord never throw a file-system error: it lands in `message`
// with `state` false. A null record means the arguments were refused before anything was done.
// The operations with bare results (tests, listings, lengths, times) throw to the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/FileCatchData.h"
#include "io/TextCodec.h"

namespace rk {

class FileManager {
public:
    using Record = FileRecord;
    using List = std::optional<std::vector<std::string>>;

    // Existence and creation.
    static bool FileExist(const std::string& path);
    static bool DirectoryExist(const std::string& path);
    // True when a file is already there; otherwise creates (or truncates) one and returns false.
    // An empty path or a missing parent folder throws.
    static bool FileCreateIfNot(const std::string& path);
    // True when the folder exists; otherwise creates it with its parents and returns false.
    static bool DirectoryCreateIfNot(const std::string& path);
    static void CheckFileAndCreateDirWhenNeeded(const std::string& filePath);

    // Reading.
    static Record ReadAllBytes(const std::string& path);
    static Record ReadAllText(const std::string& path);
    // A file of the package data folder (a folder or a zip archive) through the engine's request
    // facility; falls back to ReadAllBytes(path). Blocks until the read is complete.
    static Record ReadStreamingAssets(const std::string& path);

    // Writing. A null `bytes` is a missing buffer.
    static Record WriteAllBytes(const std::string& filePath, const std::string& data);
    static Record WriteAllBytes(const std::string& filePath, const std::vector<uint8_t>* bytes);
    static Record WriteAllBytes(const std::string& filePath, const std::vector<uint8_t>* bytes,
                                int32_t from, int32_t length);
    static Record WriteAllText(const std::string& path, const std::string& info,
                               TextEncoding encoding);
    static Record WriteAllText(const std::string& path, const std::string& info);

    // Folders, copies, moves and deletions.
    static Record CreateDirectory(const std::string& path);
    static Record DeleteFile(const std::string& path);
    static Record DeleteDirectory(const std::string& path);
    static Record CopyFile(const std::string& from, const std::string& to);
    static Record CopyDirectory(const std::string& from, const std::string& to);
    static Record FileMove(const std::string& fromPath, const std::string& targetPath);
    static void FileRename(const std::string& filePath, const std::string& newName);
    static bool ClearDirectory(const std::string& folderPath);

    // Listings: full paths (the given folder joined with the entry names). Each folder's own
    // entries come first in name order, then those below each subfolder in turn. An absent path
    // gives none; a missing folder throws.
    static List GetSpecifyFilesInFolder(const std::optional<std::string>& path,
                                        const std::string& pattern);
    static List GetAllFilesInFolder(const std::optional<std::string>& path);
    static List GetFilesInFolder(const std::optional<std::string>& path);
    static List GetAllDirsInFolder(const std::optional<std::string>& path);
    static List GetDirsInFolder(const std::optional<std::string>& path);
    static std::vector<std::string> GetDirectoryChildren(const std::string& path);

    // Information.
    static int64_t GetLength(const std::string& path);
    static std::optional<std::vector<uint8_t>> GetBytesByString(const std::string& info);
    static std::optional<std::string> GetStringByBytes(const std::vector<uint8_t>* bytes);
    // Local last-write time as "Wednesday, 23 December 2026  14:05:09" (long date, two blanks,
    // long time). A missing file or folder throws.
    static std::string GetFileLastWriteTime(const std::string& filePath);
    static std::string GetFolderLastWriteTime(const std::string& filePath);
};

}  // namespace rk
