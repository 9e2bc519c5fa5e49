/*
 * Rebuilds predicted planes in place by adding to each residual a prediction formed from samples
 * already rebuilt. UnpredictPlaneT does row 0 from the left, then goes row by row for left and
 * gradient, or hands the later rows to MedianBands. That cuts them into bands, finishes a triangle
 * at the left edge in scalar code, runs MedianBandT over the skewed middle and closes the right
 * edge in scalar code. U8 and U16 supply the lane operations for the two sample widths. Order
 * matters throughout: a sample is rebuilt only after the neighbours it is predicted from are
 * final.
 */
#include "coding/Unpredict.h"

#include "coding/ImgProcBackend.h"
#include "coding/PredictCommon.h"

#include <array>
#include <utility>

namespace zl {

using namespace predict_detail;

namespace {

// Byte samples: 16 lanes, bands of up to 15 rows.
struct U8 {
    using S = uint8_t;
    static constexpr int lanes = 16;
    // One lane of a band vector is taken by the row above the band, so a band has at most lanes -
    // 1 rows.
    static constexpr int maxBand = 15;
    // The cast wraps the sum modulo 256: residual 250 on a prediction of 10 gives 260 - 256 = 4.
    static S Add(int r, int p) { return S(r + p); }
    static S Median(const S* cur, const S* up, int32_t x) {
        return Add(cur[x], MedianPred8(cur[x - 1], up[x], up[x - 1]));
    }
    static S Gradient(const S* cur, const S* up, int32_t x) { return Add(cur[x], cur[x - 1] + up[x] - up[x - 1]); }

    static __m128i VAdd(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
    static __m128i VSub(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
    static __m128i Up1(__m128i v) { return _mm_slli_si128(v, 1); }
    // Byte lanes wrap by themselves, so nothing has to be masked here, unlike in U16.
    static __m128i Fix(__m128i v) { return v; }
    // Moves the last lane to lane 0 and clears the others, the form in which Prefix takes its
    // carry.
    static __m128i Carry(__m128i v) { return _mm_srli_si128(v, 15); }
    static __m128i VMedian(__m128i l, __m128i t, __m128i g) { return Median8x16(l, t, g); }
    // Prefix sum of the lanes, plus the carry in lane 0.
    static __m128i Prefix(__m128i v, __m128i carry) {
        // Each step adds a copy shifted twice as far, so four steps sum 16 lanes. Shown on four
        // lanes, 1 2 3 4 with carry 10 become 11 2 3 4, then 11 13 5 7, then 11 13 16 20.
        v = _mm_add_epi8(v, carry);
        v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        return _mm_add_epi8(v, _mm_slli_si128(v, 8));
    }
    // In-place transpose of a 16 x 16 byte block.
    static void Transpose(__m128i* v) {
        // A round interleaves register i with register i + 8, which rotates the 8-bit index
        // (register, lane) left by one bit. Four rounds swap its halves, so byte l of register r
        // ends as byte r of register l. A second call undoes the first.
        for (int round = 0; round < 4; ++round) {
            __m128i o[16];
            for (int i = 0; i < 8; ++i) {
                o[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
                o[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
            }
            for (int i = 0; i < 16; ++i)
                v[i] = o[i];
        }
    }
};

// 16-bit words holding Bits-bit samples: 8 lanes, bands of up to 7 rows.
template <int Bits>
struct U16 {
    using S = uint16_t;
    static constexpr int lanes = 8;
    static constexpr int maxBand = 7;
    static constexpr int mask = (1 << Bits) - 1;
    // The mask also brings negative sums back into range: at 10 bits, 5 + (-8) = -3 becomes 1021.
    static S Add(int r, int p) { return S((r + p) & mask); }
    static S Median(const S* cur, const S* up, int32_t x) {
        return Add(cur[x], MedianPred16(cur[x - 1], up[x], up[x - 1]));
    }
    static S Gradient(const S* cur, const S* up, int32_t x) { return Add(cur[x], cur[x - 1] + up[x] - up[x - 1]); }

    static __m128i M() { return _mm_set1_epi16(int16_t(mask)); }
    static __m128i VAdd(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static __m128i VSub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
    static __m128i Up1(__m128i v) { return _mm_slli_si128(v, 2); }
    static __m128i Fix(__m128i v) { return _mm_and_si128(v, M()); }
    static __m128i Carry(__m128i v) { return _mm_srli_si128(v, 14); }
    static __m128i VMedian(__m128i l, __m128i t, __m128i g) { return Median16x8(l, t, g); }
    static __m128i Prefix(__m128i v, __m128i carry) {
        v = _mm_add_epi16(v, carry);
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        // One mask at the end is enough: 2^Bits divides 65536, so a wrap in the 16-bit lanes on
        // the way leaves the low Bits bits right.
        return _mm_and_si128(v, M());
    }
    static void Transpose(__m128i* v) {
        // Eight registers of eight lanes have a 6-bit index, so three rounds swap its halves.
        for (int round = 0; round < 3; ++round) {
            __m128i o[8];
            for (int i = 0; i < 4; ++i) {
                o[2 * i] = _mm_unpacklo_epi16(v[i], v[i + 4]);
                o[2 * i + 1] = _mm_unpackhi_epi16(v[i], v[i + 4]);
            }
            for (int i = 0; i < 8; ++i)
                v[i] = o[i];
        }
    }
};

// Unaligned, because the row above and the skewed band rows are read from columns that need not
// lie on a 16-byte boundary.
template <class O>
inline __m128i LoadU(const typename O::S* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Columns 1 .. width - 1 of a left-predicted row: a prefix sum seeded with
// column 0, aligned vectors between scalar head and tail.
template <class O>
void LeftRow(typename O::S* cur, int32_t width) {
    // The aligned loads and stores below need cur + x on a 16-byte boundary once the head is done,
    // and a body of whole vectors.
    const RowSplit sp = SplitRow(cur, width);
    int32_t x = 1;
    for (const int32_t e = 1 + sp.head; x < e; ++x)
        cur[x] = O::Add(cur[x], cur[x - 1]);
    if (sp.body > 0) {
        // Lane 0 gets the last rebuilt sample and the other lanes zero, so the first vector
        // continues the sum of the head.
        __m128i carry = _mm_cvtsi32_si128(cur[x - 1]);
        for (const int32_t e = x + sp.body; x < e; x += O::lanes) {
            __m128i* p = reinterpret_cast<__m128i*>(cur + x);
            const __m128i v = O::Prefix(_mm_load_si128(p), carry);
            _mm_store_si128(p, v);
            carry = O::Carry(v);
        }
    }
    for (; x < width; ++x)
        cur[x] = O::Add(cur[x], cur[x - 1]);
}

// Columns 1 .. width - 1 of a gradient row: residual + T - TL per lane, then
// the same prefix sum as a left row.
template <class O>
void GradientRow(typename O::S* cur, const typename O::S* up, int32_t width) {
    const RowSplit sp = SplitRow(cur, width);
    int32_t x = 1;
    for (const int32_t e = 1 + sp.head; x < e; ++x)
        cur[x] = O::Gradient(cur, up, x);
    if (sp.body > 0) {
        __m128i carry = _mm_cvtsi32_si128(cur[x - 1]);
        for (const int32_t e = x + sp.body; x < e; x += O::lanes) {
            __m128i* p = reinterpret_cast<__m128i*>(cur + x);
            // The gradient L + T - TL is linear in L, so T - TL can be added to the residuals
            // first, leaving the chain through L as a plain sum. The row above is final, so all
            // lanes can read it at once. In U16 these sums stay unmasked until the end of Prefix.
            const __m128i d = O::VSub(O::VAdd(_mm_load_si128(p), LoadU<O>(up + x)), LoadU<O>(up + x - 1));
            const __m128i v = O::Prefix(d, carry);
            _mm_store_si128(p, v);
            carry = O::Carry(v);
        }
    }
    for (; x < width; ++x)
        cur[x] = O::Gradient(cur, up, x);
}

// The skewed band kernel for N rows (see Unpredict.h), run on P bands of
// the same geometry at once: their dependency chains are independent, so the
// steps of one fill the latency of the other's.
template <class O, int N, int P>
void MedianBandT(typename O::S* const* starts, int32_t count, const int32_t* strides) {
    using S = typename O::S;
    constexpr int G = O::lanes;
    // Lane 0 carries the row above and lanes 1 .. N the band rows, so N + 1 lanes must fit in G.
    static_assert(N >= 2 && N < G);
    if (count <= 0)
        return;
    const S* above[P]; // row above at column N
    S* rowAt[P][N];    // band row k at column N - k
    __m128i v[P], w[P];
    for (int c = 0; c < P; ++c) {
        const ptrdiff_t st = strides[c];
        above[c] = starts[c] - st;
        // One row down is also one column left. At any step, a sample's left and upper neighbours
        // were thus made one step earlier and its upper-left neighbour two steps earlier.
        for (int k = 0; k < N; ++k)
            rowAt[c][k] = starts[c] + k * (st - 1);
        // state of the last two steps, from the staircase the prologue made
        alignas(16) S v0[G] = {}, w0[G] = {};
        // v holds the newest sample of each row, w the one before it. For N = 3, v starts with
        // column 3 of the row above and columns 2, 1 and 0 of band rows 0, 1 and 2.
        v0[0] = above[c][0];
        w0[0] = above[c][-1];
        for (int k = 0; k < N; ++k)
            v0[k + 1] = rowAt[c][k][-1];
        // The last band row has only column 0 behind it, so its older sample would lie at column
        // -1. Its lane stays zero, and no stored lane depends on it.
        for (int k = 0; k + 1 < N; ++k)
            w0[k + 1] = rowAt[c][k][-2];
        v[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(v0));
        w[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(w0));
    }
    // Lane 0 must pass the row above through unchanged, so its prediction is cleared with this
    // mask.
    const __m128i keep = O::Up1(_mm_set1_epi32(-1)); // every lane but lane 0

    const int32_t groups = count / G;
    for (int32_t g = 0; g < groups; ++g) {
        const ptrdiff_t off = ptrdiff_t(g) * G;
        __m128i f[P][G];
        for (int c = 0; c < P; ++c) {
            // The row above from one column on; the last vector of a count
            // that is a whole number of groups must not read past that row's end.
            if (g + 1 == groups && count % G == 0)
                f[c][0] = _mm_srli_si128(LoadU<O>(above[c] + off), int(sizeof(S)));
            else
                f[c][0] = LoadU<O>(above[c] + off + 1);
            for (int k = 0; k < N; ++k)
                f[c][k + 1] = LoadU<O>(rowAt[c][k] + off);
            // Lanes above N are computed along with the others but not stored; zero gives them a
            // defined input.
            for (int k = N + 1; k < G; ++k)
                f[c][k] = _mm_setzero_si128();
            // Turns rows into steps: f[c][s] now holds the input of every lane for step s.
            O::Transpose(f[c]);
        }
        for (int s = 0; s < G; ++s) {
            for (int c = 0; c < P; ++c) {
                // Moving the state up one lane hands each row the values of the row above it: v
                // gives T and w gives TL, while v unshifted is L.
                const __m128i t = O::Up1(v[c]);
                const __m128i tl = O::Up1(w[c]);
                // In U16 the samples are below 2^Bits, so even at 14 bits this stays within -16383
                // .. 32766 and fits a signed lane. Byte lanes wrap modulo 256.
                const __m128i grad = O::VSub(O::VAdd(v[c], t), tl);
                const __m128i p = _mm_and_si128(O::VMedian(v[c], t, grad), keep);
                w[c] = v[c];
                // The mask has to come before the value serves as L, T and TL in later steps.
                v[c] = O::Fix(O::VAdd(f[c][s], p));
                f[c][s] = v[c];
            }
        }
        for (int c = 0; c < P; ++c) {
            // Back to row order. f[c][0], the row above, is not written back.
            O::Transpose(f[c]);
            for (int k = 0; k < N; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rowAt[c][k] + off), f[c][k + 1]);
        }
    }

    // The last count mod G steps, row by row.
    const int32_t rest = count % G;
    if (rest == 0)
        return;
    const int32_t done = groups * G;
    // Top row first, since row k reads row k - 1 up to the same column. With N = 3, count = 20 and
    // byte lanes, one group does 16 steps and band row 1 is finished here in columns 18 .. 21.
    for (int c = 0; c < P; ++c) {
        for (int k = 0; k < N; ++k) {
            S* row = rowAt[c][k] - (N - k); // column 0 of band row k
            const S* up = row - strides[c];
            for (int32_t x = N - k + done, e = x + rest; x < e; ++x)
                row[x] = O::Median(row, up, x);
        }
    }
}

// Adapts the one-plane kernel to the signature of MedianBandFn8 and MedianBandFn16, which take
// start and stride by value.
template <class O, int N>
void MedianBand(typename O::S* start, int32_t count, int32_t stride) {
    MedianBandT<O, N, 1>(&start, count, &stride);
}

template <class O, int P>
using BandFn = void (*)(typename O::S* const*, int32_t, const int32_t*);

template <class O, int P, int... Ns>
constexpr auto MakeBandTable(std::integer_sequence<int, Ns...>) {
    return std::array<BandFn<O, P>, sizeof...(Ns)>{&MedianBandT<O, Ns + 2, P>...};
}

// Entry n - 2 is the kernel for n rows. The maxBand - 1 entries cover 2 .. maxBand, 14 for bytes
// and 6 for words.
template <class O, int P>
constexpr auto bandTable = MakeBandTable<O, P>(std::make_integer_sequence<int, O::maxBand - 1>{});

// Must run left to right, as each prediction reads cur[x - 1] already rebuilt. An empty range does
// nothing.
template <class O>
void MedianRowScalar(typename O::S* cur, const typename O::S* up, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x)
        cur[x] = O::Median(cur, up, x);
}

// A band of one row.
template <class O>
void MedianSingleRow(typename O::S* cur, ptrdiff_t stride, int32_t width) {
    const typename O::S* up = cur - stride;
    if constexpr (sizeof(typename O::S) == 1) {
        // UnpredictMedianRow8 works in whole groups of 16, so the rest is done around it. The
        // three calls keep column order because each starts from the last sample of the one
        // before.
        const RowSplit sp = SplitRow(cur, width);
        MedianRowScalar<O>(cur, up, 1, 1 + sp.head);
        UnpredictMedianRow8(cur + 1 + sp.head, sp.body, int32_t(stride));
        MedianRowScalar<O>(cur, up, 1 + sp.head + sp.body, width);
    } else {
        MedianRowScalar<O>(cur, up, 1, width);
    }
}

// Median rows 1 .. rows - 1 of P planes of the same geometry, in bands of
// up to maxBand rows.
template <class O, int P>
void MedianBands(typename O::S* const* data, const ptrdiff_t* stride, int32_t width, int32_t rows) {
    using S = typename O::S;
    for (int32_t first = 1; first < rows; first += O::maxBand) {
        // With 20 byte rows, rows 1 .. 15 form one band and rows 16 .. 19 a band of four.
        const int n = int(std::min<int32_t>(rows - first, O::maxBand));
        S* band[P];
        S* starts[P];
        int32_t strides[P];
        for (int c = 0; c < P; ++c) {
            band[c] = RowAt(data[c], stride[c], first);
            starts[c] = band[c] + n;
            strides[c] = int32_t(stride[c]);
            // Prologue: the staircase left of the kernel's diagonal.
            for (int k = 0; k < n; ++k) {
                S* row = band[c] + k * stride[c];
                const S* up = row - stride[c];
                row[0] = O::Add(row[0], up[0]);
                // Band row k gets columns 0 .. n - 1 - k, clipped to the width: for n = 3, columns
                // 0 .. 2, then 0 .. 1, then 0.
                MedianRowScalar<O>(row, up, 1, 1 + std::min<int32_t>(n - 1 - k, width - 1));
            }
        }
        if (n == 1) {
            for (int c = 0; c < P; ++c)
                MedianSingleRow<O>(band[c], stride[c], width);
            continue;
        }
        // When width is not above n the kernel has nothing to do, and prologue and epilogue
        // rebuild the whole band.
        const int32_t count = std::max<int32_t>(width - n, 0);
        bandTable<O, P>[n - 2](starts, count, strides);
        // Epilogue: the staircase right of it.
        for (int c = 0; c < P; ++c) {
            // Row 0 is complete already. With n = 3 and width = 10, count is 7 and the kernel ends
            // at columns 9, 8 and 7, which leaves column 9 of row 1 and columns 8 and 9 of row 2.
            // The next band needs the last of these rows finished as its row above.
            for (int k = 1; k < n; ++k) {
                S* row = band[c] + k * stride[c];
                const int32_t from = n - k + count;
                MedianRowScalar<O>(row, row - stride[c], from, from + std::max<int32_t>(width - n - count + k, 0));
            }
        }
    }
}

template <class O>
void UnpredictPlaneT(typename O::S* data, ptrdiff_t stride, int32_t width, int32_t rows, int32_t predictor) {
    // Row 0 has no row above, so it is a left row whatever the predictor.
    LeftRow<O>(data, width);
    if (rows <= 1)
        return;
    if (predictor == PREDICT_LEFT || predictor == PREDICT_GRADIENT) {
        for (int32_t y = 1; y < rows; ++y) {
            typename O::S* cur = RowAt(data, stride, y);
            const typename O::S* up = cur - stride;
            // Column 0 has no left neighbour and is predicted from above. It comes first because
            // it seeds the rest of the row.
            cur[0] = O::Add(cur[0], up[0]);
            if (predictor == PREDICT_LEFT)
                LeftRow<O>(cur, width);
            else
                GradientRow<O>(cur, up, width);
        }
    } else {
        MedianBands<O, 1>(&data, &stride, width, rows);
    }
}

// Two planes of the same geometry, both median predicted.
template <class O>
void UnpredictMedianPairT(typename O::S* a, typename O::S* b, ptrdiff_t strideA, ptrdiff_t strideB, int32_t width,
                          int32_t rows) {
    LeftRow<O>(a, width);
    LeftRow<O>(b, width);
    if (rows <= 1)
        return;
    typename O::S* const data[2] = {a, b};
    const ptrdiff_t stride[2] = {strideA, strideB};
    MedianBands<O, 2>(data, stride, width, rows);
}

} // namespace

void UnpredictMedianRow8(uint8_t* first, int32_t count, int32_t stride) {
    const uint8_t* up = first - ptrdiff_t(stride);
    for (int32_t group = 0; group < count; group += 16) {
        // l carries the left neighbour through the group. A group runs in full, so a count that is
        // not a multiple of 16 would write past its end.
        int l = first[group - 1];
        for (int32_t i = group; i < group + 16; ++i) {
            l = uint8_t(first[i] + MedianPred8(l, up[i], up[i - 1]));
            first[i] = uint8_t(l);
        }
    }
}

namespace {

template <class O, int... Ns>
constexpr auto MakeSingleTable(std::integer_sequence<int, Ns...>) {
    return std::array<void (*)(typename O::S*, int32_t, int32_t), sizeof...(Ns)>{&MedianBand<O, Ns + 2>...};
}

template <class O>
constexpr auto singleTable = MakeSingleTable<O>(std::make_integer_sequence<int, O::maxBand - 1>{});

} // namespace

MedianBandFn8 UnpredictMedianBand(int n) {
    // Null when there is no kernel for n, which includes a band of one row.
    return n >= 2 && n <= U8::maxBand ? singleTable<U8>[n - 2] : nullptr;
}

MedianBandFn16 UnpredictMedianBand16(int n, int bits) {
    // 7 is maxBand of U16 at each depth. A depth outside the switch gives null as well.
    if (n < 2 || n > 7)
        return nullptr;
    switch (bits) {
    case 10: return singleTable<U16<10>>[n - 2];
    case 12: return singleTable<U16<12>>[n - 2];
    case 14: return singleTable<U16<14>>[n - 2];
    default: return nullptr;
    }
}

template <int Bits>
void UnpredictPlane(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    if constexpr (Bits == 8)
        UnpredictPlaneT<U8>(plane.data, plane.stride, width, rows, predictor);
    else
        UnpredictPlaneT<U16<Bits>>(reinterpret_cast<uint16_t*>(plane.data), plane.stride / 2, width, rows,
                                   predictor);
}

template void UnpredictPlane<8>(PlaneRef, int32_t, int32_t, int32_t);
template void UnpredictPlane<10>(PlaneRef, int32_t, int32_t, int32_t);
template void UnpredictPlane<12>(PlaneRef, int32_t, int32_t, int32_t);
template void UnpredictPlane<14>(PlaneRef, int32_t, int32_t, int32_t);

template <int Bits>
void UnpredictMedianPair(PlaneRef a, PlaneRef b, int32_t width, int32_t rows) {
    if constexpr (Bits == 8)
        UnpredictMedianPairT<U8>(a.data, b.data, a.stride, b.stride, width, rows);
    else
        UnpredictMedianPairT<U16<Bits>>(reinterpret_cast<uint16_t*>(a.data), reinterpret_cast<uint16_t*>(b.data),
                                        a.stride / 2, b.stride / 2, width, rows);
}

template void UnpredictMedianPair<8>(PlaneRef, PlaneRef, int32_t, int32_t);
template void UnpredictMedianPair<10>(PlaneRef, PlaneRef, int32_t, int32_t);
template void UnpredictMedianPair<12>(PlaneRef, PlaneRef, int32_t, int32_t);
template void UnpredictMedianPair<14>(PlaneRef, PlaneRef, int32_t, int32_t);

} // namespace zl
