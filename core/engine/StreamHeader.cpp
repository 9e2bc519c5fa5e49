// The stream header: its value type, and writing, measuring and accepting
// stream headers.
#include "engine/StreamHeader.h"

#include <algorithm>
#include <cstring>

#include "coding/HuffCode.h"
#include "engine/Engine.h"
#include "engine/FrameFormat.h"

namespace zl {

uint32_t Read32(const uint8_t* p) {
    // Built byte by byte, so neither alignment nor host byte order matters; the casts come first
    // because shifting a promoted int left by 24 could overflow.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Write32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

namespace {
constexpr uint8_t kMagic[4] = {'Z', 'P', 'L', 'N'};
} // namespace

StreamHeader StreamHeader::Decode(const uint8_t* p) {
    StreamHeader h;
    h.length = Read32(p + 4);
    h.version = p[8];
    h.format = p[9];
    h.codeLengthLimit = p[10];
    h.colorSpace = p[11];
    h.flags = Read32(p + 12);
    h.width = Read32(p + 16);
    h.height = Read32(p + 20);
    h.width2 = Read32(p + 24);
    h.blockHeight = Read32(p + 28);
    return h;
}

bool StreamHeader::Parse(const uint8_t* bytes, uint64_t length, StreamHeader& out) {
    // The length test runs first, so neither the magic comparison nor Decode reads past a short
    // buffer.
    if (!bytes || length < kSize || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    const StreamHeader h = Decode(bytes);
    if (h.length != length || h.version > kVersion)
        return false;
    // sizes are outside input: both must be positive 32-bit values
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu)
        return false;
    // Assigned only after every check, so a rejected header leaves the caller's value as it was.
    out = h;
    return true;
}

void StreamHeader::Write(uint8_t* out) const {
    std::memcpy(out, kMagic, 4);
    Write32(out + 4, length);
    out[8] = version;
    out[9] = format;
    out[10] = codeLengthLimit;
    out[11] = colorSpace;
    Write32(out + 12, flags);
    Write32(out + 16, width);
    Write32(out + 20, height);
    Write32(out + 24, width2);
    Write32(out + 28, blockHeight);
}

int32_t StreamHeader::CoderMode() const {
    // Flags 0x220000 give mode 2 at version 7, but mode 1 at version 6, where only bit 0 counts
    // and is clear here.
    if (version >= 7)
        return int32_t((flags >> 20) & 15u);
    return (flags & 1u) ? 2 : 1;
}

int32_t StreamHeader::EffectiveColorSpace() const {
    const int32_t cs = colorSpace;
    // Values above 2 pass through even for RGB, so AcceptStreamHeader can still refuse them; below
    // that, RGB with 1 gives 2, while YUV keeps 1 and turns 0 into 2.
    if (cs > 2)
        return cs;
    if (IsRgbFamily(format))
        return 2;
    return cs == 0 ? 2 : cs;
}

bool StreamHeader::SameStream(const StreamHeader& copy) const {
    // Only these two flag bits are compared directly. Colour space and coder mode go through their
    // accessors, so a stored 0 matches a 2 and headers of different versions can agree.
    constexpr uint32_t mask = kFlagFullRange | kFlagInterlaced;
    return copy.format == format && copy.codeLengthLimit == codeLengthLimit &&
           copy.EffectiveColorSpace() == EffectiveColorSpace() && (copy.flags & mask) == (flags & mask) &&
           copy.width == width && copy.height == height && copy.CoderMode() == CoderMode();
}

bool StreamHeaderRecord::Store(const uint8_t* p, uint64_t length) {
    StreamHeader h;
    if (!StreamHeader::Parse(p, length, h))
        return false;
    // Copies the whole length, code tables included, and only after parsing, so a refused header
    // keeps the previous record.
    bytes.assign(p, p + length);
    fields = h;
    return true;
}

bool Zephlane::WriteStreamHeader(uint8_t* buffer, int32_t hostFormat, int32_t width, int32_t height,
                                 int32_t compressedFormat) const {
    if (compressedFormat == kFormatAny)
        compressedFormat = DefaultCounterpart(hostFormat);
    // Host format first selects an encode chain; the buffer stays untouched unless this lookup and
    // the size checks succeed.
    const RouteEntry* route = FindRoute(hostFormat, compressedFormat);
    if (!route || width <= 0 || height <= 0)
        return false;
    StreamHeader h;
    h.format = uint8_t(compressedFormat);
    h.codeLengthLimit = uint8_t(CodeLengthLimit(route->backend->BitDepth()));
    h.colorSpace = uint8_t(encodeState.ColorMatrix);
    uint32_t mode = uint32_t(encodeState.CoderMode) & 15u;
    // Mode 1 needs code tables behind the 32 bytes and none are written here, so it becomes 2.
    // With no other flags set, the result is 0x220000.
    if (mode == 1)
        mode = 2;
    h.flags = mode << 20 | StreamHeader::kFlagAlwaysSet;
    if (encodeState.Interlaced)
        h.flags |= StreamHeader::kFlagInterlaced;
    if (encodeState.FullRangeYUV)
        h.flags |= StreamHeader::kFlagFullRange;
    // Runs after the settings are applied, so for these formats it overrides whatever colour
    // matrix and range the encode state asked for.
    if (!IsYuvFamily(compressedFormat)) {
        h.colorSpace = 2;
        h.flags &= ~StreamHeader::kFlagFullRange;
    }
    h.width = h.width2 = uint32_t(width);
    h.height = uint32_t(height);
    h.blockHeight = uint32_t(blockHeight);
    h.Write(buffer);
    return true;
}

int32_t Zephlane::GetStreamHeaderSize(int32_t hostFormat, int32_t width, int32_t height,
                                      int32_t compressedFormat) const {
    uint8_t scratch[StreamHeader::kSize];
    // Measures by writing a trial header and reading back its size field; a combination
    // WriteStreamHeader refuses yields 0.
    if (!WriteStreamHeader(scratch, hostFormat, width, height, compressedFormat))
        return 0;
    return int32_t(Read32(scratch + 4));
}

bool Zephlane::StoreStreamHeader(StreamHeaderRecord& record, const uint8_t* bytes, uint32_t length) {
    return record.Store(bytes, length);
}

bool Zephlane::HeaderCodeTablesComplete(const uint8_t* bytes, uint32_t length, const StreamHeader& h) const {
    // Coder modes other than 1 have no tables to check, so they return true, as does a format
    // without a default chain.
    const RouteEntry* route = h.CoderMode() == 1 ? FindRoute(h.format, kFormatAny) : nullptr;
    if (!route)
        return true;
    const ImgProcBackend& b = *route->backend;
    const int32_t limit = CodeLengthLimit(b.BitDepth());
    // Tables occupy the bytes from 32 up to length; a bit depth of 8 means each is checked over
    // 256 symbols.
    return ForEachHeaderCodeTable(bytes + StreamHeader::kSize, bytes + length, b.PlaneCount(), b.BitDepth(),
                                  [&](int32_t, const int32_t* lengths) {
                                      return IsCompleteCode(1u << b.BitDepth(), lengths, limit);
                                  });
}

bool Zephlane::AcceptStreamHeader(const uint8_t* bytes, uint32_t length, int32_t hostFormat) const {
    StreamHeader h;
    if (!StreamHeader::Parse(bytes, length, h))
        return false;
    const RouteEntry* route = FindRoute(h.format, hostFormat);
    // Encode and decode entries share one map and differ only in key order, so the kind confirms
    // the direction.
    if (!route || route->kind != ROUTE_DECODE)
        return false;
    // The coarser subsampling of the coded and host sides decides. With sy 2, a height of 1082
    // passes as progressive, but interlacing doubles sy to 4 and 1082 is refused.
    uint32_t sx = uint32_t(std::max(route->backend->SubsamplingX(), route->frontend->hostBackend->SubsamplingX()));
    uint32_t sy = uint32_t(std::max(route->backend->SubsamplingY(), route->frontend->hostBackend->SubsamplingY()));
    if (h.Interlaced())
        sy *= 2;
    if (h.width % sx != 0 || h.height % sy != 0)
        return false;
    if (h.codeLengthLimit != CodeLengthLimit(route->backend->BitDepth()))
        return false;
    if (h.colorSpace > 2)
        return false;
    // A block height of 0 skips this check; any other value must fit the chain and the
    // interlacing.
    if (h.blockHeight != 0 && !BlockHeightFits(h.blockHeight, *route, h.Interlaced()))
        return false;
    // Parse has capped both sizes at 2^31-1, so these signed conversions stay positive.
    return FrameGeometryValid(h.Width(), h.Height(), h.format, *route);
}

} // namespace zl
