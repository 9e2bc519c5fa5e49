/*
 * Checks 18 instances of the 64-bit frontends, with three or four planes at 10, 12 or 14 bits in
 * three sample orders, against worked pixels and a reference model. Each instance holds a flag
 * word that selects between host samples of 0..65535 and 0..32768, and both conversions follow its
 * current value. The instances sit in one static set shared by the tests, so a test sets the flag
 * before it converts and puts it back to 0 afterwards; the geometry test expects to find 0. Worked
 * cases go from planes to bytes and back, or from samples to planes, and random frames run in both
 * directions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imgproc/TImgProcFrontend64.h"
#include "imgproc/WideReference.h"

namespace {

using namespace widetest;

// Built on first use and kept to the end of the run, so each caller works on the same objects and
// sees flag changes made by an earlier test.
zl::Frontend64Set& Frontends() {
    static zl::Frontend64Set set;
    return set;
}

template <class F>
void ForEach64(F&& f) {
    Frontends().ForEach([&](auto& fe) {
        SCOPED_TRACE(testing::Message() << "TImgProcFrontend64<" << fe.kPlanes << ", " << fe.kBits << ", "
                                        << fe.kLayout << ">");
        f(fe);
    });
}

TEST(Frontend64, GeometryAndRoutes) {
    int count = 0;
    std::vector<std::pair<int, int>> routes;
    ForEach64([&](auto& fe) {
        ++count;
        routes.emplace_back(fe.kHostFormat, fe.kCompressedFormat);
        EXPECT_EQ(fe.HostPlaneCount(), 1);
        for (int plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(fe.HostStrideAlign(plane), 8);
            EXPECT_EQ(fe.RequiredPointerAlign(plane), 4);
            EXPECT_EQ(fe.RequiredStrideAlign(plane), 4);
            EXPECT_EQ(fe.BytesPerGroup(plane), 8);
            EXPECT_EQ(fe.PixelsPerGroup(plane), 1);
            EXPECT_EQ(fe.HostPlaneWidth(plane, 1921), 1921);
            EXPECT_EQ(fe.HostPlaneRows(plane, 1081), 1081);
        }
        EXPECT_TRUE(fe.SupportsFlip());
        EXPECT_TRUE(fe.Supports16UMax32768());
        EXPECT_EQ(fe.use16UMax32768, 0);
        ASSERT_NE(fe.activeBackend, nullptr);
        ASSERT_NE(fe.hostBackend, nullptr);
        EXPECT_EQ(fe.activeBackend->PlaneCount(), fe.kPlanes);
        EXPECT_EQ(fe.activeBackend->BitDepth(), fe.kBits);
        EXPECT_EQ(fe.activeBackend->BytesPerSample(), 2);
        EXPECT_EQ(fe.hostBackend->PlaneCount(), 4);
        EXPECT_EQ(fe.hostBackend->BitDepth(), fe.kBits);

        // Default placement: three or four planes, 16-byte pitches.
        for (int width : {1920, 1921}) {
            // Room for four planes of 4 rows at 2 bytes a sample, with 128 extra samples per row
            // and 8192 bytes on top. Three-plane instances get the same size.
            std::vector<uint8_t> work(size_t(width + 128) * 4 * 4 * 2 + 8192);
            zl::PlaneRef host[4] = {}, in[4];
            // Non-null marks in all four entries, so that a fourth entry cleared by a three-plane
            // layout can be told from one left alone.
            for (auto& p : in)
                p = {reinterpret_cast<uint8_t*>(1), 99, 99};
            fe.LayoutInternalPlanes(host, width, 4, work.data(), in, false, true);
            for (int k = 0; k < 4; ++k) {
                if (k < fe.kPlanes) {
                    // 1920 samples fill 3840 bytes, already a multiple of 16; one more sample
                    // makes 3842, which goes up to 3856.
                    EXPECT_EQ(in[k].stride, width == 1920 ? 3840 : 3856);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(in[k].data) % 1024, 256u * k);
                } else {
                    EXPECT_EQ(in[k].data, nullptr);
                    EXPECT_EQ(in[k].stride, 0);
                }
            }
        }
    });
    EXPECT_EQ(count, 18);
    const std::vector<std::pair<int, int>> expected = {
        {24, 109}, {27, 109}, {32, 109}, {24, 111}, {27, 111}, {32, 111}, {24, 113}, {27, 113}, {32, 113},
        {23, 110}, {26, 110}, {31, 110}, {23, 112}, {26, 112}, {31, 112}, {23, 114}, {26, 114}, {31, 114}};
    // The visiting order counts: nine routes from host formats 24, 27 and 32 come first, then nine
    // from 23, 26 and 31.
    EXPECT_EQ(routes, expected);
}

// Decoded pixels of fixed plane samples, byte for byte in each layout; the
// same planes in every pixel of a 17-pixel row, so group and single-pixel
// paths both show. Encoding the bytes again gives the planes back.
struct DecodeCase {
    int planes, bits;
    bool max32768;
    // In order B - G, G, R - G and alpha. The fourth value isn't loaded for three planes; alpha
    // then comes out as 65535, or as 32768 in the lower range.
    uint32_t p[4];
    // Layout 1 is alpha, R, G, B with the high byte first; layout 2 is R, G, B, alpha and layout 3
    // is B, G, R, alpha, both with the low byte first.
    uint8_t bytes[3][8]; // layouts 1, 2, 3
};

// First row: G is 100, B is (1000 + 100) mod 1024 = 76 and R is 20 + 100 = 120. Widening R gives
// 120 x 64 + 120 / 16 = 7687 = 0x1E07, rounded down. The second row halves that, rounding down
// again, to 0x0F03, while 65535 becomes 32768 and not 32767, so full scale stays full scale. Alpha
// is a code of its own with no G added: 512 gives 0x8020 in the first four-plane row.
const DecodeCase kDecodeCases[] = {
    {3, 10, false, {1000, 100, 20, 0},
     {{0xFF, 0xFF, 0x1E, 0x07, 0x19, 0x06, 0x13, 0x04}, {0x07, 0x1E, 0x06, 0x19, 0x04, 0x13, 0xFF, 0xFF},
      {0x04, 0x13, 0x06, 0x19, 0x07, 0x1E, 0xFF, 0xFF}}},
    {3, 10, true, {1000, 100, 20, 0},
     {{0x80, 0x00, 0x0F, 0x03, 0x0C, 0x83, 0x09, 0x82}, {0x03, 0x0F, 0x83, 0x0C, 0x82, 0x09, 0x00, 0x80},
      {0x82, 0x09, 0x83, 0x0C, 0x03, 0x0F, 0x00, 0x80}}},
    {3, 12, false, {4000, 100, 20, 0},
     {{0xFF, 0xFF, 0x07, 0x80, 0x06, 0x40, 0x00, 0x40}, {0x80, 0x07, 0x40, 0x06, 0x40, 0x00, 0xFF, 0xFF},
      {0x40, 0x00, 0x40, 0x06, 0x80, 0x07, 0xFF, 0xFF}}},
    {3, 12, true, {4000, 100, 20, 0},
     {{0x80, 0x00, 0x03, 0xC0, 0x03, 0x20, 0x00, 0x20}, {0xC0, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00, 0x80},
      {0x20, 0x00, 0x20, 0x03, 0xC0, 0x03, 0x00, 0x80}}},
    {3, 14, false, {16000, 300, 16383, 0},
     {{0xFF, 0xFF, 0x04, 0xAC, 0x04, 0xB0, 0xFE, 0xB3}, {0xAC, 0x04, 0xB0, 0x04, 0xB3, 0xFE, 0xFF, 0xFF},
      {0xB3, 0xFE, 0xB0, 0x04, 0xAC, 0x04, 0xFF, 0xFF}}},
    {3, 14, true, {16000, 300, 16383, 0},
     {{0x80, 0x00, 0x02, 0x56, 0x02, 0x58, 0x7F, 0x59}, {0x56, 0x02, 0x58, 0x02, 0x59, 0x7F, 0x00, 0x80},
      {0x59, 0x7F, 0x58, 0x02, 0x56, 0x02, 0x00, 0x80}}},
    {4, 10, false, {1000, 100, 20, 512},
     {{0x80, 0x20, 0x1E, 0x07, 0x19, 0x06, 0x13, 0x04}, {0x07, 0x1E, 0x06, 0x19, 0x04, 0x13, 0x20, 0x80},
      {0x04, 0x13, 0x06, 0x19, 0x07, 0x1E, 0x20, 0x80}}},
    {4, 10, true, {1000, 100, 20, 512},
     {{0x40, 0x10, 0x0F, 0x03, 0x0C, 0x83, 0x09, 0x82}, {0x03, 0x0F, 0x83, 0x0C, 0x82, 0x09, 0x10, 0x40},
      {0x82, 0x09, 0x83, 0x0C, 0x03, 0x0F, 0x10, 0x40}}},
    {4, 12, false, {4000, 100, 20, 4095},
     {{0xFF, 0xFF, 0x07, 0x80, 0x06, 0x40, 0x00, 0x40}, {0x80, 0x07, 0x40, 0x06, 0x40, 0x00, 0xFF, 0xFF},
      {0x40, 0x00, 0x40, 0x06, 0x80, 0x07, 0xFF, 0xFF}}},
    {4, 12, true, {4000, 100, 20, 4095},
     {{0x80, 0x00, 0x03, 0xC0, 0x03, 0x20, 0x00, 0x20}, {0xC0, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00, 0x80},
      {0x20, 0x00, 0x20, 0x03, 0xC0, 0x03, 0x00, 0x80}}},
    {4, 14, false, {16000, 300, 16383, 0},
     {{0x00, 0x00, 0x04, 0xAC, 0x04, 0xB0, 0xFE, 0xB3}, {0xAC, 0x04, 0xB0, 0x04, 0xB3, 0xFE, 0x00, 0x00},
      {0xB3, 0xFE, 0xB0, 0x04, 0xAC, 0x04, 0x00, 0x00}}},
    {4, 14, true, {16000, 300, 16383, 0},
     {{0x00, 0x00, 0x02, 0x56, 0x02, 0x58, 0x7F, 0x59}, {0x56, 0x02, 0x58, 0x02, 0x59, 0x7F, 0x00, 0x00},
      {0x59, 0x7F, 0x58, 0x02, 0x56, 0x02, 0x00, 0x00}}},
    // All planes 0.
    {3, 10, false, {0, 0, 0, 0}, {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}}},
    {3, 12, true, {0, 0, 0, 0}, {{0x80, 0x00, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0x00, 0x80}, {0, 0, 0, 0, 0, 0, 0x00, 0x80}}},
    // Top green: 65535 or 32768 everywhere.
    {4, 14, false, {0, 16383, 0, 16383},
     {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
    {3, 10, true, {0, 1023, 0, 0},
     {{0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80},
      {0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}}},
    // Wrap: B - G = m with G = 1 gives B = 0; alpha m - 1 at 12 bits.
    {4, 12, false, {4095, 1, 4095, 4094},
     {{0xFF, 0xEF, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00}, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xEF, 0xFF},
      {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xEF, 0xFF}}},
    {4, 12, true, {4095, 1, 4095, 4094},
     {{0x7F, 0xF7, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00}, {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xF7, 0x7F},
      {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xF7, 0x7F}}},
};

TEST(Frontend64, WorkedDecodeBytesAndBack) {
    constexpr int kWidth = 17;
    for (const DecodeCase& c : kDecodeCases) {
        ForEach64([&](auto& fe) {
            // Plane count and bit depth leave three instances for each table row, one per layout.
            if (fe.kPlanes != c.planes || fe.kBits != c.bits)
                return;
            SCOPED_TRACE(testing::Message() << "P " << c.p[0] << "," << c.p[1] << "," << c.p[2] << "," << c.p[3]
                                            << " mode " << c.max32768);
            PlaneSet planes(fe.kPlanes, kWidth, 1);
            for (int k = 0; k < fe.kPlanes; ++k)
                for (int x = 0; x < kWidth; ++x)
                    PutCode(planes.Row(k, 0), x, c.p[k]);
            HostFrame host(1, 8 * kWidth, 0, false);
            zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
            fe.use16UMax32768 = c.max32768;
            fe.FromInternal(h, kWidth, 1, planes.refs);
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(0, std::memcmp(host.Row(0) + 8 * x, c.bytes[fe.kLayout - 1], 8)) << "pixel " << x;
            }

            PlaneSet again(fe.kPlanes, kWidth, 1);
            // The flag is still the one used for decoding, so the bytes are read in the range they
            // were written in. Read in the other range, 0x0F03 = 3843 would give 3843 / 64 = 60
            // instead of code 120.
            fe.ToInternal(h, kWidth, 1, again.refs);
            for (int k = 0; k < fe.kPlanes; ++k)
                for (int x = 0; x < kWidth; ++x) {
                    ASSERT_EQ(GetCode(again.Row(k, 0), x), c.p[k]) << "plane " << k << " pixel " << x;
                }
            fe.use16UMax32768 = 0;
        });
    }
}

// Encoded planes of fixed host samples, in every layout and plane count.
struct EncodeCase {
    int bits;
    bool max32768;
    Channels rgba;
    Codes want; // plane 3 only where alpha is coded
};

// Encoding truncates. In the 0..65535 range a 10-bit code is the sample divided by 64, so 63 gives
// 0 and 64 gives 1; in the other range the divisor is 32, so 31 gives 0 and 32 gives 1.
// Differences are taken between codes and then wrapped: R 0x48 less G 1023 is -951, stored as 73.
// In the lower range 32768 / 32 would be 1024, one past the top, so it is held at 1023 like larger
// samples.
const EncodeCase kEncodeCases[] = {
    {10, false, {65535, 65535, 65535, 65535}, {0, 1023, 0, 1023}},
    {10, false, {64, 64, 64, 64}, {0, 1, 0, 1}},
    {10, false, {63, 63, 63, 63}, {0, 0, 0, 0}},
    {10, false, {0x1234, 65535, 0, 63}, {1, 1023, (0x48 - 1023) & 1023, 0}},
    {12, false, {0x1234, 0x5678, 0x9ABC, 0x8000}, {0x444, 0x567, 0xBBC, 0x800}},
    {10, true, {32768, 32767, 32768, 32767}, {0, 1023, 0, 1023}},
    {12, true, {32768, 32767, 32768, 32767}, {0, 4095, 0, 4095}},
    {14, true, {32768, 32767, 32768, 32767}, {0, 16383, 0, 16383}},
    {10, true, {32735, 31, 32, 32735}, {1, 0, 1022, 1022}},
    // Above 32768 every channel clamps to the top code, green and alpha too.
    {10, true, {0, 65535, 0, 65535}, {1, 1023, 1, 1023}},
    {12, true, {40000, 65535, 32769, 65535}, {0, 4095, 0, 4095}},
    {14, true, {0, 65535, 65535, 33000}, {0, 16383, 1, 16383}},
};

TEST(Frontend64, WorkedEncodePlanes) {
    constexpr int kWidth = 17;
    for (const EncodeCase& c : kEncodeCases) {
        ForEach64([&](auto& fe) {
            if (fe.kBits != c.bits)
                return;
            SCOPED_TRACE(testing::Message() << "RGBA " << c.rgba[0] << "," << c.rgba[1] << "," << c.rgba[2] << ","
                                            << c.rgba[3] << " mode " << c.max32768);
            const HostLayout l = LayoutOf(fe.kLayout);
            HostFrame host(1, 8 * kWidth, 8, false);
            for (int x = 0; x < kWidth; ++x)
                WritePixel(host.Row(0) + 8 * x, l, c.rgba);
            PlaneSet planes(fe.kPlanes, kWidth, 1);
            zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
            fe.use16UMax32768 = c.max32768;
            fe.ToInternal(h, kWidth, 1, planes.refs);
            // Put back before the assertions: a failed ASSERT returns from the lambda, and the
            // shared instance would carry the flag into later tests.
            fe.use16UMax32768 = 0;
            for (int k = 0; k < fe.kPlanes; ++k)
                for (int x = 0; x < kWidth; ++x) {
                    ASSERT_EQ(GetCode(planes.Row(k, 0), x), c.want[k]) << "plane " << k << " pixel " << x;
                }
        });
    }
}

// Only bit 0 of the flag word counts; the uncoded X sample never matters.
TEST(Frontend64, FlagBitZeroAndIgnoredX) {
    constexpr int kWidth = 21, kRows = 2;
    zltest::Rng rng(64);
    ForEach64([&](auto& fe) {
        const HostLayout l = LayoutOf(fe.kLayout);
        HostFrame host(kRows, 8 * kWidth, 0, false);
        rng.Fill(host.buf.data(), host.buf.size());
        zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        // Collects just the coded bytes of each row, 2 per sample, so two calls can be compared
        // without whatever lies around the rows. The host frame is read at call time, so later
        // calls see the X samples that are rewritten below.
        auto encode = [&](int word) {
            PlaneSet p(fe.kPlanes, kWidth, kRows);
            fe.use16UMax32768 = word;
            fe.ToInternal(h, kWidth, kRows, p.refs);
            std::vector<uint8_t> out;
            for (int k = 0; k < fe.kPlanes; ++k)
                for (int y = 0; y < kRows; ++y)
                    out.insert(out.end(), p.Row(k, y), p.Row(k, y) + 2 * kWidth);
            return out;
        };
        auto e0 = encode(0), e1 = encode(1);
        EXPECT_EQ(encode(2), e0);
        EXPECT_EQ(encode(3), e1);
        // Without this check a frontend that ignored the flag altogether would pass the two
        // comparisons above.
        EXPECT_NE(e0, e1);
        // With four planes the sample at this position is alpha and gets coded, so rewriting it
        // there would change the result.
        if (fe.kPlanes == 3) {
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kWidth; ++x)
                    PutSample(host.Row(y) + 8 * x + 2 * l.pos[3], rng.Below(65536), l.bigEndian);
            EXPECT_EQ(encode(0), e0);
            EXPECT_EQ(encode(1), e1);
        }

        PlaneSet planes(fe.kPlanes, kWidth, kRows);
        for (int k = 0; k < fe.kPlanes; ++k)
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kWidth; ++x)
                    PutCode(planes.Row(k, y), x, RandomCode(rng, fe.kBits));
        // Each call decodes into a fresh frame, so nothing left over from an earlier flag word can
        // make two results agree.
        auto decode = [&](int word) {
            HostFrame out(kRows, 8 * kWidth, 0, false);
            zl::PlaneRef oh[4] = {out.Ref(), {}, {}, {}};
            fe.use16UMax32768 = word;
            fe.FromInternal(oh, kWidth, kRows, planes.refs);
            return std::vector<uint8_t>(out.buf.data(), out.buf.data() + out.buf.size());
        };
        auto d0 = decode(0), d1 = decode(1);
        EXPECT_EQ(decode(2), d0);
        EXPECT_EQ(decode(3), d1);
        EXPECT_NE(d0, d1);
        fe.use16UMax32768 = 0;
    });
}

TEST(Frontend64, EmptyBandsWriteNothing) {
    ForEach64([&](auto& fe) {
        // A fresh buffer holds the canary byte throughout, so the scans below show that neither
        // call wrote to the host or the planes. Both calls use the same buffers, and a write by
        // the first would still be found.
        for (auto [width, rows] : {std::pair{0, 3}, std::pair{-5, 3}, std::pair{9, 0}, std::pair{9, -1}}) {
            HostFrame host(3, 8 * 9, 0, false);
            PlaneSet planes(fe.kPlanes, 9, 3);
            zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
            fe.ToInternal(h, width, rows, planes.refs);
            fe.FromInternal(h, width, rows, planes.refs);
            for (size_t i = 0; i < host.buf.size(); ++i) {
                ASSERT_EQ(host.buf.data()[i], zltest::GuardedBuffer::kCanary);
            }
            for (int k = 0; k < fe.kPlanes; ++k)
                for (size_t i = 0; i < planes.bufs[k].size(); ++i) {
                    ASSERT_EQ(planes.bufs[k].data()[i], zltest::GuardedBuffer::kCanary);
                }
        }
    });
}

// Every width split, host rows at every accepted alignment (and 2-byte ones),
// pitches that make rows alternate between alignments, top-down and
// bottom-up: encode and decode agree with the model sample for sample.
TEST(Frontend64, MatchesModelAtEveryAlignmentWidthAndPitch) {
    zltest::Rng rng(0x64);
    std::vector<int> widths;
    for (int w = 1; w <= 17; ++w)
        widths.push_back(w);
    // Widths 1 to 17 already leave each possible remainder for groups of up to 16 pixels; 100 adds
    // a row with many full groups.
    widths.push_back(100);
    ForEach64([&](auto& fe) {
        // 2 modes, 18 widths, 6 offsets, 4 extras and 2 directions make 1728 combinations for one
        // instance and 31104 over all 18, each encoded and decoded, so one more value in a list
        // multiplies the run time.
        for (bool mode : {false, true})
            for (int width : widths)
                for (size_t offset : {0, 2, 4, 6, 8, 12})
                    for (int32_t extra : {0, 4, 8, 20})
                        for (bool flip : {false, true}) {
                            SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << width << " offset "
                                                            << offset << " extra " << extra << " flip " << flip);
                            ExpectEncodeMatches(fe, width, 3, offset, extra, flip, mode, offset, rng);
                            if (testing::Test::HasFatalFailure())
                                return;
                            ExpectDecodeMatches(fe, width, 3, offset, extra, flip, mode, rng);
                            if (testing::Test::HasFatalFailure())
                                return;
                        }
    });
    // Done outside the loops, so the flag is cleared even for an instance whose lambda returned
    // early.
    Frontends().ForEach([](auto& fe) { fe.use16UMax32768 = 0; });
}

} // namespace
