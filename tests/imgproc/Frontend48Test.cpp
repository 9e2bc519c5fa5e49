/*
 * Runs the 48-bit frontends over small host frames and compares the three 16-bit planes they make,
 * and the host bytes they make from those, with worked pixels and a reference model. The instances
 * live in one static set that the tests share, so a range flag set on one stays set until a test
 * puts it back to 0. ForEach48 hands a test's lambda one instance after another and tags failures
 * with its bits and layout. ToInternal encodes host rows into planes and FromInternal decodes
 * them; fresh buffers hold a known fill byte, which shows stray writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imgproc/TImgProcFrontend48.h"
#include "imgproc/WideReference.h"

namespace {

using namespace widetest;

zl::Frontend48Set& Frontends() {
    static zl::Frontend48Set set;
    return set;
}

// A return inside the passed lambda leaves just the current instance, and the walk goes on with
// the next. Tests use that to skip instances of another bit depth, and it also means that a failed
// ASSERT in the lambda doesn't end the whole test.
template <class F>
void ForEach48(F&& f) {
    Frontends().ForEach([&](auto& fe) {
        SCOPED_TRACE(testing::Message() << "TImgProcFrontend48<" << fe.kBits << ", " << fe.kLayout << ">");
        f(fe);
    });
}

TEST(Frontend48, GeometryAndRoutes) {
    std::vector<std::pair<int, int>> routes;
    ForEach48([&](auto& fe) {
        // Collected in visiting order, so the list below fixes the order of the set as well as its
        // members.
        routes.emplace_back(fe.kHostFormat, fe.kCompressedFormat);
        EXPECT_EQ(fe.HostPlaneCount(), 1);
        for (int plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(fe.HostStrideAlign(plane), 6);
            EXPECT_EQ(fe.RequiredPointerAlign(plane), 2);
            EXPECT_EQ(fe.RequiredStrideAlign(plane), 2);
            EXPECT_EQ(fe.BytesPerGroup(plane), 6);
            EXPECT_EQ(fe.PixelsPerGroup(plane), 1);
            EXPECT_EQ(fe.HostPlaneWidth(plane, 1921), 1921);
            EXPECT_EQ(fe.HostPlaneRows(plane, 1081), 1081);
        }
        EXPECT_TRUE(fe.SupportsFlip());
        EXPECT_FALSE(fe.Supports16UMax32768());
        EXPECT_EQ(fe.use16UMax32768, 0);
        ASSERT_NE(fe.activeBackend, nullptr);
        EXPECT_EQ(fe.activeBackend, fe.hostBackend);
        EXPECT_EQ(fe.activeBackend->PlaneCount(), 3);
        EXPECT_EQ(fe.activeBackend->BitDepth(), fe.kBits);
        EXPECT_EQ(fe.activeBackend->BytesPerSample(), 2);

        // The host entries are empty here, so the placement has to follow from width, rows and
        // work area. 1921 samples take 3842 bytes, and the next multiple of 16 is 3856.
        std::vector<uint8_t> work(size_t(1921 + 128) * 4 * 3 * 2 + 8192);
        zl::PlaneRef host[4] = {}, in[4];
        fe.LayoutInternalPlanes(host, 1921, 4, work.data(), in, true, false);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(in[k].stride, 3856);
            // The full address is tested and not the offset into work, as the vector need not
            // start on a 1024-byte boundary.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(in[k].data) % 1024, 256u * k);
        }
        EXPECT_EQ(in[3].data, nullptr);
    });
    const std::vector<std::pair<int, int>> expected = {{25, 109}, {28, 109}, {33, 109}, {25, 111}, {28, 111},
                                                       {33, 111}, {25, 113}, {28, 113}, {33, 113}};
    EXPECT_EQ(routes, expected);
}

// One host pixel repeated along a 17-pixel row (vector groups and tail):
// its planes, and the host bytes they decode to.
struct Case {
    int bits;
    Channels in;      // R, G, B
    Codes planes;     // B-G, G, R-G
    uint8_t b48r[6];  // decoded bytes in B48R order
};

// First row: the 10-bit codes are the top bits, R 0x48, G 0x159 and B 0x26A. B - G is 0x111, and R
// - G = -0x111 is kept modulo 1024 as 0x2EF. Decoding adds G back and fills the low bits with the
// code's own top bits: 0x48 becomes 0x1200 + 0x04 = 0x1204.
const Case kCases[] = {
    {10, {0x1234, 0x5678, 0x9ABC, 0}, {0x111, 0x159, 0x2EF, 0}, {0x12, 0x04, 0x56, 0x55, 0x9A, 0xA6}},
    {12, {0x1234, 0x5678, 0x9ABC, 0}, {0x444, 0x567, 0xBBC, 0}, {0x12, 0x31, 0x56, 0x75, 0x9A, 0xB9}},
    {14, {0x1234, 0x5678, 0x9ABC, 0}, {0x1111, 0x159E, 0x2EEF, 0}, {0x12, 0x34, 0x56, 0x79, 0x9A, 0xBE}},
    // Wrap-around, nothing clamped.
    {10, {0xFFFF, 0xFFFF, 0, 0}, {0x001, 0x3FF, 0x000, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    // 0x8000 widens with its top bits repeated; 0 and 0xFFFF come back as they were.
    {10, {0x8000, 0xFFFF, 0, 0}, {0x001, 0x3FF, 0x201, 0}, {0x80, 0x20, 0xFF, 0xFF, 0x00, 0x00}},
    {12, {0x8000, 0, 0xFFFF, 0}, {0xFFF, 0, 0x800, 0}, {0x80, 0x08, 0x00, 0x00, 0xFF, 0xFF}},
    {14, {0xFFFF, 0x8000, 0, 0}, {0x2000, 0x2000, 0x1FFF, 0}, {0xFF, 0xFF, 0x80, 0x02, 0x00, 0x00}},
};

TEST(Frontend48, WorkedPixelsInEveryLayout) {
    // The model's byte order, checked against the literal pixels.
    uint8_t px[6];
    WritePixel(px, LayoutOf(10), {0x1234, 0x5678, 0x9ABC, 0});
    EXPECT_EQ(0, std::memcmp(px, "\x12\x34\x56\x78\x9A\xBC", 6));
    WritePixel(px, LayoutOf(11), {0x1234, 0x5678, 0x9ABC, 0});
    EXPECT_EQ(0, std::memcmp(px, "\x34\x12\x78\x56\xBC\x9A", 6));
    WritePixel(px, LayoutOf(12), {0x1234, 0x5678, 0x9ABC, 0});
    EXPECT_EQ(0, std::memcmp(px, "\xBC\x9A\x78\x56\x34\x12", 6));

    constexpr int kWidth = 17;
    for (const Case& c : kCases) {
        ForEach48([&](auto& fe) {
            if (fe.kBits != c.bits)
                return;
            SCOPED_TRACE(testing::Message() << "RGB " << c.in[0] << "," << c.in[1] << "," << c.in[2]);
            const HostLayout l = LayoutOf(fe.kLayout);
            HostFrame host(1, 6 * kWidth, 2, false);
            for (int x = 0; x < kWidth; ++x)
                WritePixel(host.Row(0) + 6 * x, l, c.in);
            zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
            PlaneSet planes(3, kWidth, 1);
            fe.ToInternal(h, kWidth, 1, planes.refs);
            for (int k = 0; k < 3; ++k)
                for (int x = 0; x < kWidth; ++x) {
                    ASSERT_EQ(GetCode(planes.Row(k, 0), x), c.planes[k]) << "plane " << k << " pixel " << x;
                }

            // The table lists bytes for layout 10 alone. Reading them in that layout and writing
            // them in the instance's own gives the expectation for 11 and 12 too.
            Channels back = ReadPixel(c.b48r, LayoutOf(10));
            uint8_t want[6];
            WritePixel(want, l, back);
            for (int offset : {0, 2}) {
                HostFrame out(1, 6 * kWidth, offset, false);
                zl::PlaneRef oh[4] = {out.Ref(), {}, {}, {}};
                fe.FromInternal(oh, kWidth, 1, planes.refs);
                for (int x = 0; x < kWidth; ++x) {
                    ASSERT_EQ(0, std::memcmp(out.Row(0) + 6 * x, want, 6)) << "pixel " << x;
                }
                // A direct comparison that doesn't pass through ReadPixel and WritePixel, so an
                // error shared by the two helpers can't hide.
                if (fe.kLayout == 10) {
                    ASSERT_EQ(0, std::memcmp(out.Row(0), c.b48r, 6));
                }
                // Decoded bytes encode to the same planes.
                PlaneSet again(3, kWidth, 1);
                // Widening keeps the code in the top bits, so encoding 0x1204 gives 0x48 again and
                // the planes come back exactly.
                fe.ToInternal(oh, kWidth, 1, again.refs);
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(0, std::memcmp(again.Row(k, 0), planes.Row(k, 0), 2 * kWidth));
                }
            }
        });
    }
}

// The 0..32768 flag is not this family's: a set bit changes nothing.
TEST(Frontend48, IgnoresRangeFlag) {
    constexpr int kWidth = 19;
    zltest::Rng rng(48);
    ForEach48([&](auto& fe) {
        HostFrame host(2, 6 * kWidth, 0, false);
        rng.Fill(host.buf.data(), host.buf.size());
        zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        PlaneSet a(3, kWidth, 2), b(3, kWidth, 2);
        fe.ToInternal(h, kWidth, 2, a.refs);
        // Set for the second encode and the first decode, then back at 0 for the last decode. Both
        // decodes read the planes of the first encode, so the flag is the one difference between
        // them.
        fe.use16UMax32768 = 1;
        fe.ToInternal(h, kWidth, 2, b.refs);
        HostFrame da(2, 6 * kWidth, 0, false), db(2, 6 * kWidth, 0, false);
        zl::PlaneRef ha[4] = {da.Ref(), {}, {}, {}}, hb[4] = {db.Ref(), {}, {}, {}};
        fe.FromInternal(hb, kWidth, 2, a.refs);
        fe.use16UMax32768 = 0;
        fe.FromInternal(ha, kWidth, 2, a.refs);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(0, std::memcmp(a.bufs[k].data(), b.bufs[k].data(), a.bufs[k].size()));
        }
        EXPECT_EQ(0, std::memcmp(da.buf.data(), db.buf.data(), da.buf.size()));
    });
}

TEST(Frontend48, EmptyBandsWriteNothing) {
    ForEach48([&](auto& fe) {
        // Zero and negative sizes, with buffers big enough for a real band of 9 x 3, so a write
        // made by mistake lands where the scans below find it.
        for (auto [width, rows] : {std::pair{0, 3}, std::pair{-5, 3}, std::pair{9, 0}, std::pair{9, -1}}) {
            HostFrame host(3, 6 * 9, 0, false);
            PlaneSet planes(3, 9, 3);
            zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
            fe.ToInternal(h, width, rows, planes.refs);
            fe.FromInternal(h, width, rows, planes.refs);
            for (size_t i = 0; i < host.buf.size(); ++i) {
                ASSERT_EQ(host.buf.data()[i], zltest::GuardedBuffer::kCanary);
            }
            for (int k = 0; k < 3; ++k)
                for (size_t i = 0; i < planes.bufs[k].size(); ++i) {
                    ASSERT_EQ(planes.bufs[k].data()[i], zltest::GuardedBuffer::kCanary);
                }
        }
    });
}

// Every width split, host rows at every 2-byte alignment within 16 bytes,
// pitches that shift the alignment from row to row, top-down and bottom-up.
TEST(Frontend48, MatchesModelAtEveryAlignmentWidthAndPitch) {
    zltest::Rng rng(0x48);
    std::vector<int> widths;
    for (int w = 1; w <= 17; ++w)
        widths.push_back(w);
    widths.push_back(100);
    ForEach48([&](auto& fe) {
        for (int width : widths)
            for (size_t offset : {0, 2, 4, 6, 8, 12})
                for (int32_t extra : {0, 2, 10})
                    for (bool flip : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset << " extra "
                                                        << extra << " flip " << flip);
                        ExpectEncodeMatches(fe, width, 3, offset, extra, flip, false, offset, rng);
                        // An ASSERT inside the helper returns from the helper alone, so the loop
                        // has to ask. The answer covers the whole test: after one failure, the
                        // instances that follow stop at their first combination.
                        if (testing::Test::HasFatalFailure())
                            return;
                        ExpectDecodeMatches(fe, width, 3, offset, extra, flip, false, rng);
                        if (testing::Test::HasFatalFailure())
                            return;
                    }
    });
}

} // namespace
