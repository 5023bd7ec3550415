// The peer of `reelpack encrypt` / `decrypt` as a whole process: libmcrypt's rijndael-256, ECB,
// PKCS7 padding, the key given as its 32 key bytes. Reads the file with one read of its size
// into a fresh buffer, works in place, writes the result.
//   mcrypt_cipher enc|dec KEY32 IN OUT
#include <fcntl.h>
#include <mcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Carries one file through a single buffer: ReadAll fills it, main pads and encrypts it or
// decrypts it and strips the padding, all in place, and WriteAll stores the result. The output is
// opened only after the padding check has passed, so a rejected decrypt leaves an existing output
// file as it was. Wrong arguments exit with 2, a later step that is seen to fail with 1.
bool ReadAll(const char* path, std::vector<unsigned char>& out, size_t extra) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    out.resize(static_cast<size_t>(st.st_size) + extra);
    size_t have = 0;
    while (have < static_cast<size_t>(st.st_size)) {
        ssize_t n = ::read(fd, out.data() + have, static_cast<size_t>(st.st_size) - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(have);
    return have == static_cast<size_t>(st.st_size);
}

bool WriteAll(const char* path, const unsigned char* data, size_t size) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strlen(argv[2]) != 32) {
        std::fprintf(stderr, "usage: mcrypt_cipher enc|dec KEY32 IN OUT\n");
        return 2;
    }
    const bool enc = std::string(argv[1]) == "enc";
    std::vector<unsigned char> buf;
    // The 32 spare bytes stay as capacity after ReadAll shrinks the buffer, so adding the padding
    // needs no second allocation.
    if (!ReadAll(argv[3], buf, enc ? 32 : 0)) return 1;
    MCRYPT td = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr,
                                   const_cast<char*>("ecb"), nullptr);
    if (td == MCRYPT_FAILED || mcrypt_generic_init(td, argv[2], 32, nullptr) < 0) return 1;
    size_t size = buf.size();
    if (enc) {
        // Always 1 to 32 bytes: a size of 100 gets 28 and becomes 128, while 64 gets a whole block
        // of 32, so that decryption always finds a padding length in the last byte.
        const size_t pad = 32 - size % 32;
        buf.resize(size + pad, static_cast<unsigned char>(pad));
        size += pad;
        mcrypt_generic(td, buf.data(), static_cast<int>(size));
    } else {
        if (size == 0 || size % 32) return 1;
        mdecrypt_generic(td, buf.data(), static_cast<int>(size));
        const size_t pad = buf[size - 1];
        if (pad == 0 || pad > 32) return 1;
        for (size_t i = size - pad; i < size; ++i)
            if (buf[i] != pad) return 1;
        size -= pad;
    }
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    return WriteAll(argv[4], buf.data(), size) ? 0 : 1;
}
