// Clips decoded from arbitrary file bytes (WAV and Ogg Vorbis): either a clip with a sane shape
// or an AudioDecodeError, never a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto clip = rk::engine::AudioClip::Decode("fuzz", std::span<const uint8_t>(data, size));
        if (clip->channels() < 1 || clip->frequency() < 1 || clip->samples() < 0) std::abort();
    } catch (const rk::engine::AudioDecodeError&) {
    }
    return 0;
}
