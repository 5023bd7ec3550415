#include "engine/WholeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace rk::engine {

namespace {

// Room past the expected end, so that the read which finds the end needs no second buffer.
constexpr size_t kProbe = 64 * 1024;
constexpr size_t kStep = 1 << 20;

// Maps in the pages of a large buffer with one call instead of a fault per page (Linux 5.14 on;
// elsewhere the pages fault in as they are written).
void Populate(uint8_t* data, size_t size) {
#ifdef __linux__
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, missing from older headers
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
#else
    (void)data;
    (void)size;
#endif
}

[[noreturn]] void Fail(int error, const char* what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " '" + path + "'");
}

}  // namespace

std::vector<uint8_t> ReadWhole(uint64_t expectedSize, const ReadSome& read, uint64_t trustUpTo) {
    const uint64_t trusted = std::min(expectedSize, trustUpTo);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(trusted) + kProbe);
    if (trusted >= kStep) Populate(out.data(), out.capacity());
    size_t have = 0;
    for (;;) {
        // longer than expected: rare, and the only case that copies what was read
        if (have == out.capacity()) out.reserve(out.capacity() * 2);
        // The buffer is zeroed a step at a time just before the read fills it, while the step
        // is still in the cache: one pass over the memory instead of two.
        out.resize(have + std::min(kStep, out.capacity() - have));
        size_t n = read(std::span<uint8_t>(out.data() + have, out.size() - have));
        out.resize(have + n);
        if (n == 0) break;
        have += n;
    }
    return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(errno, "cannot open", path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(errno, "cannot stat", path);
    if (S_ISDIR(st.st_mode)) throw std::system_error(EISDIR, std::generic_category(), path);
    // The length is what to expect, not a promise: a file may change while it is read, and
    // some (under /proc) report 0.
    uint64_t expected =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return ReadWhole(expected, [&](std::span<uint8_t> into) -> size_t {
        for (;;) {
            ssize_t n = ::read(fd, into.data(), into.size());
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) Fail(errno, "cannot read", path);
        }
    });
}

}  // namespace rk::engine
