/*
 * Instantiates the pixel-processing templates for each host layout and coded form as plain members
 * of one struct. Matrix and bit replication are chosen at run time but are template arguments, so
 * their variants exist side by side and a Get method picks one through the base class. The Set
 * templates gather the variants of one channel order, which lets one helper register all its
 * routes. Routes hold bare pointers to these members, so the struct must stay in place for as long
 * as the routes are used.
 */
#pragma once
// Every frontend and converter object the route table names, built once per
// engine and never replaced. Only the route table includes this header.
#include "coding/TImgProcBackend.h"
#include "imgproc/DecorrTags.h"
#include "imgproc/ImgProcConverter8.h"
#include "imgproc/TImgProcFrontend_Planar8.h"
#include "imgproc/TImgProcConverter16.h"
#include "imgproc/TImgProcConverter_400_to_4xx.h"
#include "imgproc/TImgProcConverter_4xx_to_400.h"
#include "imgproc/TImgProcFrontend_Packed8.h"
#include "imgproc/TImgProcFrontend48.h"
#include "imgproc/TImgProcFrontend64.h"
#include "imgproc/TImgProcFrontendFloat4.h"
#include "imgproc/TImgProcFrontend_Bayer_12_Packed.h"
#include "imgproc/TImgProcFrontend_GBRXP.h"
#include "imgproc/TImgProcFrontend_Px1x.h"
#include "imgproc/TImgProcFrontend_R210_R10K.h"
#include "imgproc/TImgProcFrontend_V210_V410.h"
#include "imgproc/TImgProcFrontend_YUVP.h"
#include "imgproc/TImgProcFrontend_YUY2_UYVY.h"
#include "engine/RouteTable.h"

namespace zl {

// The four matrix forms of one RGB <-> YUV frontend.
template <template <class> class F>
struct PerMatrix {
    F<Rec601_Full> m601Full;
    F<Rec601_Limited> m601Limited;
    F<Rec709_Full> m709Full;
    F<Rec709_Limited> m709Limited;
    ImgProcFrontend* Get(MatrixIndex m) {
        switch (m) {
        case MATRIX_601_FULL: return &m601Full;
        case MATRIX_601_LIMITED: return &m601Limited;
        case MATRIX_709_FULL: return &m709Full;
        // Any value outside the first three cases lands on limited-range Rec. 709, so Get does not
        // return null.
        default: return &m709Limited;
        }
    }
};

// The two forms of a 16-bit planar YUV frontend (low bits replicated or not).
template <int Planes, int HSub, int VSub, bool LumaOnly>
struct PerReplicate {
    TImgProcFrontend_YUVP<16, 10, Planes, HSub, VSub, LumaOnly, false> plain;
    TImgProcFrontend_YUVP<16, 10, Planes, HSub, VSub, LumaOnly, true> replicated;
    // The two members have unrelated types, so one is cast to the base class to give the
    // conditional a common type.
    ImgProcFrontend* Get(bool replicate) { return replicate ? static_cast<ImgProcFrontend*>(&replicated) : &plain; }
};


// The arguments are the byte positions of R, G, B and the unused byte within a pixel, as the
// members of ProcessingObjects show: xrgb is <1, 2, 3, 0>, with the unused byte first.
template <unsigned I0, unsigned I1, unsigned I2, unsigned I3>
struct Rgb32Set {
    // The aliases leave the matrix as the single open parameter, which is the template shape
    // PerMatrix takes. The leading 3 or 1 is the number of planes produced, so the fourth byte of
    // the pixel is not coded.
    template <class M> using Yuv3 = TImgProcFrontend32<3, Decorr4<I0, I1, I2, I3, DecorrAlgoRGBToYUV<M>>>;
    template <class M> using Yuv1 = TImgProcFrontend32<1, Decorr4<I0, I1, I2, I3, DecorrAlgoRGBToYUV<M>>>;
    // Needs one object only, because coding as RGB applies no YUV matrix.
    TImgProcFrontend32<3, Decorr4<I0, I1, I2, I3, DecorrAlgoRGB>> rgb;
    PerMatrix<Yuv3> yuv;
    PerMatrix<Yuv1> luma;
};

template <unsigned I0, unsigned I1, unsigned I2>
struct Rgb24Set {
    template <class M> using Yuv3 = TImgProcFrontend24<3, Decorr3<I0, I1, I2, DecorrAlgoRGBToYUV<M>>>;
    template <class M> using Yuv1 = TImgProcFrontend24<1, Decorr3<I0, I1, I2, DecorrAlgoRGBToYUV<M>>>;
    TImgProcFrontend24<3, Decorr3<I0, I1, I2, DecorrAlgoRGB>> rgb;
    PerMatrix<Yuv3> yuv;
    PerMatrix<Yuv1> luma;
};

// Here the fourth byte is coded as a plane of its own. There is no luma group because RGBA hosts
// are routed to RGBA and YUV444A alone.
template <unsigned I0, unsigned I1, unsigned I2, unsigned I3>
struct Rgba32Set {
    template <class M> using Yuva = TImgProcFrontend32<4, Decorr4<I0, I1, I2, I3, DecorrAlgoRGBToYUV<M>>>;
    TImgProcFrontend32<4, Decorr4<I0, I1, I2, I3, DecorrAlgoRGB>> rgba;
    PerMatrix<Yuva> yuva;
};

// The host pixels are YUV already, so no matrix is involved and one object per plane count is
// enough.
template <unsigned I0, unsigned I1, unsigned I2, unsigned I3>
struct Yuv32Set {
    TImgProcFrontend32<3, Decorr4<I0, I1, I2, I3, DecorrAlgoYUV>> yuv;
    TImgProcFrontend32<1, Decorr4<I0, I1, I2, I3, DecorrAlgoYUV>> luma;
};

// One object serves several routes: bgrx.yuv stands behind YUV444, YUV422 and YUV420, the last two
// with a converter after it. State set on an object is therefore seen by all the routes that share
// it.
struct ProcessingObjects {
    // packed 8-bit RGB and RGBA
    Rgb32Set<2, 1, 0, 3> bgrx;
    Rgb32Set<1, 2, 3, 0> xrgb;
    Rgb32Set<0, 1, 2, 3> rgbx;
    Rgb32Set<3, 2, 1, 0> xbgr;
    Rgb24Set<2, 1, 0> bgr;
    Rgb24Set<0, 1, 2> rgb;
    Rgba32Set<2, 1, 0, 3> bgra;
    Rgba32Set<1, 2, 3, 0> argb;
    Rgba32Set<0, 1, 2, 3> rgba;
    Rgba32Set<3, 2, 1, 0> abgr;

    // packed 8-bit YUV
    TImgProcFrontend32<4, Decorr4<1, 2, 3, 0, DecorrAlgoYUV>> ayuv;
    // For YUV the positions are those of Y, U, V and the fourth byte, so <1, 0, 2, 3> reads U, Y,
    // V, A in memory.
    TImgProcFrontend32<4, Decorr4<1, 0, 2, 3, DecorrAlgoYUV>> v408a;
    TImgProcFrontend32<4, Decorr4<2, 1, 0, 3, DecorrAlgoYUV>> vuya;
    Yuv32Set<2, 1, 0, 3> vuyx;
    Yuv32Set<1, 0, 2, 3> v408x;
    TImgProcFrontend24<3, Decorr3<1, 2, 0, DecorrAlgoYUV>> v308;
    TImgProcFrontend24<1, Decorr3<1, 2, 0, DecorrAlgoYUV>> v308Luma;
    // The first flag chooses between the YUY2 and UYVY byte orders, the second keeps luma alone.
    TImgProcFrontend_YUY2_UYVY<false, false> yuy2;
    TImgProcFrontend_YUY2_UYVY<false, true> yuy2Luma;
    TImgProcFrontend_YUY2_UYVY<true, false> uyvy;
    TImgProcFrontend_YUY2_UYVY<true, true> uyvyLuma;

    // planar 8-bit
    ImgProcFrontend_Y8 y8;
    // The planar 4:2:0 and 4:4:4 frontends have no luma-only twin. Their YUV400 routes use the
    // 4xx_to_400 converters below instead.
    ImgProcFrontend_I420 i420;
    ImgProcFrontend_YV12 yv12;
    ImgProcFrontend_I444 i444;
    ImgProcFrontend_YV24 yv24;

    // 10- and 16-bit YUV
    TImgProcFrontend_V410<false> v410;
    TImgProcFrontend_V410<true> v410Luma;
    TImgProcFrontend_V210<false> v210;
    TImgProcFrontend_V210<true> v210Luma;
    // After the bit depth come the horizontal and vertical chroma steps, 2 and 1 for 4:2:2 or 2
    // and 2 for 4:2:0, and then the luma-only flag.
    TImgProcFrontend_Px1x<10, 2, 1, false> p210;
    TImgProcFrontend_Px1x<10, 2, 1, true> p210Luma;
    TImgProcFrontend_Px1x<10, 2, 2, false> p010;
    TImgProcFrontend_Px1x<10, 2, 2, true> p010Luma;
    // Arguments are host bits, coded bits, host planes, the two chroma steps, luma only and
    // replication. Replication matters where 16-bit samples meet 10-bit coding, so the 10-bit
    // hosts have no PerReplicate pair.
    TImgProcFrontend_YUVP<10, 10, 3, 1, 1, false, false> yuv444p10;
    TImgProcFrontend_YUVP<10, 10, 3, 1, 1, true, false> yuv444p10Luma;
    TImgProcFrontend_YUVP<10, 10, 3, 2, 1, false, false> yuv422p10;
    TImgProcFrontend_YUVP<10, 10, 3, 2, 1, true, false> yuv422p10Luma;
    TImgProcFrontend_YUVP<10, 10, 3, 2, 2, false, false> yuv420p10;
    TImgProcFrontend_YUVP<10, 10, 3, 2, 2, true, false> yuv420p10Luma;
    // The host has a single plane already, so a separate luma variant would add nothing.
    TImgProcFrontend_YUVP<10, 10, 1, 1, 1, false, false> y16_10;
    PerReplicate<3, 1, 1, false> yuv444p16;
    PerReplicate<3, 1, 1, true> yuv444p16Luma;
    PerReplicate<3, 2, 1, false> yuv422p16;
    PerReplicate<3, 2, 1, true> yuv422p16Luma;
    PerReplicate<3, 2, 2, false> yuv420p16;
    PerReplicate<3, 2, 2, true> yuv420p16Luma;
    PerReplicate<1, 1, 1, false> y16;

    // high-bit-depth RGB
    TImgProcFrontend_R210_R10K<false, false> r210;
    TImgProcFrontend_R210_R10K<true, false> r10k;
    TImgProcFrontend_R210_R10K<false, true> r210le;
    TImgProcFrontend_R210_R10K<true, true> r10kle;
    // The first argument is the coded bit depth and the second selects the host layout: 10 for
    // b48r, 11 for rgb48 and 12 for bgr48. In <10, 10> the two tens are thus unrelated.
    TImgProcFrontend48<10, 10> b48r10;
    TImgProcFrontend48<12, 10> b48r12;
    TImgProcFrontend48<14, 10> b48r14;
    TImgProcFrontend48<10, 11> rgb48_10;
    TImgProcFrontend48<12, 11> rgb48_12;
    TImgProcFrontend48<14, 11> rgb48_14;
    TImgProcFrontend48<10, 12> bgr48_10;
    TImgProcFrontend48<12, 12> bgr48_12;
    TImgProcFrontend48<14, 12> bgr48_14;
    // Arguments are planes coded, coded bit depth and host layout. The 3-plane and 4-plane forms
    // share layout numbers, so b64x and b64a differ in whether the fourth component is coded.
    TImgProcFrontend64<3, 10, 1> b64x10;
    TImgProcFrontend64<3, 12, 1> b64x12;
    TImgProcFrontend64<3, 14, 1> b64x14;
    TImgProcFrontend64<3, 10, 2> rgbx64_10;
    TImgProcFrontend64<3, 12, 2> rgbx64_12;
    TImgProcFrontend64<3, 14, 2> rgbx64_14;
    TImgProcFrontend64<3, 10, 3> bgrx64_10;
    TImgProcFrontend64<3, 12, 3> bgrx64_12;
    TImgProcFrontend64<3, 14, 3> bgrx64_14;
    TImgProcFrontend64<4, 10, 1> b64a10;
    TImgProcFrontend64<4, 12, 1> b64a12;
    TImgProcFrontend64<4, 14, 1> b64a14;
    TImgProcFrontend64<4, 10, 2> rgba64_10;
    TImgProcFrontend64<4, 12, 2> rgba64_12;
    TImgProcFrontend64<4, 14, 2> rgba64_14;
    TImgProcFrontend64<4, 10, 3> bgra64_10;
    TImgProcFrontend64<4, 12, 3> bgra64_12;
    TImgProcFrontend64<4, 14, 3> bgra64_14;
    TImgProcFrontendFloat4<3, 10> bgrx32f10;
    TImgProcFrontendFloat4<3, 12> bgrx32f12;
    TImgProcFrontendFloat4<3, 14> bgrx32f14;
    TImgProcFrontendFloat4<4, 10> bgra32f10;
    TImgProcFrontendFloat4<4, 12> bgra32f12;
    TImgProcFrontendFloat4<4, 14> bgra32f14;
    TImgProcFrontend_GBRXP<10, 10, false> gbrp10;
    // Host depth comes first and coded depth second, so this one turns 12-bit samples into 10-bit
    // ones. The coded depth does not exceed the host depth in any of these.
    TImgProcFrontend_GBRXP<12, 10, false> gbrp12_10;
    TImgProcFrontend_GBRXP<12, 12, false> gbrp12;
    TImgProcFrontend_GBRXP<14, 10, false> gbrp14_10;
    TImgProcFrontend_GBRXP<14, 12, false> gbrp14_12;
    TImgProcFrontend_GBRXP<14, 14, false> gbrp14;
    TImgProcFrontend_GBRXP<16, 10, false> gbrp16_10;
    TImgProcFrontend_GBRXP<16, 12, false> gbrp16_12;
    TImgProcFrontend_GBRXP<16, 14, false> gbrp16_14;
    TImgProcFrontend_GBRXP<10, 10, true> gbrap10;
    TImgProcFrontend_GBRXP<12, 10, true> gbrap12_10;
    TImgProcFrontend_GBRXP<12, 12, true> gbrap12;
    TImgProcFrontend_GBRXP<14, 10, true> gbrap14_10;
    TImgProcFrontend_GBRXP<14, 12, true> gbrap14_12;
    TImgProcFrontend_GBRXP<14, 14, true> gbrap14;
    TImgProcFrontend_GBRXP<16, 10, true> gbrap16_10;
    TImgProcFrontend_GBRXP<16, 12, true> gbrap16_12;
    TImgProcFrontend_GBRXP<16, 14, true> gbrap16_14;

    // Bayer
    TImgProcFrontend_Bayer_12_Packed<111> bayerGbrg;
    TImgProcFrontend_Bayer_12_Packed<222> bayerGrbg;
    TImgProcFrontend_Bayer_12_Packed<333> bayerBggr;

    // chroma converters
    ImgProcConverter8<1, 1, 2, 1> c444to422;
    // The arguments are the horizontal and vertical chroma steps of the source, then those of the
    // destination. Each 8-bit converter here has its opposite below, so that a route can be
    // mirrored for decoding.
    ImgProcConverter8<1, 1, 2, 2> c444to420;
    ImgProcConverter8<2, 1, 2, 2> c422to420;
    ImgProcConverter8<2, 1, 1, 1> c422to444;
    ImgProcConverter8<2, 2, 1, 1> c420to444;
    ImgProcConverter8<2, 2, 2, 1> c420to422;
    // The 10-bit routes that convert go between 4:2:2 and 4:2:0; 10-bit 4:4:4 hosts are not routed
    // to subsampled formats.
    TImgProcConverter16_422_to_420<10> c16_422to420;
    TImgProcConverter16_420_to_422<10> c16_420to422;
    TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 1, 1> c444to400;
    TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 2, 2> c420to400;
    TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 1, 1> c400to444;
    TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 2, 2> c400to420;
};

} // namespace zl
