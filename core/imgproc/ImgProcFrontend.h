#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"
#include "coding/PlaneRef.h"

namespace zl {

// Adapter between one host pixel layout and the internal sample planes.
// Frontend objects are embedded in the engine; their operations depend only on
// their arguments and constant members.
class ImgProcFrontend {
public:
    virtual ~ImgProcFrontend() = default;
    virtual int32_t HostPlaneCount() const = 0;
    virtual int32_t HostStrideAlign(int32_t plane) const = 0;
    virtual int32_t RequiredPointerAlign(int32_t plane) const = 0;
    virtual int32_t RequiredStrideAlign(int32_t plane) const { return RequiredPointerAlign(plane); }
    virtual int32_t BytesPerGroup(int32_t plane) const = 0;
    virtual int32_t PixelsPerGroup(int32_t plane) const = 0;
    virtual int32_t HostPlaneWidth(int32_t plane, int32_t width) const = 0;
    virtual int32_t HostPlaneRows(int32_t plane, int32_t rows) const = 0;
    virtual bool SupportsFlip() const = 0;
    virtual bool Supports16UMax32768() const { return false; }
    virtual void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height,
                                      uint8_t* workBase, PlaneRef internalPlanes[4], bool flip,
                                      bool encoding) const;
    virtual void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                            const PlaneRef internalPlanes[4]) const = 0;
    virtual void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                              const PlaneRef internalPlanes[4]) const = 0;

    const ImgProcBackend* activeBackend = nullptr;
    const ImgProcBackend* hostBackend = nullptr;
    int32_t use16UMax32768 = 0;
};

} // namespace zl
