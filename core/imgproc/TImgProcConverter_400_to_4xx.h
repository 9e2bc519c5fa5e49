#pragma once
#include <cstddef>
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// Greyscale decoding into a planar host with chroma: the luma passes through
// (decoded straight into the host's plane 0) and the two chroma planes are
// filled with the neutral value, only the chroma-width samples of each row.
template <typename T, int Bits, int Planes, int HSub, int VSub>
class TImgProcConverter_400_to_4xx final : public ImgProcConverter {
public:
    TImgProcConverter_400_to_4xx() {
        srcBackend = &src_;
        dstBackend = &dst_;
        filtered = true;
        convertPlane[1] = convertPlane[2] = 1;
        numPasses = 1;
    }
    TImgProcConverter_400_to_4xx(const TImgProcConverter_400_to_4xx&) = delete;
    TImgProcConverter_400_to_4xx& operator=(const TImgProcConverter_400_to_4xx&) = delete;

    void PassRowGranularity(int32_t, int32_t* rows) const override { *rows = 1; }

    void ConvertRowRange(const PlaneRef[4], const PlaneRef dst[4], int32_t width, int32_t, RowRange rows,
                         int32_t) const override {
        const int32_t cw = width / HSub;
        const int32_t r0 = rows.firstRow / VSub;
        const int32_t r1 = (rows.firstRow + rows.rowCount) / VSub;
        if (cw <= 0)
            return;
        for (int32_t r = r0; r < r1; ++r) {
            for (int c = 0; c < 2; ++c) {
                T* row = reinterpret_cast<T*>(dst[1 + c].data + ptrdiff_t(r) * dst[1 + c].stride);
                for (int32_t x = 0; x < cw; ++x)
                    row[x] = fillValues[c];
            }
        }
    }

    T fillValues[2] = {T(1 << (Bits - 1)), T(1 << (Bits - 1))};

private:
    TImgProcBackend<T, Bits, 1, 1, 1> src_;
    TImgProcBackend<T, Bits, Planes, HSub, VSub> dst_;
};

extern template class TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 1, 1>;
extern template class TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 2, 2>;

} // namespace zl
