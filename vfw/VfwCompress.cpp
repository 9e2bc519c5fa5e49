// The compression messages of an instance.
#include "VfwCodecInstance.h"

namespace vfw {

Lresult VfwCodecInstance::CompressQuery(const BitmapInfoHeader*, const BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::CompressGetFormat(const BitmapInfoHeader*, BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::CompressGetSize(const BitmapInfoHeader*, const BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::CompressBegin(const BitmapInfoHeader*, const BitmapInfoHeader*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::Compress(IcCompress*) { return kIcerrBadFormat; }
Lresult VfwCodecInstance::CompressEnd() {
    EndSession(false);
    return kIcerrOk;
}

} // namespace vfw
