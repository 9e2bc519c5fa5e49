#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zl {

// Bit stream record of one block payload. Bits go out most significant bit
// first; the writer keeps its pending bits right-aligned in a 64-bit
// accumulator and stores whole big-endian 64-bit words, advancing `current`
// only over completed bytes. The same record, set up by InitBitWriter, is the
// reader of Decode/ReadRaw: then the accumulator is a left-aligned window,
// `freeBits` counts consumed bits (64 = nothing loaded) and the carry area
// holds symbols decoded ahead of a request.
//
// The accumulator is 64 bits wide on every target, 32-bit builds included.
struct BitWriter {
    uint64_t accumulator;
    uint64_t freeBits;
    uint8_t* current;
    uint8_t* start;
    uint8_t* end;
    uint64_t carryPos;
    uint64_t carryCount;
    alignas(8) uint8_t carry[144];
};

// The reader is the same record.
using BitReader = BitWriter;

void InitBitWriter(BitWriter& w, uint8_t* buffer, uint64_t capacity);

// Stores the pending bits (the last byte filled up with zero bits), empties
// the accumulator and returns the payload size, current - start. Writes up to
// 8 bytes at current.
int64_t FlushBitWriter(BitWriter& w);

inline uint64_t LoadBE64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBE64(uint8_t* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Appends the low n bits of code (1 <= n <= 32, code < 2^n). The caller keeps
// the pending bits within 64 by storing in time.
inline void BitAppend(BitWriter& w, uint64_t code, uint32_t n)
{
    w.accumulator = (w.accumulator << n) | code;
    w.freeBits -= n;
}

// Writes the pending bits at current as one 8-byte word and advances over
// the completed bytes; at most 7 bits stay pending.
inline void BitStoreWord(uint64_t acc, uint64_t& freeBits, uint8_t*& current)
{
    StoreBE64(current, acc << freeBits); // freeBits < 64: something is pending
    const uint64_t bytes = (64 - freeBits) >> 3;
    current += bytes;
    freeBits += bytes << 3;
}

inline void BitStore(BitWriter& w)
{
    if (w.freeBits < 64)
        BitStoreWord(w.accumulator, w.freeBits, w.current);
}

} // namespace zl
