#pragma once
#include <cstdint>
#include "coding/ImgProcBackend.h"
#include "coding/PlaneRef.h"
#include "coding/TImgProcBackend.h"

namespace zl {

// Constant geometry of one host plane: groups of bytesPerGroup bytes carry
// pixelsPerGroup pixels, and the plane is width / hsub pixels by rows / vsub
// rows. Default pitches are multiples of strideAlign; plane pointers and
// pitches must be multiples of pointerAlign.
struct HostPlaneGeometry {
    int32_t bytesPerGroup = 1;
    int32_t pixelsPerGroup = 1;
    int32_t strideAlign = 1;
    int32_t pointerAlign = 1;
    int32_t hsub = 1;
    int32_t vsub = 1;
    // the same plane subsampled by h x v
    constexpr HostPlaneGeometry Subsampled(int32_t h, int32_t v) const {
        HostPlaneGeometry g = *this;
        g.hsub = h;
        g.vsub = v;
        return g;
    }
};

enum HostFlags : uint32_t {
    HOST_FLIP = 1,           // rows may run bottom-up
    HOST_16U_MAX_32768 = 2,  // 16-bit samples may be limited to 0..32768
};

// Constant geometry of a host layout: the plane count and four plane
// entries (those past the count answer like the last plane).
struct HostGeometry {
    int32_t planeCount = 1;
    uint32_t flags = 0;
    HostPlaneGeometry plane[4];
};

// Planes that all share one geometry.
constexpr HostGeometry SamePlanes(int32_t count, HostPlaneGeometry p, uint32_t flags = 0) {
    return HostGeometry{count, flags, {p, p, p, p}};
}
// A luma plane followed by chroma planes of another geometry.
constexpr HostGeometry LumaChroma(int32_t count, HostPlaneGeometry luma, HostPlaneGeometry chroma) {
    return HostGeometry{count, 0, {luma, chroma, chroma, chroma}};
}
// A plane of one 16-bit word per sample.
constexpr HostPlaneGeometry kWordPlane{.bytesPerGroup = 2, .strideAlign = 2, .pointerAlign = 2};

// Adapter between one host pixel layout and the internal sample planes.
// Frontend objects are embedded in the engine; their operations depend only on
// their arguments and constant members.
class ImgProcFrontend {
public:
    explicit ImgProcFrontend(const HostGeometry& g) : geometry_(g) {}
    ImgProcFrontend(const ImgProcFrontend&) = delete;
    ImgProcFrontend& operator=(const ImgProcFrontend&) = delete;
    virtual ~ImgProcFrontend() = default;

    // host plane geometry; plane is 0..3
    int32_t HostPlaneCount() const { return geometry_.planeCount; }
    int32_t HostStrideAlign(int32_t plane) const { return geometry_.plane[plane].strideAlign; }
    int32_t RequiredPointerAlign(int32_t plane) const { return geometry_.plane[plane].pointerAlign; }
    int32_t RequiredStrideAlign(int32_t plane) const { return geometry_.plane[plane].pointerAlign; }
    int32_t BytesPerGroup(int32_t plane) const { return geometry_.plane[plane].bytesPerGroup; }
    int32_t PixelsPerGroup(int32_t plane) const { return geometry_.plane[plane].pixelsPerGroup; }
    int32_t HostPlaneWidth(int32_t plane, int32_t width) const { return width / geometry_.plane[plane].hsub; }
    int32_t HostPlaneRows(int32_t plane, int32_t rows) const { return rows / geometry_.plane[plane].vsub; }
    bool SupportsFlip() const { return (geometry_.flags & HOST_FLIP) != 0; }
    bool Supports16UMax32768() const { return (geometry_.flags & HOST_16U_MAX_32768) != 0; }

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

private:
    const HostGeometry geometry_;
};

// A frontend over HostPlanes sample planes that codes CodedPlanes of them:
// all, the first three (alpha not coded) or the first alone (luma or grey).
template <class T, int Bits, int HostPlanes, int CodedPlanes, int HSub = 1, int VSub = 1>
class TImgProcFrontendPlanes : public ImgProcFrontend {
    static_assert(CodedPlanes == HostPlanes || CodedPlanes == 1 || CodedPlanes == 3, "coded plane set");

protected:
    explicit TImgProcFrontendPlanes(const HostGeometry& g) : ImgProcFrontend(g) {
        hostBackend = &host_;
        activeBackend = CodedPlanes == HostPlanes ? static_cast<const ImgProcBackend*>(&host_) : &coded_;
    }

private:
    static constexpr bool kOnePlane = CodedPlanes == 1;
    TImgProcBackend<T, Bits, HostPlanes, HSub, VSub> host_;
    TImgProcBackend<T, Bits, CodedPlanes, kOnePlane ? 1 : HSub, kOnePlane ? 1 : VSub> coded_;
};

} // namespace zl
