// RIFF WAVE reader: the "fmt " and "data" chunks, bounds-checked against the buffer. Only the
// format and the frame count are taken; samples stay in the file.
#include <cstring>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace rk::engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Little-endian, read byte by byte, so p needs no alignment and the host's byte order does not
// matter. The caller checks the bounds.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift: 0x80 or more shifted by 24 would not fit in a signed
    // int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

}  // namespace

// Walks the chunks to collect the format and the data size, then checks the format and divides the
// size by the bytes per frame. A failed check throws AudioDecodeError.
std::shared_ptr<AudioClip> DecodeWav(std::string name, std::span<const uint8_t> bytes) {
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        throw AudioDecodeError("WAV: no RIFF WAVE header");

    std::optional<Format> fmt;
    // Optional rather than starting at 0, so an empty data chunk gives a clip of 0 frames while a
    // missing one is an error.
    std::optional<uint64_t> dataBytes;
    size_t pos = 12;
    // Chunks are walked over the bytes actually present; the RIFF size is not trusted (streamed
    // files often carry 0 or 0xFFFFFFFF there).
    while (pos + 8 <= size) {
        const uint8_t* chunk = b + pos;
        // Held in 64 bits so that adding a size near 0xFFFFFFFF to the position cannot wrap where
        // size_t has 32.
        uint64_t chunkSize = U32(chunk + 4);
        uint64_t bodyStart = pos + 8;
        // Cannot go below zero: the loop condition has made sure that the 8 header bytes are
        // there.
        uint64_t available = size - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available)
                throw AudioDecodeError("WAV: fmt chunk is cut short");
            const uint8_t* f = b + bodyStart;
            Format out;
            out.tag = U16(f);
            out.channels = U16(f + 2);
            out.rate = U32(f + 4);
            out.blockAlign = U16(f + 12);
            out.bits = U16(f + 14);
            if (out.tag == kFormatExtensible) {
                // The sub-format GUID starts with the plain format tag.
                if (chunkSize < 40)
                    throw AudioDecodeError("WAV: extensible fmt chunk is cut short");
                // Only the tag is replaced; bits keeps the container size from offset 14, which
                // the block align check needs.
                out.tag = U16(f + 24);
            }
            fmt = out;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk longer than the file (an unfinished recording) counts what is there.
            dataBytes = chunkSize < available ? chunkSize : available;
            // If data comes before fmt, the walk goes on to find the format; once both are known,
            // later chunks do not matter.
            if (fmt) break;
        }
        if (chunkSize > available) break;
        // A 5-byte chunk at 12 has its body at 20 and the next header at 26, not 25. Landing past
        // the end just stops the loop.
        pos = static_cast<size_t>(bodyStart + chunkSize + (chunkSize & 1));  // even padding
    }
    if (!fmt) throw AudioDecodeError("WAV: no fmt chunk");
    if (!dataBytes) throw AudioDecodeError("WAV: no data chunk");

    AudioEncoding encoding;
    if (fmt->tag == kFormatPcm) {
        if (fmt->bits != 8 && fmt->bits != 16 && fmt->bits != 24 && fmt->bits != 32)
            throw AudioDecodeError("WAV: PCM with " + std::to_string(fmt->bits) +
                                   " bits per sample");
        encoding = AudioEncoding::Pcm;
    } else if (fmt->tag == kFormatFloat) {
        if (fmt->bits != 32 && fmt->bits != 64)
            throw AudioDecodeError("WAV: float with " + std::to_string(fmt->bits) +
                                   " bits per sample");
        encoding = AudioEncoding::Float;
    } else {
        throw AudioDecodeError("WAV: unsupported format tag " + std::to_string(fmt->tag));
    }
    if (fmt->channels == 0) throw AudioDecodeError("WAV: no channels");
    if (fmt->rate == 0 || fmt->rate > 0x7fffffffu) throw AudioDecodeError("WAV: bad sample rate");
    // Never 0 here, so the division below is defined: channels is at least 1 and bits at least 8.
    // Stereo at 16 bits gives 2 * 2 = 4.
    const uint32_t frameBytes = static_cast<uint32_t>(fmt->channels) * (fmt->bits / 8);
    if (fmt->blockAlign != frameBytes)
        throw AudioDecodeError("WAV: block align " + std::to_string(fmt->blockAlign) +
                               " does not match " + std::to_string(frameBytes));
    // A partial last frame is dropped: 10 bytes at 4 per frame count as 2 frames.
    const int64_t frames = static_cast<int64_t>(*dataBytes / frameBytes);
    return std::make_shared<AudioClip>(std::move(name), frames, fmt->channels,
                                       static_cast<int32_t>(fmt->rate), encoding, fmt->bits);
}

}  // namespace rk::engine
