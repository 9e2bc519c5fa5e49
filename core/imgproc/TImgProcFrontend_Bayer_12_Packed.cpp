#include "imgproc/TImgProcFrontend_Bayer_12_Packed.h"

#include <cstring>

namespace zl {

namespace {

inline uint32_t LoadLE32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void StoreLE32(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

inline uint16_t* Row16(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + intptr_t(r) * p.stride);
}

inline void Unpack(uint32_t w0, uint32_t w1, uint32_t w2, uint16_t even[4], uint16_t odd[4]) {
    even[0] = uint16_t(w0 >> 20);
    odd[0] = uint16_t((w0 >> 8) & 0xFFF);
    even[1] = uint16_t(((w0 & 0xFF) << 4) | (w1 >> 28));
    odd[1] = uint16_t((w1 >> 16) & 0xFFF);
    even[2] = uint16_t((w1 >> 4) & 0xFFF);
    odd[2] = uint16_t(((w1 & 0xF) << 8) | (w2 >> 24));
    even[3] = uint16_t((w2 >> 12) & 0xFFF);
    odd[3] = uint16_t(w2 & 0xFFF);
}

// Samples are taken as stored; the 12-bit reconstruction keeps them below 4096.
inline void Pack(const uint16_t even[4], const uint16_t odd[4], uint32_t w[3]) {
    w[0] = uint32_t(even[0]) << 20 | uint32_t(odd[0]) << 8 | uint32_t(even[1]) >> 4;
    w[1] = (uint32_t(even[1]) & 15) << 28 | uint32_t(odd[1]) << 16 | uint32_t(even[2]) << 4 | uint32_t(odd[2]) >> 8;
    w[2] = (uint32_t(odd[2]) & 255) << 24 | uint32_t(even[3]) << 12 | uint32_t(odd[3]);
}

// The 32-bit words of a group that hold photosites 0 .. count - 1.
inline int32_t WordsFor(int32_t count) { return (12 * count + 31) / 32; }

// One host row: even photosites to one plane row, odd ones to another. A
// last partial group reads only the words that hold photosites of the row
// and fills only the plane samples below the plane width.
void RowToPlanes(const uint8_t* src, int32_t width, uint16_t* even, uint16_t* odd) {
    const int32_t full = width / 8;
    for (int32_t g = 0; g < full; ++g, src += 12, even += 4, odd += 4)
        Unpack(LoadLE32(src), LoadLE32(src + 4), LoadLE32(src + 8), even, odd);
    const int32_t rem = width - 8 * full;
    if (rem == 0)
        return;
    uint32_t w[3] = {0, 0, 0};
    for (int32_t i = 0; i < WordsFor(rem); ++i)
        w[i] = LoadLE32(src + 4 * i);
    uint16_t e[4], o[4];
    Unpack(w[0], w[1], w[2], e, o);
    const int32_t samples = (rem / 2);  // whole cells of the partial group
    for (int32_t i = 0; i < samples; ++i) {
        even[i] = e[i];
        odd[i] = o[i];
    }
}

// The reverse: photosites past the plane width are written as 0, and a last
// partial group writes only the words that hold photosites of the row.
void PlanesToRow(uint8_t* dst, int32_t width, const uint16_t* even, const uint16_t* odd) {
    const int32_t full = width / 8;
    uint32_t w[3];
    for (int32_t g = 0; g < full; ++g, dst += 12, even += 4, odd += 4) {
        Pack(even, odd, w);
        StoreLE32(dst, w[0]);
        StoreLE32(dst + 4, w[1]);
        StoreLE32(dst + 8, w[2]);
    }
    const int32_t rem = width - 8 * full;
    if (rem == 0)
        return;
    uint16_t e[4] = {0, 0, 0, 0}, o[4] = {0, 0, 0, 0};
    const int32_t samples = rem / 2;
    for (int32_t i = 0; i < samples; ++i) {
        e[i] = even[i];
        o[i] = odd[i];
    }
    Pack(e, o, w);
    for (int32_t i = 0; i < WordsFor(rem); ++i)
        StoreLE32(dst + 4 * i, w[i]);
}

// Plane rows that the even and odd photosites of the top and bottom host
// rows of cell row k (band rows 2k and 2k + 1) belong to.
template <int Pattern>
struct CellRows {
    uint16_t* topEven;
    uint16_t* topOdd;
    uint16_t* bottomEven;
    uint16_t* bottomOdd;

    CellRows(const PlaneRef planes[4], int32_t y) {
        uint16_t* p0Top = Row16(planes[0], y);
        uint16_t* p0Bottom = Row16(planes[0], y + 1);
        uint16_t* p1 = Row16(planes[1], y / 2);
        uint16_t* p2 = Row16(planes[2], y / 2);
        if constexpr (Pattern == 111) {  // G B / R G
            topEven = p1, topOdd = p0Top, bottomEven = p0Bottom, bottomOdd = p2;
        } else if constexpr (Pattern == 222) {  // G R / B G
            topEven = p2, topOdd = p0Top, bottomEven = p0Bottom, bottomOdd = p1;
        } else {  // B G / G R
            topEven = p0Top, topOdd = p1, bottomEven = p2, bottomOdd = p0Bottom;
        }
    }
};

} // namespace

template <int Pattern>
void TImgProcFrontend_Bayer_12_Packed<Pattern>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                          const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const PlaneRef& host = hostPlanes[0];
    for (int32_t y = 0; y < rows; y += 2) {
        const CellRows<Pattern> t(internalPlanes, y);
        RowToPlanes(host.data + intptr_t(y) * host.stride, width, t.topEven, t.topOdd);
        if (y + 1 < rows)
            RowToPlanes(host.data + intptr_t(y + 1) * host.stride, width, t.bottomEven, t.bottomOdd);
    }
}

template <int Pattern>
void TImgProcFrontend_Bayer_12_Packed<Pattern>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                            int32_t rows, const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const PlaneRef& host = hostPlanes[0];
    for (int32_t y = 0; y < rows; y += 2) {
        const CellRows<Pattern> t(internalPlanes, y);
        PlanesToRow(host.data + intptr_t(y) * host.stride, width, t.topEven, t.topOdd);
        if (y + 1 < rows)
            PlanesToRow(host.data + intptr_t(y + 1) * host.stride, width, t.bottomEven, t.bottomOdd);
    }
}

template class TImgProcFrontend_Bayer_12_Packed<111>;
template class TImgProcFrontend_Bayer_12_Packed<222>;
template class TImgProcFrontend_Bayer_12_Packed<333>;

} // namespace zl
