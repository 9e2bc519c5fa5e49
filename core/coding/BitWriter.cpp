/*
 * Sets up a bit stream over the caller's buffer and finishes it.
 */
#include "coding/BitWriter.h"

namespace zl {

void InitBitWriter(BitWriter& w, uint8_t* buffer, uint64_t capacity)
{
    w.accumulator = 0;
    w.freeBits = 64;
    w.current = buffer;
    w.start = buffer;
    w.end = buffer + capacity;
    w.carryPos = 0;
    w.carryCount = 0;
}

int64_t FlushBitWriter(BitWriter& w)
{
    if (w.freeBits < 64) {
        // Rounding down counts a partial byte as whole: 13 pending bits leave 51 free, rounded 48,
        // so 2 bytes.
        const uint64_t rounded = w.freeBits & ~uint64_t(7);
        StoreBE64(w.current, w.accumulator << w.freeBits);
        w.current += (64 - rounded) >> 3;
    }
    w.accumulator = 0;
    w.freeBits = 64;
    return int64_t(w.current - w.start);
}

} // namespace zl
