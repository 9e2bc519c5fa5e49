#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"

namespace zl {

// Scores of the three predictors over one block of an 8-bit plane: each
// scored sample adds |r - 128| of its residual byte r, so a higher score means
// smaller residuals. Only rows 1 and later count, and of each row only its
// aligned body: the whole 16-byte vectors after the scalar head that runs
// from column 1 to the first 16-byte boundary. Sums are int32, unsaturated.
PredictScores CalcPredictScores8(PlaneRef plane, int32_t width, int32_t rows);

// The three sums over first .. first + count - 1 of one row, with their real
// neighbours in the plane (the byte before first and the row above). first
// must be 16-byte aligned; count is rounded up to whole vectors of 16.
PredictScores CalcPredictScoresRow8(const uint8_t* first, int32_t count, int32_t stride);

} // namespace zl
