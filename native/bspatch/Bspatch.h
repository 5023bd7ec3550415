#pragma once
// Applies bsdiff 4 patches ("BSDIFF40" header, three bzip2 blocks: control, difference, extra).
// Every length and offset in the patch is checked against the data actually present, so a
// damaged patch ends in an error code, never in a read or write outside the buffers. Any thread;
// no shared state.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rk::native {

enum class PatchResult : int {
    Ok = 0,
    Usage = 1,        // wrong argument vector
    ReadFailed = 2,   // the old file or the patch could not be read
    Corrupt = 3,      // the patch is damaged or does not fit the old file
    WriteFailed = 4,  // the new file could not be written
    TooLarge = 5,     // the new file would exceed the size limit given
};

// The largest new file the patcher builds. The header's size is checked against it before any
// work: a few hundred bytes of bzip2 can claim and carry gigabytes of zeros.
inline constexpr int64_t kMaxNewFileSize = int64_t{1} << 30;

// Builds the new file's bytes from `oldData` and `patch` into `out` (emptied first). `maxNewSize`
// bounds the size the patch may claim for the new file.
PatchResult ApplyPatch(std::span<const uint8_t> oldData, std::span<const uint8_t> patch,
                       std::vector<uint8_t>& out, int64_t maxNewSize = kMaxNewFileSize);

// The bspatch command: argv = {program, old file, new file, patch file, null}. Writes the new
// file only when the whole patch applied, through a file beside it that is renamed into place, so
// a failed write leaves no partial file and the new path may be the old file itself.
int RunBspatch(int argc, const char* const* argv);

}  // namespace rk::native
