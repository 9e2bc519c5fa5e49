#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "coding/TImgProcBackend16_Bayer.h"
#include "imgproc/TImgProcFrontend_Bayer_12_Packed.h"
#include "support/TestData.h"

namespace {

using zl::PlaneRef;
using zltest::GuardedBuffer;
using zltest::Rng;

// Plain reference of the packing: the photosites are the eight 12-bit
// fields of the 96-bit number W0:W1:W2, first photosite on top.
uint32_t Word(const uint8_t* g, int i) {
    return uint32_t(g[4 * i]) | uint32_t(g[4 * i + 1]) << 8 | uint32_t(g[4 * i + 2]) << 16 |
           uint32_t(g[4 * i + 3]) << 24;
}

// Bit k of the 96-bit number, counted from its most significant bit.
int Bit(const uint8_t* group, int k) { return int(Word(group, k / 32) >> (31 - k % 32)) & 1; }

uint16_t RefPhotosite(const uint8_t* group, int i) {
    uint16_t v = 0;
    for (int b = 0; b < 12; ++b)
        v = uint16_t(v << 1 | Bit(group, 12 * i + b));
    return v;
}

void RefPackGroup(const uint16_t p[8], uint8_t group[12]) {
    uint32_t w[3] = {0, 0, 0};
    for (int k = 0; k < 96; ++k)
        if ((p[k / 12] >> (11 - k % 12)) & 1)
            w[k / 32] |= 1u << (31 - k % 32);
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            group[4 * i + b] = uint8_t(w[i] >> (8 * b));
}

int32_t MinPitch(int32_t width) { return ((12 * width + 7) / 8 + 3) / 4 * 4; }

// Where photosite (row, col) of a frame goes: plane and the plane's row
// (frame rows for plane 0, cell rows for planes 1 and 2); column col / 2.
struct Target {
    int plane;
    int32_t row;
};

Target RefTarget(int pattern, int32_t row, int32_t col) {
    const bool bottom = row & 1, odd = col & 1;
    const int32_t k = row / 2;
    // Per pattern: top even, top odd, bottom even, bottom odd.
    static const int kPlane[3][4] = {{1, 0, 0, 2}, {2, 0, 0, 1}, {0, 1, 2, 0}};
    const int plane = kPlane[pattern / 111 - 1][2 * bottom + odd];
    return {plane, plane == 0 ? row : k};
}

// Three internal planes at the default layout's pitch, with a canary fill
// so that stray writes show.
struct Planes {
    static constexpr uint16_t kFill = 0xBEEF;
    Planes(int32_t width, int32_t height, int32_t extraSamples = 0)
        : width(width), height(height), pitch(((width + 15) / 16) * 16 + 2 * extraSamples) {
        for (int p = 0; p < 3; ++p)
            mem[p].assign(size_t(pitch / 2) * Rows(p) + 8, kFill);
    }
    int32_t Rows(int p) const { return p == 0 ? height : height / 2; }
    uint16_t* Row(int p, int32_t y) {
        auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem[p].data()) + 15) & ~uintptr_t(15));
        return reinterpret_cast<uint16_t*>(base + size_t(pitch) * y);
    }
    // Descriptors for the band starting at frame row `first`.
    void Refs(PlaneRef out[4], int32_t first = 0) {
        for (int p = 0; p < 3; ++p)
            out[p] = PlaneRef{reinterpret_cast<uint8_t*>(Row(p, p == 0 ? first : first / 2)), pitch, 0};
        out[3] = PlaneRef{};
    }
    int32_t width, height, pitch;
    std::array<std::vector<uint16_t>, 3> mem;
};

const zl::ImgProcFrontend& Frontend(int pattern) {
    static const zl::TImgProcFrontend_Bayer_12_Packed<111> gbrg;
    static const zl::TImgProcFrontend_Bayer_12_Packed<222> grbg;
    static const zl::TImgProcFrontend_Bayer_12_Packed<333> bggr;
    return pattern == 111 ? static_cast<const zl::ImgProcFrontend&>(gbrg)
           : pattern == 222 ? static_cast<const zl::ImgProcFrontend&>(grbg)
                            : static_cast<const zl::ImgProcFrontend&>(bggr);
}

void Encode(int pattern, const uint8_t* host, int32_t pitch, int32_t width, int32_t height, Planes& planes,
            int32_t band) {
    for (int32_t first = 0; first < height; first += band) {
        const PlaneRef h[4] = {{const_cast<uint8_t*>(host) + intptr_t(first) * pitch, pitch, 0}, {}, {}, {}};
        PlaneRef in[4];
        planes.Refs(in, first);
        Frontend(pattern).ToInternal(h, width, std::min(band, height - first), in);
    }
}

void Decode(int pattern, uint8_t* host, int32_t pitch, int32_t width, int32_t height, Planes& planes, int32_t band) {
    for (int32_t first = 0; first < height; first += band) {
        const PlaneRef h[4] = {{host + intptr_t(first) * pitch, pitch, 0}, {}, {}, {}};
        PlaneRef in[4];
        planes.Refs(in, first);
        Frontend(pattern).FromInternal(h, width, std::min(band, height - first), in);
    }
}

// Photosite (row, col) of a host frame, by the reference unpacking.
uint16_t RefAt(const uint8_t* host, int32_t pitch, int32_t row, int32_t col) {
    const uint8_t* rowStart = host + intptr_t(row) * pitch;
    const int32_t g = col / 8, i = col % 8;
    // Copy the group so the reference may read a whole one at any width.
    uint8_t group[12] = {};
    const int32_t avail = std::min<int32_t>(12, pitch - 12 * g);
    std::memcpy(group, rowStart + 12 * g, size_t(avail));
    return RefPhotosite(group, i);
}

// Whole frames at the smallest pitch the engine accepts, held in exactly
// sized heap blocks so that any access past the frame faults under the
// address sanitizer; decoding also into a guarded buffer with a wider pitch.
void CheckRoundTrip(int pattern, int32_t width, int32_t height, int32_t band, Rng& rng) {
    SCOPED_TRACE(testing::Message() << "pattern " << pattern << " width " << width << " height " << height
                                    << " band " << band);
    const int32_t pitch = MinPitch(width);
    std::unique_ptr<uint8_t[]> src(new uint8_t[size_t(pitch) * height]);
    rng.Fill(src.get(), size_t(pitch) * height);

    Planes planes(width, height);
    Encode(pattern, src.get(), pitch, width, height, planes, band);
    const int32_t pw = width / 2;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < 2 * pw; ++col) {
            const Target t = RefTarget(pattern, row, col);
            ASSERT_EQ(planes.Row(t.plane, t.row)[col / 2], RefAt(src.get(), pitch, row, col))
                << "row " << row << " col " << col;
        }
    // Nothing past the plane width is written.
    for (int p = 0; p < 3; ++p)
        for (int32_t y = 0; y < planes.Rows(p); ++y)
            for (int32_t x = pw; x < planes.pitch / 2; ++x)
                ASSERT_EQ(planes.Row(p, y)[x], Planes::kFill) << "plane " << p << " row " << y;

    // Garbage past the plane width must not reach the decoded frame.
    for (int p = 0; p < 3; ++p)
        for (int32_t y = 0; y < planes.Rows(p); ++y)
            for (int32_t x = pw; x < planes.pitch / 2; ++x)
                planes.Row(p, y)[x] = uint16_t(rng.Below(4096));

    // Expected bytes: the source with every field past the width zeroed.
    std::vector<uint8_t> want(size_t(pitch) * height);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t g = 0; 12 * g < pitch; ++g) {
            uint16_t p[8];
            for (int i = 0; i < 8; ++i)
                p[i] = 8 * g + i < width ? RefAt(src.get(), pitch, row, 8 * g + i) : 0;
            uint8_t group[12];
            RefPackGroup(p, group);
            std::memcpy(&want[size_t(row) * pitch + 12 * g], group, size_t(std::min(12, pitch - 12 * g)));
        }
    }
    std::unique_ptr<uint8_t[]> dst(new uint8_t[size_t(pitch) * height]);
    std::memset(dst.get(), 0x77, size_t(pitch) * height);
    Decode(pattern, dst.get(), pitch, width, height, planes, band);
    ASSERT_EQ(std::memcmp(dst.get(), want.data(), want.size()), 0);

    // A wider pitch: the bytes after the row's groups stay as they were.
    const int32_t wide = pitch + 8;
    GuardedBuffer out(size_t(wide) * height, 4);
    Decode(pattern, out.data(), wide, width, height, planes, band);
    for (int32_t row = 0; row < height; ++row) {
        ASSERT_EQ(std::memcmp(out.data() + size_t(row) * wide, &want[size_t(row) * pitch], size_t(pitch)), 0);
        for (int32_t i = pitch; i < wide; ++i)
            ASSERT_EQ(out.data()[size_t(row) * wide + i], GuardedBuffer::kCanary) << "row " << row;
    }
    ASSERT_TRUE(out.Intact());
}

TEST(BayerFrontend, RoundTripAtMinimumPitchForEveryWidthClass) {
    Rng rng(0xBA7E);
    for (int pattern : {111, 222, 333})
        for (int32_t width = 4; width <= 42; width += 2)
            for (int32_t height : {4, 6, 30}) {
                CheckRoundTrip(pattern, width, height, height == 30 ? 28 : 2, rng);
                if (HasFatalFailure())
                    return;
            }
}

TEST(BayerFrontend, GroupBytes) {
    // Photosites 1 .. 8 pack to these bytes, and back.
    const uint8_t kPacked[12] = {0x00, 0x02, 0x10, 0x00, 0x50, 0x00, 0x04, 0x30, 0x08, 0x70, 0x00, 0x06};
    const uint8_t kBytes[12] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54, 0x76};
    const uint16_t kSites[8] = {0x674, 0x523, 0x01E, 0xFCD, 0xAB8, 0x976, 0x543, 0x210};
    // BGGR: the top row's even photosites go to plane 0 row 0, odd ones to plane 1.
    Planes planes(8, 2);
    for (int i = 0; i < 4; ++i) {
        planes.Row(0, 0)[i] = uint16_t(2 * i + 1);
        planes.Row(1, 0)[i] = uint16_t(2 * i + 2);
        planes.Row(2, 0)[i] = 0;
        planes.Row(0, 1)[i] = 0;
    }
    uint8_t host[24];
    Decode(333, host, 12, 8, 2, planes, 2);
    EXPECT_EQ(std::memcmp(host, kPacked, 12), 0);
    Planes back(8, 2);
    std::memcpy(host, kBytes, 12);
    Encode(333, host, 12, 8, 2, back, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Row(0, 0)[i], kSites[2 * i]) << i;
        EXPECT_EQ(back.Row(1, 0)[i], kSites[2 * i + 1]) << i;
    }
}

TEST(BayerFrontend, EightByTwoMapping) {
    // a0..a7 on the top row, c0..c7 below.
    uint16_t a[8], c[8];
    for (int i = 0; i < 8; ++i) {
        a[i] = uint16_t(0x100 + i);
        c[i] = uint16_t(0xC00 + i);
    }
    uint8_t host[24];
    RefPackGroup(a, host);
    RefPackGroup(c, host + 12);
    struct Row {
        int plane;
        int32_t row;
        const uint16_t* src;
        int first;  // 0: even photosites, 1: odd ones
    };
    struct Case {
        int pattern;
        Row rows[4];
    };
    const Case kCases[] = {
        {111, {{1, 0, a, 0}, {0, 0, a, 1}, {0, 1, c, 0}, {2, 0, c, 1}}},
        {222, {{2, 0, a, 0}, {0, 0, a, 1}, {0, 1, c, 0}, {1, 0, c, 1}}},
        {333, {{0, 0, a, 0}, {1, 0, a, 1}, {2, 0, c, 0}, {0, 1, c, 1}}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.pattern);
        Planes planes(8, 2);
        Encode(k.pattern, host, 12, 8, 2, planes, 2);
        for (const Row& r : k.rows)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(planes.Row(r.plane, r.row)[i], r.src[2 * i + r.first]) << "plane " << r.plane;
        uint8_t back[24];
        Decode(k.pattern, back, 12, 8, 2, planes, 2);
        EXPECT_EQ(std::memcmp(back, host, 24), 0);
    }
}

// The stream does not record the cell order: GRBG coded and GBRG decoded
// swaps red and blue and keeps the greens on green positions.
TEST(BayerFrontend, DecodingToAnotherCellOrder) {
    const int32_t width = 16, height = 4, pitch = 24;
    Rng rng(5);
    std::vector<uint8_t> src(size_t(pitch) * height);
    rng.Fill(src.data(), src.size());
    Planes planes(width, height);
    Encode(222, src.data(), pitch, width, height, planes, height);
    std::vector<uint8_t> dst(src.size());
    Decode(111, dst.data(), pitch, width, height, planes, height);
    for (int32_t row = 0; row < height; row += 2)
        for (int32_t col = 0; col < width; col += 2) {
            EXPECT_EQ(RefAt(dst.data(), pitch, row, col + 1), RefAt(src.data(), pitch, row, col + 1));  // R to B site
            EXPECT_EQ(RefAt(dst.data(), pitch, row + 1, col), RefAt(src.data(), pitch, row + 1, col));  // B to R site
            EXPECT_EQ(RefAt(dst.data(), pitch, row, col), RefAt(src.data(), pitch, row + 1, col + 1));  // greens
            EXPECT_EQ(RefAt(dst.data(), pitch, row + 1, col + 1), RefAt(src.data(), pitch, row, col));
        }
}

// A band of odd length converts its last row by itself and touches no row
// outside the band, in the planes or in the host frame.
TEST(BayerFrontend, LoneLastRowStaysInsideItsBand) {
    const int32_t width = 12, pitch = MinPitch(width);
    Rng rng(9);
    for (int pattern : {111, 222, 333}) {
        SCOPED_TRACE(pattern);
        std::vector<uint8_t> src(size_t(pitch) * 4);
        rng.Fill(src.data(), src.size());
        Planes planes(width, 4);
        Encode(pattern, src.data(), pitch, width, 3, planes, 3);
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t col = 0; col < width; ++col) {
                const Target t = RefTarget(pattern, row, col);
                EXPECT_EQ(planes.Row(t.plane, t.row)[col / 2], RefAt(src.data(), pitch, row, col));
            }
        // Row 3's photosites would land in plane 0 row 3 and in one green
        // plane's cell row 1: both untouched.
        const int otherGreen = RefTarget(pattern, 3, pattern == 333 ? 0 : 1).plane;
        for (int32_t x = 0; x < width / 2; ++x) {
            EXPECT_EQ(planes.Row(0, 3)[x], Planes::kFill);
            EXPECT_EQ(planes.Row(otherGreen, 1)[x], Planes::kFill);
        }
        std::vector<uint8_t> dst(src.size(), 0x33);
        Decode(pattern, dst.data(), pitch, width, 3, planes, 3);
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t col = 0; col < width; ++col)
                EXPECT_EQ(RefAt(dst.data(), pitch, row, col), RefAt(src.data(), pitch, row, col));
        for (int32_t i = 0; i < pitch; ++i)
            EXPECT_EQ(dst[size_t(pitch) * 3 + i], 0x33);
    }
}

TEST(BayerFrontend, PlaneSetAndInterfaceValues) {
    const zl::TImgProcBackend16_Bayer<12> set;
    EXPECT_EQ(set.PlaneCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(set.PlaneWidth(p, 1920), 960);
    EXPECT_EQ(set.PlaneWidth(0, 15), 7);
    EXPECT_EQ(set.PlaneRows(0, 1080), 1080);
    EXPECT_EQ(set.PlaneRows(1, 1080), 540);
    EXPECT_EQ(set.PlaneRows(2, 29), 14);
    EXPECT_EQ(set.SubsamplingX(), 2);
    EXPECT_EQ(set.SubsamplingY(), 2);
    EXPECT_EQ(set.BytesPerSample(), 2);
    EXPECT_EQ(set.BitDepth(), 12);

    for (int pattern : {111, 222, 333}) {
        const zl::ImgProcFrontend& fe = Frontend(pattern);
        EXPECT_EQ(fe.HostPlaneCount(), 1);
        EXPECT_EQ(fe.HostStrideAlign(0), 4);
        EXPECT_EQ(fe.RequiredPointerAlign(0), 4);
        EXPECT_EQ(fe.RequiredStrideAlign(0), 4);
        EXPECT_EQ(fe.BytesPerGroup(0), 12);
        EXPECT_EQ(fe.PixelsPerGroup(0), 8);
        EXPECT_EQ(fe.HostPlaneWidth(0, 1920), 1920);
        EXPECT_EQ(fe.HostPlaneRows(0, 1080), 1080);
        EXPECT_FALSE(fe.SupportsFlip());
        EXPECT_FALSE(fe.Supports16UMax32768());
        EXPECT_EQ(fe.activeBackend, fe.hostBackend);
        EXPECT_EQ(fe.activeBackend->PlaneCount(), 3);
        EXPECT_EQ(fe.activeBackend->SubsamplingX(), 2);
    }
    EXPECT_EQ(MinPitch(1920), 2880);
    EXPECT_EQ(MinPitch(14), 24);
    EXPECT_EQ(MinPitch(18), 28);  // 8k + 2: one word of the last group
    EXPECT_EQ(MinPitch(20), 32);  // 8k + 4: two words

    // Default layout: pitch of the width in bytes rounded to 16, full-height
    // plane 0 and half-height greens.
    alignas(16) static uint8_t work[3 * 1024 + 3 * 256 + 3 * 16 * 6];
    PlaneRef host[4] = {}, in[4];
    Frontend(111).LayoutInternalPlanes(host, 14, 6, work, in, false, true);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(in[p].stride, 16) << p;
    EXPECT_EQ(in[1].data - in[0].data, 1024 + 256);
    EXPECT_EQ(in[2].data - in[1].data, 1024 + 256);
    EXPECT_EQ(in[3].data, nullptr);
}

} // namespace
