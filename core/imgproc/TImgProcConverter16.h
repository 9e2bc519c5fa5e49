#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// Chroma converter between 4:2:2 and 4:2:0 (chroma rows subsampled by SrcY
// in the source, DstY in the destination) for planes of Bits-bit samples in
// 16-bit words.
// 4:2:2 to 4:2:0: always filtered [1 2 1] vertically; the filter reads the
// last chroma row of the block above, so its pass waits for every block's
// split.
// 4:2:0 to 4:2:2 in two passes: pass 0 copies each block's chroma rows into
// the even rows, pass 1 interpolates the odd rows once every block is done.
template <int Bits, int SrcY, int DstY>
class TImgProcConverter16 final : public ImgProcConverter {
    static_assert(Bits == 10, "the resampling kernels work on 10-bit samples");

public:
    TImgProcConverter16() {
        srcBackend = &src_;
        dstBackend = &dst_;
        convertPlane[1] = convertPlane[2] = 1;
        numPasses = SrcY > DstY ? 2 : 1;
    }
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4], int32_t frameWidth,
                         int32_t frameHeight, RowRange range, int32_t pass) const override;

private:
    TImgProcBackend<short, Bits, 3, 2, SrcY> src_;
    TImgProcBackend<short, Bits, 3, 2, DstY> dst_;
};

template <int Bits>
using TImgProcConverter16_422_to_420 = TImgProcConverter16<Bits, 1, 2>;
template <int Bits>
using TImgProcConverter16_420_to_422 = TImgProcConverter16<Bits, 2, 1>;

extern template class TImgProcConverter16<10, 1, 2>;
extern template class TImgProcConverter16<10, 2, 1>;

} // namespace zl
