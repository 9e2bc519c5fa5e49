/*
 * Converts a single example pixel through a case's frontend twice, once alone and once repeated
 * over an aligned row of 32, and returns the row's result. Differences between the two paths, or
 * between pixels of the row, are reported with EXPECT macros, so the functions belong inside a
 * running test and still return a value after a mismatch. All buffers are local, and each call
 * describes them to the frontend as a frame one row high.
 */
#include "imgproc/PackedExamples.h"

#include <gtest/gtest.h>

namespace zltest::packed {

namespace {
constexpr int kRow = 32; // two kernel groups when the row starts aligned
}

// With bpp 3 and pos starting 2, 1, 0, the values 10, 20, 30 become the bytes 30, 20, 10 and a
// final 0.
std::array<int, 4> HostPixel(const Layout& l, std::array<int, 4> values) {
    std::array<int, 4> px = {0, 0, 0, 0};
    for (int k = 0; k < l.bpp; ++k)
        px[l.pos[k]] = values[k];
    return px;
}

std::array<int, 4> EncodeExample(const PackedCase& c, std::array<int, 4> hostPixel) {
    const Layout& l = c.layout;
    // Sized for 4 bytes per pixel; a 24-bit row fills the first 96 of the 128 bytes.
    alignas(16) uint8_t host[4 * kRow];
    alignas(16) uint8_t planes[4][kRow];
    for (int x = 0; x < kRow; ++x)
        for (int b = 0; b < l.bpp; ++b)
            host[l.bpp * x + b] = uint8_t(hostPixel[b]);
    zl::PlaneRef h[4] = {{host, 4 * kRow, 4 * kRow}, {}, {}, {}};
    zl::PlaneRef p[4] = {};
    for (int k = 0; k < l.planes; ++k)
        p[k] = {planes[k], kRow, kRow};
    std::array<int, 4> single = {0, 0, 0, 0}, row = {0, 0, 0, 0};
    // the per-pixel path: plane 0 one byte before a boundary, so the head is the row
    zl::PlaneRef p1[4] = {};
    for (int k = 0; k < l.planes; ++k)
        p1[k] = {planes[k] + 15, kRow, kRow};
    c.frontend->ToInternal(h, 1, 1, p1);
    for (int k = 0; k < l.planes; ++k)
        single[k] = planes[k][15];
    // The lone sample had to be read before this call, which writes byte 15 of each plane again.
    c.frontend->ToInternal(h, kRow, 1, p);
    for (int k = 0; k < l.planes; ++k) {
        row[k] = planes[k][0];
        for (int x = 1; x < kRow; ++x)
            EXPECT_EQ(planes[k][x], planes[k][0]) << c.name << " plane " << k << " pixel " << x;
    }
    EXPECT_EQ(single, row) << c.name << ": per-pixel and kernel paths differ";
    return row;
}

std::array<int, 4> DecodeExample(const PackedCase& c, std::array<int, 4> samples) {
    const Layout& l = c.layout;
    alignas(16) uint8_t host[4 * kRow];
    alignas(16) uint8_t planes[4][kRow];
    for (int k = 0; k < l.planes; ++k)
        std::fill_n(planes[k], kRow, uint8_t(samples[k]));
    zl::PlaneRef h[4] = {{host, 4 * kRow, 4 * kRow}, {}, {}, {}};
    zl::PlaneRef p[4] = {};
    // Starting at byte 15 puts the lone sample just before a 16-byte boundary, as in
    // EncodeExample. The planes are filled evenly, so the start doesn't change the value read.
    for (int k = 0; k < l.planes; ++k)
        p[k] = {planes[k] + 15, kRow, kRow};
    c.frontend->FromInternal(h, 1, 1, p); // per-pixel path
    std::array<int, 4> single = {0, 0, 0, 0}, row = {0, 0, 0, 0};
    for (int b = 0; b < l.bpp; ++b)
        single[b] = host[b];
    // Moving the pointers back to the aligned start selects the kernel path. The lone pixel is
    // already saved, as the next call overwrites the same host bytes.
    for (int k = 0; k < l.planes; ++k)
        p[k].data = planes[k];
    c.frontend->FromInternal(h, kRow, 1, p); // kernel path
    for (int b = 0; b < l.bpp; ++b)
        row[b] = host[b];
    for (int x = 1; x < kRow; ++x)
        for (int b = 0; b < l.bpp; ++b)
            EXPECT_EQ(host[l.bpp * x + b], host[b]) << c.name << " pixel " << x;
    EXPECT_EQ(single, row) << c.name << ": per-pixel and kernel paths differ";
    return row;
}

} // namespace zltest::packed
