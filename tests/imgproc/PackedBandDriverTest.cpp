// Whole frames through the band driver: layout, banded split and join on
// several threads, bottom-up frames. Planes never depend on where the host
// buffer sits, on its padding, on flipping or on the thread count, and the
// lossless routes give every coded host byte back.
#include <gtest/gtest.h>

#include <vector>
#include "imgproc/PackedCases.h"
#include "support/BandDriver.h"
#include "support/TestData.h"

namespace zltest::packed {
namespace {

// One frame to run: its size, orientation and thread count, plus where the host and work memory
// sit.
struct Config {
    int32_t width, height;
    bool flip;
    int32_t threads;
    size_t hostOffset; // host pointer past a 64-byte boundary
    int32_t pad;       // host pitch beyond the minimum
    size_t workOffset;
};

std::vector<Config> Configs() {
    std::vector<Config> v;
    for (auto [w, h] : {std::pair{67, 23}, std::pair{40, 6}}) {
        for (bool flip : {false, true}) {
            // Offsets and pads are multiples of 4 because the host check refuses other pointers
            // and pitches. The work offset varies with both in steps of 16: off 12 with pad 60
            // gives 16 * (12 + 60 % 7) = 256.
            for (size_t off : {0, 4, 8, 12})
                for (int32_t pad : {0, 4, 60})
                    v.push_back({w, h, flip, 1, off, pad, size_t(16 * (off + pad % 7))});
            v.push_back({w, h, flip, 3, 4, 8, 0});
            // At height 6 the eight threads outnumber the rows, so the driver must cope with
            // threads that have little or nothing to do.
            v.push_back({w, h, flip, 8, 8, 12, 32});
        }
    }
    // The degenerate shapes are a single column and a single row shared by two threads.
    v.push_back({1, 5, true, 2, 4, 0, 0});
    v.push_back({16, 1, false, 2, 0, 0, 0});
    return v;
}

class PackedBandDriver : public ::testing::TestWithParam<PackedCase> {};

// Each config encodes random host bytes and compares every sample with the reference, then decodes
// the saved planes into a second buffer and compares every host byte. The ASSERT macros end the
// test at the first difference, and the trace message names the config.
TEST_P(PackedBandDriver, FramesMatchReferenceAndRoundTrip) {
    const PackedCase& c = GetParam();
    const Layout& l = c.layout;
    Rng rng(0xBADC0DE);
    for (const Config& cfg : Configs()) {
        SCOPED_TRACE(::testing::Message() << cfg.width << "x" << cfg.height << " flip " << cfg.flip << " threads "
                                          << cfg.threads << " host offset " << cfg.hostOffset << " pad " << cfg.pad);
        const int32_t w = cfg.width, h = cfg.height;
        BandDriver::Frame frame;
        frame.width = w;
        frame.height = h;
        frame.flip = cfg.flip;
        // Neither main height is a multiple of 4, so the last block is partial: 23 rows leave 3
        // over and 6 rows leave 2.
        frame.blockHeight = 4;
        frame.threads = cfg.threads;
        frame.workOffset = cfg.workOffset;
        BandDriver drv(*c.frontend, frame);

        // The pitch is built on the minimum for a last argument of true. The check below pins the
        // minimum for false to the row bytes rounded up to 4: 67 pixels of 3 bytes are 201, so
        // 204.
        const int32_t pitch = BandDriver::MinHostPitch(*c.frontend, 0, w, true) + cfg.pad;
        ASSERT_EQ(BandDriver::MinHostPitch(*c.frontend, 0, w, false), (l.bpp * w + 3) / 4 * 4);
        GuardedBuffer src(size_t(pitch) * h, cfg.hostOffset);
        rng.Fill(src.data(), src.size());
        // Kept to prove that Split leaves the host frame unchanged, and compared before src serves
        // as the round trip original.
        const std::vector<uint8_t> srcCopy(src.data(), src.data() + src.size());
        // A packed host has one plane, so the other three entries stay empty.
        zl::PlaneRef host[4] = {{src.data(), pitch, pitch * h}, {}, {}, {}};
        ASSERT_TRUE(BandDriver::CheckHostPlanes(*c.frontend, host, w, h));

        // encode
        ASSERT_TRUE(drv.Layout(host, true));
        ASSERT_EQ(drv.PlaneCount(), l.planes);
        drv.Split(host);
        ASSERT_TRUE(std::equal(srcCopy.begin(), srcCopy.end(), src.data()));
        ASSERT_TRUE(src.Intact());
        ASSERT_TRUE(drv.WorkOutsidePlanesIntact());
        std::vector<uint8_t> planes[4];
        for (int32_t y = 0; y < h; ++y) {
            // Coded row 0 is the last host row of a flipped frame: with h = 23, y = 0 reads host
            // row 22.
            const uint8_t* hostRow = src.data() + size_t(pitch) * (cfg.flip ? h - 1 - y : y);
            for (int32_t x = 0; x < w; ++x) {
                uint8_t want[4];
                RefEncode(l, hostRow + l.bpp * x, want);
                for (int k = 0; k < l.planes; ++k)
                    ASSERT_EQ(drv.PlaneRow(k, y)[x], want[k]) << "row " << y << " pixel " << x << " plane " << k;
            }
            // Rows are stored without stride gaps, so sample x of row y is later found at w * y +
            // x. The copy is needed because the decode pass lays out the work memory again.
            for (int k = 0; k < l.planes; ++k)
                planes[k].insert(planes[k].end(), drv.PlaneRow(k, y), drv.PlaneRow(k, y) + w);
        }

        // decode the same planes into another host buffer of the same shape
        GuardedBuffer dst(size_t(pitch) * h, (cfg.hostOffset + 8) % 16);
        // The canary lets the padding check below see stray writes. This buffer sits at another
        // offset than src, for example 12 instead of 4, so the result can't hinge on both sharing
        // one alignment.
        std::fill_n(dst.data(), dst.size(), GuardedBuffer::kCanary);
        zl::PlaneRef out[4] = {{dst.data(), pitch, pitch * h}, {}, {}, {}};
        ASSERT_TRUE(drv.Layout(out, false));
        // Rows are refilled through PlaneRow after the new Layout call, since the plane addresses
        // and strides now come from that call.
        for (int32_t y = 0; y < h; ++y)
            for (int k = 0; k < l.planes; ++k)
                std::copy_n(planes[k].begin() + size_t(w) * y, w, drv.PlaneRow(k, y));
        drv.Join(out);
        ASSERT_TRUE(dst.Intact());
        ASSERT_TRUE(drv.WorkOutsidePlanesIntact());
        for (int32_t y = 0; y < h; ++y) {
            const int32_t hostY = cfg.flip ? h - 1 - y : y;
            const uint8_t* row = dst.data() + size_t(pitch) * hostY;
            for (int32_t x = 0; x < w; ++x) {
                // Samples of planes the case lacks stay 0, so the reference gets defined input.
                uint8_t in[4] = {0, 0, 0, 0}, want[4];
                for (int k = 0; k < l.planes; ++k)
                    in[k] = planes[k][size_t(w) * y + x];
                RefDecode(l, in, want);
                for (int b = 0; b < l.bpp; ++b)
                    ASSERT_EQ(row[l.bpp * x + b], want[b]) << "row " << y << " pixel " << x;
                if (IsLossless(l)) {
                    const uint8_t* orig = src.data() + size_t(pitch) * hostY + l.bpp * x;
                    for (int b = 0; b < l.bpp; ++b) {
                        // The fourth byte of a 32-bit pixel coded in fewer than four planes is
                        // lost on encoding, so it must come back as 255 and not as its random
                        // original.
                        const bool uncoded = l.bpp == 4 && l.planes < 4 && b == l.pos[3];
                        ASSERT_EQ(row[l.bpp * x + b], uncoded ? 255 : orig[b]) << "round trip row " << y;
                    }
                }
            }
            // Join may write just the pixel bytes of a row. Everything from bpp * w up to the
            // pitch must still hold the canary.
            for (int32_t b = l.bpp * w; b < pitch; ++b)
                ASSERT_EQ(row[b], GuardedBuffer::kCanary) << "padding of host row " << hostY;
        }
    }
}

// A host pitch that is not a multiple of 4: the engine check refuses it and
// the layout writes nothing.
TEST_P(PackedBandDriver, PitchNotAMultipleOf4) {
    const PackedCase& c = GetParam();
    BandDriver::Frame frame;
    frame.width = 10;
    frame.height = 3;
    BandDriver drv(*c.frontend, frame);
    // 42 bytes are enough for ten pixels of 4 bytes, so the pitch is refused for its remainder of
    // 2 and not for being too short.
    const int32_t pitch = 4 * 10 + 2;
    GuardedBuffer buf(size_t(pitch) * 3);
    zl::PlaneRef host[4] = {{buf.data(), pitch, pitch * 3}, {}, {}, {}};
    EXPECT_FALSE(BandDriver::CheckHostPlanes(*c.frontend, host, 10, 3));
    EXPECT_FALSE(drv.Layout(host, true));
    // All four entries are checked, including those beyond the plane count of the case.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(drv.Plane(k).data, nullptr);
        EXPECT_EQ(drv.Plane(k).stride, 0);
    }
    host[0].data = buf.data() + 2; // pointer not a multiple of 4
    // The stride is valid again, which leaves the pointer as the reason for the refusal.
    host[0].stride = 4 * 10;
    EXPECT_FALSE(BandDriver::CheckHostPlanes(*c.frontend, host, 10, 3));
}

// gtest needs unique parameter names made of letters, digits and underscores, which the case names
// have to satisfy.
INSTANTIATE_TEST_SUITE_P(All, PackedBandDriver, ::testing::ValuesIn(AllPackedCases()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
} // namespace zltest::packed
