/*
 * Checks the 10-bit vertical chroma kernels and the two 4:2:2/4:2:0 converters built on 16-bit
 * words. The kernel tests run an optimized entry point and a plain reference formula on identical
 * memory, then compare whole buffers, padding included, so a stray write shows up like a wrong
 * sample. The converter tests call ConvertRowRange block by block and compare with one reference
 * run over the full plane. Up-conversion needs its passes in order: pass 0 for all blocks places
 * the even rows, and pass 1 then derives the odd rows from them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "imgproc/ChromaResample.h"
#include "imgproc/TImgProcConverter16.h"
#include "imgproc/YuvpReference.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zl::RowRange;
using zltest::GuardedBuffer;
using zltest::RefV121;
using zltest::RefV4Tap;
using zltest::Rng;

// A plane of 16-bit words inside a guarded buffer; pitch in samples, negative
// pitches store the rows bottom-up.
struct WordPlane {
    // The constructor takes the pitch in samples but the offset in bytes. With 12 rows and a pitch
    // of -8, row0 is base + 88 and Row(11) lands on base, so no row falls outside the buffer.
    WordPlane(int32_t rows, int32_t pitchWords, int32_t offsetBytes)
        : rows(rows), buf(size_t(rows) * std::abs(pitchWords) * 2, size_t(offsetBytes)), pitch(pitchWords) {
        base = reinterpret_cast<uint16_t*>(buf.data());
        row0 = pitch < 0 ? base + ptrdiff_t(rows - 1) * -pitch : base;
    }
    uint16_t* Row(int32_t r) { return row0 + ptrdiff_t(r) * pitch; }
    // Copies in storage order from the lowest address, padding between rows included. Two planes
    // compare row for row only if their pitches have the same sign and size.
    std::vector<uint16_t> Copy() const { return {base, base + size_t(rows) * std::abs(pitch)}; }
    int32_t rows;
    GuardedBuffer buf;
    int32_t pitch;
    uint16_t* base;
    uint16_t* row0;
};

// Fills the padding as well as the visible samples, so a kernel that reads beyond the width picks
// up noise instead of a convenient zero.
void FillRandom(WordPlane& p, Rng& rng, uint32_t below) {
    for (size_t i = 0; i < size_t(p.rows) * std::abs(p.pitch); ++i)
        p.base[i] = uint16_t(rng.Below(below));
}

// Offsets are bytes, extras are samples added to a pitch that is already a multiple of 8 samples.
// The negative flag turns both planes upside down in memory.
struct Geometry {
    int32_t srcOffset, srcExtra, dstOffset, dstExtra;
    bool negative;
};

// An offset of 2 bytes moves the whole plane by one sample, while an odd extra changes the
// alignment from row to row, because 8 samples are exactly 16 bytes.
const Geometry kGeometries[] = {
    {0, 0, 0, 0, false}, {2, 0, 0, 0, false}, {0, 1, 0, 0, false}, {0, 0, 6, 3, false},
    {10, 5, 4, 1, false}, {0, 0, 0, 0, true},  {2, 1, 14, 7, true},
};

TEST(Converter16Kernels, ResampleV121MatchesReferenceForEveryLayout) {
    Rng rng(11);
    for (const Geometry& g : kGeometries)
        for (int32_t w = 1; w <= 70; ++w) {
            // For w = 9 the rounded pitch is 16, and an extra of 5 makes it 21. Both values stay
            // positive here; the sign is applied when the planes are built, which lets dp serve as
            // a size below.
            const int32_t h = 12, sp = (w + 7) / 8 * 8 + g.srcExtra, dp = (w + 7) / 8 * 8 + g.dstExtra;
            WordPlane src(h, g.negative ? -sp : sp, g.srcOffset), dst(h / 2, g.negative ? -dp : dp, g.dstOffset);
            // words above 1023 check the masking on both paths
            FillRandom(src, rng, w % 3 == 0 ? 65536 : 1024);
            FillRandom(dst, rng, 65536);
            // The reference starts from the same random bytes as dst, so rows and padding that
            // neither side should touch must still agree at the end.
            WordPlane ref(h / 2, dst.pitch, g.dstOffset);
            std::memcpy(ref.base, dst.base, size_t(h / 2) * dp * 2);
            // Each pair is a first source row and a row count: the full plane, then ranges
            // starting inside it, whose first output row needs the source row above the range.
            for (auto [f, c] : {std::pair{0, 12}, {4, 6}, {2, 2}, {6, 3}}) {
                zl::DispatchResampleV121_10(src.row0, dst.row0, src.pitch, dst.pitch, w, h, f, c);
                RefV121(src.row0, ref.row0, src.pitch, ref.pitch, w, f, c);
            }
            ASSERT_EQ(dst.Copy(), ref.Copy()) << "width " << w << " offsets " << g.srcOffset << "/" << g.dstOffset;
            ASSERT_TRUE(src.buf.Intact() && dst.buf.Intact());
        }
}

TEST(Converter16Kernels, UpsampleV4TapMatchesReferenceForEveryLayout) {
    Rng rng(12);
    for (const Geometry& g : kGeometries)
        for (int32_t w = 1; w <= 70; ++w)
            for (int32_t n : {1, 2, 3, 7}) {
                const int32_t pitch = (w + 7) / 8 * 8 + g.srcExtra;
                // The kernel works in place: of the 2n rows the even ones are input and the odd
                // ones output. With n below 4 there are fewer rows than filter taps, so the edge
                // rules decide the result.
                WordPlane p(2 * n, g.negative ? -pitch : pitch, g.srcOffset);
                // any 16-bit input gives the formula's value
                FillRandom(p, rng, w % 2 ? 65536 : 1024);
                WordPlane ref(2 * n, p.pitch, g.srcOffset);
                std::memcpy(ref.base, p.base, size_t(2 * n) * pitch * 2);
                // Ranges count row pairs, not rows. For n = 7 they are pairs 0 to 6, pair 6 alone
                // and pairs 3 to 6. Repeating them is harmless because the even rows stay as they
                // were.
                for (auto [f, c] : {std::pair{0, n}, {n - 1, 1}, {n / 2, n - n / 2}}) {
                    zl::DispatchUpsampleV4Tap16(p.row0, p.pitch, w, n, f, c);
                    RefV4Tap(ref.row0, ref.pitch, w, n, f, c);
                }
                ASSERT_EQ(p.Copy(), ref.Copy()) << "width " << w << " n " << n;
                ASSERT_TRUE(p.buf.Intact());
            }
}

TEST(Converter16Kernels, NumericCases) {
    // even rows 0, 1023, 1023, 0: 1151 between the two 1023 rows, stored as 1023;
    // 1023, 0, 0, 1023: negative between the zeros, stored as 0
    for (auto [a, b, expect] : {std::tuple{0, 1023, 1023}, {1023, 0, 0}}) {
        uint16_t p[8 * 8];
        for (int k = 0; k < 4; ++k)
            std::fill_n(p + 2 * k * 8, 8, uint16_t(k == 0 || k == 3 ? a : b));
        // Only the even rows are set at this point; the odd rows get their first values from this
        // call.
        zl::DispatchUpsampleV4Tap16(p, 8, 8, 4, 0, 4);
        // Row 3 lies between the even rows holding b. For a = 0, b = 1023 the sum is (9 * 2046 - 0
        // + 8) >> 4 = 1151, which is limited to 1023.
        EXPECT_EQ(p[3 * 8 + 5], expect);
        // last odd row: (17 * R(n-1) - R(n-2) + 8) >> 4
        EXPECT_EQ(p[7 * 8], std::clamp((17 * a - b + 8) >> 4, 0, 1023));
    }
    // a single even row repeats into the odd row
    uint16_t one[2 * 9];
    for (int x = 0; x < 9; ++x)
        one[x] = uint16_t(100 * x);
    // With one even row, each tap falls back to it: (17 * v - v + 8) >> 4 gives v again. Nine
    // columns go one past a group of eight.
    zl::DispatchUpsampleV4Tap16(one, 9, 9, 1, 0, 1);
    EXPECT_TRUE(std::equal(one, one + 9, one + 9));

    // [1 2 1]: constants keep their value; row 0 stands in for row -1
    uint16_t s[4 * 10], d[2 * 10];
    std::fill_n(s, 40, uint16_t(1023));
    zl::DispatchResampleV121_10(s, d, 10, 10, 10, 4, 0, 4);
    EXPECT_TRUE(std::all_of(d, d + 20, [](uint16_t v) { return v == 1023; }));
    std::fill_n(s, 10, uint16_t(100));
    std::fill_n(s + 10, 10, uint16_t(0));
    // The range covers two source rows and so one output row: (100 + 2 * 100 + 0) / 4 = 75. Only
    // that row of d is checked, as the second still holds the result of the earlier call.
    zl::DispatchResampleV121_10(s, d, 10, 10, 10, 4, 0, 2);
    EXPECT_TRUE(std::all_of(d, d + 10, [](uint16_t v) { return v == 75; }));
    // words are taken modulo 1024
    std::fill_n(s, 40, uint16_t(0xFC00 | 300));
    zl::DispatchResampleV121_10(s, d, 10, 10, 10, 4, 0, 4);
    EXPECT_TRUE(std::all_of(d, d + 20, [](uint16_t v) { return v == 300; }));
}

TEST(Converter16, MembersAndPassPlan) {
    zl::TImgProcConverter16_422_to_420<10> down;
    zl::TImgProcConverter16_420_to_422<10> up;
    uint8_t flags[4];
    for (const zl::ImgProcConverter* c : {static_cast<const zl::ImgProcConverter*>(&down),
                                          static_cast<const zl::ImgProcConverter*>(&up)}) {
        c->PlaneConvertFlags(flags);
        EXPECT_EQ(std::vector<uint8_t>(flags, flags + 4), (std::vector<uint8_t>{0, 1, 1, 0}));
        EXPECT_EQ(c->srcBackend->BitDepth(), 10);
        EXPECT_EQ(c->dstBackend->BytesPerSample(), 2);
    }
    EXPECT_EQ(down.srcBackend->SubsamplingY(), 1);
    EXPECT_EQ(down.dstBackend->SubsamplingY(), 2);
    EXPECT_EQ(up.srcBackend->SubsamplingY(), 2);
    EXPECT_EQ(up.dstBackend->SubsamplingY(), 1);
    EXPECT_EQ(down.PassCount(), 1);
    EXPECT_EQ(up.PassCount(), 2);
    // Starting from 7 shows that the 0 below is written by the call. A granularity of 0 marks a
    // pass that needs rows of other blocks, 1 a pass that can run on any rows.
    int32_t rows = 7;
    down.PassRowGranularity(0, &rows);
    EXPECT_EQ(rows, 0);
    up.PassRowGranularity(0, &rows);
    EXPECT_EQ(rows, 1);
    up.PassRowGranularity(1, &rows);
    EXPECT_EQ(rows, 0);
    // Pass 2 does not exist, and the value must come back untouched.
    rows = 7;
    up.PassRowGranularity(2, &rows);
    EXPECT_EQ(rows, 7);
}

// Chroma planes 1 and 2 of a 4:2:2 and a 4:2:0 frame with byte pitches.
struct ChromaFrame {
    ChromaFrame(int32_t cw, int32_t rows, int32_t pitchWords, int32_t offset)
        : p1(rows, pitchWords, offset), p2(rows, pitchWords, offset + 2) {
        // PlaneRef counts its stride in bytes, hence the factor 2, which also keeps the sign of a
        // negative pitch. Entries 0 and 3 stay null, so a converter touching them would fail at
        // once.
        planes[1] = {reinterpret_cast<uint8_t*>(p1.row0), p1.pitch * 2, 0};
        planes[2] = {reinterpret_cast<uint8_t*>(p2.row0), p2.pitch * 2, 0};
        (void)cw;
    }
    // The planes point into these two buffers, so the frame has to outlive each conversion that
    // uses it.
    WordPlane p1, p2;
    PlaneRef planes[4] = {};
};

TEST(Converter16, DownConversionJoinsBlocksWithoutSeamAndIgnoresFiltered) {
    Rng rng(21);
    const int32_t w = 38, h = 84, cw = w / 2;
    ChromaFrame src(cw, h, cw + 3, 2);
    FillRandom(src.p1, rng, 1024);
    FillRandom(src.p2, rng, 65536);
    zl::TImgProcConverter16_422_to_420<10> conv;
    for (bool filtered : {true, false}) {
        conv.filtered = filtered;
        ChromaFrame dst(cw, h / 2, (cw + 7) / 8 * 8, 0);
        // blocks of 28 rows in reverse order: each reads the last row of the one above
        for (int32_t f = 56; f >= 0; f -= 28)
            conv.ConvertRowRange(src.planes, dst.planes, w, h, RowRange{f, 28}, 0);
        ChromaFrame ref(cw, h / 2, (cw + 7) / 8 * 8, 0);
        // One run over all 84 rows has no block borders, so a block that repeated its own first
        // row instead of reading the row above would differ here.
        RefV121(src.p1.row0, ref.p1.row0, src.p1.pitch, ref.p1.pitch, cw, 0, h);
        RefV121(src.p2.row0, ref.p2.row0, src.p2.pitch, ref.p2.pitch, cw, 0, h);
        EXPECT_EQ(dst.p1.Copy(), ref.p1.Copy());
        EXPECT_EQ(dst.p2.Copy(), ref.p2.Copy());
    }
}

TEST(Converter16, UpConversionPassesByBlock) {
    Rng rng(22);
    const int32_t w = 42, h = 60, cw = w / 2;
    ChromaFrame src(cw, h / 2, cw, 0);
    FillRandom(src.p1, rng, 1024);
    FillRandom(src.p2, rng, 1024);
    zl::TImgProcConverter16_420_to_422<10> conv;
    ChromaFrame dst(cw, h, cw + 5, 6);
    FillRandom(dst.p1, rng, 65536);
    FillRandom(dst.p2, rng, 65536);
    // Snapshot of the random target, used below to prove that pass 0 leaves the odd rows alone.
    const std::vector<uint16_t> before = dst.p1.Copy();
    const RowRange blocks[] = {{0, 28}, {28, 28}, {56, 4}};
    for (const RowRange& b : blocks)
        conv.ConvertRowRange(src.planes, dst.planes, w, h, b, 0);
    // pass 0 alone: the even rows are the decoded rows word for word, the odd rows untouched
    for (int32_t r = 0; r < h; ++r) {
        // The snapshot is in storage order, so the row's distance from base is also its index
        // there.
        const uint16_t* expect = r % 2 ? before.data() + (dst.p1.Row(r) - dst.p1.base) : src.p1.Row(r / 2);
        ASSERT_TRUE(std::equal(expect, expect + cw, dst.p1.Row(r))) << "row " << r;
    }
    // Pass 1 writes odd rows and reads even ones, so the block order is free once pass 0 has
    // finished everywhere.
    for (auto it = std::rbegin(blocks); it != std::rend(blocks); ++it)
        conv.ConvertRowRange(src.planes, dst.planes, w, h, *it, 1);
    for (WordPlane* p : {&dst.p1, &dst.p2}) {
        WordPlane ref(h, p->pitch, 6);
        // The reference takes over the finished plane and recomputes its odd rows from the even
        // ones; a difference therefore means a wrong odd row.
        std::memcpy(ref.base, p->base, size_t(h) * std::abs(p->pitch) * 2);
        RefV4Tap(ref.row0, ref.pitch, cw, h / 2, 0, h / 2);
        EXPECT_EQ(p->Copy(), ref.Copy());
        EXPECT_TRUE(p->buf.Intact());
    }
}

} // namespace
