/*
 * Turns the samples of one plane block into prediction residuals, either in a second buffer or
 * over the samples themselves. The two entry points pick byte or masked 16-bit arithmetic from the
 * bit depth, then a row kind from the predictor, so the per-sample loops carry no such branches. A
 * row is worked as a scalar head, an aligned vector body and a scalar tail. Neighbours must be
 * original samples, not residuals, and that fixes the order: the two-buffer path runs top down and
 * left to right, the in-place path from the last row up and from right to left.
 */
#include "coding/Predict.h"

#include "coding/ImgProcBackend.h"
#include "coding/PredictCommon.h"

namespace zl {

using namespace predict_detail;

namespace {

// ROW_FIRST and ROW_LEFT compute the same from column 1 on; they differ in column 0, where the
// first row has no sample above.
enum RowKind { ROW_FIRST, ROW_LEFT, ROW_GRADIENT, ROW_MEDIAN };

// Byte samples, everything modulo 256.
struct Ops8 {
    using S = uint8_t;
    // The row loops step by lanes, so it must equal the 16 / sizeof(S) by which SplitRow rounds
    // the body.
    static constexpr int32_t lanes = 16;
    static int Get(S s) { return s; }
    static S First(S s) { return s; }
    // The narrowing cast does the wrap: s = 3 and p = 5 give -2, stored as 254.
    static S Res(int s, int p) { return S(s - p); }
    static int Med(int l, int t, int tl) { return MedianPred8(l, t, tl); }

    static __m128i VLeft(__m128i x, __m128i l) { return _mm_sub_epi8(x, l); }
    static __m128i VGradient(__m128i x, __m128i l, __m128i t, __m128i tl) {
        return _mm_sub_epi8(x, _mm_sub_epi8(_mm_add_epi8(l, t), tl));
    }
    static __m128i VMedian(__m128i x, __m128i l, __m128i t, __m128i tl) {
        const __m128i g = _mm_sub_epi8(_mm_add_epi8(l, t), tl);
        return _mm_sub_epi8(x, Median8x16(l, t, g));
    }
};

// 16-bit words holding Bits-bit samples; inputs are masked as they are read.
template <int Bits>
struct Ops16 {
    using S = uint16_t;
    static constexpr int32_t lanes = 8;
    static constexpr int mask = (1 << Bits) - 1;
    static int Get(S s) { return s & mask; }
    static S First(S s) { return S(s & mask); }
    static S Res(int s, int p) { return S((s - p) & mask); }
    static int Med(int l, int t, int tl) { return MedianPred16(l, t, tl); }

    static __m128i M() { return _mm_set1_epi16(int16_t(mask)); }
    // Left and gradient residuals depend on the low bits alone: mask once.
    static __m128i VLeft(__m128i x, __m128i l) { return _mm_and_si128(_mm_sub_epi16(x, l), M()); }
    static __m128i VGradient(__m128i x, __m128i l, __m128i t, __m128i tl) {
        return _mm_and_si128(_mm_sub_epi16(x, _mm_sub_epi16(_mm_add_epi16(l, t), tl)), M());
    }
    static __m128i VMedian(__m128i x, __m128i l, __m128i t, __m128i tl) {
        const __m128i m = M();
        // Masking must come before the median here, because stray bits above the depth would
        // change the signed compares.
        x = _mm_and_si128(x, m);
        l = _mm_and_si128(l, m);
        t = _mm_and_si128(t, m);
        tl = _mm_and_si128(tl, m);
        // Left unreduced: at 14 bits it lies between -16383 and 32766, so it still fits a signed
        // lane, which a greater depth would not ensure. At 10 bits l = 1000, t = 900, tl = 100
        // give 1800 and the median 1000; wrapped to 776 it would give 900.
        const __m128i g = _mm_sub_epi16(_mm_add_epi16(l, t), tl);
        return _mm_and_si128(_mm_sub_epi16(x, Median16x8(l, t, g)), m);
    }
};

template <class O, int Kind>
inline typename O::S ScalarResidual(const typename O::S* cur, const typename O::S* up, int32_t x) {
    const int s = O::Get(cur[x]), l = O::Get(cur[x - 1]);
    if constexpr (Kind == ROW_FIRST || Kind == ROW_LEFT) {
        return O::Res(s, l);
    } else {
        // up is null for ROW_FIRST, so it may be read only in this branch, which is discarded for
        // that kind.
        const int t = O::Get(up[x]), tl = O::Get(up[x - 1]);
        if constexpr (Kind == ROW_GRADIENT)
            return O::Res(s, l + t - tl);
        else
            return O::Res(s, O::Med(l, t, tl));
    }
}

// One vector of residuals at column c; cur + c and out + c are 16-byte aligned.
template <class O, int Kind>
inline void VectorResidual(const typename O::S* cur, const typename O::S* up, typename O::S* out, int32_t c) {
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(cur + c));
    // Starts one sample back, hence the unaligned load. c is at least 1, so it reaches no further
    // left than column 0. In place, out is cur: every load has to precede the store at the end.
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + c - 1));
    __m128i r;
    if constexpr (Kind == ROW_FIRST || Kind == ROW_LEFT) {
        r = O::VLeft(x, l);
    } else {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + c));
        const __m128i tl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + c - 1));
        if constexpr (Kind == ROW_GRADIENT)
            r = O::VGradient(x, l, t, tl);
        else
            r = O::VMedian(x, l, t, tl);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(out + c), r);
}

// Column 0 has no left neighbour, so it can't go through the residual formulas that read cur[x -
// 1].
template <class O, int Kind>
inline typename O::S Column0(const typename O::S* cur, const typename O::S* up) {
    if constexpr (Kind == ROW_FIRST)
        return O::First(cur[0]);
    else
        return O::Res(O::Get(cur[0]), O::Get(up[0]));
}

// One row, left to right (out may not alias cur).
template <class O, int Kind>
void PredictRowForward(const typename O::S* cur, const typename O::S* up, typename O::S* out, int32_t width) {
    out[0] = Column0<O, Kind>(cur, up);
    // The split follows the alignment of cur alone; out merely has to share it. For bytes with cur
    // at 5 modulo 16 and width 40, head is 10 and body 16: columns 1 to 10 are scalar, 11 to 26
    // one vector, 27 to 39 scalar.
    const RowSplit sp = SplitRow(cur, width);
    int32_t x = 1;
    for (const int32_t e = 1 + sp.head; x < e; ++x)
        out[x] = ScalarResidual<O, Kind>(cur, up, x);
    for (const int32_t e = x + sp.body; x < e; x += O::lanes)
        VectorResidual<O, Kind>(cur, up, out, x);
    for (; x < width; ++x)
        out[x] = ScalarResidual<O, Kind>(cur, up, x);
}

// One row in place, right to left, so every neighbour is read before it is
// overwritten.
template <class O, int Kind>
void PredictRowReverse(typename O::S* cur, const typename O::S* up, int32_t width) {
    const RowSplit sp = SplitRow(cur, width);
    const int32_t bodyStart = 1 + sp.head;
    const int32_t tailStart = bodyStart + sp.body;
    for (int32_t x = width - 1; x >= tailStart; --x)
        cur[x] = ScalarResidual<O, Kind>(cur, up, x);
    // Begins at the last whole vector. With an empty body the start is already below bodyStart, so
    // nothing runs.
    for (int32_t x = tailStart - O::lanes; x >= bodyStart; x -= O::lanes)
        VectorResidual<O, Kind>(cur, up, cur, x);
    for (int32_t x = bodyStart - 1; x >= 1; --x)
        cur[x] = ScalarResidual<O, Kind>(cur, up, x);
    // Done last, since the residual of column 1 needs cur[0] as a sample.
    cur[0] = Column0<O, Kind>(cur, up);
}

template <class O, int Kind>
void PredictRowsForward(const typename O::S* src, ptrdiff_t srcStride, typename O::S* dst, ptrdiff_t dstStride,
                        int32_t width, int32_t rows) {
    for (int32_t y = 1; y < rows; ++y) {
        // The row above is taken from the source too, as dst already holds residuals there.
        // Strides count samples at this level, not bytes.
        const typename O::S* cur = RowAt(src, srcStride, y);
        PredictRowForward<O, Kind>(cur, cur - srcStride, RowAt(dst, dstStride, y), width);
    }
}

template <class O, int Kind>
void PredictRowsReverse(typename O::S* data, ptrdiff_t stride, int32_t width, int32_t rows) {
    // Bottom up, so that the row above still holds samples when it is read. A single-row block
    // skips the loop.
    for (int32_t y = rows - 1; y >= 1; --y) {
        typename O::S* cur = RowAt(data, stride, y);
        PredictRowReverse<O, Kind>(cur, cur - stride, width);
    }
}

template <class O>
void PredictPlaneT(const typename O::S* src, ptrdiff_t srcStride, typename O::S* dst, ptrdiff_t dstStride,
                   int32_t width, int32_t rows, int32_t predictor) {
    PredictRowForward<O, ROW_FIRST>(src, nullptr, dst, width);
    // PREDICT_DYNAMIC gets no choice made here; like any code other than left and gradient it ends
    // in the median branch.
    if (predictor == PREDICT_LEFT)
        PredictRowsForward<O, ROW_LEFT>(src, srcStride, dst, dstStride, width, rows);
    else if (predictor == PREDICT_GRADIENT)
        PredictRowsForward<O, ROW_GRADIENT>(src, srcStride, dst, dstStride, width, rows);
    else
        PredictRowsForward<O, ROW_MEDIAN>(src, srcStride, dst, dstStride, width, rows);
}

template <class O>
void PredictPlaneInPlaceT(typename O::S* data, ptrdiff_t stride, int32_t width, int32_t rows, int32_t predictor) {
    if (predictor == PREDICT_LEFT)
        PredictRowsReverse<O, ROW_LEFT>(data, stride, width, rows);
    else if (predictor == PREDICT_GRADIENT)
        PredictRowsReverse<O, ROW_GRADIENT>(data, stride, width, rows);
    else
        PredictRowsReverse<O, ROW_MEDIAN>(data, stride, width, rows);
    // Row 0 is overwritten only now, after row 1 has used it as its row above.
    PredictRowReverse<O, ROW_FIRST>(data, nullptr, width);
}

} // namespace

template <int Bits>
void PredictPlane(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows, int32_t predictor) {
    if constexpr (Bits == 8) {
        PredictPlaneT<Ops8>(source.data, source.stride, destination.data, destination.stride, width, rows,
                            predictor);
    } else {
        // The typed pointers advance in 16-bit samples, so the byte strides are halved to match.
        PredictPlaneT<Ops16<Bits>>(reinterpret_cast<const uint16_t*>(source.data), source.stride / 2,
                                   reinterpret_cast<uint16_t*>(destination.data), destination.stride / 2, width,
                                   rows, predictor);
    }
}

template <int Bits>
void PredictPlaneInPlace(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    if constexpr (Bits == 8)
        PredictPlaneInPlaceT<Ops8>(plane.data, plane.stride, width, rows, predictor);
    else
        PredictPlaneInPlaceT<Ops16<Bits>>(reinterpret_cast<uint16_t*>(plane.data), plane.stride / 2, width, rows,
                                          predictor);
}

// The template bodies are visible only in this source file, so each depth in use needs its own
// instantiation here for both functions.
template void PredictPlane<8>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlane<10>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlane<12>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlane<14>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlaneInPlace<8>(PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlaneInPlace<10>(PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlaneInPlace<12>(PlaneRef, int32_t, int32_t, int32_t);
template void PredictPlaneInPlace<14>(PlaneRef, int32_t, int32_t, int32_t);

} // namespace zl
