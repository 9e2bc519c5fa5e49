#pragma once
// The codecs the driver presents, one per compressed format plus the generic
// decoder, each opened by its own FourCC.
#include <cstdint>
#include <vector>

#include "engine/Settings.h"

namespace vfw {

using zl::EncodeState;

struct CodecVariant {
    int32_t id = 0; // compressed format written; 0 for the generic decoder
    uint32_t fourcc = 0;
    const char* shortName = "";
    const char* longName = "";
    EncodeState state;
};

// the default encode state of every variant
EncodeState DefaultEncodeState();
// the clamps of a state that comes from outside (registry, application, dialog)
void ClampEncodeState(EncodeState& s);

std::vector<CodecVariant> BuildCodecVariants();
// the first variant of the list with that FourCC, or null
const CodecVariant* FindVariant(const std::vector<CodecVariant>& list, uint32_t fourcc);
// each of the four bytes upper-cased (ASCII)
uint32_t UpperFourCC(uint32_t fourcc);

} // namespace vfw
