/*
 * Turns codes and texts into forms fit for logs and fixed-size fields.
 */
#include "LogText.h"

#include <cstring>

namespace vfw {

std::string FourCCText(uint32_t fourcc) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x34363248 gives "H264", and 0 gives "[0][0][0][0]".
        const uint8_t c = uint8_t(fourcc >> (8 * i));
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (plain) {
            s += char(c);
        } else {
            s += '[';
            AppendInt(s, c);
            s += ']';
        }
    }
    return s;
}

void CopyText(char* out, size_t capacity, std::string_view text) {
    if (capacity == 0)
        return;
    // Capacity 8 takes at most 7 characters plus the terminator; capacity 0 would wrap here, hence
    // the early return.
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace vfw
