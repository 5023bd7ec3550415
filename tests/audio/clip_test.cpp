// Clip lengths from WAV and Ogg Vorbis files, and the files that must be refused.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::AudioClip;
using engine::AudioDecodeError;
using engine::AudioEncoding;
using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits with the low byte first, the byte order RIFF uses. Higher bits are
// dropped, so 0xFFFE becomes FE FF.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// The low half goes first to keep the whole value little-endian: 8000, which is 0x1F40, becomes 40
// 1F 00 00.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
// UINT32_MAX as claimedSize means "write the real body size", so that one value can't itself be
// claimed. Any other value goes into the size field as given, while the bytes written stay those
// of the body.
void PutChunk(Bytes& b, const char* tag, const Bytes& body, uint32_t claimedSize = UINT32_MAX) {
    PutTag(b, tag);
    Put32(b, claimedSize == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimedSize);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the size field, so a
    // 7-byte body is written as size 7 followed by 8 bytes.
    if (body.size() & 1) b.push_back(0);
}

// The defaults describe a good file: one second of 16-bit mono PCM at 8000 Hz. Tests change one
// field to get one fault. The parameter table fills this struct by position, so reordering or
// inserting fields changes the meaning of those rows.
struct WavShape {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t frames = 8000;
    bool extensible = false;
    bool listFirst = false;      // an odd-sized chunk before fmt (padding must be honoured)
    int64_t dataClaimDelta = 0;  // the data chunk claims this many bytes more than it holds
    // Added to the block align field alone. The byte rate and the amount of data still follow the
    // true frame size, so the header contradicts itself in just that place.
    int blockAlignDelta = 0;
};

// Builds the chunks into a body first, because the RIFF header in front needs the body's final
// size.
Bytes MakeWav(const WavShape& s) {
    Bytes fmt;
    Put16(fmt, s.extensible ? 0xFFFE : s.tag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    // Bytes per frame over all channels: 16-bit stereo gives 2 * 2 = 4. The division rounds down,
    // so 12 bits counts as 1 byte, and zero channels give 0 and therefore an empty data chunk.
    uint32_t frameBytes = s.channels * (s.bits / 8u);
    Put32(fmt, s.rate * frameBytes);
    Put16(fmt, static_cast<uint16_t>(frameBytes + s.blockAlignDelta));
    Put16(fmt, s.bits);
    // The extensible form puts 0xFFFE where the format tag normally stands and moves the real tag
    // into the extension. The declared 22 bytes are 2 for valid bits, 4 for the mask and 16 for
    // the GUID.
    if (s.extensible) {
        Put16(fmt, 22);
        Put16(fmt, s.bits);
        Put32(fmt, 0);      // channel mask
        Put16(fmt, s.tag);  // sub-format GUID, first two bytes
        for (int i = 0; i < 14; ++i) fmt.push_back(0);
    }
    // The sample bytes are an arbitrary filler, since the tests look at lengths and formats and
    // not at the sound. Widening before the multiplication keeps large frame counts from wrapping
    // in 32 bits.
    Bytes data(static_cast<size_t>(s.frames) * frameBytes, 0x11);
    Bytes body;
    PutTag(body, "WAVE");
    // The 7-byte body takes 16 bytes in the file: 8 of header, 7 of content and 1 of padding. A
    // reader that ignores the padding looks for "fmt " one byte too early.
    if (s.listFirst) PutChunk(body, "LIST", Bytes(7, 'x'));
    PutChunk(body, "fmt ", fmt);
    PutChunk(body, "data", data, static_cast<uint32_t>(data.size() + s.dataClaimDelta));
    Bytes out;
    PutTag(out, "RIFF");
    // The RIFF size counts what follows the size field, including the WAVE tag. It is the real
    // length even when the data chunk claims more than it holds.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The expected frame count is kept apart from shape.frames, so a row can state a result that
// differs from what the header claims. The what text becomes part of the test name and must be
// unique, with letters, digits and underscores.
struct WavCase {
    const char* what;
    WavShape shape;
    int64_t frames;
    AudioEncoding encoding;
};

class WavLength : public ::testing::TestWithParam<WavCase> {};

// samples() counts frames and not single values, so channels do not enter the length: the stereo
// row has 22050 frames at 44100 Hz and lasts 0.5 s.
TEST_P(WavLength, FramesRateAndChannelsComeFromTheFile) {
    const WavCase& c = GetParam();
    auto clip = AudioClip::Decode("w", MakeWav(c.shape));
    EXPECT_EQ(clip->samples(), c.frames);
    EXPECT_EQ(clip->channels(), c.shape.channels);
    EXPECT_EQ(clip->frequency(), static_cast<int32_t>(c.shape.rate));
    EXPECT_EQ(clip->encoding(), c.encoding);
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.frames) / c.shape.rate);
}

// The shape values are positional: tag, channels, rate, bits, frames, then the optional fields. In
// the last row 100 frames of 2 bytes make 200 real bytes while the chunk claims 5200, and the
// expected count stays at 100.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavLength,
    ::testing::Values(
        WavCase{"pcm8", {1, 1, 8000, 8, 4000}, 4000, AudioEncoding::Pcm},
        WavCase{"pcm16stereo", {1, 2, 44100, 16, 22050}, 22050, AudioEncoding::Pcm},
        WavCase{"pcm24", {1, 1, 48000, 24, 12000}, 12000, AudioEncoding::Pcm},
        WavCase{"pcm32", {1, 2, 16000, 32, 1600}, 1600, AudioEncoding::Pcm},
        WavCase{"float32", {3, 1, 22050, 32, 2205}, 2205, AudioEncoding::Float},
        WavCase{"float64", {3, 2, 8000, 64, 800}, 800, AudioEncoding::Float},
        WavCase{"extensible", {1, 2, 48000, 16, 480, true}, 480, AudioEncoding::Pcm},
        WavCase{"oddChunkBeforeFmt", {1, 1, 8000, 16, 100, false, true}, 100, AudioEncoding::Pcm},
        // An unfinished recording: the data chunk claims more than the file holds.
        WavCase{
            "truncatedData", {1, 1, 8000, 16, 100, false, false, 5000}, 100, AudioEncoding::Pcm}),
    [](const auto& info) { return std::string(info.param.what); });

// Each input must fail with a message that names its own fault, which is why the test catches the
// exception and reads its text instead of using EXPECT_THROW. Any other exception type escapes the
// loop and fails the test.
TEST(WavRefused, BrokenFilesAreDecodeErrorsNamingTheFault) {
    struct Bad {
        Bytes bytes;
        const char* fault;
    };
    WavShape bits12;
    bits12.bits = 12;
    // Tag 3 is IEEE float, which the accepted rows use with 32 and 64 bits. Here it is paired with
    // the default 16.
    WavShape floatBits16;
    floatBits16.tag = 3;
    WavShape alaw;
    alaw.tag = 6;
    // The true frame size is 2 bytes, so the header states a block align of 3.
    WavShape badAlign;
    badAlign.blockAlignDelta = 1;
    WavShape noChannels;
    noChannels.channels = 0;
    // The layout is fixed: 12 bytes of RIFF header, 8 of chunk header and 16 of fmt body, 36 in
    // all. Cutting at 30 leaves 10 of the 16 body bytes, and cutting at 36 ends just before the
    // data tag.
    Bytes header = MakeWav({});
    Bytes cutFmt(header.begin(), header.begin() + 30);  // inside the fmt chunk
    Bytes noData(header.begin(), header.begin() + 36);  // fmt complete, no data chunk
    Bytes noFmt;
    PutTag(noFmt, "RIFF");
    Put32(noFmt, 12);
    PutTag(noFmt, "WAVE");
    PutChunk(noFmt, "data", Bytes(4, 0));
    const std::vector<Bad> cases = {
        {MakeWav(bits12), "12 bits"},
        {MakeWav(floatBits16), "float with 16 bits"},
        {MakeWav(alaw), "format tag 6"},
        {MakeWav(badAlign), "block align"},
        {MakeWav(noChannels), "no channels"},
        {cutFmt, "fmt chunk is cut short"},
        {noData, "no data chunk"},
        {noFmt, "no fmt chunk"},
        {Bytes{'R', 'I', 'F', 'F', 0, 0}, "no RIFF WAVE header"},
        {Bytes{'M', 'T', 'h', 'd', 0, 0}, "not a WAV or Ogg Vorbis file"},
        {Bytes{}, "not a WAV or Ogg Vorbis file"},
    };
    // A file that is accepted adds a failure without ending the loop, so one run reports all the
    // faults that went unnoticed.
    for (const Bad& b : cases) {
        try {
            AudioClip::Decode("bad", b.bytes);
            ADD_FAILURE() << "accepted: " << b.fault;
        } catch (const AudioDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(b.fault), std::string::npos)
                << e.what() << " lacks " << b.fault;
        }
    }
}

// Encodes `frames` frames of a tone with libvorbisenc.
Bytes MakeOgg(int channels, long rate, long frames) {
    // The libvorbis objects build on each other: info first, then the analysis state, then the
    // block. They are cleared the other way round at the end.
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.1f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    Bytes out;
    ogg_page og;
    // Writes whatever page og holds at that moment, so it must run right after a successful flush
    // or pageout and before the next one overwrites og.
    auto writePage = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // The three header packets must come first and in this order: identification, comment,
    // codebooks. They are flushed before any audio goes in, because Vorbis requires audio to begin
    // on a fresh page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og)) writePage();

    long done = 0;
    bool eos = false;
    // Ends when a page carrying the end-of-stream mark has been written, not when the input runs
    // out, because the encoder still holds back audio at that point.
    while (!eos) {
        // Feeds at most 1024 frames a turn: 11025 frames go in as ten times 1024 and then 785. The
        // next turn gives 0 and takes the branch that closes the input.
        long n = std::min(1024L, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    buf[ch][i] = 0.3f * std::sin(static_cast<float>(done + i) * 0.05f);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            // Writing zero frames tells the encoder that the input is over. It then marks the last
            // packet and sets its end position to the true length, so that 333 frames don't get
            // rounded up to a whole block.
            vorbis_analysis_wrote(&vd, 0);
        }
        // One write may yield no block or several, since the encoder waits for enough look-ahead.
        // Both this loop and the packet loop inside must be drained before more input is given.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // pageout hands over a page once it is full, or the remaining short one after the
                // end-of-stream packet.
                while (ogg_stream_pageout(&os, &og)) {
                    writePage();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The block is cleared before the analysis state it came from, and the info last, because the
    // others refer to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The 333-frame case is shorter than a single 1024-frame write, so a length counted in whole
// blocks would show up there.
TEST(OggLength, TheStreamsFrameCountAndFormat) {
    struct Case {
        int channels;
        long rate;
        long frames;
    };
    for (const Case& c : {Case{1, 22050, 11025}, Case{2, 44100, 44100}, Case{1, 8000, 333}}) {
        auto clip = AudioClip::Decode("o", MakeOgg(c.channels, c.rate, c.frames));
        EXPECT_EQ(clip->samples(), c.frames) << c.rate;
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->encoding(), AudioEncoding::Vorbis);
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.frames) / c.rate);
    }
}

TEST(OggLength, CutOrForeignStreamsAreDecodeErrors) {
    Bytes ogg = MakeOgg(1, 8000, 800);
    // The first page takes 58 bytes: 27 of header, 1 segment entry and the 30-byte identification
    // packet. Forty bytes end inside that packet.
    Bytes headOnly(ogg.begin(), ogg.begin() + 40);  // inside the first page
    Bytes foreign = ogg;
    // Damage the identification packet's "vorbis" signature inside the first page.
    auto at = std::search(foreign.begin(), foreign.end(), "vorbis", "vorbis" + 6);
    // Stops the test before the write below could go through the end iterator. The page checksum
    // is left as it was, so the test asks just for the error type and not for a particular
    // message.
    ASSERT_NE(at, foreign.end());
    *at = 'X';
    for (const Bytes& b : {headOnly, foreign}) {
        EXPECT_THROW(AudioClip::Decode("bad", b), AudioDecodeError);
    }
}

// Writes `rate` into the identification header on the first page and fixes the page's CRC, so
// only the rate is wrong.
Bytes WithHeaderRate(Bytes ogg, uint32_t rate) {
    auto at = std::search(ogg.begin(), ogg.end(), "\x01vorbis", "\x01vorbis" + 7);
    EXPECT_NE(at, ogg.end());
    // The offset is 1 + 6 + 4 + 1 = 12. With the packet starting at byte 28 of the file, the rate
    // is in bytes 40 to 43, low byte first.
    size_t field = static_cast<size_t>(at - ogg.begin()) + 12;  // type, "vorbis", version, channels
    for (int i = 0; i < 4; ++i) ogg[field + i] = static_cast<uint8_t>(rate >> (8 * i));
    // The page points straight into ogg's own bytes, so the new checksum lands in the vector that
    // is returned. The vector must not be resized in between.
    ogg_page page;
    page.header = ogg.data();
    // Byte 26 holds the number of segment entries that follow the fixed 27 bytes. The body length
    // is the sum of those entries.
    page.header_len = 27 + ogg[26];
    page.body = ogg.data() + page.header_len;
    page.body_len = 0;
    for (int i = 0; i < ogg[26]; ++i) page.body_len += ogg[27 + i];
    // Without a matching checksum libogg would drop the page, and the file would be refused for
    // that reason instead of its rate.
    ogg_page_checksum_set(&page);
    return ogg;
}

// The first check patches in the rate the file already had, which shows that the patching does no
// harm and that later refusals come from the rate. As signed 32-bit numbers the two bad rates
// would read as -2147483648 and -1.
TEST(OggLength, AHeaderRateBeyondTheClipsRangeIsRefused) {
    Bytes ogg = MakeOgg(1, 8000, 800);
    EXPECT_EQ(AudioClip::Decode("ok", WithHeaderRate(ogg, 8000))->frequency(), 8000)
        << "the patch alone keeps the file good";
    for (uint32_t rate : {0x80000000u, 0xffffffffu}) {
        try {
            auto clip = AudioClip::Decode("bad", WithHeaderRate(ogg, rate));
            ADD_FAILURE() << rate << " read as frequency " << clip->frequency();
        } catch (const AudioDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("bad stream format"), std::string::npos)
                << e.what();
        }
    }
}

// The clip's name is the file name without directory and extension. The default shape has 8000
// frames at 8000 Hz, hence the length of 1 s.
TEST(ClipFile, LoadFileNamesTheClipAfterTheFileAndReportsThePathOnFailure) {
    TempDir dir;
    Bytes wav = MakeWav({});
    WriteFile(dir.Path() / "coin_drop.wav", std::string(wav.begin(), wav.end()));
    auto clip = AudioClip::LoadFile(dir.Path() / "coin_drop.wav");
    EXPECT_EQ(clip->name(), "coin_drop");
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);

    WriteFile(dir.Path() / "junk.ogg", "not audio");
    try {
        AudioClip::LoadFile(dir.Path() / "junk.ogg");
        ADD_FAILURE() << "junk accepted";
    } catch (const AudioDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("junk.ogg"), std::string::npos) << e.what();
    }
    // A file that can't be found gives the same exception type as one that can't be decoded, so
    // callers need one handler.
    EXPECT_THROW(AudioClip::LoadFile(dir.Path() / "missing.wav"), AudioDecodeError);
}

// 24000 frames at 48000 Hz last 0.5 s, whatever the channel count. Zero samples are allowed and
// give length 0, while a negative count, no channels or no frequency is an invalid argument rather
// than a decode error.
TEST(ClipInMemory, LengthIsSamplesOverFrequencyAndBadShapesAreRefused) {
    auto clip = AudioClip::Create("made", 24000, 2, 48000);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(AudioClip::Create("empty", 0, 1, 8000)->length(), 0.0f);
    EXPECT_THROW(AudioClip::Create("x", -1, 1, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", 10, 0, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", 10, 1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace rk::test
