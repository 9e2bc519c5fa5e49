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
#include "engine/ThreadPool.h"
#include "zephlane.h"

namespace zl {

struct ProcessingObjects;

// Owns the engine's frontend and converter objects: one allocation holding
// every object by value, built once and never replaced.
struct ProcessingObjectsHolder {
    ProcessingObjectsHolder();
    ~ProcessingObjectsHolder();
    std::unique_ptr<ProcessingObjects> objects;
};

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

// Stream header byte layout.
namespace header {
constexpr uint32_t kSize = 32;
constexpr uint8_t kVersion = 7;
constexpr uint32_t kFlagInterlaced = 1u << 1;
constexpr uint32_t kFlagFullRange = 1u << 2;
constexpr uint32_t kFlagAlwaysSet = 1u << 17;
constexpr int kOffLength = 4, kOffVersion = 8, kOffFormat = 9, kOffCodeLimit = 10, kOffColorSpace = 11,
              kOffFlags = 12, kOffWidth = 16, kOffHeight = 20, kOffWidth2 = 24, kOffBlockHeight = 28;

inline uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Write32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline int32_t Width(const uint8_t* p) { return int32_t(Read32(p + kOffWidth)); }
inline int32_t Height(const uint8_t* p) { return int32_t(Read32(p + kOffHeight)); }
inline int32_t BlockHeight(const uint8_t* p) { return int32_t(Read32(p + kOffBlockHeight)); }
// magic, length field >= 32 and version <= 7
bool LooksValid(const uint8_t* p, uint64_t length);
int32_t CoderMode(const uint8_t* p);
// the colour space a decoder works with (0 means BT.709; RGB is always BT.709)
int32_t EffectiveColorSpace(const uint8_t* p);
} // namespace header

// Header copy a context or a query works from.
struct HeaderHolder {
    const uint8_t* data = nullptr;
    std::vector<uint8_t> bytes;
};

// Per-stream frame context kept next to each engine.
struct CompressInfo {
    uint8_t* compressedData = nullptr;
    PlaneRecord hostPlanes[4] = {};
    uint32_t compressedSize = 0;
    RouteEntry route;
    const uint8_t* storedHeader = nullptr;
    std::vector<uint8_t> headerStore;
    uint8_t* activeHeader = nullptr; // points into headerStore
    int32_t hostFormat = 0;
    bool encoding = false;
};

// A stream's or frame's block height is usable with the route: positive,
// below 2^31, a multiple of the vertical subsampling (twice it when interlaced).
bool BlockHeightFits(uint32_t blockHeight, const RouteEntry& route, bool interlaced);

// The results of the engine's frame drivers.
enum DecompressResult : int32_t { DECOMPRESS_OK = 0, DECOMPRESS_BAD_PLANES = -1, DECOMPRESS_MISMATCH = -2,
                                  DECOMPRESS_CORRUPT = -3 };

// The codec engine: one per stream user.
class Zephlane {
public:
    Zephlane(bool enable8Bit, bool enableHighBitDepth);
    ~Zephlane();
    Zephlane(const Zephlane&) = delete;
    Zephlane& operator=(const Zephlane&) = delete;

    // settings
    void SetGlobalSettings(const GlobalCodecSettings& s);
    void SetEncodeState(const EncodeState& e);
    void SetNumThreads(int32_t n);
    int32_t GetNumThreads() const { return pool.GetThreadCount(); }
    ThreadPool& Pool() { return pool; }

    // routes
    void BuildRoutes(int32_t colourSpace, bool fullRange);
    const RouteEntry* FindRoute(int32_t first, int32_t second) const;
    void SetEnable8BitFormats(bool on);
    void SetEnableHighBitDepthFormats(bool on);
    size_t RouteCount() const { return routeTable.size(); }
    const RouteMap& Routes() const { return routeTable; }

    // route queries
    bool FormatSupportsFlip(int32_t format, bool* unknownFormat) const;
    bool FormatSupports16UMax32768(int32_t format, bool* unknownFormat) const;
    bool FormatHasAlpha(int32_t format) const;
    int32_t DefaultOutputFormat(const uint8_t* header) const;
    bool IsRouteSupported(int32_t format, int32_t compressedFormat, uint32_t width, uint32_t height) const;
    int32_t GetMaxFrameSize(int32_t format, int32_t width, int32_t height, int32_t compressedFormat) const;

    // stream header
    bool WriteStreamHeader(uint8_t* buffer, int32_t hostFormat, int32_t width, int32_t height,
                           int32_t compressedFormat) const;
    int32_t GetStreamHeaderSize(int32_t hostFormat, int32_t width, int32_t height, int32_t compressedFormat) const;
    static bool StoreStreamHeader(HeaderHolder& holder, const uint8_t* bytes, uint32_t length);
    bool AcceptStreamHeader(const uint8_t* bytes, uint32_t length, int32_t hostFormat) const;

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
    bool CheckDataFormat(const PlaneRecord planes[4], int32_t format, int32_t width, int32_t height) const;
    void LayoutFramePlanes(CompressInfo& ci);
    void PrepareConverterBuffers(CompressInfo& ci);

    // streams and frames
    bool InitCompressInfo(CompressInfo& ci, const uint8_t* header, int32_t hostFormat);
    bool InitDecompressInfo(CompressInfo& ci, const uint8_t* header, uint32_t length, int32_t hostFormat);
    uint32_t Compress(CompressInfo& ci);
    int32_t Decompress(CompressInfo& ci);

    ProfileStages profileStages;
    int32_t blockHeight = 28;
    bool flipRequested = false;
    bool flipInEffect = false;
    bool request16UMax32768 = false;
    GlobalCodecSettings settings;
    EncodeState encodeState;
    bool enable8BitFormats;
    bool enableHighBitDepthFormats;
    std::vector<std::unique_ptr<HuffCoder>> coders;
    int32_t coderPlaneCount = 0; // plane count of the stream the coders belong to
    std::map<int32_t, int32_t> codeLengthLimits;
    std::vector<uint64_t> mergedHistograms[4];
    const FormatTables* formatTables;
    std::vector<BlockInfo> blocks;
    int32_t plannedBlockHeight = -1; // block height of the current block table
    int32_t bands = 0;
    AlignedBuffer workArea;
    PlaneRecord internalPlanes[4] = {};
    AlignedBuffer converterBuffer;
    PlaneRecord convertedPlanes[4] = {};
    AlignedBuffer residualBuffer;
    PlaneRecord residualPlanes[4] = {};

private:
    bool PrepareFrameContext(CompressInfo& ci);
    void PlanBlocks(CompressInfo& ci);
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
    int32_t BuildStageItems(CompressInfo& ci, std::vector<StageItem>& items, int32_t firstKind, int32_t lastKind);
    void CompressBlocksPass1(CompressInfo& ci);
    void CompressBlocksPass2(CompressInfo& ci);
    uint32_t CompressFinalize(CompressInfo& ci);
    void SplitOrJoinBlock(CompressInfo& ci, int32_t band);
    void ConvertBlockChroma(CompressInfo& ci, const PlaneRecord* source, const PlaneRecord* destination,
                            int32_t pass, int32_t band);
    void ProcessBlockPass1(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* source,
                           int32_t thread);
    void EntropyEncodeBlock(CompressInfo& ci, int32_t block, const PlaneRecord* planes);
    int32_t ParseFrame(CompressInfo& ci, std::vector<std::vector<int32_t>>& codeLengths, int32_t& coderCount);
    int32_t ParseFrameBody(CompressInfo& ci, const uint8_t* frame, uint64_t size, uint64_t tableStart,
                           uint32_t frameBlockHeight, std::vector<std::vector<int32_t>>& codeLengths,
                           int32_t& coderCount);
    // lengths: the stored code lengths of each coder, whose tables the first
    // threads into the loop build; false when a table is refused
    bool DecompressBlocks(CompressInfo& ci, const std::vector<std::vector<int32_t>>& lengths, int32_t coderCount);
    void EntropyDecodeBlock(CompressInfo& ci, int32_t plane, int32_t band, const PlaneRecord* set);
    // every plane's block of bands [first, last), coded blocks interleaved
    void EntropyDecodeBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set);
    void UnpredictBands(CompressInfo& ci, int32_t first, int32_t last, const PlaneRecord* set);
    bool Interlaced(const CompressInfo& ci) const;

    ProcessingObjectsHolder processing;
    RouteMap routeTable;
    ThreadPool pool;
};

} // namespace zl
