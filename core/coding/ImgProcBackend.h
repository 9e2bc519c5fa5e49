#pragma once
#include <cstdint>
#include "coding/PlaneRef.h"

namespace zl {

// Predictor ids as stored in a block header.
enum Predictor : int32_t {
    PREDICT_LEFT = 1,
    PREDICT_GRADIENT = 2,
    PREDICT_MEDIAN = 3,
    PREDICT_DYNAMIC = 4,
};

struct PredictScores {
    int32_t left = 0;
    int32_t gradient = 0;
    int32_t median = 0;
};

// One internal plane set: geometry plus the per-block prediction arithmetic.
// Objects hold nothing but their virtual table and may be shared by threads.
class ImgProcBackend {
public:
    virtual ~ImgProcBackend() = default;
    virtual int32_t PlaneCount() const = 0;
    virtual int32_t PlaneWidth(int32_t plane, int32_t width) const = 0;
    virtual int32_t PlaneRows(int32_t plane, int32_t rows) const = 0;
    virtual int32_t SubsamplingX() const = 0;
    virtual int32_t SubsamplingY() const = 0;
    virtual int32_t BytesPerSample() const = 0;
    virtual int32_t BitDepth() const = 0;
    virtual PredictScores CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const = 0;
    virtual void PredictRows(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows,
                             int32_t predictor) const = 0;
    virtual void PredictRowsInPlace(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) const = 0;
    virtual void UnpredictRows(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) const = 0;
    // Two blocks of the same width, rows and predictor: the same as two
    // UnpredictRows, which is what this default does.
    virtual void UnpredictRowsPair(PlaneRef a, PlaneRef b, int32_t width, int32_t rows, int32_t predictor) const {
        UnpredictRows(a, width, rows, predictor);
        UnpredictRows(b, width, rows, predictor);
    }
};

} // namespace zl
