/*
 * Checks the reference-counted library lifetime, handle numbering and string lookup through the
 * public C API. The first two tests share one process-wide count, so their fixture drains it on
 * both sides of a test and each starts from zero. The string and frame-type tests use no fixture
 * and call the API without a prior init.
 */
#include <gtest/gtest.h>

#include <string>

#include "zephlane.h"

namespace {

// Leaves the library absent before and after each test.
class Library : public testing::Test {
protected:
    void SetUp() override { Drain(); }
    void TearDown() override { Drain(); }
    static void Drain() {
        // A test may stop at a failed ASSERT with several references held, so one close would not
        // be enough; the loop runs until the count reads 0.
        while (zephlane_library_ref_count() > 0)
            zephlane_library_close();
    }
};

} // namespace

TEST_F(Library, ReferenceCounting) {
    EXPECT_EQ(zephlane_library_ref_count(), 0);
    EXPECT_EQ(zephlane_library_init(), 0);
    EXPECT_EQ(zephlane_library_init(), 0);
    EXPECT_EQ(zephlane_library_ref_count(), 2);
    zephlane_library_close();
    EXPECT_EQ(zephlane_library_ref_count(), 1);
    zephlane_library_close();
    EXPECT_EQ(zephlane_library_ref_count(), 0);
    zephlane_library_close(); // nothing to close
    EXPECT_EQ(zephlane_library_ref_count(), 0);
}

TEST_F(Library, HandleIdsRiseAndAreNotReused) {
    int32_t h = -1;
    // The null check comes before the library check: with no init yet, a null pointer still gives
    // the argument error.
    EXPECT_EQ(zephlane_open(nullptr), ZEPHLANE_INVALID_ARGUMENT);
    EXPECT_EQ(zephlane_open(&h), ZEPHLANE_LIBRARY_NOT_INITIALIZED);
    // The failed open overwrites the -1 with 0, so a caller is not left with a stale id.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(zephlane_close(1), ZEPHLANE_LIBRARY_NOT_INITIALIZED);

    ASSERT_EQ(zephlane_library_init(), 0);
    EXPECT_EQ(zephlane_open(nullptr), ZEPHLANE_INVALID_ARGUMENT);
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(zephlane_open(&a), 0);
    ASSERT_EQ(zephlane_open(&b), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(zephlane_close(a), 0);
    EXPECT_EQ(zephlane_close(a), ZEPHLANE_INVALID_HANDLE);
    EXPECT_EQ(zephlane_close(77), ZEPHLANE_INVALID_HANDLE);
    ASSERT_EQ(zephlane_open(&c), 0);
    // Handle 1 is free by now, yet the next id is 3: closing does not return a number to use.
    EXPECT_EQ(c, 3);

    // last close destroys open handles; numbering restarts with the next init
    zephlane_library_close();
    EXPECT_EQ(zephlane_close(b), ZEPHLANE_LIBRARY_NOT_INITIALIZED);
    ASSERT_EQ(zephlane_library_init(), 0);
    // After the restart, 2 is an unknown id until two new opens have happened.
    EXPECT_EQ(zephlane_close(b), ZEPHLANE_INVALID_HANDLE);
    EXPECT_EQ(zephlane_close(c), ZEPHLANE_INVALID_HANDLE);
    int32_t d = 0;
    ASSERT_EQ(zephlane_open(&d), 0);
    EXPECT_EQ(d, 1);
}

TEST(Strings, NamesComeBackExactly) {
    struct Case {
        int32_t category, value;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "UNKNOWN"}, {1, 1, "BGRX"}, {1, 22, "RGB"}, {1, 30, "Y16_10"}, {1, 54, "BAYER_12_PACKED_GBRG"},
        {1, 61, "Y16"}, {1, 101, "COMP_RGB"}, {1, 115, "COMP_10_YUV400"}, {1, 118, "COMP_10_YUV444"},
        {1, 122, "COMP_12_BAYER"}, {1, 123, "COMP_10_YUV420"}, {1, 254, "EXTENDED"}, {1, 255, "ANY"},
        {1, 116, "????"}, {1, 62, "????"}, {1, 300, "????"}, {1, -1, "????"}, {1, 100, "????"},
        {2, 0, "OK"}, {2, 1, "UNKNOWN"}, {2, -13, "CORRUPT_FRAME"}, {2, -15, "16U_MAX_32768_NOT_SUPPORTED"},
        {2, -18, "RANGE_NOT_SUPPORTED"}, {2, -19, "UNKNOWN"}, {2, -99, "NOT_IMPLEMENTED"},
        {3, 0, "UNKNOWN"}, {3, 1, "BT601"}, {3, 2, "BT709"}, {4, 1, "NUM_THREADS"}, {4, 7, "SUPPORTS_FLIP"},
        {4, 9, "SUPPORTS_16U_MAX_32768"}, {4, 1010, "UNKNOWN"}, {0, 0, ""}, {5, 1, ""},
    };
    // An unknown category yields an empty string, not null; building std::string from null would
    // be undefined.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(zephlane_get_string(c.category, c.value)), c.text)
            << c.category << "/" << c.value;
    // every assigned id has a real name
    int named = 0;
    for (int id = 1; id < 255; ++id)
        named += std::string(zephlane_get_string(1, id)) != "????";
    // Id 254 (EXTENDED) supplies the final 1; 0 and 255 have names too but lie outside the loop.
    EXPECT_EQ(named, 61 + 18 + 1);
}

TEST(Strings, FrameTypeAny) {
    ZephlaneFrameType t = ZephlaneFrameTypeAny();
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_EQ(t.format, 255);
}
