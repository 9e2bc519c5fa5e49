// The Premiere plug-ins' format tables: the codec's compressed formats as
// host subtypes, and the host pixel formats with their core layouts.
#ifndef ZEPHLANE_PREMIERE_FORMATS_H
#define ZEPHLANE_PREMIERE_FORMATS_H

#include "host/PremiereHost.h"

#include <zephlane.h>

#include <cstdint>
#include <string>
#include <vector>

struct SubTypeInfo {
    uint32_t subType;              // FourCC, first character in the top byte
    const char16_t* subTypeName;
    int32_t zepTypeComp;
    int32_t xSubsampling;
    int32_t ySubsampling;
    int32_t kind;                  // bit 0 alpha, bit 1 YUV
    std::vector<PrPixelFormat> preferredFormats;

    bool hasAlpha() const { return (kind & 1) != 0; }
    bool isYUV() const { return (kind & 2) != 0; }
};

enum : uint32_t {
    kFormatAdobe16u = 1,   // 16-bit samples in 0..32768
    kFormatTopLeft = 2,    // rows stored top-down (asked from the host)
    kFormatYUV = 4,        // limited-range YUV layout
};

struct FormatInfo {
    PrPixelFormat pixelFormat;
    const char* name;
    int32_t zepType;
    int32_t colorSpace;
    uint32_t flags;

    bool isAdobe16u() const { return (flags & kFormatAdobe16u) != 0; }
    bool isTopLeft() const { return (flags & kFormatTopLeft) != 0; }
    bool isYUV() const { return (flags & kFormatYUV) != 0; }
    // The core's description of this layout.
    ZephlaneFrameTypeEx frameType(int32_t width, int32_t height) const;
};

extern std::vector<SubTypeInfo> SubTypeInfos;
extern std::vector<FormatInfo> FormatInfos;

void InitFormatInfos(SPBasicSuite* basic);
void LogFormatInfos(SPBasicSuite* basic);

std::vector<FormatInfo> BuildDecodeFormatList(const void* header, int32_t headerSize);
std::vector<FormatInfo> BuildCompressFormatList(const ZephlaneFrameTypeEx& compressed);

const FormatInfo& GetFormatInfo_by_pixelFormat(PrPixelFormat pixelFormat);
const SubTypeInfo& GetSubTypeInfo_by_zepTypeComp(int32_t id);
const SubTypeInfo& GetSubTypeInfo_by_subType(uint32_t code);

const char* PixelFormatName(PrPixelFormat pixelFormat);
// Every pixel format PixelFormatName knows, in its order.
const std::vector<PrPixelFormat>& KnownPixelFormats();
std::string ColorSpaceName(int32_t colorSpace);
std::string ExtendedTypeText(const ZephlaneFrameTypeEx& type);

// Printable four-character codes: the bytes in memory order, or the most
// significant byte first (host subtypes and file types).
std::string PixelFormatText(PrPixelFormat pixelFormat);
std::string CodeText(uint32_t code);

#endif
