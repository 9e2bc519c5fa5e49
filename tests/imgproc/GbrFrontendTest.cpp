/*
 * Exercises TImgProcFrontend_GBRXP directly, without running a codec, mainly by comparing it with
 * plain scalar reference code. Host planes are Plane16 buffers, LayoutInternalPlanes decides
 * whether a coded plane lives in a WorkArea or in the caller's memory, and ToInternal then
 * converts through those descriptors, so the layout call has to come first when encoding. For
 * decoding, the coded samples are written into the host planes before FromInternal finishes them
 * in place. Further tests cover interface values, plane placement, full-range round trips, empty
 * sizes and the row distance check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imgproc/RowsFarApart.h"
#include "imgproc/TImgProcFrontend_GBRXP.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zltest::GuardedBuffer;
using zltest::Rng;

// The same byte the buffer is filled with at construction, so untouched row padding still reads as
// kPad.
constexpr uint8_t kPad = GuardedBuffer::kCanary;

// A plane of 16-bit samples: `offset` bytes past a 64-byte boundary, `extra`
// padding bytes at the end of every row, canaries around it all.
struct Plane16 {
    Plane16(const Plane16&) = delete;
    Plane16(Plane16&&) = default;
    Plane16(int32_t width, int32_t rows, size_t offset = 0, int32_t extra = 0)
        : width(width), rows(rows), pitch(2 * width + extra), buf(size_t(pitch) * rows, offset) {}  // the buffer starts out as canaries
    uint16_t* Row(int32_t y) { return reinterpret_cast<uint16_t*>(buf.data() + size_t(pitch) * y); }
    uint16_t& At(int32_t x, int32_t y) { return Row(y)[x]; }
    // The size covers rows * pitch, the last row's padding included. The descriptor points into
    // buf, so the plane must outlive it.
    PlaneRef Ref() { return PlaneRef{buf.data(), pitch, int32_t(buf.size())}; }
    void Fill(Rng& rng, uint32_t limit) {
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x)
                At(x, y) = uint16_t(rng.Below(limit));
    }
    // Looks at the bytes from 2 * width to pitch in each row, then at the canaries outside, so a
    // write past a row end is noticed even when it stays inside the plane.
    bool PaddingIntact() const {
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t i = 2 * width; i < pitch; ++i)
                if (buf.data()[size_t(pitch) * y + i] != kPad)
                    return false;
        return buf.Intact();
    }
    std::vector<uint8_t> Bytes() const { return {buf.data(), buf.data() + buf.size()}; }

    // Declaration order matters: members are initialised in this order, and buf is sized from
    // pitch.
    int32_t width, rows, pitch;
    GuardedBuffer buf;
};

// Work area for the default layout, 16-byte aligned as the engine gives it.
struct WorkArea {
    // Room for four planes, each with 2048 spare bytes and rows of 2 * width + 16 bytes, enough to
    // round a row up to a multiple of 16: width 21 needs 42, rounds to 48 and has 58. The last 64
    // bytes cover the up to 15 that Base() skips.
    explicit WorkArea(int32_t width, int32_t height) : mem(size_t(4) * (2048 + size_t(2 * width + 16) * height) + 64) {}
    uint8_t* Base() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem.data()) + 15) & ~uintptr_t(15)); }
    std::vector<uint8_t> mem;
};

// Widening to intptr_t before the multiply avoids 32-bit overflow and lets a negative stride step
// backwards.
PlaneRef Advance(PlaneRef p, int32_t rows) {
    p.data += intptr_t(rows) * p.stride;
    return p;
}

// Runs a conversion band by band, as the engine's workers do.
template <typename F>
void ForBands(const PlaneRef host[4], const PlaneRef internal[4], int32_t height, int32_t band, F&& f) {
    // band must be positive or the loop does not advance. Height 5 with band 2 gives calls at rows
    // 0, 2 and 4 with 2, 2 and 1 rows.
    for (int32_t first = 0; first < height; first += band) {
        PlaneRef h[4], in[4];
        for (int i = 0; i < 4; ++i) {
            h[i] = host[i].data ? Advance(host[i], first) : host[i];
            in[i] = internal[i].data ? Advance(internal[i], first) : internal[i];
        }
        f(h, std::min(band, height - first), in);
    }
}

// Compile-time description of one frontend under test: H host bits, C coded bits, A for an alpha
// plane. The reference functions take their shift and mask from here.
template <int H, int C, bool A>
struct Instance {
    static constexpr int kHost = H, kCoded = C, kShift = H - C;
    static constexpr bool kAlpha = A;
    static constexpr uint32_t kMask = (1u << C) - 1;
    using Frontend = zl::TImgProcFrontend_GBRXP<H, C, A>;
    // Scales a coded value to host depth by repeating its top bits in the freed low bits, so full
    // scale stays full scale: from 10 to 16 bits, 1023 becomes 65472 | 63 = 65535.
    static uint16_t Widen(uint32_t v) { return kShift ? uint16_t((v << kShift) | (v >> (C - kShift))) : uint16_t(v); }
};

// Plain references of both directions.
template <typename I>
void RefEncode(uint16_t g, uint16_t b, uint16_t r, uint16_t a, uint16_t out[4]) {
    // Samples are cut to coded depth before the subtraction, and the mask wraps negative
    // differences: at 12 bits, 0 - 1 is stored as 4095. The output order is B-G, G, R-G, A, unlike
    // the host's G, B, R, A.
    const uint16_t gv = uint16_t(g >> I::kShift);
    out[0] = uint16_t(((b >> I::kShift) - gv) & I::kMask);
    out[1] = gv;
    out[2] = uint16_t(((r >> I::kShift) - gv) & I::kMask);
    out[3] = uint16_t(a >> I::kShift);
}

template <typename I>
void RefDecode(const uint16_t in[4], uint16_t& g, uint16_t& b, uint16_t& r, uint16_t& a) {
    g = I::Widen(in[1]);
    // The sum wraps back at coded depth, (4095 + 1) & 4095 = 0 at 12 bits, so it has to be masked
    // before it is widened.
    b = I::Widen((in[0] + in[1]) & I::kMask);
    r = I::Widen((in[2] + in[1]) & I::kMask);
    a = I::Widen(in[3]);
}

// One frame through the frontend in both directions against the references,
// with the host planes at the given byte offsets and row paddings.
template <typename I>
void CheckFrame(Rng& rng, int32_t width, int32_t height, const size_t offsets[4], const int32_t extras[4],
                int32_t band) {
    SCOPED_TRACE(testing::Message() << "host " << I::kHost << " coded " << I::kCoded << " alpha " << I::kAlpha
                                    << " width " << width << " height " << height << " offsets " << offsets[0]
                                    << "," << offsets[1] << "," << offsets[2] << "," << offsets[3]);
    typename I::Frontend fe;
    const int planes = fe.HostPlaneCount();
    std::vector<Plane16> host;
    host.reserve(4);
    for (int i = 0; i < 4; ++i)
        host.emplace_back(width, height, offsets[i], extras[i]);
    PlaneRef hostRefs[4] = {};
    for (int i = 0; i < planes; ++i) {
        host[i].Fill(rng, 1u << I::kHost);
        hostRefs[i] = host[i].Ref();
    }
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < planes; ++i)
        before.push_back(host[i].Bytes());

    WorkArea work(width, height);
    PlaneRef internal[4];
    // The last argument selects encoding, which may place planes in the work area. Both work and
    // host must outlive internal, since sample() still reads through it in the decode half.
    fe.LayoutInternalPlanes(hostRefs, width, height, work.Base(), internal, false, true);
    ForBands(hostRefs, internal, height, band,
             [&](const PlaneRef* h, int32_t rows, const PlaneRef* in) { fe.ToInternal(h, width, rows, in); });

    for (int i = 0; i < planes; ++i)
        ASSERT_EQ(host[i].Bytes(), before[i]) << "encoding wrote host plane " << i;

    auto sample = [&](int plane, int32_t x, int32_t y) {
        return reinterpret_cast<const uint16_t*>(internal[plane].data + intptr_t(y) * internal[plane].stride)[x];
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t want[4];
            RefEncode<I>(host[0].At(x, y), host[1].At(x, y), host[2].At(x, y), I::kAlpha ? host[3].At(x, y) : 0,
                         want);
            for (int p = 0; p < planes; ++p)
                ASSERT_EQ(sample(p, x, y), want[p]) << "plane " << p << " x " << x << " y " << y;
        }

    // Decode into fresh host planes: the coded planes land in the caller's
    // planes and are finished in place.
    std::vector<Plane16> out;
    out.reserve(4);
    // Offsets and paddings are handed out in another order than for the source planes, so decoding
    // sees a different mix: plane 0 takes offsets[3] and extras[1].
    for (int i = 0; i < 4; ++i)
        out.emplace_back(width, height, offsets[3 - i], extras[(i + 1) & 3]);
    PlaneRef outRefs[4] = {};
    for (int i = 0; i < planes; ++i)
        outRefs[i] = out[i].Ref();
    PlaneRef dec[4];
    // Decoding is laid out entirely in the caller's planes, so no work area is passed.
    fe.LayoutInternalPlanes(outRefs, width, height, nullptr, dec, false, false);
    std::vector<std::vector<uint16_t>> coded(4, std::vector<uint16_t>(size_t(width) * height));
    for (int p = 0; p < planes; ++p)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // B-G and R-G keep the encoder's output, while G and A become random values about
                // three times out of four. The differences then often meet a G they were not
                // computed from, which tests the wrap-around more widely.
                uint16_t v = p == 1 || p == 3 ? uint16_t(rng.Below(I::kMask + 1)) : sample(p, x, y);
                if (p == 1 || p == 3)
                    v = rng.Below(4) ? v : sample(p, x, y);
                // Kept separately because FromInternal overwrites the planes in place and the
                // reference needs the coded inputs afterwards.
                coded[p][size_t(y) * width + x] = v;
                reinterpret_cast<uint16_t*>(dec[p].data + intptr_t(y) * dec[p].stride)[x] = v;
            }
    ForBands(outRefs, dec, height, band,
             [&](const PlaneRef* h, int32_t rows, const PlaneRef* in) { fe.FromInternal(h, width, rows, in); });
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t in[4] = {};
            for (int p = 0; p < planes; ++p)
                in[p] = coded[p][size_t(y) * width + x];
            uint16_t g, b, r, a;
            RefDecode<I>(in, g, b, r, a);
            ASSERT_EQ(out[0].At(x, y), g) << "G x " << x << " y " << y;
            ASSERT_EQ(out[1].At(x, y), b) << "B x " << x << " y " << y;
            ASSERT_EQ(out[2].At(x, y), r) << "R x " << x << " y " << y;
            if (I::kAlpha) {
                ASSERT_EQ(out[3].At(x, y), I::kShift ? a : in[3]) << "A x " << x << " y " << y;
            }
        }
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(out[i].PaddingIntact()) << "decoding wrote past the row of plane " << i;
}

template <typename I>
void CheckInstance() {
    Rng rng(0x6B52 + I::kHost * 97 + I::kCoded * 13 + I::kAlpha);
    // Tiny widths, and lengths just below, at and above multiples of 8 samples (16 bytes), so that
    // vector loops end with differing tails.
    static const int32_t kWidths[] = {1, 2, 7, 8, 9, 10, 11, 12, 15, 16, 17, 23, 24, 25, 31, 33, 40, 67};
    for (int32_t width : kWidths) {
        size_t offsets[4];
        int32_t extras[4];
        for (int i = 0; i < 4; ++i) {
            // Offsets are even, from 0 to 14, and paddings even, from 0 to 18 bytes: samples stay
            // 2-byte aligned, as the frontend requires, but need not be 16-byte aligned.
            offsets[i] = 2 * rng.Below(8);
            extras[i] = 2 * int32_t(rng.Below(10));
        }
        CheckFrame<I>(rng, width, 5, offsets, extras, 2);
        // An ASSERT inside CheckFrame only returns from that function, so the loop has to stop
        // itself.
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Planes whose rows start within one vector of each other take the
    // one-sample path; the result is the same.
    const size_t tight[4] = {0, 2, 6, 14};
    const int32_t none[4] = {0, 0, 0, 0};
    CheckFrame<I>(rng, 19, 3, tight, none, 3);
}

TEST(GbrFrontend, EveryInstanceMatchesReferenceAtEveryAlignmentAndTail) {
// The list macro expands this for its entries, so an instance added to the list is tested without
// a change here.
#define ZL_CHECK(h, c, a) CheckInstance<Instance<h, c, a>>();
    ZL_GBRXP_INSTANCES(ZL_CHECK)
#undef ZL_CHECK
}

TEST(GbrFrontend, InterfaceValues) {
    zl::TImgProcFrontend_GBRXP<16, 12, true> rgba;
    zl::TImgProcFrontend_GBRXP<10, 10, false> rgb;
    EXPECT_EQ(rgba.HostPlaneCount(), 4);
    EXPECT_EQ(rgb.HostPlaneCount(), 3);
    // The casts give both elements one type, without which the braced list could not be deduced.
    for (const zl::ImgProcFrontend* fe : {static_cast<const zl::ImgProcFrontend*>(&rgba),
                                          static_cast<const zl::ImgProcFrontend*>(&rgb)}) {
        EXPECT_EQ(fe->HostStrideAlign(0), 2);
        EXPECT_EQ(fe->RequiredPointerAlign(2), 2);
        EXPECT_EQ(fe->RequiredStrideAlign(1), 2);
        EXPECT_EQ(fe->BytesPerGroup(3), 2);
        EXPECT_EQ(fe->PixelsPerGroup(0), 1);
        EXPECT_EQ(fe->HostPlaneWidth(2, 37), 37);
        EXPECT_EQ(fe->HostPlaneRows(1, 29), 29);
        EXPECT_FALSE(fe->SupportsFlip());
        EXPECT_FALSE(fe->Supports16UMax32768());
        // The host backend reports 4 planes for the three-plane host too, unlike HostPlaneCount
        // and the active backend.
        EXPECT_EQ(fe->hostBackend->PlaneCount(), 4);
        EXPECT_EQ(fe->use16UMax32768, 0);
    }
    EXPECT_EQ(rgba.activeBackend->PlaneCount(), 4);
    EXPECT_EQ(rgba.activeBackend->BitDepth(), 12);
    EXPECT_EQ(rgb.activeBackend->PlaneCount(), 3);
    EXPECT_EQ(rgb.activeBackend->BitDepth(), 10);
    EXPECT_EQ(rgb.hostBackend->BitDepth(), 10);
    EXPECT_EQ(rgb.activeBackend->BytesPerSample(), 2);
}

TEST(GbrFrontend, LayoutMapsCodedPlanesOntoHostPlanes) {
    const int32_t width = 21, height = 6;
    Plane16 g(width, height), b(width, height), r(width, height), a(width, height, 0, 6);
    const PlaneRef host[4] = {g.Ref(), b.Ref(), r.Ref(), a.Ref()};
    WorkArea work(width, height);
    uint8_t* base = work.Base();
    auto inWork = [&](const PlaneRef& p) {
        // Rows in the work area are 21 * 2 = 42 bytes rounded up to 48, and planes must start at
        // multiples of 16.
        return p.data >= base && p.data < work.mem.data() + work.mem.size() && p.stride == 48 &&
               (reinterpret_cast<uintptr_t>(p.data) & 15) == 0;
    };

    // Decoding: B-G into B, G into G, R-G into R, A into A, for every depth.
    zl::TImgProcFrontend_GBRXP<16, 10, true> deep;
    PlaneRef dec[4];
    // A work area is offered here, yet decoding must not use it, even though the depths differ.
    deep.LayoutInternalPlanes(host, width, height, base, dec, false, false);
    EXPECT_EQ(dec[0].data, b.buf.data());
    EXPECT_EQ(dec[1].data, g.buf.data());
    EXPECT_EQ(dec[2].data, r.buf.data());
    EXPECT_EQ(dec[3].data, a.buf.data());
    EXPECT_EQ(dec[3].stride, a.pitch);

    // Encoding at unequal depths: every plane in the work area.
    PlaneRef enc[4];
    deep.LayoutInternalPlanes(host, width, height, base, enc, false, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(inWork(enc[i])) << i;

    // Encoding at equal depths: G and A are the caller's planes, no copy.
    zl::TImgProcFrontend_GBRXP<12, 12, true> equal;
    equal.LayoutInternalPlanes(host, width, height, base, enc, false, true);
    EXPECT_TRUE(inWork(enc[0]));
    EXPECT_EQ(enc[1].data, g.buf.data());
    EXPECT_EQ(enc[1].stride, g.pitch);
    EXPECT_TRUE(inWork(enc[2]));
    EXPECT_EQ(enc[3].data, a.buf.data());
    EXPECT_EQ(enc[3].stride, a.pitch);

    // Three-plane host: descriptor 3 comes over as given (null) and is unused.
    const PlaneRef host3[4] = {g.Ref(), b.Ref(), r.Ref(), PlaneRef{}};
    zl::TImgProcFrontend_GBRXP<14, 14, false> equal3;
    equal3.LayoutInternalPlanes(host3, width, height, base, enc, false, true);
    EXPECT_EQ(enc[1].data, g.buf.data());
    EXPECT_EQ(enc[3].data, nullptr);
}

// Equal-depth encoding reads G and A from the caller and writes only the two
// difference planes; the caller's frame stays as it was.
TEST(GbrFrontend, EqualDepthEncodingCodesCallerPlanesInPlace) {
    const int32_t width = 37, height = 4;
    Rng rng(11);
    Plane16 g(width, height, 2), b(width, height, 6), r(width, height, 10, 4), a(width, height, 4);
    for (Plane16* p : {&g, &b, &r, &a})
        p->Fill(rng, 1024);
    const PlaneRef host[4] = {g.Ref(), b.Ref(), r.Ref(), a.Ref()};
    const auto gBefore = g.Bytes(), bBefore = b.Bytes(), rBefore = r.Bytes(), aBefore = a.Bytes();
    zl::TImgProcFrontend_GBRXP<10, 10, true> fe;
    WorkArea work(width, height);
    std::memset(work.mem.data(), 0x5A, work.mem.size());
    PlaneRef internal[4];
    fe.LayoutInternalPlanes(host, width, height, work.Base(), internal, false, true);
    fe.ToInternal(host, width, height, internal);
    EXPECT_EQ(g.Bytes(), gBefore);
    EXPECT_EQ(b.Bytes(), bBefore);
    EXPECT_EQ(r.Bytes(), rBefore);
    EXPECT_EQ(a.Bytes(), aBefore);
    // Only planes 0 and 2 were placed in (and written to) the work area.
    size_t touched = 0;
    for (uint8_t v : work.mem)
        touched += v != 0x5A;
    // Two planes of 4 rows at 74 bytes make 592, and the limit of 2 * 4 * 96 = 768 leaves room for
    // writes that run a little past a row. A third plane would bring the count near 888 and fail.
    // A written byte equal to the fill value goes uncounted, hence bounds and not an exact number.
    EXPECT_LE(touched, size_t(2) * height * 96);
    EXPECT_GT(touched, 0u);
}

TEST(GbrFrontend, SampleExamples) {
    struct Case {
        int host, coded;
        uint16_t in, coded_, back;
    };
    static const Case kCases[] = {
        {16, 10, 0xFFFF, 1023, 0xFFFF}, {16, 10, 0x8000, 512, 0x8020}, {16, 10, 0x1234, 72, 0x1204},
        {16, 10, 0, 0, 0},              {12, 10, 4095, 1023, 4095},    {12, 10, 2048, 512, 2050},
        {16, 14, 0x8000, 8192, 0x8002},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.host << " -> " << c.coded << " value " << c.in);
        // G carries the value; B and R equal it so their differences are 0.
        auto run = [&](auto& fe) {
            const int32_t width = 1, height = 1;
            Plane16 g(width, height), b(width, height), r(width, height);
            g.At(0, 0) = b.At(0, 0) = r.At(0, 0) = c.in;
            const PlaneRef host[4] = {g.Ref(), b.Ref(), r.Ref(), PlaneRef{}};
            WorkArea work(width, height);
            PlaneRef in[4];
            fe.LayoutInternalPlanes(host, width, height, work.Base(), in, false, true);
            fe.ToInternal(host, width, height, in);
            EXPECT_EQ(*reinterpret_cast<uint16_t*>(in[1].data), c.coded_);
            EXPECT_EQ(*reinterpret_cast<uint16_t*>(in[0].data), 0);
            Plane16 og(width, height), ob(width, height), orr(width, height);
            const PlaneRef out[4] = {og.Ref(), ob.Ref(), orr.Ref(), PlaneRef{}};
            og.At(0, 0) = c.coded_;
            ob.At(0, 0) = orr.At(0, 0) = 0;
            fe.FromInternal(out, width, height, out);
            EXPECT_EQ(og.At(0, 0), c.back);
            EXPECT_EQ(ob.At(0, 0), c.back);
            EXPECT_EQ(orr.At(0, 0), c.back);
        };
        // The depths are template arguments, so a run-time case has to be mapped to a type by
        // hand. A new pair in kCases needs its own branch, as the last one treats whatever is left
        // as 16 to 14.
        if (c.host == 16 && c.coded == 10) {
            zl::TImgProcFrontend_GBRXP<16, 10, false> fe;
            run(fe);
        } else if (c.host == 12) {
            zl::TImgProcFrontend_GBRXP<12, 10, false> fe;
            run(fe);
        } else {
            zl::TImgProcFrontend_GBRXP<16, 14, false> fe;
            run(fe);
        }
    }

    // Equal depths: G = 1000, B = 10 codes B-G as 34 and decodes back to 10.
    zl::TImgProcFrontend_GBRXP<10, 10, false> fe;
    Plane16 g(1, 1), b(1, 1), r(1, 1);
    g.At(0, 0) = 1000;
    b.At(0, 0) = 10;
    r.At(0, 0) = 1000;
    const PlaneRef host[4] = {g.Ref(), b.Ref(), r.Ref(), PlaneRef{}};
    WorkArea work(1, 1);
    PlaneRef in[4];
    fe.LayoutInternalPlanes(host, 1, 1, work.Base(), in, false, true);
    fe.ToInternal(host, 1, 1, in);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(in[0].data), 34);
    // B's plane holds the coded B-G when decoding, and G at equal depth is already in coded form,
    // so B becomes (34 + 1000) & 1023 = 10.
    b.At(0, 0) = 34;
    fe.FromInternal(host, 1, 1, host);
    EXPECT_EQ(b.At(0, 0), 10);
    EXPECT_EQ(g.At(0, 0), 1000);
}

// Every in-range sample survives a round trip: exactly at equal depths, and
// as (v with its low bits cleared) | (v >> coded bits) when deeper.
template <int H, int C>
void CheckAllValues() {
    SCOPED_TRACE(testing::Message() << H << " -> " << C);
    zl::TImgProcFrontend_GBRXP<H, C, true> fe;
    // The grid has exactly 1 << H samples, 4 rows at 10 bits and 256 at 16, so G takes each value
    // once.
    const int32_t width = 256, height = (1 << H) / width;
    Plane16 g(width, height, 2), b(width, height, 4), r(width, height, 8), a(width, height, 14);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t v = uint16_t(y * width + x);
            g.At(x, y) = v;
            // Complement and XOR are one-to-one within H bits, so the other planes cover the whole
            // range too, while B and R always differ from G and give non-zero differences at equal
            // depth.
            b.At(x, y) = uint16_t(~v & ((1u << H) - 1));
            r.At(x, y) = uint16_t(v ^ 0x5555u) & uint16_t((1u << H) - 1);
            a.At(x, y) = b.At(x, y);
        }
    Plane16 og(width, height, 6), ob(width, height, 0), orr(width, height, 10), oa(width, height, 12);
    const PlaneRef host[4] = {g.Ref(), b.Ref(), r.Ref(), a.Ref()};
    WorkArea work(width, height);
    PlaneRef in[4];
    fe.LayoutInternalPlanes(host, width, height, work.Base(), in, false, true);
    fe.ToInternal(host, width, height, in);
    const PlaneRef out[4] = {og.Ref(), ob.Ref(), orr.Ref(), oa.Ref()};
    PlaneRef dec[4];
    fe.LayoutInternalPlanes(out, width, height, nullptr, dec, false, false);
    // Stands in for a lossless codec by moving the coded rows from the encoding layout to the
    // decoding one. It goes row by row because the two strides may differ.
    for (int p = 0; p < 4; ++p)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(dec[p].data + intptr_t(y) * dec[p].stride, in[p].data + intptr_t(y) * in[p].stride, 2 * width);
    fe.FromInternal(out, width, height, dec);
    // S must stay constexpr for the captureless lambda below to use it. When it is 0 the mask
    // keeps the whole value and v >> C is 0, so v is expected unchanged.
    constexpr int S = H - C;
    auto expect = [](uint16_t v) { return uint16_t((v & ~((1u << S) - 1)) | (v >> C)); };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            ASSERT_EQ(og.At(x, y), expect(g.At(x, y)));
            ASSERT_EQ(ob.At(x, y), expect(b.At(x, y)));
            ASSERT_EQ(orr.At(x, y), expect(r.At(x, y)));
            ASSERT_EQ(oa.At(x, y), expect(a.At(x, y)));
        }
}

// An ASSERT that fails in one call ends only that call, and the remaining depth pairs still run.
TEST(GbrFrontend, RoundTripOfEveryValue) {
    CheckAllValues<10, 10>();
    CheckAllValues<12, 10>();
    CheckAllValues<12, 12>();
    CheckAllValues<14, 10>();
    CheckAllValues<14, 12>();
    CheckAllValues<14, 14>();
    CheckAllValues<16, 10>();
    CheckAllValues<16, 12>();
    CheckAllValues<16, 14>();
}

TEST(GbrFrontend, EmptyCallsTouchNothing) {
    zl::TImgProcFrontend_GBRXP<16, 10, true> fe;
    Plane16 p(8, 2);
    const auto before = p.Bytes();
    // The four descriptors name the same plane, and it serves as input and output, so a write in
    // either direction would show in the one snapshot.
    const PlaneRef host[4] = {p.Ref(), p.Ref(), p.Ref(), p.Ref()};
    fe.ToInternal(host, 0, 2, host);
    fe.ToInternal(host, 8, 0, host);
    fe.FromInternal(host, -1, 2, host);
    fe.FromInternal(host, 8, -3, host);
    EXPECT_EQ(p.Bytes(), before);
}

} // namespace

// Row starts any distance apart, across the middle of the address space
// too, compare by their true distance.
TEST(GbrFrontend, RowsFarApartAtAnyDistance) {
    constexpr uintptr_t top = ~uintptr_t(0), half = top / 2 + 1;
    struct Case {
        uintptr_t a, b;
        bool far;
    };
    // A distance of 15 is near and 16 is far, in either order of the arguments. The cases around
    // half cross the point where the top address bit changes: half + 7 - (half - 8) = 15, and half
    // + 8 - (half - 8) = 16.
    const Case cases[] = {
        {0x1000, 0x100F, false}, {0x1000, 0x1010, true},  {0x100F, 0x1000, false}, {half - 8, half + 7, false},
        {half - 8, half + 8, true}, {half + 8, half - 8, true}, {0x10, top - 0x10, true},  {top - 15, top, false},
    };
    for (const Case& c : cases) {
        const void* a = reinterpret_cast<const void*>(c.a);
        const void* b = reinterpret_cast<const void*>(c.b);
        EXPECT_EQ(zl::FarApart({a, b}), c.far) << std::hex << c.a << " " << c.b;
    }
}
