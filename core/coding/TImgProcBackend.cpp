/*
 * Connects the backend interface to the prediction, scoring and reconstruction kernels, choosing
 * the kernel at compile time from Bits. The methods keep no state and pass planes, sizes and
 * predictor through unchanged; only scoring and pairwise reconstruction make a decision of their
 * own. The element type T plays no part in these calls.
 */
#include "coding/TImgProcBackend.h"

#include "coding/Predict.h"
#include "coding/PredictScores.h"
#include "coding/Unpredict.h"

namespace zl {

template <typename T, int Bits>
PredictScores TImgProcBackendBase<T, Bits>::CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const {
    if constexpr (Bits == 8) {
        return CalcPredictScores8(plane, width, rows);
    } else {
        // Only the median is scored above 8 bits: the dynamic choice is median.
        PredictScores s;
        // The other two scores stay at their default of 0, so 1 is enough to make the median the
        // highest. The plane is not read at all.
        s.median = 1;
        return s;
    }
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::PredictRows(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows,
                                               int32_t predictor) const {
    // The aligned stores in PredictPlane carry over to this call: each destination row must match
    // its source row modulo 16.
    PredictPlane<Bits>(source, destination, width, rows, predictor);
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::PredictRowsInPlace(PlaneRef plane, int32_t width, int32_t rows,
                                                      int32_t predictor) const {
    // Has no alignment condition between buffers, but the samples are gone afterwards, so any
    // scoring has to come first.
    PredictPlaneInPlace<Bits>(plane, width, rows, predictor);
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::UnpredictRows(PlaneRef plane, int32_t width, int32_t rows,
                                                 int32_t predictor) const {
    UnpredictPlane<Bits>(plane, width, rows, predictor);
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::UnpredictRowsPair(PlaneRef a, PlaneRef b, int32_t width, int32_t rows,
                                                     int32_t predictor) const {
    // Left and gradient blocks are simply rebuilt one after the other. Every other code goes to
    // the median pair, in step with PredictRows, which also treats unknown codes as median; the
    // two tests must stay matched or blocks would be rebuilt with the wrong predictor. The result
    // has to equal two UnpredictRows calls.
    if (predictor == PREDICT_LEFT || predictor == PREDICT_GRADIENT) {
        UnpredictPlane<Bits>(a, width, rows, predictor);
        UnpredictPlane<Bits>(b, width, rows, predictor);
    } else {
        UnpredictMedianPair<Bits>(a, b, width, rows);
    }
}

// The member bodies above are visible only here, so a new depth needs a line in this list as well
// as kernels for its Bits.
template class TImgProcBackendBase<unsigned char, 8>;
template class TImgProcBackendBase<short, 10>;
template class TImgProcBackendBase<short, 12>;
template class TImgProcBackendBase<short, 14>;

// The plane sets.
template class TImgProcBackend<unsigned char, 8, 1, 1, 1>;
template class TImgProcBackend<unsigned char, 8, 3, 1, 1>;
template class TImgProcBackend<unsigned char, 8, 3, 2, 1>;
template class TImgProcBackend<unsigned char, 8, 3, 2, 2>;
template class TImgProcBackend<unsigned char, 8, 4, 1, 1>;
template class TImgProcBackend<short, 10, 1, 1, 1>;
template class TImgProcBackend<short, 10, 3, 1, 1>;
template class TImgProcBackend<short, 10, 3, 2, 1>;
template class TImgProcBackend<short, 10, 3, 2, 2>;
template class TImgProcBackend<short, 10, 4, 1, 1>;
// The 12- and 14-bit lists hold just the 3, 1, 1 and 4, 1, 1 forms, while 8 and 10 bits share the
// same five.
template class TImgProcBackend<short, 12, 3, 1, 1>;
template class TImgProcBackend<short, 12, 4, 1, 1>;
template class TImgProcBackend<short, 14, 3, 1, 1>;
template class TImgProcBackend<short, 14, 4, 1, 1>;

} // namespace zl
