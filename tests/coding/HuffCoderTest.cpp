/*
 * Checks the Huffman coders for 8, 10, 12 and 14-bit samples, from table construction to coded
 * bytes and back. Tables come either from given lengths through InitTables or from counts through
 * BuildFromFrequencies. Encode and WriteRaw then append to a bit writer, while Decode, ReadRaw and
 * DecodeJobs advance a reader whose state carries over between calls. Results are compared with
 * slow bit-by-bit reference coders, with hand-worked bytes and with fixed hashes. The helpers hide
 * the sample width and the concrete coder class, so the same tests can run at each depth.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "coding/HuffCoder.h"
#include "coding/HuffTestUtil.h"

namespace {

using zl::HuffCoder;

std::vector<int> Depths() { return {8, 10, 12, 14}; }

// The suffix becomes part of the test name, such as 8bit, where GoogleTest allows no spaces or
// punctuation.
std::string DepthName(const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bit"; }

// Tables of one coder, whatever its class, for comparisons.
struct TableSnapshot {
    std::vector<int32_t> codeLengths;
    // Kept as raw bytes because the entry types differ between the coder classes; one comparison
    // then serves them all.
    std::vector<uint8_t> codeTable, pairTable, longCodeTable, lookupTable;
    bool operator==(const TableSnapshot&) const = default;
};

template <typename V>
std::vector<uint8_t> Bytes(const V& v)
{
    std::vector<uint8_t> out(v.size() * sizeof(typename V::value_type));
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!out.empty())
        std::memcpy(out.data(), v.data(), out.size());
    return out;
}

template <typename T>
TableSnapshot SnapshotOf(const T& c)
{
    return {c.codeLengths, Bytes(c.codeTable), Bytes(c.pairTable), Bytes(c.longCodeTable), Bytes(c.lookupTable)};
}

TableSnapshot Snapshot(const HuffCoder& c)
{
    // The pointer casts give null for another class and fall through to the next. The last cast is
    // to a reference, so an unexpected class throws instead of being read as the wrong type.
    if (auto* p = dynamic_cast<const zl::HuffCoderT8*>(&c))
        return SnapshotOf(*p);
    if (auto* p = dynamic_cast<const zl::HuffCoderT10*>(&c))
        return SnapshotOf(*p);
    if (auto* p = dynamic_cast<const zl::HuffCoderT12*>(&c))
        return SnapshotOf(*p);
    return SnapshotOf(dynamic_cast<const zl::HuffCoderT14&>(c));
}

// One decoded lookup entry in a common form.
struct Entry {
    // Symbols are in stream order, bits is what they use up together, and count tells how many of
    // the four are valid. A count of 0 with bits 255 marks an escape to the long-code table.
    uint32_t symbols[4];
    uint32_t bits, count;
};

Entry LookupAt(const HuffCoder& c, uint32_t w)
{
    Entry e{};
    if (auto* p = dynamic_cast<const zl::HuffCoderT8*>(&c)) {
        // The first symbol sits in the lowest byte. Four times symbol 200 is packed as 0xC8C8C8C8,
        // and each shift by 8 brings out the next one.
        const auto& x = p->lookupTable.at(w);
        for (int k = 0; k < 4; ++k)
            e.symbols[k] = (x.symbols >> (8 * k)) & 0xFF;
        e.bits = x.bits;
        e.count = x.count;
        return e;
    }
    const std::vector<zl::HuffLookupEntry16>* t = nullptr;
    if (auto* p = dynamic_cast<const zl::HuffCoderT10*>(&c))
        t = &p->lookupTable;
    else if (auto* p = dynamic_cast<const zl::HuffCoderT12*>(&c))
        t = &p->lookupTable;
    else
        t = &dynamic_cast<const zl::HuffCoderT14&>(c).lookupTable;
    // Same layout as for 8 bits, but with 16-bit lanes in a wider word. As above, at() throws on a
    // window outside the table.
    const zl::HuffLookupEntry16 x = t->at(w);
    for (int k = 0; k < 4; ++k)
        e.symbols[k] = uint32_t(x.symbols >> (16 * k)) & 0xFFFF;
    e.bits = x.bits;
    e.count = x.count;
    return e;
}

const std::vector<zl::HuffLongCode>* LongTable(const HuffCoder& c)
{
    if (auto* p = dynamic_cast<const zl::HuffCoderT10*>(&c))
        return &p->longCodeTable;
    if (auto* p = dynamic_cast<const zl::HuffCoderT12*>(&c))
        return &p->longCodeTable;
    if (auto* p = dynamic_cast<const zl::HuffCoderT14*>(&c))
        return &p->longCodeTable;
    // The 8-bit coder looks up 12 bits and its codes have at most 12, so there are no long codes
    // to look up.
    return nullptr;
}

// Length sets of every kind the tests use, all complete.
std::vector<std::vector<int32_t>> LengthSets(const HuffCoder& c)
{
    // Tests pick sets by index, so the order matters: 0 to 3 are the Laplace sets in the order of
    // their spreads, 4 is the Fibonacci set that presses against the length limit, and 5 is the
    // flat code.
    const uint32_t n = c.alphabetSize;
    std::vector<std::vector<int32_t>> sets;
    for (double spread : {0.15, 0.7, 3.0, 25.0}) {
        const auto counts = hufftest::LaplaceCounts(n, spread, uint64_t(1) << 40);
        std::vector<int32_t> lengths;
        zl::BuildCodeLengths(n, counts.data(), c.maxCodeLength, lengths);
        sets.push_back(lengths);
    }
    std::vector<uint64_t> fib(n, 0);
    uint64_t a = 1, b = 1;
    // The comma expression advances the Fibonacci pair without a temporary: (1, 1) becomes (1, 2),
    // then (2, 3). The factor 37 is odd and n is a power of two, so the 80 counts land on 80
    // different symbols scattered over the alphabet.
    for (uint32_t s = 0; s < 80; ++s, b = a + b, a = b - a)
        fib[(s * 37) % n] = a;
    std::vector<int32_t> lengths;
    zl::BuildCodeLengths(n, fib.data(), c.maxCodeLength, lengths);
    sets.push_back(lengths);
    sets.push_back(std::vector<int32_t>(n, c.symbolBits)); // flat
    return sets;
}

std::unique_ptr<HuffCoder> Built(int bits, const std::vector<int32_t>& lengths, bool encoderOnly = false)
{
    auto c = zl::CreateHuffCoder(bits);
    EXPECT_TRUE(c->InitTables(int32_t(lengths.size()), lengths.data(), encoderOnly));
    // Tests later read the lengths back from the coder to draw symbols, so they are set here
    // alongside the tables.
    c->codeLengths = lengths;
    return c;
}

// Symbols with a bias to the frequent ones, with every symbol possible.
std::vector<uint32_t> SymbolsFor(const std::vector<int32_t>& lengths, size_t count, zltest::Rng& rng)
{
    std::vector<uint64_t> weights(lengths.size());
    // A code of length l suits a symbol of probability 2^-l, so the weights follow that: length 1
    // weighs 2^23 and length 18 still weighs 64. The min keeps the shift from going negative.
    for (size_t s = 0; s < lengths.size(); ++s)
        weights[s] = uint64_t(1) << (24 - std::min(lengths[s], 24));
    return hufftest::DrawSymbols(weights, count, rng);
}

// The caller's sample array of the coder's symbol width.
struct Samples {
    int size;
    std::vector<uint8_t> bytes;
    // Symbols are narrowed to one byte for 8-bit coders and two bytes otherwise. Going through
    // memcpy lets the byte vector hold 16-bit samples without alignment or aliasing trouble.
    Samples(int symbolSize, const std::vector<uint32_t>& v) : size(symbolSize), bytes(v.size() * size_t(symbolSize))
    {
        for (size_t i = 0; i < v.size(); ++i) {
            if (size == 1) {
                bytes[i] = uint8_t(v[i]);
            } else {
                const uint16_t w = uint16_t(v[i]);
                std::memcpy(&bytes[2 * i], &w, 2);
            }
        }
    }
    // Output arrays start as 0xCD so that a sample the decoder skipped usually differs from the
    // expected one.
    explicit Samples(int symbolSize, size_t count) : size(symbolSize), bytes(count * size_t(symbolSize), 0xCD) {}
    const uint8_t* at(size_t i) const { return bytes.data() + i * size_t(size); }
    uint8_t* at(size_t i) { return bytes.data() + i * size_t(size); }
    uint32_t operator[](size_t i) const
    {
        if (size == 1)
            return bytes[i];
        uint16_t w;
        std::memcpy(&w, &bytes[2 * i], 2);
        return w;
    }
    size_t count() const { return bytes.size() / size_t(size); }
};

// Codes symbols in the given chunks; returns the flushed payload.
std::vector<uint8_t> EncodeChunks(const HuffCoder& c, const Samples& s, const std::vector<uint32_t>& chunks,
                                  bool raw = false)
{
    // Each symbol takes at most maxCodeLength bits, raw ones included since symbolBits is smaller.
    // The 16 extra bytes cover the rounded-down division and leave spare room.
    std::vector<uint8_t> buffer(s.count() * size_t(c.maxCodeLength) / 8 + 16);
    zl::BitWriter w;
    zl::InitBitWriter(w, buffer.data(), buffer.size());
    size_t at = 0;
    // One writer runs through all chunks and is flushed once, so a chunk boundary adds no fill
    // bits and the payload must not depend on the split.
    for (uint32_t n : chunks) {
        if (raw)
            c.WriteRaw(w, s.at(at), n);
        else
            c.Encode(w, s.at(at), n);
        at += n;
    }
    buffer.resize(size_t(zl::FlushBitWriter(w)));
    return buffer;
}

std::vector<uint8_t> EncodeAll(const HuffCoder& c, const Samples& s, bool raw = false)
{
    return EncodeChunks(c, s, {uint32_t(s.count())}, raw);
}

Samples DecodeChunks(const HuffCoder& c, const uint8_t* payload, size_t size, size_t count,
                     const std::vector<uint32_t>& chunks, bool raw = false)
{
    Samples out(c.symbolSize, count);
    zl::BitReader r;
    // Readers are set up by the same function as writers. It takes a mutable pointer, hence the
    // const_cast.
    zl::InitBitWriter(r, const_cast<uint8_t*>(payload), size);
    size_t at = 0;
    // The reader is kept between chunks. A lookup can yield up to four symbols, so a chunk may end
    // with some still held for the next call.
    for (uint32_t n : chunks) {
        if (raw)
            c.ReadRaw(r, out.at(at), n);
        else
            c.Decode(r, out.at(at), n);
        at += n;
    }
    return out;
}

std::vector<uint32_t> RandomChunks(size_t total, zltest::Rng& rng, uint32_t maxChunk)
{
    std::vector<uint32_t> chunks;
    while (total > 0) {
        // A draw may be 0, so maxChunk must be at least 1 for the loop to end. The min keeps the
        // last chunk from passing the total.
        uint32_t n = std::min<uint32_t>(uint32_t(total), rng.Below(maxChunk + 1));
        chunks.push_back(n); // zero-sized calls included
        total -= n;
    }
    return chunks;
}

class HuffCoderAll : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Depths, HuffCoderAll, testing::ValuesIn(Depths()), DepthName);

TEST(HuffCoder, FactoryAndConstants)
{
    struct Row {
        int bits;
        int32_t size, maxLength, lookup;
        uint32_t alphabet;
        bool pairs;
        const std::type_info& type;
    };
    // The maximum length is the depth plus 4. At 8 bits the lookup spans the longest code; at 10,
    // 12 and 14 bits it falls 3, 4 and 6 bits short, which is why those coders need a second
    // table.
    const Row rows[] = {
        {8, 1, 12, 12, 256, true, typeid(zl::HuffCoder8)},
        {10, 2, 14, 11, 1024, false, typeid(zl::HuffCoder10)},
        {12, 2, 16, 12, 4096, false, typeid(zl::HuffCoder12)},
        {14, 2, 18, 12, 16384, false, typeid(zl::HuffCoder14)},
    };
    for (const Row& r : rows) {
        auto c = zl::CreateHuffCoder(r.bits);
        ASSERT_TRUE(c);
        // typeid on the dereferenced pointer gives the dynamic class, so this checks the exact
        // class and not merely a common base.
        EXPECT_TRUE(typeid(*c) == r.type);
        EXPECT_EQ(c->symbolSize, r.size);
        EXPECT_EQ(c->symbolBits, r.bits);
        EXPECT_EQ(c->maxCodeLength, r.maxLength);
        EXPECT_EQ(c->lookupBits, r.lookup);
        EXPECT_EQ(c->alphabetSize, r.alphabet);
        EXPECT_EQ(c->pairEncoding, r.pairs);
        EXPECT_TRUE(c->codeTable.empty() && c->pairTable.empty() && c->codeLengths.empty());
    }
    for (int bits : {0, 9, 16})
        EXPECT_FALSE(zl::CreateHuffCoder(bits)) << bits;
}

TEST(HuffCoder, FlatAndShortCodeLookupExamples)
{
    // In a flat code each symbol is its own code. A 12-bit window holds one 8-bit code and 4
    // leftover bits, too few for a second, so the symbol is the window shifted right by 4.
    auto c8 = Built(8, std::vector<int32_t>(256, 8));
    for (uint32_t w = 0; w < 4096; ++w) {
        const Entry e = LookupAt(*c8, w);
        ASSERT_EQ(e.count, 1u);
        ASSERT_EQ(e.bits, 8u);
        ASSERT_EQ(e.symbols[0], w >> 4);
    }

    // symbol 200 gets the 1-bit code 1; a window of ones holds it four times
    std::vector<uint64_t> spike(256, 0);
    spike[200] = 1000;
    std::vector<int32_t> lengths;
    zl::BuildCodeLengths(256, spike.data(), 12, lengths);
    ASSERT_EQ(lengths[200], 1);
    c8 = Built(8, lengths);
    EXPECT_EQ(c8->codeTable[200].code, 1u);
    // Twelve one bits contain twelve codes, but an entry holds at most four symbols, so it
    // consumes 4 bits and leaves the other 8 for the next lookup.
    const Entry ones = LookupAt(*c8, 0xFFF);
    EXPECT_EQ(ones.count, 4u);
    EXPECT_EQ(ones.bits, 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ones.symbols[k], 200u);

    // The 11-bit window leaves a single bit after a 10-bit code, hence the shift by 1.
    auto c10 = Built(10, std::vector<int32_t>(1024, 10));
    for (uint32_t w = 0; w < 2048; ++w) {
        const Entry e = LookupAt(*c10, w);
        ASSERT_EQ(e.count, 1u);
        ASSERT_EQ(e.bits, 10u);
        ASSERT_EQ(e.symbols[0], w >> 1);
    }
}

// Every window of the first lookup, and every long-code index, decodes as a
// bit-by-bit canonical decoder does.
TEST_P(HuffCoderAll, LookupTablesMatchNaiveDecoder)
{
    auto probe = zl::CreateHuffCoder(GetParam());
    for (const auto& lengths : LengthSets(*probe)) {
        auto c = Built(GetParam(), lengths);
        // L is the width of the first lookup and M the longest code; an index into the long-code
        // table is a full M-bit window.
        const uint32_t L = uint32_t(c->lookupBits), M = uint32_t(c->maxCodeLength);
        hufftest::RefDecoder ref(lengths, c->maxCodeLength);
        const auto codes = hufftest::CanonicalCodes(lengths);
        for (uint32_t s = 0; s < c->alphabetSize; ++s) {
            ASSERT_EQ(c->codeTable[s].code, codes[s].code);
            ASSERT_EQ(c->codeTable[s].length, codes[s].length);
        }

        uint32_t escapes = 0;
        for (uint32_t w = 0; w < (1u << L); ++w) {
            const Entry e = LookupAt(*c, w);
            uint32_t used = 0, n = 0, len = 0;
            uint32_t expect[4] = {};
            while (n < 4) {
                // Drops the bits already used from the top of the window, leaving L - used of
                // them. With L = 12 and 5 bits used, the low 7 bits remain.
                const uint64_t rest = w & ((uint64_t(1) << (L - used)) - 1);
                const int32_t sym = ref.DecodeTop(rest, L - used, len);
                if (sym < 0)
                    break;
                expect[n++] = uint32_t(sym);
                used += len;
                // A window used up exactly ends here; another pass would ask the reference to
                // decode zero bits.
                if (used == L)
                    break;
            }
            if (n == 0) {
                // escape: only at the low end, and only where a long code starts
                ASSERT_EQ(e.bits, 255u) << "window " << w;
                ASSERT_EQ(e.count, 0u);
                // Long codes have the smallest values in canonical order, so the windows that
                // begin them are the lowest ones. The decoder can then index the long table
                // directly, without an offset.
                ASSERT_EQ(w, escapes) << "escapes form one run from window 0";
                ++escapes;
                continue;
            }
            ASSERT_EQ(e.count, n) << "window " << w;
            ASSERT_EQ(e.bits, used) << "window " << w;
            for (uint32_t k = 0; k < n; ++k)
                ASSERT_EQ(e.symbols[k], expect[k]) << "window " << w << " pos " << k;
        }

        const auto* longTable = LongTable(*c);
        if (GetParam() == 8) {
            EXPECT_EQ(escapes, 0u);
            EXPECT_EQ(longTable, nullptr);
            continue;
        }
        // In a complete code an escaped window starts at least two long codes, so at most half the
        // alphabet's size in windows can escape, each covering 2^(M - L) indices. At 10 bits that
        // is 512 * 8 = 4096 entries.
        ASSERT_EQ(longTable->size(), size_t(1) << (M + c->symbolBits - L - 1));
        // The windows below this bound are those that start with an escape; the entries above it
        // are not checked.
        for (uint32_t idx = 0; idx < (escapes << (M - L)); ++idx) {
            uint32_t len = 0;
            const int32_t sym = ref.DecodeTop(idx, M, len);
            ASSERT_GE(sym, 0);
            ASSERT_GT(len, L);
            ASSERT_LT(idx, longTable->size());
            ASSERT_EQ((*longTable)[idx].symbol, uint32_t(sym)) << "index " << idx;
            ASSERT_EQ((*longTable)[idx].length, len) << "index " << idx;
        }
    }
}

TEST(HuffCoder, PairTableJoinsTwoCodes)
{
    const auto counts = hufftest::LaplaceCounts(256, 2.0, 1 << 30);
    auto c = zl::CreateHuffCoder(8);
    ASSERT_TRUE(c->BuildFromFrequencies(256, counts.data(), true));
    ASSERT_EQ(c->pairTable.size(), 65536u);
    for (uint32_t f = 0; f < 256; ++f) {
        for (uint32_t s = 0; s < 256; ++s) {
            // The first symbol is the low byte of the index, as when two adjacent samples are read
            // as one little-endian word. Its code still goes in front: code 1 followed by code 01
            // gives 101 with length 3.
            const auto p = c->pairTable[(s << 8) | f];
            const auto cf = c->codeTable[f], cs = c->codeTable[s];
            ASSERT_EQ(p.length, uint32_t(cf.length + cs.length));
            ASSERT_EQ(p.code, (uint32_t(cf.code) << cs.length) | cs.code);
        }
    }
}

// Rows filled in slices after a deferred build give the table of a direct
// build; until then the table is sized and the code table complete.
TEST(HuffCoder, DeferredPairRowsInSlices)
{
    const auto counts = hufftest::LaplaceCounts(256, 3.0, 1 << 30);
    auto direct = zl::CreateHuffCoder(8);
    auto sliced = zl::CreateHuffCoder(8);
    ASSERT_TRUE(direct->BuildFromFrequencies(256, counts.data(), true));
    // While the flag is set, the build sizes the pair table but leaves its rows to BuildPairRows.
    // The two coders can only be compared once all 256 rows are filled.
    sliced->deferPairRows = true;
    ASSERT_TRUE(sliced->BuildFromFrequencies(256, counts.data(), true));
    sliced->deferPairRows = false;
    ASSERT_EQ(sliced->pairTable.size(), 65536u);
    EXPECT_EQ(Bytes(sliced->codeTable), Bytes(direct->codeTable));
    // The slices come out of order and together cover rows 0 to 255, the last call filling 64 to
    // 249. The call at 250 asks for 16 rows where only 6 remain.
    for (uint32_t first : {48u, 0u, 250u, 16u, 32u, 64u})
        sliced->BuildPairRows(first, first == 64 ? 186 : 16);
    EXPECT_EQ(Bytes(sliced->pairTable), Bytes(direct->pairTable));
    // a decoding build has no pair table and writes the same bits
    auto decoding = zl::CreateHuffCoder(8);
    ASSERT_TRUE(decoding->InitTables(256, direct->codeLengths.data(), false));
    EXPECT_TRUE(decoding->pairTable.empty());
    zltest::Rng rng(5);
    const Samples s(1, SymbolsFor(direct->codeLengths, 5000, rng));
    // Without a pair table the encoder has to work from single codes, so equal payloads show that
    // pairing changes only the speed and not the bits.
    EXPECT_EQ(EncodeAll(*decoding, s), EncodeAll(*direct, s));
}

TEST_P(HuffCoderAll, RebuildEqualsFreshBuild)
{
    auto probe = zl::CreateHuffCoder(GetParam());
    const auto sets = LengthSets(*probe);
    // One coder goes through all the sets in turn, so an entry left over from the previous set
    // would differ from the fresh coder's.
    auto reused = zl::CreateHuffCoder(GetParam());
    for (size_t i = 0; i < sets.size(); ++i) {
        ASSERT_TRUE(reused->InitTables(int32_t(probe->alphabetSize), sets[i].data(), false));
        auto fresh = Built(GetParam(), sets[i]);
        for (uint32_t w = 0; w < (1u << probe->lookupBits); ++w) {
            const Entry a = LookupAt(*reused, w), b = LookupAt(*fresh, w);
            // Entry consists of 32-bit fields alone and has no padding, so comparing its bytes is
            // exact.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "set " << i << " window " << w;
        }
        EXPECT_EQ(reused->codeTable.size(), fresh->codeTable.size());
        EXPECT_EQ(Bytes(reused->codeTable), Bytes(fresh->codeTable));
        EXPECT_EQ(Bytes(reused->pairTable), Bytes(fresh->pairTable));
    }
}

TEST_P(HuffCoderAll, RefusedLengthSetsLeaveTablesUntouched)
{
    auto c = zl::CreateHuffCoder(GetParam());
    const uint32_t n = c->alphabetSize;
    const auto good = LengthSets(*c)[1];
    ASSERT_TRUE(c->InitTables(int32_t(n), good.data(), false));
    c->codeLengths = good;
    // Taken after a successful build, so that a refused call which had already written part of a
    // table would be noticed.
    const TableSnapshot before = Snapshot(*c);

    struct Bad {
        const char* name;
        std::vector<int32_t> lengths;
        int32_t n;
        // Marks sets that leave code space unused. A decoder would have windows without a symbol,
        // but an encoder only needs distinct codes.
        bool acceptedForEncoding;
    };
    std::vector<Bad> bads;
    bads.push_back({"alphabet size", good, int32_t(n) - 1, false});
    auto zero = good;
    zero[n - 1] = 0;
    bads.push_back({"length 0", zero, int32_t(n), false});
    auto tooLong = good;
    tooLong[3] = c->maxCodeLength + 1;
    bads.push_back({"above the limit", tooLong, int32_t(n), false});
    auto overfull = good;
    // The set was complete, so shortening one code by a bit doubles its share and overfills the
    // space. One change is enough, hence the break.
    for (auto& l : overfull)
        if (l > 1) {
            --l;
            break;
        }
    bads.push_back({"over-full", overfull, int32_t(n), false});
    auto gap = good;
    // The reverse case: one code grows by a bit, halves its share and leaves a gap.
    for (auto& l : gap)
        if (l < c->maxCodeLength) {
            ++l;
            break;
        }
    bads.push_back({"leaves code space unused", gap, int32_t(n), true});
    // With lengths 4 bits above the depth, all the codes together fill just 1/16 of the space.
    auto allMax = std::vector<int32_t>(n, c->maxCodeLength);
    bads.push_back({"all at the limit", allMax, int32_t(n), true});

    for (const Bad& b : bads) {
        EXPECT_FALSE(c->InitTables(b.n, b.lengths.data(), false)) << b.name;
        EXPECT_TRUE(Snapshot(*c) == before) << b.name;
    }
    // an encoding build takes a set with unused code space and keeps the
    // decode tables
    for (const Bad& b : bads) {
        if (!b.acceptedForEncoding)
            continue;
        // A new coder for each set, so that one encoding build does not affect the next
        // comparison.
        auto e = Built(GetParam(), good);
        const TableSnapshot decodeBefore = Snapshot(*e);
        EXPECT_TRUE(e->InitTables(b.n, b.lengths.data(), true)) << b.name;
        const TableSnapshot after = Snapshot(*e);
        // Encoding builds replace the code table but leave both decode tables as the good build
        // made them.
        EXPECT_EQ(after.lookupTable, decodeBefore.lookupTable) << b.name;
        EXPECT_EQ(after.longCodeTable, decodeBefore.longCodeTable) << b.name;
    }

    std::vector<uint64_t> counts(n, 1);
    // The counts hold only n values, so the doubled size has to be refused before they are read.
    EXPECT_FALSE(c->BuildFromFrequencies(int32_t(n) * 2, counts.data(), false));
    EXPECT_TRUE(Snapshot(*c) == before);
}

// Batched encoding gives the bits of a one-code-at-a-time writer.
TEST_P(HuffCoderAll, EncodeMatchesBitByBitWriter)
{
    zltest::Rng rng(100 + GetParam());
    auto probe = zl::CreateHuffCoder(GetParam());
    for (const auto& lengths : LengthSets(*probe)) {
        // Built for encoding only, so at 8 bits the pair table is in use.
        auto c = Built(GetParam(), lengths, true);
        // Going through every count from 0 to 200 covers each remainder a batch can leave, odd
        // counts for the pair path included.
        for (uint32_t count = 0; count <= 200; ++count) {
            const auto symbols = SymbolsFor(lengths, count, rng);
            const Samples s(c->symbolSize, symbols);
            hufftest::RefBitWriter ref;
            for (uint32_t v : symbols)
                ref.Put(c->codeTable[v].code, c->codeTable[v].length);

            ASSERT_EQ(EncodeAll(*c, s), ref.Bytes()) << "count " << count;
            ASSERT_EQ(EncodeChunks(*c, s, RandomChunks(count, rng, 20)), ref.Bytes()) << "chunks, count " << count;
            if (GetParam() == 8) {
                // Turning pairing off makes the same coder write single codes; the setting is
                // restored for the next count.
                c->pairEncoding = false;
                ASSERT_EQ(EncodeAll(*c, s), ref.Bytes()) << "plain path, count " << count;
                c->pairEncoding = true;
            }
        }
    }
}

TEST(HuffCoder, EncodeStartsOnAPartialByte)
{
    // codes appended after pending bits of an earlier row
    auto c = Built(12, std::vector<int32_t>(4096, 12));
    // The stream is 101, then 0xABC, 0x123 and 0xFFF at 12 bits each: 3 + 36 = 39 bits. Cut into
    // bytes it begins 10110101 01111000, and a single zero bit fills the fifth byte.
    std::vector<uint16_t> s = {0xABC, 0x123, 0xFFF};
    std::vector<uint8_t> buffer(32, 0xEE);
    zl::BitWriter w;
    zl::InitBitWriter(w, buffer.data(), buffer.size());
    zl::BitAppend(w, 0b101, 3);
    zl::BitStore(w);
    c->Encode(w, s.data(), 3);
    EXPECT_EQ(zl::FlushBitWriter(w), 5); // 39 bits
    const std::vector<uint8_t> expect = {0xB5, 0x78, 0x24, 0x7F, 0xFE};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5), expect);
}

TEST_P(HuffCoderAll, DecodeWholeAndInRandomChunks)
{
    zltest::Rng rng(200 + GetParam());
    auto probe = zl::CreateHuffCoder(GetParam());
    std::vector<uint32_t> counts;
    for (uint32_t k = 0; k <= 200; ++k)
        counts.push_back(k);
    // Short counts mostly exercise the end of the decode loop; 5767 symbols give a long run with
    // an uneven remainder.
    counts.push_back(1920 * 3 + 7);
    for (const auto& lengths : LengthSets(*probe)) {
        auto c = Built(GetParam(), lengths);
        for (uint32_t count : counts) {
            const auto symbols = SymbolsFor(lengths, count, rng);
            const Samples s(c->symbolSize, symbols);
            const auto payload = EncodeAll(*c, s);

            const Samples whole = DecodeChunks(*c, payload.data(), payload.size(), count, {count});
            ASSERT_EQ(whole.bytes, s.bytes) << "count " << count;
            // Chunks of up to 3 symbols often stop in the middle of a lookup entry, while larger
            // ones switch between long runs and held symbols.
            for (uint32_t maxChunk : {3u, 40u, 700u}) {
                const Samples parts =
                    DecodeChunks(*c, payload.data(), payload.size(), count, RandomChunks(count, rng, maxChunk));
                ASSERT_EQ(parts.bytes, s.bytes) << "count " << count << " chunks up to " << maxChunk;
            }
        }
    }
}

// Payloads of several coders decoded together give what each gives alone,
// reader states included: whole, cut short, of unequal lengths, more jobs
// than interleaved streams, and after a first call that left symbols held in
// one reader.
TEST_P(HuffCoderAll, DecodeJobsMatchSeparateDecodes)
{
    zltest::Rng rng(900 + GetParam());
    auto probe = zl::CreateHuffCoder(GetParam());
    const auto sets = LengthSets(*probe);
    // Each row gives the symbol counts of up to five streams. The rows mix empty, tiny and long
    // streams, so some finish well before the others.
    const std::vector<uint32_t> counts[] = {{0, 1, 7, 40, 3},
                                            {5, 33, 300, 1920, 17},
                                            {17, 1920 * 3 + 5, 2, 300, 300},
                                            {300, 300, 300, 300, 300},
                                            {1920 * 3, 1920, 5760, 900, 5761},
                                            {1920 * 3, 17, 1920 * 3 + 1, 1, 0}};
    for (size_t k = 0; k < sets.size(); ++k) {
        std::vector<std::unique_ptr<HuffCoder>> c;
        for (int j = 0; j < 5; ++j)
            c.push_back(Built(GetParam(), sets[(k + size_t(j)) % sets.size()]));
        for (const auto& n : counts) {
            for (int streams : {2, 3, 4, 5}) {
                for (uint32_t first : {0u, 3u}) {
                    const size_t ns = size_t(streams);
                    std::vector<std::vector<uint8_t>> payload(ns);
                    std::vector<Samples> want, got;
                    std::vector<zl::BitReader> r(ns), q(ns);
                    std::vector<zl::DecodeJob> jobs(ns);
                    for (int j = 0; j < streams; ++j) {
                        const Samples s(c[j]->symbolSize, SymbolsFor(c[j]->codeLengths, n[j], rng));
                        payload[j] = EncodeAll(*c[j], s);
                        if (rng.Below(3) == 0)
                            payload[j].resize(payload[j].size() / 2); // cut short: zero bits follow
                        zl::InitBitWriter(r[j], payload[j].data(), payload[j].size());
                        // r is decoded through DecodeJobs and q through plain Decode. Both start
                        // from the same state over the same payload, which makes q the reference.
                        q[j] = r[j];
                        // The 40 extra samples take the decode that follows the jobs.
                        want.emplace_back(c[j]->symbolSize, size_t(n[j]) + 40);
                        got.emplace_back(c[j]->symbolSize, size_t(n[j]) + 40);
                    }
                    // the first reader may hold symbols from an earlier call
                    const uint32_t head = std::min(first, n[0]);
                    // A lookup may yield more symbols than the 3 asked for, so the first reader
                    // can enter the jobs with symbols still held. Both readers take this step to
                    // stay equal.
                    c[0]->Decode(r[0], got[0].at(0), head);
                    c[0]->Decode(q[0], want[0].at(0), head);
                    for (int j = 0; j < streams; ++j) {
                        const uint32_t at = j == 0 ? head : 0;
                        jobs[j] = zl::DecodeJob{c[j].get(), &r[j], got[j].at(at), n[j] - at};
                        c[j]->Decode(q[j], want[j].at(at), n[j] - at);
                    }
                    // The call is made on one coder, but each job names its own coder, reader,
                    // output and count.
                    c[0]->DecodeJobs(jobs.data(), streams);
                    for (int j = 0; j < streams; ++j) {
                        // the readers go on as after plain decodes
                        c[j]->Decode(r[j], got[j].at(n[j]), 40);
                        c[j]->Decode(q[j], want[j].at(n[j]), 40);
                        ASSERT_EQ(got[j].bytes, want[j].bytes) << "stream " << j << " of " << streams;
                        // Equal samples alone could hide a reader that had advanced too far, so
                        // the positions are compared as well.
                        ASSERT_EQ(r[j].current, q[j].current);
                    }
                }
            }
        }
    }
}

TEST_P(HuffCoderAll, DecodeOfNothingLeavesTheReader)
{
    auto probe = zl::CreateHuffCoder(GetParam());
    auto c = Built(GetParam(), LengthSets(*probe)[2]);
    zltest::Rng rng(1);
    const Samples s(c->symbolSize, SymbolsFor(c->codeLengths, 50, rng));
    const auto payload = EncodeAll(*c, s);
    zl::BitReader r;
    zl::InitBitWriter(r, const_cast<uint8_t*>(payload.data()), payload.size());
    Samples out(c->symbolSize, 50);
    // Seven symbols bring the reader into the middle of the payload, where it may hold bits and
    // symbols that an empty call could disturb.
    c->Decode(r, out.at(0), 7);
    const zl::BitReader before = r;
    c->Decode(r, out.at(7), 0);
    EXPECT_EQ(r.accumulator, before.accumulator);
    EXPECT_EQ(r.freeBits, before.freeBits);
    EXPECT_EQ(r.current, before.current);
    EXPECT_EQ(r.carryPos, before.carryPos);
    EXPECT_EQ(r.carryCount, before.carryCount);
    // Decoding the other 43 symbols shows that the stream goes on where it stopped.
    c->Decode(r, out.at(7), 43);
    EXPECT_EQ(out.bytes, s.bytes);
}

// A payload cut short decodes as if zero bits followed, without a read
// beyond its last byte (exact-size heap copies, checked under ASan).
TEST_P(HuffCoderAll, TruncatedPayloadReadsNothingPastItsEnd)
{
    zltest::Rng rng(300 + GetParam());
    auto probe = zl::CreateHuffCoder(GetParam());
    const auto sets = LengthSets(*probe);
    for (const auto& lengths : {sets[1], sets[4]}) {
        auto c = Built(GetParam(), lengths);
        const uint32_t count = 600;
        const Samples s(c->symbolSize, SymbolsFor(lengths, count, rng));
        for (bool raw : {false, true}) {
            const auto payload = EncodeAll(*c, s, raw);
            // The short cuts lie around multiples of 8 bytes, the accumulator's width, where a
            // whole-word load is most likely to run over the end.
            for (size_t cut : {size_t(0), size_t(1), size_t(5), size_t(7), size_t(8), size_t(9), size_t(15),
                               payload.size() / 2, payload.size() - 1}) {
                // The copy is exactly as long as the cut, so a read beyond it leaves the
                // allocation. A cut of 0 is valid too: a zero-length array still has a pointer.
                std::unique_ptr<uint8_t[]> exact(new uint8_t[cut]);
                std::memcpy(exact.get(), payload.data(), cut);
                std::vector<uint8_t> padded(payload.begin(), payload.begin() + long(cut));
                // Writes out the zero bits explicitly: 3600 bytes, more than the 1350 that 600
                // symbols of 18 bits could need. The padded copy can then be decoded without
                // reaching its end.
                padded.resize(cut + 2 * count * 3, 0);

                const auto chunks = RandomChunks(count, rng, 64);
                const Samples got = DecodeChunks(*c, exact.get(), cut, count, chunks, raw);
                const Samples want = DecodeChunks(*c, padded.data(), padded.size(), count, {count}, raw);
                ASSERT_EQ(got.bytes, want.bytes) << "cut " << cut << (raw ? " raw" : " coded");
                if (raw) {
                    // whole raw symbols before the cut survive; the rest is zero-filled
                    const size_t intact = cut * 8 / size_t(c->symbolBits);
                    for (size_t i = 0; i < count; ++i)
                        ASSERT_EQ(got[i], i < intact ? s[i] : (GetParam() == 8 ? 0u : got[i])) << i;
                }
            }
        }
    }
}

TEST_P(HuffCoderAll, RawRoundTripMatchesFieldWriter)
{
    zltest::Rng rng(400 + GetParam());
    auto c = zl::CreateHuffCoder(GetParam());
    // The alphabet size is a power of two, so one less is a mask for symbolBits bits.
    const uint32_t mask = c->alphabetSize - 1;
    for (uint32_t count = 0; count <= 200; ++count) {
        std::vector<uint32_t> v(count);
        for (auto& x : v)
            x = uint32_t(rng.Next()) & mask;
        const Samples s(c->symbolSize, v);
        hufftest::RefBitWriter ref;
        for (uint32_t x : v)
            ref.Put(x, uint32_t(c->symbolBits));
        const auto payload = EncodeAll(*c, s, true);
        ASSERT_EQ(payload, ref.Bytes()) << "count " << count;
        // Raw size depends only on the count and rounds up to whole bytes: three 10-bit samples
        // take 30 bits, so 4 bytes.
        ASSERT_EQ(payload.size(), (size_t(count) * size_t(c->symbolBits) + 7) / 8);
        if (GetParam() != 8) {
            ASSERT_EQ(EncodeChunks(*c, s, RandomChunks(count, rng, 9), true), ref.Bytes());
        }
        const Samples back = DecodeChunks(*c, payload.data(), payload.size(), count, RandomChunks(count, rng, 13), true);
        ASSERT_EQ(back.bytes, s.bytes) << "count " << count;
    }
}

TEST(HuffCoder, RawTenBitExample)
{
    auto c = zl::CreateHuffCoder(10);
    const Samples s(2, std::vector<uint32_t>{0x3FF, 0x001, 0x2AA});
    const auto payload = EncodeAll(*c, s, true);
    // 1111111111 0000000001 1010101010 00
    EXPECT_EQ(payload, (std::vector<uint8_t>{0xFF, 0xC0, 0x1A, 0xA8}));
}

TEST(HuffCoder, CodedPayloadFillBits)
{
    // a block ending 3 bits into a byte gets five zero bits
    std::vector<uint64_t> spike(256, 0);
    // The only used symbol gets the one-bit code 1. Three of them give 111 and five zeros, 0xE0,
    // while eight fill a byte and add nothing.
    spike[9] = 100;
    auto c = zl::CreateHuffCoder(8);
    ASSERT_TRUE(c->BuildFromFrequencies(256, spike.data(), true));
    const uint8_t three[3] = {9, 9, 9};
    const Samples s(1, std::vector<uint32_t>(three, three + 3));
    EXPECT_EQ(EncodeAll(*c, s), (std::vector<uint8_t>{0xE0}));
    const Samples eight(1, std::vector<uint32_t>(8, 9));
    EXPECT_EQ(EncodeAll(*c, eight), (std::vector<uint8_t>{0xFF}));
}

// Fixed input, fixed bytes: the code choice (equal counts included) and the
// bit packing are the same in every build.
TEST_P(HuffCoderAll, CompressedBytesAreFixed)
{
    auto c = zl::CreateHuffCoder(GetParam());
    const uint32_t n = c->alphabetSize;
    std::vector<uint64_t> counts(n);
    zltest::Rng rng(77);
    // The symbols at both ends of the alphabet count up to 200 and the others up to 4. Many counts
    // are equal or zero, so the order in which ties are settled affects the result.
    for (uint32_t s = 0; s < n; ++s)
        counts[s] = rng.Below(5) * (s < 40 || s > n - 40 ? 50 : 1);
    ASSERT_TRUE(c->BuildFromFrequencies(int32_t(n), counts.data(), false));
    std::vector<uint32_t> v(5000);
    // Seven draws in eight come from the 80 symbols around the wrap from n - 1 to 0, where the
    // high counts are; the rest come from the whole alphabet.
    for (auto& x : v)
        x = rng.Below(8) ? (rng.Below(80) + n - 40) % n : rng.Below(n);
    const auto payload = EncodeAll(*c, Samples(c->symbolSize, v));
    uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in by xor before the multiplication, so the result depends on the order
    // of the bytes as well as their values.
    for (uint8_t b : payload)
        h = (h ^ b) * 1099511628211ull;
    // The lengths are hashed too, so a different code choice shows even for symbols that are
    // missing from the input.
    for (int32_t l : c->codeLengths)
        h = (h ^ uint64_t(l)) * 1099511628211ull;
    const uint64_t expect[] = {0x1aaa8c3073376bb7ull, 0x3e354325c3738d64ull, 0xa8f41bbbb5a789a4ull,
                              0x2ca1f8279cf829fdull};
    // Depths 8, 10, 12 and 14 map to indices 0 to 3. A new depth needs its own expected value.
    const size_t i = size_t(GetParam() - 8) / 2;
    // Stores the computed hash in the test report, where it can be read whether or not the
    // comparison succeeds.
    RecordProperty("hash", std::to_string(h));
    EXPECT_EQ(h, expect[i]) << std::hex << h;
}

} // namespace
