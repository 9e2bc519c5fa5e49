#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"
#include "coding/PlaneRef.h"

namespace zl {

struct RowRange {
    int32_t firstRow = 0;
    int32_t rowCount = 0;
};

// Chroma converter between a frontend's plane set and the coded plane set.
class ImgProcConverter {
public:
    virtual ~ImgProcConverter() = default;
    virtual void PlaneConvertFlags(uint8_t flags[4]) const = 0;
    virtual int32_t PassCount() const = 0;
    virtual void PassRowGranularity(int32_t pass, int32_t* rows) const = 0;
    virtual void ConvertRowRange(const PlaneRef source[4], const PlaneRef destination[4], int32_t frameWidth,
                                 int32_t frameHeight, RowRange range, int32_t pass) const = 0;

    const ImgProcBackend* srcBackend = nullptr;
    const ImgProcBackend* dstBackend = nullptr;
    bool filtered = true;
};

} // namespace zl
