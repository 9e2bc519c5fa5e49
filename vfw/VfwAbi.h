/*
 * Fixes the numbers and record layouts that the driver shares with the Video Compression Manager,
 * so names here are free but field order, widths and values are not. Message parameters arrive as
 * pointer-sized integers, which the dispatcher turns into pointers to these records. Handlers
 * answer through the same integer type with a result code or a byte count.
 */
#pragma once
// The Video Compression Manager's records, messages and results as the
// driver sees them. Our own declarations, laid out like the system's, so the
// message handlers build and are tested on any platform; the Win32 entry
// checks every offset against the system headers.
#include <cstddef>
#include <cstdint>

namespace vfw {

using Lparam = intptr_t;
using Lresult = intptr_t;

// The first character lands in the lowest byte, so 'v','i','d','c' gives 0x63646976 and reads
// "vidc" in little-endian memory. The uint8_t casts keep a negative char from spreading sign bits
// over the other bytes.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t FourCCBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kFccVidc = MakeFourCC('v', 'i', 'd', 'c');
constexpr uint32_t kFccGeneric = MakeFourCC('Z', 'P', 'L', 'N');
constexpr uint32_t kFccDib = MakeFourCC('D', 'I', 'B', ' ');

struct BitmapInfoHeader {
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
static_assert(sizeof(BitmapInfoHeader) == 40);
constexpr uint32_t kBitmapHeaderSize = 40;

// dwError is pointer-sized: after five 4-byte fields it sits at offset 20 in a 32-bit build and,
// with padding, at 24 in a 64-bit one.
struct IcOpen {
    uint32_t dwSize;
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwVersion;
    uint32_t dwFlags;
    Lresult dwError;
    void* pV1Reserved;
    void* pV2Reserved;
    uint32_t dnDevNode;
};

struct IcInfo {
    uint32_t dwSize;
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint32_t dwVersion;
    uint32_t dwVersionICM;
    char16_t szName[16];
    char16_t szDescription[128];
    char16_t szDriver[128];
};
// Six 4-byte fields make 24 bytes and 272 two-byte characters make 544, 568 in all; char16_t keeps
// this true where wchar_t is wider.
static_assert(sizeof(IcInfo) == 568);

// The application owns every buffer named here. lpckid and lpdwFlags are optional outputs; the
// compressor tests them before writing.
struct IcCompress {
    uint32_t dwFlags;
    BitmapInfoHeader* lpbiOutput;
    void* lpOutput;
    BitmapInfoHeader* lpbiInput;
    void* lpInput;
    uint32_t* lpckid;
    uint32_t* lpdwFlags;
    int32_t lFrameNum;
    uint32_t dwFrameSize;
    uint32_t dwQuality;
    BitmapInfoHeader* lpbiPrev;
    void* lpPrev;
};

struct IcDecompress {
    uint32_t dwFlags;
    BitmapInfoHeader* lpbiInput;
    void* lpInput;
    BitmapInfoHeader* lpbiOutput;
    void* lpOutput;
    uint32_t ckid;
};

// results
constexpr Lresult kIcerrOk = 0;
// Errors are negative, so a handler can return a positive byte count and an error through one
// Lresult.
constexpr Lresult kIcerrUnsupported = -1;
constexpr Lresult kIcerrBadFormat = -2;
constexpr Lresult kIcerrMemory = -3;
constexpr Lresult kIcerrInternal = -4;
constexpr Lresult kIcerrBadParam = -6;
constexpr Lresult kIcerrBadSize = -7;

// messages
enum Message : uint32_t {
    kDrvLoad = 1,
    kDrvEnable = 2,
    kDrvOpen = 3,
    kDrvClose = 4,
    kDrvDisable = 5,
    kDrvFree = 6,
    kDrvConfigure = 7,
    kDrvQueryconfigure = 8,
    kDrvInstall = 9,
    kDrvRemove = 10,
    // Start of the codec's own message range; the dispatcher hands unknown codes below it to the
    // default driver procedure and refuses unknown ones from here up.
    kIcmUser = 0x4000,
    kIcmCompressGetFormat = 0x4004,
    kIcmCompressGetSize = 0x4005,
    kIcmCompressQuery = 0x4006,
    kIcmCompressBegin = 0x4007,
    kIcmCompress = 0x4008,
    kIcmCompressEnd = 0x4009,
    kIcmDecompressGetFormat = 0x400A,
    kIcmDecompressQuery = 0x400B,
    kIcmDecompressBegin = 0x400C,
    kIcmDecompress = 0x400D,
    kIcmDecompressEnd = 0x400E,
    kIcmDecompressGetPalette = 0x401E,
    kIcmGetstate = 0x5000,
    kIcmSetstate = 0x5001,
    kIcmGetinfo = 0x5002,
    kIcmConfigure = 0x500A,
    kIcmAbout = 0x500B,
    kIcmGetdefaultquality = 0x501E,
};

constexpr uint32_t kAviifKeyframe = 0x10;
// In little-endian memory these bytes read "dcdc", the chunk id reported for each compressed
// frame.
constexpr uint32_t kCkidDcdc = 0x63646364;
constexpr uint32_t kIcDecompressNullFrame = 0x10000000;

} // namespace vfw
