#pragma once
// A codec instance for the driver's native tests: opened as the manager opens
// one, closed by the driver's own close message.
#include <cstdint>
#include <memory>

#include "VfwCodecInstance.h"

namespace vfw {

struct InstanceCloser {
    void operator()(VfwCodecInstance* p) const { Dispatch(p, kDrvClose, 0, 0); }
};
using Instance = std::unique_ptr<VfwCodecInstance, InstanceCloser>;

inline uint32_t Fcc(const char* s) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// null when the driver refuses; the open record's error field (12345 before
// the call) into *error
inline Instance OpenHandler(uint32_t type, uint32_t handler, Lresult* error = nullptr) {
    IcOpen o{};
    o.dwSize = sizeof o;
    o.fccType = type;
    o.fccHandler = handler;
    o.dwError = 12345;
    Instance i(OpenInstance(&o));
    if (error)
        *error = o.dwError;
    return i;
}
// the variant of that FourCC as a video codec
inline Instance Open(const char* fourcc) { return OpenHandler(kFccVidc, Fcc(fourcc)); }

// the answer to a message whose two parameters are pointers
inline Lresult Send(VfwCodecInstance* in, uint32_t msg, const void* p1, const void* p2) {
    return Dispatch(in, msg, reinterpret_cast<Lparam>(p1), reinterpret_cast<Lparam>(p2)).result;
}

// a bitmap header with room for the stream header behind it
struct CodedFormat {
    alignas(8) uint8_t bytes[128] = {};
    BitmapInfoHeader* h() { return reinterpret_cast<BitmapInfoHeader*>(bytes); }
    uint8_t* stream() { return bytes + 40; }
};

// a compress message's record over an input frame and an output buffer, with
// the answers' places (chunk id, flags) where given
inline IcCompress CompressRecord(BitmapInfoHeader* in, void* pixels, BitmapInfoHeader* out, void* coded,
                                 uint32_t* ckid = nullptr, uint32_t* flags = nullptr) {
    IcCompress ic{};
    ic.lpbiInput = in;
    ic.lpInput = pixels;
    ic.lpbiOutput = out;
    ic.lpOutput = coded;
    ic.lpckid = ckid;
    ic.lpdwFlags = flags;
    return ic;
}

} // namespace vfw
