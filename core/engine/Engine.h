#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "coding/HuffCoder.h"
#include "coding/PlaneRef.h"
#include "engine/FormatTables.h"
#include "engine/RouteTable.h"
#include "engine/Settings.h"
#include "engine/StageTimer.h"
#include "engine/StreamHeader.h"
#include "engine/ThreadPool.h"
#include "zephlane.h"

namespace zl {

inline int64_t RoundUp(int64_t v, int64_t g) { return g > 0 ? (v + g - 1) / g * g : v; }

// An owned buffer used from its first 16-byte boundary; it only grows.
struct AlignedBuffer {
    std::unique_ptr<uint8_t[]> allocation;
    uint8_t* start = nullptr;
    size_t capacity = 0;
    // keeps at least n usable bytes; contents are not kept when it grows
    void Reserve(size_t n);
    void Free();
};

// One block: a band of one plane of the coded plane set.
struct BlockInfo {
    std::vector<uint64_t> histogram;
    const uint8_t* codedData = nullptr;
    uint64_t codedSize = 0;
    std::vector<uint8_t> encodeBuffer;
    int32_t payloadSize = 0;
    int32_t coder = 0;
    int32_t plane = 0;
    int32_t band = 0;
    int32_t predictor = 0;
    int32_t flags = 0;
    int32_t firstRow = 0;
    int32_t width = 0;
    int32_t rows = 0;
};

// The frame context of one stream, owned by the caller. The caller sets the
// host planes, the compressed data pointer and (for decoding) its size for
// every frame; InitCompressInfo / InitDecompressInfo set the rest.
struct CompressInfo {
    uint8_t* compressedData = nullptr;
    PlaneRecord hostPlanes[4] = {};
    uint32_t compressedSize = 0;
    int32_t hostFormat = 0;
    StreamHeaderRecord header; // the stream header copy the context owns
    RouteEntry route;
    bool encoding = false;
    const StreamHeader& Stream() const { return header.fields; }
};

// A stream's or frame's block height is usable with the route: positive,
// below 2^31, a multiple of the vertical subsampling (twice it when interlaced).
bool BlockHeightFits(uint32_t blockHeight, const RouteEntry& route, bool interlaced);

// The results of the engine's frame drivers.
enum DecompressResult : int32_t { DECOMPRESS_OK = 0, DECOMPRESS_BAD_PLANES = -1, DECOMPRESS_MISMATCH = -2,
                                  DECOMPRESS_CORRUPT = -3 };

// Compress's plane-check codes, kept as the engine's last error.
enum PlaneCheck : int32_t { PLANES_OK = 0, PLANES_NO_ROUTE = 111, PLANES_POINTER_MISALIGNED = 222,
                            PLANES_STRIDE_MISALIGNED = 333, PLANES_STRIDE_TOO_SMALL = 444,
                            PLANES_SIZE_TOO_SMALL = 555 };

// The codec engine: one per stream user. Its public face is what the C
// interface and the codec driver call; everything it holds is private.
class Zephlane {
public:
    // Builds every frontend, converter and backend, the route table (BT.709,
    // limited range), block height 28 and the thread pool at the processor count.
    Zephlane(bool enable8Bit, bool enableHighBitDepth);
    ~Zephlane();
    Zephlane(const Zephlane&) = delete;
    Zephlane& operator=(const Zephlane&) = delete;

    // settings; both rebuild the route table
    void SetGlobalSettings(const GlobalCodecSettings& s);
    const GlobalCodecSettings& GetGlobalSettings() const { return settings; }
    // clamps the predictor above 4 to 4, a colour matrix other than 1 or 2
    // to 2 and a coder mode above 3 to 2
    void SetEncodeState(const EncodeState& e);
    const EncodeState& GetEncodeState() const { return encodeState; }
    // 0 or less: the processor count; clamped to 1..64
    void SetNumThreads(int32_t n);
    int32_t GetNumThreads() const { return pool.GetThreadCount(); }
    static int32_t GetProcessorCount() { return ThreadPool::GetProcessorCount(); }
    // the format families; each rebuilds the route table
    void SetEnable8BitFormats(bool on);
    void SetEnableHighBitDepthFormats(bool on);
    // Requests for the next InitCompressInfo / InitDecompressInfo: host rows
    // bottom-up where the route's frontend can flip, and 16-bit samples
    // limited to 0..32768.
    void SetFlipRequested(bool on) { flipRequested = on; }
    bool FlipRequested() const { return flipRequested; }
    void Set16UMax32768Requested(bool on) { request16UMax32768 = on; }
    int32_t BlockHeight() const { return blockHeight; }
    ProfileStages& StageTimers() { return profileStages; }

    // routes
    void BuildRoutes(int32_t colourSpace, bool fullRange);
    const RouteEntry* FindRoute(int32_t first, int32_t second) const { return routeTable.Find(first, second); }
    const RouteTable& Routes() const { return routeTable; }
    size_t RouteCount() const { return routeTable.size(); }

    // route queries
    bool FormatSupportsFlip(int32_t format, bool* unknownFormat) const;
    bool FormatSupports16UMax32768(int32_t format, bool* unknownFormat) const;
    bool FormatHasAlpha(int32_t format) const;
    int32_t DefaultOutputFormat(const StreamHeader& header) const;
    bool IsRouteSupported(int32_t format, int32_t compressedFormat, uint32_t width, uint32_t height) const;
    int32_t GetMaxFrameSize(int32_t format, int32_t width, int32_t height, int32_t compressedFormat) const;

    // stream header
    bool WriteStreamHeader(uint8_t* buffer, int32_t hostFormat, int32_t width, int32_t height,
                           int32_t compressedFormat) const;
    int32_t GetStreamHeaderSize(int32_t hostFormat, int32_t width, int32_t height, int32_t compressedFormat) const;
    static bool StoreStreamHeader(StreamHeaderRecord& record, const uint8_t* bytes, uint32_t length);
    bool AcceptStreamHeader(const uint8_t* bytes, uint32_t length, int32_t hostFormat) const;
    // a coder mode 1 header's code tables all form complete codes (the
    // decompress begin refuses the stream otherwise)
    bool HeaderCodeTablesComplete(const uint8_t* bytes, uint32_t length, const StreamHeader& h) const;

    // frame descriptions
    static int32_t ValidateFrameTypeEx(const ZephlaneFrameTypeEx& d);
    int32_t QueryCompress(const ZephlaneFrameType* input, ZephlaneFrameType* compressed, uint32_t* headerSize,
                          int32_t* maxFrameSize, int32_t* compressedFormat, ZephlaneFrameTypeEx* inputEx);
    int32_t QueryDecompress(const void* header, uint32_t headerSize, ZephlaneFrameType* output,
                            ZephlaneFrameType* compressed, int32_t* outputFormat);

    // host planes
    bool InitPlanes(PlaneRecord out[4], void* buffer, int32_t format, int32_t width, int32_t height,
                    int64_t* totalSize) const;
    bool InitFramePlanes(CompressInfo& ci, void* buffer) const;
    bool CheckDataFormat(const PlaneRecord planes[4], int32_t format, int32_t width, int32_t height) const {
        return CheckPlanes(planes, format, width, height) == PLANES_OK;
    }
    // the plane check of the last Compress (a PlaneCheck code)
    int32_t LastError() const { return lastError; }
    void ClearLastError() { lastError = PLANES_OK; }

    // streams and frames
    bool InitCompressInfo(CompressInfo& ci, const uint8_t* header, int32_t hostFormat);
    bool InitDecompressInfo(CompressInfo& ci, const uint8_t* header, uint32_t length, int32_t hostFormat);
    // the frame size, 0 on failure
    uint32_t Compress(CompressInfo& ci);
    // a DecompressResult
    int32_t Decompress(CompressInfo& ci);

private:
    PlaneCheck CheckPlanes(const PlaneRecord planes[4], int32_t format, int32_t width, int32_t height) const;
    void LayoutFramePlanes(CompressInfo& ci);
    void PrepareConverterBuffers(CompressInfo& ci);
    bool PrepareFrameContext(CompressInfo& ci);
    // the block table for a block height (0: none until a frame gives one)
    void PlanBlocks(CompressInfo& ci, uint32_t blockHeight);
    bool CreateHuffCoders(int32_t count, int32_t bitDepth);
    int32_t CodeLengthLimit(int32_t bitDepth) const;
    bool FrameGeometryValid(int32_t width, int32_t height, int32_t compressedFormat,
                            const RouteEntry& route) const;

    // frame passes
    struct StageItem {
        int32_t phase;
        int32_t kind;
        int32_t pass;
    };
    enum StageKind : int32_t { STAGE_SPLIT = 0, STAGE_CONVERT = 1, STAGE_PREDICT = 2, STAGE_JOIN = 3,
                               STAGE_DECODE = 4 };
    // fills stageItems; the last phase
    int32_t BuildStageItems(CompressInfo& ci, int32_t firstKind, int32_t lastKind);
    void CompressBlocksPass1(CompressInfo& ci);
    void CompressBlocksPass2(CompressInfo& ci);
    uint32_t CompressFinalize(CompressInfo& ci);
    void SplitOrJoinBlock(CompressInfo& ci, int32_t band);
    void ConvertBlockChroma(CompressInfo& ci, const PlaneRecord* source, const PlaneRecord* destination,
                            int32_t pass, int32_t band);
    void ProcessBlockPass1(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* source,
                           int32_t thread);
    void EntropyEncodeBlock(CompressInfo& ci, int32_t block, const PlaneRecord* planes);
    // reads the stored code lengths into frameCodeLengths
    int32_t ParseFrame(CompressInfo& ci, int32_t& coderCount);
    int32_t ParseFrameBody(CompressInfo& ci, const uint8_t* frame, uint64_t size, uint64_t tableStart,
                           uint32_t frameBlockHeight, int32_t& coderCount);
    // the first threads into the loop build the coders' tables from
    // frameCodeLengths; false when a table is refused
    bool DecompressBlocks(CompressInfo& ci, int32_t coderCount);
    void EntropyDecodeBlock(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* set);
    // every plane's block of bands [first, last), coded blocks interleaved
    void EntropyDecodeBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set);
    void UnpredictBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set);
    static bool Interlaced(const CompressInfo& ci) { return ci.Stream().Interlaced(); }

    ProfileStages profileStages;
    int32_t blockHeight = 28; // of the streams this engine writes
    bool flipRequested = false;
    bool flipInEffect = false;
    bool request16UMax32768 = false;
    int32_t lastError = PLANES_OK;
    GlobalCodecSettings settings;
    EncodeState encodeState;
    bool enable8BitFormats;
    bool enableHighBitDepthFormats;
    std::vector<std::unique_ptr<HuffCoder>> coders;
    int32_t coderPlaneCount = 0; // plane count of the stream the coders belong to
    std::map<int32_t, int32_t> codeLengthLimits;
    std::vector<uint64_t> mergedHistograms[4];
    // Per-frame lists, sized at the begin and rebuilt in place: the stage
    // items of a frame's passes, the code lengths a frame stores (2^bits per
    // coder, decoding only).
    std::vector<StageItem> stageItems;
    std::vector<int32_t> frameCodeLengths;
    std::vector<BlockInfo> blocks;
    int32_t plannedBlockHeight = -1; // block height in force: that of the block table
    int32_t bands = 0;
    AlignedBuffer workArea;
    PlaneRecord internalPlanes[4] = {};
    AlignedBuffer converterBuffer;
    PlaneRecord convertedPlanes[4] = {};
    AlignedBuffer residualBuffer;
    PlaneRecord residualPlanes[4] = {};
    RouteTable routeTable;
    ThreadPool pool;
};

} // namespace zl
