// Premiere Pro host ABI as the Zephlane importer and exporter use it: entries,
// selectors, records, suites and the host's published values, declared in our
// own words after the published Win64 layouts. The host's records are packed
// to 1 byte (no padding; pointers and 64-bit fields may sit at any offset);
// records and suite tables hold every field up to the end the host sizes.
// Fields of packed records are read and written by value: a reference or a
// pointer to one may be unaligned.
#ifndef ZEPHLANE_PREMIERE_HOST_H
#define ZEPHLANE_PREMIERE_HOST_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Describes the binary contract between the host and the plug-ins. The host calls an entry with a
// selector number and pointers to records; the plug-in reads the inputs, fills the outputs and
// returns a code from the matching result enum. Private data pointers in the records carry the
// plug-in's own object from one call to the next. Host services come as tables of function
// pointers, requested by name and version from the basic suite. Both sides are built separately,
// so a field added, removed, reordered or resized shifts everything behind it and breaks the
// exchange.
#define PR_EXPORT extern "C" __declspec(dllexport)
#else
// C linkage keeps the entry's name unmangled so that it can be looked up by its plain name, and
// default visibility exports it even when the build hides symbols.
#define PR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Basic types

using prInt32 = int32_t;
using prUInt32 = uint32_t;
using prInt64 = int64_t;
using PrTime = int64_t;           // host ticks
using prUTF16Char = char16_t;     // host texts are UTF-16
using PrPixelFormat = int32_t;    // four characters, first one in the lowest byte
using PrAudioSampleType = int32_t;
using PrAudioChannelLabel = int32_t;
using prSuiteError = int32_t;
using prBool = int32_t;
using PrMemoryPtr = char*;
// Declared but not defined here, so a frame can be handled only by pointer and its contents are
// reached through the PPix suite's functions.
struct PrPPix;                    // the host's frame record, opaque
using PPixHand = PrPPix**;
using imFileRef = void*;          // the file's system handle; all bits set when none

#pragma pack(push, 1)

// A Windows RECT.
struct prRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A host string, opaque to plug-ins.
struct PrSDKString {
    // Two 64-bit words reserve 16 bytes, which keeps the fields after a PrSDKString in the records
    // at their proper offsets.
    int64_t opaque[2];
};

struct prPluginID {
    // A GUID written as text takes 36 characters, and the last byte holds the terminating zero.
    char mGUID[37];
};

#pragma pack(pop)

// For 'b', 'g', 'r', 'a' the bytes 62, 67, 72 and 61 (hex) give 0x61726762, which lies in
// little-endian memory as the text "bgra". PrFourCC packs the other way round, so the two are not
// interchangeable.
constexpr PrPixelFormat PrMakePixelFormat(char a, char b, char c, char d) {
    // Each char passes through uint8_t first, since a negative char would otherwise spread its
    // sign bits over the other three bytes. The shifts are done unsigned for the same reason.
    return int32_t(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                   uint32_t(uint8_t(d)) << 24);
}

// A four-character code with the first character in the most significant byte.
constexpr uint32_t PrFourCC(char a, char b, char c, char d) {
    // 'A', 'V', 'I', 'V' gives 0x41564956, the file type OpenFile8 stores.
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// ---------------------------------------------------------------------------
// Pixel formats (the host's values)

enum : PrPixelFormat {
    // Letter case is part of the value: bgra, Bgra and BGra are the 8-bit, 16-bit and 32-bit float
    // codes of the same layout. Comparing or printing them without regard to case would merge
    // different formats.
    PrPixelFormat_BGRA_4444_8u = PrMakePixelFormat('b', 'g', 'r', 'a'),
    PrPixelFormat_VUYA_4444_8u = PrMakePixelFormat('v', 'u', 'y', 'a'),
    PrPixelFormat_VUYA_4444_8u_709 = PrMakePixelFormat('V', 'U', 'Y', 'A'),
    PrPixelFormat_ARGB_4444_8u = PrMakePixelFormat('a', 'r', 'g', 'b'),
    PrPixelFormat_BGRX_4444_8u = PrMakePixelFormat('b', 'g', 'r', 'x'),
    PrPixelFormat_VUYX_4444_8u = PrMakePixelFormat('v', 'u', 'y', 'x'),
    // The 709 codes follow no single pattern: VUYA changes to capitals, while VUYX and VUYP
    // replace the last letters. A 709 code therefore has to be looked up, not derived from its 601
    // partner.
    PrPixelFormat_VUYX_4444_8u_709 = PrMakePixelFormat('v', 'u', 'x', '7'),
    PrPixelFormat_XRGB_4444_8u = PrMakePixelFormat('x', 'r', 'g', 'b'),
    PrPixelFormat_BGRP_4444_8u = PrMakePixelFormat('b', 'g', 'r', 'p'),
    PrPixelFormat_VUYP_4444_8u = PrMakePixelFormat('v', 'u', 'y', 'p'),
    PrPixelFormat_VUYP_4444_8u_709 = PrMakePixelFormat('v', 'u', 'p', '7'),
    PrPixelFormat_PRGB_4444_8u = PrMakePixelFormat('p', 'r', 'g', 'b'),
    PrPixelFormat_BGRA_4444_16u = PrMakePixelFormat('B', 'g', 'r', 'a'),
    PrPixelFormat_VUYA_4444_16u = PrMakePixelFormat('V', 'u', 'y', 'a'),
    PrPixelFormat_ARGB_4444_16u = PrMakePixelFormat('A', 'r', 'g', 'b'),
    PrPixelFormat_BGRX_4444_16u = PrMakePixelFormat('B', 'g', 'r', 'x'),
    PrPixelFormat_XRGB_4444_16u = PrMakePixelFormat('X', 'r', 'g', 'b'),
    PrPixelFormat_BGRP_4444_16u = PrMakePixelFormat('B', 'g', 'r', 'p'),
    PrPixelFormat_PRGB_4444_16u = PrMakePixelFormat('P', 'r', 'g', 'b'),
    PrPixelFormat_BGRA_4444_32f = PrMakePixelFormat('B', 'G', 'r', 'a'),
    PrPixelFormat_VUYA_4444_32f = PrMakePixelFormat('V', 'U', 'y', 'a'),
    // Differs from the 8-bit 709 code VUYA only in the case of its first and last letters.
    PrPixelFormat_VUYA_4444_32f_709 = PrMakePixelFormat('v', 'U', 'Y', 'a'),
    PrPixelFormat_ARGB_4444_32f = PrMakePixelFormat('A', 'R', 'g', 'b'),
    PrPixelFormat_BGRX_4444_32f = PrMakePixelFormat('B', 'G', 'r', 'x'),
    PrPixelFormat_VUYX_4444_32f = PrMakePixelFormat('V', 'U', 'y', 'x'),
    PrPixelFormat_VUYX_4444_32f_709 = PrMakePixelFormat('V', 'U', 'x', '7'),
    PrPixelFormat_XRGB_4444_32f = PrMakePixelFormat('X', 'R', 'g', 'b'),
    PrPixelFormat_BGRP_4444_32f = PrMakePixelFormat('B', 'G', 'r', 'p'),
    PrPixelFormat_VUYP_4444_32f = PrMakePixelFormat('V', 'U', 'y', 'p'),
    PrPixelFormat_VUYP_4444_32f_709 = PrMakePixelFormat('V', 'U', 'p', '7'),
    PrPixelFormat_PRGB_4444_32f = PrMakePixelFormat('P', 'R', 'g', 'b'),
    PrPixelFormat_RGB_444_10u = PrMakePixelFormat('R', 'G', 'B', '1'),
    // In the packed 4:2:2 formats the last character separates the colour matrices: yuy2 is 601
    // and yuy3 is 709, as uyvy and uyv7 or v210 and v211 are below.
    PrPixelFormat_YUYV_422_8u_601 = PrMakePixelFormat('y', 'u', 'y', '2'),
    PrPixelFormat_YUYV_422_8u_709 = PrMakePixelFormat('y', 'u', 'y', '3'),
    PrPixelFormat_UYVY_422_8u_601 = PrMakePixelFormat('u', 'y', 'v', 'y'),
    PrPixelFormat_UYVY_422_8u_709 = PrMakePixelFormat('u', 'y', 'v', '7'),
    PrPixelFormat_V210_422_10u_601 = PrMakePixelFormat('v', '2', '1', '0'),
    PrPixelFormat_V210_422_10u_709 = PrMakePixelFormat('v', '2', '1', '1'),
    PrPixelFormat_UYVY_422_32f_601 = PrMakePixelFormat('U', 'Y', 'v', 'y'),
    PrPixelFormat_UYVY_422_32f_709 = PrMakePixelFormat('U', 'Y', 'v', '7'),
    PrPixelFormat_BGRA_4444_32f_Linear = PrMakePixelFormat('B', 'G', 'a', 'L'),
    PrPixelFormat_BGRP_4444_32f_Linear = PrMakePixelFormat('B', 'G', 'p', 'L'),
    PrPixelFormat_BGRX_4444_32f_Linear = PrMakePixelFormat('B', 'G', 'x', 'L'),
    PrPixelFormat_ARGB_4444_32f_Linear = PrMakePixelFormat('A', 'R', 'g', 'L'),
    PrPixelFormat_PRGB_4444_32f_Linear = PrMakePixelFormat('P', 'R', 'g', 'L'),
    PrPixelFormat_XRGB_4444_32f_Linear = PrMakePixelFormat('X', 'R', 'g', 'L'),
    // In the planar 4:2:0 codes the first letter is y for MPEG2 and Y for MPEG4, and the third
    // character is 1 for frame or i for field pictures. The last is 2 for 601, f for 601 full
    // range, 7 for 709 and F for 709 full range. So Yvi7 is an MPEG4 field picture in 709.
    PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601 = PrMakePixelFormat('y', 'v', '1', '2'),
    PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601 = PrMakePixelFormat('y', 'v', 'i', '2'),
    PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601_FullRange = PrMakePixelFormat('y', 'v', '1', 'f'),
    PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601_FullRange = PrMakePixelFormat('y', 'v', 'i', 'f'),
    PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709 = PrMakePixelFormat('y', 'v', '1', '7'),
    PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709 = PrMakePixelFormat('y', 'v', 'i', '7'),
    PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709_FullRange = PrMakePixelFormat('y', 'v', '1', 'F'),
    PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709_FullRange = PrMakePixelFormat('y', 'v', 'i', 'F'),
    PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601 = PrMakePixelFormat('Y', 'v', '1', '2'),
    PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601 = PrMakePixelFormat('Y', 'v', 'i', '2'),
    PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601_FullRange = PrMakePixelFormat('Y', 'v', '1', 'f'),
    PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601_FullRange = PrMakePixelFormat('Y', 'v', 'i', 'f'),
    PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709 = PrMakePixelFormat('Y', 'v', '1', '7'),
    PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709 = PrMakePixelFormat('Y', 'v', 'i', '7'),
    PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709_FullRange = PrMakePixelFormat('Y', 'v', '1', 'F'),
    PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709_FullRange = PrMakePixelFormat('Y', 'v', 'i', 'F'),
    // In the DV codes the third letter is n for NTSC or p for PAL, and the last digit is 2 for
    // DV25, 5 for DV50, 7 for 720p and 1 for 1080i.
    PrPixelFormat_NTSCDV25 = PrMakePixelFormat('d', 'v', 'n', '2'),
    PrPixelFormat_PALDV25 = PrMakePixelFormat('d', 'v', 'p', '2'),
    PrPixelFormat_NTSCDV50 = PrMakePixelFormat('d', 'v', 'n', '5'),
    PrPixelFormat_PALDV50 = PrMakePixelFormat('d', 'v', 'p', '5'),
    PrPixelFormat_NTSCDV100_720p = PrMakePixelFormat('d', 'v', 'n', '7'),
    PrPixelFormat_PALDV100_720p = PrMakePixelFormat('d', 'v', 'p', '7'),
    PrPixelFormat_NTSCDV100_1080i = PrMakePixelFormat('d', 'v', 'n', '1'),
    PrPixelFormat_PALDV100_1080i = PrMakePixelFormat('d', 'v', 'p', '1'),
    PrPixelFormat_Raw = PrMakePixelFormat('r', 'a', 'w', 'w'),
    // A real non-zero code, so a test against 0 does not detect it. VideoInfo starts its current
    // pixel format at this value.
    PrPixelFormat_Invalid = PrMakePixelFormat('b', 'a', 'd', 'f'),
    // Zero, so a cleared pixel format field reads as "any format" and not as an invalid one.
    PrPixelFormat_Any = 0,
};

// ---------------------------------------------------------------------------
// Audio values

enum : PrAudioSampleType {
    // Numbering starts at 1, so a sample type field left at zero matches no entry of this list.
    kPrAudioSampleType_8BitInt = 1,
    kPrAudioSampleType_8BitTwosInt = 2,
    kPrAudioSampleType_16BitInt = 3,
    kPrAudioSampleType_24BitInt = 4,
    kPrAudioSampleType_32BitInt = 5,
    kPrAudioSampleType_32BitFloat = 6,
    kPrAudioSampleType_64BitFloat = 7,
    // The types marked big-endian have values of their own, so byte order must be settled before a
    // type is chosen; 3 and 8 are both 16-bit integers.
    kPrAudioSampleType_16BitIntBigEndian = 8,
    kPrAudioSampleType_24BitIntBigEndian = 9,
    kPrAudioSampleType_32BitIntBigEndian = 10,
    kPrAudioSampleType_32BitFloatBigEndian = 11,
    kPrAudioSampleType_Compressed = 12,
    kPrAudioSampleType_Packed = 13,
    kPrAudioSampleType_Other = 14,
    kPrAudioSampleType_Any = 15,
    kPrAudioSampleType_AudioPeakData = 16,
};

enum : PrAudioChannelLabel {
    // Zero, so a cleared label array describes channels without a speaker position.
    kPrAudioChannelLabel_Discrete = 0,
    kPrAudioChannelLabel_FrontLeft = 100,
    kPrAudioChannelLabel_FrontRight = 101,
    kPrAudioChannelLabel_FrontCenter = 102,
    kPrAudioChannelLabel_LowFrequency = 103,
    kPrAudioChannelLabel_BackLeft = 104,
    kPrAudioChannelLabel_BackRight = 105,
    // The order departs from the WAVE speaker mask here. The mask has front left of centre at bit
    // 6 and back centre at bit 8, while these labels are 107 and 106, so adding 100 to a bit
    // number gives wrong labels.
    kPrAudioChannelLabel_BackCenter = 106,
    kPrAudioChannelLabel_FrontLeftOfCenter = 107,
    kPrAudioChannelLabel_FrontRightOfCenter = 108,
    kPrAudioChannelLabel_SideLeft = 109,
    kPrAudioChannelLabel_SideRight = 110,
    kPrAudioChannelLabel_TopCenter = 111,
    kPrAudioChannelLabel_TopFrontLeft = 112,
    // Right comes before centre in the top rows, whereas the WAVE mask has the centre bit between
    // left and right.
    kPrAudioChannelLabel_TopFrontRight = 113,
    kPrAudioChannelLabel_TopFrontCenter = 114,
    kPrAudioChannelLabel_TopBackLeft = 115,
    kPrAudioChannelLabel_TopBackRight = 116,
    kPrAudioChannelLabel_TopBackCenter = 117,
};

// Sizes the label array in imGetAudioChannelLayoutRec: 32 labels of 4 bytes make 128 bytes, so
// changing it changes that record.
constexpr int kPrMaxAudioChannels = 32;

// ---------------------------------------------------------------------------
// Suites, acquired by name and version through the basic suite

// A suite slot the plug-ins never call.
using PrUnusedSlot = void (*)();

// Naturally aligned: only pointers. Results and versions are the host's
// 32-bit longs.
struct SPBasicSuite {
    // The table comes back as an untyped pointer, so the caller must cast it to the struct that
    // belongs to exactly this name and version.
    int32_t (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    // Takes the same name and version as the acquisition. Each successful acquisition needs one
    // release, and the table must not be used after it.
    int32_t (*ReleaseSuite)(const char* name, int32_t version);
    // The uncalled slots stay in the table because a function is found by its position; removing
    // one would make a later call go through the wrong pointer.
    PrUnusedSlot IsEqual;
    PrUnusedSlot AllocateBlock;
    PrUnusedSlot FreeBlock;
    PrUnusedSlot ReallocateBlock;
    PrUnusedSlot Undefined;
};

// The name and version together select a table layout. Raising a version number therefore also
// requires its struct to match the newer table; the struct for this suite carries the 3 in its
// name.
#define kPrSDKErrorSuite "Premiere Error Suite"
#define kPrSDKErrorSuiteVersion 3
#define kPrSDKPPixCreatorSuite "Premiere PPix Creator Suite"
#define kPrSDKPPixCreatorSuiteVersion 1
#define kPrSDKPPixCacheSuite "Premiere PPix Cache Suite"
#define kPrSDKPPixCacheSuiteVersion 6
#define kPrSDKPPixSuite "Premiere PPix Suite"
#define kPrSDKPPixSuiteVersion 1
#define kPrSDKTimeSuite "Premiere Time Suite"
#define kPrSDKTimeSuiteVersion 1
#define kPrSDKImageProcessingSuite "Premiere Image Processing Suite"
#define kPrSDKImageProcessingSuiteVersion 2
#define kPrSDKAudioSuite "Premiere Audio Suite"
#define kPrSDKAudioSuiteVersion 1
// exporter suites
#define kPrSDKMemoryManagerSuite "Premiere Memory Manager Suite"
#define kPrSDKMemoryManagerSuiteVersion 4
#define kPrSDKExportParamSuite "MediaCore Export Param Suite"
#define kPrSDKExportParamSuiteVersion 5
#define kPrSDKExportProgressSuite "MediaCore Export Progress Suite"
#define kPrSDKExportProgressSuiteVersion 2
#define kPrSDKExportInfoSuite "MediaCore Export Info Suite"
#define kPrSDKExportInfoSuiteVersion 1
#define kPrSDKExportFileSuite "MediaCore Export File Suite"
#define kPrSDKExportFileSuiteVersion 2
#define kPrSDKExporterUtilitySuite "MediaCore Exporter Utility Suite"
#define kPrSDKExporterUtilitySuiteVersion 1
#define kPrSDKClipRenderSuite "Premiere Clip Render Suite"
#define kPrSDKClipRenderSuiteVersion 3
#define kPrSDKMarkerSuite "Marker Suite"
#define kPrSDKMarkerSuiteVersion 3
#define kPrSDKSequenceAudioSuite "MediaCore Sequence Audio Suite"
#define kPrSDKSequenceAudioSuiteVersion 1
#define kPrSDKSequenceRenderSuite "MediaCore Sequence Render Suite"
#define kPrSDKSequenceRenderSuiteVersion 4
#define kPrSDKWindowSuite "Premiere Window Suite"
#define kPrSDKWindowSuiteVersion 1

// Passed as the eventType argument of the error suite's SetEventStringUnicode and of ReportEvent
// in the exporter utility suite.
constexpr uint32_t kEventTypeInformational = 1;
constexpr uint32_t kEventTypeWarning = 2;
constexpr uint32_t kEventTypeError = 3;

// The fixed underlying type keeps the enum at 32 bits wherever it is passed to the host, whatever
// the compiler would choose by itself.
enum PrPPixBufferAccess : int32_t {
    PrPPixBufferAccess_ReadOnly = 0,
    PrPPixBufferAccess_WriteOnly = 1,
    PrPPixBufferAccess_ReadWrite = 2,
};

using PrAudioChannelType = int32_t;
using PrVideoFrameRates = int32_t;
using PrRenderQuality = int32_t;
using prFieldType = int32_t;

#pragma pack(push, 1)

// Both texts are passed as non-const pointers, so a u"" literal has to be copied to a writable
// buffer first.
struct PrSDKErrorSuite3 {
    prSuiteError (*SetEventStringUnicode)(uint32_t eventType, prUTF16Char* eventString,
                                          prUTF16Char* eventDescription);
};

struct PrSDKPPixCreatorSuite {
    // The new frame belongs to the caller and is given back through Dispose in PrSDKPPixSuite,
    // unless it is handed on to the host as a result.
    prSuiteError (*CreatePPix)(PPixHand* outPPix, PrPPixBufferAccess requestedAccess, PrPixelFormat pixelFormat,
                               const prRect* boundingRect);
    prSuiteError (*ClonePPix)(PPixHand source, PPixHand* outClone, PrPPixBufferAccess requestedAccess);
};

// Works on frames made by the creator suite. Each getter writes its answer through the last
// pointer, or the last two for the aspect ratio, and uses the return value for the error code
// alone.
struct PrSDKPPixSuite {
    prSuiteError (*Dispose)(PPixHand ppix);
    prSuiteError (*GetPixels)(PPixHand ppix, PrPPixBufferAccess requestedAccess, char** pixels);
    prSuiteError (*GetBounds)(PPixHand ppix, prRect* bounds);
    // The distance in bytes from one row to the next has to be asked for, because rows may carry
    // padding and width times pixel size can then be too small.
    prSuiteError (*GetRowBytes)(PPixHand ppix, int32_t* rowBytes);
    prSuiteError (*GetPixelAspectRatio)(PPixHand ppix, uint32_t* numerator, uint32_t* denominator);
    prSuiteError (*GetPixelFormat)(PPixHand ppix, PrPixelFormat* pixelFormat);
    prSuiteError (*GetUniqueKey)(PPixHand ppix, unsigned char* key, size_t keySize);
    // Ask for this size first: GetUniqueKey writes into a buffer of the caller, who has to
    // allocate it and pass its size.
    prSuiteError (*GetUniqueKeySize)(size_t* keySize);
    prSuiteError (*GetRenderTime)(PPixHand ppix, int32_t* milliseconds);
};

struct PrSDKTimeSuite {
    // VideoInfo asks for this once in its constructor and keeps it, so times in ticks can be
    // related to seconds without another host call.
    prSuiteError (*GetTicksPerSecond)(PrTime* ticksPerSecond);
    prSuiteError (*GetTicksPerVideoFrame)(PrVideoFrameRates rate, PrTime* ticksPerFrame);
    prSuiteError (*GetTicksPerAudioSample)(float sampleRate, PrTime* ticksPerSample);
};

struct PrSDKImageProcessingSuite {
    prSuiteError (*FormatIsCompressed)(PrPixelFormat pixelFormat, prBool* isCompressed);
    prSuiteError (*FormatHasAlpha)(PrPixelFormat pixelFormat, prBool* hasAlpha);
    prSuiteError (*FormatIsOriginTopLeft)(PrPixelFormat pixelFormat, prBool* isTopLeft);
    // Returns the size through a 32-bit integer, in bytes for the whole buffer of the given format
    // and dimensions.
    prSuiteError (*GetSizeForPixelBuffer)(PrPixelFormat pixelFormat, int32_t width, int32_t height,
                                          int32_t* outSize);
    // These last slots are not called, but they keep the table at its full size.
    PrUnusedSlot ScaleConvert;
    PrUnusedSlot CompressDV100720p;
    PrUnusedSlot StampDVFrameAspect;
};

#pragma pack(pop)

// Not packed by the host either: only pointers. The exporter's interleaving
// conversions come first, the importer's de-interleaving ones after them.
struct PrSDKAudioSuite {
    // The planar side holds one float array per channel; the other side is a single block with the
    // channels alternating. The count is in frames, so 100 frames of 2 channels read 100 floats
    // from each of two arrays.
    prSuiteError (*ConvertAndInterleaveTo8BitInteger)(float** in, char* out, uint32_t channels, uint32_t frames);
    prSuiteError (*ConvertAndInterleaveTo16BitInteger)(float** in, int16_t* out, uint32_t channels, uint32_t frames);
    // No C++ integer type is 3 bytes wide, so 24-bit samples go through a char pointer: 100 frames
    // of 2 channels fill 600 bytes.
    prSuiteError (*ConvertAndInterleaveTo24BitInteger)(float** in, char* out, uint32_t channels, uint32_t frames);
    prSuiteError (*ConvertAndInterleaveTo32BitInteger)(float** in, int32_t* out, uint32_t channels, uint32_t frames);
    // These conversions cover integer samples. There is none for 32-bit float, which the importer
    // separates with its own DeinterleaveFloat.
    prSuiteError (*UninterleaveAndConvertFrom8BitInteger)(char* in, float** out, uint32_t channels,
                                                          uint32_t frames);
    prSuiteError (*UninterleaveAndConvertFrom16BitInteger)(int16_t* in, float** out, uint32_t channels,
                                                           uint32_t frames);
    prSuiteError (*UninterleaveAndConvertFrom24BitInteger)(char* in, float** out, uint32_t channels,
                                                           uint32_t frames);
    prSuiteError (*UninterleaveAndConvertFrom32BitInteger)(int32_t* in, float** out, uint32_t channels,
                                                           uint32_t frames);
};

// ---------------------------------------------------------------------------
// Importer: standard parameters

#pragma pack(push, 1)

// The host's utility functions; the plug-ins call only the basic suite's.
struct piUtilFuncs {
    PrUnusedSlot getSettings;
    PrUnusedSlot getSerialNumber;
    PrUnusedSlot getFileTimebase;
    PrUnusedSlot getFileVideo;
    PrUnusedSlot getFileAudioSecond;
    PrUnusedSlot getPlugInResFile;
    PrUnusedSlot getFileVideoBounds;
    // The eighth slot: seven pointers come before it, which puts it at byte 56 in a 64-bit build.
    // The importer's constructor calls it through piSuites.
    SPBasicSuite* (*getSPBasicSuite)();
    PrUnusedSlot getFileExtString;
};

// The host's memory functions; blocks the host releases come from newPtr.
struct piMemFuncs {
    // The size is an unsigned 32-bit number, so a larger size_t value would be cut off when passed
    // without a check.
    char* (*newPtr)(uint32_t size);
    PrUnusedSlot setPtrSize;
    PrUnusedSlot getPtrSize;
    void (*disposePtr)(char* ptr);
    PrUnusedSlot newHandle;
    PrUnusedSlot setHandleSize;
    PrUnusedSlot getHandleSize;
    PrUnusedSlot disposeHandle;
    PrUnusedSlot newPtrClear;
    PrUnusedSlot newHandleClear;
    PrUnusedSlot lockHandle;
    PrUnusedSlot unlockHandle;
};

// Packing puts memFuncs at byte 4, directly after the version, and utilFuncs at byte 28. With
// normal alignment both would move and the constructor would follow a wrong pointer.
struct piSuitesRec {
    int32_t piInterfaceVer;
    piMemFuncs* memFuncs;
    void* windFuncs;
    void* ppixFuncs;
    piUtilFuncs* utilFuncs;
    void* timelineFuncs;
};

struct imCallbackFuncs {
    void* classFuncs;
    int32_t unused1;
    int32_t unused2;
};

// The way to every host service: piSuites leads to utilFuncs, which yields the basic suite, and
// that hands out the named suites.
struct imStdParms {
    int32_t imInterfaceVer;
    imCallbackFuncs* funcs;
    piSuitesRec* piSuites;
};

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Importer: selectors and results

enum : int32_t {
    // The numbers have gaps, for example from 1 to 5 and from 14 to 23, so they cannot serve as
    // direct indexes into a dense table.
    imInit = 0,
    imShutdown = 1,
    imImportImage = 5,
    imQuietFile = 8,
    imCloseFile = 9,
    imAnalysis = 12,
    imDataRateAnalysis = 13,
    imGetIndFormat = 14,
    imGetMetaData = 23,
    imSetMetaData = 24,
    imImportAudio7 = 25,
    imGetIndPixelFormat = 27,
    imGetSupports7 = 28,
    imResetSequentialAudio = 29,
    // Belongs to the sequential-audio access modes. GetInfo8 announces random access, so the
    // importer does not offer this path.
    imGetSequentialAudio = 30,
    imGetRollCrawlInfo = 32,
    imRollCrawlRenderPage = 33,
    imGetSupports8 = 36,
    // May be asked several times for one file. The host gives the number in streamIdx and goes on
    // while the answer is imIterateStreams.
    imGetInfo8 = 37,
    imGetPrefs8 = 38,
    // The first request for a clip arrives with a null privatedata; OpenFile8 fills it, and
    // GetInfo8 depends on it.
    imOpenFile8 = 39,
    imSaveFile8 = 40,
    imDeleteFile8 = 41,
    imCalcSize8 = 42,
    imCheckTrim8 = 43,
    imTrimFile8 = 44,
    imGetPreferredFrameSize = 45,
    // Hands the host a second entry function, which has its own selectors and results, the ai
    // values further down.
    imCreateAsyncImporter = 46,
    imGetSourceVideo = 47,
    imDeferredProcessing = 48,
    imGetPeakAudio = 49,
    imRetargetAccelerator = 50,
    imCopyFile = 51,
    imGetTimeInfo8 = 52,
    imSetTimeInfo8 = 53,
    imGetSubTypeNames = 54,
    imGetFileAttributes = 55,
    imQueryDestinationPath = 56,
    imQueryContentState = 57,
    imGetIndColorProfile = 58,
    imQueryInputFileList = 59,
    imQueryStreamLabel = 60,
    imInitiateAsyncClosedCaptionScan = 61,
    imGetNextClosedCaption = 62,
    imCompleteAsyncClosedCaptionScan = 63,
    imGetAudioChannelLayout = 64,
    imSelectClipFrameDescriptor = 65,
    imPerformSourceSettingsCommand = 66,
};

enum : int32_t {
    imNoErr = 0,
    imTooWide = 1,
    // Given for an unusable path and a failed open, but also for a parse failure, a missing video
    // stream on index 0 and an empty list of decode formats.
    imBadFile = 2,
    imUnsupported = 3,
    imMemErr = 4,
    imOtherErr = 5,
    imNoContent = 6,
    imBadRate = 7,
    imBadCompression = 8,
    imBadCodec = 9,
    imNotFlat = 10,
    imBadSndComp = 11,
    imNoTimecode = 12,
    imMissingComponent = 13,
    imSaveErr = 14,
    imDeleteErr = 15,
    imNotFoundErr = 16,
    imSetFile = 17,
    // Not a failure: it tells the host that the record is filled and that the next stream index
    // should be tried.
    imIterateStreams = 18,
    // Ends the stream iteration. ParseFile also returns it for the last audio stream above index
    // 0, so the value alone does not mean that the record is empty.
    imBadStreamIndex = 19,
    imCantTrim = 20,
    imDiskFull = 21,
    imDiskErr = 22,
    imFileShareViolation = 23,
    imIterateFrameSizes = 24,
    imMediaPending = 25,
    imDRMControlled = 26,
    imActivationFailed = 27,
    imFrameNotFound = 28,
    imBadHeader = 29,
    imUnsupportedCompression = 30,
    imFileOpenFailed = 31,
    imFileHasNoImportableStreams = 32,
    imFileReadFailed = 33,
    imUnsupportedAudioFormat = 34,
    imUnsupportedVideoBitDepth = 35,
    imDecompressionError = 36,
    imInvalidPreferences = 37,
    inFileNotAvailable = 38,
    imRequiresProtectedContent = 39,
    imNoCaptions = 40,
    // A positive answer to imGetSupports8 rather than an error, so a non-zero value cannot be
    // taken as a failure in general.
    malSupports8 = 101,
    imDelegate = 255,
    imCancel = 300,
    // Ends the enumeration in the selectors that ask for one format per index.
    imBadFormatIndex = 301,
    imIsCacheable = 400,
};

// The entry's answer when a standard exception escaped a selector.
constexpr int32_t kPrEntryExceptionResult = 99;

// imFileInfoRec8.accessModes
enum : int32_t {
    kRandomAccessImport = 0,
    kSequentialAudioOnly = 1,
    kSequentialVideoOnly = 2,
    // Numerically the audio and video values combined, 1 + 2; the next mode, 4, is a separate bit.
    kSequentialOnly = 3,
    kSeparateSequentialAudio = 4,   // also serves the sequential-audio selectors
};

// imFileOpenRec8.inReadWrite
enum : int32_t {
    // OpenFile compares inReadWrite with the plain numbers 0 and 1 and refuses other values, so
    // these two must keep their numbers.
    kPrOpenFileAccess_ReadOnly = 0,
    kPrOpenFileAccess_ReadWrite = 1,
};

// ---------------------------------------------------------------------------
// Importer: records

#pragma pack(push, 1)

struct imImportInfoRec {
    uint32_t importerType;
    int32_t unused1;
    int32_t canSave;
    int32_t canDelete;
    int32_t canResize;
    int32_t canDoSubsize;
    int32_t canDoContinuousTime;
    int32_t noFile;
    int32_t addToMenu;
    int32_t hasSetup;
    int32_t dontCache;
    int32_t setupOnDblClk;
    int32_t keepLoaded;
    int32_t priority;
    int32_t canAsync;
    int32_t canCreate;
    int32_t canCalcSizes;
    int32_t canTrim;
    int32_t avoidAudioConform;
    // Nineteen 4-byte fields precede it, so it sits at byte 76, which is not a multiple of 8. This
    // is a pointer that exists at its place only because of the packing.
    prUTF16Char* acceleratorFileExt;
    int32_t canCopy;
    int32_t canSupplyMetadataClipName;
    int32_t canValidatePrefs;
    int32_t canProvidePeakAudio;
    int32_t canProvideFileList;
    int32_t canProvideClosedCaptions;
    // Starts at byte 108 and is 37 bytes long, so the integers after it begin at the odd offset
    // 145.
    prPluginID fileInfoVersion;
    int32_t hasSourceSettingsEffect;
    int32_t hasPersistentData;
    int32_t reserved[10];
};

struct imFileAccessRec8 {
    void* importID;
    // OpenFile8 writes the PrFourCC form here, with the first character in the highest byte, not
    // the pixel format form.
    int32_t filetype;
    const prUTF16Char* filepath;   // zero-terminated
    // Filled by OpenFile8 after the open has succeeded; the same value also goes to the separate
    // fileRef argument when that is not null.
    imFileRef fileref;
    PrMemoryPtr newfilename;
};

struct imFileOpenRec8 {
    imFileAccessRec8 fileinfo;
    // Holds the importer object. OpenFile8 stores it only on success, so a null value still means
    // that the next open must create one.
    void* privatedata;
    int32_t delegatetype;
    int32_t inReadWrite;
    int32_t inImporterID;
    size_t outExtraMemoryUsage;
    // Stored by the importer at open time and logged; the parse itself uses the streamIdx of
    // imFileInfoRec8.
    int32_t inStreamIdx;
};

// Three single bytes, so packed inside imImageInfoRec it fills bytes 21 to 23 and alphaInverted
// follows at 24.
struct matteColRec {
    char red;
    char green;
    char blue;
};

struct imImageInfoRec {
    int32_t imageWidth;
    int32_t imageHeight;
    uint16_t pixelAspectV1;
    // Bits per pixel including alpha: GetInfo8 gives 32 when the format has alpha and 24 when it
    // has none.
    int16_t depth;
    int32_t subType;
    // One byte wide, which is why GetInfo8 masks the codec's interlace value with 0xFF before
    // storing it.
    char fieldType;
    char fieldsStacked;
    char reserved_1;
    char reserved_2;
    char alphaType;
    matteColRec matteColor;
    char alphaInverted;
    char isVectors;
    char drawsExternal;
    char canForceInternalDraw;
    char dontObscure;
    char isStill;
    char noDuration;
    char reserved_3;
    // GetInfo8 writes the ratio as this pair, 1 and 1 for square pixels, and leaves pixelAspectV1
    // alone.
    uint32_t pixelAspectNum;
    uint32_t pixelAspectDen;
    char isRollCrawl;
    // Together with isRollCrawl these bytes make up 4, so importerID lands at byte 44.
    char reservedc[3];
    int32_t importerID;
    // GetInfo8 sets this and the next field to 1, which goes with serving imCreateAsyncImporter
    // and imGetSourceVideo.
    int32_t supportsAsyncIO;
    int32_t supportsGetSourceVideo;
    int32_t hasPulldown;
    int32_t pulldownCadence;
    int32_t posterFrame;
    int32_t canTransform;
    int32_t interpretationUncertain;
    int32_t colorProfileSupport;
    PrSDKString codecDescription;
    int32_t reserved[16];
};

struct imAudioInfoRec7 {
    int32_t numChannels;
    float sampleRate;
    PrAudioSampleType sampleType;
};

// The two leading flags are single bytes, so vidInfo starts at byte 2 and its 32-bit fields are
// unaligned. Assign to them directly, as GetInfo8 does, and do not pass their addresses as int32_t
// pointers.
struct imFileInfoRec8 {
    char hasVideo;
    char hasAudio;
    imImageInfoRec vidInfo;
    // The frame rate is vidScale divided by vidSampleSize, so 30000 and 1001 mean 29.97 frames per
    // second.
    int32_t vidScale;
    int32_t vidSampleSize;
    // A signed 32-bit count, whereas audDuration has 64 bits. This is the limit for which
    // AdjustFrameRate coarsens the rate of very long clips.
    int32_t vidDuration;
    imAudioInfoRec7 audInfo;
    int64_t audDuration;
    int32_t accessModes;
    void* privatedata;
    void* prefs;
    char hasDataRate;
    // An input: the host sets it before the call, and GetInfo8 passes it to ParseFile.
    int32_t streamIdx;
    char streamsAsComp;
    prUTF16Char streamName[256];
    int32_t sessionPluginID;
    char alwaysUnquiet;
    char unused;
    prUTF16Char filePath[2048];
    char canProvidePeakData;
    char mayBeGrowing;
    char ignoreGrowing;
    // Falls on the odd byte 4837, so its 16-bit units are unaligned and should be copied bytewise
    // rather than through a char16_t pointer.
    prUTF16Char sourceSettingsMatchName[256];
    int64_t vidDurationInFrames;
    int32_t ivProjectionType;
    int32_t ivFrameLayout;
    uint32_t ivHorizontalCapturedView;
    uint32_t ivVerticalCapturedView;
};

struct imIndFormatRec {
    int32_t filetype;
    int32_t flags;
    int32_t canWriteTimecode;
    // The format texts here are 8-bit characters, while most host texts are UTF-16, so they need a
    // different copy routine.
    char FormatName[256];
    char FormatShortName[32];
    char PlatformExtension[256];
    prBool hasAlternateTypes;
    int32_t alternateTypes[50];
    int32_t canWriteMetaData;
};

struct imIndPixelFormatRec {
    void* privatedata;
    PrPixelFormat outPixelFormat;
    const void* prefs;
};

struct imSubTypeDescriptionRec {
    int32_t subType;
    prUTF16Char subTypeName[256];
};

struct imAnalysisRec {
    void* privatedata;
    void* prefs;
    int32_t buffersize;
    char* buffer;
    int32_t timecodeFormat;
};

struct imDataSample {
    // With the top bit taken, 31 bits are left for the duration. A key frame lasting 1001 units is
    // 0x800003E9; mask with 0x7FFFFFFF to get the 1001 back.
    uint32_t sampledur;   // bit 31 marks a key frame
    uint32_t samplesize;
};

struct imDataRateAnalysisRec {
    void* privatedata;
    void* prefs;
    int32_t buffersize;
    char* buffer;         // imDataSample entries
    int32_t baserate;
};

struct imImportAudioRec7 {
    int64_t position;   // negative: go on from the previous read
    // Counts frames and not bytes or single samples: a size of 1000 on a stereo stream means 1000
    // floats in each of the two arrays.
    uint32_t size;      // sample frames
    float** buffer;     // one array per channel
    void* privateData;
    void* prefs;
};

struct imFrameFormat {
    int32_t inFrameWidth;
    int32_t inFrameHeight;
    PrPixelFormat inPixelFormat;
};

struct imRenderContext {
    int32_t inIntent;
    // Follows a 4-byte field directly, so this double lies at byte 4 of the record, which is 20
    // bytes long.
    double inPlaybackRatio;
    double inPlaybackRate;
};

struct imSourceVideoRec {
    void* inPrivateData;
    int32_t currentStreamIdx;
    PrTime inFrameTime;
    // Points to an array whose length is inNumFrameFormats. FrameRequest has its own vector of
    // formats, so a request can outlast the host's record.
    imFrameFormat* inFrameFormats;
    int32_t inNumFrameFormats;
    // A one-byte bool padded by the three bytes after it, which puts outFrame at byte 36.
    bool removePulldown;
    char unused2[3];
    // The address where the plug-in stores the finished frame's handle. Once stored there, the
    // frame is the host's, and the plug-in must let go of it, as FrameRequest::TakePPix does.
    PPixHand* outFrame;
    void* prefs;
    int32_t prefsSize;
    PrSDKString selectedColorProfileName;
    PrRenderQuality inQuality;
    imRenderContext inRenderContext;
};

struct imGetAudioChannelLayoutRec {
    void* inPrivateData;
    PrAudioChannelLabel outChannelLabels[kPrMaxAudioChannels];
};

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Asynchronous importer

enum : int32_t {
    // Numbered from 0 separately from the im selectors: 1 is a cancel here but a shutdown there,
    // so the two entries must not share a dispatch table.
    aiInitiateAsyncRead = 0,
    aiCancelAsyncRead = 1,
    aiFlush = 2,
    aiGetFrame = 3,
    aiClose = 4,
    aiContinueToWaitForAsyncIO = 5,
    aiSelectEfficientRenderTime = 6,
};

enum : int32_t {
    // Also a separate set: 3 means frame not found here but unsupported among the im results, so
    // codes have to be translated between the two.
    aiNoError = 0,
    aiUnsupported = 1,
    aiUnknownError = 2,
    aiFrameNotFound = 3,
};

using AsyncImportEntryFunc = int32_t (*)(int32_t selector, void* param);

#pragma pack(push, 1)

// The host gives the importer's object in inPrivateData; the plug-in answers with an entry
// function and a private pointer that comes back to that entry.
struct imAsyncImporterCreationRec {
    void* inPrivateData;
    void* inPrefs;
    AsyncImportEntryFunc outAsyncEntry;
    void* outAsyncPrivateData;
};

struct aiAsyncRequest {
    void* inPrivateData;
    int32_t unused1;
    // The whole source record is embedded, not pointed to. It begins at byte 12, and with its 96
    // bytes the request is 108 bytes long.
    imSourceVideoRec inSourceRec;
};

#pragma pack(pop)

using ImportEntryFunc = int32_t (*)(int32_t selector, imStdParms* stdParms, void* param1, void* param2);

// ---------------------------------------------------------------------------
// Exporter: entry, selectors and results

#pragma pack(push, 1)
struct exportStdParms {
    int32_t interfaceVer;
    // The exporter gets the basic suite straight from this function, without the importer's route
    // through piSuites and utilFuncs.
    SPBasicSuite* (*getSPBasicSuite)();
};
#pragma pack(pop)

enum : int32_t {
    exSelStartup = 0,
    exSelShutdown = 1,
    // Opens an instance that exSelEndInstance closes; whatever is stored in privateData at this
    // point has to be freed there.
    exSelBeginInstance = 2,
    exSelGenerateDefaultParams = 3,
    exSelPostProcessParams = 4,
    exSelValidateParamChanged = 5,
    exSelGetParamSummary = 6,
    exSelParamButton = 7,
    exSelEndInstance = 8,
    exSelExport = 9,
    exSelQueryExportFileExtension = 10,
    exSelQueryOutputFileList = 11,
    exSelQueryStillSequence = 12,
    exSelQueryOutputSettings = 13,
    exSelValidateOutputSettings = 14,
};

enum : int32_t {
    // The one negative code, so a check for values above 0 would take it for success; compare with
    // exportReturn_ErrNone instead.
    exportReturn_Unsupported = -100,
    exportReturn_ErrNone = 0,
    exportReturn_Abort = 1,
    exportReturn_Done = 2,
    exportReturn_InternalError = 3,
    exportReturn_OutOfDiskSpace = 4,
    exportReturn_BufferFull = 5,
    exportReturn_ErrOther = 6,
    exportReturn_ErrMemory = 7,
    exportReturn_ErrFileNotFound = 8,
    exportReturn_ErrTooManyOpenFiles = 9,
    exportReturn_ErrPermErr = 10,
    exportReturn_ErrOpenErr = 11,
    exportReturn_ErrInvalidDrive = 12,
    exportReturn_ErrDupFile = 13,
    exportReturn_ErrIo = 14,
    exportReturn_ErrInUse = 15,
    // Asks for another startup call so that a plug-in can announce several exporters; the next
    // value ends that round.
    exportReturn_IterateExporter = 16,
    exportReturn_IterateExporterDone = 17,
    exportReturn_InternalErrorSilent = 18,
    exportReturn_ErrCodecBadInput = 19,
    // This code and the next two tell the host that a text has already been set through the error
    // suite.
    exportReturn_ErrLastErrorSet = 20,
    exportReturn_ErrLastWarningSet = 21,
    exportReturn_ErrLastInfoSet = 22,
    exportReturn_ErrExceedsMaxFormatDuration = 23,
    exportReturn_VideoCodecNeedsActivation = 24,
    exportReturn_AudioCodecNeedsActivation = 25,
    exportReturn_IncompatibleAudioChannelType = 26,
    exportReturn_IncompatibleVideoCodec = 27,
    exportReturn_IncompatibleAudioCodec = 28,
    exportReturn_ParamButtonCancel = 29,
};

using csSDK_uint32 = uint32_t;
using exFileObject = uint32_t;
using PrTimelineID = int32_t;
using exParamIdentifier = char[256];

enum : int32_t {
    // The type decides which member of exOneParamValueRec counts: intValue for bool and int,
    // floatValue for float, timeValue for the tick frame rate and ratioValue for the ratio. The
    // ratio has the number 11, so the list is not dense.
    exParamType_bool = 1,
    exParamType_int = 2,
    exParamType_float = 3,
    exParamType_ticksFrameRate = 4,
    exParamType_ratio = 11,
};

#pragma pack(push, 1)

struct exExporterInfoRec {
    uint32_t unused;
    uint32_t fileType;
    prUTF16Char fileTypeName[256];
    prUTF16Char fileTypeDefaultExtension[256];
    uint32_t classID;
    int32_t exportReqIndex;
    int32_t wantsNoProgressBar;
    int32_t hideInUI;
    int32_t doesNotSupportAudioOnly;
    int32_t canExportVideo;
    int32_t canExportAudio;
    int32_t singleFrameOnly;
    int32_t maxAudiences;
    int32_t interfaceVersion;
    uint32_t isCacheable;
    uint32_t canConformToMatchParams;
    uint32_t canEmbedCaptions;
    uint64_t flags;
};

struct exExporterInstanceRec {
    uint32_t exporterPluginID;
    // In this record privateData follows fileType, while the parameter, query and export records
    // have it before fileType. The records therefore cannot be cast to a common head beyond the
    // plug-in ID.
    uint32_t fileType;
    void* privateData;
};

struct exGenerateDefaultParamRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
};

struct exPostProcessParamsRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
    int32_t exportAudio;
    int32_t exportVideo;
    int32_t doConformToMatchParams;
};

struct exParamChangedRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
    int32_t exportAudio;
    int32_t exportVideo;
    int32_t multiGroupIndex;
    exParamIdentifier changedParamIdentifier;
    int32_t rebuildAllParams;
};

struct exParamSummaryRec {
    uint32_t exporterPluginID;
    void* privateData;
    int32_t exportAudio;
    int32_t exportVideo;
    // Each of the three summaries has room for 255 UTF-16 units and the terminating zero.
    prUTF16Char videoSummary[256];
    prUTF16Char audioSummary[256];
    prUTF16Char bitrateSummary[256];
};

struct exQueryExportFileExtensionRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
    prUTF16Char outFileExtension[256];
};

struct exQueryOutputSettingsRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
    int32_t inMultiGroupIndex;
    int32_t inExportVideo;
    int32_t inExportAudio;
    int32_t outVideoWidth;
    int32_t outVideoHeight;
    // A duration, not a rate: the ticks per second divided by the frames per second, so a higher
    // frame rate gives a smaller number.
    PrTime outVideoFrameRate;          // ticks per frame
    int32_t outVideoAspectNum;
    int32_t outVideoAspectDen;
    int32_t outVideoFieldType;
    double outAudioSampleRate;
    PrAudioSampleType outAudioSampleType;
    PrAudioChannelType outAudioChannelType;
    uint32_t outBitratePerSecond;
    int32_t outUseMaximumRenderPrecision;
};

struct exDoExportRec {
    uint32_t exporterPluginID;
    void* privateData;
    uint32_t fileType;
    int32_t exportAudio;
    int32_t exportVideo;
    // The range is given in host ticks, as is outVideoFrameRate, so their difference divided by
    // the ticks per frame gives the number of frames.
    PrTime startTime;
    PrTime endTime;
    // A handle for the export file suite, which takes it in all of its calls; it is not a system
    // file handle.
    exFileObject fileObject;
    PrTimelineID timelineData;
    int32_t reserveMetaDataSpace;
    int32_t maximumRenderQuality;
    int32_t embedCaptions;
};

struct exRatioValue {
    int32_t numerator;
    int32_t denominator;
};

// One parameter value, a range end or a listed choice.
union exOneParamValueRec {
    int32_t intValue;
    double floatValue;
    PrTime timeValue;
    exRatioValue ratioValue;
    // Fixes the union at 128 bytes, far more than its other members need. In exParamValues this
    // puts value at byte 260 and paramString at byte 388.
    int32_t unused[32];
};

struct exParamValues {
    int32_t structVersion;
    exOneParamValueRec rangeMin;
    exOneParamValueRec rangeMax;
    exOneParamValueRec value;
    prUTF16Char paramString[256];
    int32_t disabled;
    int32_t hidden;
    void* arbData;
    int32_t arbDataSize;
    int32_t optionalParamEnabled;
};

struct exNewParamInfo {
    // Separate from the structVersion inside paramValues; both have to be filled.
    int32_t structVersion;
    exParamIdentifier identifier;
    prUTF16Char name[256];
    int32_t paramType;
    int32_t flags;
    exParamValues paramValues;
};

struct PrSDKExportParamSuite {
    void (*SetParamsVersion)(uint32_t exporterID, int32_t version);
    int32_t (*GetParamsVersion)(uint32_t exporterID);
    // Call this first: the group index it returns is what the parameter calls below take to find
    // their group.
    prSuiteError (*AddMultiGroup)(uint32_t exporterID, int32_t* outGroupIndex);
    // The parent is named by its identifier, so a group must have been added before parameters are
    // placed in it.
    prSuiteError (*AddParam)(uint32_t exporterID, int32_t groupIndex, const char* parentGroup,
                             const exNewParamInfo* param);
    prSuiteError (*AddParamGroup)(uint32_t exporterID, int32_t groupIndex, const char* parentGroup,
                                  const char* newGroup, const prUTF16Char* groupName, int32_t hidden,
                                  int32_t disabled, int32_t isParamPairGroup);
    // Takes the complete value record. To alter one field, fetch the record with GetParamValue,
    // change that field and pass it back, so that the ranges and flags survive.
    prSuiteError (*ChangeParam)(uint32_t exporterID, int32_t groupIndex, const char* identifier,
                                const exParamValues* value);
    prSuiteError (*GetParamValue)(uint32_t exporterID, int32_t groupIndex, const char* identifier,
                                  exParamValues* value);
    PrUnusedSlot GetParamType;
    PrUnusedSlot ClearParamGroupChildren;
    prSuiteError (*SetParamName)(uint32_t exporterID, int32_t groupIndex, const char* identifier,
                                 const prUTF16Char* name);
    // Adds one listed choice as a value with its display name. A list that is to be rebuilt needs
    // ClearConstrainedValues first, or the old choices remain beside the new ones.
    prSuiteError (*AddConstrainedValuePair)(uint32_t exporterID, int32_t groupIndex, const char* identifier,
                                            const exOneParamValueRec* value, const prUTF16Char* name);
    prSuiteError (*ClearConstrainedValues)(uint32_t exporterID, int32_t groupIndex, const char* identifier);
    PrUnusedSlot GetConstrainedValueCount;
    PrUnusedSlot GetConstrainedValue;
    PrUnusedSlot GetArbData;
    PrUnusedSlot SetArbData;
    PrUnusedSlot CountMultiGroups;
    PrUnusedSlot SetConstrainedListIsOptional;
    PrUnusedSlot GetConstrainedValueDisplayName;
    prSuiteError (*SetParamDescription)(uint32_t exporterID, int32_t groupIndex, const char* identifier,
                                        const prUTF16Char* description);
    PrUnusedSlot MoveParam;
};

// A source-information value: its type, then the value itself.
union PrParamValue {
    int8_t mInt8;
    int16_t mInt16;
    int32_t mInt32;
    int64_t mInt64;
    float mFloat32;
    double mFloat64;
    uint8_t mBool;
    double mPoint[2];
    char mGuid[37];
    // For values that do not fit the union, such as PrTimecodeRec and PrPixelFormatRec. The block
    // has to be given back with PrDisposePtr after use.
    PrMemoryPtr mMemoryPtr;
};

struct PrParam {
    // Read this before touching the value, since it says which union member the host has filled.
    int32_t mType;
    PrParamValue value;
};

struct PrSDKExportInfoSuite {
    prSuiteError (*GetExportSourceInfo)(uint32_t exporterID, int32_t key, PrParam* out);
};

#pragma pack(pop)

enum : int32_t {
    fileSeekMode_Begin = 0,
    // End is 1 and Current is 2, the reverse of SEEK_CUR and SEEK_END in C, so the C constants
    // cannot be passed on unchanged.
    fileSeekMode_End = 1,
    fileSeekMode_Current = 2,
};

#pragma pack(push, 1)

struct PrSDKExportFileSuite {
    prSuiteError (*Open)(exFileObject fileObject);
    // The size is a signed 32-bit number, so a block above 2147483647 bytes has to be written in
    // several calls.
    prSuiteError (*Write)(exFileObject fileObject, void* data, int32_t size);
    // The reference is passed as an address, so a variable must be supplied even when the new
    // position is of no interest.
    prSuiteError (*Seek)(exFileObject fileObject, int64_t position, int64_t& newPosition, int32_t mode);
    prSuiteError (*Close)(exFileObject fileObject);
    prSuiteError (*GetPlatformPath)(exFileObject fileObject, int32_t* length, prUTF16Char* path);
};

struct ExportLoopRenderParams {
    // The 36 is three 4-byte fields, two 8-byte times and two floats: 12 + 16 + 8. Without
    // packing, inStartTime would move from byte 12 to 16 and the size would be 40.
    int32_t inRenderParamsSize;   // 36
    int32_t inRenderParamsVersion;
    PrPixelFormat inFinalPixelFormat;
    PrTime inStartTime;
    PrTime inEndTime;
    float inReservedProgressPreRender;
    float inReservedProgressPostRender;
};

using PrSDKMultipassExportLoopFrameCompletionFunction = prSuiteError (*)(uint32_t whichPass, uint32_t frameNumber,
                                                                          uint32_t repeatCount, PPixHand frame,
                                                                          void* callbackData);

struct PrSDKExporterUtilitySuite {
    // The host runs the loop and calls back for each finished frame, handing callbackData through
    // unchanged, so the object behind it must outlive this call.
    prSuiteError (*DoMultiPassExportLoop)(uint32_t exporterID, const ExportLoopRenderParams* params,
                                          uint32_t numberOfPasses,
                                          PrSDKMultipassExportLoopFrameCompletionFunction callback,
                                          void* callbackData);
    prSuiteError (*ReportIntermediateProgressForRepeatedVideoFrame)(uint32_t exporterID, uint32_t repeatCount);
    prSuiteError (*ReportEvent)(uint32_t exporterID, uint32_t eventType, const prUTF16Char* title,
                                const prUTF16Char* message);
};

// Version 1 of the suite.
struct PrSDKSequenceAudioSuite {
    // Returns the ID that the calls below need; the renderer stays allocated until
    // ReleaseAudioRenderer is called with that same ID.
    prSuiteError (*MakeAudioRenderer)(uint32_t exporterID, PrTime startTime, PrAudioChannelType channelType,
                                      PrAudioSampleType sampleType, float sampleRate, uint32_t* audioRenderID);
    prSuiteError (*ReleaseAudioRenderer)(uint32_t exporterID, uint32_t audioRenderID);
    // Delivers the next stretch of audio into one array per channel. Each array must have room for
    // the requested number of frames.
    prSuiteError (*GetAudio)(uint32_t audioRenderID, uint32_t frames, float** buffers, char clipAudio);
    prSuiteError (*ResetAudioToBeginning)(uint32_t audioRenderID);
    // Gives the largest number of sample frames to request per GetAudio call, so buffers can be
    // sized from it before reading starts.
    prSuiteError (*GetMaxBlip)(uint32_t audioRenderID, PrTime ticksPerFrame, int32_t* maxBlip);
};

// The exporter calls only PrDisposePtr, which releases values the Export
// Info Suite allocated.
struct PrSDKMemoryManagerSuite {
    PrUnusedSlot ReserveMemory;
    PrUnusedSlot GetMemoryManagerSize;
    PrUnusedSlot AddBlock;
    PrUnusedSlot TouchBlock;
    PrUnusedSlot RemoveBlock;
    PrUnusedSlot NewPtrClear;
    PrUnusedSlot NewPtr;
    PrUnusedSlot GetPtrSize;
    PrUnusedSlot SetPtrSize;
    PrUnusedSlot NewHandle;
    PrUnusedSlot NewHandleClear;
    // The twelfth slot, at byte 88 in a 64-bit build; the eleven before it must stay to keep it
    // there.
    void (*PrDisposePtr)(PrMemoryPtr value);
    PrUnusedSlot DisposeHandle;
    PrUnusedSlot SetHandleSize;
    PrUnusedSlot GetHandleSize;
    PrUnusedSlot AdjustReservedMemorySize;
};

// Source-information values the host allocates: the source's timecode and
// its pixel formats.
struct PrTimecodeRec {
    PrTime mTimecodeTicks;
    PrTime mTicksPerFrame;
    bool mTimecodeStartPrefersDropFrame;
};

// Two arrays, each followed by its own count, which is needed because the arrays have no end mark.
// The second pointer is at byte 12. Copy what is needed before the record is disposed of.
struct PrPixelFormatRec {
    const PrPixelFormat* mPixelFormatArray;
    int32_t mPixelFormatArrayCount;
    const PrPixelFormat* mPixelCustomFormatArray;
    int32_t mPixelCustomFormatArrayCount;
};

#pragma pack(pop)

enum : PrAudioChannelType {
    // These are layout codes and not channel counts: 3 stands for 5.1, which has six channels, so
    // buffer arrays must not be sized from the value.
    kPrAudioChannelType_Mono = 1,
    kPrAudioChannelType_Stereo = 2,
    kPrAudioChannelType_51 = 3,
    kPrAudioChannelType_MaxChannels = 4,
};

using ExportEntryFunc = int32_t (*)(int32_t selector, exportStdParms* stdParms, void* param1, void* param2);

#endif
