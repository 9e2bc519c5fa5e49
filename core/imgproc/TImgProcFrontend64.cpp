/*
 * Converts packed 64-bit RGB(A) rows to and from coded planes with kernels fixed at compile time
 * by plane count, depth and layout. One choice is left to run time: bit 0 of use16UMax32768 picks
 * between two kernel instances. Both directions read that member, so it must hold the same value
 * for encoding and decoding if the kernels are to match.
 */
#include "imgproc/TImgProcFrontend64.h"

#include "imgproc/WideRgbKernels.h"

namespace zl {

namespace {
// bit 0: host samples limited to 0..32768
inline bool Max32768(int32_t use) { return (use & 1) != 0; }
} // namespace

template <int Planes, int Bits, int Layout>
void TImgProcFrontend64<Planes, Bits, Layout>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                          int32_t rows, const PlaneRef internalPlanes[4]) const {
    using L = typename wide::Layout64<Layout>::Tag;
    // Both arms have the same signature, so one function pointer holds either and the flag is
    // tested once per call.
    const auto split = Max32768(this->use16UMax32768) ? wide::Wide64ToInternal<Planes, Bits, L, true>
                                                      : wide::Wide64ToInternal<Planes, Bits, L, false>;
    if (rows > 0 && width > 0)
        split(hostPlanes, width, rows, internalPlanes);
}

template <int Planes, int Bits, int Layout>
void TImgProcFrontend64<Planes, Bits, Layout>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                            int32_t rows, const PlaneRef internalPlanes[4]) const {
    using L = typename wide::Layout64<Layout>::Tag;
    const auto join = Max32768(this->use16UMax32768) ? wide::Wide64FromInternal<Planes, Bits, L, true>
                                                     : wide::Wide64FromInternal<Planes, Bits, L, false>;
    if (rows > 0 && width > 0)
        join(hostPlanes, width, rows, internalPlanes);
}

#define ZL_FRONTEND64_DEFINE(p, b, l) template class TImgProcFrontend64<p, b, l>;
ZL_FRONTEND64_INSTANCES(ZL_FRONTEND64_DEFINE)
#undef ZL_FRONTEND64_DEFINE

} // namespace zl
