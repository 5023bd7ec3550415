#pragma once
// Whole-content reads for every reader of whole files and entries. The size known ahead (a
// file's length, an archive entry's declared size) is read in one go into a buffer made for it
// plus a small probe, so a source that did not change is copied exactly once; one that turns
// out longer is read on into a growing buffer. Any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rk::engine {

// Fills a prefix of `into` and says how many bytes it gave, 0 at the end; fails by throwing.
using ReadSome = std::function<size_t(std::span<uint8_t> into)>;

// Everything `read` gives, for a source expected to hold `expectedSize` bytes. At most
// `trustUpTo` bytes are set aside on the expectation alone (for sizes a source only claims).
std::vector<uint8_t> ReadWhole(uint64_t expectedSize, const ReadSome& read,
                               uint64_t trustUpTo = UINT64_MAX);

// The whole content of the file at `path`. Throws std::system_error naming the path when it
// cannot be opened or read (a folder: EISDIR).
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace rk::engine
