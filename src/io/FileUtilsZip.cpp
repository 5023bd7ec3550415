// FileUtils' zip operations: the asynchronous and synchronous unpack and the packer.
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/PathUtil.h"
#include "core/CoroutineHelper.h"
#include "engine/AsciiCase.h"
#include "engine/Log.h"
#include "io/FileManager.h"
#include "io/FileUtils.h"
#include "io/ZipUtil.h"
#include "script/Callback.h"

namespace rk {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view s) {
    return engine::AsciiLower(s);
}

// Refuses an empty path and a pair that names one place. The comparison ignores ASCII case, so
// "Data.zip" and "data.ZIP" count as the same path.
bool BadPaths(const std::string& a, const std::string& b) {
    return a.empty() || b.empty() || Lower(a) == Lower(b);
}

std::string Slashed(const std::string& s) {
    return PathUtil::Replace(s).value_or(std::string());
}

// Copies libzip's error text into the exception while the archive handle is still open.
// CompressZip discards the handle as the exception passes through, after which the text could no
// longer be read.
[[noreturn]] void ThrowZip(zip_t* za, const std::string& what) {
    throw ZipError(what + ": " + zip_error_strerror(zip_get_error(za)));
}

// Adds every file below `source` (recursing into real folders, not into links to folders) with
// its path relative to basePath as the entry name.
void Compress(const fs::path& source, zip_t* za, const std::string& basePath, int32_t level,
              const std::string& password) {
    // The recursion hands down the same basePath, so names stay relative to the top folder at
    // every depth.
    const std::string base = Slashed(basePath);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        // Folders get no entry of their own; they show up only in the names of their files, so an
        // empty folder leaves no trace in the archive.
        if (entry.is_directory() && !entry.is_symlink()) {
            Compress(entry.path(), za, basePath, level, password);
            continue;
        }
        if (!entry.is_regular_file()) continue;
        // Only the leading folder goes: removing every occurrence of it would merge x/a/x/b
        // with x/b.
        std::string name = Slashed(entry.path().string());
        // With base "data/in", the file "data/in/sub/x.txt" becomes "/sub/x.txt" here, and the
        // loop below strips the slash to give "sub/x.txt".
        if (name.compare(0, base.size(), base) == 0) name.erase(0, base.size());
        while (!name.empty() && name.front() == '/') name.erase(0, 1);
        // The source only refers to the file; libzip reads the content during zip_close, so the
        // files must stay in place until then.
        zip_source_t* src = zip_source_file(za, entry.path().c_str(), 0, -1);
        if (!src) ThrowZip(za, "cannot read '" + entry.path().string() + "'");
        zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds, so after a failure it
            // has to be freed here. Freeing it after a successful add would release it twice.
            zip_source_free(src);
            ThrowZip(za, "cannot add '" + name + "'");
        }
        auto i = static_cast<zip_uint64_t>(index);
        // Level 0 stores the bytes uncompressed; 1 to 9 are deflate levels. CompressZip has
        // checked the range before the cast to unsigned.
        if (zip_set_file_compression(za, i, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level)) != 0)
            ThrowZip(za, "cannot set the compression of '" + name + "'");
        if (!password.empty() &&
            zip_file_set_encryption(za, i, ZIP_EM_AES_256, password.c_str()) != 0)
            ThrowZip(za, "cannot encrypt '" + name + "'");
        // Entries carry the time of packing, not the modification time of the file.
        if (zip_file_set_mtime(za, i, std::time(nullptr), 0) != 0)
            ThrowZip(za, "cannot date '" + name + "'");
    }
}

}  // namespace

void FileUtils::UnZip(const std::string& zipFile, const std::string& outFolder,
                      const ProgressGetter& progressGetter, const ErrorCallback& onError,
                      const DoneCallback& callback, const std::string& password) {
    if (BadPaths(zipFile, outFolder)) {
        // The callback runs at once, inside this call, and onError is not used for bad parameters.
        if (callback) callback(false, " params is error ");
        return;
    }
    CoroutineHelper* host = CoroutineHelper::Instance();
    if (!host) throw std::logic_error("FileUtils.UnZip needs the CoroutineHelper to run on");
    host->StartRoutine(
        DecompressZipNew(zipFile, outFolder, password, progressGetter, onError, callback));
}

// Parameters are taken by value because the routine outlives the call that started it. The lambdas
// hold references to them and to hasErrors, which stay valid as they live in the coroutine frame
// while it waits.
RK_COROUTINE_NO_FUNCTION_CHECK
engine::Routine FileUtils::DecompressZipNew(std::string zipFile, std::string outFolder,
                                            std::string password, ProgressGetter progressGetter,
                                            ErrorCallback onError, DoneCallback callback) {
    bool hasErrors = false;
    co_await ZipUtil::UnzipThread(
        std::move(zipFile), std::move(outFolder), std::move(password),
        [&progressGetter](int64_t unZipNum, int64_t totalNum) {
            if (progressGetter)
                progressGetter(static_cast<int>(unZipNum), static_cast<int>(totalNum));
        },
        [&hasErrors, &onError](std::exception_ptr error) {
            // An error does not end the routine. It is remembered here, its text goes to onError
            // and the log, and the final callback then gets false with an empty message.
            hasErrors = true;
            std::string message = ZipUtil::Message(error);
            if (onError) onError(message);
            engine::Log::Error(message);
        });
    if (callback) callback(!hasErrors, std::string());
}

bool FileUtils::DecompressZip(const std::string& _zipFile, const std::string& outFolder,
                              const std::string& password) {
    // Unlike UnZip, bad paths are reported only by the return value, with no message.
    if (BadPaths(_zipFile, outFolder)) return false;
    try {
        // One buffer serves all entries, so it is allocated once for the whole archive.
        std::vector<char> buffer(ZipUtil::kBufferSize);
        // The folder is made once the archive file opens, so a file that is no archive
        // still leaves it; a missing one does not.
        ZipUtil::Reader reader(_zipFile, password, [&] { ZipUtil::MakeFolder(outFolder); });
        for (int64_t i = 0; i < reader.Count(); ++i) {
            // An entry without a name fails the archive here as in the other unpack paths.
            std::string name = reader.Name(i);
            std::string target = ZipUtil::EntryTarget(outFolder, name, true);
            // A target ending in a slash stands for a folder, which is created without extracting
            // anything.
            if (target.back() == '/') {
                ZipUtil::MakeFolder(target);
                continue;
            }
            reader.ExtractFile(i, target, buffer);
        }
        reader.Close();
        return true;
    } catch (const std::exception& e) {
        // Failures derived from std::exception end here as a log line and false. Files extracted
        // before the failure are not removed by this function.
        engine::Log::Info(std::string(e.what()) + " file:" + _zipFile);
        return false;
    }
}

bool FileUtils::CompressZip(const std::string& fromDirPath, const std::string& targetZIPPath,
                            int32_t level, const std::string& password) {
    if (fromDirPath.empty() || targetZIPPath.empty()) return false;
    // Bad arguments end in two ways: empty paths return false, while a level outside 0 to 9
    // throws.
    if (level < 0 || level > 9)
        throw std::invalid_argument("CompressZip: level must be 0 to 9, not " +
                                    std::to_string(level));
    // Tested before any file is touched, so a libzip built without AES fails early rather than in
    // the middle of packing.
    if (!password.empty() && !zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        throw ZipError("CompressZip: this libzip cannot write AES-256 entries");
    std::string folder = fs::path(targetZIPPath).parent_path().string();
    if (!folder.empty()) FileManager::CreateDirectory(folder);
    // Written beside the target and renamed over it once complete: a failing pack leaves the
    // old archive as it was.
    std::string part;
    zip_t* za = nullptr;
    // Starting with "exists" lets the loop make its first attempt. It goes on only while the name
    // is taken; any other error stops it at once.
    int err = ZIP_ER_EXISTS;
    for (int attempt = 0; !za && err == ZIP_ER_EXISTS && attempt < 100; ++attempt) {
        // For process 1234 and target "a.zip" the first try is "a.zip.part-1234-0", then
        // "a.zip.part-1234-1", up to 100 names. ZIP_EXCL makes an existing file an error instead
        // of opening it.
        part =
            targetZIPPath + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        za = zip_open(part.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    }
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw ZipError("cannot create archive '" + targetZIPPath + "': " + text);
    }
    try {
        Compress(fromDirPath, za, fromDirPath, level, password);
    } catch (...) {
        // Nothing has been written yet, as libzip creates the output in zip_close, so dropping the
        // handle is enough and there is no part file to delete.
        zip_discard(za);
        throw;
    }
    if (zip_close(za) != 0) {
        std::string text = zip_error_strerror(zip_get_error(za));
        // A failed zip_close leaves the handle open, so it must still be discarded, after its
        // error text was copied.
        zip_discard(za);
        std::error_code ignored;
        fs::remove(part, ignored);
        throw ZipError("cannot write archive '" + targetZIPPath + "': " + text);
    }
    // libzip writes no file for an archive without entries; an empty folder still gives one.
    if (!fs::exists(part)) {
        // An end-of-central-directory record alone is a valid empty archive: 22 bytes, the
        // signature followed by zeros for all counts and sizes.
        static constexpr char kEmpty[22] = {'P', 'K', 5, 6};
        FileManager::Record r =
            FileManager::WriteAllBytes(part, std::string(kEmpty, sizeof kEmpty));
        if (!r || !r->state) {
            std::error_code ignored;
            fs::remove(part, ignored);
            throw ZipError("cannot write archive '" + targetZIPPath +
                           "': " + (r ? r->message : std::string("refused")));
        }
    }
    std::error_code ec;
    // The part file lies in the target's folder, so the rename stays on one file system and
    // replaces the old archive in a single step.
    fs::rename(part, targetZIPPath, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw ZipError("cannot replace archive '" + targetZIPPath + "': " + ec.message());
    }
    return true;
}

}  // namespace rk
