/*
 * Passes host plane descriptors through as the internal planes, so no samples are copied and the
 * work buffer stays unused. The V, U hosts differ only in having two descriptors exchanged.
 */
#include "imgproc/ImgProcFrontend_Planar8.h"

#include <utility>

namespace zl {

void ImgProcFrontend_PlanarCommon::LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t, int32_t, uint8_t*,
                                                        PlaneRef internalPlanes[4], bool, bool) const {
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = hostPlanes[i];
}

namespace {
// Internal plane 1 is U and plane 2 is V whatever order the host uses.
void CopySwappingChroma(const PlaneRef hostPlanes[4], PlaneRef internalPlanes[4]) {
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = hostPlanes[i];
    // Swapping whole descriptors keeps each pointer with its own stride. Only the internal array
    // changes, and the same exchange serves both encoding and decoding.
    std::swap(internalPlanes[1], internalPlanes[2]);
}
} // namespace

void ImgProcFrontend_YV12::LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t, int32_t, uint8_t*,
                                                PlaneRef internalPlanes[4], bool, bool) const {
    CopySwappingChroma(hostPlanes, internalPlanes);
}

void ImgProcFrontend_YV24::LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t, int32_t, uint8_t*,
                                                PlaneRef internalPlanes[4], bool, bool) const {
    CopySwappingChroma(hostPlanes, internalPlanes);
}

} // namespace zl
