/*
 * Checks the float frontend at the level of its row conversion, without the codec around it. Host
 * pixels of four floats, in the order B, G, R, A, become integer planes B - G, G, R - G and
 * optionally A, and back again. CheckFrame compares both directions with the plain scalar
 * functions RefQuantise and RefDequantise over random pictures, alignments and widths. The later
 * tests pin single values, the loss of a decode and encode cycle, and the constants that the
 * interface reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imgproc/TImgProcFrontendFloat4.h"
#include "imgproc/InternalPlanes.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zltest::GuardedBuffer;
using Internal = zltest::InternalPlanes;
using zltest::Rng;

constexpr uint8_t kPad = GuardedBuffer::kCanary;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives the bit pattern of a float, so that comparisons tell 0.0 from -0.0 and notice a difference
// in the last bit.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Host rows of 16-byte pixels at `pitch`, canaries in the row padding.
struct HostPlane {
    // offset shifts the start of the buffer to test unaligned pointers, and extra adds padding
    // bytes to each row. Both have to be multiples of 4, because the rows are accessed as floats.
    HostPlane(int32_t width, int32_t rows, size_t offset = 0, int32_t extra = 0)
        : width(width), rows(rows), pitch(16 * width + extra), buf(size_t(pitch) * rows, offset) {}  // the buffer starts out as canaries
    float* Px(int32_t x, int32_t y) { return reinterpret_cast<float*>(buf.data() + size_t(pitch) * y + 16 * size_t(x)); }
    // A flipped reference points at the last row and has a negative pitch, so walking forward
    // through it visits the rows from bottom to top.
    PlaneRef Ref(bool flip = false) {
        return flip ? PlaneRef{buf.data() + size_t(pitch) * (rows - 1), -pitch, 0} : PlaneRef{buf.data(), pitch, 0};
    }
    std::vector<uint8_t> Bytes() const { return {buf.data(), buf.data() + buf.size()}; }
    // Looks at the bytes between the end of the pixels and the next row, then at the guards around
    // the buffer. It holds for planes that were just written through a reference, as the padding
    // starts out as canaries.
    bool PaddingIntact() const {
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t i = 16 * width; i < pitch; ++i)
                if (buf.data()[size_t(pitch) * y + i] != kPad)
                    return false;
        return buf.Intact();
    }
    // Members are initialised in this order. buf takes its size from pitch, so it has to stay
    // declared after it.
    int32_t width, rows, pitch;
    GuardedBuffer buf;
};

// Plain references.
template <int C>
uint32_t RefQuantise(float v) {
    // Written so that infinity becomes 1.0 here, while negative values pass through to the next
    // test.
    const float c = v < 1.0f ? v : 1.0f;
    if (!(c > 0.0f))
        return 0;
    // The product is cut off, not rounded: 0.999 * 1023 = 1021.98 gives 1021.
    const float p = c * float((1 << C) - 1);
    return uint32_t(p);
}

// The sample is not masked or clamped, so a word above the maximum decodes to more than 1.0: at 10
// bits, 2046 gives about 2.0.
template <int C>
float RefDequantise(uint32_t v) {
    return float(v) * (1.0f / float((1 << C) - 1));
}

// Encodes a random picture and compares it with the reference, then fills the planes with fresh
// samples and does the same for decoding. The halves are independent, so an encoding error can't
// be cancelled by a matching decoding error.
template <int P, int C>
void CheckFrame(Rng& rng, int32_t width, int32_t height, size_t offset, int32_t extra, bool flip) {
    SCOPED_TRACE(testing::Message() << "planes " << P << " bits " << C << " width " << width << " offset " << offset
                                    << " extra " << extra << " flip " << flip);
    constexpr uint32_t M = (1u << C) - 1;
    zl::TImgProcFrontendFloat4<P, C> fe;
    static const float kEdgeValues[] = {0.0f, -0.0f, 1.0f, 2.0f, kInf, -kInf, 1e-30f, -0.5f, 0.5f, 0.999f};
    HostPlane src(width, height, offset, extra);
    // One component in eight is an edge value. The others run from -0.25 to just under 1.75 in
    // steps of 2^-23, so both limits are crossed often.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                src.Px(x, y)[c] = rng.Below(8) == 0 ? kEdgeValues[rng.Below(10)]
                                                    : float(int32_t(rng.Below(1 << 24)) - (1 << 21)) / float(1 << 23);
    const auto before = src.Bytes();
    Internal in(width, height);
    PlaneRef inRefs[4];
    // For encoding the flip is applied to the internal planes and the host stays upright; decoding
    // below flips the host instead. Together they put negative pitches on both sides.
    in.Refs(inRefs, P, flip);
    const PlaneRef h[4] = {src.Ref(), {}, {}, {}};
    fe.ToInternal(h, width, height, inRefs);
    ASSERT_EQ(src.Bytes(), before);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const float* px = src.Px(x, y);
            const uint32_t g = RefQuantise<C>(px[1]);
            // The unsigned subtraction wraps and the mask keeps C bits. At 10 bits, B 100 with G
            // 300 gives -200, stored as 824, and (824 + 300) & 1023 returns 100.
            const uint32_t want[4] = {(RefQuantise<C>(px[0]) - g) & M, g, (RefQuantise<C>(px[2]) - g) & M,
                                      RefQuantise<C>(px[3])};
            const int32_t iy = flip ? height - 1 - y : y;
            // With three planes the alpha entry of want is not compared, as there is no plane for
            // it.
            for (int p = 0; p < P; ++p)
                ASSERT_EQ(in.Row(p, iy)[x], want[p]) << "plane " << p << " x " << x << " y " << y;
        }

    // Decoding: differences in range, green and alpha as stored (any word).
    for (int p = 0; p < P; ++p)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                in.Row(p, y)[x] = uint16_t((p & 1) && rng.Below(4) == 0 ? rng.Below(65536) : rng.Below(M + 1));
    // The references are taken again without the flip, because the samples above were written in
    // upright order.
    in.Refs(inRefs, P);
    // The destination has a different alignment from the source, and extra + 4 makes sure there is
    // padding to check even when extra is 0.
    HostPlane dst(width, height, (offset + 8) & 15, extra + 4);
    const PlaneRef o[4] = {dst.Ref(flip), {}, {}, {}};
    fe.FromInternal(o, width, height, inRefs);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Green may be any 16-bit word and is decoded as it stands. The sums for B and R are
            // masked, so its high bits drop out there.
            const uint32_t g = in.Row(1, y)[x];
            const float want[4] = {RefDequantise<C>((in.Row(0, y)[x] + g) & M), RefDequantise<C>(g),
                                   RefDequantise<C>((in.Row(2, y)[x] + g) & M),
                                   P == 4 ? RefDequantise<C>(in.Row(3, y)[x]) : 1.0f};
            const float* px = dst.Px(x, flip ? height - 1 - y : y);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(Bits(px[c]), Bits(want[c])) << "component " << c << " x " << x << " y " << y;
        }
    // Decoding must not write past the last pixel of a row, which a vector store at an uneven
    // width could do.
    ASSERT_TRUE(dst.PaddingIntact());
}

// Runs one instance over widths on both sides of multiples of 8, each with both flips. The fixed
// seed, different for each instance, makes a failure repeatable.
template <int P, int C>
void CheckInstance() {
    Rng rng(0xF10A7 + 16 * P + C);
    for (int32_t width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 33})
        for (bool flip : {false, true}) {
            // Offsets of 0, 4, 8 or 12 bytes keep each float aligned but not the 16-byte pixel.
            CheckFrame<P, C>(rng, width, 3, 4 * rng.Below(4), 4 * int32_t(rng.Below(4)), flip);
            // A failed ASSERT leaves just CheckFrame, not this function, so the loop has to stop
            // itself.
            if (testing::Test::HasFatalFailure())
                return;
        }
}

TEST(FloatFrontend, EveryInstanceMatchesReferenceAtEveryAlignmentAndTail) {
    CheckInstance<3, 10>();
    CheckInstance<3, 12>();
    CheckInstance<3, 14>();
    CheckInstance<4, 10>();
    CheckInstance<4, 12>();
    CheckInstance<4, 14>();
}

TEST(FloatFrontend, ScaleAndReciprocal) {
    EXPECT_EQ((zl::TImgProcFrontendFloat4<3, 10>::kScale), 1023.0f);
    EXPECT_EQ((zl::TImgProcFrontendFloat4<4, 12>::kScale), 4095.0f);
    EXPECT_EQ((zl::TImgProcFrontendFloat4<3, 14>::kScale), 16383.0f);
    // 1/1023 is 2^-10 * (1 + 2^-10 + 2^-20 + ...). The two small terms are 0x2000 and 0x8 in the
    // 23-bit fraction, hence 0x2008. Decoded values depend on this exact rounding.
    EXPECT_EQ(Bits(zl::TImgProcFrontendFloat4<3, 10>::kReciprocal), 0x3A802008u);
    EXPECT_EQ(Bits(zl::TImgProcFrontendFloat4<4, 12>::kReciprocal), 0x39800801u);
    EXPECT_EQ(Bits(zl::TImgProcFrontendFloat4<3, 14>::kReciprocal), 0x38800200u);
}

// Every component of a pixel set to v: plane 1 and plane 3 give q(v), the
// differences 0. Twelve pixels cover the vector and the single-pixel paths,
// and the row is run forwards and backwards.
TEST(FloatFrontend, QuantiserExamples) {
    struct Case {
        float v;
        uint16_t q;
    };
    // At 10 bits 0.75 * 1023 = 767.25 gives 767. Each value is exact or is cut off downwards, and
    // nothing below 1.0 in the list reaches 1023.
    const Case kCases[] = {{0.5f, 511}, {0.75f, 767}, {0.999f, 1021}, {1.0f, 1023}, {2.0f, 1023}, {kInf, 1023},
                           {1.5f, 1023}, {0.0f, 0},    {-0.5f, 0},     {-0.0f, 0},   {-kInf, 0},  {1e-30f, 0}};
    const int32_t width = 12;
    zl::TImgProcFrontendFloat4<4, 10> fe;
    // In the reversed run case 0 lands in column 11 and case 11 in column 0, so values from the
    // tail of the row move to its start.
    for (bool reversed : {false, true}) {
        HostPlane host(width, 1);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                host.Px(reversed ? width - 1 - x : x, 0)[c] = kCases[x].v;
        Internal in(width, 1);
        PlaneRef refs[4];
        in.Refs(refs, 4);
        const PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        fe.ToInternal(h, width, 1, refs);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t at = reversed ? width - 1 - x : x;
            EXPECT_EQ(in.Row(1, 0)[at], kCases[x].q) << kCases[x].v;
            EXPECT_EQ(in.Row(3, 0)[at], kCases[x].q) << kCases[x].v;
            EXPECT_EQ(in.Row(0, 0)[at], 0) << kCases[x].v;
            EXPECT_EQ(in.Row(2, 0)[at], 0) << kCases[x].v;
        }
    }
}

// Follows one pixel by hand. B 0.5, G 0.25, R 1.0, A 0.75 quantise to 511, 255, 1023, 767, so the
// planes hold 511 - 255 = 256, 255, 1023 - 255 = 768 and 767.
TEST(FloatFrontend, PixelExamples) {
    zl::TImgProcFrontendFloat4<4, 10> rgba;
    zl::TImgProcFrontendFloat4<3, 10> rgbx;
    // Widths 1 and 9 take the pixel through the single-pixel and the vector path.
    for (int32_t width : {1, 9}) {
        SCOPED_TRACE(width);
        HostPlane host(width, 1);
        for (int32_t x = 0; x < width; ++x) {
            const float px[4] = {0.5f, 0.25f, 1.0f, 0.75f};
            std::memcpy(host.Px(x, 0), px, 16);
        }
        // Column 0 is changed after the fill, so at width 1 it is the only pixel and the loop over
        // the plain pixels below does not run.
        host.Px(0, 0)[0] = 0.0f;  // B 0 with G 1 wraps to 1
        host.Px(0, 0)[1] = 1.0f;
        Internal in(width, 1);
        PlaneRef refs[4];
        in.Refs(refs, 4);
        const PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        rgba.ToInternal(h, width, 1, refs);
        EXPECT_EQ(in.Row(0, 0)[0], 1);
        EXPECT_EQ(in.Row(1, 0)[0], 1023);
        for (int32_t x = 1; x < width; ++x) {
            EXPECT_EQ(in.Row(0, 0)[x], 256);
            EXPECT_EQ(in.Row(1, 0)[x], 255);
            EXPECT_EQ(in.Row(2, 0)[x], 768);
            EXPECT_EQ(in.Row(3, 0)[x], 767);
        }
        // Puts the plain pixel's samples in the last column. At width 1 this replaces the wrapped
        // pixel; at width 9 it changes nothing. Either way the last column decodes to the values
        // checked next.
        in.Row(0, 0)[width - 1] = 256, in.Row(1, 0)[width - 1] = 255, in.Row(2, 0)[width - 1] = 768,
                       in.Row(3, 0)[width - 1] = 767;
        HostPlane out(width, 1);
        const PlaneRef o[4] = {out.Ref(), {}, {}, {}};
        rgba.FromInternal(o, width, 1, refs);
        const float* px = out.Px(width - 1, 0);
        // B is (256 + 255) / 1023 = 0.4995, not the 0.5 that went in, because of the truncation. R
        // is (768 + 255) / 1023 and comes out as exactly 1.0.
        EXPECT_FLOAT_EQ(px[0], 0.499511242f);
        EXPECT_FLOAT_EQ(px[1], 0.249266863f);
        EXPECT_EQ(px[2], 1.0f);
        EXPECT_FLOAT_EQ(px[3], 0.749755621f);
        // At width 1 the wrapped pixel was overwritten above, so just the wider row still has it:
        // (1 + 1023) & 1023 = 0.
        if (width > 1) {
            EXPECT_EQ(out.Px(0, 0)[0], 0.0f);  // the wrapped difference decodes back to B 0
            EXPECT_EQ(out.Px(0, 0)[1], 1.0f);
        }
        // Without alpha the fourth value decodes as 1.0.
        HostPlane x3(width, 1);
        const PlaneRef o3[4] = {x3.Ref(), {}, {}, {}};
        // The references still include plane 3 with samples of 767, which the instance without
        // alpha must ignore.
        rgbx.FromInternal(o3, width, 1, refs);
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(x3.Px(x, 0)[3], 1.0f);
    }
}

// Decoding every sample and coding it again returns it, or one lower where
// the truncation bites: none at 12 bits, 24 from 17 on at 10 bits, 1024 from
// 1025 on at 14 bits.
template <int C>
void CheckDecodeEncode(int32_t wantLower, int32_t wantSmallest) {
    SCOPED_TRACE(C);
    // One column for each possible sample, so a single row covers the whole range of C bits.
    const int32_t width = 1 << C;
    zl::TImgProcFrontendFloat4<4, C> fe;
    Internal in(width, 1);
    for (int32_t v = 0; v < width; ++v) {
        // With both differences at 0, B and R decode to the same float as G, which keeps the
        // checks on planes 0 and 2 below simple.
        in.Row(0, 0)[v] = 0;
        in.Row(1, 0)[v] = uint16_t(v);
        in.Row(2, 0)[v] = 0;
        in.Row(3, 0)[v] = uint16_t(v);
    }
    PlaneRef refs[4];
    in.Refs(refs, 4);
    HostPlane host(width, 1);
    const PlaneRef h[4] = {host.Ref(), {}, {}, {}};
    fe.FromInternal(h, width, 1, refs);
    // Both ends of the range must be exact, so the maximum sample times the rounded reciprocal has
    // to give 1.0 itself.
    EXPECT_EQ(host.Px(0, 0)[1], 0.0f);
    EXPECT_EQ(host.Px(width - 1, 0)[1], 1.0f);
    Internal back(width, 1);
    // refs is pointed at the second set of planes here, after decoding has finished with the
    // first, so the original samples are not overwritten.
    back.Refs(refs, 4);
    fe.ToInternal(h, width, 1, refs);
    int32_t lower = 0, smallest = -1;
    for (int32_t v = 0; v < width; ++v) {
        const int32_t g = back.Row(1, 0)[v];
        // Truncation can lose one step but no more, and a sample may not come back higher.
        ASSERT_TRUE(g == v || g == v - 1) << v;
        ASSERT_EQ(back.Row(3, 0)[v], g);
        // B, G and R are truncated alike, so the differences stay 0 even where the sample drops by
        // one.
        ASSERT_EQ(back.Row(0, 0)[v], 0);
        ASSERT_EQ(back.Row(2, 0)[v], 0);
        if (g != v) {
            ++lower;
            if (smallest < 0)
                smallest = v;
        }
    }
    EXPECT_EQ(lower, wantLower);
    EXPECT_EQ(smallest, wantSmallest);
}

TEST(FloatFrontend, DecodeThenEncodeCounts) {
    // The arguments are the number of samples that come back one lower and the smallest of them;
    // -1 means there is none. They depend on how each product rounds in single precision, so a
    // change to the reciprocal or to the order of operations would move them.
    CheckDecodeEncode<10>(24, 17);
    CheckDecodeEncode<12>(0, -1);
    CheckDecodeEncode<14>(1024, 1025);
    // Sample 17 at 10 bits: 17/1023 in single precision times 1023 is just
    // below 17 and truncates to 16.
    const float f = RefDequantise<10>(17);
    EXPECT_FLOAT_EQ(f, 0.0166177899f);
    EXPECT_EQ(RefQuantise<10>(f), 16u);
}

TEST(FloatFrontend, InterfaceValues) {
    zl::TImgProcFrontendFloat4<3, 12> rgbx;
    zl::TImgProcFrontendFloat4<4, 14> rgba;
    // Both instances are queried through the base class, since these answers do not depend on the
    // alpha plane or the bit depth.
    for (const zl::ImgProcFrontend* fe : {static_cast<const zl::ImgProcFrontend*>(&rgbx),
                                          static_cast<const zl::ImgProcFrontend*>(&rgba)}) {
        EXPECT_EQ(fe->HostPlaneCount(), 1);
        EXPECT_EQ(fe->HostStrideAlign(0), 16);
        // Pointers and strides need the alignment of one float, 4 bytes, and not that of a 16-byte
        // pixel. CheckInstance relies on this when it picks its offsets and padding.
        EXPECT_EQ(fe->RequiredPointerAlign(0), 4);
        EXPECT_EQ(fe->RequiredStrideAlign(0), 4);
        EXPECT_EQ(fe->BytesPerGroup(0), 16);
        EXPECT_EQ(fe->PixelsPerGroup(0), 1);
        EXPECT_EQ(fe->HostPlaneWidth(0, 19), 19);
        EXPECT_EQ(fe->HostPlaneRows(0, 7), 7);
        EXPECT_TRUE(fe->SupportsFlip());
        EXPECT_FALSE(fe->Supports16UMax32768());
        // The host pixel has four components even without alpha, so the host side reports 4 for
        // both instances. The active side, checked below, follows the number of coded planes.
        EXPECT_EQ(fe->hostBackend->PlaneCount(), 4);
    }
    EXPECT_EQ(rgbx.activeBackend->PlaneCount(), 3);
    EXPECT_EQ(rgbx.activeBackend->BitDepth(), 12);
    EXPECT_EQ(rgba.activeBackend->PlaneCount(), 4);
    EXPECT_EQ(rgba.activeBackend->BitDepth(), 14);
}

} // namespace
