// Decompression of one frame: tables, then decode, reconstruct, convert, join.
#include <algorithm>
#include <atomic>

#include "coding/BitWriter.h"
#include "engine/LogMessage.h"
#include "engine/Engine.h"

namespace zl {

// Decodes one block with the coder it names. Bit 0 of the first coded byte picks raw or coded
// samples, the second byte is the predictor UnpredictBands uses later, and the bit stream starts
// at the third. A missing coder or an index out of range leaves the block's rows as they were.
void Zephlane::EntropyDecodeBlock(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* set) {
    BlockInfo& blk = blocks[size_t(plane) * size_t(bands) + size_t(band)];
    if (blk.coder < 0 || size_t(blk.coder) >= coders.size() || !coders[size_t(blk.coder)])
        return;
    HuffCoder& coder = *coders[size_t(blk.coder)];
    const int32_t d = set[plane].stride;
    uint8_t* start = set[plane].data + int64_t(blk.firstRow) * d;
    // Rows that lie back to back decode in one call: at 2 bytes per sample and width 960, a stride
    // of 1920 gives one run of rows * 960 samples. A stride of 1984 gives one call per row, which
    // steps over the padding while the same reader carries on.
    const int32_t n = (d == ci.route.backend->BytesPerSample() * blk.width) ? blk.rows : 1;
    BitReader r;
    InitBitWriter(r, const_cast<uint8_t*>(blk.codedData) + 2, blk.codedSize - 2);
    // Raw samples come through the same bit reader and are still residuals: UnpredictBands does
    // not look at this bit and reconstructs both kinds.
    if (blk.codedData[0] & 1) {
        for (int32_t row = 0; row < blk.rows; row += n)
            coder.ReadRaw(r, start + int64_t(row) * d, uint32_t(n) * uint32_t(blk.width));
        LogMessage("Entropy decode skipped (cplane: %d, cplane blockId: %d)\n", plane, band);
    } else {
        for (int32_t row = 0; row < blk.rows; row += n)
            coder.Decode(r, start + int64_t(row) * d, uint32_t(n) * uint32_t(blk.width));
    }
}

// Splits the blocks over two paths: those that form one flat run are queued for the joint decode
// at the end, the others go through EntropyDecodeBlock at once.
void Zephlane::EntropyDecodeBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set) {
    const int32_t planes = std::min(ci.route.backend->PlaneCount(), 4);
    const int32_t bps = ci.route.backend->BytesPerSample();
    // DecompressBlocks passes at most 3 bands and planes stop at 4, so it needs at most 12 jobs. A
    // block that found the list full would still decode, on its own.
    constexpr int32_t kMaxJobs = 16;
    BitReader readers[kMaxJobs];
    DecodeJob jobs[kMaxJobs];
    int32_t n = 0;
    // plane by plane, so that the interleaved streams mostly share a coder
    // and its lookup table stays in the first-level cache
    for (int32_t p = 0; p < planes; ++p) {
        for (int32_t band = first; band < last; ++band) {
            const BlockInfo& blk = blocks[size_t(p) * size_t(bands) + size_t(band)];
            // A job describes a single run of coded samples, so raw blocks and planes with padded
            // rows do not qualify. The coder tests come first and also send a bad index to
            // EntropyDecodeBlock, which skips it.
            const bool whole = n < kMaxJobs && blk.coder >= 0 && size_t(blk.coder) < coders.size() &&
                               coders[size_t(blk.coder)] && !(blk.codedData[0] & 1) &&
                               set[p].stride == bps * blk.width;
            if (!whole) {
                EntropyDecodeBlock(ci, p, band, set);
                continue;
            }
            // The job keeps a pointer to this reader, so the array has to outlive the DecodeJobs
            // call.
            InitBitWriter(readers[n], const_cast<uint8_t*>(blk.codedData) + 2, blk.codedSize - 2);
            jobs[n] = DecodeJob{coders[size_t(blk.coder)].get(), &readers[n],
                                set[p].data + int64_t(blk.firstRow) * set[p].stride,
                                uint32_t(blk.rows) * uint32_t(blk.width)};
            ++n;
        }
    }
    // the coded blocks decode together, interleaved
    if (n > 0)
        jobs[0].coder->DecodeJobs(jobs, n);
}

void Zephlane::UnpredictBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set) {
    const ImgProcBackend& b = *ci.route.backend;
    const int32_t planes = b.PlaneCount();
    // Blocks, and the two fields of an interlaced block, reconstruct on
    // their own; two in a row of the same shape and predictor go together.
    struct Job {
        PlaneRef ref;
        int32_t width, rows, predictor;
    };
    Job pending{};
    bool held = false;
    // Holds one job back until the next shows whether they match. With one band and three planes
    // alike in shape and predictor, planes 0 and 1 run as a pair and plane 2 waits for the flush
    // after the loops. On a mismatch the held job runs alone and the new one takes its place.
    auto run = [&](const Job& j) {
        if (!held) {
            pending = j;
            held = true;
        } else if (j.width == pending.width && j.rows == pending.rows && j.predictor == pending.predictor) {
            b.UnpredictRowsPair(pending.ref, j.ref, j.width, j.rows, j.predictor);
            held = false;
        } else {
            b.UnpredictRows(pending.ref, pending.width, pending.rows, pending.predictor);
            pending = j;
        }
    };
    for (int32_t band = first; band < last; ++band) {
        for (int32_t plane = 0; plane < planes; ++plane) {
            const BlockInfo& blk = blocks[size_t(plane) * size_t(bands) + size_t(band)];
            const int32_t predictor = blk.codedData ? int32_t(blk.codedData[1]) : int32_t(PREDICT_MEDIAN);
            const int32_t d = set[plane].stride;
            uint8_t* start = set[plane].data + int64_t(blk.firstRow) * d;
            if (!Interlaced(ci)) {
                run(Job{PlaneRef{start, d, 0}, blk.width, blk.rows, predictor});
            } else if (blk.rows >= 2) {
                // A field is every second row, hence the doubled stride and the second start one
                // row down. A block of 28 rows gives two jobs of 14.
                run(Job{PlaneRef{start, 2 * d, 0}, blk.width, blk.rows / 2, predictor});
                run(Job{PlaneRef{start + d, 2 * d, 0}, blk.width, blk.rows / 2, predictor});
            }
        }
    }
    if (held)
        b.UnpredictRows(pending.ref, pending.width, pending.rows, pending.predictor);
}

bool Zephlane::DecompressBlocks(CompressInfo& ci, int32_t coderCount) {
    // the code tables are built inside the decode loop, so that waking the
    // workers overlaps with building them
    threading::Prelude tables(coderCount);
    // Several threads may build tables at once, so the flag is atomic; it only ever goes from true
    // to false.
    std::atomic<bool> tablesOk{true};
    const int32_t bits = ci.route.backend->BitDepth();
    auto buildTable = [&](int32_t c, int32_t thread) {
        ScopedStage t(profileStages, STAGE_HUFFTABLES_INIT_DECOMP, thread);
        // Each coder reads its own slice of 2^bits lengths: at 8 bits, coder 2 starts at entry
        // 512.
        if (!coders[size_t(c)]->InitTables(1 << bits, frameCodeLengths.data() + (size_t(c) << bits), false))
            tablesOk = false;
    };
    const int32_t lastPhase = BuildStageItems(ci, STAGE_DECODE, STAGE_JOIN);
    // With a converter, decoding fills convertedPlanes and STAGE_CONVERT carries the result to
    // internalPlanes; without one, decoding writes internalPlanes directly.
    const PlaneRecord* set = ci.route.converter ? convertedPlanes : internalPlanes;
    // two bands per work item when bands outnumber threads fourfold, three
    // when twelvefold, so that blocks of one plane decode interleaved
    const int32_t threads = pool.GetThreadCount();
    const int32_t group = bands >= 12 * threads ? 3 : bands >= 4 * threads ? 2 : 1;
    // Rounds up so that a short last group is kept: 100 bands on 8 threads give groups of 3 and 34
    // items, the last holding band 99 alone.
    const int32_t count = (bands + group - 1) / group;
    for (int32_t phase = 0; phase <= lastPhase; ++phase) {
        pool.ParallelFor(count, [&](int32_t item, int32_t thread) {
            const int32_t first = item * group, last = std::min(bands, first + group);
            for (const StageItem& it : stageItems) {
                if (it.phase != phase)
                    continue;
                switch (it.kind) {
                case STAGE_DECODE: {
                    tables.Run([&](int32_t c) { buildTable(c, thread); });
                    // Leaves the whole work item, so its later stages in this phase are skipped
                    // too; the check after the loop then keeps further phases from starting.
                    if (!tablesOk)
                        return;
                    {
                        ScopedStage t(profileStages, STAGE_HUFFDECODE, thread);
                        EntropyDecodeBands(ci, first, last, set);
                    }
                    ScopedStage t(profileStages, STAGE_UNPREDICT, thread);
                    UnpredictBands(ci, first, last, set);
                    break;
                }
                case STAGE_CONVERT: {
                    ScopedStage t(profileStages, STAGE_CONVERT, thread);
                    for (int32_t band = first; band < last; ++band)
                        ConvertBlockChroma(ci, set, internalPlanes, it.pass, band);
                    break;
                }
                default: {
                    ScopedStage t(profileStages, STAGE_UNDECORRJOIN, thread);
                    for (int32_t band = first; band < last; ++band)
                        SplitOrJoinBlock(ci, band);
                    break;
                }
                }
            }
        });
        if (!tablesOk)
            break;
    }
    // make streaming stores of the join visible before the caller reads
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return tablesOk;
}

int32_t Zephlane::Decompress(CompressInfo& ci) {
    if (!ci.header.Valid() || !ci.compressedData)
        return DECOMPRESS_CORRUPT;
    int32_t coderCount = 0;
    // Any nonzero result is already a DecompressResult and goes to the caller unchanged.
    if (int32_t r = ParseFrame(ci, coderCount))
        return r;
    if (ci.Stream().CoderMode() == 2)
        CreateHuffCoders(coderCount, ci.route.backend->BitDepth());
    LayoutFramePlanes(ci);
    PrepareConverterBuffers(ci);
    // a refused table leaves the host planes untouched
    return DecompressBlocks(ci, coderCount) ? DECOMPRESS_OK : DECOMPRESS_CORRUPT;
}

} // namespace zl
