#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Planar hosts with one byte per sample: the host planes are the internal
// planes, so there is nothing to split or join. The layout hands the host
// descriptors on; the engine predicts straight from them when compressing
// (never writing them) and decodes straight into them when decompressing.
class ImgProcFrontend_PlanarCommon : public ImgProcFrontend {
public:
    int32_t HostStrideAlign(int32_t) const override { return 1; }
    int32_t RequiredPointerAlign(int32_t) const override { return 1; }
    int32_t BytesPerGroup(int32_t) const override { return 1; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    bool SupportsFlip() const override { return false; }
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
    void FromInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}

protected:
    ImgProcFrontend_PlanarCommon() = default;
    ImgProcFrontend_PlanarCommon(const ImgProcFrontend_PlanarCommon&) = delete;
    ImgProcFrontend_PlanarCommon& operator=(const ImgProcFrontend_PlanarCommon&) = delete;
};

// Y8: one grey plane.
class ImgProcFrontend_Y8 final : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_Y8() { activeBackend = hostBackend = &backend_; }
    int32_t HostPlaneCount() const override { return 1; }
    int32_t HostPlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t HostPlaneRows(int32_t, int32_t rows) const override { return rows; }

private:
    TImgProcBackend<unsigned char, 8, 1, 1, 1> backend_;
};

// I420: Y, U, V with chroma at half width and half height.
class ImgProcFrontend_I420 : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_I420() { activeBackend = hostBackend = &backend_; }
    int32_t HostPlaneCount() const override { return 3; }
    int32_t HostPlaneWidth(int32_t plane, int32_t width) const override { return plane == 0 ? width : width / 2; }
    int32_t HostPlaneRows(int32_t plane, int32_t rows) const override { return plane == 0 ? rows : rows / 2; }

private:
    TImgProcBackend<unsigned char, 8, 3, 2, 2> backend_;
};

// YV12: as I420 with the host's chroma planes in the order V, U.
class ImgProcFrontend_YV12 final : public ImgProcFrontend_I420 {
public:
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
};

// I444: Y, U, V at full resolution.
class ImgProcFrontend_I444 : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_I444() { activeBackend = hostBackend = &backend_; }
    int32_t HostPlaneCount() const override { return 3; }
    int32_t HostPlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t HostPlaneRows(int32_t, int32_t rows) const override { return rows; }

private:
    TImgProcBackend<unsigned char, 8, 3, 1, 1> backend_;
};

// YV24: as I444 with the host's chroma planes in the order V, U.
class ImgProcFrontend_YV24 final : public ImgProcFrontend_I444 {
public:
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
};

} // namespace zl
