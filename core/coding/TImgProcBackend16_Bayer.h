#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"

namespace zl {

// Plane set of a 2x2 colour-filter mosaic: plane 0 holds the two non-green
// photosites of every cell (one row per host row), planes 1 and 2 the two
// greens (one row per cell row). Every plane is half the frame width.
template <int Bits>
class TImgProcBackend16_Bayer final : public TImgProcBackendBase<short, Bits> {
public:
    int32_t PlaneCount() const override { return 3; }
    int32_t PlaneWidth(int32_t, int32_t width) const override { return width / 2; }
    int32_t PlaneRows(int32_t plane, int32_t rows) const override { return plane == 0 ? rows : rows / 2; }
    int32_t SubsamplingX() const override { return 2; }
    int32_t SubsamplingY() const override { return 2; }
};

} // namespace zl
