#include "imgproc/ImgProcConverter8.h"

#include <cstddef>
#include <cstring>

#include "imgproc/ChromaResample.h"

namespace zl {

namespace {

void SetUp(ImgProcConverter& c, const ImgProcBackend* src, const ImgProcBackend* dst, int32_t passes) {
    c.srcBackend = src;
    c.dstBackend = dst;
    c.filtered = true;
    c.convertPlane[0] = 0;
    c.convertPlane[1] = 1;
    c.convertPlane[2] = 1;
    c.convertPlane[3] = 0;
    c.numPasses = passes;
}

// Rows of a vertically halved plane that belong to a band of frame rows.
inline int32_t HalfFirst(RowRange r) { return r.firstRow / 2; }
inline int32_t HalfCount(RowRange r) { return (r.firstRow + r.rowCount) / 2 - r.firstRow / 2; }

inline uint8_t* At(const PlaneRef& p, int32_t row) { return p.data + ptrdiff_t(row) * p.stride; }

} // namespace

// ---- 4:4:4 -> 4:2:2 ---------------------------------------------------------

ImgProcConverter8_444_to_422::ImgProcConverter8_444_to_422() { SetUp(*this, &src_, &dst_, 1); }

void ImgProcConverter8_444_to_422::PassRowGranularity(int32_t, int32_t* rows) const { *rows = 1; }

void ImgProcConverter8_444_to_422::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t) const {
    for (int i = 1; i <= 2; ++i) {
        if (filtered)
            DispatchResampleH121(src[i].data, dst[i].data, src[i].stride, dst[i].stride, width, height,
                                 rows.firstRow, rows.rowCount);
        else
            DecimateH(src[i].data, dst[i].data, src[i].stride, dst[i].stride, width, height, rows.firstRow,
                      rows.rowCount);
    }
}

// ---- 4:4:4 -> 4:2:0 ---------------------------------------------------------

ImgProcConverter8_444_to_420::ImgProcConverter8_444_to_420() { SetUp(*this, &src_, &dst_, 1); }

void ImgProcConverter8_444_to_420::PassRowGranularity(int32_t, int32_t* rows) const { *rows = filtered ? 0 : 1; }

void ImgProcConverter8_444_to_420::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t) const {
    for (int i = 1; i <= 2; ++i) {
        if (filtered)
            DispatchResampleHV121(src[i].data, dst[i].data, src[i].stride, dst[i].stride, width, height,
                                  rows.firstRow, rows.rowCount);
        else // even rows only: the doubled pitch skips the odd ones
            DecimateH(src[i].data, dst[i].data, 2 * src[i].stride, dst[i].stride, width, height / 2,
                      HalfFirst(rows), HalfCount(rows));
    }
}

// ---- 4:2:2 -> 4:2:0 ---------------------------------------------------------

ImgProcConverter8_422_to_420::ImgProcConverter8_422_to_420() { SetUp(*this, &src_, &dst_, 1); }

void ImgProcConverter8_422_to_420::PassRowGranularity(int32_t, int32_t* rows) const { *rows = filtered ? 0 : 1; }

void ImgProcConverter8_422_to_420::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t) const {
    const int32_t cw = width / 2;
    for (int i = 1; i <= 2; ++i) {
        if (filtered) {
            DispatchResampleV121(src[i].data, dst[i].data, src[i].stride, dst[i].stride, cw, height,
                                 rows.firstRow, rows.rowCount);
        } else if (cw > 0) {
            const int32_t y0 = HalfFirst(rows), y1 = y0 + HalfCount(rows);
            for (int32_t y = y0; y < y1; ++y)
                std::memcpy(At(dst[i], y), At(src[i], 2 * y), size_t(cw));
        }
    }
}

// ---- 4:2:2 -> 4:4:4 ---------------------------------------------------------

ImgProcConverter8_422_to_444::ImgProcConverter8_422_to_444() { SetUp(*this, &src_, &dst_, 1); }

void ImgProcConverter8_422_to_444::PassRowGranularity(int32_t, int32_t* rows) const { *rows = 1; }

void ImgProcConverter8_422_to_444::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t) const {
    for (int i = 1; i <= 2; ++i)
        DispatchUpsampleH4Tap(src[i].data, dst[i].data, src[i].stride, dst[i].stride, width / 2, height,
                              rows.firstRow, rows.rowCount);
}

// ---- 4:2:0 -> 4:4:4 ---------------------------------------------------------

ImgProcConverter8_420_to_444::ImgProcConverter8_420_to_444() { SetUp(*this, &src_, &dst_, 2); }

void ImgProcConverter8_420_to_444::PassRowGranularity(int32_t pass, int32_t* rows) const {
    if (pass == 0)
        *rows = 1;
    else if (pass == 1)
        *rows = 0;
}

void ImgProcConverter8_420_to_444::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t pass) const {
    for (int i = 1; i <= 2; ++i) {
        if (pass == 0)
            DispatchUpsampleH4Tap(src[i].data, dst[i].data, src[i].stride, 2 * dst[i].stride, width / 2,
                                  height / 2, HalfFirst(rows), HalfCount(rows));
        else
            DispatchUpsampleV4Tap(dst[i].data, dst[i].stride, width, height / 2, HalfFirst(rows),
                                  HalfCount(rows));
    }
}

// ---- 4:2:0 -> 4:2:2 ---------------------------------------------------------

ImgProcConverter8_420_to_422::ImgProcConverter8_420_to_422() { SetUp(*this, &src_, &dst_, 2); }

void ImgProcConverter8_420_to_422::PassRowGranularity(int32_t pass, int32_t* rows) const {
    if (pass == 0)
        *rows = 1;
    else if (pass == 1)
        *rows = 0;
}

void ImgProcConverter8_420_to_422::ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                                                   int32_t height, RowRange rows, int32_t pass) const {
    const int32_t cw = width / 2;
    for (int i = 1; i <= 2; ++i) {
        if (pass == 0) {
            if (cw <= 0)
                continue;
            const int32_t y0 = HalfFirst(rows), y1 = y0 + HalfCount(rows);
            for (int32_t y = y0; y < y1; ++y)
                std::memcpy(At(dst[i], 2 * y), At(src[i], y), size_t(cw));
        } else {
            DispatchUpsampleV4Tap(dst[i].data, dst[i].stride, cw, height / 2, HalfFirst(rows), HalfCount(rows));
        }
    }
}

} // namespace zl
