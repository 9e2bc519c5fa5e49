/*
 * Checks how code lengths are built from symbol counts and how canonical codes are assigned to
 * them. BuildCodeLengths turns counts into lengths under a limit, AssignCanonicalCodes turns
 * lengths into a list of codes, and IsCompleteCode tells whether the lengths use the code space
 * exactly. Results are compared with worked examples, with a slow package-merge for the optimal
 * cost, and with reference codes. Assignment accepts lengths that leave space unused, while
 * completeness does not, so the two are checked separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "coding/HuffCode.h"
#include "coding/HuffTestUtil.h"

namespace {

struct Alphabet {
    uint32_t bits;
    uint32_t size() const { return 1u << bits; }
    // Four bits above the flat code length, giving limits of 12, 14, 16 and 18.
    int32_t limit() const { return int32_t(bits) + 4; }
};
const Alphabet kAlphabets[] = {{8}, {10}, {12}, {14}};

uint64_t Cost(const std::vector<uint64_t>& counts, const std::vector<int32_t>& lengths)
{
    // The sum is the coded size in bits: counts 9 and 1 with one-bit codes cost 10.
    uint64_t cost = 0;
    for (size_t s = 0; s < counts.size(); ++s)
        cost += counts[s] * uint64_t(lengths[s]);
    return cost;
}

// Textbook package-merge with explicit leaf multisets: the cost it reaches
// is the optimum under the limit.
uint64_t ReferenceCost(const std::vector<uint64_t>& counts, int32_t limit)
{
    // The method needs at least two symbols and a limit with 2^limit >= n; otherwise the final
    // list is shorter than the 2n - 2 items taken from it. With n = 4 and limit 2, the list holds
    // 4 leaves and 2 packages, exactly the 6 needed.
    const size_t n = counts.size();
    struct Item {
        uint64_t weight;
        // How often each symbol's leaf occurs inside this item. Packages add these up, so no tree
        // has to be walked at the end.
        std::vector<uint16_t> uses;
    };
    std::vector<Item> leaves;
    for (size_t s = 0; s < n; ++s) {
        Item it{counts[s], std::vector<uint16_t>(n, 0)};
        it.uses[s] = 1;
        leaves.push_back(std::move(it));
    }
    std::stable_sort(leaves.begin(), leaves.end(), [](const Item& a, const Item& b) { return a.weight < b.weight; });
    std::vector<Item> list = leaves;
    // The leaves alone serve a limit of 1, so each further bit of the limit takes one round of
    // pairing and merging.
    for (int32_t level = 1; level < limit; ++level) {
        std::vector<Item> packages;
        // Neighbours are paired from the lightest up; an odd item left at the end is dropped.
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            Item p{list[i].weight + list[i + 1].weight, list[i].uses};
            for (size_t s = 0; s < n; ++s)
                p.uses[s] = uint16_t(p.uses[s] + list[i + 1].uses[s]);
            packages.push_back(std::move(p));
        }
        std::vector<Item> merged;
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
                   [](const Item& a, const Item& b) { return a.weight < b.weight; });
        list.swap(merged);
    }
    std::vector<int32_t> lengths(n, 0);
    // Each time a symbol's leaf occurs in the 2n - 2 lightest items, its code grows by one bit.
    // For two symbols and limit 1 both leaves are taken once, which gives lengths 1 and 1.
    for (size_t i = 0; i < 2 * n - 2; ++i)
        for (size_t s = 0; s < n; ++s)
            lengths[s] += list[i].uses[s];
    return Cost(counts, lengths);
}

std::vector<uint64_t> Fibonacci(uint32_t n)
{
    std::vector<uint64_t> counts(n, 0);
    uint64_t a = 1, b = 1;
    // Fibonacci counts make an unlimited Huffman tree as deep as possible, since each merge yields
    // a weight next in line for the following one. Stopping at 80 terms keeps the counts and their
    // sum within 64 bits; the remaining symbols count 0.
    for (uint32_t s = 0; s < std::min(n, 80u); ++s) {
        counts[s] = a;
        const uint64_t c = a + b;
        a = b;
        b = c;
    }
    return counts;
}

TEST(HuffCodeLengths, CompleteAndWithinLimitOnEveryAlphabet)
{
    zltest::Rng rng(11);
    for (const Alphabet& a : kAlphabets) {
        const uint32_t n = a.size();
        std::vector<std::pair<const char*, std::vector<uint64_t>>> histograms;
        histograms.push_back({"all zero", std::vector<uint64_t>(n, 0)});
        std::vector<uint64_t> spike(n, 0);
        spike[n / 3] = 1000000;
        histograms.push_back({"single spike", spike});
        histograms.push_back({"fibonacci", Fibonacci(n)});
        std::vector<uint64_t> random(n);
        // About a quarter of the counts are zero. The others have at most 44 bits and differ
        // widely in size, so even 16384 of them add up without overflow.
        for (auto& c : random)
            c = rng.Below(4) == 0 ? 0 : rng.Next() >> (20 + rng.Below(40));
        histograms.push_back({"random", random});
        histograms.push_back({"laplace", hufftest::LaplaceCounts(n, 3.0, 1 << 20)});
        // Each count is 2^44 - 1, so 16384 of them sum to less than 2^58.
        std::vector<uint64_t> huge(n, ~uint64_t(0) >> 20);
        histograms.push_back({"large equal counts", huge});

        for (const auto& [name, counts] : histograms) {
            std::vector<int32_t> lengths;
            zl::BuildCodeLengths(n, counts.data(), a.limit(), lengths);
            ASSERT_EQ(lengths.size(), n);
            uint64_t space = 0;
            hufftest::KraftSumTimes(lengths, a.limit(), space);
            // A code of length l takes 2^(limit - l) units of space, and a complete code fills
            // 2^limit. Lengths 1, 2, 3, 3 at limit 3 take 4 + 2 + 1 + 1 = 8.
            EXPECT_EQ(space, uint64_t(1) << a.limit()) << a.bits << " bits, " << name;
            EXPECT_GE(*std::min_element(lengths.begin(), lengths.end()), 1) << name;
            EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), a.limit()) << a.bits << " bits, " << name;
            std::vector<zl::HuffCodeListEntry> codes;
            EXPECT_TRUE(zl::AssignCanonicalCodes(n, lengths.data(), a.limit(), codes)) << name;
            EXPECT_TRUE(zl::IsCompleteCode(n, lengths.data(), a.limit())) << name;
        }

        // the fibonacci counts want codes far beyond the limit
        std::vector<int32_t> lengths;
        const std::vector<uint64_t> fib = Fibonacci(n);
        zl::BuildCodeLengths(n, fib.data(), a.limit(), lengths);
        EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), a.limit());
    }
}

TEST(HuffCodeLengths, WorkedHistograms)
{
    std::vector<int32_t> lengths;
    for (const Alphabet& a : kAlphabets) {
        std::vector<uint64_t> zero(a.size(), 0);
        zl::BuildCodeLengths(a.size(), zero.data(), a.limit(), lengths);
        EXPECT_EQ(lengths, std::vector<int32_t>(a.size(), int32_t(a.bits))) << "flat code at " << a.bits;
    }

    // The used symbol takes half the code space and the 255 unused ones share the rest: one 8-bit
    // and 254 9-bit codes. In units of 1/512 that is 256 + 2 + 254 = 512.
    for (uint32_t at : {0u, 77u, 255u}) {
        std::vector<uint64_t> spike(256, 0);
        spike[at] = 5;
        zl::BuildCodeLengths(256, spike.data(), 12, lengths);
        EXPECT_EQ(lengths[at], 1);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 8), 1);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 9), 254);
    }

    // equal counts: the higher symbol sorts later and gets the shorter code
    std::vector<uint64_t> two(256, 0);
    two[3] = two[7] = 100;
    zl::BuildCodeLengths(256, two.data(), 12, lengths);
    EXPECT_EQ(lengths[7], 1);
    EXPECT_EQ(lengths[3], 2);

    // two symbols
    const uint64_t pair[2] = {9, 1};
    zl::BuildCodeLengths(2, pair, 12, lengths);
    EXPECT_EQ(lengths, (std::vector<int32_t>{1, 1}));
}

TEST(HuffCodeLengths, TiesFollowSymbolOrder)
{
    // every symbol equally likely except a few; the result must not depend
    // on anything but the counts
    zltest::Rng rng(5);
    std::vector<uint64_t> counts(1024);
    for (auto& c : counts)
        c = 1 + rng.Below(3);
    std::vector<int32_t> a, b;
    zl::BuildCodeLengths(1024, counts.data(), 14, a);
    zl::BuildCodeLengths(1024, counts.data(), 14, b);
    EXPECT_EQ(a, b);
    // among equal counts, lengths never increase with the symbol
    for (uint32_t s = 0; s < 1024; ++s) {
        // Comparing all pairs, not just neighbours, also catches equal counts that lie far apart
        // in the alphabet.
        for (uint32_t t = s + 1; t < 1024; ++t) {
            if (counts[s] == counts[t]) {
                ASSERT_GE(a[s], a[t]) << s << " " << t;
            }
        }
    }
}

TEST(HuffCodeLengths, OptimalUnderTheLimit)
{
    zltest::Rng rng(3);
    for (int round = 0; round < 60; ++round) {
        const uint32_t n = round < 10 ? 256 : 2 + rng.Below(40);
        int32_t minLimit = 1;
        // Finds the shortest limit that can give n symbols distinct codes; n = 5 ends at 3,
        // because 2^2 is too small.
        while ((1u << minLimit) < n)
            ++minLimit;
        // The first ten rounds use 256 symbols with limits 12, 11 and 10. Later ones start at the
        // tightest possible limit, where the limit is most likely to change the result.
        const int32_t limit = round < 10 ? 12 - (round % 3) : minLimit + int32_t(rng.Below(5));
        std::vector<uint64_t> counts(n);
        // Shape 0 gives evenly spread counts, shape 1 gives counts near powers of two that push
        // towards deep trees, and shape 2 gives many zeros and ties.
        const int shape = round % 3;
        for (uint32_t s = 0; s < n; ++s)
            counts[s] = shape == 0 ? rng.Below(1000)
                      : shape == 1 ? (uint64_t(1) << rng.Below(30)) + rng.Below(3)
                                   : rng.Below(4);
        std::vector<int32_t> lengths;
        zl::BuildCodeLengths(n, counts.data(), limit, lengths);
        // Costs are compared instead of lengths because different length sets can be equally good.
        EXPECT_EQ(Cost(counts, lengths), ReferenceCost(counts, limit)) << "round " << round << " n " << n;
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), limit);
        EXPECT_TRUE(zl::IsCompleteCode(n, lengths.data(), limit));
    }
}

TEST(HuffCanonicalCodes, WorkedExamples)
{
    std::vector<zl::HuffCodeListEntry> codes;
    // A=1, B=2, C=3, D=3
    const int32_t abcd[4] = {1, 2, 3, 3};
    ASSERT_TRUE(zl::AssignCanonicalCodes(4, abcd, 12, codes));
    ASSERT_EQ(codes.size(), 4u);
    // Rows are symbol, length and code. Numbering starts at 0 with the longest codes, and symbols
    // of one length go in ascending order. After 000 and 001 the next value, 2, is halved to 1 for
    // length 2, giving 01, and again to 1 for length 1.
    const uint32_t expect[4][3] = {{2, 3, 0b000}, {3, 3, 0b001}, {1, 2, 0b01}, {0, 1, 0b1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(codes[i].symbol, int32_t(expect[i][0])) << i;
        EXPECT_EQ(codes[i].length, expect[i][1]) << i;
        EXPECT_EQ(codes[i].code, expect[i][2]) << i;
    }

    const int32_t overfull[3] = {1, 1, 1};
    EXPECT_FALSE(zl::AssignCanonicalCodes(3, overfull, 12, codes));

    // Two 2-bit codes fill half the space: they can be assigned, but a decoder would meet bit
    // patterns without a symbol.
    const int32_t gap[2] = {2, 2};
    ASSERT_TRUE(zl::AssignCanonicalCodes(2, gap, 12, codes));
    EXPECT_EQ(codes[0].code, 0u);
    EXPECT_EQ(codes[1].code, 1u);
    EXPECT_FALSE(zl::IsCompleteCode(2, gap, 12));

    // An empty alphabet succeeds with a null pointer and clears the codes left by the previous
    // call.
    EXPECT_TRUE(zl::AssignCanonicalCodes(0, nullptr, 12, codes));
    EXPECT_TRUE(codes.empty());
}

TEST(HuffCanonicalCodes, RefusedLengthSets)
{
    std::vector<zl::HuffCodeListEntry> codes;
    struct Case {
        const char* name;
        std::vector<int32_t> lengths;
        int32_t limit;
        bool assign;
        bool complete;
    };
    // The "above the limit" set fills the space exactly at 4 bits, so the limit alone refuses it.
    // In "over-full across lengths" the first three codes already take 1/2 + 1/4 + 1/4, leaving
    // nothing for the fourth.
    const Case cases[] = {
        {"complete", {1, 2, 3, 3}, 3, true, true},
        {"zero length of an unused symbol", {1, 1, 0}, 12, false, false},
        {"negative length", {1, -1, 1}, 12, false, false},
        {"above the limit", {1, 2, 4, 4, 4, 4}, 3, false, false},
        {"limit of 32", {1, 1}, 32, false, false},
        {"over-full at the longest", {2, 2, 2, 2, 2}, 12, false, false},
        {"over-full across lengths", {1, 2, 2, 3}, 12, false, false},
        {"leaves space unused", {1, 2, 4}, 12, true, false},
        {"one symbol of length 1", {1}, 12, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zl::AssignCanonicalCodes(uint32_t(c.lengths.size()), c.lengths.data(), c.limit, codes), c.assign)
            << c.name;
        EXPECT_EQ(zl::IsCompleteCode(uint32_t(c.lengths.size()), c.lengths.data(), c.limit), c.complete) << c.name;
    }
}

TEST(HuffCanonicalCodes, MatchReferenceAndStayBelowTheirLength)
{
    zltest::Rng rng(9);
    for (const Alphabet& a : kAlphabets) {
        for (double spread : {0.3, 2.0, 40.0}) {
            const auto counts = hufftest::LaplaceCounts(a.size(), spread, uint64_t(1) << 40);
            std::vector<int32_t> lengths;
            zl::BuildCodeLengths(a.size(), counts.data(), a.limit(), lengths);
            std::vector<zl::HuffCodeListEntry> codes;
            ASSERT_TRUE(zl::AssignCanonicalCodes(a.size(), lengths.data(), a.limit(), codes));
            const auto ref = hufftest::CanonicalCodes(lengths);
            for (size_t i = 0; i < codes.size(); ++i) {
                const auto& e = codes[i];
                ASSERT_EQ(e.code, ref[size_t(e.symbol)].code) << a.bits << " symbol " << e.symbol;
                ASSERT_EQ(e.length, uint32_t(lengths[size_t(e.symbol)]));
                ASSERT_LT(uint64_t(e.code), uint64_t(1) << e.length);
                // Lengths reach 18 bits, yet the values stay small: numbering starts at 0 with the
                // longest codes and is halved at each shorter length, so it never passes the
                // number of symbols.
                ASSERT_LT(e.code, 1u << 16) << "code values fit 16 bits";
                if (i > 0) {
                    ASSERT_TRUE(codes[i - 1].length > e.length ||
                                (codes[i - 1].length == e.length && codes[i - 1].symbol < e.symbol));
                }
            }
        }
    }
}

} // namespace
