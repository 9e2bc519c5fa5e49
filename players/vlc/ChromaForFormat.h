// Compressed format of a stream -> VLC chroma of its pictures and the core
// output format they are decoded into.
#pragma once

#include <cstdint>

namespace zlvlc {

constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

struct ChromaRow {
    int32_t compressed;
    uint32_t chroma;
    int32_t output;
};

// generation: 30, 22 or 21; null when the stream is refused there
const ChromaRow* ChromaForFormat(int32_t compressed, int generation);

// codec FourCCs a stream may carry: "ZPLN" and the 17 format FourCCs
bool IsAcceptedCodec(uint32_t fourcc);

} // namespace zlvlc
