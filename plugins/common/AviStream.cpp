/*
 * Fills in one stream's records for writing and names its chunks. setupVideo and setupAudio set
 * the stream header and build the format bytes that AviWriter stores in the file. addStdIndex
 * later turns the entries of one finished segment into index records, labelled with the stream's
 * chunkId. Nothing here touches a file, so the caller supplies the positions.
 */
#include "AviStream.h"

#include <cstring>

namespace {
// The tens digit sits in the low byte and so comes first in a little-endian file: 12 gives the
// bytes '1', '2'. Only the last two decimal digits count, so 100 gives "00".
uint32_t Digits(uint64_t index) { return uint32_t('0' + (index / 10) % 10) | uint32_t('0' + index % 10) << 8; }
} // namespace

uint32_t AviStream::chunkId() const {
    uint32_t suffix;
    if (header.fccType == FourCC("vids"))
        suffix = uint32_t('d') | uint32_t('c') << 8;
    else if (header.fccType == FourCC("auds"))
        suffix = uint32_t('w') | uint32_t('b') << 8;
    else
        suffix = uint32_t('?') | uint32_t('?') << 8;
    return Digits(index) | suffix << 16;
}

uint32_t AviStream::stdIndexChunkId() const { return uint32_t('i') | uint32_t('x') << 8 | Digits(index) << 16; }

// biSize counts the extra bytes as well as the 40 fixed ones. A negative height keeps its sign in
// the format, while rcFrame gets the magnitude, negated in 64 bits because -INT32_MIN does not fit
// in 32.
void AviStream::setupVideo(int32_t width, int32_t height, uint16_t bitCount, uint32_t fourcc, uint32_t rate,
                           uint32_t scale, uint32_t imageSize, const void* extra, uint32_t extraLength) {
    header.fccType = FourCC("vids");
    header.fccHandler = fourcc;
    header.dwScale = scale;
    header.dwRate = rate;
    header.dwQuality = 10000;
    header.dwSampleSize = 0;
    header.rcFrame[0] = 0;
    header.rcFrame[1] = 0;
    header.rcFrame[2] = int16_t(width < 0 ? -int64_t(width) : width);
    header.rcFrame[3] = int16_t(height < 0 ? -int64_t(height) : height);
    AviBitmapInfoHeader bih{};
    bih.biSize = 40 + extraLength;
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = bitCount;
    bih.biCompression = fourcc;
    bih.biSizeImage = imageSize;
    format.assign(sizeof bih + extraLength, 0);
    std::memcpy(format.data(), &bih, sizeof bih);
    if (extraLength)
        std::memcpy(format.data() + sizeof bih, extra, extraLength);
}

void AviStream::setupAudio(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                           uint32_t channelMask) {
    // Samples take whole bytes: 20 bits need 3, so a stereo block has 6. At 48000 Hz dwRate is
    // then 288000 and dwScale 6, whose quotient is the sample rate again.
    uint32_t bytes = (uint32_t(bitsPerSample) + 7) / 8;
    uint32_t blockAlign = channels * bytes;
    header.fccType = FourCC("auds");
    header.fccHandler = 0;
    header.dwScale = blockAlign;
    header.dwRate = sampleRate * blockAlign;
    header.dwSampleSize = blockAlign;
    header.dwQuality = 10000;
    AviWaveFormat wf{};
    wf.wFormatTag = formatTag;
    wf.nChannels = channels;
    wf.nSamplesPerSec = sampleRate;
    wf.nAvgBytesPerSec = sampleRate * blockAlign;
    wf.nBlockAlign = uint16_t(blockAlign);
    wf.wBitsPerSample = uint16_t(8 * bytes);
    // The plain form is kept for mono without a mask and stereo with mask 3, in whole bytes and,
    // for tag 1, up to 16 bits. Stereo with mask 0 goes the extensible way.
    bool extensible = channels > 2 || (channels == 1 && channelMask != 0) || (channels == 2 && channelMask != 3) ||
                      bitsPerSample % 8 != 0 || (formatTag == 1 && bitsPerSample > 16);
    if (!extensible) {
        format.assign(sizeof wf, 0);
        std::memcpy(format.data(), &wf, sizeof wf);
        return;
    }
    AviWaveFormatExtensible ext{};
    ext.format = wf;
    ext.format.wFormatTag = 0xFFFE;
    ext.cbSize = 22;
    ext.wValidBitsPerSample = bitsPerSample;
    ext.dwChannelMask = channelMask;
    static const uint8_t base[16] = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(ext.subFormat, base, 16);
    // The real tag moves here, low byte first, since wFormatTag now only announces the extensible
    // form.
    ext.subFormat[0] = uint8_t(formatTag);
    ext.subFormat[1] = uint8_t(formatTag >> 8);
    format.assign(sizeof ext, 0);
    std::memcpy(format.data(), &ext, sizeof ext);
}

AviStdIndexSegment& AviStream::addStdIndex(const std::vector<AviPendingEntry>& entries, uint64_t base,
                                           uint64_t indexChunkPosition) {
    AviStdIndexSegment& seg = stdIndexes.emplace_back();
    seg.header.wLongsPerEntry = 2;
    seg.header.bIndexSubType = 0;
    seg.header.bIndexType = 1;
    seg.header.nEntriesInUse = 0;
    seg.header.dwChunkId = chunkId();
    seg.header.qwBaseOffset = base;
    seg.header.dwReserved = 0;
    seg.entries.reserve(entries.size());
    uint64_t duration = 0;
    for (const AviPendingEntry& e : entries) {
        // Offsets are 32 bits wide, so the data must start at or after base and less than 4 GiB
        // from it.
        seg.entries.push_back({uint32_t(e.dataPosition - base), e.size | (e.key ? 0 : kAviNotKeyFrame)});
        ++seg.header.nEntriesInUse;
        duration += e.duration;
    }
    // dwSize covers the whole index chunk: 8 bytes of chunk header, 24 of index header and 8 per
    // entry, so 10 entries give 112.
    superIndex.push_back({indexChunkPosition, uint32_t(8 * entries.size() + 32), uint32_t(duration)});
    ++superIndexHeader.nEntriesInUse;
    return seg;
}

std::vector<uint8_t> AviStream::formatExtra() const {
    size_t fixed = 0;
    if (header.fccType == FourCC("vids"))
        fixed = 40;
    else if (header.fccType == FourCC("auds"))
        fixed = 18;
    if (format.size() <= fixed)
        return {};
    return std::vector<uint8_t>(format.begin() + std::ptrdiff_t(fixed), format.end());
}
