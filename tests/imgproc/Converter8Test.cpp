// The six 8-bit subsampling converters: their members, and whole frames
// converted band by band (phases, fields, threads) against a conversion of
// the whole plane at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "imgproc/ChromaResampleReference.h"
#include "imgproc/Converter8Driver.h"
#include "imgproc/ImgProcConverter8.h"

namespace {

using zl::ImgProcConverter;
using zl::PlaneRef;
using zltest::DriverOptions;
using zltest::Rng;
using zltest::TestFrame;

// The numeric values index the name table in Name, so the order of the two must stay the same.
enum class Kind { C444_422, C444_420, C422_420, C422_444, C420_444, C420_422 };

// Owns one converter per kind. The template arguments are the horizontal and vertical subsampling
// of the source, then of the destination. Get hands out a reference to the shared object, so a
// changed filtered flag stays changed until the caller resets it; the tests put it back to true
// after use.
struct Converters {
    zl::ImgProcConverter8<1, 1, 2, 1> c444_422;
    zl::ImgProcConverter8<1, 1, 2, 2> c444_420;
    zl::ImgProcConverter8<2, 1, 2, 2> c422_420;
    zl::ImgProcConverter8<2, 1, 1, 1> c422_444;
    zl::ImgProcConverter8<2, 2, 1, 1> c420_444;
    zl::ImgProcConverter8<2, 2, 2, 1> c420_422;
    ImgProcConverter& Get(Kind k) {
        switch (k) {
        case Kind::C444_422: return c444_422;
        case Kind::C444_420: return c444_420;
        case Kind::C422_420: return c422_420;
        case Kind::C422_444: return c422_444;
        case Kind::C420_444: return c420_444;
        case Kind::C420_422: return c420_422;
        }
        // Reached only for a value outside the enumerators, since each case above returns.
        return c444_422;
    }
};

const Kind kAll[] = {Kind::C444_422, Kind::C444_420, Kind::C422_420,
                     Kind::C422_444, Kind::C420_444, Kind::C420_422};

const char* Name(Kind k) {
    const char* n[] = {"444_to_422", "444_to_420", "422_to_420", "422_to_444", "420_to_444", "420_to_422"};
    return n[int(k)];
}

// One chroma plane converted as a whole (w, h: full-resolution frame or field).
void ReferencePlane(Kind k, bool filtered, const PlaneRef& s, const PlaneRef& d, int w, int h) {
    namespace ref = zltest::ref;
    // Strides are bytes and may already be doubled by the caller to address a single field, so the
    // code below multiplies them instead of assuming adjacent rows.
    const int sp = s.stride, dp = d.stride;
    switch (k) {
    case Kind::C444_422:
        // Only the width is halved here, so all h rows are produced, and no row depends on
        // another.
        filtered ? ref::H121(s.data, d.data, sp, dp, w, 0, h) : ref::Decimate(s.data, d.data, sp, dp, w, 0, h);
        break;
    case Kind::C444_420:
        // The plain variant drops odd rows by stepping through the source at twice its stride: for
        // h = 92 it reads rows 0, 2, up to 90 and writes 46 rows, while Decimate halves the
        // columns.
        filtered ? ref::HV121(s.data, d.data, sp, dp, w, 0, h)
                 : ref::Decimate(s.data, d.data, 2 * sp, dp, w, 0, h / 2);
        break;
    case Kind::C422_420:
        // Chroma of 4:2:2 is already w / 2 wide, so only rows are reduced. Without the filter,
        // output row y is an exact copy of source row 2 * y.
        if (filtered)
            ref::V121(s.data, d.data, sp, dp, w / 2, 0, h);
        else
            for (int y = 0; y < h / 2; ++y)
                std::memcpy(ref::Row(d.data, dp, y), ref::Row(s.data, sp, 2 * y), size_t(w / 2));
        break;
    case Kind::C422_444:
        // The filtered flag plays no part in this or the following kinds, which all go up in
        // resolution.
        ref::H4Tap(s.data, d.data, sp, dp, w / 2, 0, h);
        break;
    case Kind::C420_444:
        // The doubled destination stride puts the h / 2 widened rows on the even output rows. The
        // vertical step then fills the odd rows in place at full width, so it has to come second
        // and works on values that are already rounded and limited to 8 bits.
        ref::H4Tap(s.data, d.data, sp, 2 * dp, w / 2, 0, h / 2);
        ref::V4Tap(d.data, dp, w, h / 2, 0, h / 2, 255);
        break;
    case Kind::C420_422:
        // Even output rows are plain copies of the source; the odd rows between them do not exist
        // until the vertical filter below has run.
        for (int y = 0; y < h / 2; ++y)
            std::memcpy(ref::Row(d.data, dp, 2 * y), ref::Row(s.data, sp, y), size_t(w / 2));
        ref::V4Tap(d.data, dp, w / 2, h / 2, 0, h / 2, 255);
        break;
    }
}

void ReferenceFrame(Kind k, bool filtered, const TestFrame& src, const TestFrame& dst, int w, int h,
                    bool interlaced) {
    // Just the chroma planes are converted. Plane 0 of the destination keeps its starting bytes,
    // which the callers can use to detect an unwanted write.
    for (int i = 1; i <= 2; ++i) {
        if (!interlaced) {
            ReferencePlane(k, filtered, src[i], dst[i], w, h);
            continue;
        }
        // A field begins on row 0 or 1 and steps two rows at a time, so it looks like an ordinary
        // plane of half the height. Edge rows are then repeated from the same field and never from
        // the other one.
        for (int field = 0; field < 2; ++field) {
            PlaneRef s{src[i].data + field * src[i].stride, 2 * src[i].stride, 0};
            PlaneRef d{dst[i].data + field * dst[i].stride, 2 * dst[i].stride, 0};
            ReferencePlane(k, filtered, s, d, w, h / 2);
        }
    }
}

// Converts a frame band by band; the source rows of each band appear only
// when its producer step runs, so a pass that read another band's rows too
// early would see garbage.
void RunBanded(const ImgProcConverter& conv, const TestFrame& pristine, const TestFrame& work,
               const TestFrame& dst, int w, int h, const DriverOptions& opt) {
    // The source plane set gives the row counts, because the producer fills source rows.
    const zl::ImgProcBackend& set = *conv.srcBackend;
    // Band limits arrive as full-resolution rows and PlaneRows turns them into chroma rows: rows
    // 28 to 56 of a 4:2:0 source become chroma rows 14 to 28. Consecutive bands then meet without
    // gap or overlap.
    zltest::RunConverterFrame(conv, work.planes(), dst.planes(), w, h, opt, [&](int first, int end) {
        for (int i = 1; i <= 2; ++i)
            for (int r = set.PlaneRows(i, first); r < set.PlaneRows(i, end); ++r)
                std::memcpy(work.Row(i, r), pristine.Row(i, r), size_t(pristine.rowBytes(i)));
    });
}

// Pins the values the driver's scheduling depends on: the number of passes, and for each pass
// whether it can share a phase with the step before it.
TEST(Converter8, Members) {
    Converters cs;
    struct Expect {
        Kind kind;
        int srcX, srcY, dstX, dstY, passes;
        // The filter setting matters for pass 0 only, hence two columns for it. The gran1 column
        // is read just for the kinds with two passes.
        int gran0Filtered, gran0Plain, gran1;
    };
    // A granularity of 0 stands where a vertical filter reads beyond its band, 1 where each band
    // is enough by itself. For 444 to 420 that is 0 with the filter, which needs the row above,
    // but 1 without it, since the kept rows lie inside the band.
    const Expect table[] = {
        {Kind::C444_422, 1, 1, 2, 1, 1, 1, 1, 1}, {Kind::C444_420, 1, 1, 2, 2, 1, 0, 1, 0},
        {Kind::C422_420, 2, 1, 2, 2, 1, 0, 1, 0}, {Kind::C422_444, 2, 1, 1, 1, 1, 1, 1, 1},
        {Kind::C420_444, 2, 2, 1, 1, 2, 1, 1, 0}, {Kind::C420_422, 2, 2, 2, 1, 2, 1, 1, 0},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(Name(e.kind));
        ImgProcConverter& c = cs.Get(e.kind);
        EXPECT_TRUE(c.filtered);
        EXPECT_EQ(c.srcBackend->PlaneCount(), 3);
        EXPECT_EQ(c.dstBackend->PlaneCount(), 3);
        EXPECT_EQ(c.srcBackend->BitDepth(), 8);
        EXPECT_EQ(c.srcBackend->SubsamplingX(), e.srcX);
        EXPECT_EQ(c.srcBackend->SubsamplingY(), e.srcY);
        EXPECT_EQ(c.dstBackend->SubsamplingX(), e.dstX);
        EXPECT_EQ(c.dstBackend->SubsamplingY(), e.dstY);
        EXPECT_EQ(c.PassCount(), e.passes);
        // Filled with 9 so that a flag the call failed to write cannot pass for a 0 or a 1.
        uint8_t flags[4] = {9, 9, 9, 9};
        c.PlaneConvertFlags(flags);
        EXPECT_EQ(flags[0], 0);
        EXPECT_EQ(flags[1], 1);
        EXPECT_EQ(flags[2], 1);
        EXPECT_EQ(flags[3], 0);
        // 77 is no valid answer in the table, so it shows whether the call wrote anything. It is
        // set again before each query for that reason.
        int32_t g = 77;
        c.PassRowGranularity(0, &g);
        EXPECT_EQ(g, e.gran0Filtered);
        c.filtered = false;
        g = 77;
        c.PassRowGranularity(0, &g);
        EXPECT_EQ(g, e.gran0Plain);
        // Back to the default before pass 1 is queried, so gran1 is checked with the filter on.
        c.filtered = true;
        if (e.passes == 2) {
            g = 77;
            c.PassRowGranularity(1, &g);
            EXPECT_EQ(g, e.gran1);
            g = 77;
            c.PassRowGranularity(2, &g); // only passes 0 and 1 answer
            EXPECT_EQ(g, 77);
        }
    }
}

// Compares complete buffers for each combination of kind, filter, size, field mode, alignment and
// schedule. The result must not depend on how the frame was cut into bands or which band ran
// first.
TEST(Converter8, BandedFramesEqualWholePlaneConversion) {
    Converters cs;
    Rng rng(0xC0117E47u);
    // odd heights and block heights only where no plane set halves the rows
    const struct { int w, h; } sizes[] = {{64, 28}, {70, 92}, {6, 56}, {130, 120}, {70, 45}, {34, 9}};
    // The values are threads, interlaced and reverse; the interlaced entry is overwritten in
    // check. Running bottom-up makes a missing phase visible without threads, because the band
    // above has not been produced yet.
    const DriverOptions runs[] = {{1, false, false}, {1, false, true}, {8, false, false}};
    // block heights beside the default: small ones (odd where no plane set
    // halves the rows) and one above every frame height (a single band)
    const int otherBlockHeights[] = {2, 3, 4, 6, 1024};
    for (Kind k : kAll) {
        ImgProcConverter& conv = cs.Get(k);
        // The coarser side decides how many frame rows belong together: 2 as soon as either plane
        // set halves the rows.
        const int subY = std::max(conv.srcBackend->SubsamplingY(), conv.dstBackend->SubsamplingY());
        for (bool filtered : {true, false}) {
            for (auto sz : sizes) {
                for (bool interlaced : {false, true}) {
                    // Interlaced 4:2:0 needs multiples of 4, two rows in each of two fields.
                    // Height 92 qualifies, while 45 runs only for progressive kinds that keep all
                    // rows.
                    const int rowStep = subY * (interlaced ? 2 : 1);
                    if (sz.h % rowStep != 0)
                        continue;
                    // Takes the options by value, since it sets the field mode on its own copy.
                    auto check = [&](DriverOptions opt, int align) {
                        opt.interlaced = interlaced;
                        SCOPED_TRACE(std::string(Name(k)) + (filtered ? " filtered " : " plain ") +
                                     std::to_string(sz.w) + "x" + std::to_string(sz.h) +
                                     (interlaced ? " interlaced" : "") + " block " +
                                     std::to_string(opt.blockHeight) + " align " + std::to_string(align) +
                                     " threads " + std::to_string(opt.threads) + (opt.reverse ? " reverse" : ""));
                        // Bit 0 of align selects aligned source rows, bit 1 aligned destination
                        // rows, so 0 to 3 covers the four pairings.
                        const bool srcAligned = align & 1, dstAligned = align & 2;
                        TestFrame pristine(*conv.srcBackend, sz.w, sz.h, srcAligned, rng);
                        // Starts out as unrelated random bytes and receives the pristine rows band
                        // by band, so a pass that runs ahead of the producer computes from noise
                        // and fails the comparison.
                        TestFrame work(*conv.srcBackend, sz.w, sz.h, srcAligned, rng);
                        TestFrame got(*conv.dstBackend, sz.w, sz.h, dstAligned, rng);
                        TestFrame want(*conv.dstBackend, sz.w, sz.h, dstAligned, rng);
                        // Both targets begin with identical bytes. Plane 0 and the row padding
                        // therefore match at the end only if the converter left them alone.
                        for (int i = 0; i < 3; ++i)
                            want.Assign(i, got.Bytes(i));
                        ReferenceFrame(k, filtered, pristine, want, sz.w, sz.h, interlaced);
                        conv.filtered = filtered;
                        RunBanded(conv, pristine, work, got, sz.w, sz.h, opt);
                        // Reset before the assertions, because a failing ASSERT leaves the lambda
                        // at once and would otherwise hand the next check a converter with the
                        // filter off.
                        conv.filtered = true;
                        for (int i = 0; i < 3; ++i)
                            ASSERT_EQ(got.Bytes(i), want.Bytes(i)) << "plane " << i;
                        ASSERT_TRUE(got.Intact());
                        ASSERT_TRUE(work.Intact());
                    };
                    for (int align = 0; align < 4; ++align)
                        for (const DriverOptions& opt : runs)
                            if (opt.threads == 1 || align == 1) // threads: aligned source, host-like target
                                check(opt, align);
                    // A band must hold whole chroma rows, for both fields if there are two. With a
                    // row step of 4 only 4 and 1024 remain, with a step of 1 all five run.
                    for (int bh : otherBlockHeights)
                        if (bh % rowStep == 0)
                            check({1, false, false, bh}, 1);
                }
            }
        }
    }
}

// Fills plane i of a frame row by row.
template <typename F>
void FillRows(const TestFrame& f, int i, F value) {
    // Covers the visible bytes only; the padding keeps its random content. Results of value are
    // cut to 8 bits.
    for (int r = 0; r < f.rows(i); ++r)
        for (int x = 0; x < f.rowBytes(i); ++x)
            f.Row(i, r)[x] = uint8_t(value(r, x));
}

void ConvertWhole(const ImgProcConverter& conv, const TestFrame& src, const TestFrame& dst, int w, int h,
                  DriverOptions opt) {
    // The source is complete beforehand, so no producer is passed and the driver skips that step.
    // The frame is still cut into bands of the block height in opt.
    zltest::RunConverterFrame(conv, src.planes(), dst.planes(), w, h, opt, nullptr);
}

TEST(Converter8, VerticalHalvingAcrossBandsAndFields) {
    // Even chroma rows 100, odd rows 0: the frame's first output row has row 0
    // above it (75), every other row the real odd row above (50), band starts
    // included. Interlaced, each field is constant and stays so.
    Converters cs;
    // The generator supplies the initial noise in both frames; the expected values below do not
    // depend on it.
    Rng rng(7);
    // 92 rows make four bands, so in the runs with eight threads some threads find no band left
    // and simply end.
    const int w = 70, h = 92;
    for (Kind k : {Kind::C444_420, Kind::C422_420}) {
        for (int threads : {1, 8}) {
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(std::string(Name(k)) + " threads " + std::to_string(threads) +
                             (interlaced ? " interlaced" : ""));
                ImgProcConverter& conv = cs.Get(k);
                TestFrame src(*conv.srcBackend, w, h, false, rng);
                TestFrame dst(*conv.dstBackend, w, h, true, rng);
                for (int i = 1; i <= 2; ++i)
                    FillRows(src, i, [](int r, int) { return r % 2 ? 0 : 100; });
                ConvertWhole(conv, src, dst, w, h, {threads, interlaced});
                for (int i = 1; i <= 2; ++i) {
                    for (int y = 0; y < dst.rows(i); ++y) {
                        // A middle row gives (0 + 2 * 100 + 0) / 4 = 50. Output row 14 opens the
                        // second band; had it repeated its own row 28 instead of reading row 27,
                        // it would come out as 75. In the interlaced case all three inputs share
                        // one field and the value survives.
                        int want = interlaced ? (y % 2 ? 0 : 100) : (y == 0 ? 75 : 50);
                        for (int x = 0; x < dst.rowBytes(i); ++x)
                            ASSERT_EQ(dst.Row(i, y)[x], want) << "row " << y << " col " << x;
                    }
                }
            }
        }
    }
}

TEST(Converter8, DecimationKeepsEvenSamples) {
    Converters cs;
    Rng rng(8);
    const int w = 70, h = 92;
    // One row changes the value by 7 and one column by 3, so picking a neighbour is noticed. For
    // 444 to 420, output (1, 1) must be pattern(2, 2) = 20, whereas source (1, 1) holds 10.
    auto pattern = [](int r, int x) { return (r * 7 + x * 3) & 255; };
    for (int threads : {1, 8}) {
        for (Kind k : {Kind::C444_422, Kind::C444_420, Kind::C422_420}) {
            SCOPED_TRACE(std::string(Name(k)) + " threads " + std::to_string(threads));
            ImgProcConverter& conv = cs.Get(k);
            TestFrame src(*conv.srcBackend, w, h, false, rng);
            TestFrame dst(*conv.dstBackend, w, h, false, rng);
            for (int i = 1; i <= 2; ++i)
                FillRows(src, i, pattern);
            conv.filtered = false;
            ConvertWhole(conv, src, dst, w, h, {threads, false});
            conv.filtered = true;
            // A 4:2:2 source has lost every second column already, so 422 to 420 keeps all of its
            // columns and drops rows only.
            const int sx = k == Kind::C422_420 ? 1 : 2;                    // columns kept
            const int sy = k == Kind::C444_422 ? 1 : 2;                    // rows kept
            for (int i = 1; i <= 2; ++i)
                for (int y = 0; y < dst.rows(i); ++y)
                    for (int x = 0; x < dst.rowBytes(i); ++x)
                        ASSERT_EQ(dst.Row(i, y)[x], pattern(sy * y, sx * x)) << "row " << y << " col " << x;
        }
    }
}

TEST(Converter8, UpConversionFrom420) {
    Converters cs;
    Rng rng(9);
    const int w = 70, h = 92;
    for (Kind k : {Kind::C420_422, Kind::C420_444, Kind::C422_444}) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(Name(k)) + " threads " + std::to_string(threads));
            ImgProcConverter& conv = cs.Get(k);
            TestFrame src(*conv.srcBackend, w, h, true, rng);
            // Two targets with different random padding, which is why the comparison below is
            // limited to the visible bytes of each row.
            TestFrame a(*conv.dstBackend, w, h, false, rng);
            TestFrame b(*conv.dstBackend, w, h, false, rng);
            // the filter flag only concerns down-conversion
            conv.filtered = false;
            ConvertWhole(conv, src, a, w, h, {threads, false});
            conv.filtered = true;
            ConvertWhole(conv, src, b, w, h, {threads, false});
            for (int i = 1; i <= 2; ++i)
                for (int r = 0; r < a.rows(i); ++r)
                    ASSERT_EQ(0, std::memcmp(a.Row(i, r), b.Row(i, r), size_t(a.rowBytes(i)))) << "row " << r;
            // 422 to 444 has no vertical step, so the row formulas below do not apply to it.
            if (k == Kind::C422_444)
                continue;
            const int n = h / 2;
            const int dw = a.rowBytes(1);
            for (int i = 1; i <= 2; ++i) {
                for (int y = 0; y < n; ++y) {
                    // even destination rows: the source row, or its horizontal doubling
                    for (int x = 0; x < dw; ++x) {
                        // When the width doubles, even columns hold source samples unchanged,
                        // column 6 being source column 3. Odd columns are interpolated and are
                        // left out here.
                        if (k == Kind::C420_422 || x % 2 == 0) {
                            ASSERT_EQ(a.Row(i, 2 * y)[x], src.Row(i, y)[k == Kind::C420_422 ? x : x / 2]);
                        }
                    }
                }
                for (int x = 0; x < dw; ++x) {
                    // At the bottom both missing rows are replaced by the last even row R: 9 * (R
                    // + R) - R minus the row before gives the factor 17. With 255 over 0 this is
                    // (17 * 255 + 8) >> 4 = 271, so the limit to 255 is needed.
                    int v = (17 * a.Row(i, 2 * n - 2)[x] - a.Row(i, 2 * n - 4)[x] + 8) >> 4;
                    ASSERT_EQ(a.Row(i, 2 * n - 1)[x], uint8_t(std::clamp(v, 0, 255)));
                    // Row 1 has no even row two above row 0, so row 0 is used twice. Values 200,
                    // 100, 100 in rows 0, 2, 4 give (2700 - 300 + 8) >> 4 = 150. The inputs come
                    // from the output itself, since the vertical step works on its even rows.
                    int v1 = (9 * (a.Row(i, 0)[x] + a.Row(i, 2)[x]) - a.Row(i, 0)[x] - a.Row(i, 4)[x] + 8) >> 4;
                    ASSERT_EQ(a.Row(i, 1)[x], uint8_t(std::clamp(v1, 0, 255)));
                }
            }
        }
    }
}

TEST(Converter8, InterlacedUpConversionKeepsFieldsApart) {
    Converters cs;
    Rng rng(10);
    // 120 rows leave a last band of 8, which is 4 rows per field and just 2 chroma rows per field
    // in the source.
    const int w = 64, h = 120;
    for (Kind k : {Kind::C420_422, Kind::C420_444}) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(Name(k)) + " threads " + std::to_string(threads));
            ImgProcConverter& conv = cs.Get(k);
            TestFrame src(*conv.srcBackend, w, h, true, rng);
            TestFrame dst(*conv.dstBackend, w, h, false, rng);
            // Each field holds one constant, and the filter keeps constants: (9 * 400 - 400 + 8)
            // >> 4 = 200. Any other value in the result means that rows of both fields were mixed.
            for (int i = 1; i <= 2; ++i)
                FillRows(src, i, [](int r, int) { return r % 2 ? 10 : 200; });
            ConvertWhole(conv, src, dst, w, h, {threads, true});
            // The destination keeps all rows, so row r belongs to field r % 2 and must carry that
            // field's constant, at band borders and frame edges too.
            for (int i = 1; i <= 2; ++i)
                for (int r = 0; r < dst.rows(i); ++r)
                    for (int x = 0; x < dst.rowBytes(i); ++x)
                        ASSERT_EQ(dst.Row(i, r)[x], r % 2 ? 10 : 200) << "row " << r;
        }
    }
}

} // namespace
