#pragma once
// Bitmap headers to format identifiers: the ordered table of the layouts the
// driver exchanges with applications, and the lookups over it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "EngineOps.h"
#include "VfwAbi.h"

namespace vfw {

enum FormatRowFlags : int32_t { kRowAlpha = 1, kRowExactBits = 2 };

struct FormatRow {
    int32_t format = 0;  // format id
    uint32_t fourcc = 0; // 0 for BI_RGB
    int32_t bitCount = 0;
    int32_t flags = 0;
    int32_t nativeOutput = 255; // compressed formats: the raw output offered first
};

// Built once when the module loads; the first row that fits wins.
std::span<const FormatRow> VfwFormatTable();

FormatRow FindFormatRow(uint32_t fourcc, int32_t bitCount, bool alpha);
FormatRow FindFormatRowByFourCC(uint32_t fourcc);
FormatRow FindFormatRowById(int32_t format);
bool IsCodecFourCC(uint32_t fourcc);
bool IsCompressedId(int32_t format);
// bottom-up RGB rows, which the engine is asked to flip
bool IsRgbDib(const BitmapInfoHeader* h);
// single-plane or packed layouts whose rows an application may round up to 4 bytes
bool IsDwordRowFormat(int32_t format);

// Longest stream header taken from behind a bitmap header.
constexpr uint32_t kMaxStreamHeaderBytes = 1u << 20;
// the bytes after the 40-byte bitmap header: 0 when biSize is below 40
uint32_t ExtraBytes(const BitmapInfoHeader* h);
inline const uint8_t* ExtraData(const BitmapInfoHeader* h) {
    return reinterpret_cast<const uint8_t*>(h) + kBitmapHeaderSize;
}

// 255 for a null header, 0 when nothing fits, else the format id (for a
// compressed header the stream header's format byte)
int32_t FormatFromBitmapInfo(const BitmapInfoHeader* h, bool wantAlpha, bool* headerValid = nullptr,
                             StreamHeader* streamHeader = nullptr);

inline uint32_t AbsHeight(const BitmapInfoHeader* h) {
    return h->biHeight < 0 ? 0u - uint32_t(h->biHeight) : uint32_t(h->biHeight);
}
inline bool SameSize(const BitmapInfoHeader* a, const BitmapInfoHeader* b) {
    return a->biWidth == b->biWidth && AbsHeight(a) == AbsHeight(b);
}

// a positive width and a height other than 0 whose absolute value fits
bool UsableSize(const BitmapInfoHeader* h);
// the stream header describes the bitmap's own frame size
bool HeaderMatchesBitmap(const StreamHeader& s, const BitmapInfoHeader* h);
// biSizeImage, or for BI_RGB with 0 the size of DWORD-aligned rows
uint32_t InputImageSize(const BitmapInfoHeader* h);

} // namespace vfw
