// Message-level interface between DaVinci Resolve and an IO plug-in, as this
// plug-in uses it: the two records of pluginInit, the message numbers in both
// directions, property types, object kinds and status codes. The argument
// types after each message number are fixed here; both the plug-in and the
// test host follow them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ZL_RESOLVE_EXPORT extern "C" __declspec(dllexport)
#else
#define ZL_RESOLVE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace resolve {

// An object of the host (property collection, list, buffer, codec callback).
using HostObject = void*;

// Status (uint32 message id, arguments...), in both directions; every
// argument takes one variadic slot.
using EntryFunction = int32_t (*)(uint32_t message, ...);

inline constexpr uint32_t kInterfaceVersion = 1;

#pragma pack(push, 1)
struct HostInfo {
    uint32_t version;
    EntryFunction entry;
};
struct PluginInfo {
    uint32_t version;
    EntryFunction dispatch;
};
#pragma pack(pop)
static_assert(sizeof(HostInfo) == 12 && sizeof(PluginInfo) == 12);

struct Uuid {
    uint8_t bytes[16];
};

// Kinds for HostMsg::Create.
inline constexpr Uuid kPropertyCollectionKind{{0x35, 0x97, 0x35, 0x26, 0x5c, 0x1b, 0x41, 0x77,
                                               0xac, 0x79, 0xe5, 0xca, 0x72, 0xe0, 0x80, 0xd3}};
inline constexpr Uuid kBufferKind{{0x54, 0xcf, 0xc0, 0x86, 0x5f, 0xe2, 0x11, 0xe7,
                                   0x8c, 0x3f, 0x9a, 0x21, 0x4c, 0xf0, 0x93, 0xae}};
inline constexpr Uuid kPinnedBufferKind{{0x6d, 0xdf, 0x90, 0x84, 0xab, 0x93, 0x4a, 0x2c,
                                         0x85, 0x80, 0xb5, 0x3e, 0x59, 0xd6, 0xbd, 0x15}};

// Messages the plug-in sends to the host entry, with their arguments.
// Counts, levels and types are int-sized; sizes are size_t.
namespace HostMsg {
inline constexpr uint32_t Create = 1;              // const uint8_t kind[16], HostObject* out
inline constexpr uint32_t AddRef = 2;              // HostObject, int32_t* count
inline constexpr uint32_t Release = 3;             // HostObject, int32_t* count
inline constexpr uint32_t Log = 0x10001;           // int32_t level, const char* text
inline constexpr uint32_t SetProperty = 0x20001;   // HostObject, const char* key, int32_t type, const void* values, int32_t count
inline constexpr uint32_t GetProperty = 0x20002;   // HostObject, const char* key, int32_t* type, const void** values, int32_t* count
inline constexpr uint32_t ClearProperties = 0x20003; // HostObject (not used)
inline constexpr uint32_t ListAppend = 0x30001;    // HostObject list, HostObject item
inline constexpr uint32_t BufferResize = 0x40001;  // HostObject, size_t size
inline constexpr uint32_t BufferLock = 0x40002;    // HostObject, uint8_t** data, size_t* size
inline constexpr uint32_t BufferUnlock = 0x40003;  // HostObject
inline constexpr uint32_t SendPacket = 0x10010005; // HostObject callback, HostObject buffer
inline constexpr uint32_t AcceptFramePts = 0x10010006; // HostObject callback, int64_t pts, uint8_t* out (not used)
}

// Messages the host sends to the plug-in's dispatcher, with their arguments.
namespace PluginMsg {
inline constexpr uint32_t CreateObject = 1;                // const uint8_t id[16], void** out
inline constexpr uint32_t AddRef = 2;                      // void* object, int32_t* count
inline constexpr uint32_t Release = 3;                     // void* object, int32_t* count
inline constexpr uint32_t GetEncoderSettings = 4;          // const uint8_t id[16], HostObject collection, HostObject list
inline constexpr uint32_t Start = 0x10000001;              // none
inline constexpr uint32_t Stop = 0x10000002;               // none
inline constexpr uint32_t RegisterCodecs = 0x10000003;     // HostObject list
inline constexpr uint32_t RegisterContainers = 0x10000004; // HostObject list
inline constexpr uint32_t GetInfo = 0x10000005;            // HostObject collection
// Object messages: void* object first, then the message's own arguments.
inline constexpr uint32_t CodecInit = 0x10010001;          // HostObject collection
inline constexpr uint32_t CodecOpen = 0x10010002;          // HostObject buffer carrying the job's properties
inline constexpr uint32_t CodecFlush = 0x10010003;         // none
inline constexpr uint32_t CodecSetCallback = 0x10010004;   // HostObject callback
inline constexpr uint32_t CodecEncode = 0x10010005;        // HostObject frame buffer
inline constexpr uint32_t CodecAcceptFramePts = 0x10010006; // int64_t pts, uint8_t* out (1: wanted in this pass)
inline constexpr uint32_t CodecNeedNextPass = 0x10010007;  // uint8_t* out (1: another pass)
inline constexpr uint32_t ContainerInit = 0x10020001;      // HostObject collection
inline constexpr uint32_t ContainerOpen = 0x10020002;      // HostObject collection
inline constexpr uint32_t ContainerAddTrack = 0x100200A1;  // HostObject track, HostObject codec, void** out
inline constexpr uint32_t ContainerFinalize = 0x100200F1;  // none
inline constexpr uint32_t TrackWrite = 0x10021001;         // HostObject buffer
}

// Property types (int-sized); the count is the element count (bytes for
// text, which has no terminating zero).
namespace PropType {
inline constexpr int32_t Null = 0;
inline constexpr int32_t Int8 = 1;
inline constexpr int32_t UInt8 = 2;
inline constexpr int32_t Int16 = 3;
inline constexpr int32_t UInt16 = 4;
inline constexpr int32_t Int32 = 5;
inline constexpr int32_t UInt32 = 6;
inline constexpr int32_t Int64 = 7;
inline constexpr int32_t UInt64 = 8;
inline constexpr int32_t Double = 9;
inline constexpr int32_t Text = 10;
}

// Status codes (int-sized), in both directions.
namespace Result {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t MoreData = 1;
inline constexpr int32_t Failed = -1;
inline constexpr int32_t HostTooOld = -2;
inline constexpr int32_t MissingArgument = -3;
inline constexpr int32_t NoHostObject = -4;
inline constexpr int32_t UnknownCodec = -5;
inline constexpr int32_t MissingFrameInfo = -6;
inline constexpr int32_t Unsupported = -7;
inline constexpr int32_t NoCallback = -8;
}

inline constexpr int32_t kHostOk = 0;

// Levels of HostMsg::Log.
namespace LogLevel {
inline constexpr int32_t Error = 0;
inline constexpr int32_t Warning = 1;
inline constexpr int32_t Info = 2;
}

// Values of the codec and container properties.
namespace MediaType {
inline constexpr uint32_t Audio = 1;
inline constexpr uint32_t Video = 2;
}
namespace CodecDirection {
inline constexpr uint32_t Encode = 2;
}
namespace FieldOrder {
inline constexpr uint8_t Progressive = 1;
inline constexpr uint8_t Top = 2;
inline constexpr uint8_t Bottom = 4;
}
namespace ColorModel {
inline constexpr uint32_t Rgb = 1;
inline constexpr uint32_t Rgba = 3;
inline constexpr uint32_t YuvPlanar = 7;
inline constexpr uint32_t Uyvy = 8;
}
namespace AudioLayout {
inline constexpr uint32_t Stereo = 2;
inline constexpr uint32_t Surround51 = 3;
inline constexpr uint32_t Surround71 = 4;
}

} // namespace resolve

ZL_RESOLVE_EXPORT int32_t pluginInit(const resolve::HostInfo* host, resolve::PluginInfo* plugin);
