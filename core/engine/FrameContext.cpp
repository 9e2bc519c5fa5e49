// Binding a frame context to a stream: header copy, route, blocks, coders.
#include <algorithm>
#include <cstring>

#include "engine/FrameFormat.h"
#include "engine/Engine.h"

namespace zl {

// A block height is usable for a frame of the route when it is positive,
// below 2^31 and a multiple of the route's vertical subsampling (twice it
// when interlaced). One above the frame height codes each plane as one band.
bool BlockHeightFits(uint32_t bh, const RouteEntry& route, bool interlaced) {
    uint32_t sy = uint32_t(std::max(route.backend->SubsamplingY(), route.frontend->hostBackend->SubsamplingY()));
    if (interlaced)
        sy *= 2;
    return bh != 0 && bh <= uint32_t(INT32_MAX) && bh % sy == 0;
}

namespace {

// A fresh context for a stream: its header copy, host format and direction.
bool BindStream(CompressInfo& ci, const uint8_t* h, uint64_t length, int32_t hostFormat, bool encoding) {
    ci.compressedData = nullptr;
    for (auto& p : ci.hostPlanes)
        p = PlaneRecord{};
    ci.route = RouteEntry{};
    ci.hostFormat = hostFormat;
    ci.encoding = encoding;
    if (!ci.header.Store(h, length)) {
        ci.header = StreamHeaderRecord{};
        return false;
    }
    return true;
}

} // namespace

bool Zephlane::InitCompressInfo(CompressInfo& ci, const uint8_t* h, int32_t hostFormat) {
    // the header is the engine's own: its size field gives its length
    if (!h || !BindStream(ci, h, Read32(h + 4), hostFormat, true))
        return false;
    const StreamHeader& s = ci.Stream();
    BuildRoutes(s.EffectiveColorSpace(), s.FullRange());
    const RouteEntry* r = FindRoute(hostFormat, s.format);
    if (!r)
        return false;
    ci.route = *r;
    return PrepareFrameContext(ci);
}

bool Zephlane::InitDecompressInfo(CompressInfo& ci, const uint8_t* h, uint32_t length, int32_t hostFormat) {
    if (!BindStream(ci, h, length, hostFormat, false))
        return false;
    const StreamHeader& s = ci.Stream();
    BuildRoutes(s.EffectiveColorSpace(), s.FullRange());
    const RouteEntry* r = FindRoute(s.format, hostFormat);
    if (!r)
        return false;
    ci.route = *r;
    return PrepareFrameContext(ci);
}

bool Zephlane::PrepareFrameContext(CompressInfo& ci) {
    const StreamHeader& h = ci.Stream();
    const uint32_t bh = h.blockHeight;
    if (bh != 0 && !BlockHeightFits(bh, ci.route, h.Interlaced()))
        return false;
    PlanBlocks(ci, bh);
    // the per-frame lists at their largest for this route
    const ImgProcConverter* converter = ci.route.converter;
    stageItems.reserve(size_t(2 + (converter ? converter->PassCount() : 0)));
    if (!ci.encoding && h.CoderMode() == 2)
        frameCodeLengths.resize(size_t(ci.route.backend->PlaneCount()) << ci.route.backend->BitDepth());

    // coders carry over only to a stream of the same plane count and bit
    // depth; blocks of other streams find no coder and are skipped
    const ImgProcBackend& coded = *ci.route.backend;
    bool keepCoders = coded.PlaneCount() == coderPlaneCount;
    for (const auto& c : coders)
        keepCoders = keepCoders && c && c->symbolBits == coded.BitDepth();
    if (!keepCoders)
        coders.clear();
    coderPlaneCount = coded.PlaneCount();

    flipInEffect = false;
    if (flipRequested) {
        const RouteEntry* any = FindRoute(ci.hostFormat, kFormatAny);
        flipInEffect = any && any->frontend->SupportsFlip();
    }
    // the 0..32768 mode belongs to this stream only
    if (request16UMax32768)
        ci.route.frontend->use16UMax32768 |= 1;
    else
        ci.route.frontend->use16UMax32768 &= ~1;

    if (h.CoderMode() == 1) {
        // code tables follow the 32 bytes; tables that do not form a complete
        // code are refused (the decompress query applies the same rule)
        const ImgProcBackend& b = *ci.route.backend;
        if (!CreateHuffCoders(b.PlaneCount(), b.BitDepth()))
            return false;
        const int32_t alphabet = 1 << b.BitDepth();
        if (!ForEachHeaderCodeTable(ci.header.data() + StreamHeader::kSize,
                                    ci.header.data() + ci.header.bytes.size(), b.PlaneCount(), b.BitDepth(),
                                    [&](int32_t c, const int32_t* lengths) {
                                        return coders[size_t(c)]->InitTables(alphabet, lengths, ci.encoding);
                                    }))
            return false;
    }
    profileStages.ResetTimers(pool.GetThreadCount());
    pool.EnsureWorkers();
    return true;
}

void Zephlane::PlanBlocks(CompressInfo& ci, uint32_t blockHeightInForce) {
    plannedBlockHeight = -1; // until the table below is whole
    const int32_t width = ci.Stream().Width(), height = ci.Stream().Height();
    const int32_t bh = int32_t(blockHeightInForce);
    const ImgProcBackend& a = *ci.route.frontend->activeBackend;
    const size_t work = size_t((int64_t(width) + 128) * height * a.PlaneCount() * a.BytesPerSample() + 8192);
    workArea.Reserve(work);

    const ImgProcBackend& b = *ci.route.backend;
    bands = bh > 0 ? int32_t((int64_t(height) + bh - 1) / bh) : 0;
    const int32_t planes = b.PlaneCount();
    blocks.clear();
    blocks.resize(size_t(planes) * size_t(bands));
    const int32_t limit = CodeLengthLimit(b.BitDepth());
    const size_t alphabet = size_t(1) << b.BitDepth();
    for (int32_t p = 0; p < planes; ++p) {
        const int32_t pw = b.PlaneWidth(p, width);
        const int32_t blockRows = b.PlaneRows(p, bh);
        const int32_t planeRows = b.PlaneRows(p, height);
        for (int32_t k = 0; k < bands; ++k) {
            BlockInfo& blk = blocks[size_t(p) * size_t(bands) + size_t(k)];
            blk.coder = p;
            blk.plane = p;
            blk.band = k;
            blk.width = pw;
            blk.firstRow = k * blockRows;
            // a block height above the frame's makes one band of the frame's rows
            blk.rows = int32_t(std::min<int64_t>(planeRows, int64_t(blk.firstRow) + blockRows) - blk.firstRow);
            if (ci.encoding) {
                // room for the block's own rows at the longest code
                blk.encodeBuffer.assign(size_t(int64_t(pw) * limit * blk.rows / 8 + 128), 0);
                blk.histogram.resize(alphabet); // filled by every frame's predict pass
            }
        }
    }
    plannedBlockHeight = bh;
}

bool Zephlane::CreateHuffCoders(int32_t count, int32_t bitDepth) {
    if (bitDepth != 8 && bitDepth != 10 && bitDepth != 12 && bitDepth != 14)
        return false;
    coders.resize(size_t(count));
    for (auto& c : coders)
        if (!c || c->symbolBits != bitDepth)
            c = CreateHuffCoder(bitDepth);
    return true;
}

} // namespace zl
