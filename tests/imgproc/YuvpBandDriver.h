/*
 * Cuts a frame into bands of blockHeight rows and runs every step of an encode or decode as a work
 * item tagged with a phase and a band. HostFrame provides the caller's planes, Route picks the
 * frontend and an optional converter, and CodedFrame carries the samples from Encode to Decode.
 * Both directions lay out internal and conversion planes first, queue their items in a Plan, then
 * run it phase by phase. The driver owns the scratch buffers of its latest call, so one driver
 * must not serve two calls at once.
 */
#pragma once
// A small stand-in for the engine's frame loop, used by the tests of the
// 10-bit and packed YUV frontends: it lays out the planes, runs the split,
// conversion passes and join per band on several threads in the engine's
// phase order, and replaces prediction and entropy coding by a copy of the
// coded samples (taken modulo 2^bits, as reconstruction leaves them).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "imgproc/ImgProcConverter.h"
#include "imgproc/ImgProcFrontend.h"
#include "support/TestData.h"

namespace zltest {

using zl::ImgProcBackend;
using zl::ImgProcConverter;
using zl::ImgProcFrontend;
using zl::PlaneRef;

// Without a converter the frontend's active backend is itself the coded format. With one, Encode
// takes the coded format from its dstBackend and Decode from its srcBackend, so the two directions
// need converters facing opposite ways.
struct Route {
    const ImgProcFrontend* frontend = nullptr;
    const ImgProcConverter* converter = nullptr;  // encode or decode side, as the call needs
    bool joinAfterConversion = false;             // join rewrites planes the last pass reads
};

// Coded planes, rows packed tightly (PlaneWidth * BytesPerSample bytes).
struct CodedFrame {
    // The three vectors share one index: planes[i] holds rowBytes[i] * rows[i] bytes with no gap
    // between rows.
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int32_t> rowBytes, rows;
};

// One caller frame: every host plane in its own guarded buffer.
class HostFrame {
public:
    // Pitch = minimum pitch + extraPitch (bytes); plane starts offset bytes past
    // a 64-byte boundary. Contents are filled with fill().
    HostFrame(const ImgProcFrontend& fe, int32_t width, int32_t height, int32_t extraPitch, int32_t offset,
              uint8_t fill = 0xCD)
        : width_(width), height_(height) {
        for (int32_t i = 0; i < fe.HostPlaneCount(); ++i) {
            // Despite its name this is a byte count still multiplied by the pixels in a group. The
            // division below rounds up: 50 pixels at 16 bytes per 6 give 800, then 134 bytes, and
            // an alignment of 16 raises that to 144.
            const int64_t bits = int64_t(fe.HostPlaneWidth(i, width)) * fe.BytesPerGroup(i);
            const int32_t a = fe.RequiredStrideAlign(i);
            int32_t minPitch = int32_t((bits + fe.PixelsPerGroup(i) - 1) / fe.PixelsPerGroup(i));
            minPitch = (minPitch + a - 1) / a * a;
            // The extra bytes are added after alignment, so the caller must choose an extraPitch
            // that keeps the pitch acceptable to the frontend.
            const int32_t pitch = minPitch + extraPitch;
            const int32_t rows = fe.HostPlaneRows(i, height);
            bufs_.push_back(std::make_unique<GuardedBuffer>(size_t(pitch) * rows, size_t(offset)));
            std::memset(bufs_.back()->data(), fill, bufs_.back()->size());
            planes[i].data = bufs_.back()->data();
            planes[i].stride = pitch;
            planes[i].size = pitch * rows;
            rowsOf_.push_back(rows);
        }
    }
    int32_t Planes() const { return int32_t(bufs_.size()); }
    int32_t Rows(int32_t i) const { return rowsOf_[i]; }
    uint8_t* Row(int32_t i, int32_t r) const { return planes[i].data + ptrdiff_t(r) * planes[i].stride; }
    bool Intact() const {
        for (auto& b : bufs_)
            if (!b->Intact())
                return false;
        return true;
    }
    std::vector<uint8_t> Bytes(int32_t i) const { return {planes[i].data, planes[i].data + planes[i].size}; }

    // Entries past the host plane count keep a null data pointer, which HostBand uses to skip
    // them.
    PlaneRef planes[4] = {};

private:
    int32_t width_, height_;
    std::vector<std::unique_ptr<GuardedBuffer>> bufs_;
    std::vector<int32_t> rowsOf_;
};

class BandDriver {
public:
    // The calling thread counts as one of the threads, so a value of 1 starts no others.
    BandDriver(int32_t threads, int32_t blockHeight = 28) : threads_(threads), blockHeight_(blockHeight) {}

    // Splits host bands into internal planes, applies the converter's passes if there are any,
    // then collects the coded planes into tightly packed rows.
    CodedFrame Encode(const Route& route, const HostFrame& host, int32_t width, int32_t height, bool flip = false) {
        const ImgProcFrontend& fe = *route.frontend;
        const ImgProcConverter* conv = route.converter;
        const ImgProcBackend& coded = conv ? *conv->dstBackend : *fe.activeBackend;
        PlaneRef hostPlanes[4];
        std::memcpy(hostPlanes, host.planes, sizeof(hostPlanes));
        PlaneRef internal[4];
        uint8_t* work = Work(fe, width, height);
        fe.LayoutInternalPlanes(hostPlanes, width, height, work, internal, flip, true);
        PlaneRef convPlanes[4];
        // With no converter, convPlanes stays an alias of the internal planes and the collecting
        // loop reads the split's output directly.
        std::memcpy(convPlanes, internal, sizeof(convPlanes));
        if (conv)
            LayoutConversion(*conv, coded, internal, convPlanes, width, height);

        Plan plan(Blocks(height));
        for (int32_t b = 0; b < plan.blocks; ++b)
            plan.Add(0, [=, this, &fe](int32_t) {
                PlaneRef h[4], in[4];
                // A flipped band is taken from the mirrored host position, and the internal side
                // is walked bottom-up. With height 60 and bands of 28, band 0 reads host rows 32
                // to 59, and host row 59 lands in internal row 0.
                HostBand(hostPlanes, fe, b, height, flip, false, h);
                InternalBand(internal, *fe.activeBackend, b, height, flip, in);
                fe.ToInternal(h, width, RowsOfBlock(b, height), in);
            }, b);
        int32_t phase = 0;
        if (conv)
            for (int32_t p = 0; p < conv->PassCount(); ++p) {
                // The phase only grows from pass to pass. When it stays the same, list order still
                // makes a band's split run before its conversion.
                phase = NextPhase(*conv, p, phase, height);
                for (int32_t b = 0; b < plan.blocks; ++b)
                    plan.Add(phase, [=, this](int32_t) {
                        conv->ConvertRowRange(internal, convPlanes, width, height,
                                              zl::RowRange{b * blockHeight_, RowsOfBlock(b, height)}, p);
                    }, b);
            }
        plan.Run(threads_);

        CodedFrame out;
        for (int32_t i = 0; i < coded.PlaneCount(); ++i) {
            const int32_t rb = coded.PlaneWidth(i, width) * coded.BytesPerSample();
            const int32_t rows = coded.PlaneRows(i, height);
            std::vector<uint8_t> p(size_t(rb) * rows);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(p.data() + size_t(r) * rb, convPlanes[i].data + ptrdiff_t(r) * convPlanes[i].stride, rb);
            // Samples wider than a byte may carry bits above the coded depth. At 10 bits the mask
            // is 0x03FF, so 0xFC05 is stored as 5. Copying through a uint16_t avoids any alignment
            // demand on the byte vector.
            if (coded.BytesPerSample() == 2)
                for (size_t k = 0; k + 1 < p.size(); k += 2) {
                    uint16_t v;
                    std::memcpy(&v, &p[k], 2);
                    v &= uint16_t((1u << coded.BitDepth()) - 1);
                    std::memcpy(&p[k], &v, 2);
                }
            out.planes.push_back(std::move(p));
            out.rowBytes.push_back(rb);
            out.rows.push_back(rows);
        }
        return out;
    }

    // Runs the path in reverse: coded rows are copied into the conversion planes, converted into
    // the internal planes, and joined into the host frame. The CodedFrame must have the plane
    // sizes of the same route, width and height.
    void Decode(const Route& route, const CodedFrame& in, HostFrame& host, int32_t width, int32_t height,
                bool flip = false) {
        const ImgProcFrontend& fe = *route.frontend;
        const ImgProcConverter* conv = route.converter;
        const ImgProcBackend& coded = conv ? *conv->srcBackend : *fe.activeBackend;
        PlaneRef hostPlanes[4];
        std::memcpy(hostPlanes, host.planes, sizeof(hostPlanes));
        PlaneRef internal[4];
        uint8_t* work = Work(fe, width, height);
        fe.LayoutInternalPlanes(hostPlanes, width, height, work, internal, flip, false);
        PlaneRef convPlanes[4];
        std::memcpy(convPlanes, internal, sizeof(convPlanes));
        if (conv)
            LayoutConversion(*conv, coded, internal, convPlanes, width, height);

        Plan plan(Blocks(height));
        for (int32_t b = 0; b < plan.blocks; ++b)
            plan.Add(0, [=, this, &coded, &in](int32_t) {
                // stands in for entropy decoding and reconstruction of the band
                for (int32_t i = 0; i < coded.PlaneCount(); ++i) {
                    // Both ends come from the row count up to a luma position, so one band ends
                    // where the next begins. For a plane with half the rows, band 1 of height 28
                    // covers rows 14 to 27.
                    const int32_t r0 = coded.PlaneRows(i, b * blockHeight_);
                    const int32_t r1 = coded.PlaneRows(i, b * blockHeight_ + RowsOfBlock(b, height));
                    for (int32_t r = r0; r < r1; ++r)
                        std::memcpy(convPlanes[i].data + ptrdiff_t(r) * convPlanes[i].stride,
                                    in.planes[i].data() + size_t(r) * in.rowBytes[i], in.rowBytes[i]);
                }
            }, b);
        int32_t phase = 0;
        if (conv)
            for (int32_t p = 0; p < conv->PassCount(); ++p) {
                phase = NextPhase(*conv, p, phase, height);
                for (int32_t b = 0; b < plan.blocks; ++b)
                    plan.Add(phase, [=, this](int32_t) {
                        conv->ConvertRowRange(convPlanes, internal, width, height,
                                              zl::RowRange{b * blockHeight_, RowsOfBlock(b, height)}, p);
                    }, b);
            }
        // In the same phase, one band's join could overwrite rows that another band's last pass
        // has yet to read. The extra phase holds back the joins until the conversion of every band
        // has finished.
        if (conv && route.joinAfterConversion)
            ++phase;
        for (int32_t b = 0; b < plan.blocks; ++b)
            plan.Add(phase, [=, this, &fe](int32_t) {
                PlaneRef h[4], inPlanes[4];
                // Here the host band is the side walked bottom-up while the internal band runs
                // forward, the opposite of Encode. Both choices pair the same host and internal
                // rows.
                HostBand(hostPlanes, fe, b, height, flip, flip, h);
                InternalBand(internal, *fe.activeBackend, b, height, false, inPlanes);
                fe.FromInternal(h, width, RowsOfBlock(b, height), inPlanes);
            }, b);
        plan.Run(threads_);
    }

    // Last work area handed to a frontend, with its size, for bounds checks.
    const uint8_t* WorkBase() const { return workBase_; }
    // The area lasts until the next Encode or Decode on this driver, which replaces it. Before the
    // first call the size is 0 and the base is null.
    size_t WorkSize() const { return workSize_; }

private:
    struct Plan {
        explicit Plan(int32_t n) : blocks(n) {}
        struct Item {
            int32_t phase, block;
            std::function<void(int32_t)> run;
        };
        // The order of calls matters: items of the same band and phase run in the order they were
        // added, so a producing step must be added before the step that uses its rows.
        void Add(int32_t phase, std::function<void(int32_t)> f, int32_t block) {
            items.push_back({phase, block, std::move(f)});
        }
        // Phases one after another; within a phase each block runs its items
        // in list order, different blocks on different threads.
        void Run(int32_t threads) {
            int32_t last = 0;
            for (auto& it : items)
                last = std::max(last, it.phase);
            for (int32_t ph = 0; ph <= last; ++ph) {
                // A fresh counter per phase hands out band numbers. Each fetch_add claims one band
                // for one thread, and a worker stops when its number reaches blocks.
                std::atomic<int32_t> next{0};
                auto worker = [&](int32_t t) {
                    for (int32_t b; (b = next.fetch_add(1)) < blocks;)
                        for (auto& it : items)
                            if (it.phase == ph && it.block == b)
                                it.run(t);
                };
                std::vector<std::thread> pool;
                for (int32_t t = 1; t < threads; ++t)
                    pool.emplace_back(worker, t);
                worker(0);
                // Joining the pool is the barrier between phases. No item of the next phase starts
                // before the writes of this one are complete and visible.
                for (auto& th : pool)
                    th.join();
            }
        }
        int32_t blocks;
        // Filled before Run and only read by the workers, so no lock guards it.
        std::vector<Item> items;
    };

    // Rounds up so that a short last band is counted: height 60 with bands of 28 gives 3, and
    // RowsOfBlock returns 4 for the last.
    int32_t Blocks(int32_t height) const { return (height + blockHeight_ - 1) / blockHeight_; }
    int32_t RowsOfBlock(int32_t b, int32_t height) const {
        return std::min(blockHeight_, height - b * blockHeight_);
    }

    int32_t NextPhase(const ImgProcConverter& conv, int32_t pass, int32_t phase, int32_t height) const {
        int32_t g = 0;
        conv.PassRowGranularity(pass, &g);
        // A pass may share the phase of the step before it only if its row granularity divides the
        // band height: 28 works with 4 but not with 16. Granularity 0 always fails that test and
        // is checked first to avoid a division by zero. A frame of exactly one full band has no
        // neighbour to wait for.
        if ((g == 0 || blockHeight_ % g != 0) && height != blockHeight_)
            return phase + 1;
        return phase;
    }

    uint8_t* Work(const ImgProcFrontend& fe, int32_t width, int32_t height) {
        // The width allowance and the fixed surplus leave room for row and plane alignment. The
        // random fill makes a read of bytes that no step has written likely to show up as wrong
        // samples, and seeding with the size keeps it repeatable.
        const size_t n = size_t(width + 128) * height * fe.activeBackend->PlaneCount() *
                             fe.activeBackend->BytesPerSample() + 8192;
        work_ = std::make_unique<GuardedBuffer>(n, 0);
        Rng rng(n);
        rng.Fill(work_->data(), n);
        workBase_ = work_->data();
        workSize_ = n;
        return work_->data();
    }

    void LayoutConversion(const ImgProcConverter& conv, const ImgProcBackend& coded, const PlaneRef internal[4],
                          PlaneRef planes[4], int32_t width, int32_t height) {
        // The fixed part absorbs the growing plane offsets, 256 * i, on top of the 1024 bytes per
        // plane that cover rounding up to a boundary.
        size_t total = 8192;
        for (int32_t i = 0; i < coded.PlaneCount(); ++i)
            total += size_t((coded.PlaneWidth(i, width) * coded.BytesPerSample() + 15) / 16 * 16) *
                     coded.PlaneRows(i, height) + 1024;
        conv_ = std::make_unique<GuardedBuffer>(total, 0);
        uintptr_t cursor = reinterpret_cast<uintptr_t>(conv_->data());
        uint8_t flags[4];
        conv.PlaneConvertFlags(flags);
        for (int32_t i = 0; i < 4; ++i) {
            planes[i] = PlaneRef{};
            if (i < coded.PlaneCount()) {
                cursor = (cursor + 1023) & ~uintptr_t(1023);
                // Planes start at different distances from a 1024-byte boundary, and strides are
                // rounded up to 16: 50 two-byte samples take 100 bytes and get a stride of 112.
                planes[i].data = reinterpret_cast<uint8_t*>(cursor) + 256 * i;
                planes[i].stride = (coded.PlaneWidth(i, width) * coded.BytesPerSample() + 15) / 16 * 16;
                cursor = reinterpret_cast<uintptr_t>(planes[i].data) + size_t(planes[i].stride) * coded.PlaneRows(i, height);
            }
            // A plane the converter does not touch shares the internal plane's memory, so split
            // and join use the coded samples in place. This must come last, as it overrides the
            // layout made above.
            if (!flags[i])
                planes[i] = internal[i];
        }
    }

    // Band b of the host planes; a flipped frame takes the band from the
    // mirrored position, walked bottom-up when asked.
    void HostBand(const PlaneRef planes[4], const ImgProcFrontend& fe, int32_t b, int32_t height, bool flip,
                  bool bottomUp, PlaneRef out[4]) const {
        const int32_t f = b * blockHeight_, r = RowsOfBlock(b, height);
        for (int32_t i = 0; i < 4; ++i) {
            out[i] = planes[i];
            // Absent planes are passed on unchanged, which also avoids pointer arithmetic on null.
            if (i >= fe.HostPlaneCount() || !planes[i].data)
                continue;
            const int32_t row0 = fe.HostPlaneRows(i, f);
            // The flipped start counts from the end of the plane. At height 60 the last band, 4
            // rows from row 56, gives 60 - 56 - 4 = 0, so it takes the first host rows.
            const int32_t start = flip ? fe.HostPlaneRows(i, height) - row0 - fe.HostPlaneRows(i, r) : row0;
            out[i].data += ptrdiff_t(start) * planes[i].stride;
            if (bottomUp) {
                // Points at the band's last row before negating the stride, so that row index 0 is
                // the bottom row and later rows move up within the band.
                out[i].data += ptrdiff_t(fe.HostPlaneRows(i, r) - 1) * planes[i].stride;
                out[i].stride = -planes[i].stride;
            }
        }
    }
    // Band b of internal planes, walked bottom-up when asked.
    void InternalBand(const PlaneRef planes[4], const ImgProcBackend& set, int32_t b, int32_t height, bool bottomUp,
                      PlaneRef out[4]) const {
        const int32_t f = b * blockHeight_, r = RowsOfBlock(b, height);
        for (int32_t i = 0; i < 4; ++i) {
            out[i] = planes[i];
            if (i >= set.PlaneCount() || !planes[i].data)
                continue;
            // Internal bands stay in picture order. A flip reverses only the walk inside a band,
            // never the band's position, so converter passes can address the same rows either way.
            out[i].data += ptrdiff_t(set.PlaneRows(i, f)) * planes[i].stride;
            if (bottomUp) {
                out[i].data += ptrdiff_t(set.PlaneRows(i, r) - 1) * planes[i].stride;
                out[i].stride = -planes[i].stride;
            }
        }
    }

    int32_t threads_, blockHeight_;
    // Owned here rather than by the call, so the work area can still be inspected afterwards.
    // Plane references built on either buffer become invalid when the next call allocates anew.
    std::unique_ptr<GuardedBuffer> work_, conv_;
    const uint8_t* workBase_ = nullptr;
    size_t workSize_ = 0;
};

} // namespace zltest
