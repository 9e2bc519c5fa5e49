// Whole frames through the wide frontends the way the engine drives them:
// default plane layout in one work area, bands of rows on several threads at
// once, bottom-up frames by negated strides, and each band predicted and
// reconstructed by the route's backend in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "imgproc/TImgProcFrontend48.h"
#include "imgproc/TImgProcFrontend64.h"
#include "imgproc/WideReference.h"

namespace {

using namespace widetest;

// Runs fn(band start, band rows) for every band on `threads` threads.
template <class Fn>
void ForEachBand(int height, int blockRows, int threads, Fn fn) {
    // Rounds up so that a short last band is counted: 23 rows in blocks of 4 give 26 / 4 = 6
    // bands, the last starting at row 20 with 3 rows.
    const int bands = (height + blockRows - 1) / blockRows;
    // Shared by the workers. fetch_add hands out each band number once, and a worker stops at the
    // first number past the end, so fn must tolerate running for different bands at once.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int b; (b = next.fetch_add(1)) < bands;) {
            int f = b * blockRows;
            fn(f, std::min(blockRows, height - f));
        }
    };
    // The calling thread works too, so only threads - 1 are started. All are joined before
    // returning because the worker refers to locals of this call.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool)
        t.join();
}

// Storage whose data() is rounded up to a multiple of 16. The 16 extra bytes cover the shift,
// which is at most 15: a vector at 0x1008 yields 0x1010.
struct Work {
    explicit Work(size_t size) : raw(size + 16) {}
    uint8_t* data() {
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw.data()) + 15) & ~uintptr_t(15));
    }
    std::vector<uint8_t> raw;
};

// Owns the internal planes of one frame and runs the stages over them in bands. planes_ points
// into work_, so a copy would still refer to the first object's memory. The frontend is held by
// reference and must outlive the run.
template <class FE>
class FrameRun {
public:
    // The work area allows two bytes per sample, 128 spare samples per row and 8192 bytes more.
    // The host references stay empty, since no host frame is known until Encode or Decode.
    FrameRun(FE& fe, int width, int height, int blockRows, bool flip, int threads)
        : fe_(fe), width_(width), height_(height), blockRows_(blockRows), flip_(flip), threads_(threads),
          work_(size_t(width + 128) * height * FE::kPlanes * 2 + 8192) {
        zl::PlaneRef host[4] = {};
        fe.LayoutInternalPlanes(host, width, height, work_.data(), planes_, flip, true);
    }

    // Host frame, top-down in memory as the caller holds it, into the planes.
    void Encode(uint8_t* host, int32_t pitch) {
        // For a flipped frame the host band is read downwards and the plane band is written
        // upwards through a negated stride. With 23 rows, band f = 0, g = 4 reads host rows 19 to
        // 22 into plane rows 3 to 0, so host row 22 becomes plane row 0.
        ForEachBand(height_, blockRows_, threads_, [&](int f, int g) {
            zl::PlaneRef h[4] = {}, in[4] = {};
            h[0] = {host + intptr_t(flip_ ? height_ - f - g : f) * pitch, pitch, 0};
            for (int k = 0; k < FE::kPlanes; ++k) {
                const zl::PlaneRef& p = planes_[k];
                in[k] = flip_ ? zl::PlaneRef{p.data + intptr_t(f + g - 1) * p.stride, -p.stride, 0}
                              : zl::PlaneRef{p.data + intptr_t(f) * p.stride, p.stride, 0};
            }
            fe_.ToInternal(h, width_, g, in);
        });
    }

    // Median prediction and reconstruction of every block of every plane.
    void PredictAndReconstruct() {
        // Each band is predicted on its own and restored before its worker takes another, so the
        // planes should end up as they began.
        ForEachBand(height_, blockRows_, threads_, [&](int f, int g) {
            for (int k = 0; k < FE::kPlanes; ++k) {
                zl::PlaneRef band{planes_[k].data + intptr_t(f) * planes_[k].stride, planes_[k].stride, 0};
                fe_.activeBackend->PredictRowsInPlace(band, width_, g, zl::PREDICT_MEDIAN);
                fe_.activeBackend->UnpredictRows(band, width_, g, zl::PREDICT_MEDIAN);
            }
        });
    }

    void Decode(uint8_t* host, int32_t pitch) {
        ForEachBand(height_, blockRows_, threads_, [&](int f, int g) {
            zl::PlaneRef h[4] = {}, in[4] = {};
            // Here the host side is negated instead of the planes, which gives the same mapping as
            // Encode: plane row 0 goes to host row height_ - 1.
            h[0] = flip_ ? zl::PlaneRef{host + intptr_t(height_ - 1 - f) * pitch, -pitch, 0}
                         : zl::PlaneRef{host + intptr_t(f) * pitch, pitch, 0};
            for (int k = 0; k < FE::kPlanes; ++k)
                in[k] = {planes_[k].data + intptr_t(f) * planes_[k].stride, planes_[k].stride, 0};
            fe_.FromInternal(h, width_, g, in);
        });
    }

    uint32_t Code(int k, int row, int x) const {
        return GetCode(planes_[k].data + intptr_t(row) * planes_[k].stride, x);
    }
    // Gathers the planes one after another, taking only the 2 * width_ sample bytes of a row.
    // Stride padding is left out so that its contents cannot affect a comparison.
    std::vector<uint8_t> Planes() const {
        std::vector<uint8_t> out;
        for (int k = 0; k < FE::kPlanes; ++k)
            for (int y = 0; y < height_; ++y) {
                const uint8_t* r = planes_[k].data + intptr_t(y) * planes_[k].stride;
                out.insert(out.end(), r, r + 2 * width_);
            }
        return out;
    }

private:
    FE& fe_;
    int width_, height_, blockRows_;
    bool flip_;
    int threads_;
    Work work_;
    zl::PlaneRef planes_[4] = {};
};

template <class FE>
void CheckFrame(FE& fe, int width, int height, int blockRows, bool flip, bool mode, zltest::Rng& rng) {
    const HostLayout l = LayoutOf(FE::kLayout);
    const int bpp = l.bytesPerPixel;
    // The 0..32768 flag is set on the 48-bit frontends as well, but the expected values there stay
    // those of the full range.
    const bool eff = mode && HonoursMax32768<FE>();
    const int32_t pitch = width * bpp;
    fe.use16UMax32768 = mode;

    std::vector<uint8_t> src(size_t(pitch) * height), dst(src.size(), 0xA5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            WritePixel(&src[size_t(y) * pitch + x * bpp], l,
                       {RandomSample(rng), RandomSample(rng), RandomSample(rng), RandomSample(rng)});
    // Top samples in the first pixel, whatever the range.
    WritePixel(&src[0], l, {65535, 65535, 65535, 65535});

    FrameRun<FE> run(fe, width, height, blockRows, flip, 4);
    run.Encode(src.data(), pitch);
    for (int r = 0; r < height; ++r) {
        const int hostRow = flip ? height - 1 - r : r;
        for (int x = 0; x < width; ++x) {
            // Planes 0 and 2 hold blue and red minus green, modulo 2^bits. At 10 bits the first
            // pixel narrows to 1023 in every channel, giving 0, 1023, 0.
            Codes want = RefEncode(ReadPixel(&src[size_t(hostRow) * pitch + x * bpp], l), FE::kBits, FE::kPlanes, eff);
            for (int k = 0; k < FE::kPlanes; ++k) {
                ASSERT_EQ(run.Code(k, r, x), want[k]) << "plane " << k << " row " << r << " x " << x;
            }
        }
    }
    const std::vector<uint8_t> coded = run.Planes();
    run.PredictAndReconstruct();
    ASSERT_EQ(run.Planes(), coded);

    run.Decode(dst.data(), pitch);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Channels in = ReadPixel(&src[size_t(y) * pitch + x * bpp], l);
            Channels out = ReadPixel(&dst[size_t(y) * pitch + x * bpp], l);
            for (int c = 0; c < 4; ++c) {
                // Coded channels return narrowed and widened: at 10 bits in full range, 40000
                // becomes code 625 and then 40039. With three planes the fourth sample is not
                // coded and is filled with the range's maximum.
                uint32_t want = c < 3 || FE::kPlanes == 4 ? RefWiden(RefNarrow(in[c], FE::kBits, eff), FE::kBits, eff)
                                                          : (eff ? 0x8000u : 0xFFFFu);
                // The 48-bit layouts have no fourth sample, so there is nothing to compare.
                if (l.pos[c] >= 0) {
                    ASSERT_EQ(out[c], want) << "row " << y << " x " << x << " channel " << c;
                }
            }
        }
    // In full range the top code widens to exactly 65535. The other range ends at 32768, so it is
    // skipped.
    if (!eff) {
        ASSERT_EQ(ReadPixel(&dst[0], l)[1], 65535u);
    }

    // Coded bits are kept exactly: the decoded frame encodes to the same planes.
    FrameRun<FE> again(fe, width, height, blockRows, flip, 3);
    // This run uses three threads instead of four, so the planes must also not depend on how bands
    // are shared out.
    again.Encode(dst.data(), pitch);
    ASSERT_EQ(again.Planes(), coded);
    fe.use16UMax32768 = 0;
}

// Threads in the name: the thread-sanitizer run picks this one up.
TEST(WideBand, FramesInParallelBandsThreads) {
    zltest::Rng rng(0xBA4D);
    zl::Frontend48Set set48;
    zl::Frontend64Set set64;
    auto run = [&](auto& fe) {
        // The 0..32768 frame first, then full range on the same object.
        for (bool mode : {true, false})
            for (bool flip : {false, true}) {
                SCOPED_TRACE(testing::Message() << "planes " << fe.kPlanes << " bits " << fe.kBits << " layout "
                                                << fe.kLayout << " mode " << mode << " flip " << flip);
                CheckFrame(fe, 37, 23, 4, flip, mode, rng);
                // A failed ASSERT leaves only CheckFrame, so the loops have to be stopped here.
                if (testing::Test::HasFatalFailure())
                    return;
            }
    };
    set48.ForEach(run);
    set64.ForEach(run);
}

} // namespace
