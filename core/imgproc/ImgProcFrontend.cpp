#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Default layout: plane i starts 256 * i bytes past the first 1024-byte
// boundary at or after the end of the previous plane; rows 16-byte aligned.
void ImgProcFrontend::LayoutInternalPlanes(const PlaneRef[4], int32_t width, int32_t height, uint8_t* workBase,
                                           PlaneRef internalPlanes[4], bool, bool) const {
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = PlaneRef{};
    uintptr_t cursor = reinterpret_cast<uintptr_t>(workBase);
    for (int32_t i = 0; i < activeBackend->PlaneCount() && i < 4; ++i) {
        cursor = (cursor + 1023) & ~uintptr_t(1023);
        uint8_t* p = reinterpret_cast<uint8_t*>(cursor) + 256 * i;
        int64_t rowBytes = int64_t(activeBackend->PlaneWidth(i, width)) * activeBackend->BytesPerSample();
        int32_t stride = int32_t((rowBytes + 15) & ~int64_t(15));
        internalPlanes[i].data = p;
        internalPlanes[i].stride = stride;
        cursor = reinterpret_cast<uintptr_t>(p) + uintptr_t(activeBackend->PlaneRows(i, height)) * uintptr_t(stride);
    }
}

} // namespace zl
