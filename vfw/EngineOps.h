#pragma once
// The engine operations the driver calls, over the engine linked into the
// driver's own file. The only place that names the engine's classes.
#include <cstdint>

#include "engine/Engine.h"

namespace vfw {

using Engine = zl::Zephlane;
using FrameContext = zl::CompressInfo;
using GlobalCodecSettings = zl::GlobalCodecSettings;
using PlaneRecord = zl::PlaneRecord;
using StageTimer = zl::StageTimer;

constexpr int32_t kFormatAny = 255;
constexpr uint32_t kStreamHeaderSize = zl::StreamHeader::kSize;

// A parsed stream header: owns its bytes.
struct StreamHeader {
    zl::StreamHeaderRecord holder;
    bool Valid() const { return holder.Valid(); }
    const uint8_t* Bytes() const { return holder.data(); }
    uint32_t Length() const { return uint32_t(holder.bytes.size()); }
    const zl::StreamHeader& Fields() const { return holder.fields; }
    int32_t Format() const { return holder.fields.format; }
    int32_t ColorByte() const { return holder.fields.colorSpace; }
    uint32_t Flags() const { return holder.fields.flags; }
    int32_t Version() const { return holder.fields.version; }
    int32_t Width() const { return holder.fields.Width(); }
    int32_t Height() const { return holder.fields.Height(); }
    bool Interlaced() const { return holder.fields.Interlaced(); }
    bool FullRange() const { return holder.fields.FullRange(); }
};

inline bool StoreStreamHeader(StreamHeader& h, const uint8_t* bytes, uint32_t length) {
    return Engine::StoreStreamHeader(h.holder, bytes, length);
}

inline int32_t DefaultCounterpart(int32_t id) { return zl::DefaultCounterpart(id); }
inline bool IsRgbFamily(int32_t compressedId) { return zl::IsRgbFamily(compressedId); }
inline uint32_t ProcessorCount() { return uint32_t(zl::platform::ProcessorCount()); }

} // namespace vfw
