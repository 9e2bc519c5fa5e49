/*
 * Keeps an engine's settings and routes in step, and interprets stream header bytes. Both codec
 * setters store the new state and then rebuild the routes from the stored colour matrix and range;
 * out-of-range encode fields are replaced first, so routes see corrected values. A growing aligned
 * buffer serves as storage that can be reserved again without losing its 16-byte start.
 */
#include "engine/Zephlane.h"

#include <cstring>

namespace zl {

void AlignedBuffer::Reserve(size_t n) {
    if (capacity >= n && allocation)
        return;
    Free();
    // The 15 spare bytes leave n usable after rounding up: an address ending in hex 9 moves up by
    // 7.
    allocation.reset(new uint8_t[n + 15]);
    start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(allocation.get()) + 15) & ~uintptr_t(15));
    capacity = n;
}

void AlignedBuffer::Free() {
    allocation.reset();
    start = nullptr;
    capacity = 0;
}

namespace header {

bool LooksValid(const uint8_t* p, uint64_t length) {
    if (!p || length < kSize)
        return false;
    if (std::memcmp(p, "ZPLN", 4) != 0)
        return false;
    return Read32(p + kOffLength) >= kSize && p[kOffVersion] <= kVersion;
}

int32_t CoderMode(const uint8_t* p) {
    const uint32_t flags = Read32(p + kOffFlags);
    // From version 7 the mode is a four-bit field, 0 to 15; older headers give 2 or 1 from bit 0.
    if (p[kOffVersion] >= 7)
        return int32_t((flags >> 20) & 15u);
    return (flags & 1u) ? 2 : 1;
}

int32_t EffectiveColorSpace(const uint8_t* p) {
    const int32_t cs = p[kOffColorSpace];
    // Values above 2 pass through even for RGB formats.
    if (cs > 2)
        return cs;
    if (IsRgbFamily(p[kOffFormat]))
        return 2;
    return cs == 0 ? 2 : cs;
}

} // namespace header

Zephlane::Zephlane(bool enable8Bit, bool enableHighBitDepth)
    : enable8BitFormats(enable8Bit), enableHighBitDepthFormats(enableHighBitDepth), formatTables(GetFormatTables()) {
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
    // Timers are sized from the pool's count, so the pool is set first.
    profileStages.ResetTimers(pool.GetThreadCount());
}

int32_t Zephlane::CodeLengthLimit(int32_t bitDepth) const {
    auto it = codeLengthLimits.find(bitDepth);
    return it == codeLengthLimits.end() ? 0 : it->second;
}

} // namespace zl
