// Message-level interface between DaVinci Resolve and an IO plug-in, as this
// plug-in uses it: the two records of pluginInit, the message numbers in both
// directions, property types, object kinds and result codes. The argument
// types after each message number are fixed here; both the plug-in and the
// test host follow them.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define ZL_RESOLVE_EXPORT extern "C" __declspec(dllexport)
#else
#define ZL_RESOLVE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace resolve {

// An object of the host (property collection, list, buffer, codec callback).
using HostObject = void*;

// int32 (uint32 message, arguments...), in both directions.
using EntryFunction = int32_t (*)(uint32_t message, ...);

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

// Messages the plug-in sends to the host entry, with their arguments.
namespace HostMsg {
inline constexpr uint32_t Create = 1;              // const uint8_t kind[16], HostObject* out
inline constexpr uint32_t AddRef = 2;              // HostObject, uint32_t* count
inline constexpr uint32_t Release = 3;             // HostObject, uint32_t* count
inline constexpr uint32_t Log = 0x10001;           // uint32_t level, const char* text
inline constexpr uint32_t SetProperty = 0x20001;   // HostObject, const char* key, uint32_t type, const void* value, uint32_t count
inline constexpr uint32_t GetProperty = 0x20002;   // HostObject, const char* key, uint32_t* type, const void** value, uint32_t* count
inline constexpr uint32_t ListAppend = 0x30001;    // HostObject list, HostObject item
inline constexpr uint32_t BufferResize = 0x40001;  // HostObject, uint64_t size
inline constexpr uint32_t BufferLock = 0x40002;    // HostObject, void** data, uint64_t* size
inline constexpr uint32_t BufferUnlock = 0x40003;  // HostObject
inline constexpr uint32_t SendPacket = 0x10010005; // HostObject callback, HostObject buffer
}

// Messages the host sends to the plug-in's dispatcher, with their arguments.
namespace PluginMsg {
inline constexpr uint32_t CreateObject = 1;                // const uint8_t id[16], void** out
inline constexpr uint32_t AddRef = 2;                      // void* object, uint32_t* count
inline constexpr uint32_t Release = 3;                     // void* object, uint32_t* count
inline constexpr uint32_t GetEncoderSettings = 4;          // const uint8_t id[16], HostObject collection, HostObject list
inline constexpr uint32_t Start = 0x10000001;              // none
inline constexpr uint32_t Stop = 0x10000002;               // none
inline constexpr uint32_t RegisterCodecs = 0x10000003;     // HostObject list
inline constexpr uint32_t RegisterContainers = 0x10000004; // HostObject list
inline constexpr uint32_t GetInfo = 0x10000005;            // HostObject collection
// Object messages: void* object first, then the message's own arguments.
inline constexpr uint32_t CodecInit = 0x10010001;          // HostObject collection
inline constexpr uint32_t CodecOpen = 0x10010002;          // HostObject job
inline constexpr uint32_t CodecFlush = 0x10010003;         // none
inline constexpr uint32_t CodecSetCallback = 0x10010004;   // HostObject callback
inline constexpr uint32_t CodecEncode = 0x10010005;        // HostObject frame buffer
inline constexpr uint32_t CodecIsKeyFrameOnly = 0x10010006; // uint32_t value, bool* out
inline constexpr uint32_t CodecNeedsFlush = 0x10010007;    // bool* out
inline constexpr uint32_t ContainerInit = 0x10020001;      // HostObject collection
inline constexpr uint32_t ContainerOpen = 0x10020002;      // HostObject collection
inline constexpr uint32_t ContainerAddTrack = 0x100200A1;  // HostObject track, HostObject codec, void** out
inline constexpr uint32_t ContainerFinalize = 0x100200F1;  // none
inline constexpr uint32_t TrackWrite = 0x10021001;         // HostObject buffer
}

// Property types; the count is the element count (bytes for text).
namespace PropType {
inline constexpr uint32_t UInt8 = 2;
inline constexpr uint32_t Int32 = 6;
inline constexpr uint32_t Int64 = 7;
inline constexpr uint32_t Text = 10;
}

// Answers of the plug-in.
namespace Result {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t Failed = -1;
inline constexpr int32_t HostTooOld = -2;
inline constexpr int32_t MissingArgument = -3;
inline constexpr int32_t NoHostObject = -4;
inline constexpr int32_t UnknownCodec = -5;
inline constexpr int32_t MissingFrameInfo = -6;
inline constexpr int32_t Unsupported = -7;
inline constexpr int32_t NoCallback = -8;
}

inline constexpr int32_t kHostOk = 0; // errNone

} // namespace resolve

ZL_RESOLVE_EXPORT int32_t pluginInit(const resolve::HostInfo* host, resolve::PluginInfo* plugin);
