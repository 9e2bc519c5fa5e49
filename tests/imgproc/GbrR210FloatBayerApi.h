#pragma once
// Round trips of the planar GBR, R210/R10K, float and Bayer hosts through
// the C interface: host planes in exactly sized heap blocks (so that an
// access past the frame faults under the address sanitizer) or in guarded
// buffers with padded rows (so that a write past a row shows in any build).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "api/ApiTestUtil.h"
#include "support/TestData.h"

namespace zlhosts {

struct Stream {
    std::vector<uint8_t> header;
    std::vector<uint8_t> frame;
};

// Host planes of one frame. Exact: each plane is rows * pitch bytes of its
// own allocation. Guarded: rows padded by `extra` canary bytes, canaries
// around the plane.
class HostPlanes {
public:
    HostPlanes(int count, int32_t pitch, int32_t rows, int32_t extra = -1) : pitch_(pitch), rows_(rows) {
        for (int i = 0; i < count; ++i) {
            uint8_t* data;
            int32_t stride = pitch;
            if (extra < 0) {
                exact_.emplace_back(new uint8_t[size_t(pitch) * rows]);
                data = exact_.back().get();
                std::memset(data, 0, size_t(pitch) * rows);
            } else {
                stride = pitch + extra;
                guarded_.emplace_back(new zltest::GuardedBuffer(size_t(stride) * rows, size_t(2 * i)));
                data = guarded_.back()->data();
            }
            planes.plane[i] = ZephlanePlane{data, stride, stride * rows};
        }
    }
    uint8_t* Row(int p, int32_t y) { return static_cast<uint8_t*>(planes.plane[p].data) + intptr_t(y) * planes.plane[p].stride; }
    int32_t RowBytes() const { return pitch_; }
    int32_t Rows() const { return rows_; }
    // Padding and surrounding canaries of guarded planes untouched.
    bool GuardsIntact() const {
        for (size_t i = 0; i < guarded_.size(); ++i) {
            const auto& p = planes.plane[i];
            for (int32_t y = 0; y < rows_; ++y)
                for (int32_t x = pitch_; x < p.stride; ++x)
                    if (static_cast<const uint8_t*>(p.data)[intptr_t(y) * p.stride + x] != zltest::GuardedBuffer::kCanary)
                        return false;
            if (!guarded_[i]->Intact())
                return false;
        }
        return true;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        for (const auto& p : planes.plane)
            if (p.data)
                for (int32_t y = 0; y < rows_; ++y) {
                    const uint8_t* r = static_cast<const uint8_t*>(p.data) + intptr_t(y) * p.stride;
                    out.insert(out.end(), r, r + pitch_);
                }
        return out;
    }

    ZephlanePlanes planes{};

private:
    int32_t pitch_, rows_;
    std::vector<std::unique_ptr<uint8_t[]>> exact_;
    std::vector<std::unique_ptr<zltest::GuardedBuffer>> guarded_;
};

inline bool Encode(int32_t h, const ZephlaneFrameTypeEx& in, int32_t compFormat, const ZephlanePlanes& planes,
                   Stream& s) {
    ZephlaneFrameTypeEx c = zltest::Ex(0, 0, compFormat);
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0;
    int32_t r = zephlane_compress_begin(h, zltest::AsType(in), zltest::AsType(c), &hdr, &hs, &ms);
    EXPECT_EQ(r, 0) << "compress begin";
    if (r)
        return false;
    s.header.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    s.frame.assign(size_t(ms), 0xCD);
    int32_t size = -1;
    r = zephlane_compress(h, &planes, s.frame.data(), &size);
    EXPECT_EQ(r, 0) << "compress";
    EXPECT_EQ(zephlane_compress_end(h), 0);
    if (r)
        return false;
    EXPECT_GT(size, 0);
    EXPECT_LE(size, ms);
    s.frame.resize(size_t(size));
    return true;
}

// Decodes into `planes`; `format` receives the stream's compressed format.
inline bool Decode(int32_t h, const Stream& s, const ZephlaneFrameTypeEx& out, const ZephlanePlanes& planes,
                   int32_t* format = nullptr) {
    ZephlaneFrameTypeEx o = out;
    ZephlaneFrameType comp{};
    int32_t r = zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()), zltest::AsType(o), &comp);
    EXPECT_EQ(r, 0) << "decompress begin";
    if (r)
        return false;
    if (format)
        *format = comp.format;
    r = zephlane_decompress(h, s.frame.data(), int32_t(s.frame.size()), &planes);
    EXPECT_EQ(r, 0) << "decompress";
    EXPECT_EQ(zephlane_decompress_end(h), 0);
    return r == 0;
}

// The compressed format a compression to ANY picks for a host.
inline int32_t DefaultCompressed(int32_t h, int32_t host, int32_t w, int32_t hgt) {
    ZephlaneFrameType in{w, hgt, host};
    ZephlaneFrameType c = ZephlaneFrameTypeAny();
    uint32_t hs = 0;
    int32_t ms = 0;
    if (zephlane_compress_query(h, &in, &c, &hs, &ms) != 0)
        return -1;
    return c.format;
}

} // namespace zlhosts
