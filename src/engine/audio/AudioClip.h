#pragma once
// A sound asset: its name, channel count, sample rate and length. Clips are plain objects shared
// between the players that use them and Lua's collector (std::shared_ptr). Only the format and
// the length are kept: the null output device needs no samples.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace rk::engine {

// A file that is not a WAV or Ogg Vorbis stream we can read; what() says why.
class AudioDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class AudioEncoding : int { None = 0, Pcm = 1, Float = 2, Vorbis = 3 };

class AudioClip {
public:
    // A clip made in memory: lengthSamples frames of `channels` channels at `frequency` Hz.
    // Throws std::invalid_argument for a negative length or a channel count / rate below 1.
    static std::shared_ptr<AudioClip> Create(std::string name, int64_t lengthSamples,
                                             int32_t channels, int32_t frequency);
    // Decodes a WAV (PCM 8/16/24/32-bit, 32/64-bit float) or Ogg Vorbis file held in memory,
    // chosen by its first bytes. Throws AudioDecodeError.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> bytes);
    // Decode of a file's bytes; the name is the file name without its extension.
    static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& path);

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int32_t channels() const { return m_channels; }
    int32_t frequency() const { return m_frequency; }
    int64_t samples() const { return m_samples; }  // per channel
    // Seconds: samples / frequency.
    float length() const {
        return static_cast<float>(static_cast<double>(m_samples) / m_frequency);
    }
    AudioEncoding encoding() const { return m_encoding; }
    int32_t bitsPerSample() const { return m_bits; }  // 0 for Vorbis

    AudioClip(std::string name, int64_t samples, int32_t channels, int32_t frequency,
              AudioEncoding encoding, int32_t bits);

private:
    std::string m_name;
    int64_t m_samples;
    int32_t m_channels;
    int32_t m_frequency;
    AudioEncoding m_encoding;
    int32_t m_bits;
};

// The decoders behind Decode, for tests and tools.
std::shared_ptr<AudioClip> DecodeWav(std::string name, std::span<const uint8_t> bytes);
std::shared_ptr<AudioClip> DecodeOggVorbis(std::string name, std::span<const uint8_t> bytes);

}  // namespace rk::engine
