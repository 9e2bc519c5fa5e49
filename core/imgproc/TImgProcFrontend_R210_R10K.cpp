/*
 * Converts between packed 32-bit pixels holding three 10-bit samples and three planes of 16-bit
 * words coded as B-G, G and R-G modulo 1024. ToInternal brings a word to native byte order, aligns
 * its fields and takes the differences; FromInternal undoes those steps in reverse order. Both
 * handle eight pixels at a time with SSE2 and finish a row with scalar code that has to give the
 * same bits. The template flags select the byte order and whether the fields start at bit 0 or bit
 * 2.
 */
#include "imgproc/TImgProcFrontend_R210_R10K.h"

#include <emmintrin.h>
#include <cstring>

namespace zl {

namespace {

// Copying through memcpy lets p have any alignment. The swap turns a big-endian host word into a
// native one, so its fields can be taken by shifts.
template <bool LittleEndian>
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (!LittleEndian)
        w = __builtin_bswap32(w);
    return w;
}

template <bool LittleEndian>
inline void StoreWord(uint8_t* p, uint32_t w) {
    if constexpr (!LittleEndian)
        w = __builtin_bswap32(w);
    std::memcpy(p, &w, 4);
}

// Byte swap of each 32-bit lane with SSE2 only: swap the 16-bit halves,
// then the bytes of every half.
inline __m128i Bswap32(__m128i v) {
    // As an example, 0x11223344 becomes 0x33441122 here and 0x44332211 after the next line.
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

inline uint16_t* Row16(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + intptr_t(r) * p.stride);
}

} // namespace

template <bool IsR10K, bool LittleEndian>
void TImgProcFrontend_R210_R10K<IsR10K, LittleEndian>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                   int32_t rows,
                                                                   const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const __m128i m10 = _mm_set1_epi32(1023);
    const __m128i m10w = _mm_set1_epi16(1023);
    // Width rounded down to a multiple of 8: 1922 gives 1920 pixels for the vector loop and 2 for
    // the scalar one.
    const int32_t bulk = width & ~7;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = hostPlanes[0].data + intptr_t(y) * hostPlanes[0].stride;
        uint16_t* d0 = Row16(internalPlanes[0], y);
        uint16_t* d1 = Row16(internalPlanes[1], y);
        uint16_t* d2 = Row16(internalPlanes[2], y);
        // Tested for each row, because a stride that is not a multiple of 16 changes the alignment
        // from row to row.
        const bool aligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
        for (int32_t x = 0; x < bulk; x += 8) {
            const __m128i* s = reinterpret_cast<const __m128i*>(src + 4 * x);
            __m128i w0 = aligned ? _mm_load_si128(s) : _mm_loadu_si128(s);
            __m128i w1 = aligned ? _mm_load_si128(s + 1) : _mm_loadu_si128(s + 1);
            if constexpr (!LittleEndian) {
                w0 = Bswap32(w0);
                w1 = Bswap32(w1);
            }
            // R10K keeps its two unused bits at the bottom. Shifting them out puts B at bit 0, G
            // at bit 10 and R at bit 20 for both layouts, and the swap must come first for the
            // shift to hit the right bits.
            if constexpr (IsR10K) {
                w0 = _mm_srli_epi32(w0, 2);
                w1 = _mm_srli_epi32(w1, 2);
            }
            // The mask drops whatever lies outside the field and keeps values at 1023 or less, so
            // the signed saturation of the pack has no effect.
            __m128i b = _mm_packs_epi32(_mm_and_si128(w0, m10), _mm_and_si128(w1, m10));
            __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, 10), m10),
                                        _mm_and_si128(_mm_srli_epi32(w1, 10), m10));
            __m128i r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, 20), m10),
                                        _mm_and_si128(_mm_srli_epi32(w1, 20), m10));
            // Differences wrap modulo 1024 and so still fit 10 bits: B 5 and G 10 give 1019, and
            // decoding gets back (1019 + 10) & 1023 = 5.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + x), _mm_and_si128(_mm_sub_epi16(b, g), m10w));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + x), g);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + x), _mm_and_si128(_mm_sub_epi16(r, g), m10w));
        }
        for (int32_t x = bulk; x < width; ++x) {
            uint32_t w = LoadWord<LittleEndian>(src + 4 * x);
            if constexpr (IsR10K)
                w >>= 2;
            uint32_t b = w & 1023, g = (w >> 10) & 1023, r = (w >> 20) & 1023;
            d0[x] = uint16_t((b - g) & 1023);
            d1[x] = uint16_t(g);
            d2[x] = uint16_t((r - g) & 1023);
        }
    }
}

template <bool IsR10K, bool LittleEndian>
void TImgProcFrontend_R210_R10K<IsR10K, LittleEndian>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                     int32_t rows,
                                                                     const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const __m128i m10w = _mm_set1_epi16(1023);
    const __m128i zero = _mm_setzero_si128();
    const int32_t bulk = width & ~7;
    // Set once a row has used streaming stores, so that the fence at the end is issued only when
    // needed.
    bool streamed = false;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = hostPlanes[0].data + intptr_t(y) * hostPlanes[0].stride;
        const uint16_t* s0 = Row16(internalPlanes[0], y);
        const uint16_t* s1 = Row16(internalPlanes[1], y);
        const uint16_t* s2 = Row16(internalPlanes[2], y);
        const bool aligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
        streamed |= aligned && bulk > 0;
        for (int32_t x = 0; x < bulk; x += 8) {
            // G is not masked here or in the scalar loop, so the plane must hold values in
            // 0..1023; a higher bit would spill into the R field.
            __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + x));
            __m128i b = _mm_and_si128(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + x)), g), m10w);
            __m128i r = _mm_and_si128(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + x)), g), m10w);
            __m128i w0 = _mm_or_si128(_mm_or_si128(_mm_unpacklo_epi16(b, zero), _mm_slli_epi32(_mm_unpacklo_epi16(g, zero), 10)),
                                      _mm_slli_epi32(_mm_unpacklo_epi16(r, zero), 20));
            __m128i w1 = _mm_or_si128(_mm_or_si128(_mm_unpackhi_epi16(b, zero), _mm_slli_epi32(_mm_unpackhi_epi16(g, zero), 10)),
                                      _mm_slli_epi32(_mm_unpackhi_epi16(r, zero), 20));
            if constexpr (IsR10K) {
                w0 = _mm_slli_epi32(w0, 2);
                w1 = _mm_slli_epi32(w1, 2);
            }
            if constexpr (!LittleEndian) {
                w0 = Bswap32(w0);
                w1 = Bswap32(w1);
            }
            __m128i* d = reinterpret_cast<__m128i*>(dst + 4 * x);
            // Streaming stores write around the cache and fault on an address that is not a
            // multiple of 16, hence the plain stores for other rows.
            if (aligned) {
                _mm_stream_si128(d, w0);
                _mm_stream_si128(d + 1, w1);
            } else {
                _mm_storeu_si128(d, w0);
                _mm_storeu_si128(d + 1, w1);
            }
        }
        for (int32_t x = bulk; x < width; ++x) {
            uint32_t g = s1[x];
            uint32_t b = (s0[x] + g) & 1023, r = (s2[x] + g) & 1023;
            // The two bits outside the fields come out as zero: the top two here, or the bottom
            // two once the R10K shift has moved the word up.
            uint32_t w = b | (g << 10) | (r << 20);
            if constexpr (IsR10K)
                w <<= 2;
            StoreWord<LittleEndian>(dst + 4 * x, w);
        }
    }
    // Make the streamed rows visible to whichever thread reads the frame.
    if (streamed)
        _mm_sfence();
}

// All four pairings of layout and byte order are instantiated here, where the member bodies are
// visible.
template class TImgProcFrontend_R210_R10K<false, false>;
template class TImgProcFrontend_R210_R10K<true, false>;
template class TImgProcFrontend_R210_R10K<false, true>;
template class TImgProcFrontend_R210_R10K<true, true>;

} // namespace zl
