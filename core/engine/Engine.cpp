/*
 * Sets up the engine, takes its settings and manages its aligned buffers. The setters that affect
 * routes store their value first and then call BuildRoutes, which reads the stored settings and
 * format switches. SetNumThreads resizes the pool before it resets the stage timers, because the
 * pool may settle on another count than the one asked for.
 */
#include "engine/Engine.h"

namespace zl {

void AlignedBuffer::Reserve(size_t n) {
    if (capacity >= n && allocation)
        return;
    Free();
    allocation.reset(new uint8_t[n + 15]);
    // Rounds up to a multiple of 16: an address ending in 0x8 moves up 8 bytes. The 15 extra bytes
    // allocated leave n usable after any such shift.
    start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(allocation.get()) + 15) & ~uintptr_t(15));
    capacity = n;
}

void AlignedBuffer::Free() {
    allocation.reset();
    start = nullptr;
    capacity = 0;
}

Zephlane::Zephlane(bool enable8Bit, bool enableHighBitDepth)
    : enable8BitFormats(enable8Bit), enableHighBitDepthFormats(enableHighBitDepth) {
    codeLengthLimits = {{8, 12}, {10, 14}, {12, 16}, {14, 18}};
    pool.SetThreadCount(0);
    BuildRoutes(2, false);
}

Zephlane::~Zephlane() {
    coders.clear();
    pool.StopWorkers();
}

void Zephlane::SetGlobalSettings(const GlobalCodecSettings& s) {
    settings = s;
    BuildRoutes(encodeState.ColorMatrix, encodeState.FullRangeYUV != 0);
}

void Zephlane::SetEncodeState(const EncodeState& e) {
    encodeState = e;
    // The unsigned cast makes negative values huge, so -1 also becomes 4.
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

void Zephlane::BuildRoutes(int32_t colourSpace, bool fullRange) {
    routeTable.Build(colourSpace, fullRange, settings, enable8BitFormats, enableHighBitDepthFormats);
}

void Zephlane::SetEnable8BitFormats(bool on) {
    enable8BitFormats = on;
    BuildRoutes(encodeState.ColorMatrix, encodeState.FullRangeYUV != 0);
}

void Zephlane::SetEnableHighBitDepthFormats(bool on) {
    enableHighBitDepthFormats = on;
    BuildRoutes(encodeState.ColorMatrix, encodeState.FullRangeYUV != 0);
}

int32_t Zephlane::CodeLengthLimit(int32_t bitDepth) const {
    auto it = codeLengthLimits.find(bitDepth);
    return it == codeLengthLimits.end() ? 0 : it->second;
}

} // namespace zl
