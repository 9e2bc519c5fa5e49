#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"

namespace zl {

// Per-bit-depth members: scores, prediction and reconstruction.
// T is unsigned char for 8 bits and short for 10, 12 and 14 bits.
template <typename T, int Bits>
class TImgProcBackendBase : public ImgProcBackend {
public:
    int32_t BytesPerSample() const override { return int32_t(sizeof(T)); }
    int32_t BitDepth() const override { return Bits; }
    PredictScores CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const override;
    void PredictRows(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows,
                     int32_t predictor) const override;
    void PredictRowsInPlace(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) const override;
    void UnpredictRows(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) const override;
    void UnpredictRowsPair(PlaneRef a, PlaneRef b, int32_t width, int32_t rows, int32_t predictor) const override;
};

// The bases that exist; their members are defined in the coding sources.
extern template class TImgProcBackendBase<unsigned char, 8>;
extern template class TImgProcBackendBase<short, 10>;
extern template class TImgProcBackendBase<short, 12>;
extern template class TImgProcBackendBase<short, 14>;

// Geometry of one plane set: plane 0 full size, planes 1 and up subsampled
// by HSub x VSub (a plane index above the count answers like plane 1).
template <typename T, int Bits, int Planes, int HSub, int VSub>
class TImgProcBackend final : public TImgProcBackendBase<T, Bits> {
public:
    int32_t PlaneCount() const override { return Planes; }
    int32_t PlaneWidth(int32_t plane, int32_t width) const override {
        return (plane == 0 || Planes == 1 || Planes == 4) ? width : width / HSub;
    }
    int32_t PlaneRows(int32_t plane, int32_t rows) const override {
        return (plane == 0 || Planes == 1 || Planes == 4) ? rows : rows / VSub;
    }
    int32_t SubsamplingX() const override { return HSub; }
    int32_t SubsamplingY() const override { return VSub; }
};

} // namespace zl
