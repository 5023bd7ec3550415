/*
 * Makes audio clips from given numbers, from bytes in memory or from a file. LoadFile reads the
 * file and hands it to Decode, which picks a decoder by the leading bytes. Unreadable files and
 * decoding failures both reach the caller of LoadFile as AudioDecodeError with the path in the
 * text.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/WholeFile.h"

namespace rk::engine {

// Stores the values unchecked; Create does the range checks. A frequency of 0 would make length()
// divide by zero.
AudioClip::AudioClip(std::string name, int64_t samples, int32_t channels, int32_t frequency,
                     AudioEncoding encoding, int32_t bits)
    : m_name(std::move(name)),
      m_samples(samples),
      m_channels(channels),
      m_frequency(frequency),
      m_encoding(encoding),
      m_bits(bits) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int64_t lengthSamples,
                                             int32_t channels, int32_t frequency) {
    if (lengthSamples < 0) throw std::invalid_argument("AudioClip: negative length");
    if (channels < 1) throw std::invalid_argument("AudioClip: channels must be 1 or more");
    if (frequency < 1) throw std::invalid_argument("AudioClip: frequency must be 1 or more");
    return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency,
                                       AudioEncoding::None, 0);
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes) {
    auto starts = [&](const char* magic) {
        // The size test comes first so that memcmp does not read past a shorter input.
        return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
    };
    if (starts("RIFF")) return DecodeWav(std::move(name), bytes);
    if (starts("OggS")) return DecodeOggVorbis(std::move(name), bytes);
    throw AudioDecodeError("not a WAV or Ogg Vorbis file");
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path.string());
    } catch (const std::system_error&) {
        throw AudioDecodeError("cannot open " + path.string());
    }
    try {
        // stem() drops only the last extension: "hit.wav" gives "hit" and "a.b.ogg" gives "a.b".
        return Decode(path.stem().string(), bytes);
    } catch (const AudioDecodeError& e) {
        throw AudioDecodeError(path.string() + ": " + e.what());
    }
}

}  // namespace rk::engine
