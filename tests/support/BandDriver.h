#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include "coding/PlaneRef.h"
#include "imgproc/ImgProcFrontend.h"

namespace zltest {

// Drives one frontend over a frame the way the engine does: host plane
// check and default host layout, internal plane layout in a work area of the
// engine's size, then the frame's row bands split (encoding) or joined
// (decoding) on several threads, bottom-up frames expressed through the band
// pointers and negated pitches.
class BandDriver {
public:
    struct Frame {
        int32_t width = 0;
        int32_t height = 0;
        bool flip = false;
        int32_t blockHeight = 16; // rows per band
        int32_t threads = 1;      // the calling thread included
        size_t workOffset = 0;    // work area start past a 1024-byte boundary; a multiple of 16
    };

    static constexpr uint8_t kWorkFill = 0xA5;

    BandDriver(const zl::ImgProcFrontend& frontend, const Frame& frame);

    // Engine checks and defaults for host planes (first HostPlaneCount entries).
    static bool CheckHostPlanes(const zl::ImgProcFrontend& fe, const zl::PlaneRef host[4], int32_t width,
                                int32_t height);
    static int32_t MinHostPitch(const zl::ImgProcFrontend& fe, int32_t plane, int32_t width, bool required);
    static size_t WorkAreaSize(const zl::ImgProcFrontend& fe, int32_t width, int32_t height);

    // Zeroes the internal descriptors and lets the frontend lay them out for
    // this host frame; the work area is refilled with kWorkFill first. False
    // when the frontend laid out nothing (plane 0 left null).
    bool Layout(const zl::PlaneRef host[4], bool encoding);

    // All bands of the frame through ToInternal / FromInternal.
    void Split(const zl::PlaneRef host[4]) const;
    void Join(const zl::PlaneRef host[4]) const;

    int32_t PlaneCount() const;
    const zl::PlaneRef& Plane(int32_t i) const { return internal_[i]; } // size filled as the engine does
    int32_t PlaneWidth(int32_t i) const;
    int32_t PlaneRows(int32_t i) const;
    // Sample bytes of row y of internal plane i (frame row order).
    uint8_t* PlaneRow(int32_t i, int32_t y) const;
    uint8_t* WorkBase() { return work_; }
    size_t WorkSize() const { return workSize_; }
    const Frame& frame() const { return frame_; }

    // True when every work area byte outside the sample bytes of the planes
    // still holds kWorkFill.
    bool WorkOutsidePlanesIntact() const;

    // Runs fn(item) for item = 0 .. count-1 on `threads` threads taking items
    // from a shared counter; each thread fences its stores before it reports done.
    static void ParallelFor(int32_t count, int32_t threads, const std::function<void(int32_t)>& fn);

private:
    void RunBands(const zl::PlaneRef host[4], bool encoding) const;

    const zl::ImgProcFrontend& fe_;
    Frame frame_;
    std::vector<uint8_t> storage_;
    uint8_t* work_ = nullptr;
    size_t workSize_ = 0;
    zl::PlaneRef internal_[4];
};

} // namespace zltest
