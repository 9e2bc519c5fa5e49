#include "coding/HuffCoder.h"

#include <algorithm>
#include <cstring>

namespace zl {

HuffCoder::~HuffCoder() = default;

bool HuffCoder::BuildFromFrequencies(int32_t n, const uint64_t* counts, bool encoderOnly)
{
    if (n != int32_t(alphabetSize) || counts == nullptr)
        return false;
    codeLengths.resize(size_t(n));
    BuildCodeLengths(uint32_t(n), counts, maxCodeLength, codeLengths);
    return InitTables(n, codeLengths.data(), encoderOnly);
}

std::unique_ptr<HuffCoder> CreateHuffCoder(int32_t bitDepth)
{
    switch (bitDepth) {
    case 8:
        return std::make_unique<HuffCoder8>();
    case 10:
        return std::make_unique<HuffCoder10>();
    case 12:
        return std::make_unique<HuffCoder12>();
    case 14:
        return std::make_unique<HuffCoder14>();
    default:
        return nullptr;
    }
}

namespace {

// Tops the reader's window up to at least 57 valid bits. u counts the
// consumed (free) bits at the bottom of W; past end the window fills with
// zero bits and nothing beyond end is read.
[[gnu::noinline]] void RefillTail(uint64_t& W, uint64_t& u, const uint8_t*& cur, const uint8_t* end)
{
    if (u < 8)
        return;
    uint64_t shift = u - 8;
    for (uint64_t k = u >> 3; k != 0; --k, shift -= 8) {
        if (cur < end)
            W |= uint64_t(*cur++) << shift;
    }
    u &= 7;
}

[[gnu::always_inline]] inline void Refill(uint64_t& W, uint64_t& u, const uint8_t*& cur, const uint8_t* end)
{
    if (end - cur >= 8) {
        const uint64_t word = LoadBE64(cur);
        W |= u != 0 ? word >> (64 - u) : 0;
        cur += u >> 3;
        u &= 7;
    } else {
        RefillTail(W, u, cur, end);
    }
}

// One decode cycle: a refill, then a fixed number of lookups, each storing a
// whole entry's symbols at o and advancing o by its count.
template <typename Symbol, uint32_t MaxCodeLength, uint32_t LookupBits, uint32_t Lookups, bool HasLong,
          typename Entry>
[[gnu::always_inline]] inline void DecodeCycle(uint64_t& W, uint64_t& u, const uint8_t*& cur, const uint8_t* end,
                                               const Entry* lut, const HuffLongCode* lct, Symbol*& o)
{
    Refill(W, u, cur, end);
    for (uint32_t k = 0; k < Lookups; ++k) {
        const Entry e = lut[W >> (64 - LookupBits)];
        if constexpr (HasLong) {
            if (e.bits == 255) [[unlikely]] {
                const HuffLongCode lc = lct[W >> (64 - MaxCodeLength)];
                const Symbol sym = Symbol(lc.symbol);
                std::memcpy(o, &sym, sizeof(Symbol));
                o += 1;
                W <<= lc.length;
                u += lc.length;
                continue;
            }
        }
        const auto symbols = e.symbols;
        std::memcpy(o, &symbols, sizeof(symbols));
        o += e.count;
        W <<= e.bits;
        u += e.bits;
    }
}

} // namespace

#define ZL_HUFF_TEMPLATE \
    template <typename Symbol, typename CodeWord, uint32_t SymbolBits, uint32_t MaxCodeLength, uint32_t LookupBits>
#define ZL_HUFF_CLASS HuffCoderT<Symbol, CodeWord, SymbolBits, MaxCodeLength, LookupBits>

// ---------------------------------------------------------------------------
// Tables

ZL_HUFF_TEMPLATE
bool ZL_HUFF_CLASS::InitTables(int32_t n, const int32_t* lengths, bool encoderOnly)
{
    if (n != int32_t(kAlphabet) || lengths == nullptr)
        return false;
    std::vector<HuffCodeListEntry> list;
    if (!AssignCanonicalCodes(kAlphabet, lengths, MaxCodeLength, list))
        return false;
    // stored lengths are outside input: the decoder takes complete codes only
    if (!encoderOnly && !IsCompleteCode(kAlphabet, lengths, MaxCodeLength))
        return false;

    codeTable.resize(kAlphabet);
    for (const HuffCodeListEntry& e : list)
        codeTable[size_t(e.symbol)] = {uint16_t(e.code), uint16_t(e.length)};

    if constexpr (SymbolBits == 8) {
        if (pairEncoding) {
            pairTable.resize(size_t(kAlphabet) * kAlphabet);
            for (uint32_t s = 0; s < kAlphabet; ++s) {
                const HuffSymbolCode cs = codeTable[s];
                HuffPairCode* row = pairTable.data() + (size_t(s) << SymbolBits);
                for (uint32_t f = 0; f < kAlphabet; ++f) {
                    const HuffSymbolCode cf = codeTable[f];
                    row[f] = {(uint32_t(cf.code) << cs.length) | cs.code, uint32_t(cf.length) + cs.length};
                }
            }
        }
    }

    if (!encoderOnly)
        BuildDecodeTables(list);
    return true;
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::BuildDecodeTables(const std::vector<HuffCodeListEntry>& list)
{
    lookupTable.resize(kLookupSize + 1);
    std::fill(lookupTable.begin(), lookupTable.end(), LookupEntry{});

    // firstFit[r]: the first list entry (longest first) whose code has at
    // most r bits
    uint32_t firstFit[LookupBits + 1];
    for (uint32_t r = 0, i = uint32_t(list.size()); r <= LookupBits; ++r) {
        while (i > 0 && list[i - 1].length <= r)
            --i;
        firstFit[r] = i;
    }
    FillLookup(0, 0, 0, 0, list, firstFit, 0, 4);

    LookupEntry* lut = lookupTable.data();
    if (lut[0].bits == 0)
        lut[0] = LookupEntry{0, kEscapeBits, 0};
    for (uint32_t k = 1; k < kLookupSize; ++k) {
        if (lut[k].bits == 0)
            lut[k] = lut[k - 1];
    }

    if constexpr (kLongCodeSize != 0) {
        longCodeTable.resize(kLongCodeSize);
        longCodeTable[0].length = 0;
        for (const HuffCodeListEntry& e : list) {
            if (e.length <= LookupBits)
                break;
            const uint32_t shift = MaxCodeLength - e.length;
            const uint32_t lo = e.code << shift;
            const uint32_t hi = std::min((e.code + 1) << shift, kLongCodeSize);
            for (uint32_t k = lo; k < hi; ++k)
                longCodeTable[k] = {uint16_t(e.symbol), uint16_t(e.length)};
        }
    }
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::FillLookup(uint64_t symbols, uint32_t bits, uint32_t count, uint32_t prefixCode,
                               const std::vector<HuffCodeListEntry>& list, const uint32_t* firstFit,
                               uint32_t depth, uint32_t maxDepth)
{
    constexpr uint32_t kCapacity = 4;
    constexpr uint32_t kSymbolShift = 8 * sizeof(Symbol);
    if (count == kCapacity || bits == LookupBits || depth >= maxDepth)
        return;
    LookupEntry* lut = lookupTable.data();
    const uint32_t room = LookupBits - bits;
    for (uint32_t i = uint32_t(list.size()); i-- > firstFit[room];) {
        const HuffCodeListEntry& e = list[i];
        const uint32_t combined = (prefixCode << e.length) | e.code;
        const uint32_t total = bits + e.length;
        const uint64_t withSymbol = symbols | (uint64_t(uint32_t(e.symbol)) << (count * kSymbolShift));

        LookupEntry entry{};
        entry.symbols = decltype(entry.symbols)(withSymbol);
        entry.bits = decltype(entry.bits)(total);
        entry.count = decltype(entry.count)(count + 1);
        lut[combined << (LookupBits - total)] = entry;

        // the window after this code's range, if no other code claims it,
        // holds only the prefix (or escapes when there is no prefix)
        LookupEntry& marker = lut[(combined + 1) << (LookupBits - total)];
        if (marker.bits == 0) {
            LookupEntry own{};
            own.symbols = decltype(own.symbols)(symbols);
            own.bits = decltype(own.bits)(bits == 0 ? kEscapeBits : bits);
            own.count = decltype(own.count)(count);
            marker = own;
        }

        if (count + 1 < kCapacity && depth + 1 < maxDepth && total < LookupBits)
            FillLookup(withSymbol, total, count + 1, combined, list, firstFit, depth + 1, maxDepth);
    }
}

// ---------------------------------------------------------------------------
// Encoding

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::Encode(BitWriter& writer, const void* symbols, uint32_t count) const
{
    if constexpr (SymbolBits == 8) {
        if (pairEncoding) {
            EncodePairs(writer, symbols, count);
            return;
        }
    }
    EncodePlain(writer, static_cast<const Symbol*>(symbols), count);
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::EncodePlain(BitWriter& writer, const Symbol* s, uint32_t count) const
{
    constexpr uint32_t kMask = kAlphabet - 1;
    constexpr uint32_t kHalf = kBatch / 2;
    const HuffSymbolCode* ct = codeTable.data();
    uint64_t acc = writer.accumulator;
    uint64_t f = writer.freeBits;
    uint8_t* cur = writer.current;

    uint32_t i = 0;
    for (; count - i >= kBatch; i += kBatch) {
        HuffSymbolCode c[kBatch];
        uint32_t first = 0, second = 0;
        for (uint32_t k = 0; k < kHalf; ++k) {
            c[k] = ct[s[i + k] & kMask];
            first += c[k].length;
        }
        for (uint32_t k = kHalf; k < kBatch; ++k) {
            c[k] = ct[s[i + k] & kMask];
            second += c[k].length;
        }
        if (first + second <= f) {
            for (uint32_t k = 0; k < kBatch; ++k)
                acc = (acc << c[k].length) | c[k].code;
            f -= first + second;
            BitStoreWord(acc, f, cur);
        } else {
            for (uint32_t k = 0; k < kHalf; ++k)
                acc = (acc << c[k].length) | c[k].code;
            f -= first;
            BitStoreWord(acc, f, cur);
            for (uint32_t k = kHalf; k < kBatch; ++k)
                acc = (acc << c[k].length) | c[k].code;
            f -= second;
            BitStoreWord(acc, f, cur);
        }
    }
    for (; i < count; ++i) {
        const HuffSymbolCode c = ct[s[i] & kMask];
        acc = (acc << c.length) | c.code;
        f -= c.length;
        BitStoreWord(acc, f, cur);
    }

    writer.accumulator = acc;
    writer.freeBits = f;
    writer.current = cur;
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::EncodePairs(BitWriter& writer, const void* symbols, uint32_t count) const
{
    if constexpr (SymbolBits != 8) {
        EncodePlain(writer, static_cast<const Symbol*>(symbols), count);
    } else {
        if (pairTable.size() != size_t(kAlphabet) * kAlphabet) {
            EncodePlain(writer, static_cast<const Symbol*>(symbols), count);
            return;
        }
        const uint8_t* s = static_cast<const uint8_t*>(symbols);
        const HuffPairCode* pt = pairTable.data();
        const HuffSymbolCode* ct = codeTable.data();
        uint64_t acc = writer.accumulator;
        uint64_t f = writer.freeBits;
        uint8_t* cur = writer.current;

        uint32_t i = 0;
        for (; count - i >= 8; i += 8) {
            const HuffPairCode a = pt[s[i] | uint32_t(s[i + 1]) << 8];
            const HuffPairCode b = pt[s[i + 2] | uint32_t(s[i + 3]) << 8];
            const HuffPairCode c = pt[s[i + 4] | uint32_t(s[i + 5]) << 8];
            const HuffPairCode d = pt[s[i + 6] | uint32_t(s[i + 7]) << 8];
            const uint32_t first = a.length + b.length;
            const uint32_t second = c.length + d.length;
            if (first + second <= f) {
                acc = (acc << a.length) | a.code;
                acc = (acc << b.length) | b.code;
                acc = (acc << c.length) | c.code;
                acc = (acc << d.length) | d.code;
                f -= first + second;
                BitStoreWord(acc, f, cur);
            } else {
                acc = (acc << a.length) | a.code;
                acc = (acc << b.length) | b.code;
                f -= first;
                BitStoreWord(acc, f, cur);
                acc = (acc << c.length) | c.code;
                acc = (acc << d.length) | d.code;
                f -= second;
                BitStoreWord(acc, f, cur);
            }
        }
        for (; i < count; ++i) {
            const HuffSymbolCode c = ct[s[i]];
            acc = (acc << c.length) | c.code;
            f -= c.length;
            BitStoreWord(acc, f, cur);
        }

        writer.accumulator = acc;
        writer.freeBits = f;
        writer.current = cur;
    }
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::WriteRaw(BitWriter& writer, const void* symbols, uint32_t count) const
{
    if constexpr (SymbolBits == 8) {
        if (count != 0)
            std::memcpy(writer.current, symbols, count);
        writer.current += count;
    } else {
        const Symbol* s = static_cast<const Symbol*>(symbols);
        uint64_t acc = writer.accumulator;
        uint64_t f = writer.freeBits;
        uint8_t* cur = writer.current;
        uint32_t i = 0;
        for (; count - i >= kRawFields; i += kRawFields) {
            for (uint32_t k = 0; k < kRawFields; ++k)
                acc = (acc << SymbolBits) | s[i + k];
            f -= kRawFields * SymbolBits;
            BitStoreWord(acc, f, cur);
        }
        if (i < count) {
            for (; i < count; ++i) {
                acc = (acc << SymbolBits) | s[i];
                f -= SymbolBits;
            }
            BitStoreWord(acc, f, cur);
        }
        writer.accumulator = acc;
        writer.freeBits = f;
        writer.current = cur;
    }
}

// ---------------------------------------------------------------------------
// Decoding

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::Decode(BitReader& reader, void* outPtr, uint32_t count) const
{
    Symbol* out = static_cast<Symbol*>(outPtr);

    // symbols decoded ahead by the previous call come first
    const uint64_t held = reader.carryCount - reader.carryPos;
    const uint32_t take = held < count ? uint32_t(held) : count;
    if (take != 0) {
        std::memcpy(out, reader.carry + reader.carryPos * sizeof(Symbol), size_t(take) * sizeof(Symbol));
        reader.carryPos += take;
        out += take;
        count -= take;
    }
    if (count == 0)
        return;

    const LookupEntry* lut = lookupTable.data();
    const HuffLongCode* lct = longCodeTable.data();
    uint64_t W = reader.accumulator;
    uint64_t u = reader.freeBits;
    const uint8_t* cur = reader.current;
    const uint8_t* const end = reader.end;

    auto cycle = [&](Symbol*& o) {
        DecodeCycle<Symbol, MaxCodeLength, LookupBits, kLookupsPerRefill, kLongCodeSize != 0>(W, u, cur, end, lut,
                                                                                             lct, o);
    };

    Symbol* const outEnd = out + count;
    while (size_t(outEnd - out) > kReserve)
        cycle(out);

    if (out != outEnd) {
        // the rest goes through the carry area, whose surplus stays held
        Symbol* const buffer = reinterpret_cast<Symbol*>(reader.carry);
        const size_t missing = size_t(outEnd - out);
        Symbol* p = buffer;
        while (size_t(p - buffer) < missing)
            cycle(p);
        std::memcpy(out, buffer, missing * sizeof(Symbol));
        reader.carryPos = missing;
        reader.carryCount = uint64_t(p - buffer);
    }

    reader.accumulator = W;
    reader.freeBits = u;
    reader.current = const_cast<uint8_t*>(cur);
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::ReadRaw(BitReader& reader, void* outPtr, uint32_t count) const
{
    if constexpr (SymbolBits == 8) {
        // never past the payload end: a short payload leaves zeros
        const size_t avail = size_t(reader.end - reader.current);
        const size_t copied = std::min<size_t>(count, avail);
        uint8_t* out = static_cast<uint8_t*>(outPtr);
        if (copied != 0)
            std::memcpy(out, reader.current, copied);
        if (copied < count)
            std::memset(out + copied, 0, count - copied);
        reader.current += copied;
    } else {
        Symbol* out = static_cast<Symbol*>(outPtr);
        uint64_t W = reader.accumulator;
        uint64_t u = reader.freeBits;
        const uint8_t* cur = reader.current;
        const uint8_t* const end = reader.end;
        uint32_t i = 0;
        for (; count - i >= kRawFields; i += kRawFields) {
            Refill(W, u, cur, end);
            for (uint32_t k = 0; k < kRawFields; ++k) {
                out[i + k] = Symbol(W >> (64 - SymbolBits));
                W <<= SymbolBits;
            }
            u += kRawFields * SymbolBits;
        }
        if (i < count) {
            Refill(W, u, cur, end);
            for (; i < count; ++i) {
                out[i] = Symbol(W >> (64 - SymbolBits));
                W <<= SymbolBits;
                u += SymbolBits;
            }
        }
        reader.accumulator = W;
        reader.freeBits = u;
        reader.current = const_cast<uint8_t*>(cur);
    }
}

#undef ZL_HUFF_CLASS
#undef ZL_HUFF_TEMPLATE

template class HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;
template class HuffCoderT<unsigned short, unsigned int, 10u, 14u, 11u>;
template class HuffCoderT<unsigned short, unsigned int, 12u, 16u, 12u>;
template class HuffCoderT<unsigned short, unsigned int, 14u, 18u, 12u>;

} // namespace zl
