/*
 * Reads, writes, copies, moves, deletes and lists files through POSIX calls and std::filesystem.
 * Caught runs the work of record-returning operations, so the helpers simply throw and the error
 * text ends up in the record; the listings, length and time queries let errors reach the caller
 * instead. Depending on the operation, an empty path gives a null record or a failed one, so
 * callers must test for null before reading state. Caller data is written through WriteWhole and
 * folders are listed through Collect. No state is kept between calls.
 */
#include "io/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "base/PathUtil.h"
#include "engine/Log.h"
#include "engine/WholeFile.h"
#include "engine/web/WebRequest.h"

namespace rk {

namespace fs = std::filesystem;

namespace {

FileRecord NewRecord() {
    // A new record starts with state true, so a body that returns without touching it counts as a
    // success.
    return std::make_shared<FileCatchData>();
}

FileRecord Failed(FileRecord r, std::string message = {}) {
    r->state = false;
    r->message = std::move(message);
    return r;
}

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    // Must follow the failing call directly, since another library call in between may overwrite
    // errno.
    throw std::system_error(errno, std::generic_category(), what + " '" + path + "'");
}

// Runs `body` on a fresh record; any error it raises lands in the record.
FileRecord Caught(const std::function<void(FileCatchData&)>& body) {
    auto r = NewRecord();
    try {
        body(*r);
    } catch (const std::exception& e) {
        // Whatever the body already stored in data stays there, so readers must go by state.
        // Exceptions not derived from std::exception pass through to the caller.
        r->state = false;
        r->message = e.what();
    }
    return r;
}

// A file is anything that exists and is not a folder (symbolic links followed).
bool IsFile(const std::string& path) {
    struct stat st {};
    // A failing stat gives false, so a dangling link or an unreachable path is neither a file nor
    // a folder.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Owns one descriptor and closes it on every way out, including a throw. It cannot be copied,
// because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now so a failing close (a delayed write error) is seen.
    int Close() {
        int rc = ::close(m_fd);
        // Forgetting the number, even after a failed close, keeps the destructor from closing it
        // again when it may already belong to another file.
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// Creates or truncates the file and writes all of `bytes`; the parent folder must exist.
void WriteWhole(const std::string& path, const uint8_t* bytes, size_t size) {
    // Old content is gone from this open on, so a write that fails later leaves a shorter file.
    // Size 0 skips the loop and leaves an empty file.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) ThrowErrno("cannot open for writing", path);
    size_t done = 0;
    while (done < size) {
        // One write may take less than asked. For 10 bytes where the first call takes 4, done
        // becomes 4 and the next call offers the remaining 6. EINTR means a signal came before
        // anything was written, so the same piece is tried again.
        ssize_t n = ::write(fd.get(), bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", path);
        }
        done += static_cast<size_t>(n);
    }
    if (fd.Close() != 0) ThrowErrno("cannot write", path);
}

std::string ParentOf(const std::string& path) {
    // An empty result means there is no parent to create; callers pass it on to CreateDirectory,
    // which refuses it without throwing.
    return PathUtil::GetFilesParentFolder(path).value_or("");
}

// `name` joined to `folder` as the listings give it: one "/" unless the folder ends with one.
std::string Join(const std::string& folder, const std::string& name) {
    // "a" and "b" give "a/b", and so do "a/" and "b". An empty folder would give "/b", but the
    // callers reject empty folders before they get here.
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// '*' matches any run of characters, '?' exactly one; case-sensitive, as the file system is.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // star remembers the last '*' in the pattern and mark the place in the name where its run
    // ends. On a mismatch the run grows by one character and matching resumes behind the star. For
    // "*.lua" against "a.b.lua" the first '.' fits but 'b' is not 'l', so the run grows to "a.b"
    // and the rest then fits.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // With the name used up, only stars may remain: "ab*" fits "ab", while "ab?" does not.
    return p == pattern.size();
}

enum class Want { Files, Folders, Both };

// Entries of one folder in name order; a missing folder throws.
std::vector<fs::directory_entry> Entries(const std::string& folder) {
    if (folder.empty()) throw std::invalid_argument("the path is empty");
    std::vector<fs::directory_entry> out;
    // The iterator gives entries in no fixed order, hence the sort. It compares bytes, so "B"
    // comes before "a" and "10" before "9".
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return out;
}

void Collect(const std::string& folder, Want want, const std::string& pattern, bool deep,
             std::vector<std::string>& out) {
    std::vector<std::string> subfolders;
    for (const auto& e : Entries(folder)) {
        std::error_code ec;
        // Follows links, so a link to a folder counts as a folder and is entered by a deep
        // listing. An entry whose type cannot be read gives false and is listed as a file.
        bool isDir = e.is_directory(ec);
        std::string name = e.path().filename().string();
        std::string full = Join(folder, name);
        if (isDir) subfolders.push_back(full);
        // Folders wants isDir true and Files wants it false, which the comparison covers in one
        // step. The pattern filters only what is reported: "*.txt" still finds sub/a.txt although
        // "sub" itself does not fit.
        bool kindFits = want == Want::Both || (want == Want::Folders) == isDir;
        if (kindFits && WildcardMatch(pattern, name)) out.push_back(full);
    }
    if (!deep) return;
    // A folder's own matches come first, then each subfolder's, in name order.
    for (const auto& sub : subfolders) Collect(sub, want, pattern, true, out);
}

std::string FormatLocalTime(fs::file_time_type t) {
    // The file clock may count from another epoch than the system clock, so its value must be
    // converted before it can become a time_t.
    auto sys = std::chrono::file_clock::to_sys(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&tt, &tm);
    static const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    static const char* kMonths[] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
    char buf[96];
    // The names come from the fixed English tables, so the text does not depend on the locale.
    // tm_year counts from 1900 (124 prints 2024), tm_mon from 0, and day 5 prints as 05. Two
    // spaces separate the date from the time.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d  %02d:%02d:%02d", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the files themselves, not the spelling, so two paths that reach one file through a
    // link are the same. An error, such as a missing target, gives false.
    return fs::equivalent(a, b, ec);
}

}  // namespace

// ---- existence and creation ----

bool FileManager::FileExist(const std::string& path) {
    return !path.empty() && IsFile(path);
}

bool FileManager::DirectoryExist(const std::string& path) {
    return !path.empty() && IsFolder(path);
}

bool FileManager::FileCreateIfNot(const std::string& path) {
    if (path.empty()) throw std::invalid_argument("FileCreateIfNot: the path is empty");
    // True means the file was already there and is left as it is; false means it has just been
    // created. Failures are thrown.
    if (IsFile(path)) return true;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) ThrowErrno("cannot create", path);
    return false;
}

bool FileManager::DirectoryCreateIfNot(const std::string& path) {
    if (path.empty()) throw std::invalid_argument("DirectoryCreateIfNot: the path is empty");
    if (IsFolder(path)) return true;
    fs::create_directories(path);
    return false;
}

void FileManager::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
    if (filePath.empty()) return;
    std::string parent = ParentOf(filePath);
    // Throws when the folder cannot be made, unlike CreateDirectory, which puts the error in its
    // record.
    if (!parent.empty() && !IsFolder(parent)) fs::create_directories(parent);
}

// ---- reading ----

FileRecord FileManager::ReadAllBytes(const std::string& path) {
    if (path.empty()) return nullptr;
    return Caught([&](FileCatchData& r) {
        // A missing file gives state false with no message; an error while reading brings its text
        // along.
        if (!IsFile(path)) {
            r.state = false;
            return;
        }
        r.data = engine::ReadWholeFile(path);
        r.state = true;
    });
}

FileRecord FileManager::ReadAllText(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string p = PathUtil::Replace(path).value_or(path);
    auto r = Caught([&](FileCatchData& rec) {
        if (!IsFile(p)) {
            rec.state = false;
            return;
        }
        rec.data = DecodeText(engine::ReadWholeFile(p));
        rec.state = true;
    });
    // A failed read still carries an empty text, so Text() is not null here and HasData() says
    // nothing about success.
    if (!r->state) r->data = std::string();
    return r;
}

FileRecord FileManager::ReadStreamingAssets(const std::string& path) {
    if (path.empty()) return nullptr;
    try {
        auto request = engine::WebRequest::Get(path);
        request->Send();
        auto r = NewRecord();
        // File locations complete inside Send; every backend finishes (or fails) on its own, so
        // this wait ends. It sleeps: the transfer has the core to itself.
        request->WaitUntilDone();
        // A failed exchange's body (an error page, a broken transfer) is not the file.
        std::optional<std::vector<uint8_t>> body;
        if (request->result() == engine::WebRequestResult::Success) body = request->TakeBody();
        if (body) {
            // An empty answer is a failure and does not fall back to the file, whereas
            // ReadAllBytes reports an empty file as a success.
            if (!body->empty()) {
                r->state = true;
                r->data = std::move(*body);
            } else {
                r->state = false;
            }
            return r;
        }
    } catch (const std::exception&) {
        // Falls through to the plain-file read below.
    }
    // Reached when the request threw, did not succeed or had no body; the same path is then tried
    // as a plain file.
    return ReadAllBytes(path);
}

// ---- writing ----

FileRecord FileManager::WriteAllBytes(const std::string& filePath, const std::string& data) {
    // Empty data writes nothing and leaves an existing file as it is. The vector overload does
    // accept zero bytes and then empties the file.
    if (filePath.empty() || data.empty()) return nullptr;
    std::vector<uint8_t> bytes(data.begin(), data.end());
    return WriteAllBytes(filePath, &bytes);
}

FileRecord FileManager::WriteAllBytes(const std::string& filePath,
                                      const std::vector<uint8_t>* bytes) {
    if (!bytes || filePath.empty()) return Failed(NewRecord());
    return Caught([&](FileCatchData&) { WriteWhole(filePath, bytes->data(), bytes->size()); });
}

FileRecord FileManager::WriteAllBytes(const std::string& filePath,
                                      const std::vector<uint8_t>* bytes, int32_t from,
                                      int32_t length) {
    if (!bytes || filePath.empty()) return Failed(NewRecord());
    // The range is checked before the file is opened, so a bad range leaves the file untouched.
    if (from < 0 || length < 0 ||
        static_cast<uint64_t>(from) + static_cast<uint64_t>(length) > bytes->size()) {
        // With 10 bytes, from 4 and length 6 end exactly at 10 and pass, while length 7 ends at 11
        // and is refused. The sum is made in 64 bits, so two large int32 values cannot overflow
        // it.
        return Failed(NewRecord(), "WriteAllBytes: range from " + std::to_string(from) +
                                       " length " + std::to_string(length) +
                                       " lies outside a buffer of " +
                                       std::to_string(bytes->size()) + " bytes");
    }
    return Caught([&](FileCatchData&) {
        WriteWhole(filePath, bytes->data() + from, static_cast<size_t>(length));
    });
}

FileRecord FileManager::WriteAllText(const std::string& path, const std::string& info,
                                     TextEncoding encoding) {
    if (path.empty() || info.empty()) return nullptr;
    return Caught([&](FileCatchData& r) {
        std::vector<uint8_t> bytes = EncodeText(info, encoding);
        // The parent folder must already exist here; the overload without an encoding creates it.
        WriteWhole(path, bytes.data(), bytes.size());
        r.state = true;
    });
}

FileRecord FileManager::WriteAllText(const std::string& path, const std::string& info) {
    if (path.empty() || info.empty()) return nullptr;
    return Caught([&](FileCatchData& r) {
        // Its record is ignored on purpose of control flow: if the folder could not be made, the
        // open in WriteWhole fails and that error is reported.
        CreateDirectory(ParentOf(path));
        std::vector<uint8_t> bytes = EncodeText(info, TextEncoding::Utf8);
        WriteWhole(path, bytes.data(), bytes.size());
        r.state = true;
    });
}

// ---- folders, copies, moves, deletions ----

FileRecord FileManager::CreateDirectory(const std::string& path) {
    if (path.empty()) return Failed(NewRecord());
    return Caught([&](FileCatchData& r) {
        if (!IsFolder(path)) fs::create_directories(path);
        r.state = true;
    });
}

FileRecord FileManager::DeleteFile(const std::string& path) {
    if (path.empty()) return Failed(NewRecord());
    return Caught([&](FileCatchData& r) {
        if (IsFolder(path))
            throw std::system_error(EISDIR, std::generic_category(),
                                    "cannot delete '" + path + "' as a file");
        // A file that is already gone counts as deleted. For a link to a file, unlink removes the
        // link and leaves its target.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
        r.state = true;
    });
}

FileRecord FileManager::DeleteDirectory(const std::string& path) {
    if (path.empty()) return nullptr;
    return Caught([&](FileCatchData& r) {
        // A path that is not a folder is left alone and still counts as done, so deleting twice
        // succeeds.
        if (IsFolder(path)) fs::remove_all(path);
        r.state = true;
    });
}

FileRecord FileManager::CopyFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return nullptr;
    if (!IsFile(from)) return Failed(NewRecord());
    return Caught([&](FileCatchData& r) {
        // Copying a file onto itself would delete it below; there is nothing to do.
        if (SameFile(from, to)) {
            r.state = true;
            return;
        }
        CreateDirectory(ParentOf(to));
        // Copied beside the target and renamed over it: a copy that fails half way keeps the
        // old target instead of having deleted it first.
        const std::string part = to + ".copying";
        try {
            // The part file lies in the target's folder, so the rename stays within one file
            // system and replaces the target in one step. One left over from an interrupted copy
            // is overwritten.
            fs::copy_file(from, part, fs::copy_options::overwrite_existing);
            fs::rename(part, to);
        } catch (...) {
            // Cleanup errors are dropped so that the rethrown one, the real cause, reaches the
            // record.
            std::error_code ignored;
            fs::remove(part, ignored);
            throw;
        }
        r.state = true;
    });
}

FileRecord FileManager::CopyDirectory(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return nullptr;
    return Caught([&](FileCatchData& r) {
        if (IsFolder(from)) {
            // A target inside the source would be copied into itself without end, and the
            // source itself as target would have each file deleted before it is copied.
            auto src = fs::weakly_canonical(from);
            // Resolves links in the part that exists and only tidies the rest, so a target that
            // has not been created yet can be compared too.
            auto dst = fs::weakly_canonical(to);
            if (dst == src) {
                r.state = true;
                return;
            }
            // From /a/b to /a/b/c the relative path is "c", which lies inside and is refused; to
            // /a/bc it is "../bc", which is allowed.
            auto rel = dst.lexically_relative(src);
            if (!rel.empty() && *rel.begin() != "..")
                throw std::runtime_error("CopyDirectory: target '" + to +
                                         "' lies inside the source '" + from + "'");
        }
        // An existing target is merged into: files that the source does not have stay there.
        if (!IsFolder(to)) fs::create_directories(to);
        if (IsFolder(from)) {
            std::vector<std::string> folders;
            for (const auto& e : Entries(from)) {
                std::error_code ec;
                std::string name = e.path().filename().string();
                if (e.is_directory(ec)) {
                    folders.push_back(name);
                    continue;
                }
                std::string target = Join(to, name);
                // symlink_status looks at the link itself, so even a dangling link is found and
                // removed. Without the removal copy_file would refuse an existing target.
                if (fs::exists(fs::symlink_status(target))) fs::remove(target);
                fs::copy_file(e.path(), target);
            }
            for (const auto& name : folders) CopyDirectory(Join(from, name), Join(to, name));
        }
        r.state = true;
    });
}

FileRecord FileManager::FileMove(const std::string& fromPath, const std::string& targetPath) {
    if (fromPath.empty() || targetPath.empty()) return Failed(NewRecord());
    return Caught([&](FileCatchData&) {
        CreateDirectory(ParentOf(targetPath));
        if (!IsFile(fromPath))
            throw std::system_error(ENOENT, std::generic_category(),
                                    "cannot move '" + fromPath + "': no such file");
        // rename() would replace an existing target; a move never does.
        if (fs::exists(fs::symlink_status(targetPath)))
            throw std::system_error(EEXIST, std::generic_category(),
                                    "cannot move '" + fromPath + "' to '" + targetPath + "'");
        // The error code form lets one failure be handled: rename cannot cross file systems, so
        // the file is copied and then removed. copy_file throws on failure, so the source is
        // removed only after a complete copy.
        std::error_code ec;
        fs::rename(fromPath, targetPath, ec);
        if (ec == std::errc::cross_device_link) {
            fs::copy_file(fromPath, targetPath);
            fs::remove(fromPath);
        } else if (ec) {
            throw fs::filesystem_error("cannot move", fromPath, targetPath, ec);
        }
    });
}

void FileManager::FileRename(const std::string& filePath, const std::string& newName) {
    // Renaming a file to itself must not end in deleting it.
    if (!filePath.empty() && !newName.empty() && SameFile(filePath, newName)) return;
    // newName is used as a whole path, not as a name within the old folder. An existing target is
    // replaced, unlike in FileMove. The source is deleted only after a successful copy; a failure
    // leaves it in place and is not reported.
    auto copied = CopyFile(filePath, newName);
    if (copied && copied->state) DeleteFile(filePath);
}

bool FileManager::ClearDirectory(const std::string& folderPath) {
    if (folderPath.empty()) return true;
    try {
        if (IsFolder(folderPath)) {
            // A delete that failed leaves the old content: that is a failure, not a success.
            auto del = DeleteDirectory(folderPath);
            if (del && !del->state) throw std::runtime_error(del->message);
        }
        fs::create_directories(folderPath);
        // If the path names a file, the delete above is skipped, so this check keeps a non-folder
        // from being reported as cleared.
        if (!IsFolder(folderPath)) throw std::runtime_error("'" + folderPath + "' is not a folder");
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error("SafeClearDir failed! path = " + folderPath + " with err = " + e.what());
        return false;
    }
}

// ---- listings ----

FileManager::List FileManager::GetSpecifyFilesInFolder(const std::optional<std::string>& path,
                                                       const std::string& pattern) {
    // An empty path gives no list here, while the listings below throw for it. A missing folder
    // throws in all of them.
    if (!path || path->empty()) return std::nullopt;
    std::vector<std::string> out;
    Collect(*path, Want::Files, pattern, true, out);
    return out;
}

FileManager::List FileManager::GetAllFilesInFolder(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::vector<std::string> out;
    // Results keep the given folder as their prefix, so a relative path yields relative results.
    Collect(*path, Want::Files, "*", true, out);
    return out;
}

FileManager::List FileManager::GetFilesInFolder(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::vector<std::string> out;
    Collect(*path, Want::Files, "*", false, out);
    return out;
}

FileManager::List FileManager::GetAllDirsInFolder(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::vector<std::string> out;
    Collect(*path, Want::Folders, "*", true, out);
    return out;
}

FileManager::List FileManager::GetDirsInFolder(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::vector<std::string> out;
    Collect(*path, Want::Folders, "*", false, out);
    return out;
}

std::vector<std::string> FileManager::GetDirectoryChildren(const std::string& path) {
    std::vector<std::string> out;
    Collect(path, Want::Both, "*", false, out);
    return out;
}

// ---- information ----

int64_t FileManager::GetLength(const std::string& path) {
    if (path.empty()) return 0;
    // Throws for a missing file, so 0 comes from an empty path or an empty file.
    return static_cast<int64_t>(fs::file_size(path));
}

std::optional<std::vector<uint8_t>> FileManager::GetBytesByString(const std::string& info) {
    if (info.empty()) return std::nullopt;
    return std::vector<uint8_t>(info.begin(), info.end());
}

std::optional<std::string> FileManager::GetStringByBytes(const std::vector<uint8_t>* bytes) {
    if (!bytes) return std::nullopt;
    // The text has passed through Utf8Repair, so bytes that are not valid UTF-8 may not survive a
    // round trip with GetBytesByString.
    return Utf8Repair(*bytes);
}

std::string FileManager::GetFileLastWriteTime(const std::string& filePath) {
    // Checked first so that a folder is refused as well, not only a missing path; the folder
    // variant below mirrors this.
    if (!IsFile(filePath))
        throw std::system_error(ENOENT, std::generic_category(),
                                "GetFileLastWriteTime: no file '" + filePath + "'");
    return FormatLocalTime(fs::last_write_time(filePath));
}

std::string FileManager::GetFolderLastWriteTime(const std::string& filePath) {
    if (!IsFolder(filePath))
        throw std::system_error(ENOENT, std::generic_category(),
                                "GetFolderLastWriteTime: no folder '" + filePath + "'");
    return FormatLocalTime(fs::last_write_time(filePath));
}

}  // namespace rk
