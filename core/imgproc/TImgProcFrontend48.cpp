/*
 * Converts packed 48-bit RGB rows to and from difference planes by handing them to kernels chosen
 * at compile time from bit depth and layout tag, after turning away empty or negative sizes.
 */
#include "imgproc/TImgProcFrontend48.h"

#include "imgproc/WideRgbKernels.h"

namespace zl {

template <int Bits, int Layout>
void TImgProcFrontend48<Bits, Layout>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                  const PlaneRef internalPlanes[4]) const {
    if (rows <= 0 || width <= 0)
        return;
    wide::Wide48ToInternal<Bits, typename wide::Layout48<Layout>::Tag>(hostPlanes, width, rows, internalPlanes);
}

template <int Bits, int Layout>
void TImgProcFrontend48<Bits, Layout>::FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                    const PlaneRef internalPlanes[4]) const {
    if (rows <= 0 || width <= 0)
        return;
    wide::Wide48FromInternal<Bits, typename wide::Layout48<Layout>::Tag>(hostPlanes, width, rows, internalPlanes);
}

// Expands the same list as the header's extern declarations, so a combination added there gets its
// body here.
#define ZL_FRONTEND48_DEFINE(b, l) template class TImgProcFrontend48<b, l>;
ZL_FRONTEND48_INSTANCES(ZL_FRONTEND48_DEFINE)
#undef ZL_FRONTEND48_DEFINE

} // namespace zl
