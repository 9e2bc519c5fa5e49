/*
 * Checks the conversion between packed 32-bit RGB words and three 10-bit planes against a plain
 * scalar model. The planes hold B - G, G and R - G, with the differences taken modulo 1024, so the
 * conversion is reversible without extra bits. CheckFrame runs one frame in both directions, cut
 * into bands as a caller would do, and compares pixels and padding; CheckLayout repeats it over
 * widths, offsets and pitches. Layout supplies the model for each combination of byte order and
 * spare-bit position, and the remaining tests pin down concrete bytes. Compression flips the
 * internal planes while decompression flips the host plane.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imgproc/TImgProcFrontend_R210_R10K.h"
#include "imgproc/InternalPlanes.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zltest::GuardedBuffer;
using Internal = zltest::InternalPlanes;
using zltest::Rng;

// Must equal the value that GuardedBuffer fills its memory with, because PaddingIntact looks for
// it in padding that no test code ever wrote.
constexpr uint8_t kPad = GuardedBuffer::kCanary;

// A packed host plane: rows of rowBytes at `pitch`, canaries in the padding.
struct HostPlane {
    HostPlane(int32_t rowBytes, int32_t rows, size_t offset, int32_t extra)
        : rowBytes(rowBytes), rows(rows), pitch(rowBytes + extra), buf(size_t(pitch) * rows, offset) {}  // the buffer starts out as canaries
    uint8_t* Row(int32_t y) { return buf.data() + size_t(pitch) * y; }
    // Bottom-up view: descriptor row 0 is the last memory row.
    PlaneRef Ref(bool flip = false) {
        // A flipped view starts at the last memory row and has a negative pitch, so stepping
        // forward through the descriptor walks up in memory. With 4 rows, descriptor row 1 is
        // memory row 2.
        return flip ? PlaneRef{Row(rows - 1), -pitch, int32_t(buf.size())} : PlaneRef{buf.data(), pitch, int32_t(buf.size())};
    }
    // Checks the gap between the end of the pixels and the pitch in each row first, then the
    // guards around the whole buffer.
    bool PaddingIntact() {
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t i = rowBytes; i < pitch; ++i)
                if (Row(y)[i] != kPad)
                    return false;
        return buf.Intact();
    }
    // These must stay declared before buf: members are initialised in declaration order, and the
    // size of buf is computed from pitch.
    int32_t rowBytes, rows, pitch;
    GuardedBuffer buf;
};

template <bool R10K, bool LE>
struct Layout {
    static constexpr bool kR10K = R10K, kLE = LE;
    using Frontend = zl::TImgProcFrontend_R210_R10K<R10K, LE>;
    static uint32_t Read(const uint8_t* p) {
        return LE ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    }
    static void Write(uint8_t* p, uint32_t w) {
        for (int i = 0; i < 4; ++i)
            p[LE ? i : 3 - i] = uint8_t(w >> (8 * i));
    }
    // Plain references: word to the three planes and back.
    static void Split(uint32_t w, uint16_t out[3]) {
        // R10K has its spare bits at the bottom, so the shift drops them and aligns the fields
        // with R210. For R210 the masks below discard bits 30 and 31.
        if (R10K)
            w >>= 2;
        uint32_t b = w & 1023, g = (w >> 10) & 1023, r = (w >> 20) & 1023;
        // The subtraction is unsigned and the mask reduces it modulo 1024, so a negative
        // difference wraps: B 5 and G 10 give 1019.
        out[0] = uint16_t((b - g) & 1023);
        out[1] = uint16_t(g);
        out[2] = uint16_t((r - g) & 1023);
    }
    // Undoes Split by adding G back modulo 1024: 1019 + 10 is 1029, which the mask turns into 5.
    // The spare bits of the result are 0.
    static uint32_t Join(const uint16_t in[3]) {
        uint32_t g = in[1], b = (in[0] + g) & 1023, r = (in[2] + g) & 1023;
        uint32_t w = b | g << 10 | r << 20;
        return R10K ? w << 2 : w;
    }
};

// Converts one frame to planes and back in calls of at most band rows, and compares both results
// with the model in L. The assertions leave only this function when they fail, so callers have to
// test for a fatal failure themselves.
template <typename L>
void CheckFrame(Rng& rng, int32_t width, int32_t height, size_t offset, int32_t extra, bool flip, int32_t band) {
    SCOPED_TRACE(testing::Message() << "R10K " << L::kR10K << " LE " << L::kLE << " width " << width << " offset "
                                    << offset << " extra " << extra << " flip " << flip);
    typename L::Frontend fe;
    HostPlane src(4 * width, height, offset, extra);
    for (int32_t y = 0; y < height; ++y)
        rng.Fill(src.Row(y), size_t(4) * width);
    // Copies the whole buffer including the padding, to prove later that compressing did not write
    // to its source.
    const std::vector<uint8_t> before(src.buf.data(), src.buf.data() + src.buf.size());

    // Compressing flips through the internal planes.
    Internal in(width, height);
    PlaneRef inRefs[4];
    in.Refs(inRefs, 3, flip);
    const PlaneRef host = src.Ref();
    // The descriptors are copied anew for each band and moved by first * stride, so offsets do not
    // add up. The signed cast matters for flipped planes, whose stride is negative. Planes without
    // data are not moved.
    for (int32_t first = 0; first < height; first += band) {
        PlaneRef h[4] = {host, {}, {}, {}}, p[4];
        h[0].data += intptr_t(first) * h[0].stride;
        for (int i = 0; i < 4; ++i) {
            p[i] = inRefs[i];
            if (p[i].data)
                p[i].data += intptr_t(first) * p[i].stride;
        }
        // The last band may be shorter: height 4 with band 3 gives one call of 3 rows and one of
        // 1.
        fe.ToInternal(h, width, std::min(band, height - first), p);
    }
    ASSERT_EQ(std::vector<uint8_t>(src.buf.data(), src.buf.data() + src.buf.size()), before);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t want[3];
            L::Split(L::Read(src.Row(y) + 4 * x), want);
            // With flip set, host row y must have landed in the mirrored memory row of the
            // internal planes.
            const int32_t iy = flip ? height - 1 - y : y;
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(in.Row(p, iy)[x], want[p]) << "plane " << p << " x " << x << " y " << y;
        }

    // Decompressing flips through the host plane; random planes in range.
    for (int p = 0; p < 3; ++p)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                in.Row(p, y)[x] = uint16_t(rng.Below(1024));
    // The planes are taken unflipped now, because in this direction the host descriptor carries
    // the flip.
    in.Refs(inRefs, 3, false);
    // Offset and pitch differ from the source, so the two directions run at different alignments.
    // The offset wraps within 16, from 12 to 0, and there are at least 4 padding bytes per row to
    // check.
    HostPlane dst(4 * width, height, (offset + 4) & 15, extra + 4);
    const PlaneRef out = dst.Ref(flip);
    for (int32_t first = 0; first < height; first += band) {
        PlaneRef h[4] = {out, {}, {}, {}}, p[4];
        h[0].data += intptr_t(first) * h[0].stride;
        for (int i = 0; i < 4; ++i) {
            p[i] = inRefs[i];
            if (p[i].data)
                p[i].data += intptr_t(first) * p[i].stride;
        }
        fe.FromInternal(h, width, std::min(band, height - first), p);
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t s[3] = {in.Row(0, y)[x], in.Row(1, y)[x], in.Row(2, y)[x]};
            const int32_t hy = flip ? height - 1 - y : y;
            // Whole words are compared, so this also requires the spare bits to be written as 0.
            ASSERT_EQ(L::Read(dst.Row(hy) + 4 * x), L::Join(s)) << "x " << x << " y " << y;
        }
    ASSERT_TRUE(dst.PaddingIntact());
}

template <typename L>
void CheckLayout() {
    // The two flags give each of the four layouts its own seed, so each gets its own data.
    Rng rng(0xA210 + 2 * L::kR10K + L::kLE);
    // Each width from 1 to 40 runs in both orientations, with a random offset of 0 to 12 and
    // padding of 0 to 16 bytes, in steps of 4.
    for (int32_t width = 1; width <= 40; ++width)
        for (bool flip : {false, true}) {
            CheckFrame<L>(rng, width, 4, 4 * rng.Below(4), 4 * int32_t(rng.Below(5)), flip, 3);
            // A failed assertion inside CheckFrame only returns from it. Without this check the
            // loops would go on and repeat the failure many times.
            if (testing::Test::HasFatalFailure())
                return;
        }
    // Pitches that are multiples of 4 but not of 16 change the row alignment
    // from row to row; every offset within a vector.
    for (size_t offset : {0, 4, 8, 12})
        for (int32_t extra : {4, 8, 12}) {
            // 27 pixels take 108 bytes, so 8 extra bytes give a pitch of 116, and each row starts
            // 4 bytes further into a 16-byte vector than the one before.
            CheckFrame<L>(rng, 27, 6, offset, extra, false, 6);
            if (testing::Test::HasFatalFailure())
                return;
        }
}

TEST(R210Frontend, EveryLayoutMatchesReferenceAtEveryAlignmentAndTail) {
    CheckLayout<Layout<false, false>>();
    CheckLayout<Layout<true, false>>();
    CheckLayout<Layout<false, true>>();
    CheckLayout<Layout<true, true>>();
}

// R = 1023, G = B = 0 in each byte order and field position.
TEST(R210Frontend, FullRedBytes) {
    struct Case {
        const zl::ImgProcFrontend* fe;
        std::array<uint8_t, 4> bytes;
    };
    // The cases below keep pointers to these objects, so they must live until the loop is done.
    const zl::TImgProcFrontend_R210_R10K<false, false> r210;
    const zl::TImgProcFrontend_R210_R10K<true, false> r10k;
    const zl::TImgProcFrontend_R210_R10K<false, true> r210le;
    const zl::TImgProcFrontend_R210_R10K<true, true> r10kle;
    // Red occupies bits 20 to 29 in R210, which makes the word 0x3FF00000. R10K shifts it by 2 to
    // 0xFFC00000, and the LE layouts store the same bytes in reverse.
    const Case kCases[] = {
        {&r210, {0x3F, 0xF0, 0x00, 0x00}},
        {&r210le, {0x00, 0x00, 0xF0, 0x3F}},
        {&r10k, {0xFF, 0xC0, 0x00, 0x00}},
        {&r10kle, {0x00, 0x00, 0xC0, 0xFF}},
    };
    for (const Case& c : kCases) {
        // 9 pixels: one vector step and one single pixel.
        const int32_t width = 9;
        Internal in(width, 1);
        // With G at 0 the stored differences equal the colours themselves, so plane 2 holds 1023
        // directly.
        for (int32_t x = 0; x < width; ++x) {
            in.Row(0, 0)[x] = 0;
            in.Row(1, 0)[x] = 0;
            in.Row(2, 0)[x] = 1023;
        }
        PlaneRef inRefs[4];
        in.Refs(inRefs, 3);
        HostPlane host(4 * width, 1, 0, 0);
        PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        c.fe->FromInternal(h, width, 1, inRefs);
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(std::memcmp(host.Row(0) + 4 * x, c.bytes.data(), 4), 0) << "x " << x;
        // Reads the words just written back into fresh planes, so the second half depends on the
        // bytes checked above. The descriptors now point to these planes and no longer to the
        // input.
        Internal back(width, 1);
        back.Refs(inRefs, 3);
        c.fe->ToInternal(h, width, 1, inRefs);
        for (int32_t x = 0; x < width; ++x) {
            EXPECT_EQ(back.Row(0, 0)[x], 0);
            EXPECT_EQ(back.Row(1, 0)[x], 0);
            EXPECT_EQ(back.Row(2, 0)[x], 1023);
        }
    }
}

TEST(R210Frontend, ExampleWordAndSpareBits) {
    zl::TImgProcFrontend_R210_R10K<false, false> r210;
    const uint8_t word[4] = {0x01, 0x40, 0x28, 0x05};  // B 5, G 10, R 20
    const int32_t width = 16;
    HostPlane host(4 * width, 1, 0, 0);
    for (int32_t x = 0; x < width; ++x) {
        std::memcpy(host.Row(0) + 4 * x, word, 4);
        // The first byte holds the top of a big-endian word, so 0xC0 sets just the two spare bits.
        // Odd pixels have them set and even ones do not.
        if (x & 1)
            host.Row(0)[4 * x] |= 0xC0;  // spare bits 30 and 31 set
    }
    Internal in(width, 1);
    PlaneRef inRefs[4];
    in.Refs(inRefs, 3);
    PlaneRef h[4] = {host.Ref(), {}, {}, {}};
    r210.ToInternal(h, width, 1, inRefs);
    for (int32_t x = 0; x < width; ++x) {
        // B - G is 5 - 10, which wraps to 1019, and R - G is 20 - 10. Odd pixels must give the
        // same values despite their spare bits.
        EXPECT_EQ(in.Row(0, 0)[x], 1019) << x;
        EXPECT_EQ(in.Row(1, 0)[x], 10) << x;
        EXPECT_EQ(in.Row(2, 0)[x], 10) << x;
    }
    HostPlane out(4 * width, 1, 0, 0);
    PlaneRef o[4] = {out.Ref(), {}, {}, {}};
    r210.FromInternal(o, width, 1, inRefs);
    for (int32_t x = 0; x < width; ++x)
        EXPECT_EQ(std::memcmp(out.Row(0) + 4 * x, word, 4), 0) << x;

    // R10K: spare bits 0 and 1 are ignored and decode as 0.
    zl::TImgProcFrontend_R210_R10K<true, true> r10kle;
    HostPlane k(4 * width, 1, 0, 0);
    for (int32_t x = 0; x < width; ++x) {
        // The low two bits run through 0 to 3, so each spare-bit pattern occurs. Copying the word
        // with memcpy stores it in the machine's byte order, which fits this layout on a
        // little-endian machine.
        const uint32_t w = (5u | 10u << 10 | 20u << 20) << 2 | uint32_t(x & 3);
        std::memcpy(k.Row(0) + 4 * x, &w, 4);
    }
    PlaneRef kh[4] = {k.Ref(), {}, {}, {}};
    r10kle.ToInternal(kh, width, 1, inRefs);
    for (int32_t x = 0; x < width; ++x)
        EXPECT_EQ(in.Row(0, 0)[x], 1019) << x;
    // Writes over the input words, so spare bits that were set before must have been cleared and
    // not merely left out.
    r10kle.FromInternal(kh, width, 1, inRefs);
    for (int32_t x = 0; x < width; ++x) {
        uint32_t w;
        std::memcpy(&w, k.Row(0) + 4 * x, 4);
        EXPECT_EQ(w, (5u | 10u << 10 | 20u << 20) << 2) << x;
    }
}

TEST(R210Frontend, InterfaceValues) {
    const zl::TImgProcFrontend_R210_R10K<true, false> fe;
    EXPECT_EQ(fe.HostPlaneCount(), 1);
    // The stride alignment the frontend reports for host buffers is 256, far stricter than the 4
    // bytes it requires of a caller's stride.
    EXPECT_EQ(fe.HostStrideAlign(0), 256);
    EXPECT_EQ(fe.RequiredPointerAlign(0), 4);
    EXPECT_EQ(fe.RequiredStrideAlign(0), 4);
    EXPECT_EQ(fe.BytesPerGroup(0), 4);
    EXPECT_EQ(fe.PixelsPerGroup(0), 1);
    EXPECT_EQ(fe.HostPlaneWidth(0, 33), 33);
    EXPECT_EQ(fe.HostPlaneRows(0, 17), 17);
    EXPECT_TRUE(fe.SupportsFlip());
    EXPECT_FALSE(fe.Supports16UMax32768());
    // Host and active backend are the same object, as the three planes of the host format are all
    // coded. A subsampling factor of 1 in both directions means each plane has full size.
    EXPECT_EQ(fe.activeBackend, fe.hostBackend);
    EXPECT_EQ(fe.activeBackend->PlaneCount(), 3);
    EXPECT_EQ(fe.activeBackend->BitDepth(), 10);
    EXPECT_EQ(fe.activeBackend->SubsamplingX(), 1);
    EXPECT_EQ(fe.activeBackend->SubsamplingY(), 1);
}

} // namespace
