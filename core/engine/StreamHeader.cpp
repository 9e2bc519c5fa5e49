// Writing, measuring and accepting stream headers.
#include <algorithm>
#include <cstring>

#include "engine/Zephlane.h"

namespace zl {

using namespace header;

bool Zephlane::WriteStreamHeader(uint8_t* buffer, int32_t hostFormat, int32_t width, int32_t height,
                                 int32_t compressedFormat) const {
    std::memset(buffer, 0, kSize);
    std::memcpy(buffer, "ZPLN", 4);
    Write32(buffer + kOffLength, kSize);
    buffer[kOffVersion] = kVersion;
    if (compressedFormat == kFormatAny)
        compressedFormat = DefaultCounterpart(hostFormat);
    const RouteEntry* route = FindRoute(hostFormat, compressedFormat);
    if (!route || width <= 0 || height <= 0)
        return false;
    buffer[kOffFormat] = uint8_t(compressedFormat);
    buffer[kOffCodeLimit] = uint8_t(CodeLengthLimit(route->backend->BitDepth()));
    buffer[kOffColorSpace] = uint8_t(encodeState.ColorMatrix);
    uint32_t mode = uint32_t(encodeState.CoderMode) & 15u;
    if (mode == 1)
        mode = 2;
    uint32_t flags = mode << 20 | kFlagAlwaysSet;
    if (encodeState.Interlaced)
        flags |= kFlagInterlaced;
    if (encodeState.FullRangeYUV)
        flags |= kFlagFullRange;
    if (!IsYuvFamily(compressedFormat)) {
        buffer[kOffColorSpace] = 2;
        flags &= ~kFlagFullRange;
    }
    Write32(buffer + kOffFlags, flags);
    Write32(buffer + kOffWidth, uint32_t(width));
    Write32(buffer + kOffWidth2, uint32_t(width));
    Write32(buffer + kOffHeight, uint32_t(height));
    Write32(buffer + kOffBlockHeight, uint32_t(blockHeight));
    return true;
}

int32_t Zephlane::GetStreamHeaderSize(int32_t hostFormat, int32_t width, int32_t height,
                                      int32_t compressedFormat) const {
    uint8_t scratch[kSize];
    if (!WriteStreamHeader(scratch, hostFormat, width, height, compressedFormat))
        return 0;
    return int32_t(Read32(scratch + kOffLength));
}

bool Zephlane::StoreStreamHeader(HeaderHolder& holder, const uint8_t* bytes, uint32_t length) {
    if (!bytes || length < kSize || std::memcmp(bytes, "ZPLN", 4) != 0 || Read32(bytes + kOffLength) != length ||
        bytes[kOffVersion] > kVersion)
        return false;
    // sizes are outside input: both must be positive 32-bit values
    const uint32_t w = Read32(bytes + kOffWidth), h = Read32(bytes + kOffHeight);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return false;
    holder.bytes.assign(bytes, bytes + length);
    holder.data = holder.bytes.data();
    return true;
}

bool Zephlane::AcceptStreamHeader(const uint8_t* bytes, uint32_t length, int32_t hostFormat) const {
    HeaderHolder local;
    if (!StoreStreamHeader(local, bytes, length))
        return false;
    const uint8_t* h = local.data;
    const RouteEntry* route = FindRoute(h[kOffFormat], hostFormat);
    if (!route || route->kind != ROUTE_DECODE)
        return false;
    const uint32_t width = Read32(h + kOffWidth), height = Read32(h + kOffHeight);
    uint32_t sx = uint32_t(std::max(route->backend->SubsamplingX(), route->frontend->hostBackend->SubsamplingX()));
    uint32_t sy = uint32_t(std::max(route->backend->SubsamplingY(), route->frontend->hostBackend->SubsamplingY()));
    if (Read32(h + kOffFlags) & kFlagInterlaced)
        sy *= 2;
    if (width % sx != 0 || height % sy != 0)
        return false;
    if (h[kOffCodeLimit] != CodeLengthLimit(route->backend->BitDepth()))
        return false;
    if (h[kOffColorSpace] > 2)
        return false;
    const uint32_t bh = Read32(h + kOffBlockHeight);
    if (bh != 0 && !BlockHeightFits(bh, *route, (Read32(h + kOffFlags) & kFlagInterlaced) != 0))
        return false;
    return FrameGeometryValid(int32_t(width), int32_t(height), h[kOffFormat], *route);
}

} // namespace zl
