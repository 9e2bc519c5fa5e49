// The driver DLL as applications meet it: registered under Drivers32 and
// reached only through the Video Compression Manager.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DriverHarness.h"

namespace {

using namespace zltest;

constexpr int32_t kDefaultState[11] = {202, 1, 1, 4, 2, -1, 0, 2, 0, 1, 0};

TEST(VfwDriver, EveryVariantOpensInEitherCaseAndDescribesItself) {
    for (const VariantName& v : kVariantNames) {
        SCOPED_TRACE(v.fourcc);
        for (bool lower : {false, true}) {
            HIC hic = OpenCodec(v.fourcc, lower, ICMODE_QUERY);
            ASSERT_TRUE(hic);
            ICINFO info;
            std::memset(&info, 0, sizeof info);
            ASSERT_EQ(ICGetInfo(hic, &info, sizeof info), sizeof(ICINFO));
            EXPECT_EQ(info.dwSize, 568u);
            EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
            EXPECT_EQ(info.fccHandler, Fcc(v.fourcc));
            EXPECT_EQ(info.dwFlags, 0u);
            EXPECT_EQ(info.dwVersion, 0x02040100u);
            EXPECT_EQ(info.dwVersionICM, 0x104u);
            EXPECT_EQ(Narrow(info.szName), v.shortName);
            EXPECT_EQ(Narrow(info.szDescription), v.longName);

            int32_t state[11] = {};
            EXPECT_EQ(ICSendMessage(hic, ICM_GETSTATE, 0, 0), 44);
            EXPECT_EQ(ICSendMessage(hic, ICM_GETSTATE, reinterpret_cast<DWORD_PTR>(state), 43), ICERR_BADSIZE);
            ASSERT_EQ(ICSendMessage(hic, ICM_GETSTATE, reinterpret_cast<DWORD_PTR>(state), sizeof state), ICERR_OK);
            // loaded from an empty registry: one thread per processor (the
            // generic decoder loads nothing)
            int32_t expected[11];
            std::memcpy(expected, kDefaultState, 44);
            if (std::strcmp(v.fourcc, "ZPLN") != 0) {
                SYSTEM_INFO si;
                GetSystemInfo(&si);
                expected[1] = int32_t(si.dwNumberOfProcessors);
            }
            EXPECT_EQ(std::memcmp(state, expected, 44), 0);
            EXPECT_EQ(ICSendMessage(hic, ICM_CONFIGURE, DWORD_PTR(-1), 0),
                      std::strcmp(v.fourcc, "ZPLN") == 0 ? ICERR_UNSUPPORTED : ICERR_OK);
            EXPECT_EQ(ICSendMessage(hic, ICM_ABOUT, DWORD_PTR(-1), 0), 0);
            EXPECT_EQ(ICClose(hic), ICERR_OK);
        }
    }
}

TEST(VfwDriver, InfoSizes) {
    HIC hic = OpenCodec("Z8RG", false, ICMODE_QUERY);
    ASSERT_TRUE(hic);
    EXPECT_EQ(ICSendMessage(hic, ICM_GETINFO, 0, 0), 568);
    ICINFO info{};
    EXPECT_EQ(ICSendMessage(hic, ICM_GETINFO, reinterpret_cast<DWORD_PTR>(&info), 567), 0);
    ICClose(hic);
}

TEST(VfwDriver, WrongTypeAndUnknownFourCCDoNotOpen) {
    // Another instance is kept open: when the first open of the module in a
    // process is refused, Wine's driver manager frees its driver record (and
    // the module) twice, which corrupts the process heap and crashes the
    // program later, at some other allocation.
    HIC held = OpenCodec("Z8RG", false, ICMODE_QUERY);
    ASSERT_TRUE(held);
    // registered under another type, so the manager hands it to the driver
    EXPECT_FALSE(ICOpen(mmioFOURCC('a', 'b', 'c', 'd'), mmioFOURCC('z', '8', 'r', 'g'), ICMODE_QUERY));
    EXPECT_FALSE(ICOpen(ICTYPE_VIDEO, mmioFOURCC('z', '8', 'r', 'x'), ICMODE_QUERY));
    EXPECT_EQ(ICClose(held), ICERR_OK);
}

TEST(VfwDriver, SetStateThroughTheManager) {
    HIC hic = OpenCodec("Z8Y2", false, ICMODE_COMPRESS);
    ASSERT_TRUE(hic);
    int32_t two[2] = {202, 3};
    EXPECT_EQ(ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(two), 8), 44);
    int32_t other[11] = {201, 9};
    EXPECT_EQ(ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(other), 44), 0);
    int32_t odd[11] = {202, 2, 0, 1, -1, -1, 0, 7, 0, 1, 0};
    EXPECT_EQ(ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(odd), 44), 44);
    int32_t state[11] = {};
    ASSERT_EQ(ICGetState(hic, state, sizeof state), ICERR_OK);
    const int32_t expected[11] = {202, 2, 0, 4, 2, -1, 0, 2, 0, 1, 0};
    EXPECT_EQ(std::memcmp(state, expected, 44), 0);
    EXPECT_EQ(ICSendMessage(hic, ICM_SETSTATE, 0, 0), 0);
    ASSERT_EQ(ICGetState(hic, state, sizeof state), ICERR_OK);
    // reloaded from the empty registry: one thread per processor
    int32_t reset[11];
    std::memcpy(reset, kDefaultState, 44);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    reset[1] = int32_t(si.dwNumberOfProcessors);
    EXPECT_EQ(std::memcmp(state, reset, 44), 0);
    ICClose(hic);
}

TEST(VfwDriver, QualityAndUnknownMessages) {
    HIC hic = OpenCodec("Z0RG", false, ICMODE_QUERY);
    ASSERT_TRUE(hic);
    uint8_t quality[8];
    std::memset(quality, 0xEE, sizeof quality);
    EXPECT_EQ(ICSendMessage(hic, ICM_GETDEFAULTQUALITY, reinterpret_cast<DWORD_PTR>(quality), 0), ICERR_OK);
    DWORD q = 0;
    std::memcpy(&q, quality, 4);
    EXPECT_EQ(q, 7500u);
    EXPECT_EQ(quality[4], 0xEE);
    EXPECT_EQ(ICSendMessage(hic, ICM_GETDEFAULTQUALITY, 0, 0), ICERR_UNSUPPORTED);
    EXPECT_EQ(ICSendMessage(hic, 0x4010, 0, 0), ICERR_UNSUPPORTED);
    EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_GET_PALETTE, 0, 0), ICERR_BADFORMAT);
    // below the ICM range the system's default driver procedure answers
    EXPECT_EQ(ICSendMessage(hic, 0xF0, 0, 0), 0);
    ICClose(hic);
}

TEST(VfwDriver, OpenCloseCyclesAndReopenAfterTheLastClose) {
    for (int round = 0; round < 3; ++round) {
        HIC a = OpenCodec("Z8RA", false, ICMODE_COMPRESS);
        HIC b = OpenCodec("Z8G0", true, ICMODE_DECOMPRESS);
        ASSERT_TRUE(a && b);
        ICINFO info{};
        EXPECT_EQ(ICGetInfo(b, &info, sizeof info), sizeof(ICINFO));
        EXPECT_EQ(info.fccHandler, Fcc("Z8G0"));
        EXPECT_EQ(ICClose(a), ICERR_OK);
        EXPECT_EQ(ICClose(b), ICERR_OK);
    }
}

} // namespace
