/*
 * Resamples the two chroma planes of 10-bit frames between 4:2:2 and 4:2:0. Both directions work
 * on the row range they are given, and the filtering is handed to dispatched kernels that take
 * pitches in samples. Going up, pass 1 reads only rows that pass 0 wrote, so pass 0 must finish
 * first.
 */
#include "imgproc/TImgProcConverter16.h"
#include <cstddef>
#include <cstring>
#include "imgproc/ChromaResample.h"

namespace zl {
namespace {

inline uint16_t* Words(uint8_t* p) { return reinterpret_cast<uint16_t*>(p); }

} // namespace

template <int Bits, int SrcY, int DstY>
void TImgProcConverter16<Bits, SrcY, DstY>::PassRowGranularity(int32_t pass, int32_t* rows) const {
    // Passes that filter across block edges report 0, the plain copy 1.
    if constexpr (SrcY < DstY)
        *rows = 0;
    else if (pass == 0)
        *rows = 1;
    else if (pass == 1)
        *rows = 0;
}

template <int Bits, int SrcY, int DstY>
void TImgProcConverter16<Bits, SrcY, DstY>::ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4],
                                                           int32_t frameWidth, int32_t frameHeight, RowRange range,
                                                           int32_t pass) const {
    const int32_t f = range.firstRow, c = range.rowCount, cw = frameWidth / 2;
    for (int i = 1; i <= 2; ++i) {
        const PlaneRef& s = source[i];
        const PlaneRef& d = destination[i];
        if constexpr (SrcY < DstY) {
            DispatchResampleV121_10(Words(s.data), Words(d.data), s.stride / 2, d.stride / 2, cw, frameHeight, f, c);
        } else if (pass != 0) {
            DispatchUpsampleV4Tap16(Words(d.data), d.stride / 2, cw, frameHeight / 2, f / 2, c / 2);
        } else if (cw > 0) {
            // Source row r / 2 lands on row r: 16 rows from row 16 copy source rows 8..15 to rows
            // 16, 18, up to 30.
            for (int32_t r = f; r < f + c; r += 2)
                std::memcpy(d.data + ptrdiff_t(r) * d.stride, s.data + ptrdiff_t(r / 2) * s.stride, size_t(cw) * 2);
        }
    }
}

template class TImgProcConverter16<10, 1, 2>;
template class TImgProcConverter16<10, 2, 1>;

} // namespace zl
