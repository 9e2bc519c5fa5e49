#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// Greyscale coding of a planar host with chroma: no plane is converted and
// there is no pass, so the engine codes the host's luma plane directly and
// never reads the chroma planes.
template <typename T, int Bits, int Planes, int HSub, int VSub>
class TImgProcConverter_4xx_to_400 final : public ImgProcConverter {
public:
    TImgProcConverter_4xx_to_400() {
        srcBackend = &src_;
        dstBackend = &dst_;
        filtered = true;
        numPasses = 0;
    }
    TImgProcConverter_4xx_to_400(const TImgProcConverter_4xx_to_400&) = delete;
    TImgProcConverter_4xx_to_400& operator=(const TImgProcConverter_4xx_to_400&) = delete;

    void PassRowGranularity(int32_t, int32_t* rows) const override { *rows = 1; }
    void ConvertRowRange(const PlaneRef[4], const PlaneRef[4], int32_t, int32_t, RowRange, int32_t) const override {}

private:
    TImgProcBackend<T, Bits, Planes, HSub, VSub> src_;
    TImgProcBackend<T, Bits, 1, 1, 1> dst_;
};

extern template class TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 1, 1>;
extern template class TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 2, 2>;

} // namespace zl
