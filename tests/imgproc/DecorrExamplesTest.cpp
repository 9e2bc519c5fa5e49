// Worked pixel examples of the packed 8-bit colour rules, run through the
// frontends both pixel by pixel and through their row kernels.
#include <gtest/gtest.h>

#include <array>
#include <vector>
#include "imgproc/PackedCases.h"
#include "imgproc/PackedExamples.h"

namespace zltest::packed {
namespace {

using Px = std::array<int, 4>;

// (R, G, B) -> (Y, Cb, Cr) per matrix, index as kMatrices.
struct Forward {
    // Index 0 is Rec601_Full, 1 Rec709_Full, 2 Rec601_Limited and 3 Rec709_Limited. The tests
    // select rows by comparing this with layout.matrix, so the order of the rows does not matter.
    int matrix;
    // The tables give three of the four ints, so the last one is zero, and the tests do not read
    // it. kInverse reuses the type with the roles swapped: there rgb holds the Y, Cb, Cr input and
    // yuv the expected R, G, B.
    Px rgb, yuv;
};
// Red at full range Rec601 has Y = 0.299 * 255 = 76.2, stored as 76, and Cr = 128 + 0.5 * 255 =
// 255.5, which ends at 255. At limited range black is 16 and white 235, so the same red has Y = 16
// + 0.299 * 219 = 81.48, stored as 81. Chroma can sit one away from plain rounding: full range
// Rec601 green has Cr 22 where the formula gives 21.2, so a new row can't be filled in from the
// real-valued formula alone.
const Forward kForward[] = {
    // Rec601_Full
    {0, {0, 0, 0}, {0, 128, 128}}, {0, {255, 255, 255}, {255, 128, 128}}, {0, {128, 128, 128}, {128, 128, 128}},
    {0, {255, 0, 0}, {76, 85, 255}}, {0, {0, 255, 0}, {150, 44, 22}}, {0, {0, 0, 255}, {29, 255, 107}},
    {0, {255, 255, 0}, {226, 1, 149}}, {0, {0, 255, 255}, {179, 171, 1}}, {0, {255, 0, 255}, {105, 212, 234}},
    {0, {0, 2, 0}, {1, 127, 127}}, {0, {10, 20, 30}, {18, 135, 122}}, {0, {200, 100, 50}, {124, 86, 182}},
    {0, {10, 0, 0}, {3, 126, 133}},
    // Rec709_Full
    {1, {0, 0, 0}, {0, 128, 128}}, {1, {255, 255, 255}, {255, 128, 128}}, {1, {255, 0, 0}, {54, 99, 255}},
    {1, {0, 255, 0}, {182, 30, 13}}, {1, {0, 0, 255}, {18, 255, 116}}, {1, {255, 255, 0}, {237, 1, 140}},
    {1, {0, 255, 255}, {201, 157, 1}}, {1, {255, 0, 255}, {73, 226, 243}}, {1, {0, 2, 0}, {1, 127, 127}},
    {1, {10, 0, 0}, {2, 127, 133}},
    // Rec601_Limited
    {2, {0, 0, 0}, {16, 128, 128}}, {2, {255, 255, 255}, {235, 128, 128}}, {2, {128, 128, 128}, {126, 128, 128}},
    {2, {64, 64, 64}, {71, 128, 128}}, {2, {200, 200, 200}, {188, 128, 128}}, {2, {124, 124, 124}, {123, 128, 128}},
    {2, {209, 209, 209}, {196, 128, 128}}, {2, {255, 0, 0}, {81, 90, 240}}, {2, {0, 255, 0}, {145, 54, 34}},
    {2, {0, 0, 255}, {41, 240, 110}}, {2, {255, 255, 0}, {210, 16, 146}}, {2, {0, 255, 255}, {170, 166, 16}},
    {2, {255, 0, 255}, {106, 202, 222}}, {2, {0, 2, 0}, {17, 127, 127}}, {2, {10, 0, 0}, {19, 127, 132}},
    // Rec709_Limited
    {3, {0, 0, 0}, {16, 128, 128}}, {3, {255, 255, 255}, {235, 128, 128}}, {3, {128, 128, 128}, {126, 128, 128}},
    {3, {255, 0, 0}, {63, 102, 240}}, {3, {0, 255, 0}, {173, 42, 26}}, {3, {0, 0, 255}, {32, 240, 118}},
    {3, {255, 255, 0}, {219, 16, 138}}, {3, {0, 255, 255}, {188, 154, 16}}, {3, {255, 0, 255}, {78, 214, 230}},
    {3, {0, 2, 0}, {17, 127, 127}}, {3, {10, 0, 0}, {18, 127, 132}},
};

// (Y, Cb, Cr) -> (R, G, B) per matrix.
const Forward kInverse[] = {
    {0, {0, 0, 0}, {0, 136, 0}}, {0, {255, 255, 255}, {255, 120, 255}}, {0, {128, 0, 255}, {255, 81, 0}},
    {0, {81, 90, 240}, {239, 14, 13}}, {0, {128, 255, 0}, {0, 176, 255}}, {0, {0, 16, 85}, {0, 70, 0}},
    {0, {128, 128, 128}, {128, 128, 128}}, {1, {0, 0, 0}, {0, 84, 0}}, {1, {81, 90, 240}, {255, 36, 10}},
    {1, {255, 255, 255}, {255, 171, 255}}, {1, {128, 128, 128}, {128, 128, 128}}, {2, {81, 90, 240}, {254, 0, 0}},
    {2, {16, 128, 128}, {0, 0, 0}}, {2, {235, 128, 128}, {255, 255, 255}}, {2, {0, 0, 0}, {0, 136, 0}},
    {2, {255, 255, 255}, {255, 125, 255}}, {2, {128, 128, 128}, {130, 130, 130}}, {3, {128, 255, 0}, {0, 172, 255}},
    {3, {0, 0, 0}, {0, 77, 0}}, {3, {255, 255, 255}, {255, 184, 255}}, {3, {128, 128, 128}, {130, 130, 130}},
};

// Every matrix instance codes the colour the same way, whatever its byte
// order and plane count (one-plane instances give the Y of the three-plane ones).
TEST(DecorrExamples, RgbToYuv) {
    // Cases of the other algorithms are passed over because these tables hold matrix results; the
    // lossless RGB and packed YUV layouts have their own tests below.
    for (const PackedCase& c : AllPackedCases()) {
        if (c.layout.algo != Algo::Matrix)
            continue;
        for (const Forward& f : kForward) {
            if (f.matrix != c.layout.matrix)
                continue;
            // The fourth component goes through both extremes against the same expected samples,
            // so a filler or alpha byte that leaked into Y, Cb or Cr would show up as a mismatch.
            for (int x : {0, 255}) {
                const Px got = EncodeExample(c, HostPixel(c.layout, {f.rgb[0], f.rgb[1], f.rgb[2], x}));
                // One-plane cases compare Y alone. The cap at 3 leaves out the alpha plane of
                // four-plane cases, for which the table has no value.
                for (int k = 0; k < std::min(c.layout.planes, 3); ++k)
                    EXPECT_EQ(got[k], f.yuv[k]) << c.name << " colour " << f.rgb[0] << "," << f.rgb[1] << ","
                                                << f.rgb[2] << " plane " << k;
            }
        }
    }
}

// Decodes the kInverse samples, many of which no real colour produces, to pin down the clamping.
// Full range Rec601 with Y 128, Cb 0, Cr 255 gives R = 128 + 1.402 * 127 = 306, clamped to 255,
// and B = 128 - 1.772 * 128 = -99, clamped to 0.
TEST(DecorrExamples, YuvToRgb) {
    for (const PackedCase& c : AllPackedCases()) {
        // One-plane cases carry no chroma, so they can't reproduce these colours; LumaToGrey
        // covers them.
        if (c.layout.algo != Algo::Matrix || c.layout.planes < 3)
            continue;
        for (const Forward& f : kInverse) {
            if (f.matrix != c.layout.matrix)
                continue;
            // The fourth sample is 77 for every case. With four planes it is alpha and must come
            // back as 77; with three planes it must be ignored and the filler byte written as 255.
            const Px want = HostPixel(c.layout, {f.yuv[0], f.yuv[1], f.yuv[2], c.layout.planes == 4 ? 77 : 255});
            EXPECT_EQ(DecodeExample(c, {f.rgb[0], f.rgb[1], f.rgb[2], 77}), want)
                << c.name << " samples " << f.rgb[0] << "," << f.rgb[1] << "," << f.rgb[2];
        }
    }
}

// Luma alone decodes to grey: a copy at full range, expanded at limited range.
TEST(DecorrExamples, LumaToGrey) {
    // Pairs of luma and expected grey. The expansion is (Y - 16) * 255 / 219: 17 gives 1.16, so 1,
    // and 126 gives 128.1, so 128. Luma below 16 clamps to 0 and luma above 235 clamps to 255,
    // which the entries for 0 and 255 check.
    const std::pair<int, int> limited[] = {{0, 0}, {16, 0}, {17, 1}, {126, 128}, {128, 130}, {234, 254},
                                           {235, 255}, {255, 255}};
    for (const PackedCase& c : AllPackedCases()) {
        if (c.layout.algo != Algo::Matrix || c.layout.planes != 1)
            continue;
        // Matrices 0 and 1 are the full range pair, 2 and 3 the limited pair. This relies on the
        // index order used by the tables above.
        const bool full = c.layout.matrix < 2;
        // Full range checks all 256 luma values as a plain copy, while limited range checks just
        // those listed in the table.
        for (int y = 0; y < 256; ++y) {
            int v = y;
            if (!full) {
                // -1 can't be a grey value, so it marks a luma without a table entry, and the loop
                // then moves on to the next one.
                v = -1;
                for (auto [in, out] : limited)
                    if (in == y)
                        v = out;
                if (v < 0)
                    continue;
            }
            // The three samples after Y are zero. If a one-plane decoder used them as chroma, the
            // result would be tinted instead of grey.
            EXPECT_EQ(DecodeExample(c, {y, 0, 0, 0}), HostPixel(c.layout, {v, v, v, 255})) << c.name << " Y " << y;
        }
    }
}

// Plane 0 is B - G, plane 1 is G and plane 2 is R - G, with the differences taken modulo 256 and
// no offset added. For (10, 20, 30) that is 30 - 20 = 10, then 20, then 10 - 20 = -10, stored as
// 246. Decoding adds G back modulo 256: 246 + 20 = 266, which wraps to 10.
TEST(DecorrExamples, LosslessRgb) {
    struct Case {
        // The rows include the largest wrap, 0 - 255 stored as 1, a grey whose differences are
        // both 0, and one where a single difference wraps: 44 - 200 = -156, stored as 100.
        Px rgb, planes;
    } const cases[] = {{{0, 1, 0}, {255, 1, 255}}, {{10, 20, 30}, {10, 20, 246}}, {{0, 255, 0}, {1, 255, 1}},
                       {{77, 77, 77}, {0, 77, 0}},  {{44, 200, 200}, {0, 200, 100}}};
    for (const PackedCase& c : AllPackedCases()) {
        if (c.layout.algo != Algo::RGB || c.layout.planes != 3)
            continue;
        for (const Case& e : cases) {
            // The filler value 9 must not reach any plane, and the slot of the absent fourth plane
            // is expected to stay 0.
            EXPECT_EQ(EncodeExample(c, HostPixel(c.layout, {e.rgb[0], e.rgb[1], e.rgb[2], 9})),
                      (Px{e.planes[0], e.planes[1], e.planes[2], 0}))
                << c.name;
            // The filler does not survive the trip: 9 went in, but decoding writes 255.
            EXPECT_EQ(DecodeExample(c, e.planes), HostPixel(c.layout, {e.rgb[0], e.rgb[1], e.rgb[2], 255})) << c.name;
        }
        // every value of planes 0 and 2 decodes without clamping
        EXPECT_EQ(DecodeExample(c, {255, 1, 255, 0}), HostPixel(c.layout, {0, 1, 0, 255})) << c.name;
    }
}

// Packed YUV needs no arithmetic, just a reordering of bytes into the planes Y, U, V. Each layout
// is checked with distinct values, so two swapped components can't cancel out.
TEST(DecorrExamples, PackedYuv) {
    // V308 bytes V 16, Y 235, U 240
    EXPECT_EQ(EncodeExample(FindPackedCase("V308_3_YUV"), {16, 235, 240, 0}), (Px{235, 240, 16, 0}));
    // With one plane just the Y byte is kept; U 240 and V 16 are dropped, and the unused slots
    // stay 0.
    EXPECT_EQ(EncodeExample(FindPackedCase("V308_1_YUV"), {16, 235, 240, 0}), (Px{235, 0, 0, 0}));
    // The dropped chroma returns as neutral 128. A V308 pixel has three bytes, so the fourth slot
    // stays 0 here, unlike the 255 of the four-byte layouts below.
    EXPECT_EQ(DecodeExample(FindPackedCase("V308_1_YUV"), {235, 0, 0, 0}), (Px{128, 235, 128, 0}));
    EXPECT_EQ(DecodeExample(FindPackedCase("V308_3_YUV"), {235, 240, 16, 0}), (Px{16, 235, 240, 0}));
    // one plane: neutral chroma and 255 in the fourth byte
    EXPECT_EQ(DecodeExample(FindPackedCase("V408X_1_YUV"), {77, 0, 0, 0}), (Px{128, 77, 128, 255}));
    EXPECT_EQ(DecodeExample(FindPackedCase("VUYX_1_YUV"), {77, 0, 0, 0}), (Px{128, 128, 77, 255}));
    // three planes
    EXPECT_EQ(DecodeExample(FindPackedCase("VUYX_3_YUV"), {1, 2, 3, 0}), (Px{3, 2, 1, 255}));
    // V408X stores U, Y, V and a filler byte, so samples Y 1, U 2, V 3 are written as 2, 1, 3,
    // 255.
    EXPECT_EQ(DecodeExample(FindPackedCase("V408X_3_YUV"), {1, 2, 3, 0}), (Px{2, 1, 3, 255}));
    EXPECT_EQ(EncodeExample(FindPackedCase("V408X_3_YUV"), {0x10, 0x20, 0x30, 0x40}), (Px{0x20, 0x10, 0x30, 0}));
    // VUYX stores V first, so byte 2 (0x30) is Y and byte 0 (0x10) is V. The filler 0x40 goes
    // nowhere.
    EXPECT_EQ(EncodeExample(FindPackedCase("VUYX_3_YUV"), {0x10, 0x20, 0x30, 0x40}), (Px{0x30, 0x20, 0x10, 0}));
}

// The same colour in every byte order codes to the same samples.
TEST(DecorrExamples, ByteOrdersAgree) {
    // One colour, R 10, G 20, B 30, is written out by hand as memory bytes for each layout.
    // HostPixel is not used, so a mistake in it can't hide a mistake in a byte order.
    EXPECT_EQ(EncodeExample(FindPackedCase("RGB_3_RGB"), {10, 20, 30, 0}), (Px{10, 20, 246, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("BGR_3_RGB"), {30, 20, 10, 0}), (Px{10, 20, 246, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("RGBX_3_RGB"), {10, 20, 30, 99}), (Px{10, 20, 246, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("BGRX_3_RGB"), {30, 20, 10, 99}), (Px{10, 20, 246, 0}));
    // The filler comes first in this order, which moves each colour byte up by one; its value 99
    // must not affect the result.
    EXPECT_EQ(EncodeExample(FindPackedCase("XRGB_3_RGB"), {99, 10, 20, 30}), (Px{10, 20, 246, 0}));
    EXPECT_EQ(DecodeExample(FindPackedCase("XRGB_3_RGB"), {10, 20, 246, 0}), (Px{255, 10, 20, 30}));
    EXPECT_EQ(DecodeExample(FindPackedCase("BGRX_3_RGB"), {10, 20, 246, 0}), (Px{30, 20, 10, 255}));
}

// RGB decorrelation with alpha: plane 3 is the alpha byte, unchanged.
TEST(DecorrExamples, LosslessRgbWithAlpha) {
    // The differences follow the three-plane rule: B 5 with G 20 gives -15, stored as 241, and R
    // 10 gives -10, stored as 246. The alpha values include 0 and 255, and alpha takes no part in
    // the subtraction.
    struct Case {
        Px rgba, planes;
    } const cases[] = {{{10, 20, 5, 255}, {241, 20, 246, 255}},
                       {{0, 255, 0, 128}, {1, 255, 1, 128}},
                       {{50, 100, 200, 7}, {100, 100, 206, 7}},
                       {{77, 77, 77, 0}, {0, 77, 0, 0}}};
    for (const char* name : {"RGBA_4_RGB", "ARGB_4_RGB", "BGRA_4_RGB", "ABGR_4_RGB"}) {
        const PackedCase& c = FindPackedCase(name);
        for (const Case& e : cases) {
            // rgba is listed as R, G, B, A and is put into the byte order of the layout, so the
            // four orders share one table of expected planes.
            const Px host = HostPixel(c.layout, e.rgba);
            EXPECT_EQ(EncodeExample(c, host), e.planes) << name;
            EXPECT_EQ(DecodeExample(c, e.planes), host) << name;
        }
    }
    // the same colour as memory bytes of each order
    EXPECT_EQ(EncodeExample(FindPackedCase("RGBA_4_RGB"), {50, 100, 200, 7}), (Px{100, 100, 206, 7}));
    // Alpha 7 leads, then R 50, G 100, B 200: B - G = 100 and R - G = -50, stored as 206.
    EXPECT_EQ(EncodeExample(FindPackedCase("ARGB_4_RGB"), {7, 50, 100, 200}), (Px{100, 100, 206, 7}));
    EXPECT_EQ(EncodeExample(FindPackedCase("BGRA_4_RGB"), {200, 100, 50, 7}), (Px{100, 100, 206, 7}));
    EXPECT_EQ(EncodeExample(FindPackedCase("ABGR_4_RGB"), {7, 200, 100, 50}), (Px{100, 100, 206, 7}));
}

TEST(DecorrExamples, PackedYuvWithAlpha) {
    // Four different bytes make the expected planes show which byte went where.
    const Px bytes = {0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(EncodeExample(FindPackedCase("V408A_4_YUV"), bytes), (Px{0x20, 0x10, 0x30, 0x40}));
    // AYUV has alpha in front, so byte 0 (0x10) lands in plane 3 and the other three move down by
    // one.
    EXPECT_EQ(EncodeExample(FindPackedCase("AYUV_4_YUV"), bytes), (Px{0x20, 0x30, 0x40, 0x10}));
    EXPECT_EQ(EncodeExample(FindPackedCase("VUYA_4_YUV"), bytes), (Px{0x30, 0x20, 0x10, 0x40}));
    for (const char* name : {"V408A_4_YUV", "AYUV_4_YUV", "VUYA_4_YUV"}) {
        const PackedCase& c = FindPackedCase(name);
        // Encoding is a permutation of the bytes, so decoding must give back the exact input, with
        // no rounding loss.
        EXPECT_EQ(DecodeExample(c, EncodeExample(c, bytes)), bytes) << name;
        // no offset and no clamping, alpha and chroma at both ends
        for (Px px : {Px{0, 255, 0, 255}, Px{255, 0, 255, 0}})
            EXPECT_EQ(DecodeExample(c, EncodeExample(c, px)), px) << name;
    }
}

TEST(DecorrExamples, RgbToYuvWithAlpha) {
    // bytes 255, 0, 0, 77: red with alpha 77 as RGBA, blue-ish with alpha 255 as ARGB, ...
    const Px bytes = {255, 0, 0, 77};
    // m runs in the order of the matrix indices. The other byte orders are compared with RGBA
    // under the same matrix, so these checks need no expected numbers of their own.
    for (int m = 0; m < 4; ++m) {
        const std::string s = std::string("_4_") + (m == 0 ? "601F" : m == 1 ? "709F" : m == 2 ? "601L" : "709L");
        const PackedCase& rgba = FindPackedCase("RGBA" + s);
        EXPECT_EQ(EncodeExample(rgba, bytes)[3], 77);
        // As ARGB the bytes read A 255, R 0, G 0, B 77, which in RGBA order is {0, 0, 77, 255}.
        // The next two lines reorder the bytes for BGRA and ABGR in the same way.
        EXPECT_EQ(EncodeExample(FindPackedCase("ARGB" + s), bytes), EncodeExample(rgba, {0, 0, 77, 255}));
        EXPECT_EQ(EncodeExample(FindPackedCase("BGRA" + s), bytes), EncodeExample(rgba, {0, 0, 255, 77}));
        EXPECT_EQ(EncodeExample(FindPackedCase("ABGR" + s), bytes), EncodeExample(rgba, {77, 0, 0, 255}));
    }
    // An absolute value anchors the comparisons above, which would also hold if all orders were
    // wrong alike. The samples are those of red in kForward.
    EXPECT_EQ(EncodeExample(FindPackedCase("RGBA_4_601F"), bytes), (Px{76, 85, 255, 77}));
    // alpha reaches the host byte unchanged: byte 3 for RGBA and BGRA, byte 0 for ARGB and ABGR
    for (const char* name : {"RGBA_4_709L", "BGRA_4_601F", "ARGB_4_709F", "ABGR_4_601L"}) {
        const PackedCase& c = FindPackedCase(name);
        // pos maps a component to its byte in the host pixel, in the order R, G, B, A, so index 3
        // is alpha.
        const int alphaByte = c.layout.pos[3];
        // Every alpha value is tried in both directions, since scaling alpha to limited range, for
        // example, would alter just some of them.
        for (int a = 0; a < 256; ++a) {
            EXPECT_EQ(DecodeExample(c, {128, 128, 128, a})[alphaByte], a) << name;
            EXPECT_EQ(EncodeExample(c, HostPixel(c.layout, {9, 99, 199, a}))[3], a) << name;
        }
    }
}

// Forward then inverse with the same set.
TEST(DecorrExamples, RgbThroughYuvAndBack) {
    for (const PackedCase& c : AllPackedCases()) {
        if (c.layout.algo != Algo::Matrix || c.layout.planes < 3)
            continue;
        // Encodes and decodes one colour, then uses pos to read R, G, B back out of the host
        // order. The fourth slot is set to 0 because it differs between cases: 200 comes back with
        // four planes, 255 with three.
        auto roundTrip = [&](Px rgb) {
            const Px host = HostPixel(c.layout, {rgb[0], rgb[1], rgb[2], 200});
            const Px back = DecodeExample(c, EncodeExample(c, host));
            return Px{back[c.layout.pos[0]], back[c.layout.pos[1]], back[c.layout.pos[2]], 0};
        };
        // Greys have chroma 128 and must return exactly, at limited range too: 128 becomes Y 126
        // and expands to 128.1, so 128 again.
        for (Px grey : {Px{0, 0, 0, 0}, Px{255, 255, 255, 0}, Px{128, 128, 128, 0}})
            EXPECT_EQ(roundTrip(grey), grey) << c.name;
        // Limited range can lose a step. Red codes to (81, 90, 240), and R = 1.164 * 65 + 1.596 *
        // 112 = 254.4 decodes to 254.
        if (c.layout.matrix == 2) {
            EXPECT_EQ(roundTrip({255, 0, 0, 0}), (Px{254, 0, 0, 0})) << c.name;
        }
        // Green codes to (150, 44, 22). R = 150 - 1.402 * 106 = 1.4 and B = 150 - 1.772 * 84 =
        // 1.2, so both come back as 1 instead of 0.
        if (c.layout.matrix == 0) {
            EXPECT_EQ(roundTrip({0, 255, 0, 0}), (Px{1, 255, 1, 0})) << c.name;
        }
    }
}

// XBGR: byte 0 is never read and decodes as 255.
TEST(DecorrExamples, ReversedOrder) {
    const PackedCase& rgb = FindPackedCase("XBGR_3_RGB");
    // The bytes are filler, B 10, G 200, R 30: B - G = -190, stored as 66, and R - G = -170,
    // stored as 86. The next line changes just the filler and expects the same samples.
    EXPECT_EQ(EncodeExample(rgb, {7, 10, 200, 30}), (Px{66, 200, 86, 0}));
    EXPECT_EQ(EncodeExample(rgb, {250, 10, 200, 30}), (Px{66, 200, 86, 0}));
    EXPECT_EQ(DecodeExample(rgb, {66, 200, 86, 0}), (Px{255, 10, 200, 30}));
    for (const char* name : {"XBGR_3_601L", "XBGR_3_709L"}) {
        // Limited range black and white must reach exactly 0 and 255 in the colour bytes, while
        // byte 0 is 255 in both cases.
        EXPECT_EQ(DecodeExample(FindPackedCase(name), {16, 128, 128, 0}), (Px{255, 0, 0, 0})) << name;
        EXPECT_EQ(DecodeExample(FindPackedCase(name), {235, 128, 128, 0}), (Px{255, 255, 255, 255})) << name;
    }
    // All-zero samples decode to R 0, G 136, B 0 as in kInverse; G sits in byte 2 here.
    EXPECT_EQ(DecodeExample(FindPackedCase("XBGR_3_601F"), {0, 0, 0, 0}), (Px{255, 0, 136, 0}));
    // Byte 3 is R, so these four lines code pure red and must match the red rows of kForward for
    // each matrix.
    EXPECT_EQ(EncodeExample(FindPackedCase("XBGR_3_601F"), {0, 0, 0, 255}), (Px{76, 85, 255, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("XBGR_3_709F"), {0, 0, 0, 255}), (Px{54, 99, 255, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("XBGR_3_601L"), {0, 0, 0, 255}), (Px{81, 90, 240, 0}));
    EXPECT_EQ(EncodeExample(FindPackedCase("XBGR_3_709L"), {0, 0, 0, 255}), (Px{63, 102, 240, 0}));
}

} // namespace
} // namespace zltest::packed
