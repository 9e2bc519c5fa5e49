/*
 * Resamples the two chroma planes, one band of frame rows at a time. ConvertRowRange maps the band
 * to plane rows, then runs a vertical filter, interpolates in place, or hands over to
 * ConvertAcross, with a doubled stride where one side has twice the rows. When rows are doubled,
 * pass 1 takes its input from the destination, so pass 0 must already have filled the even rows
 * there, including those of neighbouring bands.
 */
#include "imgproc/ImgProcConverter8.h"

#include <cstddef>
#include <cstring>

#include "imgproc/ChromaResample.h"

namespace zl {

namespace {

// Rows of a vertically halved plane that belong to a band of frame rows.
inline RowRange Halved(RowRange r) { return {r.firstRow / 2, (r.firstRow + r.rowCount) / 2 - r.firstRow / 2}; }

// Each destination row from the source row of the same index, resampled
// across only: halved (filtered or decimated), doubled or copied.
template <int SrcX, int DstX>
void ConvertAcross(bool filtered, const uint8_t* s, uint8_t* d, int32_t sp, int32_t dp, int32_t w, int32_t h,
                   RowRange r) {
    if constexpr (SrcX < DstX) {
        if (filtered)
            DispatchResampleH121(s, d, sp, dp, w, h, r.firstRow, r.rowCount);
        else
            DecimateH(s, d, sp, dp, w, h, r.firstRow, r.rowCount);
    } else if constexpr (SrcX > DstX) {
        DispatchUpsampleH4Tap(s, d, sp, dp, w, h, r.firstRow, r.rowCount);
    } else if (w > 0) {
        // Source and destination widths are equal here, so w serves both. The w > 0 test matters
        // because a negative width would become a huge size_t, and ptrdiff_t keeps the row offset
        // from overflowing 32 bits.
        for (int32_t y = r.firstRow; y < r.firstRow + r.rowCount; ++y)
            std::memcpy(d + ptrdiff_t(y) * dp, s + ptrdiff_t(y) * sp, size_t(w));
    }
}

} // namespace

template <int SrcX, int SrcY, int DstX, int DstY>
ImgProcConverter8<SrcX, SrcY, DstX, DstY>::ImgProcConverter8() {
    // These point into the object itself, so a memberwise copy would leave them aimed at the
    // original's members.
    srcBackend = &src_;
    dstBackend = &dst_;
    filtered = true;
    convertPlane[1] = convertPlane[2] = 1;
    numPasses = SrcY > DstY ? 2 : 1;
}

template <int SrcX, int SrcY, int DstX, int DstY>
void ImgProcConverter8<SrcX, SrcY, DstX, DstY>::PassRowGranularity(int32_t pass, int32_t* rows) const {
    if constexpr (SrcY > DstY) {
        if (pass == 0)
            *rows = 1;
        else if (pass == 1)
            *rows = 0;
    } else {
        *rows = SrcY < DstY && filtered ? 0 : 1;
    }
}

template <int SrcX, int SrcY, int DstX, int DstY>
void ImgProcConverter8<SrcX, SrcY, DstX, DstY>::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4],
                                                                int32_t width, int32_t height, RowRange rows,
                                                                int32_t pass) const {
    constexpr bool halveV = SrcY < DstY, doubleV = SrcY > DstY;
    // Both ends are halved, not the count, so adjacent bands tile: rows 0-2 and 3-5 give plane
    // rows 0 and 1-2, whereas halving each count would lose row 2.
    const RowRange half = Halved(rows);
    for (int i = 1; i <= 2; ++i) {
        const PlaneRef& s = src[i];
        const PlaneRef& d = dst[i];
        if (doubleV && pass != 0) {
            // The source plane is not used: even rows of d are input, odd rows output.
            DispatchUpsampleV4Tap(d.data, d.stride, width / DstX, height / 2, half.firstRow, half.rowCount);
        } else if (halveV && filtered) {
            // The filters take the band in frame rows, not halved, and the width in source
            // samples.
            if constexpr (SrcX < DstX)
                DispatchResampleHV121(s.data, d.data, s.stride, d.stride, width, height, rows.firstRow,
                                      rows.rowCount);
            else
                DispatchResampleV121(s.data, d.data, s.stride, d.stride, width / SrcX, height, rows.firstRow,
                                     rows.rowCount);
        } else {
            // one source row per destination row: a vertical halving reads
            // the even source rows, a doubling writes the even destination rows
            constexpr bool v = halveV || doubleV;
            // With 4:2:0 to 4:4:4, source row 3 lands on destination row 6 through the doubled
            // stride.
            ConvertAcross<SrcX, DstX>(filtered, s.data, d.data, halveV ? 2 * s.stride : s.stride,
                                      doubleV ? 2 * d.stride : d.stride, width / SrcX, v ? height / 2 : height,
                                      v ? half : rows);
        }
    }
}

template class ImgProcConverter8<1, 1, 2, 1>;
template class ImgProcConverter8<1, 1, 2, 2>;
template class ImgProcConverter8<2, 1, 2, 2>;
template class ImgProcConverter8<2, 1, 1, 1>;
template class ImgProcConverter8<2, 2, 1, 1>;
template class ImgProcConverter8<2, 2, 2, 1>;

} // namespace zl
