#pragma once
// Frame helpers and model checks for the 48-bit and 64-bit RGB(A) frontends.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "coding/PlaneRef.h"
#include "imgproc/WideModel.h"
#include "support/TestData.h"

namespace widetest {

inline uint32_t GetCode(const uint8_t* row, int x) { return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8; }
inline void PutCode(uint8_t* row, int x, uint32_t v) {
    row[2 * x] = uint8_t(v);
    row[2 * x + 1] = uint8_t(v >> 8);
}

// A host frame of `rows` rows with a positive pitch, in a guarded buffer.
// Ref() describes it top-down or, flipped, from the last row with the pitch
// negated; Row(y) is the row that such a descriptor calls y.
struct HostFrame {
    HostFrame(int rows_, int32_t pitch_, size_t offset, bool flip_)
        : rows(rows_), pitch(pitch_), flip(flip_), buf(size_t(pitch_) * size_t(rows_), offset) {}
    zl::PlaneRef Ref() {
        zl::PlaneRef p;
        p.data = flip ? buf.data() + intptr_t(rows - 1) * pitch : buf.data();
        p.stride = flip ? -pitch : pitch;
        return p;
    }
    uint8_t* Row(int y) { return Ref().data + intptr_t(y) * Ref().stride; }
    int rows;
    int32_t pitch;
    bool flip;
    zltest::GuardedBuffer buf;
};

// Internal planes, each in its own guarded buffer, rows 16-byte aligned
// unless an offset is asked for.
struct PlaneSet {
    PlaneSet(int count_, int width, int rows, size_t offset = 0) : count(count_) {
        pitch = ((2 * width + 15) & ~15) + 32;
        for (int k = 0; k < count; ++k)
            bufs.emplace_back(size_t(pitch) * size_t(rows), offset);
        for (int k = 0; k < 4; ++k)
            refs[k] = k < count ? zl::PlaneRef{bufs[k].data(), pitch, 0} : zl::PlaneRef{};
    }
    uint8_t* Row(int k, int y) { return bufs[k].data() + intptr_t(y) * pitch; }
    bool Intact() const {
        for (auto& b : bufs)
            if (!b.Intact())
                return false;
        return true;
    }
    int count;
    int32_t pitch;
    std::vector<zltest::GuardedBuffer> bufs;
    zl::PlaneRef refs[4];
};

// A random code of `bits` bits, often 0, 1, m - 1 or m.
inline uint32_t RandomCode(zltest::Rng& rng, int bits) {
    const uint32_t m = (1u << bits) - 1;
    switch (rng.Below(6)) {
    case 0: {
        const uint32_t edges[] = {0, 1, m - 1, m};
        return edges[rng.Below(4)];
    }
    default: return rng.Below(m + 1);
    }
}

// Whether the frontend honours the 0..32768 flag (the 64-bit family only).
template <class FE>
constexpr bool HonoursMax32768() {
    return FE::kBytesPerPixel == 8;
}

// Encodes a random frame and compares every plane sample with the model;
// the bytes after each plane row and around every buffer stay untouched.
template <class FE>
void ExpectEncodeMatches(FE& fe, int width, int rows, size_t hostOffset, int32_t pitchExtra, bool flip,
                         bool max32768, size_t planeOffset, zltest::Rng& rng) {
    const HostLayout l = LayoutOf(FE::kLayout);
    const bool mode = max32768 && HonoursMax32768<FE>();
    const int32_t pitch = width * l.bytesPerPixel + pitchExtra;
    HostFrame host(rows, pitch, hostOffset, flip);
    rng.Fill(host.buf.data(), host.buf.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            WritePixel(host.Row(y) + x * l.bytesPerPixel, l,
                       {RandomSample(rng), RandomSample(rng), RandomSample(rng), RandomSample(rng)});
    PlaneSet planes(FE::kPlanes, width, rows, planeOffset);
    zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
    fe.use16UMax32768 = max32768 ? 1 : 0;
    fe.ToInternal(h, width, rows, planes.refs);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            Codes want = RefEncode(ReadPixel(host.Row(y) + x * l.bytesPerPixel, l), FE::kBits, FE::kPlanes, mode);
            for (int k = 0; k < FE::kPlanes; ++k)
                ASSERT_EQ(GetCode(planes.Row(k, y), x), want[k]) << "plane " << k << " row " << y << " x " << x;
        }
        for (int k = 0; k < FE::kPlanes; ++k)
            for (int i = 2 * width; i < planes.pitch; ++i)
                ASSERT_EQ(planes.Row(k, y)[i], zltest::GuardedBuffer::kCanary) << "plane " << k << " row " << y;
    }
    ASSERT_TRUE(planes.Intact());
    ASSERT_TRUE(host.buf.Intact());
}

// Decodes random planes and compares every host byte with the model; the
// pitch bytes after each row and around every buffer stay untouched.
template <class FE>
void ExpectDecodeMatches(FE& fe, int width, int rows, size_t hostOffset, int32_t pitchExtra, bool flip,
                         bool max32768, zltest::Rng& rng) {
    const HostLayout l = LayoutOf(FE::kLayout);
    const bool mode = max32768 && HonoursMax32768<FE>();
    const int32_t pitch = width * l.bytesPerPixel + pitchExtra;
    PlaneSet planes(FE::kPlanes, width, rows);
    for (int k = 0; k < FE::kPlanes; ++k)
        rng.Fill(planes.bufs[k].data(), planes.bufs[k].size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < FE::kPlanes; ++k)
                PutCode(planes.Row(k, y), x, RandomCode(rng, FE::kBits));
    HostFrame host(rows, pitch, hostOffset, flip);
    zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
    fe.use16UMax32768 = max32768 ? 1 : 0;
    fe.FromInternal(h, width, rows, planes.refs);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = host.Row(y);
        for (int x = 0; x < width; ++x) {
            Codes c{0, 0, 0, 0};
            for (int k = 0; k < FE::kPlanes; ++k)
                c[k] = GetCode(planes.Row(k, y), x);
            uint8_t want[8] = {};
            WritePixel(want, l, RefDecode(c, FE::kBits, FE::kPlanes, mode));
            for (int i = 0; i < l.bytesPerPixel; ++i)
                ASSERT_EQ(row[x * l.bytesPerPixel + i], want[i]) << "row " << y << " x " << x << " byte " << i;
        }
        for (int i = width * l.bytesPerPixel; i < pitch; ++i)
            ASSERT_EQ(row[i], zltest::GuardedBuffer::kCanary) << "row " << y << " pitch byte " << i;
    }
    ASSERT_TRUE(host.buf.Intact());
    ASSERT_TRUE(planes.Intact());
}

} // namespace widetest
