#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// 4:2:2 to 4:2:0 for planes of Bits-bit samples in 16-bit words. Always
// filtered [1 2 1] vertically; the filter reads the last chroma row of the
// block above, so its pass waits for every block's split.
template <int Bits>
class TImgProcConverter16_422_to_420 final : public ImgProcConverter {
    static_assert(Bits == 10, "the resampling kernels work on 10-bit samples");

public:
    TImgProcConverter16_422_to_420() {
        srcBackend = &src_;
        dstBackend = &dst_;
        convertPlane[1] = convertPlane[2] = 1;
        numPasses = 1;
    }
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4], int32_t frameWidth,
                         int32_t frameHeight, RowRange range, int32_t pass) const override;

private:
    TImgProcBackend<short, Bits, 3, 2, 1> src_;
    TImgProcBackend<short, Bits, 3, 2, 2> dst_;
};

// 4:2:0 to 4:2:2 in two passes: pass 0 copies each block's chroma rows into
// the even rows, pass 1 interpolates the odd rows once every block is done.
template <int Bits>
class TImgProcConverter16_420_to_422 final : public ImgProcConverter {
    static_assert(Bits == 10, "the resampling kernels work on 10-bit samples");

public:
    TImgProcConverter16_420_to_422() {
        srcBackend = &src_;
        dstBackend = &dst_;
        convertPlane[1] = convertPlane[2] = 1;
        numPasses = 2;
    }
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4], int32_t frameWidth,
                         int32_t frameHeight, RowRange range, int32_t pass) const override;

private:
    TImgProcBackend<short, Bits, 3, 2, 2> src_;
    TImgProcBackend<short, Bits, 3, 2, 1> dst_;
};

extern template class TImgProcConverter16_422_to_420<10>;
extern template class TImgProcConverter16_420_to_422<10>;

} // namespace zl
