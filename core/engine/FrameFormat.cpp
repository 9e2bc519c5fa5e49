// The compressed frame: writer and parser.
#include <algorithm>
#include <cstring>

#include "engine/FrameFormat.h"
#include "engine/Engine.h"

namespace zl {

// Greedy run-length writer that returns the bytes written. The lengths 5,5,5,0 become 0x85 0x02
// 0x00. A run of two or more takes two bytes, so the output never exceeds count bytes. Values must
// stay below 128, since the top bit marks a run.
int32_t WriteCodeLengthsRle(const int32_t* lengths, int32_t count, uint8_t* destination) {
    uint8_t* out = destination;
    for (int32_t i = 0; i < count;) {
        const int32_t v = lengths[i];
        int32_t run = 1;
        // The cap at 256 keeps run - 1 within a byte; a longer run is split.
        while (i + run < count && run < 256 && lengths[i + run] == v)
            ++run;
        if (run == 1) {
            *out++ = uint8_t(v);
        } else {
            *out++ = uint8_t(v | 0x80);
            *out++ = uint8_t(run - 1);
        }
        i += run;
    }
    return int32_t(out - destination);
}

// The cursor is a reference, so tables stored one after another can be read by repeated calls.
bool ReadCodeLengthsRle(const uint8_t*& p, const uint8_t* end, int32_t* lengths, int32_t count) {
    for (int32_t i = 0; i < count;) {
        if (p >= end)
            return false;
        const uint8_t b = *p++;
        if (!(b & 0x80)) {
            lengths[i++] = b;
            continue;
        }
        if (p >= end)
            return false;
        const int32_t run = 1 + *p++;
        // Clamped to the entries left, so a run count from the input cannot write past the table.
        const int32_t take = std::min(run, count - i);
        std::fill(lengths + i, lengths + i + take, int32_t(b & 0x7F));
        i += take;
    }
    return true;
}

// Lays out the frame as header copy, T area, then blocks. The T area holds the data start, one
// offset per block and, in coder mode 2, the coder tables; its offsets count from T, not from the
// frame start. The blocks must already be encoded, because their payload sizes, flags and
// predictors are read here. Returns the padded frame size.
uint32_t Zephlane::CompressFinalize(CompressInfo& ci) {
    ScopedStage timed(profileStages, STAGE_COMPRESS_FINALIZE, 0);
    const uint32_t H = uint32_t(ci.header.bytes.size());
    uint8_t* out = ci.compressedData;
    std::memcpy(out, ci.header.data(), H);
    uint8_t* T = out + H;
    const uint32_t n = uint32_t(blocks.size());
    uint32_t dataStart = 4 + 4 * n;
    if (ci.Stream().CoderMode() == 2) {
        // Mode 2 order: coder count, one coder index per block, then the run-length tables. The
        // data start is known only after these are written, as their size varies.
        uint8_t* p = T + 4 + 4 * n;
        *p++ = uint8_t(coders.size());
        for (const BlockInfo& blk : blocks)
            *p++ = uint8_t(blk.coder);
        for (const auto& c : coders)
            p += WriteCodeLengthsRle(c->codeLengths.data(), int32_t(c->codeLengths.size()), p);
        dataStart = uint32_t(p - T);
    }
    Write32(T, dataStart);
    uint32_t offset = dataStart;
    // Runs serially because an offset depends on the payloads before it. With three blocks and no
    // mode 2 tables the first offset is 4 + 4 * 3 = 16; a 10 byte payload puts the second at 28,
    // counting the two prefix bytes.
    for (uint32_t i = 0; i < n; ++i) {
        const BlockInfo& blk = blocks[i];
        Write32(T + 4 + 4 * i, offset);
        uint8_t* b = T + offset;
        b[0] = uint8_t(blk.flags & 1);
        b[1] = uint8_t(blk.predictor);
        offset += 2 + uint32_t(blk.payloadSize);
    }
    // the payloads, on every thread when there is much to copy
    auto copy = [&](int32_t i, int32_t) {
        // Finds its place from the offset table just written, so copies are independent of each
        // other and may run in any order.
        const BlockInfo& blk = blocks[size_t(i)];
        if (blk.payloadSize > 0)
            std::memcpy(T + Read32(T + 4 + 4 * size_t(i)) + 2, blk.encodeBuffer.data(),
                        size_t(blk.payloadSize));
    };
    if (offset - dataStart >= (1u << 20) && n > 1)
        pool.ParallelFor(int32_t(n), copy);
    else
        for (uint32_t i = 0; i < n; ++i)
            copy(int32_t(i), 0);
    // Leaves 15 or 16 zero bytes at the end and makes the size even: 100 bytes become 116, and 101
    // also become 116.
    const uint32_t size = (H + offset + 16) & ~1u;
    std::memset(T + offset, 0, size - (H + offset));
    return size;
}

// Accepts a frame with its own header or one that starts directly with the offset table, where T
// stays 0. A header of a newer version or another stream gives a mismatch, kept apart from
// corruption.
int32_t Zephlane::ParseFrame(CompressInfo& ci, int32_t& coderCount) {
    const StreamHeader& A = ci.Stream();
    if (!CheckDataFormat(ci.hostPlanes, ci.hostFormat, A.Width(), A.Height()))
        return DECOMPRESS_BAD_PLANES;
    const uint8_t* frame = ci.compressedData;
    const uint64_t size = ci.compressedSize;
    if (size < 4)
        return DECOMPRESS_CORRUPT;
    uint64_t T = 0; // offsets are compared as integers relative to the frame start
    uint32_t frameBlockHeight = 0;
    if (std::memcmp(frame, "ZPLN", 4) == 0) {
        if (size < StreamHeader::kSize)
            return DECOMPRESS_CORRUPT;
        const StreamHeader copy = StreamHeader::Decode(frame);
        if (copy.length != 0 && copy.length > size)
            return DECOMPRESS_CORRUPT;
        T = copy.length;
        if (copy.version > StreamHeader::kVersion || !A.SameStream(copy))
            return DECOMPRESS_MISMATCH;
        frameBlockHeight = copy.blockHeight;
    }
    return ParseFrameBody(ci, frame, size, T, frameBlockHeight, coderCount);
}

// Points the blocks at their coded bytes without decoding them. The pointers refer into the frame
// buffer, which must outlive the block decoding.
int32_t Zephlane::ParseFrameBody(CompressInfo& ci, const uint8_t* frame, uint64_t size, uint64_t T,
                                 uint32_t frameBlockHeight, int32_t& coderCount) {
    const StreamHeader& A = ci.Stream();
    // A frame's own block height wins; 0 falls back to that of the bound stream.
    const uint32_t bh = frameBlockHeight != 0 ? frameBlockHeight : A.blockHeight;
    // the block height in force is outside input
    if (!BlockHeightFits(bh, ci.route, Interlaced(ci)))
        return DECOMPRESS_CORRUPT;
    // Must come before the block count is read, since planning rebuilds the block list.
    if (int32_t(bh) != plannedBlockHeight)
        PlanBlocks(ci, bh);

    const uint64_t n = blocks.size();
    if (n > 0 && T + 4 + 4 * n > size)
        return DECOMPRESS_CORRUPT;
    const ImgProcBackend& b = *ci.route.backend;
    const int32_t bits = b.BitDepth();
    for (uint64_t i = 0; i < n; ++i) {
        // Sums are 64 bit, so a large 32 bit offset cannot wrap past the checks below. A block
        // ends where the next starts; the last one, or one whose successor starts earlier, runs to
        // the end of the frame.
        const uint64_t start = T + Read32(frame + T + 4 + 4 * i);
        uint64_t end = size;
        if (i + 1 < n) {
            const uint64_t next = T + Read32(frame + T + 4 + 4 * (i + 1));
            if (next >= start)
                end = next;
        }
        if (start > size || end > size || end < start + 2)
            return DECOMPRESS_CORRUPT;
        BlockInfo& blk = blocks[i];
        blk.codedData = frame + start;
        blk.codedSize = end - start;
        // With bit 0 set the payload must hold every sample at full depth: 16 rows of 1920 samples
        // at 10 bits need 38400 bytes. Other blocks have no such minimum here.
        if (blk.codedData[0] & 1) {
            const uint64_t raw = (uint64_t(blk.rows) * uint64_t(blk.width) * uint64_t(bits) + 7) / 8;
            if (blk.codedSize - 2 < raw)
                return DECOMPRESS_CORRUPT;
        }
    }

    coderCount = 0;
    if (A.CoderMode() == 2) {
        uint64_t pos = T + 4 + 4 * n;
        if (pos >= size)
            return DECOMPRESS_CORRUPT;
        const int32_t C = frame[pos++];
        const int32_t planes = b.PlaneCount();
        if (C > planes)
            return DECOMPRESS_CORRUPT;
        if (pos + n > size)
            return DECOMPRESS_CORRUPT;
        for (uint64_t i = 0; i < n; ++i) {
            const int32_t c = frame[pos + i];
            if (c < C) {
                blocks[i].coder = c;
                continue;
            }
            // An index beyond the coder count is tolerated when there is a coder for every plane:
            // all blocks, including those already assigned, go back to their plane's coder. With 4
            // bands, block 9 gets 9 / 4 = 2. With fewer coders there is no such mapping, so the
            // frame is refused.
            if (C != planes)
                return DECOMPRESS_CORRUPT;
            for (uint64_t j = 0; j < n; ++j)
                blocks[j].coder = int32_t(j / uint64_t(bands));
            break;
        }
        pos += n;
        const int32_t alphabet = 1 << bits;
        // sized at the begin for the plane count; grows only for a context
        // bound otherwise
        if (frameCodeLengths.size() < size_t(C) * size_t(alphabet))
            frameCodeLengths.resize(size_t(C) * size_t(alphabet));
        const uint8_t* p = frame + pos;
        for (int32_t c = 0; c < C; ++c) {
            int32_t* lengths = frameCodeLengths.data() + size_t(c) * size_t(alphabet);
            std::fill(lengths, lengths + alphabet, 0);
            if (!ReadCodeLengthsRle(p, frame + size, lengths, alphabet))
                return DECOMPRESS_CORRUPT;
        }
        // Tells the caller how many tables now lie in frameCodeLengths, one alphabet apart; it
        // stays 0 outside mode 2.
        coderCount = C;
    }
    return DECOMPRESS_OK;
}

} // namespace zl
