// Pixel formats between QuickTime and the core, both ways.
#include <gtest/gtest.h>

#include "QtFormats.h"
#include "zephlane.h"

namespace {

// The tables here are written out apart from the module's own, so that a
// change to a mapping there fails here.
TEST(QtFormats, PixelFormatToCore) {
    // One pixel format with the core format expected at depth 32 and the one expected at the two
    // other depths tried, 24 and 8.
    struct Row {
        OSType pixelFormat;
        int32_t at32, atOther; // 0: not taken
    } rows[] = {
        {24, ZEPHLANE_FORMAT_RGB, ZEPHLANE_FORMAT_RGB},
        {32, ZEPHLANE_FORMAT_ARGB, ZEPHLANE_FORMAT_XRGB},
        {QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_BGRX},
        {QtFourCC("RGBA"), ZEPHLANE_FORMAT_RGBA, ZEPHLANE_FORMAT_RGBX},
        {QtFourCC("ABGR"), ZEPHLANE_FORMAT_ABGR, ZEPHLANE_FORMAT_XBGR},
        {QtFourCC("24BG"), ZEPHLANE_FORMAT_BGR, ZEPHLANE_FORMAT_BGR},
        {QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_UYVY},
        {QtFourCC("UYVY"), ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_UYVY},
        {QtFourCC("yuvs"), ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_YUY2},
        {QtFourCC("v210"), ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_V210},
        {QtFourCC("r210"), ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_R210},
        {QtFourCC("R10k"), ZEPHLANE_FORMAT_R10K, ZEPHLANE_FORMAT_R10K},
        {QtFourCC("b64a"), ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_B64X},
        {QtFourCC("b48r"), ZEPHLANE_FORMAT_B48R, ZEPHLANE_FORMAT_B48R},
        {QtFourCC("v308"), ZEPHLANE_FORMAT_V308, ZEPHLANE_FORMAT_V308},
        {QtFourCC("v408"), ZEPHLANE_FORMAT_V408A, ZEPHLANE_FORMAT_V408X},
        {QtFourCC("v410"), ZEPHLANE_FORMAT_V410, ZEPHLANE_FORMAT_V410},
        {16, 0, 0},
        {QtFourCC("r10k"), 0, 0},
        {QtFourCC("y420"), 0, 0},
        {0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pixelFormat);
        for (int32_t depth : {32, 24, 8}) {
            // Starts outside the 0 to 255 range that the next test walks, so a call that reports
            // success without writing a format fails the comparison.
            int32_t f = -1;
            const int32_t expected = depth == 32 ? r.at32 : r.atOther;
            // Success must match a nonzero expectation, which works as long as no core format in
            // use has the value 0.
            EXPECT_EQ(QtToZephlaneFormat(r.pixelFormat, depth, &f), expected != 0);
            if (expected) {
                EXPECT_EQ(f, expected);
            }
        }
    }
}

TEST(QtFormats, CoreToPixelFormats) {
    // every core format with pixel formats maps back onto itself at one of the depths
    int mapped = 0;
    // Walks values that are no core format too; for those the call has to answer 0.
    for (int32_t f = 0; f <= 255; ++f) {
        OSType out[2] = {0, 0};
        const int n = ZephlaneToQtFormats(f, out);
        // Stops the test before the loop below could read past the two slots of out.
        ASSERT_LE(n, 2);
        for (int i = 0; i < n; ++i) {
            int32_t a = 0, b = 0;
            ASSERT_TRUE(QtToZephlaneFormat(out[i], 32, &a));
            ASSERT_TRUE(QtToZephlaneFormat(out[i], 24, &b));
            // Either depth may give the way back: pixel format 32 reads as ARGB at depth 32 and as
            // XRGB at 24, so it can stand for both.
            EXPECT_TRUE(a == f || b == f) << f;
        }
        mapped += n > 0;
    }
    // The 17 pixel formats taken above give 16 core formats, as 2vuy and UYVY share one, and six
    // of them have a second form without alpha: 16 + 6 = 22.
    EXPECT_EQ(mapped, 22);
    OSType out[2] = {0, 0};
    // The order counts here: 2vuy has to come before UYVY.
    EXPECT_EQ(ZephlaneToQtFormats(ZEPHLANE_FORMAT_UYVY, out), 2);
    EXPECT_EQ(out[0], QtFourCC("2vuy"));
    EXPECT_EQ(out[1], QtFourCC("UYVY"));
}

TEST(QtFormats, SubtypeTable) {
    struct Row {
        const char* subtype;
        // The last two rows are unknown subtypes, one of them a known code in lower case; they get
        // id 0 and depth 24, the same answer as ZPLN.
        int32_t id, depth;
    } rows[] = {{"ZPLN", 0, 24},   {"Z8RG", 101, 24}, {"Z8RA", 102, 32}, {"Z8Y4", 103, 24}, {"Z8Y2", 104, 24},
                {"Z8Y0", 105, 24}, {"Z8YA", 106, 32}, {"Z8G0", 107, 24}, {"Z0Y2", 108, 24}, {"Z0RG", 109, 24},
                {"Z0RA", 110, 32}, {"Z2RG", 111, 24}, {"Z2RA", 112, 32}, {"Z4RG", 113, 24}, {"Z4RA", 114, 32},
                {"Z0G0", 115, 24}, {"Z0Y4", 118, 24}, {"Z0Y0", 0, 24},   {"z8rg", 0, 24}};
    for (const Row& r : rows) {
        // QtFourCC is handed an array of five chars, so the pointer is cast back to one; a subtype
        // in the table must have exactly four characters and its terminator.
        const QtSubtypeInfo info = QtLookupSubtype(QtFourCC(*reinterpret_cast<const char(*)[5]>(r.subtype)));
        EXPECT_EQ(info.compressedId, r.id) << r.subtype;
        EXPECT_EQ(info.depth, r.depth) << r.subtype;
    }
}

} // namespace
