/*
 * Checks the packing of 4:2:2 video with 10-bit samples into groups of four 32-bit words that hold
 * six pixels. SplitRow and JoinRow are first compared with hand-made bytes, then with independent
 * reference code over many widths and alignments, where incomplete last groups get special
 * attention. Passing null chroma pointers selects luma only: the split skips U and V, and the join
 * writes 512 for them. The last test sends whole frames through BandDriver, with and without a
 * vertical flip, and checks the coded planes, the decoded rows and the padding after them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcFrontend_V210_V410.h"
#include "imgproc/YuvpBandDriver.h"
#include "imgproc/YuvpReference.h"

namespace {

using zltest::BandDriver;
using zltest::Get32;
using zltest::GuardedBuffer;
using zltest::HostFrame;
using zltest::Rng;
using zltest::Samples;

using Bytes = std::vector<uint8_t>;

// Reference split of one row: the fields of each word as listed per group.
void RefSplitRow(const uint8_t* row, int32_t w, uint16_t* y, uint16_t* u, uint16_t* v) {
    // Reads one 10-bit field from a word counted from the start of the row. The mask removes the
    // fields above it as well as the spare bits 30 and 31.
    auto f = [&](int32_t word, int shift) { return uint16_t((Get32(row + 4 * word) >> shift) & 1023); };
    for (int32_t k = 0; k < w / 2; ++k) {
        // For k = 4 this gives group 1, pair 1 and first word 4. Its luma then comes from word 5
        // at bit 20 and word 6 at bit 10, with U in word 5 at bit 10 and V in word 6 at bit 0.
        const int32_t g = k / 3, j = k % 3, b = 4 * g;  // chroma sample k is pair j of group g
        // Each entry is a word within the group and a bit position. Together the three tables name
        // the 4 * 3 fields of a group exactly once.
        const int32_t yw[3][2][2] = {{{0, 10}, {1, 0}}, {{1, 20}, {2, 10}}, {{3, 0}, {3, 20}}};
        const int32_t uw[3][2] = {{0, 0}, {1, 10}, {2, 20}};
        const int32_t vw[3][2] = {{0, 20}, {2, 0}, {3, 10}};
        y[2 * k] = f(b + yw[j][0][0], yw[j][0][1]);
        y[2 * k + 1] = f(b + yw[j][1][0], yw[j][1][1]);
        u[k] = f(b + uw[j][0], uw[j][1]);
        v[k] = f(b + vw[j][0], vw[j][1]);
    }
}

Bytes Join(int32_t width, const std::vector<uint16_t>& y, const std::vector<uint16_t>& u,
           const std::vector<uint16_t>& v, bool lumaOnly, uint8_t fill = 0xEE) {
    // The size always leaves room past the packed words: width 6 needs 16 bytes and gets 32, and
    // width 8 needs 24 and gets 32. The fill shows which bytes JoinRow left alone.
    Bytes host(16 * (width / 6 + 1), fill);
    zl::v210::JoinRow(host.data(), width, y.data(), lumaOnly ? nullptr : u.data(), lumaOnly ? nullptr : v.data());
    return host;
}

TEST(V210Frontend, ByteExamples) {
    const std::vector<uint16_t> c512(3, 512);
    // The first word holds U 512, Y 64 and V 512 from the lowest bits up, which is 0x20010200,
    // stored with the lowest byte first.
    const Bytes luma64 = {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04, 0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04};
    const Bytes luma940 = {0x00, 0xB2, 0x0E, 0x20, 0xAC, 0x03, 0xC8, 0x3A, 0x00, 0xB2, 0x0E, 0x20, 0xAC, 0x03, 0xC8, 0x3A};
    // Different values in each field expose swapped positions: the first word holds U 7, Y 1 and V
    // 10, which is 0x00A00407.
    const Bytes mixed = {0x07, 0x04, 0xA0, 0x00, 0x02, 0x20, 0x30, 0x00, 0x0B, 0x10, 0x90, 0x00, 0x05, 0x30, 0x60, 0x00};
    struct Case {
        std::vector<uint16_t> y, u, v;
        Bytes bytes;
    } cases[] = {{std::vector<uint16_t>(6, 64), c512, c512, luma64},
                 {std::vector<uint16_t>(6, 940), c512, c512, luma940},
                 {{1, 2, 3, 4, 5, 6}, {7, 8, 9}, {10, 11, 12}, mixed}};
    for (const Case& c : cases) {
        Bytes out = Join(6, c.y, c.u, c.v, false);
        // Join returns 32 bytes for width 6, and the packed group is the first 16 of them.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), c.bytes);
        std::vector<uint16_t> y(6), u(3), v(3);
        zl::v210::SplitRow(c.bytes.data(), 6, y.data(), u.data(), v.data());
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
        // spare bits 30 and 31 do not count
        Bytes spare = c.bytes;
        // The last byte of each little-endian word carries bits 24 to 31, so 0xC0 touches the two
        // spare bits and nothing else.
        for (int w = 0; w < 4; ++w)
            spare[4 * w + 3] |= 0xC0;
        zl::v210::SplitRow(spare.data(), 6, y.data(), u.data(), v.data());
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(v, c.v);
    }
    // luma only: U = V = 512 whatever the planes hold
    Bytes grey = Join(6, std::vector<uint16_t>(6, 0), {}, {}, true);
    EXPECT_EQ(Bytes(grey.begin(), grey.begin() + 16),
              (Bytes{0x00, 0x02, 0x00, 0x20, 0x00, 0x00, 0x08, 0x00, 0x00, 0x02, 0x00, 0x20, 0x00, 0x00, 0x08, 0x00}));
}

TEST(V210Frontend, PartialGroups) {
    // width 8: one whole group and the first two words of the next
    Bytes w8 = Join(8, std::vector<uint16_t>(8, 64), std::vector<uint16_t>(4, 512), std::vector<uint16_t>(4, 512), false);
    // The second group holds one pixel pair, which needs words 4 and 5. Word 5 carries just the
    // second luma sample, and its two other fields are 0; the last 8 bytes keep the fill.
    EXPECT_EQ(Bytes(w8.begin() + 16, w8.end()),
              (Bytes{0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // width 4: no whole group, three words of the first
    Bytes w4 = Join(4, std::vector<uint16_t>(4, 64), std::vector<uint16_t>(2, 512), std::vector<uint16_t>(2, 512), false);
    // The third word holds V and Y of the second pair. Its top field belongs to a third pair that
    // does not exist, so it is 0 and the last byte is 0x00 instead of 0x20.
    EXPECT_EQ(w4, (Bytes{0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04, 0x00, 0x02, 0x01, 0x00, 0xEE, 0xEE, 0xEE, 0xEE}));
    // luma only keeps the fields past the last pair at 0, not 512
    Bytes g4 = Join(4, std::vector<uint16_t>(4, 64), {}, {}, true);
    EXPECT_EQ(Bytes(g4.begin() + 8, g4.begin() + 12), (Bytes{0x00, 0x02, 0x01, 0x00}));
    Bytes g8 = Join(8, std::vector<uint16_t>(8, 64), {}, {}, true);
    EXPECT_EQ(Bytes(g8.begin() + 20, g8.begin() + 24), (Bytes{0x40, 0x00, 0x00, 0x00}));

    // the split reads only the words that hold the row's pixels
    for (int32_t width : {4, 8}) {
        // Two pairs need three words and four pairs need six, so the buffer ends right after the
        // last word in use.
        const int32_t bytes = width == 4 ? 12 : 24;
        GuardedBuffer host{size_t(bytes), 0};
        Rng rng(width);
        rng.Fill(host.data(), size_t(bytes));
        std::vector<uint16_t> y(width), u(width / 2), v(width / 2), ry(width), ru(width / 2), rv(width / 2);
        zl::v210::SplitRow(host.data(), width, y.data(), u.data(), v.data());
        RefSplitRow(host.data(), width, ry.data(), ru.data(), rv.data());
        EXPECT_EQ(y, ry);
        EXPECT_EQ(u, ru);
        EXPECT_EQ(v, rv);
        EXPECT_TRUE(host.Intact());
    }
}

TEST(V210Frontend, RowsOfEveryShapeMatchTheReference) {
    Rng rng(51);
    for (int32_t width : {2, 4, 6, 8, 10, 12, 14, 46, 48, 50, 52, 94, 96, 98, 100, 142, 144, 146, 388, 1920}) {
        // The number of bytes a row of this width occupies. The buffers are exactly this long, so
        // a write beyond the last used word lands in the guard area.
        const int32_t bytes = zltest::WrittenBytes(zltest::Host::V210, 0, width);
        for (int32_t offset : {0, 4, 8, 12}) {
            GuardedBuffer host{size_t(bytes), size_t(offset)};
            rng.Fill(host.data(), size_t(bytes));
            // Chroma has half as many samples as luma, and at 2 bytes each that makes width bytes
            // per plane.
            GuardedBuffer y{size_t(2 * width)}, u{size_t(width)}, v{size_t(width)};
            zl::v210::SplitRow(host.data(), width, reinterpret_cast<uint16_t*>(y.data()),
                               reinterpret_cast<uint16_t*>(u.data()), reinterpret_cast<uint16_t*>(v.data()));
            std::vector<uint16_t> ry(width), ru(width / 2), rv(width / 2);
            RefSplitRow(host.data(), width, ry.data(), ru.data(), rv.data());
            ASSERT_EQ(0, std::memcmp(y.data(), ry.data(), 2 * width)) << width;
            ASSERT_EQ(0, std::memcmp(u.data(), ru.data(), width)) << width;
            ASSERT_EQ(0, std::memcmp(v.data(), rv.data(), width)) << width;
            GuardedBuffer yl{size_t(2 * width)};
            // Without chroma pointers the split must still deliver the same luma.
            zl::v210::SplitRow(host.data(), width, reinterpret_cast<uint16_t*>(yl.data()), nullptr, nullptr);
            ASSERT_EQ(0, std::memcmp(yl.data(), ry.data(), 2 * width));
            ASSERT_TRUE(host.Intact() && y.Intact() && u.Intact() && v.Intact() && yl.Intact());

            // the join writes the packed words of the samples and nothing else
            GuardedBuffer out{size_t(bytes), size_t(offset)};
            zl::v210::JoinRow(out.data(), width, ry.data(), ru.data(), rv.data());
            // Starts from zeros, the value expected in spare bits and in the unused fields of an
            // incomplete group.
            Bytes expect(static_cast<size_t>(bytes), 0);
            zltest::PackV210Row(expect.data(), width, ry.data(), ru.data(), rv.data());
            ASSERT_EQ(Bytes(out.data(), out.data() + bytes), expect) << width;
            // With whole groups each field belongs to a pixel, so joining the split samples must
            // restore the random input except for bits 30 and 31. In an incomplete group the
            // unused fields held random bits that come back as 0.
            if (width % 6 == 0) {
                for (int32_t b = 0; b < bytes; b += 4)
                    ASSERT_EQ(Get32(out.data() + b), Get32(host.data() + b) & 0x3FFFFFFF) << width << " " << b;
            }
            ASSERT_TRUE(out.Intact());
        }
    }
}

// Frames through the band loop: every width shape, pitches that are and are
// not multiples of 16, flipped and not, 1 and 8 threads.
TEST(V210Frontend, RoundTripsThroughBands) {
    Rng rng(52);
    zl::TImgProcFrontend_V210<false> full;
    zl::TImgProcFrontend_V210<true> grey;
    for (const zl::ImgProcFrontend* fe : {static_cast<const zl::ImgProcFrontend*>(&full),
                                          static_cast<const zl::ImgProcFrontend*>(&grey)}) {
        const bool lumaOnly = fe == &grey;
        EXPECT_EQ(fe->HostStrideAlign(0), 128);
        EXPECT_EQ(fe->RequiredPointerAlign(0), 4);
        EXPECT_EQ(fe->BytesPerGroup(0), 16);
        EXPECT_EQ(fe->PixelsPerGroup(0), 6);
        EXPECT_TRUE(fe->SupportsFlip());
        for (int32_t threads : {1, 8})
            for (bool flip : {false, true})
                for (auto [width, height, extra, offset] :
                     {std::tuple{48, 60, 0, 0}, {100, 57, 4, 4}, {50, 30, 8, 12}, {8, 5, 0, 8}}) {
                    const Samples s = Samples::Random(width, height, width / 2, height, 10, rng);
                    HostFrame in(*fe, width, height, extra, offset), out(*fe, width, height, extra, offset, 0x3C);
                    // Fills the padding too, so the later comparison of the whole plane would
                    // notice a write by the encoder there. The pixels are packed over it
                    // afterwards.
                    rng.Fill(in.planes[0].data, size_t(in.planes[0].size));
                    for (int32_t r = 0; r < height; ++r)
                        zltest::PackV210Row(in.Row(0, r), width, &s.y[size_t(r) * width], &s.u[size_t(r) * (width / 2)],
                                            &s.v[size_t(r) * (width / 2)]);
                    const Bytes before = in.Bytes(0);
                    BandDriver driver(threads);
                    const zltest::CodedFrame coded = driver.Encode({fe}, in, width, height, flip);
                    ASSERT_EQ(in.Bytes(0), before);
                    for (int32_t r = 0; r < height; ++r) {
                        // Encoding with flip stores the rows in reverse, so coded row 0 must hold
                        // the last sample row.
                        const int32_t sr = flip ? height - 1 - r : r;
                        ASSERT_EQ(0, std::memcmp(&coded.planes[0][size_t(r) * 2 * width], &s.y[size_t(sr) * width], 2 * width)) << width << " " << r << " " << flip << " " << threads;
                        if (!lumaOnly) {
                            ASSERT_EQ(0, std::memcmp(&coded.planes[2][size_t(r) * width], &s.v[size_t(sr) * (width / 2)], width));
                        }
                    }
                    // The same flip is applied again, so decoded row r is compared with input row
                    // r in both cases.
                    driver.Decode({fe}, coded, out, width, height, flip);
                    const int32_t written = zltest::WrittenBytes(zltest::Host::V210, 0, width);
                    for (int32_t r = 0; r < height; ++r) {
                        Bytes expect(in.Row(0, r), in.Row(0, r) + written);
                        // The decoded luma must match the input while both chroma components are
                        // 512, so the expected row is packed again from the original luma.
                        if (lumaOnly)
                            zltest::PackV210Row(expect.data(), width, &s.y[size_t(r) * width],
                                                std::vector<uint16_t>(width / 2, 512).data(),
                                                std::vector<uint16_t>(width / 2, 512).data());
                        ASSERT_EQ(Bytes(out.Row(0, r), out.Row(0, r) + written), expect) << "row " << r;
                        // From the last used word to the end of the stride, including the rest of
                        // an incomplete group, the output must keep its initial fill.
                        for (int32_t b = written; b < out.planes[0].stride; ++b)
                            ASSERT_EQ(out.Row(0, r)[b], 0x3C);
                    }
                    ASSERT_TRUE(in.Intact() && out.Intact());
                }
    }
}

} // namespace
