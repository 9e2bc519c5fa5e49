#pragma once
#include <emmintrin.h>
#include <cstdint>
#include "coding/PlaneRef.h"
#include "imgproc/DecorrPixel.h"

// Row walk of the packed 8-bit frontends: per row a per-pixel head until the
// plane 0 row is 16-byte aligned, one kernel call over whole 16-pixel
// groups, a per-pixel tail. The frontend's plane layout puts the host row and
// the other planes on a 16-byte boundary at the same pixel.
namespace zl::packed8 {

template <typename T>
inline T* RowAt(T* base, int32_t stride, int32_t row) {
    return base ? base + intptr_t(row) * stride : nullptr;
}

struct RowSplit {
    int32_t head, bulk;
};

inline RowSplit SplitRow(const uint8_t* plane0Row, int32_t width) {
    int32_t a = plane0Row ? int32_t((16 - (reinterpret_cast<uintptr_t>(plane0Row) & 15)) & 15) : 0;
    int32_t head = a < width ? a : width;
    int32_t bulk = (width - head) / 16 * 16;
    if (bulk == 0)
        head = width;
    return {head, bulk};
}

template <int Bpp, int N, class L, class Kernel>
void SplitRows(const PlaneRef hostPlanes[4], int32_t width, int32_t rows, const PlaneRef internalPlanes[4]) {
    using Pixel = DecorrPixel<N, L>;
    if (rows <= 0 || width <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* host = RowAt<const uint8_t>(hostPlanes[0].data, hostPlanes[0].stride, r);
        uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int k = 0; k < N; ++k)
            p[k] = RowAt(internalPlanes[k].data, internalPlanes[k].stride, r);
        const RowSplit s = SplitRow(p[0], width);
        for (int32_t x = 0; x < s.head; ++x)
            Pixel::Encode(host + Bpp * x, p, x);
        if (s.bulk > 0) {
            uint8_t* q[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int k = 0; k < N; ++k)
                q[k] = p[k] + s.head;
            if constexpr (Bpp == 3)
                Kernel::Run(host + Bpp * s.head, Bpp * s.bulk, q[0], q[1], q[2]);
            else
                Kernel::Run(host + Bpp * s.head, Bpp * s.bulk, q[0], q[1], q[2], q[3]);
        }
        for (int32_t x = s.head + s.bulk; x < width; ++x)
            Pixel::Encode(host + Bpp * x, p, x);
    }
}

// The kernel writes with non-temporal stores; the fence at the end makes the
// band's host rows visible to whichever thread reads them next.
template <int Bpp, int N, class L, class Kernel>
void JoinRows(const PlaneRef hostPlanes[4], int32_t width, int32_t rows, const PlaneRef internalPlanes[4]) {
    using Pixel = DecorrPixel<N, L>;
    if (rows <= 0 || width <= 0)
        return;
    bool streamed = false;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* host = RowAt(hostPlanes[0].data, hostPlanes[0].stride, r);
        const uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int k = 0; k < N; ++k)
            p[k] = RowAt<const uint8_t>(internalPlanes[k].data, internalPlanes[k].stride, r);
        const RowSplit s = SplitRow(p[0], width);
        for (int32_t x = 0; x < s.head; ++x)
            Pixel::Decode(host + Bpp * x, p, x);
        if (s.bulk > 0) {
            const uint8_t* q[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int k = 0; k < N; ++k)
                q[k] = p[k] + s.head;
            if constexpr (Bpp == 3)
                Kernel::Run(host + Bpp * s.head, Bpp * s.bulk, q[0], q[1], q[2]);
            else
                Kernel::Run(host + Bpp * s.head, Bpp * s.bulk, q[0], q[1], q[2], q[3]);
            streamed = true;
        }
        for (int32_t x = s.head + s.bulk; x < width; ++x)
            Pixel::Decode(host + Bpp * x, p, x);
    }
    if (streamed)
        _mm_sfence();
}

} // namespace zl::packed8
