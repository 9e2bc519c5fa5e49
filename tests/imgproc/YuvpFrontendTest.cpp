/*
 * Checks the frontends that carry planar YUV hosts, with 10-bit or 16-bit words, to and from
 * 10-bit coding. The table returned by Instances() drives most tests through the common
 * ImgProcFrontend interface, while a few tests build particular instances themselves. The checks
 * climb from interface values and plane layout, through the row kernels and one decoded band, to
 * complete frames that BandDriver encodes into a CodedFrame and decodes into a host again.
 * Expected values come from scalar code such as Widen16, RefV121 and RefV4Tap. Each random test
 * seeds its own generator with a constant, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcConverter16.h"
#include "imgproc/TImgProcFrontend_YUVP.h"
#include "imgproc/YuvpBandDriver.h"
#include "imgproc/YuvpReference.h"

namespace {

using zl::PlaneRef;
using zltest::BandDriver;
using zltest::Get16;
using zltest::GuardedBuffer;
using zltest::HostFrame;
using zltest::Put16;
using zltest::Rng;
using zltest::Widen16;

// One row of the test table: the template arguments of an instance as run-time values, so that a
// test can compute what it expects. The frontend pointer does not own its object.
struct Instance {
    const zl::ImgProcFrontend* fe;
    int hostBits, planes, hsub, vsub;
    bool lumaOnly, full;
};

// One object of every instance, built in place as the engine embeds them.
#define ZL_YUVP_MEMBER(hb, cb, p, hs, vs, lo, rep) zl::TImgProcFrontend_YUVP<hb, cb, p, hs, vs, lo, rep> m_##hb##_##p##hs##vs##_##lo##_##rep;
// Expands only where a variable named all is in scope, and its order must follow the fields of
// Instance. The cb argument is dropped because the table has no field for it.
#define ZL_YUVP_ROW(hb, cb, p, hs, vs, lo, rep) {&all.m_##hb##_##p##hs##vs##_##lo##_##rep, hb, p, hs, vs, lo, rep},
struct AllInstances {
    ZL_YUVP_INSTANCES(ZL_YUVP_MEMBER)
};
// The order of the two statics matters: the rows of v hold addresses of members of all, so all has
// to exist first. Both last until the program ends, which keeps the pointers valid in every test.
const std::vector<Instance>& Instances() {
    static const AllInstances all;
    static const std::vector<Instance> v = {ZL_YUVP_INSTANCES(ZL_YUVP_ROW)};
    return v;
}

// Here x counts 16-bit words from the start of the row, so it may also point into the padding to
// the right of the plane.
uint16_t Word(const HostFrame& f, int32_t plane, int32_t x, int32_t r) { return Get16(f.Row(plane, r) + 2 * x); }

TEST(YuvpFrontend, InterfaceValues) {
    for (const Instance& it : Instances()) {
        const zl::ImgProcFrontend& fe = *it.fe;
        EXPECT_EQ(fe.HostPlaneCount(), it.planes);
        // The loop runs over three plane indices even for hosts with fewer planes, so these
        // answers must not depend on the plane being present.
        for (int32_t p = 0; p < 3; ++p) {
            EXPECT_EQ(fe.HostStrideAlign(p), 2);
            EXPECT_EQ(fe.RequiredPointerAlign(p), 2);
            EXPECT_EQ(fe.RequiredStrideAlign(p), 2);
            EXPECT_EQ(fe.BytesPerGroup(p), 2);
            EXPECT_EQ(fe.PixelsPerGroup(p), 1);
        }
        EXPECT_EQ(fe.HostPlaneWidth(0, 7), 7);
        // Odd sizes round down when halved: width 7 gives 3 chroma samples, and 5 rows give 2.
        EXPECT_EQ(fe.HostPlaneWidth(1, 7), it.hsub == 2 ? 3 : 7);
        EXPECT_EQ(fe.HostPlaneRows(0, 5), 5);
        EXPECT_EQ(fe.HostPlaneRows(2, 5), it.vsub == 2 ? 2 : 5);
        EXPECT_FALSE(fe.SupportsFlip());
        EXPECT_FALSE(fe.Supports16UMax32768());
        // The two backends differ for luma-only instances: the active one describes what is coded,
        // a single plane, while the host one still describes all planes of the host.
        EXPECT_EQ(fe.activeBackend->PlaneCount(), it.lumaOnly ? 1 : it.planes);
        EXPECT_EQ(fe.hostBackend->PlaneCount(), it.planes);
        EXPECT_EQ(fe.hostBackend->SubsamplingX(), it.hsub);
        EXPECT_EQ(fe.hostBackend->SubsamplingY(), it.vsub);
        EXPECT_EQ(fe.activeBackend->BitDepth(), 10);
    }
}

TEST(YuvpFrontend, LayoutSharesHostPlanesExceptWhenEncoding16Bits) {
    for (const Instance& it : Instances()) {
        HostFrame host(*it.fe, 20, 8, 2, 2);
        GuardedBuffer work(64 * 1024);
        for (bool encoding : {false, true}) {
            PlaneRef out[4];
            // The last argument tells encoding from decoding. Only a 16-bit host being encoded
            // gets planes in the work buffer, because its words must be shifted down without
            // changing the caller's frame.
            it.fe->LayoutInternalPlanes(host.planes, 20, 8, work.data(), out, false, encoding);
            if (it.hostBits == 16 && encoding) {
                for (int32_t i = 0; i < 4; ++i) {
                    const bool used = i < it.fe->activeBackend->PlaneCount();
                    EXPECT_EQ(out[i].data != nullptr, used);
                    if (used) {
                        // Plane i starts 256 * i bytes past a multiple of 1024, and the stride is
                        // the row's bytes rounded up to 16. Width 20 takes 40 bytes and gets a
                        // stride of 48; a halved chroma row of 10 samples takes 20 bytes and gets
                        // 32.
                        EXPECT_EQ(reinterpret_cast<uintptr_t>(out[i].data) % 1024, 256u * i);
                        EXPECT_EQ(out[i].stride, (it.fe->activeBackend->PlaneWidth(i, 20) * 2 + 15) / 16 * 16);
                    }
                }
            } else {
                // All four descriptors are compared, so those of planes the host lacks must be
                // passed through unchanged as well.
                for (int32_t i = 0; i < 4; ++i) {
                    EXPECT_EQ(out[i].data, host.planes[i].data);
                    EXPECT_EQ(out[i].stride, host.planes[i].stride);
                    EXPECT_EQ(out[i].size, host.planes[i].size);
                }
            }
        }
    }
}

TEST(YuvpFrontend, SixteenBitSamples) {
    // encoding keeps the top 10 bits
    std::vector<uint16_t> host(65536), coded(65536);
    for (uint32_t v = 0; v < 65536; ++v)
        host[v] = uint16_t(v);
    zl::words16::ShiftDown6Row(host.data(), coded.data(), 65536);
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(coded[v], v >> 6);
    EXPECT_EQ(coded[63], 0);
    EXPECT_EQ(coded[64], 1);
    EXPECT_EQ(coded[127], 1);
    EXPECT_EQ(coded[65535], 1023);
    // decoding widens by range
    std::vector<uint16_t> lim(1024), full(1024);
    for (uint16_t v = 0; v < 1024; ++v)
        lim[v] = full[v] = v;
    zl::words16::WidenRowInPlace<false>(lim.data(), 1024);
    zl::words16::WidenRowInPlace<true>(full.data(), 1024);
    // Limited range leaves the low six bits zero, while full range fills them with the top six
    // bits of the sample, so that 1023 reaches 65535. Either way a shift down by 6 gives the
    // sample back, which makes the 10-bit round trip lossless.
    for (uint16_t v = 0; v < 1024; ++v) {
        ASSERT_EQ(lim[v], uint16_t(v << 6));
        ASSERT_EQ(full[v], uint16_t((v << 6) | (v >> 4)));
    }
    EXPECT_EQ(lim[1023], 65472);
    EXPECT_EQ(full[1023], 65535);
    EXPECT_EQ(lim[512], 32768);
    EXPECT_EQ(full[512], 32800);
    EXPECT_EQ(full[0], 0);
}

TEST(YuvpFrontend, WordKernelsAtEveryAlignment) {
    Rng rng(71);
    // The counts start at 0, so an empty row must write nothing, and run through many lengths that
    // leave a remainder after whole vectors.
    for (int32_t count = 0; count <= 40; ++count)
        for (int32_t offset = 0; offset < 16; offset += 2) {
            // The destination sits 6 bytes further on modulo 16, so source and destination never
            // share an alignment and a kernel cannot rely on aligning both at once.
            GuardedBuffer src{size_t(2 * count), size_t(offset)}, dst{size_t(2 * count), size_t((offset + 6) % 16)};
            rng.Fill(src.data(), src.size());
            auto* s = reinterpret_cast<uint16_t*>(src.data());
            auto* d = reinterpret_cast<uint16_t*>(dst.data());
            zl::words16::ShiftDown6Row(s, d, count);
            for (int32_t x = 0; x < count; ++x)
                ASSERT_EQ(d[x], s[x] >> 6);
            // These words use all 16 bits, unlike real 10-bit samples. The kernel must therefore
            // drop what the left shift pushes past bit 15 and OR in the overlapping bits of the
            // right shift, just as the scalar expression does.
            std::vector<uint16_t> was(s, s + count);
            zl::words16::WidenRowInPlace<true>(s, count);
            for (int32_t x = 0; x < count; ++x)
                ASSERT_EQ(s[x], uint16_t((was[x] << 6) | (was[x] >> 4)));
            zl::words16::FillRow(d, 0x8000, count);
            for (int32_t x = 0; x < count; ++x)
                ASSERT_EQ(d[x], 0x8000);
            ASSERT_TRUE(src.Intact() && dst.Intact());
        }
}

// The luma-only decode writes the neutral chroma into the first chroma-width
// words of the band's chroma rows and nothing else; the full decode of a
// 10-bit host writes nothing at all.
TEST(YuvpFrontend, DecodeWritesOnlyTheBandsChroma) {
    Rng rng(72);
    for (const Instance& it : Instances()) {
        // The band covers luma rows 28 to 55 of 60, leaving rows above and below it that must stay
        // untouched. With halved chroma rows it covers rows 14 to 27 of 30.
        const int32_t width = 12, height = 60, rows = 28, first = 28;
        HostFrame host(*it.fe, width, height, 6, 2);
        // The fill runs over the whole stride, so the padding holds known random words too and a
        // stray write there is noticed.
        for (int32_t p = 0; p < it.planes; ++p)
            for (int32_t r = 0; r < host.Rows(p); ++r)
                for (int32_t x = 0; x < host.planes[p].stride / 2; ++x)
                    Put16(host.Row(p, r) + 2 * x, uint16_t(rng.Below(1024)));
        std::vector<std::vector<uint8_t>> before;
        for (int32_t p = 0; p < it.planes; ++p)
            before.push_back(host.Bytes(p));
        PlaneRef band[4] = {};
        for (int32_t p = 0; p < it.planes; ++p) {
            band[p] = host.planes[p];
            // HostPlaneRows doubles as a row offset: the number of plane rows that 28 luma rows
            // occupy is the index of the band's first row in that plane.
            band[p].data += ptrdiff_t(it.fe->HostPlaneRows(p, first)) * band[p].stride;
        }
        // The same descriptors serve as internal and host planes, since decoding works in place on
        // the host's memory.
        it.fe->FromInternal(band, width, rows, band);
        const int32_t cw = it.hsub == 2 ? width / 2 : width, c0 = first / it.vsub, cr = rows / it.vsub;
        // Neutral chroma for 16-bit hosts is 512 << 6 on both ranges. It is not passed through the
        // full-range widening, which would give 32800.
        const uint16_t neutral = it.hostBits == 16 ? 0x8000 : 512;
        for (int32_t p = 0; p < it.planes; ++p)
            for (int32_t r = 0; r < host.Rows(p); ++r)
                for (int32_t x = 0; x < host.planes[p].stride / 2; ++x) {
                    uint16_t expect = Get16(&before[p][size_t(r) * host.planes[p].stride + 2 * x]);
                    const bool inBand = p == 0 ? (r >= first && r < first + rows && x < width)
                                               : (r >= c0 && r < c0 + cr && x < cw);
                    // Words that match neither case keep their old value: everything outside the
                    // band, and the band's own samples when a 10-bit host is fully decoded.
                    if (inBand && p > 0 && it.lumaOnly)
                        expect = neutral;
                    else if (inBand && it.hostBits == 16 && (p == 0 || !it.lumaOnly))
                        expect = Widen16(expect, it.full);
                    ASSERT_EQ(Word(host, p, x, r), expect) << it.hostBits << " plane " << p << " row " << r;
                }
        ASSERT_TRUE(host.Intact());
    }
}

// A Y16 frame is coded from plane 0 alone: the other descriptors are null
// and must be neither read nor written.
TEST(YuvpFrontend, GreyHostsTouchPlaneZeroOnly) {
    zl::TImgProcFrontend_YUVP<16, 10, 1, 1, 1, false, true> y16;
    HostFrame host(y16, 10, 4, 0, 0);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 0; x < 10; ++x)
            Put16(host.Row(0, r) + 2 * x, 0xFFFF);
    BandDriver driver(1);
    const zltest::CodedFrame coded = driver.Encode({&y16}, host, 10, 4);
    ASSERT_EQ(coded.planes.size(), 1u);
    driver.Decode({&y16}, coded, host, 10, 4);
    EXPECT_EQ(Word(host, 0, 9, 3), 65535);
}

// Every host to its native format and to luma-only coding, through bands on
// 1 and 8 threads, at padded pitches and odd plane offsets.
TEST(YuvpFrontend, RoundTripsThroughBands) {
    Rng rng(73);
    for (const Instance& it : Instances())
        for (int32_t threads : {1, 8})
            for (auto [width, height, extra, offset] : {std::tuple{16, 60, 0, 0}, {38, 58, 2, 2}, {6, 4, 6, 14}}) {
                // The output frame is prefilled with byte 0xB1, so a word that decoding leaves
                // alone reads 0xB1B1.
                HostFrame in(*it.fe, width, height, extra, offset), out(*it.fe, width, height, extra, offset, 0xB1);
                zltest::Samples s;
                for (int32_t p = 0; p < it.planes; ++p)
                    for (int32_t r = 0; r < in.Rows(p); ++r)
                        for (int32_t x = 0; x < in.planes[p].stride / 2; ++x) {
                            const uint16_t v = uint16_t(rng.Below(1024));
                            // A 16-bit host gets widened 10-bit values instead of arbitrary words.
                            // Encoding discards the low six bits, so only such words can come back
                            // exactly.
                            Put16(in.Row(p, r) + 2 * x, it.hostBits == 16 ? Widen16(v, it.full) : v);
                        }
                std::vector<std::vector<uint8_t>> before;
                for (int32_t p = 0; p < it.planes; ++p)
                    before.push_back(in.Bytes(p));
                BandDriver driver(threads);
                const zltest::CodedFrame coded = driver.Encode({it.fe}, in, width, height);
                // Encoding must leave the source frame as it was, even where host planes are used
                // directly as internal planes.
                for (int32_t p = 0; p < it.planes; ++p)
                    ASSERT_EQ(in.Bytes(p), before[p]);
                driver.Decode({it.fe}, coded, out, width, height);
                for (int32_t p = 0; p < it.planes; ++p) {
                    const int32_t pw = it.fe->HostPlaneWidth(p, width);
                    const uint16_t neutral = it.hostBits == 16 ? 0x8000 : 512;
                    for (int32_t r = 0; r < out.Rows(p); ++r)
                        for (int32_t x = 0; x < out.planes[p].stride / 2; ++x) {
                            // The order of the cases matters: padding is tested first, because it
                            // must keep the fill even in a plane that otherwise receives neutral
                            // chroma.
                            const uint16_t expect = x >= pw ? 0xB1B1 : (p > 0 && it.lumaOnly) ? neutral : Word(in, p, x, r);
                            ASSERT_EQ(Word(out, p, x, r), expect) << it.hostBits << " " << it.planes << it.hsub << it.vsub;
                        }
                }
                ASSERT_TRUE(in.Intact() && out.Intact());
            }
}

TEST(YuvpFrontend, FullWordsThroughEachRange) {
    zl::TImgProcFrontend_YUVP<16, 10, 3, 1, 1, false, false> limited;
    zl::TImgProcFrontend_YUVP<16, 10, 3, 1, 1, false, true> full;
    for (auto [fe, expect] : {std::pair<const zl::ImgProcFrontend*, uint16_t>{&limited, 65472}, {&full, 65535}}) {
        // All host bytes are 0xFF, so both ranges code 1023 and the difference shows up only in
        // decoding: 1023 << 6 = 65472 for limited, 65535 for full.
        HostFrame host(*fe, 8, 4, 0, 2, 0xFF);
        BandDriver driver(2, 2);
        const zltest::CodedFrame coded = driver.Encode({fe}, host, 8, 4);
        for (auto& p : coded.planes)
            for (size_t k = 0; k < p.size(); k += 2)
                ASSERT_EQ(Get16(&p[k]), 1023);
        driver.Decode({fe}, coded, host, 8, 4);
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(Word(host, p, 7, 3), expect);
    }
    // luma-only: chroma is 0x8000 on either range, luma 512 widens by range
    zl::TImgProcFrontend_YUVP<16, 10, 3, 2, 1, true, false> greyLimited;
    zl::TImgProcFrontend_YUVP<16, 10, 3, 2, 1, true, true> greyFull;
    for (auto [fe, luma] : {std::pair<const zl::ImgProcFrontend*, uint16_t>{&greyLimited, 32768}, {&greyFull, 32800}}) {
        HostFrame host(*fe, 8, 4, 0, 0, 0);
        // The coded frame is built by hand with the luma plane alone, which is all a luma-only
        // frontend decodes: 4 rows of 8 samples, 16 bytes each. The host starts as zeros, so its
        // chroma words must come from the decoder.
        zltest::CodedFrame coded;
        coded.planes.push_back(std::vector<uint8_t>(8 * 4 * 2));
        for (size_t k = 0; k < coded.planes[0].size(); k += 2)
            Put16(&coded.planes[0][k], 512);
        coded.rowBytes = {16};
        coded.rows = {4};
        BandDriver(1).Decode({fe}, coded, host, 8, 4);
        EXPECT_EQ(Word(host, 0, 5, 2), luma);
        EXPECT_EQ(Word(host, 1, 3, 3), 0x8000);
        EXPECT_EQ(Word(host, 2, 0, 0), 0x8000);
    }
}

// 4:2:2 hosts through the 4:2:0 format on frames of several bands: the
// encoder's chroma is the [1 2 1] filter of the host's 10-bit words, and the
// 16-bit decode widens only after the odd rows have been interpolated.
TEST(YuvpFrontend, FourTwoTwoHostsThroughFourTwoZero) {
    Rng rng(74);
    zl::TImgProcConverter16_422_to_420<10> down;
    zl::TImgProcConverter16_420_to_422<10> up;
    zl::TImgProcFrontend_YUVP<10, 10, 3, 2, 1, false, false> p10;
    zl::TImgProcFrontend_YUVP<16, 10, 3, 2, 1, false, false> p16;
    zl::TImgProcFrontend_YUVP<16, 10, 3, 2, 1, false, true> p16full;
    for (auto [fe, hostBits, full] : {std::tuple<const zl::ImgProcFrontend*, int, bool>{&p10, 10, false},
                                      {&p16, 16, false}, {&p16full, 16, true}})
        for (int32_t threads : {1, 8})
            for (auto [width, height] : {std::pair{20, 84}, {38, 60}, {8, 28}}) {
                const int32_t cw = width / 2;
                HostFrame in(*fe, width, height, 2, 2), out(*fe, width, height, 4, 6, 0x77);
                std::vector<uint16_t> y(size_t(width) * height), c[2];
                for (auto& v : y)
                    v = uint16_t(rng.Below(1024));
                for (int32_t r = 0; r < height; ++r)
                    for (int32_t x = 0; x < width; ++x)
                        Put16(in.Row(0, r) + 2 * x, hostBits == 16 ? Widen16(y[size_t(r) * width + x], full)
                                                                   : y[size_t(r) * width + x]);
                for (int32_t p = 1; p <= 2; ++p) {
                    c[p - 1].resize(size_t(cw) * height);
                    for (int32_t r = 0; r < height; ++r)
                        for (int32_t x = 0; x < cw; ++x) {
                            const uint16_t v = uint16_t(rng.Below(1024));
                            // The reference keeps the plain 10-bit value, while a 10-bit host word
                            // also gets random bits above it. A match shows that the encoder masks
                            // those bits before filtering.
                            c[p - 1][size_t(r) * cw + x] = v;
                            // a 10-bit host's words are taken modulo 1024
                            const uint16_t word = hostBits == 16 ? Widen16(v, full) : uint16_t(v | (rng.Below(64) << 10));
                            Put16(in.Row(p, r) + 2 * x, word);
                        }
                }
                BandDriver driver(threads);
                const zltest::CodedFrame coded = driver.Encode({fe, &down}, in, width, height);
                for (int32_t p = 1; p <= 2; ++p) {
                    std::vector<uint16_t> expect(size_t(cw) * (height / 2));
                    // The reference filters the whole frame in one pass. An output row at the
                    // start of a later band needs the host row above that band, so an encoder that
                    // clamped at the band's edge instead of the frame's would differ here.
                    zltest::RefV121(c[p - 1].data(), expect.data(), cw, cw, cw, 0, height);
                    ASSERT_EQ(0, std::memcmp(coded.planes[p].data(), expect.data(), expect.size() * 2));
                }
                driver.Decode({fe, &up, hostBits == 16}, coded, out, width, height);
                for (int32_t r = 0; r < height; ++r)
                    for (int32_t x = 0; x < width; ++x)
                        ASSERT_EQ(Word(out, 0, x, r), Word(in, 0, x, r) & (hostBits == 16 ? 0xFFFF : 1023));
                for (int32_t p = 1; p <= 2; ++p) {
                    std::vector<uint16_t> planeRows(size_t(cw) * height);
                    // Each coded chroma row goes to an even row of the full-height plane. RefV4Tap
                    // then fills the odd rows between them.
                    for (int32_t j = 0; j < height / 2; ++j)
                        std::memcpy(&planeRows[size_t(2 * j) * cw], coded.planes[p].data() + size_t(j) * 2 * cw, 2 * cw);
                    zltest::RefV4Tap(planeRows.data(), cw, cw, height / 2, 0, height / 2);
                    for (int32_t r = 0; r < height; ++r) {
                        for (int32_t x = 0; x < cw; ++x) {
                            const uint16_t v = planeRows[size_t(r) * cw + x];
                            // Widening comes last because rounding depends on it. If the rows
                            // around a gap are 1, 1, 2, 2, the 10-bit filter gives 2, which widens
                            // to 128 in limited range; filtering the widened words 64, 64, 128,
                            // 128 would give 96.
                            ASSERT_EQ(Word(out, p, x, r), hostBits == 16 ? Widen16(v, full) : v) << "row " << r;
                        }
                        // The first word past the chroma width must still hold the fill, so
                        // neither interpolation nor widening may run beyond the row.
                        ASSERT_EQ(Word(out, p, cw, r), 0x7777);
                    }
                }
                ASSERT_TRUE(out.Intact());
            }
}

} // namespace
