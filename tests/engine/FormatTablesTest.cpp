/*
 * Pins the format tables to literal ids, so that a shifted or missing row shows up. One test looks
 * up chosen ids, while the other checks family membership, counts the members and sweeps all ids
 * from 1 to 61.
 */
#include <gtest/gtest.h>

#include "engine/FormatTables.h"

using namespace zl;

TEST(FormatTables, CounterpartsAndNatives) {
    struct Case {
        int32_t id, native, def;
    };
    // The native and default ids may differ: 23 maps to 117 but defaults to 110. The last row
    // holds ids outside the tables, negative ones included, which must give 0 for both lookups.
    const Case cases[] = {
        {1, 101, 101}, {2, 102, 102},  {23, 117, 110}, {25, 116, 109}, {39, 116, 109}, {43, 117, 110},
        {51, 119, 118}, {52, 121, 110}, {53, 120, 109}, {54, 122, 122}, {59, 124, 108}, {60, 125, 123},
        {61, 126, 115}, {101, 0, 1},   {109, 0, 25},   {116, 0, 0},    {122, 0, 54},   {123, 0, 57},
        {0, 0, 0},      {62, 0, 0},    {255, 0, 0},    {300, 0, 0},    {-1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(NativeFormat(c.id), c.native);
        EXPECT_EQ(DefaultCounterpart(c.id), c.def);
    }
}

TEST(FormatTables, Families) {
    EXPECT_TRUE(IsRgbFormat(52));  // BGRA_32F through 121
    EXPECT_FALSE(IsYuvFormat(52));
    EXPECT_FALSE(IsRgbFormat(54)); // Bayer: neither
    EXPECT_FALSE(IsYuvFormat(54));
    EXPECT_FALSE(IsYuvFormat(122));
    EXPECT_TRUE(IsYuvFormat(4));
    EXPECT_TRUE(IsYuvFormat(126));
    EXPECT_FALSE(IsYuvFormat(300));
    int rgb = 0, yuv = 0;
    // 12 and 13 make 25 of the 26 ids, and none is in both families, so exactly one belongs to
    // neither.
    for (int id = 101; id <= 126; ++id) {
        rgb += IsRgbFamily(id);
        yuv += IsYuvFamily(id);
        EXPECT_FALSE(IsRgbFamily(id) && IsYuvFamily(id)) << id;
    }
    EXPECT_EQ(rgb, 12);
    EXPECT_EQ(yuv, 13);
    int stream = 0;
    // The sweep goes well beyond 126, so a stray stream format elsewhere would change the count.
    for (int id = 0; id < 256; ++id)
        stream += IsStreamFormat(id);
    EXPECT_EQ(stream, 18);
    // every host id has a native id and a stream format as its default
    for (int id = 1; id <= 61; ++id) {
        EXPECT_NE(NativeFormat(id), 0) << id;
        EXPECT_TRUE(IsStreamFormat(DefaultCounterpart(id))) << id;
    }
}
