// The decompression messages of an instance.
#include "VfwCodecInstance.h"

namespace vfw {

Lresult VfwCodecInstance::DecompressQuery(const BitmapInfoHeader*, const BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::DecompressGetFormat(const BitmapInfoHeader*, BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::DecompressBegin(const BitmapInfoHeader*, const BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::Decompress(IcDecompress*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::DecompressEnd() {
    EndSession(true);
    return kIcerrOk;
}

} // namespace vfw
