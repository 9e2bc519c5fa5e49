#pragma once
#include <cstdint>
#include <map>

#include "engine/FormatTables.h"
#include "engine/Settings.h"
#include "engine/StageTimer.h"
#include "engine/ThreadPool.h"

namespace zl {

// The codec engine: one per stream user.
class Zephlane {
public:
    Zephlane(bool enable8Bit, bool enableHighBitDepth);
    ~Zephlane();
    Zephlane(const Zephlane&) = delete;
    Zephlane& operator=(const Zephlane&) = delete;

    void SetGlobalSettings(const GlobalCodecSettings& s);
    void SetEncodeState(const EncodeState& e);
    const GlobalCodecSettings& GetGlobalSettings() const { return settings; }
    const EncodeState& GetEncodeState() const { return encodeState; }

    void SetNumThreads(int32_t n);
    int32_t GetNumThreads() const { return pool.GetThreadCount(); }
    ThreadPool& Pool() { return pool; }

    ProfileStages profileStages;
    int32_t blockHeight = 28;
    bool flipRequested = false;
    bool flipInEffect = false;
    bool request16UMax32768 = false;
    GlobalCodecSettings settings;
    EncodeState encodeState;
    bool enable8BitFormats;
    bool enableHighBitDepthFormats;
    std::map<int32_t, int32_t> codeLengthLimits;
    const FormatTables* formatTables;

private:
    void BuildRoutes(int32_t colorMatrix, bool fullRange);

    ThreadPool pool;
};

// Per-stream frame context kept next to each engine.
struct CompressInfo {
    uint8_t* compressedData = nullptr;
    uint32_t compressedSize = 0;
    int32_t hostFormat = 0;
    bool encoding = false;
};

} // namespace zl
