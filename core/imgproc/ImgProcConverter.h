#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"
#include "coding/PlaneRef.h"

namespace zl {

// A band of full-resolution rows of a frame (or of one field).
struct RowRange {
    int32_t firstRow = 0;
    int32_t rowCount = 0;
};

// Chroma converter between a frontend's plane set and the coded plane set.
// Objects are embedded in the engine; ConvertRowRange may run for different
// bands on different threads at once and reads only `filtered` of the object.
class ImgProcConverter {
public:
    virtual ~ImgProcConverter() = default;
    // One byte per plane: 1 when the converter writes that plane, 0 when the
    // plane passes through (the engine then shares the frontend's plane).
    virtual void PlaneConvertFlags(uint8_t flags[4]) const {
        for (int i = 0; i < 4; ++i)
            flags[i] = convertPlane[i];
    }
    virtual int32_t PassCount() const { return numPasses; }
    // Row multiple at which a pass may be cut into independent bands, or 0
    // when it reads rows that other bands produce in an earlier stage.
    virtual void PassRowGranularity(int32_t pass, int32_t* rows) const = 0;
    virtual void ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4], int32_t frameWidth,
                                 int32_t frameHeight, RowRange range, int32_t pass) const = 0;

    const ImgProcBackend* srcBackend = nullptr;
    const ImgProcBackend* dstBackend = nullptr;
    bool filtered = true;            // [1 2 1] filtered down-conversion, else decimation
    uint8_t convertPlane[4] = {};    // set by each concrete converter
    int32_t numPasses = 0;
};

} // namespace zl
