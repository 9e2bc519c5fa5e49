// The host pixel layouts the plug-in exchanges with VEGAS and the compressed
// formats it reads and renders, probed against the installed core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vegas {

constexpr int32_t kFormatAlpha = 1;
constexpr int32_t kFormatTopDown = 2;
constexpr int32_t kFormatBitsMatch = 4;

struct FormatInfo {
    int32_t id;
    uint32_t fourcc;
    uint16_t bitCount;
    int32_t flags;
};

struct CodecInfo {
    int32_t id;
    uint32_t fourcc;
    uint16_t bitCount;
    int32_t kind;  // 2 opaque, 3 with alpha
    int32_t modx;
    int32_t mody;
    int32_t renderFormat;
    int32_t readFormat;
    std::u16string name;
};

class FormatInfoTable {
public:
    std::vector<FormatInfo> rows;
    const FormatInfo& Lookup_by_zepType(int32_t id) const;
    const FormatInfo& Lookup(uint32_t fourcc, uint16_t bitCount, bool isAlpha) const;
};

class CodecInfoTable {
public:
    std::vector<CodecInfo> rows;
    const CodecInfo& Lookup_by_zepType(int32_t id) const;
    const CodecInfo& Lookup_by_fcc(uint32_t fourcc) const;
};

extern FormatInfoTable FormatInfos;
extern CodecInfoTable CodecInfos;

// The full tables, before any probe.
std::vector<FormatInfo> AllFormatInfos();
std::vector<CodecInfo> AllCodecInfos();

// Fills both tables and drops the compressed formats the core refuses. A
// core that cannot be opened leaves both empty. Throws nothing.
void InitInfos();

std::string FourCCDebugText(uint32_t fourcc);
std::string FormatInfoNotFoundText(uint32_t fourcc, uint16_t bitCount, bool isAlpha);

} // namespace vegas
