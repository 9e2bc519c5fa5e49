#pragma once
// AVI file records (AVI 1.0 and OpenDML) and the per-stream record shared by
// the AVI writer and reader. All fields little-endian, laid out as in the file.
#include <cstdint>
#include <vector>

#include "Riff.h"

#pragma pack(push, 1)
struct AviMainHeader {
    uint32_t dwMicroSecPerFrame;
    uint32_t dwMaxBytesPerSec;
    uint32_t dwPaddingGranularity;
    uint32_t dwFlags;
    uint32_t dwTotalFrames;
    uint32_t dwInitialFrames;
    uint32_t dwStreams;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwReserved[4];
};

struct AviExtendedHeader {
    uint32_t dwTotalFrames;
    uint8_t reserved[244];
};

struct AviStreamHeader {
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwInitialFrames;
    uint32_t dwScale;
    uint32_t dwRate;
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize;
    int16_t rcFrame[4];  // left, top, right, bottom
};

struct AviSuperIndexHeader {
    uint16_t wLongsPerEntry;
    uint8_t bIndexSubType;
    uint8_t bIndexType;
    uint32_t nEntriesInUse;
    uint32_t dwChunkId;
    uint32_t dwReserved[3];
};

struct AviSuperIndexEntry {
    uint64_t qwOffset;
    uint32_t dwSize;
    uint32_t dwDuration;
};

struct AviStdIndexHeader {
    uint16_t wLongsPerEntry;
    uint8_t bIndexSubType;
    uint8_t bIndexType;
    uint32_t nEntriesInUse;
    uint32_t dwChunkId;
    uint64_t qwBaseOffset;
    uint32_t dwReserved;
};

struct AviStdIndexEntry {
    uint32_t dwOffset;
    uint32_t dwSize;  // bit 31: not a key frame
};

struct AviOldIndexEntry {
    uint32_t ckid;
    uint32_t flags;   // 0x10: key frame
    uint32_t offset;  // from the "movi" list type, or from the file start
    uint32_t size;
};

struct AviBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct AviWaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
};

struct AviWaveFormatExtensible {
    AviWaveFormat format;
    uint16_t cbSize;
    uint16_t wValidBitsPerSample;
    uint32_t dwChannelMask;
    uint8_t subFormat[16];
};
#pragma pack(pop)

static_assert(sizeof(AviMainHeader) == 56);
static_assert(sizeof(AviExtendedHeader) == 248);
static_assert(sizeof(AviStreamHeader) == 56);
static_assert(sizeof(AviSuperIndexHeader) == 24);
static_assert(sizeof(AviSuperIndexEntry) == 16);
static_assert(sizeof(AviStdIndexHeader) == 24);
static_assert(sizeof(AviStdIndexEntry) == 8);
static_assert(sizeof(AviOldIndexEntry) == 16);
static_assert(sizeof(AviBitmapInfoHeader) == 40);
static_assert(sizeof(AviWaveFormat) == 16);
static_assert(sizeof(AviWaveFormatExtensible) == 40);

constexpr uint32_t kAviKeyFrame = 0x10;         // idx1 flag
constexpr uint32_t kAviNotKeyFrame = 0x80000000;  // bit of a standard index entry's size
constexpr uint32_t kAviHasIndex = 0x10;         // main header flag

// One chunk of a stream as an index gives it.
struct AviFrameEntry {
    uint64_t position;     // of the chunk data, after its header
    uint32_t size;
    uint32_t reserved;
    uint64_t bytesBefore;  // sizes of the earlier entries of the same index
    bool key;
};

struct AviStdIndexSegment {
    AviStdIndexHeader header{};
    std::vector<AviStdIndexEntry> entries;
};

struct AviPendingEntry {
    uint64_t dataPosition;
    uint32_t size;
    uint32_t duration;
    uint64_t reserved;
    bool key;
};

struct AviStream {
    uint64_t index = 0;
    AviStreamHeader header{};
    std::vector<uint8_t> format;
    AviSuperIndexHeader superIndexHeader{};
    std::vector<AviSuperIndexEntry> superIndex;
    std::vector<AviStdIndexSegment> stdIndexes;
    bool useOpenDmlIndex = false;
    std::vector<AviFrameEntry> idx1Index;
    std::vector<AviFrameEntry> openDmlIndex;
    int64_t strhDataPosition = -1;
    int64_t indxDataPosition = -1;
    uint64_t indxReserve = 0;
    std::vector<AviPendingEntry> pending;

    // "NNdc" for video, "NNwb" for audio, "NN??" otherwise
    uint32_t chunkId() const;
    // "ixNN"
    uint32_t stdIndexChunkId() const;

    void setupVideo(int32_t width, int32_t height, uint16_t bitCount, uint32_t fourcc, uint32_t rate, uint32_t scale,
                    uint32_t imageSize, const void* extra, uint32_t extraLength);
    void setupAudio(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                    uint32_t channelMask);
    // Turns the pending entries into a standard index segment based at base
    // and adds its super index entry; returns the segment.
    AviStdIndexSegment& addStdIndex(const std::vector<AviPendingEntry>& entries, uint64_t base,
                                    uint64_t indexChunkPosition);
    // Format bytes behind the fixed part: after 40 bytes for video, 18 for
    // audio; all bytes for another type.
    std::vector<uint8_t> formatExtra() const;
};
