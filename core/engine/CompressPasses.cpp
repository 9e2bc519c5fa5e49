// Compression of one frame: split and convert, predict and count, then code.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "coding/BitWriter.h"
#include "coding/Histogram.h"
#include "engine/LogMessage.h"
#include "engine/Engine.h"

namespace zl {

// Lists the stages of a pass with the phase each runs in. Stages that share a phase run back to
// back on one band while other bands may be at a different stage, so a new phase is needed
// wherever a stage reads what other bands produce.
int32_t Zephlane::BuildStageItems(CompressInfo& ci, int32_t firstKind, int32_t lastKind) {
    std::vector<StageItem>& items = stageItems;
    const int32_t height = ci.Stream().Height();
    const int32_t bh = plannedBlockHeight;
    int32_t phase = 0;
    items.clear();
    items.push_back({0, firstKind, 0});
    bool neighbourRead = false;
    if (ImgProcConverter* k = ci.route.converter) {
        // A field holds every other row, so a band of 18 rows has only 9 in each field.
        const int32_t bhField = Interlaced(ci) ? bh / 2 : bh;
        for (int32_t j = 0; j < k->PassCount(); ++j) {
            int32_t g = 0;
            k->PassRowGranularity(j, &g);
            // A pass stays in the running phase only if the band is a whole number of its row
            // groups. With g = 2, a band of 18 rows fits, but 9 rows per field do not. g = 0
            // counts as not fitting. A band as tall as the frame has no neighbours to wait for.
            if (height != bh && (g == 0 || bhField % g != 0)) {
                ++phase;
                neighbourRead = true;
            }
            items.push_back({phase, STAGE_CONVERT, j});
        }
    }
    // A join that rewrites host rows in place which a neighbouring band's
    // last converter pass still reads gets a phase of its own.
    if (lastKind == STAGE_JOIN && neighbourRead && ci.route.converter) {
        bool shared = false;
        for (int p = 0; p < 4; ++p)
            if (internalPlanes[p].inHostMemory)
                shared = true;
        if (shared)
            ++phase;
    }
    // Phases count from 0, so the caller has to run 0 up to and including the returned number.
    items.push_back({phase, lastKind, 0});
    return phase;
}

// Moves one band between host and internal planes, in the direction given by ci.encoding. Each
// side is reduced to a start pointer and a stride, so a vertical flip is only another choice of
// these two.
void Zephlane::SplitOrJoinBlock(CompressInfo& ci, int32_t band) {
    const int32_t width = ci.Stream().Width(), height = ci.Stream().Height(), bh = plannedBlockHeight;
    const int32_t f = band * bh;
    // The last band may be shorter: 1080 rows in bands of 64 leave 56 rows for band 16.
    const int32_t r = std::min(f + bh, height) - f;
    ImgProcFrontend& fe = *ci.route.frontend;
    const ImgProcBackend& a = *fe.activeBackend;
    PlaneRef in[4], host[4];
    for (int32_t i = 0; i < a.PlaneCount() && i < 4; ++i) {
        int32_t stride = internalPlanes[i].stride;
        // The backend maps frame rows to plane rows: with a vertical subsampling of 2, frame row
        // 64 is row 32 of plane 1. The 64-bit product keeps the offset of a large plane from
        // overflowing.
        uint8_t* start = internalPlanes[i].data + int64_t(a.PlaneRows(i, f)) * stride;
        if (flipInEffect && ci.encoding) {
            start += int64_t(a.PlaneRows(i, r) - 1) * stride;
            stride = -stride;
        }
        in[i].data = start;
        in[i].stride = stride;
    }
    for (int32_t j = 0; j < fe.HostPlaneCount() && j < 4; ++j) {
        int32_t stride = ci.hostPlanes[j].stride;
        const int64_t row0 = fe.HostPlaneRows(j, f);
        uint8_t* start = ci.hostPlanes[j].data + row0 * stride;
        if (flipInEffect) {
            if (ci.encoding) {
                // Takes the mirrored band downward while the internal side is written upward. With
                // 10 host rows, internal rows 4 .. 7 come from host rows 2 .. 5: host row 2 lands
                // in row 7 and host row 5 in row 4.
                start = ci.hostPlanes[j].data +
                        (int64_t(fe.HostPlaneRows(j, height)) - row0 - fe.HostPlaneRows(j, r)) * stride;
            } else {
                // For decoding the host side runs upward instead. With the same numbers, internal
                // row 4 goes to host row 10 - 4 - 1 = 5 and the next ones to 4, 3 and 2.
                start = ci.hostPlanes[j].data + (int64_t(fe.HostPlaneRows(j, height)) - row0 - 1) * stride;
                stride = -stride;
            }
        }
        host[j].data = start;
        host[j].stride = stride;
    }
    if (ci.encoding)
        fe.ToInternal(host, width, r, in);
    else
        fe.FromInternal(host, width, r, in);
}

// Runs one converter pass on one band. The pass gets whole planes and the frame height, with the
// band only as a row range, so it can reach rows of neighbouring bands; the phases from
// BuildStageItems decide when those are ready.
void Zephlane::ConvertBlockChroma(CompressInfo& ci, const PlaneRecord* source, const PlaneRecord* destination,
                                  int32_t pass, int32_t band) {
    ImgProcConverter* k = ci.route.converter;
    if (!k)
        return;
    const int32_t width = ci.Stream().Width(), height = ci.Stream().Height(), bh = plannedBlockHeight;
    const int32_t first = band * bh;
    const int32_t end = std::min(height, first + bh);
    PlaneRef src[4], dst[4];
    for (int i = 0; i < 4; ++i) {
        src[i].data = source[i].data;
        src[i].stride = source[i].stride;
        dst[i].data = destination[i].data;
        dst[i].stride = destination[i].stride;
    }
    if (!Interlaced(ci)) {
        k->ConvertRowRange(src, dst, width, height, RowRange{first, end - first}, pass);
        return;
    }
    for (int field = 0; field < 2; ++field) {
        PlaneRef s2[4], d2[4];
        for (int i = 0; i < 4; ++i) {
            // Field 1 starts one row down, and the doubled stride skips the rows of the other
            // field. A null plane stays null instead of turning into a small offset.
            s2[i].data = src[i].data ? src[i].data + field * src[i].stride : nullptr;
            s2[i].stride = src[i].stride * 2;
            d2[i].data = dst[i].data ? dst[i].data + field * dst[i].stride : nullptr;
            d2[i].stride = dst[i].stride * 2;
        }
        // Frame rows 64 .. 127 become rows 32 .. 63 of each field.
        k->ConvertRowRange(s2, d2, width, height / 2, RowRange{first / 2, (end - first) / 2}, pass);
    }
}

// Predicts one block of one plane and, in coder mode 2, counts its residuals for
// CompressBlocksPass2. It works on its own entry of blocks and its own rows, so different blocks
// can run on different threads.
void Zephlane::ProcessBlockPass1(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* source,
                                 int32_t thread) {
    // Blocks are stored plane by plane: with 17 bands, band 3 of plane 2 is entry 37.
    BlockInfo& blk = blocks[size_t(plane) * size_t(bands) + size_t(band)];
    // EntropyEncodeBlock only sets a bit in flags, so the old value has to be cleared here.
    blk.flags = 0;
    const ImgProcBackend& b = *ci.route.backend;
    const int32_t d = source[plane].stride;
    uint8_t* src = source[plane].data + int64_t(blk.firstRow) * d;
    // The source stride serves both planes, because CompressBlocksPass1 gives a residual plane the
    // stride of its source.
    uint8_t* dst = residualPlanes[plane].data + int64_t(blk.firstRow) * d;
    const int32_t width = blk.width, rows = blk.rows;
    const bool interlaced = Interlaced(ci);

    int32_t predictor = encodeState.CompMethod;
    if (predictor == PREDICT_DYNAMIC) {
        ScopedStage t(profileStages, STAGE_CALC_PREDICT_SCORES, thread);
        PredictScores s;
        if (!interlaced) {
            s = b.CalcPredictScores(PlaneRef{src, d, 0}, width, rows);
        } else {
            PredictScores a = b.CalcPredictScores(PlaneRef{src, 2 * d, 0}, width, rows / 2);
            PredictScores c = b.CalcPredictScores(PlaneRef{src + d, 2 * d, 0}, width, rows / 2);
            // A block stores one predictor, so the scores of both fields are summed and decide
            // together.
            s = PredictScores{a.left + c.left, a.gradient + c.gradient, a.median + c.median};
        }
        // The highest score wins, and ties go to left, then gradient: 7, 9 and 9 for left,
        // gradient and median pick gradient.
        if (s.left >= s.gradient && s.left >= s.median)
            predictor = PREDICT_LEFT;
        else if (s.gradient >= s.median)
            predictor = PREDICT_GRADIENT;
        else
            predictor = PREDICT_MEDIAN;
    }
    blk.predictor = predictor;

    {
        ScopedStage t(profileStages, STAGE_PREDICT, thread);
        // In place, source and residual are the same memory and the samples are replaced. Samples
        // in host memory are kept, and their residuals go to a separate plane.
        const bool inPlace = !source[plane].inHostMemory;
        const int fields = interlaced ? 2 : 1;
        for (int fld = 0; fld < fields; ++fld) {
            const int64_t off = int64_t(fld) * d;
            const int32_t fd = d * fields, fr = rows / fields;
            if (inPlace)
                b.PredictRowsInPlace(PlaneRef{dst + off, fd, 0}, width, fr, predictor);
            else
                b.PredictRows(PlaneRef{src + off, fd, 0}, PlaneRef{dst + off, fd, 0}, width, fr, predictor);
        }
    }

    if (ci.Stream().CoderMode() == 2) {
        ScopedStage t(profileStages, STAGE_CALC_FREQ, thread);
        const int32_t bits = b.BitDepth();
        // One counter per sample value, 256 at 8 bits and 16384 at 14. Counting follows prediction
        // because the code is built for residuals.
        blk.histogram.assign(size_t(1) << bits, 0);
        CalcFreqSampledPlane(PlaneRef{dst, d, 0}, bits, uint64_t(width), uint64_t(rows), blk.histogram.data());
    }
}

// Fills residualPlanes and the block entries that CompressBlocksPass2 reads. The residual planes
// are laid out before the parallel loops start, and the threads then share their records.
void Zephlane::CompressBlocksPass1(CompressInfo& ci) {
    const int32_t lastPhase = BuildStageItems(ci, STAGE_SPLIT, STAGE_PREDICT);
    const PlaneRecord* source = ci.route.converter ? convertedPlanes : internalPlanes;

    // residual planes: a source plane in host memory gets its own residual
    // plane at the same stride and 16-byte phase; others are predicted in place
    size_t need = 1024;
    // 48 bytes per plane cover up to 15 lost in aligning its base and the 32 added behind it.
    for (int p = 0; p < 4; ++p)
        need += size_t(std::max(source[p].size, 0)) + 48;
    residualBuffer.Reserve(need);
    auto align16 = [](uintptr_t v) { return (v + 15) & ~uintptr_t(15); };
    uintptr_t cursor = reinterpret_cast<uintptr_t>(residualBuffer.start);
    for (int p = 0; p < 4; ++p) {
        const uintptr_t phase16 = reinterpret_cast<uintptr_t>(source[p].data) & 15;
        const uintptr_t base = align16(cursor);
        const int64_t size = std::max(source[p].size, 0);
        if (source[p].inHostMemory) {
            // same stride and 16-byte phase as the source rows
            uintptr_t row0 = base + phase16;
            // With a negative stride, row 0 is the last row in memory. For size 1000 and stride
            // -100, the offset 900 is rounded up to 912, so the tenth row starts at offset 12,
            // still above base. The bytes gained at the top fit into the 32 behind the plane.
            if (source[p].stride < 0)
                row0 = base + align16(uintptr_t(size - int64_t(-source[p].stride))) + phase16;
            residualPlanes[p] = PlaneRecord{};
            residualPlanes[p].data = reinterpret_cast<uint8_t*>(row0);
            residualPlanes[p].stride = source[p].stride;
            residualPlanes[p].size = source[p].size;
        } else {
            residualPlanes[p] = source[p];
        }
        cursor = base + uintptr_t(size) + 32;
    }

    const int32_t planes = ci.route.backend->PlaneCount();
    for (int32_t phase = 0; phase <= lastPhase; ++phase) {
        // All bands have to finish a phase before the next one starts. Within a phase a band takes
        // its items in list order, so it is split before it is converted and converted before it
        // is predicted.
        pool.ParallelFor(bands, [&](int32_t band, int32_t thread) {
            for (const StageItem& it : stageItems) {
                if (it.phase != phase)
                    continue;
                switch (it.kind) {
                case STAGE_SPLIT: {
                    ScopedStage t(profileStages, STAGE_DECORRSPLIT, thread);
                    SplitOrJoinBlock(ci, band);
                    break;
                }
                case STAGE_CONVERT: {
                    ScopedStage t(profileStages, STAGE_CONVERT, thread);
                    ConvertBlockChroma(ci, internalPlanes, convertedPlanes, it.pass, band);
                    break;
                }
                default:
                    for (int32_t p = 0; p < planes; ++p)
                        ProcessBlockPass1(ci, p, band, source, thread);
                    break;
                }
            }
        });
    }
    // the split and join kernels may end with streaming stores
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Codes one block into its own buffer. The block's coder must be assigned and built, and
// encodeBuffer must have its size, before this is called.
void Zephlane::EntropyEncodeBlock(CompressInfo& ci, int32_t index, const PlaneRecord* planes) {
    BlockInfo& blk = blocks[size_t(index)];
    HuffCoder& coder = *coders[size_t(blk.coder)];
    const ImgProcBackend& b = *ci.route.backend;
    const int32_t d = planes[blk.plane].stride;
    const uint8_t* start = planes[blk.plane].data + int64_t(blk.firstRow) * d;
    // Rows without padding are coded in one call; otherwise each row gets its own call so that
    // padding is not coded. A negative stride also goes row by row.
    const int32_t n = (d == b.BytesPerSample() * blk.width) ? blk.rows : 1;
    BitWriter w;
    InitBitWriter(w, blk.encodeBuffer.data(), blk.encodeBuffer.size());
    for (int32_t r = 0; r < blk.rows; r += n)
        coder.Encode(w, start + int64_t(r) * d, uint32_t(n) * uint32_t(blk.width));
    blk.payloadSize = int32_t(FlushBitWriter(w));
    // raw samples when the coded payload is not smaller
    const int64_t raw = (int64_t(blk.rows) * blk.width * b.BitDepth() + 7) / 8;
    // The raw size is rounded up to whole bytes: 15 samples of 10 bits are 150 bits, or 19 bytes.
    // A payload of exactly 19 bytes would be replaced too.
    if (blk.payloadSize < raw)
        return;
    LogMessage("Entropy encode skipped (%d >= %d, cplane: %d, cplane blockid: %d, coderid: %d)\n", blk.payloadSize,
               int32_t(raw), blk.plane, blk.band, blk.coder);
    // Starts again at the head of the buffer, so the raw samples overwrite the coded attempt.
    InitBitWriter(w, blk.encodeBuffer.data(), blk.encodeBuffer.size());
    for (int32_t r = 0; r < blk.rows; r += n)
        coder.WriteRaw(w, start + int64_t(r) * d, uint32_t(n) * uint32_t(blk.width));
    blk.payloadSize = int32_t(FlushBitWriter(w));
    blk.flags |= 1;
}

void Zephlane::CompressBlocksPass2(CompressInfo& ci) {
    // Histograms are filled only in mode 2. For other modes the sizes are cleared, so none stays
    // from an earlier call.
    if (ci.Stream().CoderMode() != 2) {
        for (auto& blk : blocks)
            blk.payloadSize = 0;
        return;
    }
    const ImgProcBackend& b = *ci.route.backend;
    const int32_t bits = b.BitDepth(), planes = b.PlaneCount();
    const int32_t alphabet = 1 << bits;
    CreateHuffCoders(planes, bits);
    // The code of each plane, then the pair-table rows of every coder in
    // slices, are built by the first threads into the encode loop; every
    // block waits for both.
    auto buildCode = [&](int32_t a, int32_t thread) {
        ScopedStage t(profileStages, STAGE_HUFFTABLES_INIT_COMP, thread);
        auto& merged = mergedHistograms[a];
        merged.assign(size_t(alphabet), 0);
        for (auto& blk : blocks) {
            // Only blocks and the coder of plane a are changed, so the planes can be built at the
            // same time. All blocks of a plane share one code, made from the sum of their
            // histograms.
            if (blk.plane != a)
                continue;
            blk.coder = a;
            for (int32_t s = 0; s < alphabet; ++s)
                merged[size_t(s)] += blk.histogram[size_t(s)];
        }
        // Puts off the pair-table rows, which BuildPairRows makes in slices below so that several
        // threads can share the work.
        coders[size_t(a)]->deferPairRows = true;
        coders[size_t(a)]->BuildFromFrequencies(alphabet, merged.data(), true);
        coders[size_t(a)]->deferPairRows = false;
    };
    // Sized beforehand, so the assign in buildCode finds its storage ready inside the parallel
    // loop.
    for (int32_t a = 0; a < planes; ++a)
        mergedHistograms[a].resize(size_t(alphabet));
    constexpr int32_t kSlices = 16;
    threading::Prelude codes(planes);
    // Only 8-bit coders get slices; at other depths there are zero items to run.
    threading::Prelude pairRows(bits == 8 ? planes * kSlices : 0);
    pool.ParallelFor(int32_t(blocks.size()), [&](int32_t i, int32_t thread) {
        // The codes come first because the pair rows put off in buildCode can follow only once a
        // coder has its code.
        codes.Run([&](int32_t a) { buildCode(a, thread); });
        pairRows.Run([&](int32_t k) {
            ScopedStage t(profileStages, STAGE_HUFFTABLES_INIT_COMP, thread);
            // For k = 35 this is coder 2, slice 3, which covers rows 48 .. 63.
            coders[size_t(k / kSlices)]->BuildPairRows(uint32_t(k % kSlices) * (256 / kSlices), 256 / kSlices);
        });
        ScopedStage t(profileStages, STAGE_HUFFENCODE, thread);
        EntropyEncodeBlock(ci, i, residualPlanes);
    });
}

// Returns 0 with lastError set when the header or the host planes are refused. After that the
// order is fixed: planes and converter buffers are prepared, pass 1 makes residuals and
// histograms, and pass 2 codes them for CompressFinalize.
uint32_t Zephlane::Compress(CompressInfo& ci) {
    if (!ci.header.Valid()) {
        lastError = PLANES_NO_ROUTE;
        return 0;
    }
    lastError = CheckPlanes(ci.hostPlanes, ci.hostFormat, ci.Stream().Width(), ci.Stream().Height());
    if (lastError != PLANES_OK)
        return 0;
    LayoutFramePlanes(ci);
    PrepareConverterBuffers(ci);
    CompressBlocksPass1(ci);
    CompressBlocksPass2(ci);
    return CompressFinalize(ci);
}

} // namespace zl
