#include "imgproc/TImgProcConverter16.h"
#include <cstddef>
#include <cstring>
#include "imgproc/TImgProcConverter16Kernels.h"

namespace zl {
namespace {

inline uint16_t* Words(uint8_t* p) { return reinterpret_cast<uint16_t*>(p); }

} // namespace

template <int Bits>
void TImgProcConverter16_422_to_420<Bits>::PassRowGranularity(int32_t, int32_t* rows) const {
    *rows = 0;
}

template <int Bits>
void TImgProcConverter16_422_to_420<Bits>::ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4],
                                                          int32_t frameWidth, int32_t frameHeight,
                                                          RowRange range, int32_t) const {
    for (int i = 1; i <= 2; ++i)
        resample16::ResampleV121(Words(source[i].data), Words(destination[i].data), source[i].stride / 2,
                                 destination[i].stride / 2, frameWidth / 2, frameHeight, range.firstRow,
                                 range.rowCount);
}

template <int Bits>
void TImgProcConverter16_420_to_422<Bits>::PassRowGranularity(int32_t pass, int32_t* rows) const {
    if (pass == 0)
        *rows = 1;
    else if (pass == 1)
        *rows = 0;
}

template <int Bits>
void TImgProcConverter16_420_to_422<Bits>::ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4],
                                                          int32_t frameWidth, int32_t frameHeight,
                                                          RowRange range, int32_t pass) const {
    const int32_t f = range.firstRow, c = range.rowCount;
    for (int i = 1; i <= 2; ++i) {
        if (pass == 0) {
            const size_t bytes = size_t(frameWidth / 2) * 2;
            if (frameWidth / 2 <= 0)
                continue;
            for (int32_t r = f; r < f + c; r += 2)
                std::memcpy(destination[i].data + ptrdiff_t(r) * destination[i].stride,
                            source[i].data + ptrdiff_t(r / 2) * source[i].stride, bytes);
        } else {
            resample16::UpsampleV4Tap(Words(destination[i].data), destination[i].stride / 2, frameWidth / 2,
                                      frameHeight / 2, f / 2, c / 2);
        }
    }
}

template class TImgProcConverter16_422_to_420<10>;
template class TImgProcConverter16_420_to_422<10>;

} // namespace zl
