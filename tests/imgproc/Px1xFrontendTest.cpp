/*
 * Checks the conversion between two-plane host frames, which keep 10-bit samples in the upper bits
 * of 16-bit words, and separate internal planes of plain 10-bit words. Encoding goes through
 * ToInternal, which shifts each word right by 6 and splits the interleaved chroma pairs. Decoding
 * is not its mirror image: reconstructed luma already lies in the host plane and FromInternal
 * shifts it there in place, while chroma is merged from the internal planes. The tests grow from
 * single words to rows at many alignments and then to whole frames that BandDriver encodes and
 * decodes with one or eight threads.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcConverter16.h"
#include "imgproc/TImgProcFrontend_Px1x.h"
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

using P210 = zl::TImgProcFrontend_Px1x<10, 2, 1, false>;
using P210Luma = zl::TImgProcFrontend_Px1x<10, 2, 1, true>;
using P010 = zl::TImgProcFrontend_Px1x<10, 2, 2, false>;
using P010Luma = zl::TImgProcFrontend_Px1x<10, 2, 2, true>;

// Internal planes of 16-bit words in their own buffers.
struct Internal {
    // The backend decides how many planes exist and how large they are. Each pitch is the row's
    // byte count rounded up to a multiple of 16, so width 6 needs 12 bytes and gets 16. A plane
    // with no rows still gets one, so its buffer is never empty, and entries past the plane count
    // stay at their defaults.
    Internal(const zl::ImgProcBackend& set, int32_t width, int32_t height) {
        for (int32_t i = 0; i < set.PlaneCount(); ++i) {
            const int32_t pitch = (set.PlaneWidth(i, width) * 2 + 15) / 16 * 16;
            bufs.emplace_back(std::make_unique<GuardedBuffer>(size_t(pitch) * std::max(1, set.PlaneRows(i, height))));
            planes[i] = {bufs.back()->data(), pitch, 0};
        }
    }
    // The stride counts bytes while x counts 16-bit samples, hence the factor 2 on x alone. There
    // is no bounds check, so the caller must stay inside the size given to the constructor.
    uint16_t& At(int32_t i, int32_t x, int32_t r) {
        return *reinterpret_cast<uint16_t*>(planes[i].data + ptrdiff_t(r) * planes[i].stride + 2 * x);
    }
    // Owns the memory that planes points into. Holding the buffers by pointer keeps their
    // addresses fixed when the vector grows.
    std::vector<std::unique_ptr<GuardedBuffer>> bufs;
    PlaneRef planes[4] = {};
};

// The index counts 16-bit words and not pixels: in the chroma plane, sample k has its first
// component at word 2k and its second at 2k + 1.
uint16_t HostWord(const HostFrame& f, int32_t plane, int32_t word, int32_t row) {
    return Get16(f.Row(plane, row) + 2 * word);
}

// A chroma group is one pair of words, so 22 pixels make 11 groups of 4 bytes, while luma has one
// 2-byte word per pixel. The loop holds what the four variants share; the checks after it cover
// what differs with vertical subsampling and with luma only.
TEST(Px1xFrontend, InterfaceValues) {
    P210 p210;
    P210Luma p210l;
    P010 p010;
    P010Luma p010l;
    for (const zl::ImgProcFrontend* fe : std::initializer_list<const zl::ImgProcFrontend*>{&p210, &p210l, &p010, &p010l}) {
        EXPECT_EQ(fe->HostPlaneCount(), 2);
        EXPECT_EQ(fe->HostStrideAlign(1), 4);
        EXPECT_EQ(fe->RequiredPointerAlign(0), 4);
        EXPECT_EQ(fe->RequiredStrideAlign(1), 4);
        EXPECT_EQ(fe->BytesPerGroup(0), 2);
        EXPECT_EQ(fe->BytesPerGroup(1), 4);
        EXPECT_EQ(fe->PixelsPerGroup(1), 1);
        EXPECT_EQ(fe->HostPlaneWidth(0, 22), 22);
        EXPECT_EQ(fe->HostPlaneWidth(1, 22), 11);
        EXPECT_EQ(fe->HostPlaneRows(0, 10), 10);
        EXPECT_FALSE(fe->SupportsFlip());
        EXPECT_FALSE(fe->Supports16UMax32768());
        EXPECT_EQ(fe->hostBackend->PlaneCount(), 3);
        EXPECT_EQ(fe->activeBackend->BitDepth(), 10);
    }
    // Ten luma rows need ten chroma rows in P210 but five in P010. The luma-only variant codes a
    // single plane through activeBackend, yet its hostBackend still has three, because the host
    // frame keeps its chroma plane.
    EXPECT_EQ(p210.HostPlaneRows(1, 10), 10);
    EXPECT_EQ(p010.HostPlaneRows(1, 10), 5);
    EXPECT_EQ(p210l.activeBackend->PlaneCount(), 1);
    EXPECT_EQ(p010.activeBackend->PlaneCount(), 3);
    EXPECT_EQ(p010.hostBackend->SubsamplingY(), 2);
    EXPECT_EQ(p210.hostBackend->SubsamplingY(), 1);
}

TEST(Px1xFrontend, WordExamples) {
    P210 fe;
    const int32_t width = 6;
    HostFrame host(fe, width, 1, 0, 0);
    // The values sit on both sides of the 6-bit cut: 0x0040 is the smallest word that gives 1,
    // 0x003F still gives 0, and 0x1234 is 4660, which gives 72 after the shift.
    const uint16_t luma[6] = {0xFFFF, 0xFFC0, 0x0040, 0x003F, 0x1234, 0};
    for (int x = 0; x < 6; ++x)
        Put16(host.Row(0, 0) + 2 * x, luma[x]);
    // Words alternate between internal planes 1 and 2, so the pair 0x8000, 0x1000 becomes 512 in
    // plane 1 and 64 in plane 2, both at x = 0.
    const uint16_t chroma[6] = {0x8000, 0x1000, 0x0000, 0xFFFF, 0x7FC0, 0x003F};
    for (int x = 0; x < 6; ++x)
        Put16(host.Row(1, 0) + 2 * x, chroma[x]);
    Internal in(*fe.activeBackend, width, 1);
    fe.ToInternal(host.planes, width, 1, in.planes);
    const uint16_t expectY[6] = {1023, 1023, 1, 0, 72, 0};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(in.At(0, x, 0), expectY[x]);
    EXPECT_EQ(in.At(1, 0, 0), 512);
    EXPECT_EQ(in.At(2, 0, 0), 64);
    EXPECT_EQ(in.At(1, 1, 0), 0);
    EXPECT_EQ(in.At(2, 1, 0), 1023);
    EXPECT_EQ(in.At(1, 2, 0), 511);
    EXPECT_EQ(in.At(2, 2, 0), 0);

    // decoding: luma in place in the host plane, chroma from the internal planes
    const uint16_t decoded[6] = {1023, 1, 0, 72, 5, 6};
    for (int x = 0; x < 6; ++x)
        Put16(host.Row(0, 0) + 2 * x, decoded[x]);
    in.At(1, 0, 0) = 512;
    in.At(2, 0, 0) = 64;
    fe.FromInternal(host.planes, width, 1, in.planes);
    // The low six bits do not survive a round trip: 0x1234 was read as 72, and 72 << 6 gives
    // 0x1200. In the same way 1023 comes back as 0xFFC0, not 0xFFFF.
    const uint16_t expectHost[4] = {0xFFC0, 0x0040, 0x0000, 0x1200};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(HostWord(host, 0, x, 0), expectHost[x]);
    EXPECT_EQ(HostWord(host, 1, 0, 0), 0x8000);
    EXPECT_EQ(HostWord(host, 1, 1, 0), 0x1000);
}

TEST(Px1xFrontend, LayoutDecodesLumaIntoTheHostPlane) {
    P010 fe;
    HostFrame host(fe, 20, 8, 4, 8);
    GuardedBuffer work(64 * 1024);
    PlaneRef enc[4], dec[4];
    // The last argument is the only difference between the two calls: true lays out planes for
    // encoding and false for decoding. Both use the same work buffer, so their chroma addresses
    // can be compared directly.
    fe.LayoutInternalPlanes(host.planes, 20, 8, work.data(), enc, false, true);
    fe.LayoutInternalPlanes(host.planes, 20, 8, work.data(), dec, false, false);
    const uintptr_t base = reinterpret_cast<uintptr_t>(work.data());
    // The distance from the buffer start to the next multiple of 1024. The outer modulo turns 1024
    // into 0 when the buffer is already aligned; a remainder of 16 would give 1008.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(enc[0].data) - base, (1024 - base % 1024) % 1024);
    // Strides are row bytes rounded up to 16: 20 luma words take 40 bytes and get 48, and 10
    // chroma words take 20 and get 32.
    EXPECT_EQ(enc[0].stride, 48);
    EXPECT_EQ(enc[1].stride, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(enc[1].data) % 1024, 256u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(enc[2].data) % 1024, 512u);
    EXPECT_EQ(enc[3].data, nullptr);
    // When decoding, plane 0 is the host's own luma plane with the host's stride, so FromInternal
    // must find its luma there and not in the work buffer.
    EXPECT_EQ(dec[0].data, host.planes[0].data);
    EXPECT_EQ(dec[0].stride, host.planes[0].stride);
    EXPECT_EQ(dec[1].data, enc[1].data);
    EXPECT_EQ(dec[2].data, enc[2].data);
}

// Rows of every width and host alignment against the per-word rule; the
// encoder leaves the host alone and the decoder touches only the words listed.
TEST(Px1xFrontend, RowsMatchTheWordRuleAtEveryAlignment) {
    Rng rng(41);
    P210 p210;
    P210Luma p210l;
    P010 p010;
    P010Luma p010l;
    // vsub is the number of luma rows per chroma row, and luma marks the variants whose decoded
    // chroma must be constant.
    struct Inst {
        const zl::ImgProcFrontend* fe;
        bool luma;
        int32_t vsub;
    } insts[] = {{&p210, false, 1}, {&p210l, true, 1}, {&p010, false, 2}, {&p010l, true, 2}};
    for (const Inst& it : insts)
        for (int32_t width : {4, 6, 8, 14, 16, 18, 30, 62, 126, 1000, 1922})
            for (int32_t offset : {0, 4, 8, 12})
                for (int32_t extra : {0, 4}) {
                    const int32_t rows = 4, crows = rows / it.vsub;
                    HostFrame host(*it.fe, width, rows, extra, offset);
                    rng.Fill(host.planes[0].data, size_t(host.planes[0].size));
                    rng.Fill(host.planes[1].data, size_t(host.planes[1].size));
                    const std::vector<uint8_t> y0 = host.Bytes(0), c0 = host.Bytes(1);
                    // Built from the full 4:2:2 backend for all four variants. The luma-only
                    // backend has one plane, but the decoding half below writes chroma samples in
                    // each case and needs planes 1 and 2 to exist.
                    Internal in(*zl::TImgProcFrontend_Px1x<10, 2, 1, false>{}.activeBackend, width, rows);
                    it.fe->ToInternal(host.planes, width, rows, in.planes);
                    ASSERT_EQ(host.Bytes(0), y0);
                    ASSERT_EQ(host.Bytes(1), c0);
                    for (int32_t r = 0; r < rows; ++r)
                        for (int32_t x = 0; x < width; ++x)
                            ASSERT_EQ(in.At(0, x, r), HostWord(host, 0, x, r) >> 6);
                    if (!it.luma)
                        for (int32_t j = 0; j < crows; ++j)
                            for (int32_t k = 0; k < width / 2; ++k) {
                                ASSERT_EQ(in.At(1, k, j), HostWord(host, 1, 2 * k, j) >> 6);
                                ASSERT_EQ(in.At(2, k, j), HostWord(host, 1, 2 * k + 1, j) >> 6);
                            }
                    // decoding, with reconstructed 10-bit luma in the host plane
                    for (int32_t r = 0; r < rows; ++r)
                        for (int32_t x = 0; x < width; ++x)
                            Put16(host.Row(0, r) + 2 * x, uint16_t(rng.Below(1024)));
                    // Random chroma is stored even for the luma-only variants, so a decoder that
                    // wrongly read it would not produce the constant 0x8000 expected below.
                    for (int32_t j = 0; j < crows; ++j)
                        for (int32_t k = 0; k < width / 2; ++k)
                            in.At(1, k, j) = uint16_t(rng.Below(1024)), in.At(2, k, j) = uint16_t(rng.Below(1024));
                    // These copies must be taken after the luma is stored and before FromInternal
                    // runs, because the conversion overwrites the very words that the expected
                    // values are computed from.
                    const std::vector<uint8_t> y1 = host.Bytes(0), c1 = host.Bytes(1);
                    it.fe->FromInternal(host.planes, width, rows, in.planes);
                    // The loop runs over the whole stride, so padding is checked as well: words
                    // inside the width must be shifted left by 6, and words after it must keep
                    // their old value.
                    for (int32_t r = 0; r < rows; ++r)
                        for (int32_t b = 0; b < host.planes[0].stride; b += 2) {
                            const uint16_t was = Get16(&y1[size_t(r) * host.planes[0].stride + b]);
                            ASSERT_EQ(Get16(host.Row(0, r) + b), b < 2 * width ? uint16_t(was << 6) : was);
                        }
                    for (int32_t j = 0; j < host.Rows(1); ++j)
                        for (int32_t w = 0; w < host.planes[1].stride / 2; ++w) {
                            const uint16_t was = Get16(&c1[size_t(j) * host.planes[1].stride + 2 * w]);
                            uint16_t expect = was;
                            // Word w belongs to internal plane 1 + w % 2 at sample w / 2, so word
                            // 5 is sample 2 of plane 2. Words outside this range keep the random
                            // value they had before.
                            if (j < crows && w < 2 * (width / 2))
                                expect = it.luma ? 0x8000 : uint16_t(in.At(1 + w % 2, w / 2, j) << 6);
                            ASSERT_EQ(HostWord(host, 1, w, j), expect) << width << " " << offset;
                        }
                    ASSERT_TRUE(host.Intact());
                }
}

TEST(Px1xFrontend, P010ConvertsHalfTheRowsOfChroma) {
    P010 fe;
    P010Luma luma;
    const int32_t width = 8;
    // The chroma row count is half the luma rows, rounded down: 28 rows write 14, 3 rows write 1,
    // and a single row writes none.
    for (auto [rows, expectRows] : {std::pair{28, 14}, {1, 0}, {3, 1}}) {
        HostFrame host(fe, width, 30, 0, 0, 0);
        Internal in(*fe.activeBackend, width, 30);
        // A sample of 1 becomes 0x40 in the host, which stands out from the 0 that unwritten rows
        // must still hold.
        for (int32_t j = 0; j < 15; ++j)
            for (int32_t k = 0; k < width / 2; ++k)
                in.At(1, k, j) = in.At(2, k, j) = 1;
        fe.FromInternal(host.planes, width, rows, in.planes);
        for (int32_t j = 0; j < 15; ++j)
            EXPECT_EQ(HostWord(host, 1, 0, j), j < expectRows ? 0x40 : 0) << rows;
        HostFrame grey(luma, width, 30, 0, 0, 0);
        luma.FromInternal(grey.planes, width, rows, in.planes);
        // Word 7 is the last of the four pairs in a row of width 8, so this also shows that the
        // grey fill reaches the row's end.
        for (int32_t j = 0; j < 15; ++j)
            EXPECT_EQ(HostWord(grey, 1, 7, j), j < expectRows ? 0x8000 : 0) << rows;
    }
}

// Native formats round trip bit-exactly through the band loop; P210 also
// through the 4:2:0 converters, with luma decoded straight into the host.
TEST(Px1xFrontend, RoundTripsThroughBands) {
    Rng rng(42);
    P210 p210;
    P210Luma p210l;
    P010 p010;
    P010Luma p010l;
    for (auto [fe, lumaOnly, vsub] : {std::tuple<const zl::ImgProcFrontend*, bool, int>{&p210, false, 1},
                                      {&p210l, true, 1}, {&p010, false, 2}, {&p010l, true, 2}})
        for (int32_t threads : {1, 8})
            for (auto [width, height, extra, offset] : {std::tuple{30, 60, 0, 0}, {126, 58, 12, 4}, {8, 28, 4, 8}}) {
                // The output starts as 0xE7 bytes, so a byte that the decoder should have left
                // alone can be told from one it wrote.
                HostFrame in(*fe, width, height, extra, offset), out(*fe, width, height, extra, offset, 0xE7);
                // Each sample is a 10-bit value shifted left by 6. With the low six bits at 0, the
                // round trip can be compared byte for byte.
                for (int32_t p = 0; p < 2; ++p)
                    for (int32_t r = 0; r < in.Rows(p); ++r)
                        for (int32_t b = 0; b + 1 < in.planes[p].stride; b += 2)
                            Put16(in.Row(p, r) + b, uint16_t(rng.Below(1024) << 6));
                BandDriver driver(threads);
                const zltest::CodedFrame coded = driver.Encode({fe}, in, width, height);
                driver.Decode({fe}, coded, out, width, height);
                for (int32_t r = 0; r < height; ++r) {
                    ASSERT_EQ(0, std::memcmp(out.Row(0, r), in.Row(0, r), 2 * width));
                    if (out.planes[0].stride > 2 * width) {
                        ASSERT_EQ(out.Row(0, r)[2 * width], 0xE7);
                    }
                }
                // Full variants must return the input chroma and luma-only ones 0x8000. Words past
                // the last pair must still hold the 0xE7 fill, which reads as 0xE7E7.
                for (int32_t j = 0; j < height / vsub; ++j)
                    for (int32_t w = 0; w < out.planes[1].stride / 2; ++w)
                        ASSERT_EQ(HostWord(out, 1, w, j),
                                  w >= 2 * (width / 2) ? 0xE7E7 : lumaOnly ? 0x8000 : HostWord(in, 1, w, j));
                ASSERT_TRUE(out.Intact());
            }

    zl::TImgProcConverter16_422_to_420<10> down;
    zl::TImgProcConverter16_420_to_422<10> up;
    const int32_t width = 20, height = 84;
    HostFrame in(p210, width, height, 4, 4), out(p210, width, height, 4, 4, 0xE7);
    // Halving the chroma rows discards detail, so random chroma could not be expected back
    // exactly. A flat picture of 512, stored as 0x8000, can.
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t r = 0; r < in.Rows(p); ++r)
            for (int32_t b = 0; b + 1 < in.planes[p].stride; b += 2)
                Put16(in.Row(p, r) + b, uint16_t(512 << 6));
    BandDriver driver(8);
    // The frontend comes first in both lists. Encoding adds the converter that halves the chroma
    // rows and decoding the one that doubles them, so the coded frame holds 42 chroma rows for 84
    // luma rows.
    const zltest::CodedFrame coded = driver.Encode({&p210, &down}, in, width, height);
    ASSERT_EQ(coded.rows[1], height / 2);
    driver.Decode({&p210, &up}, coded, out, width, height);
    for (int32_t r = 0; r < height; ++r) {
        ASSERT_EQ(0, std::memcmp(out.Row(0, r), in.Row(0, r), 2 * width));
        ASSERT_EQ(0, std::memcmp(out.Row(1, r), in.Row(1, r), 4 * (width / 2)));
    }
}

} // namespace
