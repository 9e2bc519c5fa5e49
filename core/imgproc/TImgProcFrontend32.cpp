/*
 * Lays out the work planes for packed 4-byte pixels and runs the row walks that split host rows
 * into planes and join them back. The layout has to come first: its pitch and start offsets bring
 * host and plane rows to a 16-byte boundary at the same pixel, which the row walks rely on.
 */
#include "imgproc/TImgProcFrontend32.h"
#include "engine/LogMessage.h"
#include "imgproc/DecorrSplitKernel.h"
#include "imgproc/PackedRowWalk8.h"
#include "imgproc/UndecorrJoinKernel.h"

namespace zl {

namespace packed8 {

namespace {
inline uintptr_t RoundUp1024(uintptr_t v) { return (v + 1023) & ~uintptr_t(1023); }
// The % operator keeps the sign of v, so 16 is added back: -200 gives -8, then 8.
inline int32_t Residue16(int64_t v) { return int32_t(((v % 16) + 16) % 16); }
} // namespace

void LayoutPlanes32(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                    PlaneRef internalPlanes[4], bool flip) {
    const int32_t s = hostPlanes[0].stride;
    // Only a multiple of 4 divides exactly into the pitch below; otherwise internalPlanes stays as
    // the caller left it.
    if (s % 4 != 0) {
        LogMessage("ERROR: RGB32 rows are not 4 byte aligned (rowPitch: %d)", s);
        return;
    }
    // Smallest P >= width with 4 P = s (mod 64).
    int64_t pitch = (s - 64 * ((s - 4 * int64_t(width)) / 64)) / 4;
    uintptr_t reference = reinterpret_cast<uintptr_t>(hostPlanes[0].data);
    if (flip) {
        // Adding -2P mod 16 negates P mod 16: s = 400 and width 100 give P = 100, plus 8 is 108,
        // and 432 = -400 (mod 64).
        pitch += Residue16(-2 * pitch); // now 4 P = -s (mod 64)
        reference += uintptr_t(intptr_t(s) * (intptr_t(height) - 1));
    }
    // q: whole pixels from the reference row to its next 16-byte boundary.
    const int32_t q = int32_t((16 - (reference & 15)) & 15) / 4;

    const uintptr_t planeBytes = uintptr_t(int64_t(height) * pitch);
    uintptr_t start = RoundUp1024(reinterpret_cast<uintptr_t>(workBase) + q) - q;
    for (int k = 0; k < 4; ++k) {
        // Later planes have start + q at 256, 512 and 768 bytes past a 1024-byte boundary.
        // Rounding up from the end of the previous plane keeps them from overlapping.
        if (k > 0)
            start = RoundUp1024(start + planeBytes + q) - q + 256 * k;
        internalPlanes[k].data = reinterpret_cast<uint8_t*>(start);
        internalPlanes[k].stride = int32_t(pitch);
    }
}

} // namespace packed8

template <int N, class L>
void TImgProcFrontend32<N, L>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                          const PlaneRef internalPlanes[4]) const {
    packed8::SplitRows<4, N, L, DecorrSplitKernel32<N, L>>(hostPlanes, width, rows, internalPlanes);
}

template <int N, class L>
void TImgProcFrontend32<N, L>::FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                            const PlaneRef internalPlanes[4]) const {
    packed8::JoinRows<4, N, L, UndecorrJoinKernel32<N, L>>(hostPlanes, width, rows, internalPlanes);
}

#define ZL_FRONTEND32_DEFINE(N, I0, I1, I2, I3, ALGO) template class TImgProcFrontend32<N, Decorr4<I0, I1, I2, I3, ALGO>>;
ZL_FRONTEND32_INSTANCES(ZL_FRONTEND32_DEFINE)
#undef ZL_FRONTEND32_DEFINE

} // namespace zl
