/*
 * Turns symbol counts into length-limited prefix codes. BuildCodeLengths finds the lengths by
 * package-merge, AssignCanonicalCodes sorts the symbols by length and numbers them, and
 * IsCompleteCode tests whether a length set uses up the code space. The three share no state: the
 * lengths array is what passes from one to the next.
 */
#include "coding/HuffCode.h"

#include <algorithm>

namespace zl {

void BuildCodeLengths(uint32_t n, const uint64_t* counts, int32_t maxLength, std::vector<int32_t>& lengths)
{
    CodeLengthScratch scratch;
    BuildCodeLengths(n, counts, maxLength, lengths, scratch);
}

void BuildCodeLengths(uint32_t n, const uint64_t* counts, int32_t maxLength, std::vector<int32_t>& lengths,
                      CodeLengthScratch& scratch)
{
    // Every symbol starts at the limit and is shortened as items are dropped, so the early return
    // below leaves all lengths at maxLength.
    lengths.assign(n, maxLength);
    if (n < 2 || maxLength < 1)
        return;

    std::vector<uint32_t>& leaves = scratch.leaves;
    std::vector<uint32_t>& list = scratch.list;
    std::vector<uint32_t>& next = scratch.next;
    std::vector<uint32_t>& stack = scratch.stack;
    std::vector<CodeLengthPackage>& pool = scratch.pool;
    leaves.resize(n);
    for (uint32_t s = 0; s < n; ++s)
        leaves[s] = s;
    std::sort(leaves.begin(), leaves.end(), [counts](uint32_t x, uint32_t y) {
        return counts[x] != counts[y] ? counts[x] < counts[y] : x < y;
    });

    // Each round packages at most n items (the list never holds more than
    // 2n) and the package tree is at most maxLength deep, so nothing below
    // grows past its reserve.
    pool.clear();
    pool.reserve(size_t(maxLength) * n);
    list.reserve(2 * size_t(n));
    list.assign(leaves.begin(), leaves.end());
    next.reserve(2 * size_t(n));
    stack.clear();
    stack.reserve(size_t(maxLength) + 2);

    auto weight = [&](uint32_t ref) { return ref < n ? counts[ref] : pool[ref - n].weight; };

    // Every leaf inside the dropped item loses one level.
    auto discardLast = [&]() {
        // With counts 1, 1, 2 and maxLength 2 the lengths start as 2, 2, 2. The first round has
        // three items and drops symbol 2, whose length becomes 1; the four items left after the
        // merge are even in number, so the result is 2, 2, 1.
        stack.push_back(list.back());
        list.pop_back();
        while (!stack.empty()) {
            const uint32_t ref = stack.back();
            stack.pop_back();
            if (ref < n) {
                --lengths[ref];
            } else {
                stack.push_back(pool[ref - n].a);
                stack.push_back(pool[ref - n].b);
            }
        }
    };

    for (int32_t round = 1; round < maxLength; ++round) {
        if (list.size() & 1)
            discardLast();
        const uint32_t first = uint32_t(pool.size());
        // The list is sorted by weight, so the packages come out in rising weight too and the
        // merge below can take both inputs in order.
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            pool.push_back({weight(list[i]) + weight(list[i + 1]), list[i], list[i + 1]});
        const uint32_t last = uint32_t(pool.size());

        // merge: a package goes first only when strictly lighter
        next.clear();
        uint32_t li = 0, pi = first;
        while (li < n && pi < last) {
            if (pool[pi].weight < counts[leaves[li]])
                next.push_back(n + pi++);
            else
                next.push_back(leaves[li++]);
        }
        while (li < n)
            next.push_back(leaves[li++]);
        while (pi < last)
            next.push_back(n + pi++);
        list.swap(next);
    }
    if (list.size() & 1)
        discardLast();
}

bool AssignCanonicalCodes(uint32_t n, const int32_t* lengths, int32_t maxLength,
                          std::vector<HuffCodeListEntry>& codes)
{
    if (maxLength >= 32)
        return false;
    uint32_t perLength[32] = {};
    int32_t longest = 0;
    for (uint32_t s = 0; s < n; ++s) {
        const int32_t l = lengths[s];
        if (l < 1 || l > maxLength)
            return false;
        ++perLength[l];
        longest = std::max(longest, l);
    }

    // counting sort: length descending, symbol ascending
    uint32_t pos[32] = {};
    uint32_t at = 0;
    for (int32_t l = longest; l >= 1; --l) {
        pos[l] = at;
        at += perLength[l];
    }
    codes.resize(n);
    for (uint32_t s = 0; s < n; ++s) {
        const int32_t l = lengths[s];
        codes[pos[l]++] = {int32_t(s), uint32_t(l), 0};
    }

    // Starts one below zero so that the first increment gives code 0. Lengths 2, 2, 1 get 00 and
    // 01, then the shift turns 1 into 0 and the next increment gives 1 for the short code.
    uint32_t c = 0xFFFFFFFFu;
    uint32_t i = 0;
    for (int32_t l = longest; l >= 1; --l) {
        for (uint32_t k = 0; k < perLength[l]; ++k)
            codes[i++].code = ++c;
        if (uint64_t(c) >= (uint64_t(1) << l))
            return false;
        c >>= 1;
    }
    return true;
}

bool IsCompleteCode(uint32_t n, const int32_t* lengths, int32_t maxLength)
{
    if (maxLength < 1 || maxLength >= 32)
        return false;
    // Code space in units of the longest code: lengths 2, 2, 1 under maxLength 3 take 2 + 2 + 4 =
    // 8 = 2^3. Terms are at most 2^30 and n is below 2^32, so the sum cannot overflow.
    uint64_t space = 0;
    for (uint32_t s = 0; s < n; ++s) {
        const int32_t l = lengths[s];
        if (l < 1 || l > maxLength)
            return false;
        space += uint64_t(1) << (maxLength - l);
    }
    return space == (uint64_t(1) << maxLength);
}

} // namespace zl

