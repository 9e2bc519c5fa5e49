// ToInternal / FromInternal of every packed 8-bit instance on short bands:
// every width around the 16-pixel groups, every plane-0 offset within 16
// bytes, pitches of either sign. Only the pixels of a row are touched.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "imgproc/PackedCases.h"
#include "support/TestData.h"

namespace zltest::packed {
namespace {

constexpr int kRows = 3;
constexpr uint8_t kCanary = GuardedBuffer::kCanary;

int32_t RoundUp16(int32_t v) { return (v + 15) & ~15; }

// Host rows and plane rows of one band, in memory order, placed so that the
// host row is 16-byte aligned at the pixel where plane 0 is (as the frontend
// layouts arrange).
struct Band {
    // Strides are multiples of 16, so every row keeps the alignment of row 0, and they exceed the
    // pixel bytes by at least 32: a 17-pixel plane row gets 48 + 16 = 64.
    Band(const Layout& l, int32_t width)
        : l(l), w(width), planeStride(RoundUp16(width + 16) + 16), hostStride(RoundUp16(l.bpp * width + 16) + 16),
          host(size_t(kRows) * hostStride + 16) {
        for (int k = 0; k < l.planes; ++k)
            planes[k] = std::make_unique<GuardedBuffer>(size_t(kRows) * planeStride + 16);
    }
    // With 4 bytes per pixel and offset 5 the host row starts at 20 % 16 = 4. Pixel 11 then lies
    // at byte 48 of the host buffer and byte 16 of the plane buffer, both multiples of 16.
    uint8_t* HostRow(int m) { return host.data() + (l.bpp * offset) % 16 + m * hostStride; }
    uint8_t* PlaneRow(int k, int m) { return planes[k]->data() + offset + m * planeStride; }
    // Descriptors for band row 0; a negative pitch starts at the last row.
    void Describe(bool hostDown, bool planesDown, zl::PlaneRef h[4], zl::PlaneRef p[4]) {
        // Entries not set below are reset to a default PlaneRef, whatever the caller's arrays
        // held.
        for (int k = 0; k < 4; ++k)
            h[k] = p[k] = zl::PlaneRef{};
        h[0].data = HostRow(hostDown ? kRows - 1 : 0);
        h[0].stride = hostDown ? -hostStride : hostStride;
        for (int k = 0; k < l.planes; ++k) {
            p[k].data = PlaneRow(k, planesDown ? kRows - 1 : 0);
            p[k].stride = planesDown ? -planeStride : planeStride;
        }
    }

    // Members are initialised in this order, so hostStride must stay above host, whose size uses
    // it. l is a reference: the layout must outlive the band.
    const Layout& l;
    int32_t w, planeStride, hostStride;
    int32_t offset = 0;
    GuardedBuffer host;
    std::unique_ptr<GuardedBuffer> planes[4];
};

std::vector<uint8_t> Snapshot(GuardedBuffer& b) { return {b.data(), b.data() + b.size()}; }

class PackedRows : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedRows, SplitAndJoinMatchReference) {
    const PackedCase& c = GetParam();
    const Layout& l = c.layout;
    Rng rng(0xC0FFEE);
    // Pairs are {hostDown, planesDown}; true hands out a negative pitch.
    const bool modes[3][2] = {{false, false}, {false, true}, {true, false}};
    for (int32_t w : {0, 1, 2, 3, 5, 8, 13, 15, 16, 17, 20, 30, 31, 32, 33, 47, 48, 49, 64, 65, 100}) {
        Band band(l, w);
        for (band.offset = 0; band.offset < 16; ++band.offset) {
            for (const auto& mode : modes) {
                const bool hostDown = mode[0], planesDown = mode[1];
                zl::PlaneRef h[4], p[4];
                band.Describe(hostDown, planesDown, h, p);
                // Maps a band row to its memory row: with a negative pitch, band row 0 is memory
                // row 2 of the 3.
                auto hostMem = [&](int r) { return hostDown ? kRows - 1 - r : r; };
                auto planeMem = [&](int r) { return planesDown ? kRows - 1 - r : r; };
                SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << band.offset << " host "
                                                  << (hostDown ? "up" : "down") << " planes "
                                                  << (planesDown ? "up" : "down"));

                // split
                rng.Fill(band.host.data(), band.host.size());
                // The planes start as canary and want takes reference samples at pixel positions
                // only, so a stray write into a row gap shows as a broken canary.
                for (int k = 0; k < l.planes; ++k)
                    std::fill_n(band.planes[k]->data(), band.planes[k]->size(), kCanary);
                const std::vector<uint8_t> hostBefore = Snapshot(band.host);
                std::vector<uint8_t> want[4];
                for (int k = 0; k < l.planes; ++k)
                    want[k] = Snapshot(*band.planes[k]);
                // Zero and negative row counts must return without changing a plane byte; want is
                // still all canary here.
                c.frontend->ToInternal(h, w, 0, p);
                c.frontend->ToInternal(h, w, -1, p);
                for (int k = 0; k < l.planes; ++k)
                    ASSERT_EQ(Snapshot(*band.planes[k]), want[k]) << "split of no rows";
                c.frontend->ToInternal(h, w, kRows, p);
                for (int r = 0; r < kRows; ++r) {
                    for (int32_t x = 0; x < w; ++x) {
                        uint8_t s[4];
                        RefEncode(l, band.HostRow(hostMem(r)) + l.bpp * x, s);
                        for (int k = 0; k < l.planes; ++k)
                            want[k][band.PlaneRow(k, planeMem(r)) - band.planes[k]->data() + x] = s[k];
                    }
                }
                // The split may only read the host, so its buffer has to match the copy taken
                // before.
                ASSERT_EQ(Snapshot(band.host), hostBefore);
                for (int k = 0; k < l.planes; ++k) {
                    ASSERT_EQ(Snapshot(*band.planes[k]), want[k]) << "split plane " << k;
                    ASSERT_TRUE(band.planes[k]->Intact());
                }

                // join
                for (int k = 0; k < l.planes; ++k)
                    rng.Fill(band.planes[k]->data(), band.planes[k]->size());
                // The roles swap for the join: random planes are the input, and the host starts as
                // canary.
                std::fill_n(band.host.data(), band.host.size(), kCanary);
                std::vector<uint8_t> wantHost = Snapshot(band.host);
                c.frontend->FromInternal(h, w, 0, p);
                c.frontend->FromInternal(h, w, -1, p);
                ASSERT_EQ(Snapshot(band.host), wantHost) << "join of no rows";
                c.frontend->FromInternal(h, w, kRows, p);
                for (int r = 0; r < kRows; ++r) {
                    for (int32_t x = 0; x < w; ++x) {
                        // Planes that are not coded stay 0 here; RefDecode does not use them and
                        // puts in 128 for chroma or 255 for the fourth byte.
                        uint8_t in[4] = {0, 0, 0, 0};
                        for (int k = 0; k < l.planes; ++k)
                            in[k] = band.PlaneRow(k, planeMem(r))[x];
                        // The pointer difference turns the host address into an index of the
                        // snapshot, so the reference pixel lands at the same place in wantHost. An
                        // uncoded fourth byte is expected too, as 255.
                        RefDecode(l, in, &wantHost[band.HostRow(hostMem(r)) - band.host.data() + l.bpp * x]);
                    }
                }
                ASSERT_EQ(Snapshot(band.host), wantHost) << "join";
                ASSERT_TRUE(band.host.Intact());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, PackedRows, ::testing::ValuesIn(AllPackedCases()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
} // namespace zltest::packed
