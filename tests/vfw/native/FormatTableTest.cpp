// The format table row by row, and the bitmap header resolutions over it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VfwFormatTable.h"

namespace vfw {
namespace {

// The table written out apart from the driver's own, so that any change to
// a row (which an application may rely on) fails here.
struct ExpectedRow {
    int32_t format;
    // Five chars leave space for the literal's terminator. Codes such as "Y3\0\x0A" hold a zero
    // byte, so the array has to be read by its four positions and never as a C string.
    char fcc[5]; // the four bytes; none for BI_RGB
    int32_t bits;
    // In the rows below, bit 0 is set on the row that a wish for alpha picks from each ambiguous
    // pair, and bit 1 only on the BI_RGB and DIB rows.
    int32_t flags;
    // On the codec's own rows this is again a format id from the table, such as 11 (v210) for
    // Z0Y2. On the uncompressed rows it is 255.
    int32_t native;
};

// The order counts, because rows are compared by index and a lookup returns the first match. An id
// may repeat (5 stands on four rows) and so may a FourCC (b64a stands on two), so moving a row can
// change what a lookup finds.
constexpr ExpectedRow kExpected[] = {
    {102, "Z8RA", 32, 1, 2},
    {101, "Z8RG", 24, 0, 3},
    {106, "Z8YA", 32, 1, 8},
    {103, "Z8Y4", 24, 0, 7},
    {104, "Z8Y2", 24, 0, 4},
    {105, "Z8Y0", 24, 0, 6},
    {107, "Z8G0", 24, 0, 9},
    {118, "Z0Y4", 30, 0, 47},
    {108, "Z0Y2", 20, 0, 11},
    {123, "Z0Y0", 15, 0, 11},
    {115, "Z0G0", 10, 0, 11},
    {109, "Z0RG", 30, 0, 33},
    {110, "Z0RA", 40, 1, 31},
    {111, "Z2RG", 36, 0, 33},
    {112, "Z2RA", 48, 1, 31},
    {113, "Z4RG", 42, 0, 33},
    {114, "Z4RA", 56, 1, 31},
    {1, "\0\0\0\0", 32, 2, 255},
    {2, "\0\0\0\0", 32, 3, 255},
    {3, "\0\0\0\0", 24, 2, 255},
    {1, "DIB ", 32, 2, 255},
    {2, "DIB ", 32, 3, 255},
    {3, "DIB ", 24, 2, 255},
    {8, "AYUV", 32, 1, 255},
    {45, "v408", 32, 0, 255},
    {46, "v408", 32, 1, 255},
    {44, "v308", 24, 0, 255},
    {7, "YV24", 24, 0, 255},
    {29, "I444", 24, 0, 255},
    {4, "YUY2", 16, 0, 255},
    {4, "YUYV", 16, 0, 255},
    {5, "UYVY", 16, 0, 255},
    {5, "2vuy", 16, 0, 255},
    {5, "2Vuy", 16, 0, 255},
    {5, "HDYC", 16, 0, 255},
    {6, "YV12", 12, 0, 255},
    {10, "I420", 12, 0, 255},
    {10, "IYUV", 12, 0, 255},
    {9, "Y8  ", 8, 0, 255},
    {9, "Y800", 8, 0, 255},
    {9, "GREY", 8, 0, 255},
    {12, "r210", 30, 0, 255},
    {13, "R10k", 30, 0, 255},
    {47, "v410", 30, 0, 255},
    {48, "I4AL", 30, 0, 255},
    {48, "Y3\0\x0A", 30, 0, 255},
    {11, "v210", 20, 0, 255},
    {11, "V210", 20, 0, 255},
    {34, "P210", 20, 0, 255},
    {35, "I2AL", 20, 0, 255},
    {35, "Y3\x0A\x0A", 20, 0, 255},
    {57, "P010", 15, 0, 255},
    {58, "I0AL", 15, 0, 255},
    {58, "Y3\x0B\x0A", 15, 0, 255},
    {25, "b48r", 48, 0, 255},
    {24, "b64a", 64, 0, 255},
    {23, "b64a", 64, 1, 255},
    {33, "BGR0", 48, 0, 255},
    {32, "BRA@", 64, 0, 255},
    {31, "BRA@", 64, 1, 255},
    {28, "RGB0", 48, 0, 255},
    {27, "RBA@", 64, 0, 255},
    {26, "RBA@", 64, 1, 255},
    {36, "GBAL", 30, 0, 255},
    {39, "GBFL", 48, 0, 255},
    {36, "G3\0\x0A", 30, 0, 255},
    {37, "G3\0\x0C", 36, 0, 255},
    {38, "G3\0\x0E", 42, 0, 255},
    {39, "G3\0\x10", 48, 0, 255},
    {40, "G4\0\x0A", 40, 1, 255},
    {41, "G4\0\x0C", 48, 1, 255},
    {42, "G4\0\x0E", 56, 1, 255},
    {43, "G4\0\x10", 64, 1, 255},
};

// The rows that share a FourCC and a bit count: the alpha preference picks one
// of them. Every other row resolves to itself.
struct AlphaChoice {
    // The bit count belongs to the key: the zero FourCC and "DIB " also have a 24-bit row, format
    // 3, where there is nothing to choose.
    const char* fcc;
    int32_t bits;
    int32_t withoutAlpha, withAlpha;
};
constexpr AlphaChoice kAlphaChoices[] = {
    {"\0\0\0\0", 32, 1, 2},
    {"DIB ", 32, 1, 2},
    {"v408", 32, 45, 46},
    {"b64a", 64, 24, 23},
    {"BRA@", 64, 32, 31},
    {"RBA@", 64, 27, 26},
};

// Picks the bytes by position, since a zero byte may sit in the middle of a code. The casts keep a
// signed char from reaching the packing.
uint32_t Fcc(const char* b) { return FourCCBytes(uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])); }

// the format a row's bitmap header resolves to, with or without a wish for alpha
int32_t Resolved(const ExpectedRow& e, bool alpha) {
    // A row can therefore resolve to its partner. The BRA@ row of format 31 gives 32 without the
    // wish for alpha, and the row of format 32 gives 31 with it.
    for (const AlphaChoice& c : kAlphaChoices)
        if (Fcc(c.fcc) == Fcc(e.fcc) && c.bits == e.bits)
            return alpha ? c.withAlpha : c.withoutAlpha;
    return e.format;
}

// a bitmap header with room for a stream header behind it
struct Bitmap {
    std::vector<uint8_t> bytes;
    // The vector starts zeroed, and biSize counts the bytes behind the header too: an extra of 32
    // gives 72.
    explicit Bitmap(uint32_t fourcc, int32_t bits, uint32_t extra = 0) : bytes(40 + extra) {
        auto* h = Header();
        h->biSize = 40 + extra;
        h->biWidth = 64;
        h->biHeight = 32;
        h->biPlanes = 1;
        h->biBitCount = uint16_t(bits);
        h->biCompression = fourcc;
    }
    // Computed at each call and not stored, so a Bitmap returned by value points into its own
    // bytes.
    BitmapInfoHeader* Header() { return reinterpret_cast<BitmapInfoHeader*>(bytes.data()); }
};

// a stream header as the engine writes it, its format byte replaced
Bitmap Compressed(uint32_t fourcc, int32_t formatByte) {
    // The bit count is 24 whatever the format, because compressed formats are told apart by the
    // stream header.
    Bitmap b(fourcc, 24, 32);
    Engine engine(true, true);
    EXPECT_TRUE(engine.WriteStreamHeader(b.bytes.data() + 40, 3, 64, 32, 101));
    // Offset 9 of the stream header holds the format. The other bytes stay as written for 101, and
    // the row test expects the result to parse as valid for each compressed id.
    b.bytes[40 + 9] = uint8_t(formatByte);
    return b;
}

TEST(VfwFormatTable, EveryRowInOrder) {
    const auto table = VfwFormatTable();
    // This must be an ASSERT: with a longer driver table the loop would read past the end of
    // kExpected.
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
        // Compressed rows need a stream header to resolve, while the other rows resolve from the
        // FourCC, the bit count and the alpha wish.
        if (IsCompressedId(e.format)) {
            Bitmap b = Compressed(Fcc(e.fcc), e.format);
            bool valid = false;
            StreamHeader parsed;
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid, &parsed), Resolved(e, false));
            EXPECT_TRUE(valid);
            EXPECT_EQ(parsed.Format(), e.format);
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), true), Resolved(e, true));
            // The codec's FourCC in a plain 40-byte header is not enough. The flag was true after
            // the first call, so reading false here shows that this call wrote it.
            Bitmap bare(Fcc(e.fcc), e.bits);
            EXPECT_EQ(FormatFromBitmapInfo(bare.Header(), false, &valid), 0);
            EXPECT_FALSE(valid);
        } else {
            Bitmap b(Fcc(e.fcc), e.bits);
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false), Resolved(e, false));
            EXPECT_EQ(FormatFromBitmapInfo(b.Header(), true), Resolved(e, true));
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
    // A null header gives 255, which keeps it distinct from the 0 of an unrecognised format.
    EXPECT_EQ(FormatFromBitmapInfo(nullptr, false), 255);
    // a compressed header's stream header decides, not its FourCC
    Bitmap z8rg = Compressed(MakeFourCC('Z', '8', 'R', 'G'), 103);
    EXPECT_EQ(FormatFromBitmapInfo(z8rg.Header(), false), 103);
    // The generic FourCC has no row of its own, so 104 can only come from the stream header's
    // format byte.
    Bitmap generic = Compressed(kFccGeneric, 104);
    EXPECT_EQ(FormatFromBitmapInfo(generic.Header(), false), 104);
}

TEST(VfwFormatTable, StreamHeaderBytesAreCheckedBeforeUse) {
    Bitmap b = Compressed(MakeFourCC('Z', '8', 'R', 'G'), 101);
    bool valid = true;
    // below 40 there is no stream header at all, never a wrapped length
    for (uint32_t size : {0u, 1u, 39u}) {
        // Only the claimed size changes; the buffer keeps its 72 bytes. In unsigned arithmetic 39
        // - 40 would come out as 4294967295, hence the need to compare before subtracting.
        b.Header()->biSize = size;
        EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 0);
        EXPECT_FALSE(valid);
    }
    // the header must be exactly the bytes behind the bitmap header
    for (uint32_t size : {40u + 31u, 40u + 33u, 0xFFFFFFFFu}) {
        // These sizes claim 31, 33 and about four billion bytes of stream header where exactly 32
        // are required.
        b.Header()->biSize = size;
        EXPECT_EQ(FormatFromBitmapInfo(b.Header(), false, &valid), 0);
    }
    // 40 + 32 again. The same bytes now resolve, so the refusals above came from the size alone.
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
    // Four rows carry format 5, and the lookup by id returns the first of them, UYVY.
    EXPECT_EQ(FindFormatRowById(5).fourcc, MakeFourCC('U', 'Y', 'V', 'Y'));
    // An unknown id gives a row with format 0 and native output 255, so callers test the format
    // and not a pointer.
    EXPECT_EQ(FindFormatRowById(77).format, 0);
    EXPECT_EQ(FindFormatRowById(77).nativeOutput, 255);
    // The lookup by FourCC knows no alpha wish and takes the first b64a row, the one without
    // alpha.
    EXPECT_EQ(FindFormatRowByFourCC(MakeFourCC('b', '6', '4', 'a')).format, 24);
    std::vector<int32_t> dword;
    // Walks each value a format byte can hold, so an id that wrongly joins or leaves the set shows
    // up. Format 30 belongs to it without having a row in the table.
    for (int32_t id = 0; id < 256; ++id)
        if (IsDwordRowFormat(id))
            dword.push_back(id);
    EXPECT_EQ(dword, (std::vector<int32_t>{9, 25, 28, 30, 33, 44}));

    Bitmap rgb(kBiRgb, 24), dib(kFccDib, 32), yuy2(MakeFourCC('Y', 'U', 'Y', '2'), 16);
    EXPECT_TRUE(IsRgbDib(rgb.Header()));
    EXPECT_TRUE(IsRgbDib(dib.Header()));
    EXPECT_FALSE(IsRgbDib(yuy2.Header()));
    // A negative height marks a top-down bitmap, which does not count as an RGB DIB here even
    // though its format matches.
    rgb.Header()->biHeight = -32;
    EXPECT_FALSE(IsRgbDib(rgb.Header()));
    EXPECT_FALSE(IsRgbDib(nullptr));
}

} // namespace
} // namespace vfw
