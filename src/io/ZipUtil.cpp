#include "io/ZipUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/CommonUtils.h"
#include "core/ThreadPool.h"
#include "io/TextCodec.h"

namespace rk {

namespace {

namespace fs = std::filesystem;

// The hooks; never destroyed, since a worker may still read them while the process exits.
struct Hooks {
    std::mutex lock;
    ZipUtil::Submit submit;
    ZipUtil::Pacing pacing;
};

Hooks& TheHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

ZipUtil::Pacing CurrentPacing() {
    Hooks& h = TheHooks();
    ZipUtil::Pacing p;
    {
        std::lock_guard lock(h.lock);
        p = h.pacing;
    }
    if (!p.now) p.now = [] { return CommonUtils::GetTimeStamp(false); };
    if (!p.sleep)
        p.sleep = [](int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return p;
}

void SubmitJob(std::function<void()> job) {
    Hooks& h = TheHooks();
    ZipUtil::Submit submit;
    {
        std::lock_guard lock(h.lock);
        submit = h.submit;
    }
    if (submit) {
        submit(std::move(job));
    } else {
        ThreadPool::Shared().Submit(std::move(job));
    }
}

// An entry name as it may appear in one log line: control bytes become \xNN.
std::string Shown(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string LibzipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    throw ZipError(what + " '" + path + "': " + std::strerror(errno));
}

void WriteAll(int fd, const char* data, size_t n, const std::string& target) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", target);
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool IsAes(zip_uint16_t method) {
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// Compressed bytes read ahead of inflate; what is inflated goes through the caller's buffer.
constexpr size_t kInSize = 64 * 1024;

}  // namespace

// ---- names and folders ----

std::string ZipUtil::EntryTarget(const std::string& folder, const std::string& name,
                                 bool replaceBackslashes) {
    if (name.empty()) throw ZipError("entry without a name in the archive");
    // "\" counts as a separator for the check whatever the writing rule does with it.
    std::string check = name;
    for (char& c : check)
        if (c == '\\') c = '/';
    bool unsafe = check.front() == '/' ||
                  (check.size() >= 2 && std::isalpha(static_cast<unsigned char>(check[0])) &&
                   check[1] == ':');
    for (size_t start = 0; !unsafe && start <= check.size();) {
        size_t end = check.find('/', start);
        if (end == std::string::npos) end = check.size();
        if (check.compare(start, end - start, "..") == 0 && end - start == 2) unsafe = true;
        start = end + 1;
    }
    if (unsafe) throw ZipError("entry name leaves the target folder: " + Shown(name));
    std::string target = folder;
    if (!target.empty() && target.back() != '/') target += '/';
    target += name;
    if (replaceBackslashes)
        for (char& c : target)
            if (c == '\\') c = '/';
    return target;
}

void ZipUtil::MakeFolder(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    if (ec) throw ZipError("cannot create folder '" + path + "': " + ec.message());
}

std::string ZipUtil::Message(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// ---- the reader ----

struct ZipUtil::Reader::Inflater {
    Inflater() {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipError("Zlib error: cannot start");
    }
    ~Inflater() { inflateEnd(&z); }
    z_stream z{};
    std::vector<char> in = std::vector<char>(kInSize);
};

struct ZipUtil::Reader::Entry {
    std::unique_ptr<zip_file_t, ZipFileClose> file;
    zip_stat_t st;
    bool raw = false;  // stored or deflated bytes, decoded and checked here
};

ZipUtil::Reader::Reader(const std::string& path, const std::string& password,
                        const std::function<void()>& fileOpened)
    : m_path(path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("cannot open archive", path);
    struct stat st {};
    bool empty = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    ::close(fd);
    if (fileOpened) fileOpened();
    // libzip takes an empty file for an empty archive; a zero-length download is no archive.
    if (empty) throw ZipError("cannot open archive '" + path + "': " + LibzipError(ZIP_ER_NOZIP));
    int err = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!m_zip) throw ZipError("cannot open archive '" + path + "': " + LibzipError(err));
    if (!password.empty()) zip_set_default_password(m_zip, password.c_str());
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_count = n < 0 ? 0 : n;
}

ZipUtil::Reader::Reader(std::span<const uint8_t> bytes) {
    if (bytes.empty()) throw ZipError(LibzipError(ZIP_ER_NOZIP));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (src) {
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &error);
        if (!m_zip) zip_source_free(src);
    }
    if (!m_zip) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ZipError(text);
    }
    zip_error_fini(&error);
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_count = n < 0 ? 0 : n;
}

ZipUtil::Reader::~Reader() {
    if (m_zip) zip_discard(m_zip);
}

std::string ZipUtil::Reader::Name(int64_t index) const {
    const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    if (!name) throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    return name;
}

ZipUtil::Reader::Entry ZipUtil::Reader::Open(int64_t index) {
    Entry e;
    auto i = static_cast<zip_uint64_t>(index);
    zip_stat_init(&e.st);
    if (zip_stat_index(m_zip, i, 0, &e.st) != 0)
        throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    e.raw = (e.st.valid & ZIP_STAT_COMP_METHOD) &&
            (e.st.comp_method == ZIP_CM_STORE || e.st.comp_method == ZIP_CM_DEFLATE);
    // Raw: decrypted by libzip, not decompressed. libzip's own inflate path rejects the CRC of
    // AE-2 entries, which is zero by design.
    e.file.reset(zip_fopen_index(m_zip, i, e.raw ? ZIP_FL_COMPRESSED : 0));
    if (!e.file) throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    return e;
}

void ZipUtil::Reader::Copy(Entry& e, std::span<char> buffer,
                           const std::function<void(const char*, size_t)>& sink) {
    zip_file_t* f = e.file.get();
    auto read = [&](char* into, size_t n) {
        zip_int64_t got = zip_fread(f, into, n);
        if (got < 0) throw ZipError(zip_error_strerror(zip_file_get_error(f)));
        return static_cast<size_t>(got);
    };
    const bool sized = e.st.valid & ZIP_STAT_SIZE;
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t total = 0;
    auto emit = [&](const char* p, size_t n) {
        if (n == 0) return;
        if (sized && n > e.st.size - total) throw ZipError(LibzipError(ZIP_ER_INCONS));
        if (ThreadPool::JobCancelled()) throw ZipError("unzip stopped: the process exits");
        if (e.raw) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(p), n);
        total += n;
        sink(p, n);
    };
    if (!e.raw || e.st.comp_method == ZIP_CM_STORE) {
        while (size_t n = read(buffer.data(), buffer.size())) emit(buffer.data(), n);
    } else {
        if (!m_inflater) m_inflater = std::make_unique<Inflater>();
        std::vector<char>& in = m_inflater->in;
        z_stream& z = m_inflater->z;
        inflateReset(&z);
        bool ended = false;
        while (!ended) {
            size_t n = read(in.data(), in.size());
            if (n == 0) throw ZipError("Zlib error: the compressed data ends early");
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(n);
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = static_cast<uInt>(buffer.size());
                int rc = inflate(&z, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    throw ZipError(std::string("Zlib error: ") + (z.msg ? z.msg : zError(rc)));
                emit(buffer.data(), buffer.size() - z.avail_out);
                if (rc == Z_STREAM_END) ended = true;
            } while (!ended && z.avail_out == 0);
        }
    }
    if (e.raw) {
        bool aeTwo = IsAes(e.st.encryption_method) && e.st.crc == 0;
        if ((e.st.valid & ZIP_STAT_CRC) && !aeTwo && crc != e.st.crc)
            throw ZipError(LibzipError(ZIP_ER_CRC));
        if (sized && total != e.st.size) throw ZipError(LibzipError(ZIP_ER_INCONS));
    }
    int rc = zip_fclose(e.file.release());
    if (rc != 0) throw ZipError(LibzipError(rc));
}

void ZipUtil::Reader::ExtractFile(int64_t index, const std::string& target,
                                  std::span<char> buffer) {
    // The stream is opened first: a wrong password leaves an existing target alone.
    Entry entry = Open(index);
    fs::path parent = fs::path(target).parent_path();
    if (!parent.empty()) MakeFolder(parent.string());
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot replace", target);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) ThrowErrno("cannot create", target);
    try {
        Copy(entry, buffer, [&](const char* p, size_t n) { WriteAll(fd, p, n, target); });
        int rc = ::close(fd);
        fd = -1;
        if (rc != 0) ThrowErrno("cannot write", target);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(target.c_str());
        throw;
    }
}

void ZipUtil::Reader::Stream(int64_t index, std::span<char> buffer,
                             const std::function<void(const char*, size_t)>& sink) {
    Entry entry = Open(index);
    Copy(entry, buffer, sink);
}

std::string ZipUtil::Reader::ReadAll(int64_t index, std::span<char> buffer, uint64_t maxBytes) {
    Entry entry = Open(index);
    auto tooLarge = [&] {
        return ZipError("entry '" + Shown(Name(index)) +
                        "' is larger than the in-memory limit of " + std::to_string(maxBytes) +
                        " bytes");
    };
    // The declared size refuses a bomb before any byte is inflated; the running count covers
    // entries that declare none.
    if ((entry.st.valid & ZIP_STAT_SIZE) && entry.st.size > maxBytes) throw tooLarge();
    std::string out;
    Copy(entry, buffer, [&](const char* p, size_t n) {
        if (n > maxBytes - out.size()) throw tooLarge();
        out.append(p, n);
    });
    return out;
}

void ZipUtil::Reader::Close() {
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
}

// ---- the worker job ----

ZipUtil::ThreadUnZip::ThreadUnZip(std::string zipFile, std::string directory, std::string password)
    : _zipFile(std::move(zipFile)),
      _directory(std::move(directory)),
      _password(std::move(password)) {}

std::shared_ptr<ZipUtil::ThreadUnZip> ZipUtil::ThreadUnZip::Create(std::string zipFile,
                                                                   std::string directory,
                                                                   std::string password) {
    std::shared_ptr<ThreadUnZip> job(
        new ThreadUnZip(std::move(zipFile), std::move(directory), std::move(password)));
    SubmitJob([job] { job->ExecUnZip(); });
    return job;
}

void ZipUtil::ThreadUnZip::ExecUnZip() {
    try {
        Pacing pacing = CurrentPacing();
        std::vector<char> buffer(kBufferSize);
        Reader reader(_zipFile, _password);
        m_unZipCount.store(0, std::memory_order_release);
        m_allZipCount.store(reader.Count(), std::memory_order_release);
        _startTimeStamp = 0;
        for (int64_t i = 0; i < reader.Count(); ++i) {
            if (ThreadPool::JobCancelled()) throw ZipError("unzip stopped: the process exits");
            if (_startTimeStamp == 0) _startTimeStamp = pacing.now();
            std::string name = reader.Name(i);
            // Folders join like files do: a folder given without a trailing "/" must not
            // turn "sub/" into a sibling "foldersub/".
            std::string target = EntryTarget(_directory, name, false);
            if (name.back() == '/') {
                MakeFolder(target);
            } else {
                reader.ExtractFile(i, target, buffer);
                std::memset(buffer.data(), 0, buffer.size());
            }
            m_unZipCount.store(i + 1, std::memory_order_release);
            if (pacing.now() - _startTimeStamp >= kSliceMilliseconds) {
                _startTimeStamp = 0;
                pacing.sleep(kPauseMilliseconds);
            }
        }
        reader.Close();
    } catch (...) {
        m_unZipException = std::current_exception();
    }
    m_execExit.store(true, std::memory_order_release);
}

// ---- the watching routine ----

namespace {
void Report(const ZipUtil::ProgressAction& progressGetter, const ZipUtil::ThreadUnZip& job) {
    if (!progressGetter) return;
    int64_t done = job.UnZipCount();  // first: see ThreadUnZip
    progressGetter(done, job.AllZipCount());
}
}  // namespace

RK_COROUTINE_NO_FUNCTION_CHECK
engine::Routine ZipUtil::UnzipThread(std::string zipFile, std::string directory,
                                     std::string password, ProgressAction progressGetter,
                                     ErrorAction onError) {
    std::shared_ptr<ThreadUnZip> job =
        ThreadUnZip::Create(std::move(zipFile), std::move(directory), std::move(password));
    unzip = job;
    co_await engine::WaitForNextFrame{};
    Report(progressGetter, *job);
    co_await engine::WaitForNextFrame{};
    for (;;) {
        if (job->ExecExit()) {
            std::exception_ptr error = job->UnZipException();
            if (error && onError) onError(error);
            co_return;
        }
        Report(progressGetter, *job);
        co_await engine::WaitForNextFrame{};
    }
}

// ---- the whole-archive readers ----

std::string ZipUtil::Unzip(std::span<const uint8_t> buffer) {
    Reader reader(buffer);
    if (reader.Count() == 0) return {};
    std::vector<char> chunk(kBufferSize);
    std::string bytes = reader.ReadAll(0, chunk, kMaxInMemoryBytes);
    return Utf8Repair(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void ZipUtil::Unzip(const std::string& zipFile, const std::string& directory) {
    Reader reader(zipFile, std::string());
    std::vector<char> buffer(2048);
    for (int64_t i = 0; i < reader.Count(); ++i) {
        std::string name = reader.Name(i);
        std::string target = EntryTarget(directory, name, false);
        if (name.back() == '/') {
            MakeFolder(target);
        } else {
            reader.ExtractFile(i, target, buffer);
        }
    }
    reader.Close();
}

// ---- hooks ----

void ZipUtil::SetSubmit(Submit submit) {
    std::lock_guard lock(TheHooks().lock);
    TheHooks().submit = std::move(submit);
}

void ZipUtil::SetPacing(Pacing pacing) {
    std::lock_guard lock(TheHooks().lock);
    TheHooks().pacing = std::move(pacing);
}

}  // namespace rk
