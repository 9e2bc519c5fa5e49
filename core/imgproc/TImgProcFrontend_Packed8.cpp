#include "imgproc/TImgProcFrontend_Packed8.h"
#include <type_traits>
#include "engine/LogMessage.h"
#include "imgproc/DecorrSplitKernel.h"
#include "imgproc/PackedRowWalk8.h"
#include "imgproc/UndecorrJoinKernel.h"

namespace zl {

namespace packed8 {

namespace {
inline uintptr_t RoundUp1024(uintptr_t v) { return (v + 1023) & ~uintptr_t(1023); }
inline int32_t Residue16(int64_t v) { return int32_t(((v % 16) + 16) % 16); }

// Planes 0..count-1 of one pitch, each starting q bytes before a 1024-byte
// boundary plus 256 per plane, each after the one before.
void PlacePlanes(uint8_t* workBase, int32_t q, int64_t pitch, int32_t height, int count, PlaneRef internalPlanes[4]) {
    const uintptr_t planeBytes = uintptr_t(int64_t(height) * pitch);
    uintptr_t start = RoundUp1024(reinterpret_cast<uintptr_t>(workBase) + q) - q;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            start = RoundUp1024(start + planeBytes + q) - q + 256 * k;
        internalPlanes[k].data = reinterpret_cast<uint8_t*>(start);
        internalPlanes[k].stride = int32_t(pitch);
    }
}
} // namespace

void LayoutPlanes24(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                    PlaneRef internalPlanes[4], bool flip) {
    const int32_t p = hostPlanes[0].stride;
    if (p % 4 != 0) {
        LogMessage("ERROR: RGB24 rows are not 4 byte aligned (rowPitch: %d)", p);
        return;
    }
    // Pitch S with 3 S = p (mod 16): first the residue of p modulo 48 above
    // 3 w, then the first of A, A + 16, A + 32 divisible by 3.
    const int64_t rowBytes = 3 * int64_t(width);
    const int64_t a = p - 48 * ((p - rowBytes) / 48);
    const int64_t b = a + 16 * ((3 - a % 3) % 3);
    int64_t s = b / 3;
    uintptr_t reference = reinterpret_cast<uintptr_t>(hostPlanes[0].data);
    if (flip) {
        s += Residue16(-2 * s); // now 3 S = -p (mod 16)
        reference += uintptr_t(intptr_t(p) * (intptr_t(height) - 1));
    }
    // q: first pixel of the reference row whose bytes start on a 16-byte boundary.
    const int32_t d = int32_t((16 - (reference & 15)) & 15);
    const int32_t q = (d + 16 * ((3 - d % 3) % 3)) / 3;
    PlacePlanes(workBase, q, s, height, 3, internalPlanes);
    internalPlanes[3].data = nullptr;
    internalPlanes[3].stride = 0;
}

void LayoutPlanes32(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                    PlaneRef internalPlanes[4], bool flip) {
    const int32_t s = hostPlanes[0].stride;
    if (s % 4 != 0) {
        LogMessage("ERROR: RGB32 rows are not 4 byte aligned (rowPitch: %d)", s);
        return;
    }
    // Smallest P >= width with 4 P = s (mod 64).
    int64_t pitch = (s - 64 * ((s - 4 * int64_t(width)) / 64)) / 4;
    uintptr_t reference = reinterpret_cast<uintptr_t>(hostPlanes[0].data);
    if (flip) {
        pitch += Residue16(-2 * pitch); // now 4 P = -s (mod 64)
        reference += uintptr_t(intptr_t(s) * (intptr_t(height) - 1));
    }
    // q: whole pixels from the reference row to its next 16-byte boundary.
    const int32_t q = int32_t((16 - (reference & 15)) & 15) / 4;
    PlacePlanes(workBase, q, pitch, height, 4, internalPlanes);
}

} // namespace packed8

template <int N, class L>
void TImgProcFrontend_Packed8<N, L>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                const PlaneRef internalPlanes[4]) const {
    using Kernel = std::conditional_t<kBytes == 3, DecorrSplitKernel24<N, L>, DecorrSplitKernel32<N, L>>;
    packed8::SplitRows<kBytes, N, L, Kernel>(hostPlanes, width, rows, internalPlanes);
}

template <int N, class L>
void TImgProcFrontend_Packed8<N, L>::FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                  const PlaneRef internalPlanes[4]) const {
    using Kernel = std::conditional_t<kBytes == 3, UndecorrJoinKernel24<N, L>, UndecorrJoinKernel32<N, L>>;
    packed8::JoinRows<kBytes, N, L, Kernel>(hostPlanes, width, rows, internalPlanes);
}

#define ZL_FRONTEND24_DEFINE(N, I0, I1, I2, ALGO) template class TImgProcFrontend_Packed8<N, Decorr3<I0, I1, I2, ALGO>>;
#define ZL_FRONTEND32_DEFINE(N, I0, I1, I2, I3, ALGO)                                                           \
    template class TImgProcFrontend_Packed8<N, Decorr4<I0, I1, I2, I3, ALGO>>;
ZL_FRONTEND24_INSTANCES(ZL_FRONTEND24_DEFINE)
ZL_FRONTEND32_INSTANCES(ZL_FRONTEND32_DEFINE)
#undef ZL_FRONTEND24_DEFINE
#undef ZL_FRONTEND32_DEFINE

} // namespace zl
