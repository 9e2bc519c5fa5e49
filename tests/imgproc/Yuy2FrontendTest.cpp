/*
 * Checks the packed 8-bit 4:2:2 frontends, in both byte orders and with or without coded chroma.
 * Splitting takes host bytes apart into Y, U and V planes, and joining weaves them together again,
 * putting 128 in place of chroma that was not coded. The tests go from the bare kernels to the
 * layout of the internal planes, then to ToInternal and FromInternal on whole rows, and last to
 * frames driven in bands by BandDriver. LayoutInternalPlanes has to run before either conversion,
 * because it chooses where in the work buffer the planes lie.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcFrontend_YUY2_UYVY.h"
#include "imgproc/YuvpBandDriver.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zltest::BandDriver;
using zltest::GuardedBuffer;
using zltest::HostFrame;
using zltest::Rng;

// Byte positions within a pixel pair: Y0, U, Y1, V.
struct Order {
    int y0, u, y1, v;
};
// The initialisers follow the field order y0, u, y1, v. UYVY stores U first, so its y0 is 1 and
// its u is 0.
constexpr Order kYuy2{0, 1, 2, 3}, kUyvy{1, 0, 3, 2};

// Calls f for the four instances, each with its byte order and a flag equal to the second template
// argument. The frontend is a temporary that lives only during the call, so f must not keep its
// address.
template <typename F>
void ForEachInstance(F&& f) {
    f(zl::TImgProcFrontend_YUY2_UYVY<false, false>{}, kYuy2, false);
    f(zl::TImgProcFrontend_YUY2_UYVY<false, true>{}, kYuy2, true);
    f(zl::TImgProcFrontend_YUY2_UYVY<true, false>{}, kUyvy, false);
    f(zl::TImgProcFrontend_YUY2_UYVY<true, true>{}, kUyvy, true);
}

TEST(Yuy2Kernels, SplitAndJoinMatchThePairRule) {
    Rng rng(31);
    // Zero steps check that an empty run writes nothing; one and three cover a single 64-byte
    // block and a repeated one.
    for (int32_t steps : {0, 1, 3}) {
        const int32_t bytes = 64 * steps;
        GuardedBuffer host(bytes + 64), y(bytes / 2 + 16), u(bytes / 4 + 16), v(bytes / 4 + 16);
        rng.Fill(host.data(), bytes);
        // The byte order is a template argument, so the run-time loop has to branch to reach each
        // version.
        for (bool uyvy : {false, true}) {
            const Order o = uyvy ? kUyvy : kYuy2;
            if (uyvy)
                zl::DecorrSplitKernelYUY2<true>(host.data(), bytes, y.data(), u.data(), v.data());
            else
                zl::DecorrSplitKernelYUY2<false>(host.data(), bytes, y.data(), u.data(), v.data());
            for (int32_t k = 0; k < bytes / 4; ++k) {
                ASSERT_EQ(y.data()[2 * k], host.data()[4 * k + o.y0]);
                ASSERT_EQ(y.data()[2 * k + 1], host.data()[4 * k + o.y1]);
                ASSERT_EQ(u.data()[k], host.data()[4 * k + o.u]);
                ASSERT_EQ(v.data()[k], host.data()[4 * k + o.v]);
            }
            std::vector<uint8_t> luma(y.data(), y.data() + bytes / 2);
            // The overload without chroma destinations must give the same luma as the full split.
            if (uyvy)
                zl::DecorrSplitKernelYUY2<true>(host.data(), bytes, y.data());
            else
                zl::DecorrSplitKernelYUY2<false>(host.data(), bytes, y.data());
            ASSERT_TRUE(std::equal(luma.begin(), luma.end(), y.data()));

            GuardedBuffer out(bytes + 64);
            // The fill marks untouched bytes; the one right after the joined run is checked later
            // to catch a write past the end.
            std::memset(out.data(), 0x11, bytes + 64);
            if (uyvy)
                zl::UndecorrJoinKernelYUY2<true>(out.data(), bytes, y.data(), u.data(), v.data());
            else
                zl::UndecorrJoinKernelYUY2<false>(out.data(), bytes, y.data(), u.data(), v.data());
            ASSERT_EQ(0, std::memcmp(out.data(), host.data(), bytes));
            ASSERT_EQ(out.data()[bytes], 0x11);
            // Joining without chroma sources overwrites the chroma from the previous join with 128
            // and must leave luma equal to the host's.
            if (uyvy)
                zl::UndecorrJoinKernelYUY2<true>(out.data(), bytes, y.data());
            else
                zl::UndecorrJoinKernelYUY2<false>(out.data(), bytes, y.data());
            for (int32_t k = 0; k < bytes / 4; ++k) {
                ASSERT_EQ(out.data()[4 * k + o.y0], host.data()[4 * k + o.y0]);
                ASSERT_EQ(out.data()[4 * k + o.u], 128);
                ASSERT_EQ(out.data()[4 * k + o.v], 128);
            }
            ASSERT_TRUE(out.Intact() && y.Intact() && u.Intact() && v.Intact());
        }
    }
}

TEST(Yuy2Frontend, InterfaceValues) {
    ForEachInstance([](const zl::ImgProcFrontend& fe, Order, bool lumaOnly) {
        EXPECT_EQ(fe.HostPlaneCount(), 1);
        EXPECT_EQ(fe.HostStrideAlign(0), 4);
        // All of these follow from the pixel pair, which is the smallest unit: 4 bytes for 2
        // pixels. Width, however, is reported in pixels.
        EXPECT_EQ(fe.RequiredPointerAlign(0), 4);
        EXPECT_EQ(fe.RequiredStrideAlign(0), 4);
        EXPECT_EQ(fe.BytesPerGroup(0), 4);
        EXPECT_EQ(fe.PixelsPerGroup(0), 2);
        EXPECT_EQ(fe.HostPlaneWidth(0, 37), 37);
        EXPECT_EQ(fe.HostPlaneRows(0, 29), 29);
        EXPECT_FALSE(fe.SupportsFlip());
        EXPECT_FALSE(fe.Supports16UMax32768());
        EXPECT_EQ(fe.activeBackend->PlaneCount(), lumaOnly ? 1 : 3);
        EXPECT_EQ(fe.hostBackend->PlaneCount(), 3);
        EXPECT_EQ(fe.hostBackend->SubsamplingX(), 2);
        EXPECT_EQ(fe.hostBackend->SubsamplingY(), 1);
        EXPECT_EQ(fe.activeBackend->BytesPerSample(), 1);
    });
}

TEST(Yuy2Frontend, PhaseMatchedLayout) {
    alignas(1024) static uint8_t work[1];  // only addresses are formed
    uint8_t* base = work;
    struct Case {
        int32_t width, height, pitch, hostOffset;
        ptrdiff_t start0, start1, start2;
        int32_t pitch0, pitchC;
    };
    // In the first case the host starts 40 bytes into a 64-byte line, so the next line begins 24
    // bytes on, which is 12 luma or 6 chroma samples. Adding these to the starts gives 1024, 2304
    // and 3584, that is 0, 256 and 512 modulo 1024. Pitches are a half and a quarter of the host's
    // after surplus multiples of 64 are removed: 392 bytes shrink to 200, giving 100 and 50, and
    // each row still keeps its phase.
    const Case cases[] = {
        {64, 2, 128, 40, 1012, 2298, 3578, 64, 32},
        {1920, 1, 3848, 0, 0, 2048 + 256, 4096 + 512, 1924, 962},
        {100, 1, 200 + 64 * 3, 0, 0, 1024 + 256, 2048 + 512, 100, 50},
    };
    for (const Case& c : cases) {
        PlaneRef host[4] = {};
        // This address is made up and must not be read; the layout may use only its value and the
        // pitch. Since 64 * 1000 is a multiple of 64, the offset alone sets the phase.
        host[0].data = reinterpret_cast<uint8_t*>(uintptr_t(64 * 1000 + c.hostOffset));
        host[0].stride = c.pitch;
        PlaneRef out[4];
        zl::TImgProcFrontend_YUY2_UYVY<false, false>{}.LayoutInternalPlanes(host, c.width, c.height, base, out,
                                                                            false, true);
        EXPECT_EQ(out[0].data - base, c.start0);
        EXPECT_EQ(out[1].data - base, c.start1);
        EXPECT_EQ(out[2].data - base, c.start2);
        EXPECT_EQ(out[0].stride, c.pitch0);
        EXPECT_EQ(out[1].stride, c.pitchC);
        EXPECT_EQ(out[2].stride, c.pitchC);
        EXPECT_EQ(out[3].data, nullptr);
        EXPECT_EQ(out[3].stride, 0);
    }
}

// Splits and joins through the frontend at every host offset within a cache
// line, for widths with and without a vector part, against the pair rule.
TEST(Yuy2Frontend, RowsAtEveryHostOffsetMatchThePairRule) {
    Rng rng(32);
    ForEachInstance([&](const zl::ImgProcFrontend& fe, Order o, bool lumaOnly) {
        for (int32_t width : {2, 4, 30, 32, 34, 62, 64, 66, 96, 100, 130, 258})
            for (int32_t offset = 0; offset < 64; offset += 4)
                for (int32_t extra : {0, 4, 72}) {
                    const int32_t height = 3;
                    HostFrame in(fe, width, height, extra, offset), out(fe, width, height, extra, offset, 0x5A);
                    rng.Fill(in.planes[0].data, size_t(in.planes[0].size));
                    const std::vector<uint8_t> before = in.Bytes(0);
                    // A generous bound for three planes, with room for longer pitches and for
                    // moving the starts to their phase. The assertions below confirm that each
                    // active plane stays inside it.
                    const size_t n = size_t(width + 128) * height * 3 + 8192;
                    GuardedBuffer work(n);
                    PlaneRef internal[4];
                    fe.LayoutInternalPlanes(in.planes, width, height, work.data(), internal, false, true);
                    for (int32_t i = 0; i < fe.activeBackend->PlaneCount(); ++i) {
                        ASSERT_GE(internal[i].data, work.data());
                        ASSERT_LE(internal[i].data + ptrdiff_t(internal[i].stride) * height, work.data() + n);
                    }
                    fe.ToInternal(in.planes, width, height, internal);
                    // Splitting must not change the host, its padding included.
                    ASSERT_EQ(in.Bytes(0), before);
                    for (int32_t r = 0; r < height; ++r) {
                        const uint8_t* h = in.Row(0, r);
                        const uint8_t* y = internal[0].data + r * internal[0].stride;
                        for (int32_t k = 0; k < width / 2; ++k) {
                            ASSERT_EQ(y[2 * k], h[4 * k + o.y0]) << width << " " << offset;
                            ASSERT_EQ(y[2 * k + 1], h[4 * k + o.y1]);
                            if (!lumaOnly) {
                                ASSERT_EQ(internal[1].data[r * internal[1].stride + k], h[4 * k + o.u]);
                                ASSERT_EQ(internal[2].data[r * internal[2].stride + k], h[4 * k + o.v]);
                            }
                        }
                    }
                    // The samples from ToInternal are still in the work buffer. The output has the
                    // same offset and pitch as the input, so laying it out again must find the
                    // planes in the same places; a different phase would make FromInternal read
                    // elsewhere.
                    fe.LayoutInternalPlanes(out.planes, width, height, work.data(), internal, false, false);
                    fe.FromInternal(out.planes, width, height, internal);
                    for (int32_t r = 0; r < height; ++r) {
                        const uint8_t* h = in.Row(0, r);
                        const uint8_t* g = out.Row(0, r);
                        for (int32_t b = 0; b < out.planes[0].stride; ++b) {
                            const bool chroma = b % 4 == o.u || b % 4 == o.v;
                            // Three outcomes: padding past the pixels keeps its fill, chroma of a
                            // luma-only instance becomes 128, and the remaining bytes equal the
                            // input.
                            const uint8_t expect = b >= 2 * width ? 0x5A : (lumaOnly && chroma) ? 128 : h[b];
                            ASSERT_EQ(g[b], expect) << "width " << width << " offset " << offset << " byte " << b;
                        }
                    }
                    ASSERT_TRUE(in.Intact() && out.Intact() && work.Intact());
                }
    });
}

TEST(Yuy2Frontend, OddWidthIsHandledInWholePairs) {
    zl::TImgProcFrontend_YUY2_UYVY<false, false> fe;
    const int32_t width = 7;
    HostFrame in(fe, width, 1, 0, 8), out(fe, width, 1, 0, 8, 0x5A);
    // Seven pixels take four pairs, 16 bytes. Byte b holds b + 1 and luma x lies at byte 2x, so
    // sample 6 reads 13 and the extra sample 7 reads 15.
    for (int32_t b = 0; b < 16; ++b)
        in.planes[0].data[b] = uint8_t(b + 1);
    GuardedBuffer work(64 * 1024);
    PlaneRef internal[4];
    fe.LayoutInternalPlanes(in.planes, width, 1, work.data(), internal, false, true);
    // Cleared beforehand so that the 15 found below must have been written by ToInternal.
    internal[0].data[7] = 0;
    fe.ToInternal(in.planes, width, 1, internal);
    EXPECT_EQ(internal[0].data[6], 13);
    EXPECT_EQ(internal[0].data[7], 15);  // one luma sample past the width
    fe.FromInternal(out.planes, width, 1, internal);
    // The last pair returns complete, including the pixel beyond the width, so a host row needs
    // room for the rounded-up pair.
    EXPECT_EQ(0, std::memcmp(out.planes[0].data, in.planes[0].data, 16));
    EXPECT_TRUE(out.Intact());
}

TEST(Yuy2Frontend, RoundTripsThroughBandsOnSeveralThreads) {
    Rng rng(33);
    ForEachInstance([&](const zl::ImgProcFrontend& fe, Order o, bool lumaOnly) {
        // Two of the heights are odd, which is allowed because this format does not halve chroma
        // vertically. The offsets and extra pitch make the phase vary between cases.
        for (int32_t threads : {1, 8})
            for (auto [width, height, extra, offset] :
                 {std::tuple{64, 60, 0, 0}, {130, 57, 4, 20}, {36, 29, 68, 44}}) {
                HostFrame in(fe, width, height, extra, offset), out(fe, width, height, extra, offset, 0x5A);
                rng.Fill(in.planes[0].data, size_t(in.planes[0].size));
                BandDriver driver(threads);
                zltest::Route route{&fe};
                const zltest::CodedFrame coded = driver.Encode(route, in, width, height);
                ASSERT_EQ(coded.planes.size(), lumaOnly ? 1u : 3u);
                // Coded rows are packed at exactly the frame width, without the host's padding.
                // Luma x comes from pair x / 2: for x = 5 in YUY2 that is byte 4 * 2 + 2 = 10.
                for (int32_t r = 0; r < height; ++r)
                    for (int32_t x = 0; x < width; ++x)
                        ASSERT_EQ(coded.planes[0][size_t(r) * width + x],
                                  in.Row(0, r)[4 * (x / 2) + (x % 2 ? o.y1 : o.y0)]);
                driver.Decode(route, coded, out, width, height);
                for (int32_t r = 0; r < height; ++r)
                    for (int32_t b = 0; b < out.planes[0].stride; ++b) {
                        const bool chroma = b % 4 == o.u || b % 4 == o.v;
                        const uint8_t expect = b >= 2 * width ? 0x5A : (lumaOnly && chroma) ? 128 : in.Row(0, r)[b];
                        ASSERT_EQ(out.Row(0, r)[b], expect);
                    }
                ASSERT_TRUE(in.Intact() && out.Intact());
            }
    });
}

} // namespace
