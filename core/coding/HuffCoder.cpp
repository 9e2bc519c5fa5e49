/*
 * Builds the tables of a canonical prefix code and uses them to write and read symbol runs.
 * InitTables must succeed before anything is coded: it fills the per-symbol codes, for an encoder
 * at 8 bits optionally a table of joined symbol pairs, and for a decoder the lookup tables.
 * Encoding collects codes in a 64-bit accumulator and stores whole bytes; decoding refills a
 * 64-bit window and looks up several symbols at once. Symbols decoded beyond a request wait in the
 * reader's carry area for the next call. DecodeJobs interleaves up to three independent streams
 * through the same decode cycle.
 */
#include "coding/HuffCoder.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace zl {

HuffCoder::~HuffCoder() = default;

bool HuffCoder::BuildFromFrequencies(int32_t n, const uint64_t* counts, bool encoderOnly)
{
    // The tables cover the whole alphabet, so a count array of another size is refused rather than
    // padded.
    if (n != int32_t(alphabetSize) || counts == nullptr)
        return false;
    codeLengths.resize(size_t(n));
    BuildCodeLengths(uint32_t(n), counts, maxCodeLength, codeLengths, lengthScratch_);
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
    // The first byte goes directly below the valid bits. With u = 20 the two bytes land at shifts
    // 12 and 4, and u becomes 4. At the end of the input u still drops as if bytes had arrived,
    // which is what supplies the zero bits.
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
        // Takes u bits but advances by whole bytes. With u = 20, 20 bits are merged and cur moves
        // by 2, so the low 4 bits already hold the start of the next byte; the next refill ORs the
        // same bits onto them, which changes nothing. A shift by 64 is undefined, hence the test
        // for u = 0.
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
    // The refill leaves at least 57 valid bits, and all lookups of the cycle live on them: Lookups
    // times the longest code must not exceed that.
    Refill(W, u, cur, end);
    for (uint32_t k = 0; k < Lookups; ++k) {
        const Entry e = lut[W >> (64 - LookupBits)];
        if constexpr (HasLong) {
            if (e.bits == 255) [[unlikely]] {
                // The code is longer than LookupBits, so the same window is looked up again with
                // MaxCodeLength bits. This path yields one symbol.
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
        // Stores the full entry even when count is smaller; the next store overwrites the surplus.
        // The output therefore needs room for a whole entry at o, which is why callers stop these
        // cycles short of the end of their buffer.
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
    std::vector<HuffCodeListEntry>& list = codeList_;
    // The code list is scratch that a failed build may leave half done; codeTable is not touched
    // until both checks have passed.
    if (!AssignCanonicalCodes(kAlphabet, lengths, MaxCodeLength, list))
        return false;
    // stored lengths are outside input: the decoder takes complete codes only
    if (!encoderOnly && !IsCompleteCode(kAlphabet, lengths, MaxCodeLength))
        return false;

    codeTable.resize(kAlphabet);
    // The counter behind the codes grows by one per symbol and is halved between lengths, so a
    // code's value stays below the alphabet size. Even an 18-bit code thus fits in 16 bits.
    for (const HuffCodeListEntry& e : list)
        codeTable[size_t(e.symbol)] = {uint16_t(e.code), uint16_t(e.length)};

    if constexpr (SymbolBits == 8) {
        // a decoding build leaves the pair table out (512 KiB per frame and
        // plane); its Encode takes the plain path, which writes the same bits
        if (pairEncoding && encoderOnly) {
            pairTable.resize(size_t(kAlphabet) * kAlphabet);
            // With deferPairRows the table has its full size but no rows for the new code yet.
            // EncodePairs looks at the size alone, so BuildPairRows must have covered all rows
            // before the first Encode.
            if (!deferPairRows)
                BuildPairRows(0, kAlphabet);
        } else {
            // An empty table sends EncodePairs to the plain path; pairs kept from an earlier code
            // would write wrong bits.
            pairTable.clear();
        }
    }

    if (!encoderOnly)
        BuildDecodeTables(list);
    return true;
}

// Fills rows first to first + count - 1, cut off at the alphabet size. It needs the codeTable of
// the current code and returns without a word when the tables are not sized. A row depends on
// codeTable alone, so the ranges can be filled in any order.
ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::BuildPairRows(uint32_t first, uint32_t count)
{
    if constexpr (SymbolBits == 8) {
        if (pairTable.size() != size_t(kAlphabet) * kAlphabet || codeTable.size() != kAlphabet)
            return;
        const uint32_t last = std::min(kAlphabet, first + count);
        // row s, entry f: code f shifted above code s, lengths summed
        alignas(16) uint32_t codes[kAlphabet], lengths[kAlphabet];
        for (uint32_t f = 0; f < kAlphabet; ++f) {
            codes[f] = codeTable[f].code;
            lengths[f] = codeTable[f].length;
        }
        for (uint32_t s = first; s < last; ++s) {
            // The row is the second symbol of the pair and the entry the first, matching LoadPair.
            // If f has code 01 and s has code 1, the entry is 011 with length 3.
            const HuffSymbolCode cs = codeTable[s];
            HuffPairCode* row = pairTable.data() + (size_t(s) << SymbolBits);
            const __m128i shift = _mm_cvtsi32_si128(int(cs.length));
            const __m128i low = _mm_set1_epi32(int(cs.code));
            const __m128i add = _mm_set1_epi32(int(cs.length));
            for (uint32_t f = 0; f < kAlphabet; f += 4) {
                const __m128i c = _mm_or_si128(
                    _mm_sll_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(codes + f)), shift), low);
                const __m128i l = _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(lengths + f)), add);
                // Interleaves four codes with four lengths into code and length pairs: the low
                // half gives entries f and f + 1, the high half f + 2 and f + 3. This relies on
                // HuffPairCode being two 32-bit fields, code first.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + f), _mm_unpacklo_epi32(c, l));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + f + 2), _mm_unpackhi_epi32(c, l));
            }
        }
    }
}

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::BuildDecodeTables(const std::vector<HuffCodeListEntry>& list)
{
    // One entry more than there are windows: the marker behind the all-ones code falls on index
    // kLookupSize. The fill resets bits to 0, which means "not written" to the steps below, also
    // when the table is built again.
    lookupTable.resize(kLookupSize + 1);
    std::fill(lookupTable.begin(), lookupTable.end(), LookupEntry{});

    // firstFit[r]: the first list entry (longest first) whose code has at
    // most r bits
    uint32_t firstFit[LookupBits + 1];
    // The list ends with the shortest codes, so i moves down as r grows. For lengths 2, 2, 1 this
    // gives 3 for r = 0 (nothing fits), 2 for r = 1 and 0 for r = 2.
    for (uint32_t r = 0, i = uint32_t(list.size()); r <= LookupBits; ++r) {
        while (i > 0 && list[i - 1].length <= r)
            --i;
        firstFit[r] = i;
    }
    FillLookup(0, 0, 0, 0, list, firstFit, 0, 4);

    LookupEntry* lut = lookupTable.data();
    // Long codes have the smallest values, so they occupy the lowest windows. If window 0 is still
    // empty, its code does not fit into LookupBits and must escape.
    if (lut[0].bits == 0)
        lut[0] = LookupEntry{0, kEscapeBits, 0};
    // FillLookup writes just the first window of each code's range; copying the nearest lower
    // entry upwards fills the rest. Window 0 has to be settled first.
    for (uint32_t k = 1; k < kLookupSize; ++k) {
        if (lut[k].bits == 0)
            lut[k] = lut[k - 1];
    }

    if constexpr (kLongCodeSize != 0) {
        longCodeTable.resize(kLongCodeSize);
        longCodeTable[0].length = 0;
        for (const HuffCodeListEntry& e : list) {
            // The list is sorted by falling length, so from here on every code fits the lookup
            // table.
            if (e.length <= LookupBits)
                break;
            // A code owns all windows that begin with it. With MaxCodeLength 18, code 5 of length
            // 16 has shift 2 and takes slots 20 to 23.
            const uint32_t shift = MaxCodeLength - e.length;
            const uint32_t lo = e.code << shift;
            const uint32_t hi = std::min((e.code + 1) << shift, kLongCodeSize);
            for (uint32_t k = lo; k < hi; ++k)
                longCodeTable[k] = {uint16_t(e.symbol), uint16_t(e.length)};
        }
    }
}

// Extends a prefix of count symbols and bits bits by each code that still fits into the lookup
// window, then calls itself on the longer prefix. Where the following code does not fit, the entry
// written for the shorter prefix stays in place, so a lookup returns as many whole symbols as were
// found.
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
    // Runs from the shortest code to the longest, which is from the highest value to the lowest.
    // The code above has thus written its window before the marker test looks at it.
    for (uint32_t i = uint32_t(list.size()); i-- > firstFit[room];) {
        const HuffCodeListEntry& e = list[i];
        const uint32_t combined = (prefixCode << e.length) | e.code;
        const uint32_t total = bits + e.length;
        // The first symbol takes the lowest lane, so that on a little-endian machine the decoder's
        // plain copy of the entry puts the symbols in stream order.
        const uint64_t withSymbol = symbols | (uint64_t(uint32_t(e.symbol)) << (count * kSymbolShift));

        LookupEntry entry{};
        entry.symbols = decltype(entry.symbols)(withSymbol);
        entry.bits = decltype(entry.bits)(total);
        entry.count = decltype(entry.count)(count + 1);
        // With LookupBits 12, the prefix 011 has total 3 and starts at window 3 << 9 = 1536; its
        // range ends at 2047 and the marker is window 2048.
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

namespace {

// Writer state in registers.
struct EncodeState {
    // Pending bits sit at the bottom of acc and f counts the free ones above them. Working on a
    // local copy matters because a store through a byte pointer could alias the writer's own
    // fields and force them to be reloaded each time.
    uint64_t acc;
    uint64_t f;
    uint8_t* cur;
    explicit EncodeState(const BitWriter& w) : acc(w.accumulator), f(w.freeBits), cur(w.current) {}
    void Save(BitWriter& w) const {
        w.accumulator = acc;
        w.freeBits = f;
        w.current = cur;
    }
    // the interface of the pair loop's state
    bool Fits(uint32_t bits) const { return bits <= f; }
    void Add(uint32_t bits) { f -= bits; }
    [[gnu::always_inline]] void Store() { BitStoreWord(acc, f, cur); }
};

// Codes kBatch symbols, storing once when they fit after the last store.
template <typename Symbol, uint32_t Batch, uint32_t Mask>
[[gnu::always_inline]] inline void PlainStep(EncodeState& e, const HuffSymbolCode* ct, const Symbol* s)
{
    constexpr uint32_t kHalf = Batch / 2;
    HuffSymbolCode c[Batch];
    uint32_t first = 0, second = 0;
    for (uint32_t k = 0; k < kHalf; ++k) {
        c[k] = ct[s[k] & Mask];
        first += c[k].length;
    }
    for (uint32_t k = kHalf; k < Batch; ++k) {
        c[k] = ct[s[k] & Mask];
        second += c[k].length;
    }
    // With 57 bits free, eight codes of 60 bits in total would not fit, so the halves are stored
    // separately. That path relies on a store leaving at most 7 bits pending: half a batch of
    // longest codes must fit into 57 bits.
    if (first + second <= e.f) {
        for (uint32_t k = 0; k < Batch; ++k)
            e.acc = (e.acc << c[k].length) | c[k].code;
        e.f -= first + second;
        BitStoreWord(e.acc, e.f, e.cur);
    } else {
        for (uint32_t k = 0; k < kHalf; ++k)
            e.acc = (e.acc << c[k].length) | c[k].code;
        e.f -= first;
        BitStoreWord(e.acc, e.f, e.cur);
        for (uint32_t k = kHalf; k < Batch; ++k)
            e.acc = (e.acc << c[k].length) | c[k].code;
        e.f -= second;
        BitStoreWord(e.acc, e.f, e.cur);
    }
}

inline uint32_t LoadPair(const uint8_t* s)
{
    // two symbols, the first in the low byte
    return uint32_t(s[0]) | uint32_t(s[1]) << 8;
}

// A pair loop state that counts the pending bits instead of the free ones:
// after a store only an add and a mask carry from one step to the next. It
// needs shifts that take their count in any register (BMI2); without them
// the loop runs out of registers and the free-bit count does better.
struct PendingBitsState {
    uint64_t acc;
    uint64_t used; // pending bits at the bottom of acc, 0..7 after a store
    uint8_t* cur;
    explicit PendingBitsState(const EncodeState& e) : acc(e.acc), used(64 - e.f), cur(e.cur) {}
    void Save(EncodeState& e) const {
        e.acc = acc;
        e.f = 64 - used;
        e.cur = cur;
    }
    bool Fits(uint32_t bits) const { return used + bits <= 64; }
    void Add(uint32_t bits) { used += bits; }
    // BitStoreWord on this state; used > 0
    [[gnu::always_inline]] void Store() {
        // With 20 bits pending the shift is 44, which brings them to the top of the word; cur then
        // moves by 2 bytes and 4 bits stay pending. Those 4 are written again by the next store,
        // so acc must keep them. The store touches 8 bytes at cur however few are used, and the
        // buffer needs that much room.
        StoreBE64(cur, acc << (64 - used));
        cur += used >> 3;
        used &= 7;
    }
};

#if defined(__BMI2__)
using PairLoopState = PendingBitsState;
#else
// Gives the free-bit state the same constructor and Save as PendingBitsState, so that EncodePairs
// has one loop for both.
struct PairLoopState : EncodeState {
    explicit PairLoopState(const EncodeState& e) : EncodeState(e) {}
    void Save(EncodeState& e) const { e = *this; }
};
#endif

// Codes eight bytes as four joined pairs.
template <typename State>
[[gnu::always_inline]] inline void PairStep(State& e, const HuffPairCode* pt, const uint8_t* s)
{
    const HuffPairCode a = pt[LoadPair(s)], b = pt[LoadPair(s + 2)], c = pt[LoadPair(s + 4)],
                       d = pt[LoadPair(s + 6)];
    const uint32_t second = c.length + d.length;
    const uint32_t total = a.length + b.length + second;
    // the codes joined off the accumulator's dependency chain, before the
    // test, so that only four values stay live across it
    const uint64_t ab = (uint64_t(a.code) << b.length) | b.code;
    const uint64_t cd = (uint64_t(c.code) << d.length) | d.code;
    // Total can reach 96 bits with 12-bit codes, and a shift of acc by 64 or more is undefined, so
    // the limit is tested apart from the free room.
    if (total < 64 && e.Fits(total)) [[likely]] {
        e.acc = (e.acc << total) | (ab << second) | cd;
        e.Add(total);
        e.Store();
    } else [[unlikely]] {
        // pair by pair, storing after every two pairs; the entries are read
        // again so that the common path keeps its values in registers
        for (int half = 0; half < 2; ++half) {
            const HuffPairCode x = pt[LoadPair(s + 4 * half)];
            const HuffPairCode y = pt[LoadPair(s + 4 * half + 2)];
            // Two pairs are at most 48 bits, which fits into the 57 or more bits free after a
            // store.
            e.acc = (e.acc << x.length) | x.code;
            e.acc = (e.acc << y.length) | y.code;
            e.Add(x.length + y.length);
            e.Store();
        }
    }
}

template <typename Symbol, uint32_t Mask>
inline void SingleSteps(EncodeState& e, const HuffSymbolCode* ct, const Symbol* s, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const HuffSymbolCode c = ct[s[i] & Mask];
        e.acc = (e.acc << c.length) | c.code;
        e.f -= c.length;
        BitStoreWord(e.acc, e.f, e.cur);
    }
}

} // namespace

ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::EncodePlain(BitWriter& writer, const Symbol* s, uint32_t count) const
{
    const HuffSymbolCode* ct = codeTable.data();
    EncodeState e(writer);
    uint32_t i = 0;
    // Comparing the remainder avoids the wrap that i + kBatch could have near the top of the
    // 32-bit range; i never passes count.
    for (; count - i >= kBatch; i += kBatch)
        PlainStep<Symbol, kBatch, kAlphabet - 1>(e, ct, s + i);
    SingleSteps<Symbol, kAlphabet - 1>(e, ct, s + i, count - i);
    e.Save(writer);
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
        EncodeState e(writer);
        // Whole groups of eight go through the pair table: for a count of 21 that is 16 symbols,
        // and the last 5 are coded one by one.
        const uint8_t* const stop = s + (count & ~7u);
        if (s != stop) {
            PairLoopState ps(e);
            for (; s != stop; s += 8)
                PairStep(ps, pt, s);
            ps.Save(e);
        }
        SingleSteps<uint8_t, kAlphabet - 1>(e, codeTable.data(), s, count & 7u);
        e.Save(writer);
    }
}

// Writes symbols uncoded. At 8 bits they are copied straight to current and the accumulator is
// ignored, so the writer must have no pending bits. Above 8 bits they are packed as SymbolBits
// fields without a mask, so a value with higher bits set would damage the field before it.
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
        // Fewer than kRawFields symbols are left here, so one store is enough for all of them.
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
    // If the carry covers the whole request, the bit position stays as it is and the rest remains
    // held. Otherwise the carry is now used up, which lets the code below reuse its storage.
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
    // in batches of the cycles that fit before the room drops to the reserve
    while (size_t n = CyclesBeforeReserve(size_t(outEnd - out)))
        for (; n != 0; --n)
            cycle(out);

    if (out != outEnd) {
        // the rest goes through the carry area, whose surplus stays held
        Symbol* const buffer = reinterpret_cast<Symbol*>(reader.carry);
        const size_t missing = size_t(outEnd - out);
        Symbol* p = buffer;
        // A cycle cannot stop in the middle, so it may overshoot. If 5 symbols are missing and two
        // cycles give 4 and 6, then 5 are copied out and 5 stay held with carryPos 5 and
        // carryCount 10. The carry area must have room for the last cycle's full stores.
        while (size_t(p - buffer) < missing)
            cycle(p);
        std::memcpy(out, buffer, missing * sizeof(Symbol));
        reader.carryPos = missing;
        reader.carryCount = uint64_t(p - buffer);
    }

    // The saved position lies behind the held symbols, so position and carry belong together:
    // dropping one without the other loses symbols.
    reader.accumulator = W;
    reader.freeBits = u;
    reader.current = const_cast<uint8_t*>(cur);
}

// The state of one job inside the interleaved loop. It carries its own table pointers, so streams
// of different coder objects can run side by side as long as the coders are of this class.
ZL_HUFF_TEMPLATE
struct ZL_HUFF_CLASS::Stream {
    uint64_t W, u;
    const uint8_t* cur;
    const uint8_t* end;
    const LookupEntry* lut;
    const HuffLongCode* lct;
    Symbol* o;
    Symbol* e;
    const DecodeJob* job;

    void Load(const DecodeJob& j)
    {
        // The downcast holds because DecodeJobs admits jobs whose symbolBits match, and each depth
        // has a single instantiation in this file. Loading skips the reader's carry, which has to
        // be empty.
        const auto& c = static_cast<const ZL_HUFF_CLASS&>(*j.coder);
        const BitReader& r = *j.reader;
        *this = Stream{r.accumulator, r.freeBits, r.current, r.end, c.lookupTable.data(), c.longCodeTable.data(),
                       static_cast<Symbol*>(j.out), static_cast<Symbol*>(j.out) + j.count, &j};
    }
    // hands the state back to the reader and decodes what is left alone
    void Finish() const
    {
        BitReader& r = *job->reader;
        r.accumulator = W;
        r.freeBits = u;
        r.current = const_cast<uint8_t*>(cur);
        job->coder->Decode(r, o, uint32_t(e - o));
    }
};

ZL_HUFF_TEMPLATE
template <int N>
void ZL_HUFF_CLASS::DecodeSlots(Stream* st, const DecodeJob* const* queue, int32_t queued) const
{
    for (;;) {
        // the cycles Decode would run on each, interleaved, in batches of the
        // cycles that every stream runs before its room drops to the reserve
        for (;;) {
            size_t n = ~size_t(0);
            for (int k = 0; k < N; ++k)
                n = std::min(n, CyclesBeforeReserve(size_t(st[k].e - st[k].o)));
            if (n == 0)
                break;
            // The minimum over all streams makes room checks unnecessary inside the batch.
            for (; n != 0; --n)
                for (int k = 0; k < N; ++k)
                    DecodeCycle<Symbol, MaxCodeLength, LookupBits, kLookupsPerRefill, kLongCodeSize != 0>(
                        st[k].W, st[k].u, st[k].cur, st[k].end, st[k].lut, st[k].lct, st[k].o);
        }
        // a stream that ends makes room for the next job; without one, the
        // streams left go on interleaved
        int m = 0;
        for (int k = 0; k < N; ++k) {
            if (size_t(st[k].e - st[k].o) > kReserve) {
                // m never exceeds k, so moving a stream down overwrites a slot that has already
                // been moved or finished.
                st[m++] = st[k];
                continue;
            }
            st[k].Finish();
            if (queued > 0) {
                st[m++].Load(**queue);
                ++queue;
                --queued;
            }
        }
        if (m == N)
            continue;
        if constexpr (N > 1) {
            // A slot stays empty just when the queue has run out, so the smaller loop starts with
            // no jobs waiting. If more than one stream ended in the same pass, the remaining one,
            // if any, is finished alone below.
            if (m == N - 1) {
                DecodeSlots<N - 1>(st, queue, queued);
                return;
            }
        }
        for (int k = 0; k < m; ++k)
            st[k].Finish();
        return;
    }
}

// Jobs are not decoded in the order given, and a stream works on a copy of its reader's state
// until Finish, so no two jobs may share a reader or overlap in their output.
ZL_HUFF_TEMPLATE
void ZL_HUFF_CLASS::DecodeJobs(const DecodeJob* jobs, int32_t n) const
{
    // streams that can join this coder's interleaved loop, three at a time
    constexpr int32_t kMaxJobs = 16;
    const DecodeJob* same[kMaxJobs];
    int32_t m = 0;
    for (int32_t k = 0; k < n; ++k) {
        const DecodeJob& j = jobs[k];
        // Held symbols must come out first, and Decode is what handles them, so a job with a
        // filled carry is decoded on its own, as are other depths and jobs beyond the sixteenth.
        if (m < kMaxJobs && j.coder->symbolBits == int32_t(SymbolBits) && j.reader->carryCount == j.reader->carryPos)
            same[m++] = &j;
        else
            j.coder->Decode(*j.reader, j.out, j.count);
    }
    Stream st[3];
    const int32_t slots = std::min<int32_t>(m, 3);
    for (int32_t k = 0; k < slots; ++k)
        st[k].Load(*same[k]);
    switch (slots) {
    case 3: DecodeSlots<3>(st, same + 3, m - 3); break;
    case 2: DecodeSlots<2>(st, same + 2, 0); break;
    case 1: st[0].Finish(); break;
    default: break;
    }
}

// Counterpart of WriteRaw. At 8 bits it copies from current and ignores the window, so no bits may
// be buffered there; above 8 bits it takes fields from the window, and input that ends early reads
// as zeros through Refill. The carry is not consulted in either case.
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
            // Fewer than kRawFields fields remain, so a single refill covers them.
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

// The last three numbers are the symbol bits, the longest code and the lookup width. At 8 bits the
// longest code equals the lookup width, so no code needs an escape; at 10 bits, codes of 12 to 14
// bits do.
template class HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;
template class HuffCoderT<unsigned short, unsigned int, 10u, 14u, 11u>;
template class HuffCoderT<unsigned short, unsigned int, 12u, 16u, 12u>;
template class HuffCoderT<unsigned short, unsigned int, 14u, 18u, 12u>;

} // namespace zl
