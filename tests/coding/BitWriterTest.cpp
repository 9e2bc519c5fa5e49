/*
 * Checks the bit writer's output byte by byte, against hand-computed payloads and against a simple
 * reference writer. Codes gather in a 64-bit accumulator through BitAppend, BitStore moves them to
 * the buffer when space runs short, and FlushBitWriter writes out the rest and returns the payload
 * size in bytes. An append must fit in freeBits, so callers store first when it would not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "coding/BitWriter.h"
#include "coding/HuffTestUtil.h"

namespace {

using Codes = std::vector<std::pair<uint32_t, uint32_t>>; // {code, length}

// Appends the codes with a store whenever the next one would not fit, then
// flushes.
std::vector<uint8_t> WriteCodes(const Codes& codes, int64_t& size)
{
    // Four bytes per code hold lengths up to 32, with 16 bytes to spare. The 0xEE fill makes a
    // byte that was counted but not written show up in the comparison.
    std::vector<uint8_t> buffer(codes.size() * 4 + 16, 0xEE);
    zl::BitWriter w;
    zl::InitBitWriter(w, buffer.data(), buffer.size());
    for (auto [code, length] : codes) {
        // A code that exactly fills the accumulator is still appended, so two 32-bit codes reach
        // the flush without a store.
        if (length > w.freeBits)
            zl::BitStore(w);
        zl::BitAppend(w, code, length);
    }
    size = zl::FlushBitWriter(w);
    buffer.resize(size_t(size));
    return buffer;
}

TEST(BitWriter, FlushGivesTheAppendedBitsMsbFirst)
{
    struct Case {
        const char* name;
        Codes codes;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one bit", {{1, 1}}, {0x80}},
        {"101 then 0000011", {{0b101, 3}, {0b0000011, 7}}, {0xA0, 0xC0}},
        {"16 bits, no padding byte", {{0xBEEF, 16}}, {0xBE, 0xEF}},
        {"byte boundary then 3 bits", {{0xFF, 8}, {0b011, 3}}, {0xFF, 0x60}},
        {"full 64 bits", {{0x01234567, 32}, {0x89ABCDEF, 32}}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
    };
    for (const Case& c : cases) {
        int64_t size = -1;
        EXPECT_EQ(WriteCodes(c.codes, size), c.bytes) << c.name;
        EXPECT_EQ(size, int64_t(c.bytes.size())) << c.name;
    }
}

TEST(BitWriter, PartialByteIsRewrittenByTheNextStore)
{
    uint8_t buffer[32];
    std::memset(buffer, 0xEE, sizeof buffer);
    zl::BitWriter w;
    zl::InitBitWriter(w, buffer, sizeof buffer);
    // Of the 11 bits one whole byte counts as stored and 3 stay pending, hence current at buffer +
    // 1 and freeBits at 61.
    zl::BitAppend(w, 0x7FF, 11); // 11111111 111
    zl::BitStore(w);
    EXPECT_EQ(w.current, buffer + 1);
    EXPECT_EQ(w.freeBits, 64u - 3);
    zl::BitAppend(w, 0b00001, 5); // completes the byte: 111 00001
    zl::BitStore(w);
    zl::BitAppend(w, 0b1, 1);
    EXPECT_EQ(zl::FlushBitWriter(w), 3);
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xE1);
    EXPECT_EQ(buffer[2], 0x80);

    // the record is empty again; a second flush writes nothing
    EXPECT_EQ(w.accumulator, 0u);
    EXPECT_EQ(w.freeBits, 64u);
    // A marker just past the payload, which a second flush must not overwrite.
    buffer[3] = 0x5A;
    EXPECT_EQ(zl::FlushBitWriter(w), 3);
    EXPECT_EQ(buffer[3], 0x5A);

    // re-initialising restarts the payload at the first byte
    zl::InitBitWriter(w, buffer, sizeof buffer);
    zl::BitAppend(w, 0b0110, 4);
    EXPECT_EQ(zl::FlushBitWriter(w), 1);
    EXPECT_EQ(buffer[0], 0x60);
}

TEST(BitWriter, RandomCodesMatchBitByBitWriter)
{
    zltest::Rng rng(7);
    for (int round = 0; round < 200; ++round) {
        Codes codes(rng.Below(300));
        hufftest::RefBitWriter ref;
        for (auto& [code, length] : codes) {
            length = 1 + rng.Below(24);
            // The mask clears bits above the length; lengths end at 24, so the shift stays in
            // range.
            code = uint32_t(rng.Next()) & ((1u << length) - 1);
            ref.Put(code, length);
        }
        int64_t size = -1;
        EXPECT_EQ(WriteCodes(codes, size), ref.Bytes()) << "round " << round;
    }
}

TEST(BitWriter, InitSetsUpTheReaderFields)
{
    uint8_t buffer[5];
    zl::BitWriter w;
    // Nonzero values beforehand prove that the init clears both fields.
    w.carryPos = w.carryCount = 99;
    zl::InitBitWriter(w, buffer, 5);
    EXPECT_EQ(w.accumulator, 0u);
    EXPECT_EQ(w.freeBits, 64u);
    EXPECT_EQ(w.current, buffer);
    EXPECT_EQ(w.start, buffer);
    EXPECT_EQ(w.end, buffer + 5);
    EXPECT_EQ(w.carryPos, 0u);
    EXPECT_EQ(w.carryCount, 0u);
    EXPECT_EQ(sizeof w.accumulator, 8u);
}

} // namespace
