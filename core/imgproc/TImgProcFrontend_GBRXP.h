#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Planar G, B, R (, A) hosts with one 16-bit word per sample and HostBits
// significant bits, coded as B-G, G, R-G (, A) at CodedBits <= HostBits.
// Encoding drops the low HostBits - CodedBits bits; decoding runs in place on
// the host planes and widens by bit replication. At equal depths the host's
// G and A planes are coded directly, in both directions.
template <int HostBits, int CodedBits, bool HasAlpha>
class TImgProcFrontend_GBRXP final : public TImgProcFrontendPlanes<short, CodedBits, 4, HasAlpha ? 4 : 3> {
    static_assert(CodedBits == 10 || CodedBits == 12 || CodedBits == 14, "coded depth");
    static_assert(HostBits >= CodedBits && HostBits <= 16 && HostBits % 2 == 0, "host depth");

public:
    static constexpr int kShift = HostBits - CodedBits;
    static constexpr uint16_t kMask = uint16_t((1u << CodedBits) - 1);

    TImgProcFrontend_GBRXP()
        : TImgProcFrontendPlanes<short, CodedBits, 4, HasAlpha ? 4 : 3>(SamePlanes(HasAlpha ? 4 : 3, kWordPlane)) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

#define ZL_GBRXP_INSTANCES(X)                                                                                    \
    X(10, 10, false) X(10, 10, true) X(12, 10, false) X(12, 10, true) X(12, 12, false) X(12, 12, true)           \
    X(14, 10, false) X(14, 10, true) X(14, 12, false) X(14, 12, true) X(14, 14, false) X(14, 14, true)           \
    X(16, 10, false) X(16, 10, true) X(16, 12, false) X(16, 12, true) X(16, 14, false) X(16, 14, true)

#define ZL_GBRXP_EXTERN(h, c, a) extern template class TImgProcFrontend_GBRXP<h, c, a>;
ZL_GBRXP_INSTANCES(ZL_GBRXP_EXTERN)
#undef ZL_GBRXP_EXTERN

} // namespace zl
