#include "imgproc/TImgProcFrontend64.h"

#include "imgproc/WideRgbKernels.h"

namespace zl {

template <int Planes, int Bits, int Layout>
void TImgProcFrontend64<Planes, Bits, Layout>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                          int32_t rows, const PlaneRef internalPlanes[4]) const {
    using L = typename wide::Layout64<Layout>::Tag;
    const bool max32768 = (this->use16UMax32768 & 1) != 0;
    if (rows <= 0 || width <= 0)
        return;
    if (max32768)
        wide::Wide64ToInternal<Planes, Bits, L, true>(hostPlanes, width, rows, internalPlanes);
    else
        wide::Wide64ToInternal<Planes, Bits, L, false>(hostPlanes, width, rows, internalPlanes);
}

template <int Planes, int Bits, int Layout>
void TImgProcFrontend64<Planes, Bits, Layout>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                            int32_t rows, const PlaneRef internalPlanes[4]) const {
    using L = typename wide::Layout64<Layout>::Tag;
    const bool max32768 = (this->use16UMax32768 & 1) != 0;
    if (rows <= 0 || width <= 0)
        return;
    if (max32768)
        wide::Wide64FromInternal<Planes, Bits, L, true>(hostPlanes, width, rows, internalPlanes);
    else
        wide::Wide64FromInternal<Planes, Bits, L, false>(hostPlanes, width, rows, internalPlanes);
}

template class TImgProcFrontend64<3, 10, 1>;
template class TImgProcFrontend64<3, 10, 2>;
template class TImgProcFrontend64<3, 10, 3>;
template class TImgProcFrontend64<3, 12, 1>;
template class TImgProcFrontend64<3, 12, 2>;
template class TImgProcFrontend64<3, 12, 3>;
template class TImgProcFrontend64<3, 14, 1>;
template class TImgProcFrontend64<3, 14, 2>;
template class TImgProcFrontend64<3, 14, 3>;
template class TImgProcFrontend64<4, 10, 1>;
template class TImgProcFrontend64<4, 10, 2>;
template class TImgProcFrontend64<4, 10, 3>;
template class TImgProcFrontend64<4, 12, 1>;
template class TImgProcFrontend64<4, 12, 2>;
template class TImgProcFrontend64<4, 12, 3>;
template class TImgProcFrontend64<4, 14, 1>;
template class TImgProcFrontend64<4, 14, 2>;
template class TImgProcFrontend64<4, 14, 3>;

} // namespace zl
