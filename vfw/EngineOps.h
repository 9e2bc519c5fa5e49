#pragma once
// The engine operations the driver calls, over the engine linked into the
// driver's own file. The only place that names the engine's classes.
#include <cstdint>

#include "engine/Zephlane.h"

namespace vfw {

using Engine = zl::Zephlane;
using FrameContext = zl::CompressInfo;
using GlobalCodecSettings = zl::GlobalCodecSettings;
using PlaneRecord = zl::PlaneRecord;
using StageTimer = zl::StageTimer;

constexpr int32_t kFormatAny = 255;
constexpr uint32_t kStreamHeaderSize = zl::header::kSize;

// A parsed stream header: owns its bytes.
struct StreamHeader {
    zl::HeaderHolder holder;
    bool Valid() const { return holder.data != nullptr; }
    const uint8_t* Bytes() const { return holder.data; }
    uint32_t Length() const { return uint32_t(holder.bytes.size()); }
    int32_t Format() const { return holder.data[zl::header::kOffFormat]; }
    int32_t ColorByte() const { return holder.data[zl::header::kOffColorSpace]; }
    uint32_t Flags() const { return zl::header::Read32(holder.data + zl::header::kOffFlags); }
    int32_t Version() const { return holder.data[zl::header::kOffVersion]; }
    int32_t Width() const { return zl::header::Width(holder.data); }
    int32_t Height() const { return zl::header::Height(holder.data); }
    bool Interlaced() const { return (Flags() & zl::header::kFlagInterlaced) != 0; }
    bool FullRange() const { return (Flags() & zl::header::kFlagFullRange) != 0; }
};

inline bool StoreStreamHeader(StreamHeader& h, const uint8_t* bytes, uint32_t length) {
    return Engine::StoreStreamHeader(h.holder, bytes, length);
}

inline int32_t DefaultCounterpart(int32_t id) { return zl::DefaultCounterpart(id); }
inline bool IsRgbFamily(int32_t compressedId) { return zl::IsRgbFamily(compressedId); }
inline uint32_t ProcessorCount() { return uint32_t(zl::platform::ProcessorCount()); }

} // namespace vfw
