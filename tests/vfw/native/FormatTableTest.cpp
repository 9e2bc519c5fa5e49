// The format table row by row, and the bitmap header resolutions over it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VfwFormatTable.h"

namespace vfw {
namespace {

struct ExpectedRow {
    int32_t format;
    uint8_t fcc[4];
    int32_t bits;
    int32_t flags;
    int32_t native;
    int32_t withoutAlpha; // resolved with no alpha preference
    int32_t withAlpha;
};

constexpr ExpectedRow kExpected[] = {
    {102, {'Z', '8', 'R', 'A'}, 32, 1, 2, 102, 102},
    {101, {'Z', '8', 'R', 'G'}, 24, 0, 3, 101, 101},
    {106, {'Z', '8', 'Y', 'A'}, 32, 1, 8, 106, 106},
    {103, {'Z', '8', 'Y', '4'}, 24, 0, 7, 103, 103},
    {104, {'Z', '8', 'Y', '2'}, 24, 0, 4, 104, 104},
    {105, {'Z', '8', 'Y', '0'}, 24, 0, 6, 105, 105},
    {107, {'Z', '8', 'G', '0'}, 24, 0, 9, 107, 107},
    {118, {'Z', '0', 'Y', '4'}, 30, 0, 47, 118, 118},
    {108, {'Z', '0', 'Y', '2'}, 20, 0, 11, 108, 108},
    {123, {'Z', '0', 'Y', '0'}, 15, 0, 11, 123, 123},
    {115, {'Z', '0', 'G', '0'}, 10, 0, 11, 115, 115},
    {109, {'Z', '0', 'R', 'G'}, 30, 0, 33, 109, 109},
    {110, {'Z', '0', 'R', 'A'}, 40, 1, 31, 110, 110},
    {111, {'Z', '2', 'R', 'G'}, 36, 0, 33, 111, 111},
    {112, {'Z', '2', 'R', 'A'}, 48, 1, 31, 112, 112},
    {113, {'Z', '4', 'R', 'G'}, 42, 0, 33, 113, 113},
    {114, {'Z', '4', 'R', 'A'}, 56, 1, 31, 114, 114},
    {1, {0, 0, 0, 0}, 32, 2, 255, 1, 2},
    {2, {0, 0, 0, 0}, 32, 3, 255, 1, 2},
    {3, {0, 0, 0, 0}, 24, 2, 255, 3, 3},
    {1, {'D', 'I', 'B', ' '}, 32, 2, 255, 1, 2},
    {2, {'D', 'I', 'B', ' '}, 32, 3, 255, 1, 2},
    {3, {'D', 'I', 'B', ' '}, 24, 2, 255, 3, 3},
    {8, {'A', 'Y', 'U', 'V'}, 32, 1, 255, 8, 8},
    {45, {'v', '4', '0', '8'}, 32, 0, 255, 45, 46},
    {46, {'v', '4', '0', '8'}, 32, 1, 255, 45, 46},
    {44, {'v', '3', '0', '8'}, 24, 0, 255, 44, 44},
    {7, {'Y', 'V', '2', '4'}, 24, 0, 255, 7, 7},
    {29, {'I', '4', '4', '4'}, 24, 0, 255, 29, 29},
    {4, {'Y', 'U', 'Y', '2'}, 16, 0, 255, 4, 4},
    {4, {'Y', 'U', 'Y', 'V'}, 16, 0, 255, 4, 4},
    {5, {'U', 'Y', 'V', 'Y'}, 16, 0, 255, 5, 5},
    {5, {'2', 'v', 'u', 'y'}, 16, 0, 255, 5, 5},
    {5, {'2', 'V', 'u', 'y'}, 16, 0, 255, 5, 5},
    {5, {'H', 'D', 'Y', 'C'}, 16, 0, 255, 5, 5},
    {6, {'Y', 'V', '1', '2'}, 12, 0, 255, 6, 6},
    {10, {'I', '4', '2', '0'}, 12, 0, 255, 10, 10},
    {10, {'I', 'Y', 'U', 'V'}, 12, 0, 255, 10, 10},
    {9, {0x59, 0x38, 0x20, 0x20}, 8, 0, 255, 9, 9},
    {9, {'Y', '8', '0', '0'}, 8, 0, 255, 9, 9},
    {9, {'G', 'R', 'E', 'Y'}, 8, 0, 255, 9, 9},
    {12, {'r', '2', '1', '0'}, 30, 0, 255, 12, 12},
    {13, {'R', '1', '0', 'k'}, 30, 0, 255, 13, 13},
    {47, {'v', '4', '1', '0'}, 30, 0, 255, 47, 47},
    {48, {'I', '4', 'A', 'L'}, 30, 0, 255, 48, 48},
    {48, {0x59, 0x33, 0x00, 0x0A}, 30, 0, 255, 48, 48},
    {11, {'v', '2', '1', '0'}, 20, 0, 255, 11, 11},
    {11, {'V', '2', '1', '0'}, 20, 0, 255, 11, 11},
    {34, {'P', '2', '1', '0'}, 20, 0, 255, 34, 34},
    {35, {'I', '2', 'A', 'L'}, 20, 0, 255, 35, 35},
    {35, {0x59, 0x33, 0x0A, 0x0A}, 20, 0, 255, 35, 35},
    {57, {'P', '0', '1', '0'}, 15, 0, 255, 57, 57},
    {58, {'I', '0', 'A', 'L'}, 15, 0, 255, 58, 58},
    {58, {0x59, 0x33, 0x0B, 0x0A}, 15, 0, 255, 58, 58},
    {25, {'b', '4', '8', 'r'}, 48, 0, 255, 25, 25},
    {24, {'b', '6', '4', 'a'}, 64, 0, 255, 24, 23},
    {23, {'b', '6', '4', 'a'}, 64, 1, 255, 24, 23},
    {33, {'B', 'G', 'R', '0'}, 48, 0, 255, 33, 33},
    {32, {0x42, 0x52, 0x41, 0x40}, 64, 0, 255, 32, 31},
    {31, {0x42, 0x52, 0x41, 0x40}, 64, 1, 255, 32, 31},
    {28, {'R', 'G', 'B', '0'}, 48, 0, 255, 28, 28},
    {27, {0x52, 0x42, 0x41, 0x40}, 64, 0, 255, 27, 26},
    {26, {0x52, 0x42, 0x41, 0x40}, 64, 1, 255, 27, 26},
    {36, {'G', 'B', 'A', 'L'}, 30, 0, 255, 36, 36},
    {39, {'G', 'B', 'F', 'L'}, 48, 0, 255, 39, 39},
    {36, {0x47, 0x33, 0x00, 0x0A}, 30, 0, 255, 36, 36},
    {37, {0x47, 0x33, 0x00, 0x0C}, 36, 0, 255, 37, 37},
    {38, {0x47, 0x33, 0x00, 0x0E}, 42, 0, 255, 38, 38},
    {39, {0x47, 0x33, 0x00, 0x10}, 48, 0, 255, 39, 39},
    {40, {0x47, 0x34, 0x00, 0x0A}, 40, 1, 255, 40, 40},
    {41, {0x47, 0x34, 0x00, 0x0C}, 48, 1, 255, 41, 41},
    {42, {0x47, 0x34, 0x00, 0x0E}, 56, 1, 255, 42, 42},
    {43, {0x47, 0x34, 0x00, 0x10}, 64, 1, 255, 43, 43},
};

uint32_t Fcc(const uint8_t (&b)[4]) { return FourCCBytes(b[0], b[1], b[2], b[3]); }

// a bitmap header with room for a stream header behind it
struct Bitmap {
    std::vector<uint8_t> bytes;
    explicit Bitmap(uint32_t fourcc, int32_t bits, uint32_t extra = 0) : bytes(40 + extra) {
        auto* h = Header();
        h->biSize = 40 + extra;
        h->biWidth = 64;
        h->biHeight = 32;
        h->biPlanes = 1;
        h->biBitCount = uint16_t(bits);
        h->biCompression = fourcc;
    }
    BitmapInfoHeader* Header() { return reinterpret_cast<BitmapInfoHeader*>(bytes.data()); }
};

// a stream header as the engine writes it, its format byte replaced
Bitmap Compressed(uint32_t fourcc, int32_t formatByte) {
    Bitmap b(fourcc, 24, 32);
    Engine engine(true, true);
    EXPECT_TRUE(engine.WriteStreamHeader(b.bytes.data() + 40, 3, 64, 32, 101));
    b.bytes[40 + 9] = uint8_t(formatByte);
    return b;
}

TEST(VfwFormatTable, EveryRowInOrder) {
    const auto table = VfwFormatTable();
    ASSERT_EQ(table.size(), std::size(kExpected));
    for (size_t i = 0; i < table.size(); ++i) {
        const ExpectedRow& e = kExpected[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(table[i].format, e.format);
        EXPECT_EQ(table[i].fourcc, Fcc(e.fcc));
        EXPECT_EQ(table[i].bitCount, e.bits);
        EXPECT_EQ(table[i].flags, e.flags);
        EXPECT_EQ(table[i].nativeOutput, e.native);
    }
}

TEST(VfwFormatTable, EveryRowResolvesFromItsBitmapHeader) {
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const ExpectedRow& e = kExpected[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        if (IsCompressedId(e.format)) {
            Bitmap b = Compressed(Fcc(e.fcc), e.format);
            bool valid = false;
            StreamHeader parsed;
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid, &parsed), e.withoutAlpha);
            EXPECT_TRUE(valid);
            EXPECT_EQ(parsed.Format(), e.format);
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), true), e.withAlpha);
            Bitmap bare(Fcc(e.fcc), e.bits);
            EXPECT_EQ(FormatFromBitmapInfo(bare.Header(), false, &valid), 0);
            EXPECT_FALSE(valid);
        } else {
            Bitmap b(Fcc(e.fcc), e.bits);
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false), e.withoutAlpha);
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), true), e.withAlpha);
        }
    }
}

TEST(VfwFormatTable, BitCountsAndOddHeaders) {
    struct Case {
        uint32_t fourcc;
        int32_t bits;
        int32_t expected;
    } cases[] = {
        {kBiRgb, 16, 0},                          // BI_RGB rows demand their bit count
        {kBiRgb, 8, 0},
        {MakeFourCC('Y', 'U', 'Y', 'V'), 12, 4},  // other rows take any bit count
        {MakeFourCC('H', 'D', 'Y', 'C'), 32, 5},
        {MakeFourCC('y', 'u', 'y', '2'), 16, 0},  // FourCCs match exactly
        {MakeFourCC('X', 'Y', 'Z', 'W'), 24, 0},
    };
    for (const Case& c : cases) {
        Bitmap b(c.fourcc, c.bits);
        EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false), c.expected) << c.fourcc;
    }
    EXPECT_EQ(FormatFromBitmapInfo(nullptr, false), 255);
    // a compressed header's stream header decides, not its FourCC
    Bitmap z8rg = Compressed(MakeFourCC('Z', '8', 'R', 'G'), 103);
    EXPECT_EQ(FormatFromBitmapInfo(z8rg.Header(), false), 103);
    Bitmap generic = Compressed(kFccGeneric, 104);
    EXPECT_EQ(FormatFromBitmapInfo(generic.Header(), false), 104);
}

TEST(VfwFormatTable, StreamHeaderBytesAreCheckedBeforeUse) {
    Bitmap b = Compressed(MakeFourCC('Z', '8', 'R', 'G'), 101);
    bool valid = true;
    // below 40 there is no stream header at all, never a wrapped length
    for (uint32_t size : {0u, 1u, 39u}) {
        b.Header()->biSize = size;
        EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 0);
        EXPECT_FALSE(valid);
    }
    // the header must be exactly the bytes behind the bitmap header
    for (uint32_t size : {40u + 31u, 40u + 33u, 0xFFFFFFFFu}) {
        b.Header()->biSize = size;
        EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 0);
    }
    b.Header()->biSize = 72;
    EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 101);
    EXPECT_TRUE(valid);
    b.bytes[40] = 'X'; // magic
    EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 0);
    EXPECT_FALSE(valid);
}

TEST(VfwFormatTable, LookupsAndClasses) {
    EXPECT_TRUE(IsCodecFourCC(kFccGeneric));
    EXPECT_TRUE(IsCodecFourCC(MakeFourCC('Z', '4', 'R', 'A')));
    EXPECT_FALSE(IsCodecFourCC(MakeFourCC('Y', 'U', 'Y', '2')));
    EXPECT_FALSE(IsCodecFourCC(kBiRgb));
    EXPECT_EQ(FindFormatRowById(5).fourcc, MakeFourCC('U', 'Y', 'V', 'Y'));
    EXPECT_EQ(FindFormatRowById(77).format, 0);
    EXPECT_EQ(FindFormatRowById(77).nativeOutput, 255);
    EXPECT_EQ(FindFormatRowByFourCC(MakeFourCC('b', '6', '4', 'a')).format, 24);
    std::vector<int32_t> dword;
    for (int32_t id = 0; id < 256; ++id)
        if (IsDwordRowFormat(id))
            dword.push_back(id);
    EXPECT_EQ(dword, (std::vector<int32_t>{9, 25, 28, 30, 33, 44}));

    Bitmap rgb(kBiRgb, 24), dib(kFccDib, 32), yuy2(MakeFourCC('Y', 'U', 'Y', '2'), 16);
    EXPECT_TRUE(IsRgbDib(rgb.Header()));
    EXPECT_TRUE(IsRgbDib(dib.Header()));
    EXPECT_FALSE(IsRgbDib(yuy2.Header()));
    rgb.Header()->biHeight = -32;
    EXPECT_FALSE(IsRgbDib(rgb.Header()));
    EXPECT_FALSE(IsRgbDib(nullptr));
}

} // namespace
} // namespace vfw
