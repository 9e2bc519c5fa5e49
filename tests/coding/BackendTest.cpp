/*
 * Checks the plane-set backends for the geometry they report, the scores they give each predictor
 * and the residuals they write. Expected values come from reference functions, sums worked by hand
 * or the source samples themselves. On the residual path, PlaneWidth and PlaneRows size a plane,
 * PredictRows turns its blocks into residuals and UnpredictRows restores them. The restoring pass
 * must use the same blocks, fields and predictor code as the forward one. Each test that needs
 * random data seeds its own generator, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "coding/PredictReference.h"
#include "coding/PredictScores.h"
#include "coding/TImgProcBackend.h"

using namespace zltest;

namespace {

struct SetInfo {
    std::shared_ptr<zl::ImgProcBackend> b;
    int planes, hsub, vsub, bps, bits;
};

// The template arguments are repeated as plain data, so the tests compare each backend with values
// it did not report itself.
template <typename T, int Bits, int P, int H, int V>
SetInfo Make() {
    return {std::make_shared<zl::TImgProcBackend<T, Bits, P, H, V>>(), P, H, V, int(sizeof(T)), Bits};
}

std::vector<SetInfo> AllSets() {
    return {Make<unsigned char, 8, 1, 1, 1>(), Make<unsigned char, 8, 3, 1, 1>(), Make<unsigned char, 8, 3, 2, 1>(),
            Make<unsigned char, 8, 3, 2, 2>(), Make<unsigned char, 8, 4, 1, 1>(), Make<short, 10, 1, 1, 1>(),
            Make<short, 10, 3, 1, 1>(),        Make<short, 10, 3, 2, 1>(),        Make<short, 10, 3, 2, 2>(),
            Make<short, 10, 4, 1, 1>(),        Make<short, 12, 3, 1, 1>(),        Make<short, 12, 4, 1, 1>(),
            Make<short, 14, 3, 1, 1>(),        Make<short, 14, 4, 1, 1>()};
}

TEST(Backend, Geometry) {
    for (const SetInfo& s : AllSets()) {
        const zl::ImgProcBackend& b = *s.b;
        SCOPED_TRACE(testing::Message() << s.bits << " bits, " << s.planes << " planes " << s.hsub << "x" << s.vsub);
        EXPECT_EQ(b.PlaneCount(), s.planes);
        EXPECT_EQ(b.SubsamplingX(), s.hsub);
        EXPECT_EQ(b.SubsamplingY(), s.vsub);
        EXPECT_EQ(b.BytesPerSample(), s.bps);
        EXPECT_EQ(b.BitDepth(), s.bits);
        EXPECT_EQ(b.PlaneWidth(0, 1920), 1920);
        EXPECT_EQ(b.PlaneRows(0, 1080), 1080);
        // Subsampling applies to three-plane sets alone. Plane numbers past the last one, such as
        // 3 and 7 here, must answer as plane 1 does.
        const bool sub = s.planes == 3;
        for (int plane : {1, 2, 3, 7}) {
            EXPECT_EQ(b.PlaneWidth(plane, 1920), sub ? 1920 / s.hsub : 1920);
            EXPECT_EQ(b.PlaneRows(plane, 1080), sub ? 1080 / s.vsub : 1080);
            EXPECT_EQ(b.PlaneWidth(plane, 7), sub ? 7 / s.hsub : 7); // truncated, not rounded up
            // Integer division goes towards zero: -3 rows at a vertical step of 2 give -1, where
            // an arithmetic shift would give -2.
            EXPECT_EQ(b.PlaneRows(plane, -3), sub ? -3 / s.vsub : -3);
        }
    }
}

// Deep sets score nothing but the median, reading no sample.
TEST(Backend, DeepScoresAlwaysMedian) {
    for (const SetInfo& s : AllSets()) {
        if (s.bits == 8)
            continue;
        for (int32_t rows : {0, 1, 16}) {
            const zl::PredictScores p = s.b->CalcPredictScores({nullptr, 0, 0}, 64, rows);
            EXPECT_EQ(p.left, 0);
            EXPECT_EQ(p.gradient, 0);
            EXPECT_EQ(p.median, 1);
        }
    }
}

// 8-bit scores against the reference over widths, row counts, offsets and
// strides: only each row's aligned body counts.
TEST(Backend, ScoresMatchReference) {
    Rng rng(31);
    const zl::TImgProcBackend<unsigned char, 8, 1, 1, 1> b;
    for (int32_t w = 1; w <= 80; ++w)
        for (int32_t r = 1; r <= 6; ++r)
            for (int32_t offset = 0; offset < 16; ++offset) {
                const StrideKind k = StrideKind((w + r + offset) % STRIDE_KINDS);
                const int32_t stride = StrideFor(k, w, 1);
                TestPlane p(w, r, 1, stride, offset, rng);
                p.Store(RandomSamples(w, r, 8, rng));
                const zl::PredictScores got = b.CalcPredictScores(p.Ref(), w, r);
                const zl::PredictScores want = RefScores8(p.Ref(), w, r);
                ASSERT_EQ(got.left, want.left) << w << " " << r << " " << offset << " " << stride;
                ASSERT_EQ(got.gradient, want.gradient) << w << " " << r << " " << offset << " " << stride;
                ASSERT_EQ(got.median, want.median) << w << " " << r << " " << offset << " " << stride;
                ASSERT_TRUE(p.Untouched());
            }
}

TEST(Backend, ScoresRow8MatchesReference) {
    Rng rng(32);
    for (int32_t count : {0, 16, 32, 160}) {
        // Scoring starts at row 1, column 1, so that the left, upper and upper-left neighbours
        // exist. Row 1 begins at byte 192 + 15 = 207, which puts column 1 at 208, a multiple of
        // 16. The width leaves 16 columns behind the scored ones.
        TestPlane p(count + 17, 2, 1, 192, 15, rng); // column 1 of row 1 is aligned
        const zl::PredictScores got = zl::CalcPredictScoresRow8(p.Row(1) + 1, count, 192);
        const zl::PredictScores want = RefScoresRow8(p.Row(1) + 1, count, 192);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.gradient, want.gradient);
        EXPECT_EQ(got.median, want.median);
    }
}

// Worked blocks; rows start on 16-byte boundaries unless said otherwise.
TEST(Backend, ScoresWorked) {
    const zl::TImgProcBackend<unsigned char, 8, 3, 1, 1> b;
    Rng rng(33);
    auto score = [&](int32_t w, int32_t r, int32_t offset, auto value) {
        TestPlane p(w, r, 1, 64, offset, rng);
        Dense d(w, r);
        for (int32_t y = 0; y < r; ++y)
            for (int32_t x = 0; x < w; ++x)
                d.at(x, y) = uint32_t(value(x, y)) & 0xFF;
        p.Store(d);
        return b.CalcPredictScores(p.Ref(), w, r);
    };
    auto flat = [](int32_t, int32_t) { return 77; };
    // An exact prediction scores 128. Row 0 has no row above and column 0 no left neighbour, so
    // the aligned body begins at column 16 and leaves 48 of the 64 samples.
    zl::PredictScores s = score(64, 4, 0, flat);
    EXPECT_EQ(s.left, 18432); // 3 rows x 48 samples x 128
    EXPECT_EQ(s.gradient, 18432);
    EXPECT_EQ(s.median, 18432);
    s = score(64, 1, 0, flat);
    EXPECT_EQ(s.left + s.gradient + s.median, 0);
    // None of the next three blocks holds a full group of 16: offset 5 puts the first aligned
    // column at 11 with 5 samples left, and widths 31 and 17 leave 15 and 1 from column 16 on.
    s = score(16, 9, 5, flat);
    EXPECT_EQ(s.left + s.gradient + s.median, 0);
    s = score(31, 9, 0, flat);
    EXPECT_EQ(s.left + s.gradient + s.median, 0);
    s = score(17, 3, 0, flat);
    EXPECT_EQ(s.left + s.gradient + s.median, 0);
    s = score(17, 3, 15, flat); // column 1 aligned: columns 1..16 of rows 1 and 2
    EXPECT_EQ(s.left, 2 * 16 * 128);
    // On a ramp along x the left neighbour is 1 too low, which costs one point per sample.
    // Gradient gives (x-1) + x - (x-1) = x, and the median of x-1, x and x is x, so both are
    // exact.
    s = score(64, 4, 0, [](int32_t x, int32_t) { return x; });
    EXPECT_EQ(s.left, 3 * 48 * 127);
    EXPECT_EQ(s.gradient, 3 * 48 * 128);
    EXPECT_EQ(s.median, 3 * 48 * 128);
    // On a ramp along y the row above is 1 too low but the left sample is exact. Gradient gives y
    // + (y-1) - (y-1) = y, and the median picks y as well.
    s = score(64, 4, 0, [](int32_t, int32_t y) { return y; });
    EXPECT_EQ(s.left, 3 * 48 * 128);
    EXPECT_EQ(s.gradient, 3 * 48 * 128);
    EXPECT_EQ(s.median, 3 * 48 * 128);
}

// Predict then reconstruct every plane of every set, block by block, both
// from a host plane into a residual plane and in place, at several frame
// sizes and block heights; also per field of an interlaced frame.
TEST(Backend, RoundTripEveryPlaneSet) {
    Rng rng(34);
    struct Frame {
        int32_t w, h, blockRows;
        bool interlaced;
    } frames[] = {{64, 36, 8, false}, {100, 50, 16, false}, {36, 24, 12, true}};
    for (const SetInfo& s : AllSets())
        for (const Frame& f : frames)
            for (int predictor : {1, 2, 3}) {
                const zl::ImgProcBackend& b = *s.b;
                for (int plane = 0; plane < b.PlaneCount(); ++plane) {
                    const int32_t w = b.PlaneWidth(plane, f.w), h = b.PlaneRows(plane, f.h);
                    // Block heights shrink with the plane: with 2x2 subsampling the 100x50 frame
                    // has a 50x25 chroma plane cut into blocks of 8, so its last block is a single
                    // row.
                    const int32_t blockRows = b.PlaneRows(plane, f.blockRows);
                    const int32_t stride = StrideFor(StrideKind(plane % STRIDE_KINDS), w, s.bps);
                    // Planes 0 to 3 get offsets 0, 6, 12 and 2, even numbers that suit 2-byte
                    // samples.
                    const int32_t offset = (plane * 6) & 15;
                    const Dense src = RandomSamples(w, h, s.bits, rng);
                    TestPlane host(w, h, s.bps, stride, offset, rng), res(w, h, s.bps, stride, offset, rng),
                        work(w, h, s.bps, stride, offset, rng);
                    host.Store(src);
                    work.Store(src);
                    for (int32_t first = 0; first < h; first += blockRows) {
                        const int32_t rows = std::min(blockRows, h - first);
                        const int fields = f.interlaced ? 2 : 1;
                        for (int field = 0; field < fields; ++field) {
                            // An odd row count gives the extra row to field 0: 5 rows split into 3
                            // and 2. The doubled stride then steps over the other field's rows.
                            const int32_t fr = f.interlaced ? (rows - field + 1) / 2 : rows;
                            const int32_t fs = stride * fields;
                            const zl::PlaneRef in{host.Row(first + field), fs, 0},
                                out{res.Row(first + field), fs, 0}, wk{work.Row(first + field), fs, 0};
                            b.PredictRows(in, out, w, fr, predictor);
                            b.PredictRowsInPlace(wk, w, fr, predictor);
                        }
                    }
                    // When a later block is predicted in place, the rows before it already hold
                    // residuals, so equality with res shows that a block's prediction does not
                    // reach back past its own start.
                    ASSERT_EQ(res.Load(), work.Load());
                    ASSERT_EQ(host.Load(), src);
                    for (int32_t first = 0; first < h; first += blockRows) {
                        const int32_t rows = std::min(blockRows, h - first);
                        const int fields = f.interlaced ? 2 : 1;
                        for (int field = 0; field < fields; ++field) {
                            const int32_t fr = f.interlaced ? (rows - field + 1) / 2 : rows;
                            b.UnpredictRows({work.Row(first + field), stride * fields, 0}, w, fr, predictor);
                        }
                    }
                    ASSERT_EQ(work.Load(), src) << s.bits << " bits, " << s.planes << " planes " << s.hsub << "x"
                                                << s.vsub << ", plane " << plane << ", frame " << f.w << "x" << f.h
                                                << ", predictor " << predictor;
                    ASSERT_TRUE(work.Untouched());
                    ASSERT_TRUE(res.Untouched());
                }
            }
}

// The members pass the predictor code on unchanged: 0 and 4 are median.
TEST(Backend, PredictorCodesPassThrough) {
    Rng rng(35);
    for (const SetInfo& s : AllSets()) {
        if (s.planes != 3 || s.hsub != 1)
            continue;
        const Dense src = RandomSamples(40, 5, s.bits, rng);
        const Dense want = RefPredict(s.bits, src, 3);
        for (int code : {0, 4}) {
            TestPlane a(40, 5, s.bps, 96, 0, rng), d(40, 5, s.bps, 96, 0, rng);
            a.Store(src);
            // The order matters: a is first the source for d, then becomes residuals in place, and
            // is at last restored from them, so the first call must leave it unchanged.
            s.b->PredictRows(a.Ref(), d.Ref(), 40, 5, code);
            EXPECT_EQ(d.Load(), want);
            s.b->PredictRowsInPlace(a.Ref(), 40, 5, code);
            EXPECT_EQ(a.Load(), want);
            s.b->UnpredictRows(a.Ref(), 40, 5, code);
            EXPECT_EQ(a.Load(), src);
        }
    }
}

} // namespace
