// Ogg Vorbis through libvorbisfile, reading from memory. The length is the stream's total PCM
// frame count, found by seeking, without decoding the audio.
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>

#include "engine/audio/AudioClip.h"

namespace rk::engine {

namespace {

// A cursor over the caller's buffer, which it borrows, so the bytes must outlive the decoder
// handle. The callbacks keep pos within 0..size, so size - pos cannot wrap.
struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Follows fread: the count returned is in items, and 0 means the end. With 10 bytes left, a
// request for 4096 items of 1 byte copies 10 and returns 10.
size_t ReadMem(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    size_t want = size * nmemb;
    size_t left = s->size - s->pos;
    size_t n = want < left ? want : left;
    std::memcpy(ptr, s->data + s->pos, n);
    s->pos += n;
    return n / size;
}

// Follows fseek: 0 on success, -1 on refusal with pos left where it was. A target equal to size is
// allowed, because libvorbisfile seeks to the end to find the length. An unknown whence gives base
// -1 and is refused.
int SeekMem(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->pos)
                       : whence == SEEK_END ? static_cast<ogg_int64_t>(s->size)
                                            : -1;
    if (base < 0) return -1;
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(s->size)) return -1;
    s->pos = static_cast<size_t>(target);
    return 0;
}

long TellMem(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->pos);
}

const char* OpenError(int code) {
    switch (code) {
        case OV_EREAD:
            return "read error";
        case OV_ENOTVORBIS:
            return "not Vorbis data";
        case OV_EVERSION:
            return "Vorbis version mismatch";
        case OV_EBADHEADER:
            return "bad Vorbis header";
        case OV_EFAULT:
            return "decoder fault";
        default:
            return "cannot open the stream";
    }
}

}  // namespace

std::shared_ptr<AudioClip> DecodeOggVorbis(std::string name, std::span<const uint8_t> bytes) {
    MemoryStream stream{bytes.data(), bytes.size(), 0};
    // There is no close callback: the buffer belongs to the caller, so ov_clear only has its own
    // state to release.
    ov_callbacks callbacks{ReadMem, SeekMem, nullptr, TellMem};
    OggVorbis_File vf;
    int rc = ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks);
    if (rc != 0) throw AudioDecodeError(std::string("Ogg Vorbis: ") + OpenError(rc));
    // Declared only after a successful open, as libvorbisfile cleans up after a failed one itself.
    // From here on, every throw and the return free the decoder state.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};

    vorbis_info* info = ov_info(&vf, -1);
    // The header's rate is an unsigned 32-bit field: one past the clip's int range would turn
    // into a negative frequency.
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 0x7fffffffL)
        throw AudioDecodeError("Ogg Vorbis: bad stream format");
    // The -1 asks for the sum over all links of a chained stream, so the total only makes sense if
    // the loop below finds one format throughout.
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    if (frames < 0) throw AudioDecodeError("Ogg Vorbis: the stream length cannot be read");
    // Chained streams of different rates have no single length in frames of one rate.
    for (int link = 1; link < ov_streams(&vf); ++link) {
        vorbis_info* li = ov_info(&vf, link);
        if (!li || li->rate != info->rate || li->channels != info->channels)
            throw AudioDecodeError("Ogg Vorbis: chained streams change format");
    }
    // The last 0 stands where the WAV reader passes bits per sample: Vorbis has no fixed sample
    // width.
    return std::make_shared<AudioClip>(std::move(name), static_cast<int64_t>(frames),
                                       info->channels, static_cast<int32_t>(info->rate),
                                       AudioEncoding::Vorbis, 0);
}

}  // namespace rk::engine
