/*
 * Converts a picture between host planes and internal planes through the frontend, cut into bands
 * of rows that several threads take in turn. Layout comes first: it fills the work area with a
 * known byte and places the internal planes in it. Split then fills those planes from the host's,
 * and Join goes the other way. WorkOutsidePlanesIntact afterwards finds bytes changed outside the
 * plane rows.
 */
#include "support/BandDriver.h"

#include <emmintrin.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace zltest {

namespace {
// Works on the address as a number, so a negative offset steps back, and a null plane stays null.
inline uint8_t* Offset(uint8_t* p, int64_t bytes) {
    return p ? reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + uintptr_t(bytes)) : nullptr;
}
inline int64_t RoundUp(int64_t v, int64_t m) { return m > 0 ? (v + m - 1) / m * m : v; }
} // namespace

BandDriver::BandDriver(const zl::ImgProcFrontend& frontend, const Frame& frame) : fe_(frontend), frame_(frame) {
    workSize_ = WorkAreaSize(fe_, frame_.width, frame_.height);
    // The extra 1024 bytes leave room to round the start up to a multiple of 1024, as from 5000 to
    // 5120. workOffset then moves the work area off that boundary by a chosen amount.
    storage_.assign(workSize_ + 1024 + frame_.workOffset + 64, kWorkFill);
    uintptr_t base = (reinterpret_cast<uintptr_t>(storage_.data()) + 1023) & ~uintptr_t(1023);
    work_ = reinterpret_cast<uint8_t*>(base + frame_.workOffset);
}

size_t BandDriver::WorkAreaSize(const zl::ImgProcFrontend& fe, int32_t width, int32_t height) {
    const zl::ImgProcBackend* b = fe.activeBackend;
    return size_t(width + 128) * size_t(height) * size_t(b->PlaneCount()) * size_t(b->BytesPerSample()) + 8192;
}

int32_t BandDriver::MinHostPitch(const zl::ImgProcFrontend& fe, int32_t plane, int32_t width, bool required) {
    // Bytes of a row rounded up to whole ones: 3 pixels at 5 bytes per group of 4 give (15 + 3) /
    // 4 = 4. required picks the alignment a plane must have over the one HostStrideAlign gives.
    const int64_t bytes =
        (int64_t(fe.HostPlaneWidth(plane, width)) * fe.BytesPerGroup(plane) + fe.PixelsPerGroup(plane) - 1) /
        fe.PixelsPerGroup(plane);
    const int32_t align = required ? fe.RequiredStrideAlign(plane) : fe.HostStrideAlign(plane);
    return int32_t(RoundUp(bytes, align));
}

bool BandDriver::CheckHostPlanes(const zl::ImgProcFrontend& fe, const zl::PlaneRef host[4], int32_t width,
                                 int32_t height) {
    for (int32_t p = 0; p < fe.HostPlaneCount(); ++p) {
        const zl::PlaneRef& h = host[p];
        const int32_t ptrAlign = fe.RequiredPointerAlign(p), strideAlign = fe.RequiredStrideAlign(p);
        if (!h.data || (ptrAlign > 0 && reinterpret_cast<uintptr_t>(h.data) % uintptr_t(ptrAlign) != 0))
            return false;
        if (h.stride == 0 || (strideAlign > 0 && h.stride % strideAlign != 0))
            return false;
        // This also turns away negative strides: a bottom-up picture is described by the flip flag
        // of the frame, with positive strides.
        if (h.stride < MinHostPitch(fe, p, width, true))
            return false;
        if (int64_t(h.size) < int64_t(fe.HostPlaneRows(p, height)) * h.stride)
            return false;
    }
    return true;
}

bool BandDriver::Layout(const zl::PlaneRef host[4], bool encoding) {
    // Filled anew on each call, so bytes written by an earlier run are not taken for damage.
    std::memset(storage_.data(), kWorkFill, storage_.size());
    for (auto& p : internal_)
        p = zl::PlaneRef{};
    fe_.LayoutInternalPlanes(host, frame_.width, frame_.height, work_, internal_, frame_.flip, encoding);
    const zl::ImgProcBackend* b = fe_.activeBackend;
    for (int32_t i = 0; i < 4; ++i) {
        if (i < b->PlaneCount())
            internal_[i].size = internal_[i].stride * b->PlaneRows(i, frame_.height);
        else
            internal_[i] = zl::PlaneRef{};
    }
    return internal_[0].data != nullptr;
}

int32_t BandDriver::PlaneCount() const { return fe_.activeBackend->PlaneCount(); }
int32_t BandDriver::PlaneWidth(int32_t i) const { return fe_.activeBackend->PlaneWidth(i, frame_.width); }
int32_t BandDriver::PlaneRows(int32_t i) const { return fe_.activeBackend->PlaneRows(i, frame_.height); }

uint8_t* BandDriver::PlaneRow(int32_t i, int32_t y) const {
    return Offset(internal_[i].data, int64_t(y) * internal_[i].stride);
}

// Marks the bytes of each plane row, then expects the fill byte everywhere else. Only the row
// width is marked, so a write into the padding between rows is found too.
bool BandDriver::WorkOutsidePlanesIntact() const {
    std::vector<bool> inside(storage_.size(), false);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(storage_.data());
    const int32_t bytes = fe_.activeBackend->BytesPerSample();
    for (int32_t i = 0; i < PlaneCount(); ++i) {
        for (int32_t y = 0; y < PlaneRows(i); ++y) {
            const uintptr_t row = reinterpret_cast<uintptr_t>(PlaneRow(i, y));
            // The row is compared with begin first, since the unsigned subtraction would wrap for
            // a lower address.
            if (row < begin || row - begin + size_t(PlaneWidth(i)) * bytes > storage_.size())
                return false; // a plane row outside the work area
            std::fill_n(inside.begin() + (row - begin), size_t(PlaneWidth(i)) * bytes, true);
        }
    }
    for (size_t k = 0; k < storage_.size(); ++k)
        if (!inside[k] && storage_[k] != kWorkFill)
            return false;
    return true;
}

// Each index is handed out once by the shared counter. The caller works as well, so 4 threads mean
// 3 new ones, and 1 or less runs everything here. Returns when all are done.
void BandDriver::ParallelFor(int32_t count, int32_t threads, const std::function<void(int32_t)>& fn) {
    std::atomic<int32_t> next{0};
    auto worker = [&] {
        for (int32_t i; (i = next.fetch_add(1)) < count;)
            fn(i);
        _mm_sfence(); // non-temporal stores of this thread visible before it reports done
    };
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < std::max(threads, 1); ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool)
        t.join();
}

void BandDriver::RunBands(const zl::PlaneRef host[4], bool encoding) const {
    const zl::ImgProcBackend* b = fe_.activeBackend;
    const int32_t w = frame_.width, h = frame_.height, bh = std::max(frame_.blockHeight, 1);
    // Rounded up: 50 rows in blocks of 16 give 4 bands, and the last has rows 48 and 49 only.
    const int32_t bands = (h + bh - 1) / bh;
    ParallelFor(bands, frame_.threads, [&](int32_t band) {
        const int32_t first = band * bh;
        const int32_t rows = std::min(first + bh, h) - first;
        zl::PlaneRef hb[4], ib[4];
        for (int32_t p = 0; p < fe_.HostPlaneCount() && p < 4; ++p) {
            const int32_t pitch = host[p].stride;
            hb[p].stride = pitch;
            if (!frame_.flip) {
                hb[p].data = Offset(host[p].data, int64_t(fe_.HostPlaneRows(p, first)) * pitch);
            } else if (encoding) {
                // Flipped encoding takes host bands from the bottom but reads each downwards. With
                // 50 rows, a first band of 16 starts at host row 50 - 0 - 16 = 34.
                const int64_t row =
                    fe_.HostPlaneRows(p, h) - fe_.HostPlaneRows(p, first) - fe_.HostPlaneRows(p, rows);
                hb[p].data = Offset(host[p].data, row * pitch);
            } else {
                // Flipped decoding writes upwards: the first band starts at host row 49 and the
                // negative stride leads towards the top, while the internal rows stay in order.
                const int64_t row = fe_.HostPlaneRows(p, h) - fe_.HostPlaneRows(p, first) - 1;
                hb[p].data = Offset(host[p].data, row * pitch);
                hb[p].stride = -pitch;
            }
        }
        for (int32_t i = 0; i < b->PlaneCount() && i < 4; ++i) {
            const int32_t pitch = internal_[i].stride;
            ib[i].data = Offset(internal_[i].data, int64_t(b->PlaneRows(i, first)) * pitch);
            ib[i].stride = pitch;
            // The other half of the flipped encode: the internal band is walked from its last row
            // up. In the example host row 34 lands in internal row 15 and host row 49 in row 0.
            if (frame_.flip && encoding) {
                ib[i].data = Offset(ib[i].data, int64_t(b->PlaneRows(i, rows) - 1) * pitch);
                ib[i].stride = -pitch;
            }
        }
        if (encoding)
            fe_.ToInternal(hb, w, rows, ib);
        else
            fe_.FromInternal(hb, w, rows, ib);
    });
}

void BandDriver::Split(const zl::PlaneRef host[4]) const { RunBands(host, true); }
void BandDriver::Join(const zl::PlaneRef host[4]) const { RunBands(host, false); }

} // namespace zltest
