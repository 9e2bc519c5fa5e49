#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "coding/BitWriter.h"
#include "coding/HuffCode.h"

namespace zl {

// Per-symbol code: the low `length` bits of `code`, sent most significant
// bit first.
struct HuffSymbolCode {
    uint16_t code;
    uint16_t length;
};

// Two codes joined, first symbol in the high bits (8-bit coder only).
struct HuffPairCode {
    uint32_t code;
    uint32_t length;
};

// Decode entry for codes longer than the first lookup.
struct HuffLongCode {
    uint16_t symbol;
    uint16_t length;
};

// First-lookup entry: the up to four symbols whose whole codes begin the
// window (first symbol in the lowest byte or word), their total bits and
// their count. bits 255 / count 0 is the escape entry: the window begins
// with a code longer than the lookup.
struct HuffLookupEntry8 {
    uint32_t symbols;
    uint16_t bits;
    uint16_t count;
};

#pragma pack(push, 1)
struct HuffLookupEntry16 {
    uint64_t symbols;
    uint8_t bits;
    uint8_t count;
};
#pragma pack(pop)

static_assert(sizeof(HuffLookupEntry8) == 8);
static_assert(sizeof(HuffLookupEntry16) == 10);

// One plane's Huffman coder. The tables are built once per frame
// (BuildFromFrequencies when compressing, InitTables from the frame's stored
// lengths when decompressing) and are only read while blocks are coded, so
// any number of threads may code blocks with one coder at once, each with its
// own BitWriter.
//
// Errors: InitTables is the only check. It refuses (returns false, leaving
// every table as it was) an alphabet size other than the coder's, and any
// length set that has a length of 0 or above maxCodeLength or that over-fills
// the code space; a decoding build (encoderOnly false) also refuses a set
// that does not fill the code space exactly. The engine reports a refused
// set as a corrupt frame (CORRUPT_FRAME at the C interface).
// Decode and ReadRaw report nothing: once the tables are accepted every bit
// pattern decodes to valid symbols, and a truncated or damaged payload
// decodes as though followed by zero bits, to wrong but in-range samples.
// They never read outside [start, end) of the reader and always write
// exactly count symbols.
class HuffCoder;

// One payload of a multi-stream decode.
struct DecodeJob {
    const HuffCoder* coder;
    BitReader* reader;
    void* out;
    uint32_t count;
};

class HuffCoder {
public:
    virtual ~HuffCoder();

    // Appends the codes of count symbols (bytes for the 8-bit coder, 16-bit
    // words below 2^symbolBits otherwise). Does not flush; up to 7 bits stay
    // pending for FlushBitWriter. Needs room for count * maxCodeLength bits
    // plus 8 bytes at the writer's current position.
    virtual void Encode(BitWriter& writer, const void* symbols, uint32_t count) const = 0;
    // Writes the next count symbols of the payload to out. Symbols decoded
    // ahead of the request stay in the reader for the next call on it, so a
    // block may be read in any chunking. Needs a decoding build.
    virtual void Decode(BitReader& reader, void* out, uint32_t count) const = 0;
    // Independent payloads decoded three at a time in one interleaved loop
    // (their dependency chains overlap), the next job taking the place of
    // one that ends; each gets the symbols and reader state that Decode on it
    // gives. Jobs of another symbol depth, readers holding symbols and jobs
    // past the sixteenth are decoded on their own.
    virtual void DecodeJobs(const DecodeJob* jobs, int32_t count) const = 0;
    // Raw payload: bytes at 8 bits (writer at a byte boundary with nothing
    // pending, as right after InitBitWriter), symbolBits-bit fields otherwise.
    virtual void WriteRaw(BitWriter& writer, const void* symbols, uint32_t count) const = 0;
    // Reads count raw symbols; missing payload bytes read as zero.
    virtual void ReadRaw(BitReader& reader, void* out, uint32_t count) const = 0;
    virtual bool InitTables(int32_t n, const int32_t* lengths, bool encoderOnly) = 0;
    // Fills pair-table rows [first, first + count) of an 8-bit encoding
    // build from its code table; nothing for the other coders.
    virtual void BuildPairRows(uint32_t first, uint32_t count) = 0;
    // The pair-table path of the 8-bit Encode; the same bits as Encode. The
    // other coders (and an 8-bit coder without a pair table) code plainly.
    virtual void EncodePairs(BitWriter& writer, const void* symbols, uint32_t count) const = 0;

    // Histogram in, codeLengths and encoding tables (or all tables) out.
    bool BuildFromFrequencies(int32_t n, const uint64_t* counts, bool encoderOnly);

    int32_t symbolSize;
    int32_t symbolBits;
    int32_t maxCodeLength;
    int32_t lookupBits;
    uint32_t alphabetSize;
    bool pairEncoding = false;
    // InitTables sizes the pair table but leaves its rows to BuildPairRows,
    // so that several threads can fill one table
    bool deferPairRows = false;
    std::vector<int32_t> codeLengths;
    std::vector<HuffSymbolCode> codeTable;
    std::vector<HuffPairCode> pairTable;

protected:
    // working storage of the table builds, kept from frame to frame
    CodeLengthScratch lengthScratch_;
    std::vector<HuffCodeListEntry> codeList_;

    HuffCoder(int32_t size, int32_t bits, int32_t maxLength, int32_t lookup)
        : symbolSize(size), symbolBits(bits), maxCodeLength(maxLength), lookupBits(lookup),
          alphabetSize(uint32_t(1) << bits)
    {
    }
};

template <typename Symbol, typename CodeWord, uint32_t SymbolBits, uint32_t MaxCodeLength, uint32_t LookupBits>
class HuffCoderT : public HuffCoder {
public:
    using LookupEntry = std::conditional_t<sizeof(Symbol) == 1, HuffLookupEntry8, HuffLookupEntry16>;
    static constexpr uint32_t kAlphabet = uint32_t(1) << SymbolBits;
    static constexpr uint32_t kLookupSize = uint32_t(1) << LookupBits;
    static constexpr uint32_t kLongCodeSize =
        LookupBits < MaxCodeLength ? uint32_t(1) << (MaxCodeLength + SymbolBits - LookupBits - 1) : 0;
    // lookups per refill, symbols kept back from a direct decode into out
    static constexpr uint32_t kLookupsPerRefill = SymbolBits <= 10 ? 4 : 3;
    static constexpr uint32_t kReserve = SymbolBits == 8 ? 16 : SymbolBits == 10 ? 32 : 24;
    // the most symbols one cycle advances by (four per lookup)
    static constexpr uint32_t kPerCycle = 4 * kLookupsPerRefill;
    // cycles that run directly into out before room drops to the reserve
    static constexpr size_t CyclesBeforeReserve(size_t room) {
        return room > kReserve ? (room - kReserve - 1) / kPerCycle + 1 : 0;
    }
    // codes per encode step, raw fields per store or refill
    static constexpr uint32_t kBatch = SymbolBits <= 10 ? 8 : 6;
    static constexpr uint32_t kRawFields = SymbolBits == 10 ? 5 : 4;
    static constexpr uint8_t kEscapeBits = 255;

    static_assert(kLookupsPerRefill * MaxCodeLength <= 57, "a refill must cover one cycle");
    static_assert(kBatch / 2 * MaxCodeLength <= 57, "half a step must fit after a store");

    HuffCoderT() : HuffCoder(int32_t(sizeof(Symbol)), SymbolBits, MaxCodeLength, LookupBits) {}

    void Encode(BitWriter& writer, const void* symbols, uint32_t count) const override;
    void Decode(BitReader& reader, void* out, uint32_t count) const override;
    void DecodeJobs(const DecodeJob* jobs, int32_t count) const override;
    void WriteRaw(BitWriter& writer, const void* symbols, uint32_t count) const override;
    void ReadRaw(BitReader& reader, void* out, uint32_t count) const override;
    bool InitTables(int32_t n, const int32_t* lengths, bool encoderOnly) override;
    void BuildPairRows(uint32_t first, uint32_t count) override;
    void EncodePairs(BitWriter& writer, const void* symbols, uint32_t count) const override;

    std::vector<HuffLongCode> longCodeTable;
    std::vector<LookupEntry> lookupTable;

private:
    struct Stream;
    template <int N>
    void DecodeSlots(Stream* streams, const DecodeJob* const* queue, int32_t queued) const;
    void EncodePlain(BitWriter& writer, const Symbol* symbols, uint32_t count) const;
    void BuildDecodeTables(const std::vector<HuffCodeListEntry>& list);
    void FillLookup(uint64_t symbols, uint32_t bits, uint32_t count, uint32_t prefixCode,
                    const std::vector<HuffCodeListEntry>& list, const uint32_t* firstFit, uint32_t depth,
                    uint32_t maxDepth);
};

using HuffCoderT8 = HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;
using HuffCoderT10 = HuffCoderT<unsigned short, unsigned int, 10u, 14u, 11u>;
using HuffCoderT12 = HuffCoderT<unsigned short, unsigned int, 12u, 16u, 12u>;
using HuffCoderT14 = HuffCoderT<unsigned short, unsigned int, 14u, 18u, 12u>;

extern template class HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;
extern template class HuffCoderT<unsigned short, unsigned int, 10u, 14u, 11u>;
extern template class HuffCoderT<unsigned short, unsigned int, 12u, 16u, 12u>;
extern template class HuffCoderT<unsigned short, unsigned int, 14u, 18u, 12u>;

// One class per bit depth, so that a coder's depth shows in its type.
class HuffCoder8 final : public HuffCoderT8 {
public:
    HuffCoder8() { pairEncoding = true; }
};

class HuffCoder10 final : public HuffCoderT10 {};
class HuffCoder12 final : public HuffCoderT12 {};
class HuffCoder14 final : public HuffCoderT14 {};

// The coder for a plane bit depth of 8, 10, 12 or 14; null for any other.
std::unique_ptr<HuffCoder> CreateHuffCoder(int32_t bitDepth);

} // namespace zl
