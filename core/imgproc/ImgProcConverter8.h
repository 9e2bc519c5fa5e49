#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// 8-bit chroma subsampling converter between two of 4:4:4, 4:2:2 and 4:2:0:
// source chroma subsampled SrcX x SrcY, destination DstX x DstY. It converts
// planes 1 and 2; planes 0 and 3 pass through. Rows are frame (or field)
// rows; a vertically halved plane's rows of a band are firstRow / 2 up to
// (firstRow + rowCount) / 2.
//
// Halving is [1 2 1] filtered or, with `filtered` off, decimation; a filtered
// vertical halving reads the row above the band, so its pass cannot be cut.
// Vertical doubling takes two passes: 0 brings the source rows (doubled
// across where needed) into the even destination rows, 1 interpolates the odd
// rows from the even ones of neighbouring bands.
template <int SrcX, int SrcY, int DstX, int DstY>
class ImgProcConverter8 final : public ImgProcConverter {
public:
    ImgProcConverter8();
    ImgProcConverter8(const ImgProcConverter8&) = delete;
    ImgProcConverter8& operator=(const ImgProcConverter8&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    TImgProcBackend<unsigned char, 8, 3, SrcX, SrcY> src_;
    TImgProcBackend<unsigned char, 8, 3, DstX, DstY> dst_;
};

extern template class ImgProcConverter8<1, 1, 2, 1>; // 4:4:4 -> 4:2:2
extern template class ImgProcConverter8<1, 1, 2, 2>; // 4:4:4 -> 4:2:0
extern template class ImgProcConverter8<2, 1, 2, 2>; // 4:2:2 -> 4:2:0
extern template class ImgProcConverter8<2, 1, 1, 1>; // 4:2:2 -> 4:4:4
extern template class ImgProcConverter8<2, 2, 1, 1>; // 4:2:0 -> 4:4:4
extern template class ImgProcConverter8<2, 2, 2, 1>; // 4:2:0 -> 4:2:2

} // namespace zl
