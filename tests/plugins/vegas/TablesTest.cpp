// Format tables, their lookups, the audio format records and the frame
// rates of stream headers.
#include <gtest/gtest.h>

#include <cstring>

#include "FileReader.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "Riff.h"
#include "VegasAudio.h"
#include "VegasFormats.h"

namespace {

using namespace vegas;

// The tables are filled as a side effect of GetClassObject, so a test that reads FormatInfos or
// CodecInfos has to call this first. The factory itself is not needed and is released at once.
// Calling it again is harmless, because the tables are built a single time per process.
void Init() {
    void* out = nullptr;
    GetClassObject(FilterClassId, IID_SfUnknown, &out);
    static_cast<SfUnknown*>(out)->Release();
}

TEST(VegasTables, ProbeKeepsEveryFormatInOrder) {
    Init();
    ASSERT_EQ(FormatInfos.rows.size(), 10u);
    // This is the list before probing. Equal ids at equal positions mean that the probe neither
    // dropped nor reordered a row.
    std::vector<CodecInfo> all = AllCodecInfos();
    ASSERT_EQ(CodecInfos.rows.size(), 17u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(CodecInfos.rows[i].id, all[i].id);
    EXPECT_EQ(CodecInfos.Lookup_by_fcc(FourCC("Z0Y0")).id, 123);
    EXPECT_EQ(CodecInfos.Lookup_by_zepType(104).readFormat, ZEPHLANE_FORMAT_UYVY);
}

TEST(VegasTables, LookupMisses) {
    Init();
    try {
        CodecInfos.Lookup_by_fcc(FourCC("ABCD"));
        // Reached when the lookup returns instead of throwing; a miss must never yield a row.
        FAIL();
    } catch (const std::runtime_error& e) {
        // The code is printed as a number and as text. 'A' is 0x41 and sits in the lowest byte, so
        // "ABCD" reads backwards as 44434241.
        EXPECT_STREQ(e.what(), "CodecInfos::Lookup_by_fcc(): codec info not found: 44434241 [ABCD]");
    }
    try {
        CodecInfos.Lookup_by_zepType(122);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Infos::Lookup_by_zepType(): format info not found: ") + FormatIdName(122));
    }
    try {
        FormatInfos.Lookup(0, 24, false);
        FAIL();
    } catch (const std::runtime_error& e) {
        // Bytes of the code that are zero appear as [0], one bracket for each byte, inside the
        // outer pair.
        EXPECT_STREQ(e.what(), "FormatInfos::Lookup(): format info not found: fcc: 0 [[0][0][0][0]], bits: 24, isAlpha: 0");
    }
}

TEST(VegasTables, FormatLookup) {
    Init();
    struct Case {
        uint32_t fourcc;
        uint16_t bits;
        bool alpha;
        int32_t id;
    } cases[] = {
        {FourCC("SFDB"), 128, true, 52}, {FourCC("SFDB"), 64, false, 53}, {0, 32, true, 2},
        {0, 32, false, 1},               {FourCC("UYVY"), 99, false, 5},
    };
    // For code 0 at 32 bits the alpha flag picks the row, 2 with alpha and 1 without. UYVY is
    // found even with 99 bits, so its code is enough and the bit count is not compared.
    for (const Case& c : cases)
        EXPECT_EQ(FormatInfos.Lookup(c.fourcc, c.bits, c.alpha).id, c.id) << c.bits;
}

TEST(VegasTables, FrameRates) {
    struct Case {
        uint32_t rate, scale, num, den;
    } cases[] = {
        {2997, 100, 30000, 1001}, {25, 1, 25, 1}, {50000, 2000, 25, 1}, {0, 1, 30, 1},
        {30, 0, 30, 1},           {24000, 1001, 24000, 1001}, {15, 2, 15, 2},
    };
    // 2997/100 is 29.97 and is snapped to the exact 30000/1001, while 50000/2000 is just divided
    // by its common factor 2000 to give 25/1. A zero rate or a zero scale falls back to 30/1, so
    // the results can be divided without a check.
    for (const Case& c : cases) {
        uint32_t n = 0, d = 0;
        ReduceFrameRate(c.rate, c.scale, n, d);
        EXPECT_EQ(n, c.num) << c.rate << "/" << c.scale;
        EXPECT_EQ(d, c.den) << c.rate << "/" << c.scale;
    }
}

TEST(VegasTables, FillAudioFormat) {
    struct Case {
        uint16_t tag;
        uint32_t rate;
        uint16_t bits, channels;
        uint32_t type, align, bps, flags;
    } cases[] = {
        {1, 48000, 24, 2, 18, 6, 288000, 0},
        {1, 44100, 20, 2, 18, 6, 264600, 0},
        {3, 48000, 32, 1, 32, 4, 192000, 0},
        {2, 22050, 4, 1, 0, 0, 0, kSfAudioTagBits},
    };
    // Samples take whole bytes: 20 bits round up to 3, so two channels give an alignment of 6 and
    // 44100 * 6 = 264600 bytes per second, with the same sample type as 24 bits. Tag 2 has no
    // sample type, so the sizes stay 0 and the flag marks the record as carrying the tag.
    for (const Case& c : cases) {
        SfAudioFormatRecord r;
        EXPECT_EQ(FillAudioFormat(r, c.tag, c.rate, c.bits, c.channels), c.align);
        EXPECT_EQ(r.size, 32u);
        EXPECT_EQ(r.sampleType, c.type);
        EXPECT_EQ(r.blockAlign, c.align);
        EXPECT_EQ(r.bytesPerSecond, c.bps);
        EXPECT_EQ(r.flags, c.flags);
    }
}

AviWaveFormatExtensible Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t valid = 0, uint32_t mask = 0,
                             uint16_t subTag = 1) {
    AviWaveFormatExtensible h{};
    h.format.wFormatTag = tag;
    h.format.nChannels = channels;
    h.format.nSamplesPerSec = 48000;
    h.format.wBitsPerSample = bits;
    // This rounds down: two channels of 20 bits give 5, not the 6 expected in the record. The
    // conversion therefore has to work out its own alignment, and the match cannot depend on this
    // field.
    h.format.nBlockAlign = uint16_t(channels * bits / 8);
    h.format.nAvgBytesPerSec = 48000u * h.format.nBlockAlign;
    if (tag == 0xFFFE) {
        static const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        // The 22 bytes after the base format are the valid bits (2), the channel mask (4) and the
        // sub-format (16).
        h.cbSize = 22;
        h.wValidBitsPerSample = valid;
        h.dwChannelMask = mask;
        // Just the low byte of the tag is stored and the second stays 0, so subTag has to be below
        // 256.
        h.subFormat[0] = uint8_t(subTag);
        std::memcpy(h.subFormat + 2, tail, 14);
    }
    return h;
}

TEST(VegasTables, WaveHeadersToRecords) {
    struct Case {
        AviWaveFormatExtensible h;
        uint32_t type, align, flags, mask;
        bool matches;  // the header it came from
    } cases[] = {
        {Wave(0xFFFE, 2, 32, 24, 3), 48, 8, kSfAudioMask, 3, true},
        {Wave(0xFFFE, 2, 32, 32, 3), 19, 8, kSfAudioMask, 3, true},
        {Wave(1, 2, 20), 18, 6, 0, 0, true},
        {Wave(3, 2, 64), 33, 16, 0, 0, true},
        // the record names the sub-format's tag, the header its own
        {Wave(0xFFFE, 6, 24, 24, 0x3F, 7), 0, 18, kSfAudioMask | kSfAudioTagBits, 0x3F, false},
    };
    // The first two rows differ in valid bits alone, 24 against 32, and that changes the type from
    // 48 to 19; the alignment stays 8 because it follows the 32-bit container. In the last row the
    // type is unknown, yet the alignment is still 6 * 3 = 18, unlike FillAudioFormat, which leaves
    // 0 for an unknown tag.
    for (const Case& c : cases) {
        SfAudioFormatRecord r;
        WaveToAudioFormatRecord(r, c.h);
        EXPECT_EQ(r.sampleType, c.type) << c.h.format.wFormatTag;
        EXPECT_EQ(r.blockAlign, c.align) << c.h.format.wFormatTag;
        EXPECT_EQ(r.flags, c.flags) << c.h.format.wFormatTag;
        EXPECT_EQ(r.channelMask, c.mask);
        EXPECT_EQ(AudioFormatMatches(r, c.h), c.matches);
    }
    // a mask of 0 stands for every channel
    SfAudioFormatRecord r;
    FillAudioFormat(r, 1, 48000, 16, 2);
    EXPECT_TRUE(AudioFormatMatches(r, Wave(0xFFFE, 2, 16, 16, 3)));
    // Mask 5 also names two channels but is refused: a record without a mask matches the first two
    // positions, mask 3, and not just any pair.
    EXPECT_FALSE(AudioFormatMatches(r, Wave(0xFFFE, 2, 16, 16, 5)));
    EXPECT_FALSE(AudioFormatMatches(r, Wave(1, 1, 16)));
    EXPECT_FALSE(AudioFormatMatches(r, Wave(1, 2, 24)));
    struct Code {
        uint32_t code;
        uint16_t tag, bits;
    } codes[] = {{16, 1, 8}, {19, 1, 32}, {33, 3, 64}, {48, 0xFE00, 32}, {49, 0xFE01, 8}, {65, 0xFE02, 24}, {128, 0, 0}};
    // These two functions must agree on each code. 128 is outside the known ones and gives 0 for
    // both, not an error.
    for (const Code& c : codes) {
        EXPECT_EQ(HostSampleTypeToWaveTag(c.code), c.tag) << c.code;
        EXPECT_EQ(HostSampleTypeBits(c.code), c.bits) << c.code;
    }
    EXPECT_EQ(WaveToHostSampleType(0xFE03, 24), 129u);
    // 12 bits are not rounded up to 16 here; a depth without a code of its own gives 0.
    EXPECT_EQ(WaveToHostSampleType(1, 12), 0u);
}

TEST(VegasTables, Texts) {
    // The fields are tag, channels, rate, bytes per second, block alignment and bits. The summary
    // does not depend on the 0 for bytes per second, nor on the alignment, which stays at 18 when
    // the channels and bits change below.
    AviWaveFormat w{1, 6, 44100, 0, 18, 24};
    EXPECT_EQ(AudioSummaryText(w), u"44100 Hz, 24 Bit, 6 channels");
    w.nChannels = 2;
    w.wBitsPerSample = 16;
    w.nSamplesPerSec = 48000;
    EXPECT_EQ(AudioSummaryText(w), u"48000 Hz, 16 Bit, Stereo");
    // One and two channels have words of their own; six are written as a number.
    EXPECT_EQ(ChannelsText(1), u"Mono");
    SfBitmapInfoHeader b{};
    b.biWidth = 1920;
    b.biHeight = 1080;
    b.biBitCount = 24;
    EXPECT_EQ(VideoSummaryText(b), u"1920x1080x24");
    EXPECT_EQ(IntToText(-42), u"-42");
}

} // namespace
