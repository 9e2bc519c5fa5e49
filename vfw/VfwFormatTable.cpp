/*
 * Translates between bitmap headers and the engine's format ids by scanning one ordered table,
 * where the first fitting row wins. FormatFromBitmapInfo is the main path: it looks up the fourcc,
 * then either parses the stream header behind a compressed bitmap header or picks a raw row by bit
 * count and alpha. The size helpers check that dimensions are usable and agree with the stream
 * header before callers compute buffers from them. The table is constant and the lookups keep no
 * state; a miss is reported as the empty row, with format 0.
 */
#include "VfwFormatTable.h"

#include <climits>
#include <cstdint>
#include <iterator>

namespace vfw {

namespace {

// The array reference takes exactly four characters plus the terminator, so a fourcc literal of
// another length does not compile.
constexpr uint32_t F(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }
constexpr uint32_t B(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return FourCCBytes(a, b, c, d); }
constexpr int32_t kNone = 255;

// Columns are format id, fourcc, bit count, flags and native output. Order matters where an id or
// fourcc repeats: looking up id 5 yields UYVY, since that row precedes its aliases, and id 1
// yields BI_RGB rather than DIB. Put a new alias below the row that should be reported for its id.
constexpr FormatRow kRows[] = {
    {102, F("Z8RA"), 32, 1, 2},
    {101, F("Z8RG"), 24, 0, 3},
    {106, F("Z8YA"), 32, 1, 8},
    {103, F("Z8Y4"), 24, 0, 7},
    {104, F("Z8Y2"), 24, 0, 4},
    {105, F("Z8Y0"), 24, 0, 6},
    {107, F("Z8G0"), 24, 0, 9},
    {118, F("Z0Y4"), 30, 0, 47},
    {108, F("Z0Y2"), 20, 0, 11},
    {123, F("Z0Y0"), 15, 0, 11},
    {115, F("Z0G0"), 10, 0, 11},
    {109, F("Z0RG"), 30, 0, 33},
    {110, F("Z0RA"), 40, 1, 31},
    {111, F("Z2RG"), 36, 0, 33},
    {112, F("Z2RA"), 48, 1, 31},
    {113, F("Z4RG"), 42, 0, 33},
    {114, F("Z4RA"), 56, 1, 31},
    {1, kBiRgb, 32, 2, kNone},
    {2, kBiRgb, 32, 3, kNone},
    {3, kBiRgb, 24, 2, kNone},
    {1, F("DIB "), 32, 2, kNone},
    {2, F("DIB "), 32, 3, kNone},
    {3, F("DIB "), 24, 2, kNone},
    {8, F("AYUV"), 32, 1, kNone},
    {45, F("v408"), 32, 0, kNone},
    {46, F("v408"), 32, 1, kNone},
    {44, F("v308"), 24, 0, kNone},
    {7, F("YV24"), 24, 0, kNone},
    {29, F("I444"), 24, 0, kNone},
    {4, F("YUY2"), 16, 0, kNone},
    {4, F("YUYV"), 16, 0, kNone},
    {5, F("UYVY"), 16, 0, kNone},
    {5, F("2vuy"), 16, 0, kNone},
    {5, F("2Vuy"), 16, 0, kNone},
    {5, F("HDYC"), 16, 0, kNone},
    {6, F("YV12"), 12, 0, kNone},
    {10, F("I420"), 12, 0, kNone},
    {10, F("IYUV"), 12, 0, kNone},
    {9, B(0x59, 0x38, 0x20, 0x20), 8, 0, kNone},
    {9, F("Y800"), 8, 0, kNone},
    {9, F("GREY"), 8, 0, kNone},
    {12, F("r210"), 30, 0, kNone},
    {13, F("R10k"), 30, 0, kNone},
    {47, F("v410"), 30, 0, kNone},
    {48, F("I4AL"), 30, 0, kNone},
    {48, B(0x59, 0x33, 0x00, 0x0A), 30, 0, kNone},
    {11, F("v210"), 20, 0, kNone},
    {11, F("V210"), 20, 0, kNone},
    {34, F("P210"), 20, 0, kNone},
    {35, F("I2AL"), 20, 0, kNone},
    {35, B(0x59, 0x33, 0x0A, 0x0A), 20, 0, kNone},
    {57, F("P010"), 15, 0, kNone},
    {58, F("I0AL"), 15, 0, kNone},
    {58, B(0x59, 0x33, 0x0B, 0x0A), 15, 0, kNone},
    {25, F("b48r"), 48, 0, kNone},
    {24, F("b64a"), 64, 0, kNone},
    {23, F("b64a"), 64, 1, kNone},
    {33, F("BGR0"), 48, 0, kNone},
    {32, B(0x42, 0x52, 0x41, 0x40), 64, 0, kNone},
    {31, B(0x42, 0x52, 0x41, 0x40), 64, 1, kNone},
    {28, F("RGB0"), 48, 0, kNone},
    {27, B(0x52, 0x42, 0x41, 0x40), 64, 0, kNone},
    {26, B(0x52, 0x42, 0x41, 0x40), 64, 1, kNone},
    {36, F("GBAL"), 30, 0, kNone},
    {39, F("GBFL"), 48, 0, kNone},
    {36, B(0x47, 0x33, 0x00, 0x0A), 30, 0, kNone},
    {37, B(0x47, 0x33, 0x00, 0x0C), 36, 0, kNone},
    {38, B(0x47, 0x33, 0x00, 0x0E), 42, 0, kNone},
    {39, B(0x47, 0x33, 0x00, 0x10), 48, 0, kNone},
    {40, B(0x47, 0x34, 0x00, 0x0A), 40, 1, kNone},
    {41, B(0x47, 0x34, 0x00, 0x0C), 48, 1, kNone},
    {42, B(0x47, 0x34, 0x00, 0x0E), 56, 1, kNone},
    {43, B(0x47, 0x34, 0x00, 0x10), 64, 1, kNone},
};
static_assert(std::size(kRows) == 73);

// Only the BI_RGB and DIB rows demand their exact depth, because there the depth is all that tells
// the layouts apart. For the other rows biBitCount is ignored.
bool BitsFit(const FormatRow& r, int32_t bitCount) {
    return r.bitCount == bitCount || (r.flags & kRowExactBits) == 0;
}

// the first row that fits, else the empty row (format 0)
template <class Fits> FormatRow FirstRow(Fits fits) {
    for (const FormatRow& r : kRows)
        if (fits(r))
            return r;
    return FormatRow{};
}

} // namespace

std::span<const FormatRow> VfwFormatTable() { return kRows; }

// The range is wider than the table: 126 counts as compressed but has no row. The empty row's 0
// lies outside it, so unknown fourccs are not taken for compressed ones.
bool IsCompressedId(int32_t format) { return format >= 101 && format <= 126; }

// Alpha is a preference, not a condition. BI_RGB with 32 bits gives id 2 with alpha and id 1
// without; with 24 bits and alpha wished, the first pass finds nothing and the second returns id
// 3.
FormatRow FindFormatRow(uint32_t fourcc, int32_t bitCount, bool alpha) {
    const auto fits = [&](const FormatRow& r) { return r.fourcc == fourcc && BitsFit(r, bitCount); };
    // a row of the wished alpha first, else any that fits
    const FormatRow exact =
        FirstRow([&](const FormatRow& r) { return fits(r) && ((r.flags & kRowAlpha) != 0) == alpha; });
    return exact.format != 0 ? exact : FirstRow(fits);
}

FormatRow FindFormatRowByFourCC(uint32_t fourcc) {
    return FirstRow([&](const FormatRow& r) { return r.fourcc == fourcc; });
}

FormatRow FindFormatRowById(int32_t format) {
    return FirstRow([&](const FormatRow& r) { return r.format == format; });
}

bool IsCodecFourCC(uint32_t fourcc) {
    return fourcc == kFccGeneric || IsCompressedId(FindFormatRowByFourCC(fourcc).format);
}

bool IsRgbDib(const BitmapInfoHeader* h) {
    return h && h->biHeight > 0 && (h->biCompression == kBiRgb || h->biCompression == kFccDib);
}

bool IsDwordRowFormat(int32_t format) {
    switch (format) {
    case 9: case 25: case 28: case 30: case 33: case 44:
        return true;
    default:
        return false;
    }
}

uint32_t ExtraBytes(const BitmapInfoHeader* h) {
    if (!h || h->biSize < kBitmapHeaderSize)
        return 0;
    const uint32_t n = h->biSize - kBitmapHeaderSize;
    // An oversized header counts as having no extra bytes instead of being cut short. A biSize of
    // 56 gives 16.
    return n > kMaxStreamHeaderBytes ? 0 : n;
}

int32_t FormatFromBitmapInfo(const BitmapInfoHeader* h, bool wantAlpha, bool* headerValid,
                             StreamHeader* streamHeader) {
    // Cleared first, so that each early return leaves it false; it turns true only once a stream
    // header has been stored.
    if (headerValid)
        *headerValid = false;
    if (!h)
        return kFormatAny;
    const FormatRow first = FindFormatRowByFourCC(h->biCompression);
    if (h->biCompression == kFccGeneric || IsCompressedId(first.format)) {
        StreamHeader local;
        StreamHeader& out = streamHeader ? *streamHeader : local;
        // Callers pass in headers they reuse, so the record of an earlier call is wiped before the
        // new bytes are stored.
        out.holder = zl::StreamHeaderRecord{};
        if (!StoreStreamHeader(out, ExtraData(h), ExtraBytes(h)))
            return 0;
        if (headerValid)
            *headerValid = true;
        // The id comes from the stream itself, not from the row of the fourcc, and wantAlpha plays
        // no part for compressed input.
        return out.Format();
    }
    if (first.format == 0)
        return 0;
    // Can still return 0 for a known fourcc: BI_RGB with 16 bits fits no row.
    return FindFormatRow(h->biCompression, h->biBitCount, wantAlpha).format;
}

// INT32_MIN is excluded because its absolute value, 2147483648, does not fit the int32_t that
// callers convert heights to.
bool UsableSize(const BitmapInfoHeader* h) { return h->biWidth > 0 && h->biHeight != 0 && h->biHeight != INT32_MIN; }

// The stream header behind a bitmap header must describe the bitmap's own
// frame size, so that no application header makes the engine code or read
// another size than the one of its buffers.
bool HeaderMatchesBitmap(const StreamHeader& s, const BitmapInfoHeader* h) {
    return s.Valid() && uint32_t(s.Width()) == uint32_t(h->biWidth) && uint32_t(s.Height()) == AbsHeight(h);
}

uint32_t InputImageSize(const BitmapInfoHeader* h) {
    if (h->biSizeImage != 0 || h->biCompression != kBiRgb)
        return h->biSizeImage;
    // zero asks for the size of DWORD-aligned rows
    const uint64_t row = (uint64_t(uint32_t(h->biWidth)) * h->biBitCount + 31) / 32 * 4;
    const uint64_t size = row * AbsHeight(h);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

} // namespace vfw
