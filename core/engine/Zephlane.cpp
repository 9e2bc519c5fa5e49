#include "engine/Zephlane.h"

namespace zl {

Zephlane::Zephlane(bool enable8Bit, bool enableHighBitDepth)
    : enable8BitFormats(enable8Bit), enableHighBitDepthFormats(enableHighBitDepth), formatTables(GetFormatTables()) {
    codeLengthLimits = {{8, 12}, {10, 14}, {12, 16}, {14, 18}};
    pool.SetThreadCount(0);
    BuildRoutes(2, false);
}

Zephlane::~Zephlane() = default;

void Zephlane::SetGlobalSettings(const GlobalCodecSettings& s) {
    settings = s;
    BuildRoutes(encodeState.ColorMatrix, encodeState.FullRangeYUV != 0);
}

void Zephlane::SetEncodeState(const EncodeState& e) {
    encodeState = e;
    if (uint32_t(encodeState.CompMethod) > 4)
        encodeState.CompMethod = 4;
    if (encodeState.ColorMatrix != 1 && encodeState.ColorMatrix != 2)
        encodeState.ColorMatrix = 2;
    if (uint32_t(encodeState.CoderMode) > 3)
        encodeState.CoderMode = 2;
    BuildRoutes(encodeState.ColorMatrix, encodeState.FullRangeYUV != 0);
}

void Zephlane::SetNumThreads(int32_t n) {
    pool.SetThreadCount(n);
    profileStages.ResetTimers(pool.GetThreadCount());
}

void Zephlane::BuildRoutes(int32_t, bool) {}

} // namespace zl
