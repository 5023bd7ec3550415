#include "Bspatch.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace rk::native {

namespace {

constexpr char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kChunk = 64 * 1024;

// bsdiff's integers: 8 bytes little-endian magnitude, the top bit of the last byte the sign.
int64_t ReadOff(const uint8_t* p) {
    uint64_t y = p[7] & 0x7f;
    for (int i = 6; i >= 0; --i) y = (y << 8) | p[i];
    const int64_t v = static_cast<int64_t>(y);
    return (p[7] & 0x80) ? -v : v;
}

// One bzip2 block of the patch, read as an exact number of bytes at a time.
class BlockReader {
public:
    BlockReader(const uint8_t* data, size_t size) {
        std::memset(&m_stream, 0, sizeof(m_stream));
        m_inited = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK;
        m_ok = m_inited;
        m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        m_stream.avail_in = static_cast<unsigned>(size);
    }
    // Ended even after a failure: the decoder's buffers are held until then.
    ~BlockReader() {
        if (m_inited) BZ2_bzDecompressEnd(&m_stream);
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Fills exactly `n` bytes or fails: a block that ends early or is damaged is a corrupt patch.
    bool Read(uint8_t* out, size_t n) {
        if (!m_ok) return false;
        while (n > 0) {
            if (m_ended) return false;
            const unsigned want = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
            m_stream.next_out = reinterpret_cast<char*>(out);
            m_stream.avail_out = want;
            const int rc = BZ2_bzDecompress(&m_stream);
            const size_t got = want - m_stream.avail_out;
            out += got;
            n -= got;
            if (rc == BZ_STREAM_END) {
                m_ended = true;
            } else if (rc != BZ_OK) {
                m_ok = false;
                return false;
            } else if (got == 0 && m_stream.avail_in == 0) {
                return false;  // input ran out before the stream's end
            }
        }
        return true;
    }

    // The block must end here, cleanly: its checksum is verified at the stream's end, and data
    // left over means the patch does not describe this output.
    bool Finish() {
        if (!m_ok) return false;
        while (!m_ended) {
            uint8_t extra;
            m_stream.next_out = reinterpret_cast<char*>(&extra);
            m_stream.avail_out = 1;
            const int rc = BZ2_bzDecompress(&m_stream);
            if (m_stream.avail_out == 0) return false;
            if (rc == BZ_STREAM_END) {
                m_ended = true;
            } else if (rc != BZ_OK || m_stream.avail_in == 0) {
                return false;
            }
        }
        return true;
    }

private:
    bz_stream m_stream;
    bool m_inited = false;
    bool m_ok = false;
    bool m_ended = false;
};

bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // On a 32-bit device a file of 4 GiB or more would not fit the buffer's size.
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
    return true;
}

// Written beside the target, then renamed over it: the target is either the whole new file or
// untouched.
bool WriteFile(const char* path, const std::vector<uint8_t>& data) {
    const std::string part = std::string(path) + ".patching";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return false;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(part.c_str(), path) == 0;
    if (!ok) std::remove(part.c_str());
    return ok;
}

}  // namespace

namespace {

PatchResult ApplyInto(std::span<const uint8_t> oldData, std::span<const uint8_t> patch,
                      std::vector<uint8_t>& out, int64_t maxNewSize) {
    if (patch.size() < kHeaderSize || std::memcmp(patch.data(), kMagic, sizeof(kMagic)) != 0)
        return PatchResult::Corrupt;
    const int64_t ctrlLen = ReadOff(patch.data() + 8);
    const int64_t diffLen = ReadOff(patch.data() + 16);
    const int64_t newSize = ReadOff(patch.data() + 24);
    const uint64_t body = patch.size() - kHeaderSize;
    if (ctrlLen < 0 || diffLen < 0 || newSize < 0) return PatchResult::Corrupt;
    if (static_cast<uint64_t>(ctrlLen) > body ||
        static_cast<uint64_t>(diffLen) > body - static_cast<uint64_t>(ctrlLen))
        return PatchResult::Corrupt;
    if (newSize > maxNewSize) return PatchResult::TooLarge;

    const uint8_t* base = patch.data() + kHeaderSize;
    BlockReader ctrl(base, static_cast<size_t>(ctrlLen));
    BlockReader diff(base + ctrlLen, static_cast<size_t>(diffLen));
    BlockReader extra(base + ctrlLen + diffLen, static_cast<size_t>(body - ctrlLen - diffLen));

    const int64_t oldSize = static_cast<int64_t>(oldData.size());
    // The output grows with the data that really arrives, so a patch that claims a huge size
    // but carries little costs little memory.
    out.reserve(static_cast<size_t>(std::min<int64_t>(newSize, 16 * 1024 * 1024)));
    int64_t newPos = 0;
    int64_t oldPos = 0;
    uint8_t buf[24];
    try {
        while (newPos < newSize) {
            if (!ctrl.Read(buf, sizeof(buf))) return PatchResult::Corrupt;
            const int64_t add = ReadOff(buf);
            const int64_t copy = ReadOff(buf + 8);
            const int64_t seek = ReadOff(buf + 16);
            if (add < 0 || copy < 0 || add > newSize - newPos) return PatchResult::Corrupt;

            // Difference bytes, added to the old bytes at the same offset where those exist.
            for (int64_t done = 0; done < add;) {
                const size_t n = static_cast<size_t>(std::min<int64_t>(add - done, kChunk));
                const size_t at = out.size();
                out.resize(at + n);
                if (!diff.Read(out.data() + at, n)) return PatchResult::Corrupt;
                // Only the part of this chunk that lies over the old file gets its bytes added:
                // chunk indices [first, last) map to old offsets inside [0, oldSize).
                const int64_t start = oldPos + done;
                const int64_t first = std::clamp<int64_t>(-start, 0, static_cast<int64_t>(n));
                const int64_t last =
                    std::clamp<int64_t>(oldSize - start, first, static_cast<int64_t>(n));
                if (first < last) {
                    uint8_t* dst = out.data() + at;
                    const uint8_t* src = oldData.data() + (start + first);
                    for (int64_t i = first; i < last; ++i) dst[i] += src[i - first];
                }
                done += static_cast<int64_t>(n);
            }
            newPos += add;
            oldPos += add;  // |oldPos| stays within the sum of checked lengths and seeks

            if (copy > newSize - newPos) return PatchResult::Corrupt;
            for (int64_t done = 0; done < copy;) {
                const size_t n = static_cast<size_t>(std::min<int64_t>(copy - done, kChunk));
                const size_t at = out.size();
                out.resize(at + n);
                if (!extra.Read(out.data() + at, n)) return PatchResult::Corrupt;
                done += static_cast<int64_t>(n);
            }
            newPos += copy;

            // A seek that would overflow the old position cannot be a real patch.
            if ((seek > 0 && oldPos > INT64_MAX / 2 - seek) ||
                (seek < 0 && oldPos < INT64_MIN / 2 - seek))
                return PatchResult::Corrupt;
            oldPos += seek;
        }
    } catch (const std::bad_alloc&) {
        return PatchResult::TooLarge;
    }
    if (!ctrl.Finish() || !diff.Finish() || !extra.Finish()) return PatchResult::Corrupt;
    return PatchResult::Ok;
}

}  // namespace

PatchResult ApplyPatch(std::span<const uint8_t> oldData, std::span<const uint8_t> patch,
                       std::vector<uint8_t>& out, int64_t maxNewSize) {
    out.clear();
    const PatchResult r = ApplyInto(oldData, patch, out, maxNewSize);
    if (r != PatchResult::Ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return r;
}

int RunBspatch(int argc, const char* const* argv) {
    if (argc != 4 || !argv || !argv[1] || !argv[2] || !argv[3])
        return static_cast<int>(PatchResult::Usage);
    std::vector<uint8_t> oldData;
    std::vector<uint8_t> patch;
    if (!ReadFile(argv[1], oldData) || !ReadFile(argv[3], patch))
        return static_cast<int>(PatchResult::ReadFailed);
    std::vector<uint8_t> out;
    const PatchResult r = ApplyPatch(oldData, patch, out);
    if (r != PatchResult::Ok) return static_cast<int>(r);
    if (!WriteFile(argv[2], out)) return static_cast<int>(PatchResult::WriteFailed);
    return 0;
}

}  // namespace rk::native
