#pragma once
// Zip archives on libzip: the worker-thread unpack job (ThreadUnZip), the stepped routine that
// watches it frame by frame (UnzipThread), two whole-archive readers, and the archive reader and
// entry-name check shared with FileUtils' zip operations.
//
// Every entry name is checked before anything is written for it: a name that is absolute, starts
// with a drive letter, or has a ".." part (with "\" counted as a separator too) is refused as an
// error of that archive, so nothing lands outside the target folder. Entries are written as plain
// files and folders only.
//
// Reads deflate and stored entries, traditional PKWARE and WinZip AES passwords. The password is
// applied to every encrypted entry; a missing or wrong one fails that entry with libzip's error
// ("No password provided", "Wrong password provided").
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/Routine.h"

struct zip;

namespace rk {

// An archive error (open, read, decompress, password, refused name, writing the target).
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipUtil {
public:
    // One extraction job on a pool thread. Made through Create, which queues it at once; the
    // counters and ExecExit are written by the worker and may be read from any thread. The
    // error is written before ExecExit and may be read once ExecExit is true.
    class ThreadUnZip : public std::enable_shared_from_this<ThreadUnZip> {
    public:
        static std::shared_ptr<ThreadUnZip> Create(std::string zipFile, std::string directory,
                                                   std::string password);

        // Read UnZipCount before AllZipCount: a count above 0 then comes with its total.
        bool ExecExit() const { return m_execExit.load(std::memory_order_acquire); }
        int64_t UnZipCount() const { return m_unZipCount.load(std::memory_order_acquire); }
        int64_t AllZipCount() const { return m_allZipCount.load(std::memory_order_acquire); }
        // Null while running and when the job ended without error.
        std::exception_ptr UnZipException() const {
            return ExecExit() ? m_unZipException : nullptr;
        }
        // Does nothing: a job once started runs to its end.
        void Abort() {}

        const std::string& ZipFile() const { return _zipFile; }
        const std::string& Directory() const { return _directory; }

    private:
        ThreadUnZip(std::string zipFile, std::string directory, std::string password);
        void ExecUnZip();

        std::string _zipFile;
        std::string _directory;
        std::string _password;
        std::atomic<bool> m_execExit{false};
        std::atomic<int64_t> m_unZipCount{0};
        std::atomic<int64_t> m_allZipCount{0};
        std::exception_ptr m_unZipException;
        int64_t _startTimeStamp = 0;  // worker only
    };

    using ProgressAction = std::function<void(int64_t unZipNum, int64_t totalNum)>;
    using ErrorAction = std::function<void(std::exception_ptr error)>;

    // The most recently started job (main thread).
    static inline std::shared_ptr<ThreadUnZip> unzip;

    // Content of the first entry of an archive held in memory, as UTF-8 text ("" without
    // entries). Errors throw ZipError, also for an entry above kMaxInMemoryBytes.
    static std::string Unzip(std::span<const uint8_t> buffer);
    // Sequential unpack without password into `directory`, 2048-byte copies. Errors throw.
    static void Unzip(const std::string& zipFile, const std::string& directory);
    // Starts a job for the archive and reports on it once a frame until it has ended: progress
    // from the second step on, then the job's error (if any) once, then the routine ends.
    static engine::Routine UnzipThread(std::string zipFile, std::string directory,
                                       std::string password, ProgressAction progressGetter,
                                       ErrorAction onError);
    // Does nothing.
    static void Abort() {}

    // The message of an error held in an exception_ptr ("" for null).
    static std::string Message(const std::exception_ptr& error);

    // Where jobs run: the shared ThreadPool unless replaced (tests run them by hand). An empty
    // function restores the pool. Set it while no job is being queued.
    using Submit = std::function<void(std::function<void()>)>;
    static void SetSubmit(Submit submit);
    // The worker's slice clock (milliseconds) and pause. Empty members restore the wall clock
    // (SystemClock::TimeStamp(false)) and a real sleep. A job takes its pacing when it starts.
    struct Pacing {
        std::function<int64_t()> now;
        std::function<void(int32_t milliseconds)> sleep;
    };
    static void SetPacing(Pacing pacing);

    static constexpr int64_t kSliceMilliseconds = 16;
    static constexpr int32_t kPauseMilliseconds = 18;
    static constexpr size_t kBufferSize = 4096;
    // The largest entry an unpack into memory (Unzip of bytes) holds: 64 MiB.
    static constexpr uint64_t kMaxInMemoryBytes = 64ull << 20;

    // `folder` joined with an entry name (path-join rule: a "/" between them unless `folder`
    // ends with one or is empty). With replaceBackslashes every "\" becomes "/" first. Throws
    // ZipError for an empty name or one that would leave the folder.
    static std::string EntryTarget(const std::string& folder, const std::string& name,
                                   bool replaceBackslashes);

    // An archive opened for random access, password applied to encrypted entries. Stored and
    // deflated entries are inflated here with their CRC checked; other methods go through
    // libzip. WinZip AES entries of those two methods are also decrypted here: the
    // authentication code is always checked, the CRC only for AE-1 (AE-2 leaves it 0). An entry
    // that yields more than its declared size fails at that point, before the excess is handed
    // on, so a bomb cannot fill the disk.
    class Reader {
    public:
        // `fileOpened` runs once the archive file is open for reading, before it is parsed.
        Reader(const std::string& path, const std::string& password,
               const std::function<void()>& fileOpened = {});
        // Over an archive held in memory (kept alive by the caller).
        explicit Reader(std::span<const uint8_t> bytes);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        int64_t Count() const { return m_count; }
        std::string Name(int64_t index) const;
        // Replaces any file at `target` (missing parent folders made) with the entry's content,
        // read through `buffer`. A file left half written by a failing entry is removed.
        void ExtractFile(int64_t index, const std::string& target, std::span<char> buffer);
        // The entry's whole content; an entry larger than maxBytes (declared or as inflated)
        // throws ZipError naming it, before more than maxBytes are held.
        std::string ReadAll(int64_t index, std::span<char> buffer, uint64_t maxBytes);
        // Hands the entry's content to `sink` in pieces copied through `buffer`, none larger.
        void Stream(int64_t index, std::span<char> buffer,
                    const std::function<void(const char*, size_t)>& sink);
        // Closes the archive (the destructor does too).
        void Close();

    private:
        struct Entry;
        struct Inflater;
        struct Directory;
        Entry Open(int64_t index);
        void Copy(Entry& entry, std::span<char> buffer,
                  const std::function<void(const char*, size_t)>& sink);
        // Reads exactly `n` raw archive bytes at `offset`; throws ZipError.
        void ReadRaw(uint64_t offset, void* into, size_t n) const;
        uint64_t RawSize() const;

        std::string m_path;
        std::string m_password;
        int m_fd = -1;                     // the archive file, for AES entries
        std::span<const uint8_t> m_bytes;  // the archive held in memory
        ::zip* m_zip = nullptr;
        int64_t m_count = 0;
        std::unique_ptr<Inflater> m_inflater;
        std::unique_ptr<Directory> m_directory;  // read on the first AES entry
    };

    // Makes the folder (and its parents) unless it exists; throws ZipError.
    static void MakeFolder(const std::string& path);
};

}  // namespace rk
