/*
 * Translates sound formats between WAVE descriptions and the host's audio records, and tests
 * whether a record and a header agree. One table maps a wave tag and bit depth to a host sample
 * type code, with 0 for a pair it does not list. A record without a code carries kSfAudioTagBits
 * and the tag and depth themselves. HeaderSampleType reads the code of a header for both the
 * conversion and the comparison, so the two cannot differ on it.
 */
#include "VegasAudio.h"

#include <cstring>

namespace vegas {

namespace {
// Bytes 2 to 15 of a subformat GUID whose first two bytes are a plain wave tag; with another tail
// those two bytes are not read as a tag for the code.
constexpr uint8_t kWaveGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool WaveSubFormat(const AviWaveFormatExtensible& h) { return std::memcmp(h.subFormat + 2, kWaveGuidTail, 14) == 0; }

uint16_t SubFormatTag(const AviWaveFormatExtensible& h) { return uint16_t(h.subFormat[0] | h.subFormat[1] << 8); }

uint32_t HeaderSampleType(const AviWaveFormatExtensible& h) {
    if (h.format.wFormatTag == 0xFFFE) {
        if (!WaveSubFormat(h))
            return 0;
        uint32_t code = WaveToHostSampleType(SubFormatTag(h), h.format.wBitsPerSample);
        // 24 valid bits in a 32-bit container need a code of their own: tag 1 with 32 bits looks
        // up as 19, and wValidBitsPerSample of 24 turns that into 48.
        if (code == 19 && h.wValidBitsPerSample == 24)
            code = 48;
        return code;
    }
    return WaveToHostSampleType(h.format.wFormatTag, h.format.wBitsPerSample);
}
} // namespace

uint32_t WaveToHostSampleType(uint32_t tag, uint32_t bits) {
    struct Row {
        uint32_t tag, bits, code;
    };
    static constexpr Row rows[] = {
        {1, 8, 16},       {1, 16, 17},      {0xFE01, 16, 17}, {1, 20, 18},      {1, 24, 18},      {0xFE01, 20, 18},
        {0xFE01, 24, 18}, {1, 32, 19},      {0xFE01, 32, 19}, {0xFE01, 8, 49},  {3, 32, 32},      {3, 64, 33},
        {0xFE00, 24, 48}, {0xFE00, 32, 48}, {0xFE02, 8, 16},  {0xFE02, 16, 64}, {0xFE02, 24, 65}, {0xFE02, 32, 66},
        {0xFE03, 16, 128}, {0xFE03, 24, 129},
    };
    for (const Row& r : rows)
        if (r.tag == tag && r.bits == bits)
            return r.code;
    return 0;
}

// Several tag and depth pairs share a code, so this is no exact inverse: 0xFE01 with 16 bits
// becomes 17, and 17 comes back as tag 1.
uint16_t HostSampleTypeToWaveTag(uint32_t code) {
    if (code >= 16 && code <= 19)
        return 1;
    if (code == 32 || code == 33)
        return 3;
    if (code == 48)
        return 0xFE00;
    if (code == 49)
        return 0xFE01;
    if (code >= 64 && code <= 66)
        return 0xFE02;
    return 0;
}

uint16_t HostSampleTypeBits(uint32_t code) {
    switch (code) {
    case 16: case 49: return 8;
    case 17: case 64: return 16;
    case 18: case 65: return 24;
    case 19: case 32: case 48: case 66: return 32;
    case 33: return 64;
    default: return 0;
    }
}

uint32_t FillAudioFormat(SfAudioFormatRecord& r, uint16_t tag, uint32_t sampleRate, uint16_t bits, uint16_t channels) {
    std::memset(&r, 0, sizeof r);
    r.size = 32;
    // 20-bit PCM takes whole bytes, so it counts as 24 before the align is computed. Stereo at
    // 48000 gives 24 * 2 / 8 = 6 bytes a frame and 288000 bytes a second.
    if (tag == 1 && bits == 20)
        bits = 24;
    r.sampleType = WaveToHostSampleType(tag, bits);
    if (r.sampleType == 0) {
        r.flags |= kSfAudioTagBits;
        r.waveTag = tag;
        r.bitsPerSample = bits;
    }
    r.sampleRate = sampleRate;
    r.channels = channels;
    uint32_t align = uint32_t(bits) * channels / 8;
    r.blockAlign = uint16_t(align);
    r.bytesPerSecond = uint32_t(uint64_t(sampleRate) * align);
    return align;
}

void WaveToAudioFormatRecord(SfAudioFormatRecord& r, const AviWaveFormatExtensible& h) {
    std::memset(&r, 0, sizeof r);
    r.size = 32;
    r.sampleRate = h.format.nSamplesPerSec;
    r.channels = h.format.nChannels;
    r.blockAlign = h.format.nBlockAlign;
    r.bytesPerSecond = h.format.nAvgBytesPerSec;
    r.sampleType = HeaderSampleType(h);
    // For plain PCM the header's block align is replaced by one computed from whole bytes a
    // sample, 20 bits counting as 3 bytes; other tags keep the header's value.
    if (h.format.wFormatTag == 1) {
        uint32_t bits = h.format.wBitsPerSample == 20 ? 24 : h.format.wBitsPerSample;
        r.blockAlign = uint16_t(h.format.nChannels * (bits / 8));
    }
    if (h.format.wFormatTag == 0xFFFE) {
        r.flags |= kSfAudioMask;
        r.channelMask = h.dwChannelMask;
    }
    if (r.sampleType == 0) {
        r.flags |= kSfAudioTagBits;
        if (h.format.wFormatTag == 0xFFFE)
            r.waveTag = h.cbSize >= 22 && WaveSubFormat(h) ? SubFormatTag(h) : 0;
        else
            r.waveTag = h.format.wFormatTag;
        r.bitsPerSample = h.format.wBitsPerSample;
    }
}

bool AudioFormatMatches(const SfAudioFormatRecord& r, const AviWaveFormatExtensible& h) {
    if (r.sampleRate != h.format.nSamplesPerSec || r.channels != h.format.nChannels)
        return false;
    bool tagBits = (r.flags & kSfAudioTagBits) != 0;
    if (tagBits) {
        if (r.waveTag != h.format.wFormatTag || r.bytesPerSecond != h.format.nAvgBytesPerSec ||
            r.bitsPerSample != h.format.wBitsPerSample)
            return false;
    } else if (HeaderSampleType(h) != r.sampleType) {
        return false;
    }
    // A mask of 0 stands for the first channels in order, so a stereo header without a mask equals
    // a record with mask 3. Shifting a 32-bit value by 32 is undefined, hence the separate case.
    uint32_t all = r.channels >= 32 ? 0xFFFFFFFFu : (1u << r.channels) - 1;
    uint32_t headerMask = h.format.wFormatTag == 0xFFFE ? h.dwChannelMask : 0;
    uint32_t recordMask = r.channelMask;
    if ((headerMask ? headerMask : all) != (recordMask ? recordMask : all))
        return false;
    if (tagBits) {
        // An extensible header has 22 extension bytes of its own. Anything beyond them, or any
        // extension of a plain header, is codec data that tag and depth do not describe, so it
        // rules out a match.
        int32_t extra = h.format.wFormatTag == 0xFFFE ? int32_t(h.cbSize) - 22 : h.cbSize;
        if (extra != 0)
            return false;
    }
    return true;
}

} // namespace vegas
