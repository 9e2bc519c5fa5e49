/*
 * Keeps the format ids and their properties in one macro list and derives the rest from it at
 * compile time. The list expands once into the id enum, once into checks against the C interface
 * and once into the row table. A 256-entry index built from that table lets FindFormat reach a row
 * without searching. A final static_assert walks all rows and stops the build when they contradict
 * each other, so a new format means a new row and a new row count.
 */
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "zephlane.h"

namespace zl {

// Every format id of the system, one row each: the host layouts, the
// compressed formats a stream may carry, the compressed ids that only name
// the family of the 16-bit and float hosts, and the markers. The name text
// is the row's own name (native-only ids have none). Columns:
//   name, id, family, bits per sample, alpha, native compressed id, default counterpart
// (native: hosts only; default counterpart: a host's default compressed
// format, a stream format's default raw output).
#define ZL_FORMAT_IDENTITIES(HOST, STREAM, NATIVE_ONLY, MARKER)                 \
    MARKER(UNKNOWN, 0)                                                          \
    HOST(BGRX, 1, Rgb, 8, false, COMP_RGB, COMP_RGB)                            \
    HOST(BGRA, 2, Rgb, 8, true, COMP_RGBA, COMP_RGBA)                           \
    HOST(BGR, 3, Rgb, 8, false, COMP_RGB, COMP_RGB)                             \
    HOST(YUY2, 4, Yuv, 8, false, COMP_YUV422, COMP_YUV422)                      \
    HOST(UYVY, 5, Yuv, 8, false, COMP_YUV422, COMP_YUV422)                      \
    HOST(YV12, 6, Yuv, 8, false, COMP_YUV420, COMP_YUV420)                      \
    HOST(YV24, 7, Yuv, 8, false, COMP_YUV444, COMP_YUV444)                      \
    HOST(AYUV, 8, Yuv, 8, true, COMP_YUV444A, COMP_YUV444A)                     \
    HOST(Y8, 9, Yuv, 8, false, COMP_YUV400, COMP_YUV400)                        \
    HOST(I420, 10, Yuv, 8, false, COMP_YUV420, COMP_YUV420)                     \
    HOST(V210, 11, Yuv, 10, false, COMP_10_YUV422, COMP_10_YUV422)              \
    HOST(R210, 12, Rgb, 10, false, COMP_10_RGB, COMP_10_RGB)                    \
    HOST(R10K, 13, Rgb, 10, false, COMP_10_RGB, COMP_10_RGB)                    \
    HOST(R210_LE, 14, Rgb, 10, false, COMP_10_RGB, COMP_10_RGB)                 \
    HOST(R10K_LE, 15, Rgb, 10, false, COMP_10_RGB, COMP_10_RGB)                 \
    HOST(XRGB, 16, Rgb, 8, false, COMP_RGB, COMP_RGB)                           \
    HOST(RGBX, 17, Rgb, 8, false, COMP_RGB, COMP_RGB)                           \
    HOST(XBGR, 18, Rgb, 8, false, COMP_RGB, COMP_RGB)                           \
    HOST(ARGB, 19, Rgb, 8, true, COMP_RGBA, COMP_RGBA)                          \
    HOST(RGBA, 20, Rgb, 8, true, COMP_RGBA, COMP_RGBA)                          \
    HOST(ABGR, 21, Rgb, 8, true, COMP_RGBA, COMP_RGBA)                          \
    HOST(RGB, 22, Rgb, 8, false, COMP_RGB, COMP_RGB)                            \
    HOST(B64A, 23, Rgb, 16, true, COMP_16_RGBA, COMP_10_RGBA)                   \
    HOST(B64X, 24, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                    \
    HOST(B48R, 25, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                    \
    HOST(RGBA64, 26, Rgb, 16, true, COMP_16_RGBA, COMP_10_RGBA)                 \
    HOST(RGBX64, 27, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                  \
    HOST(RGB48, 28, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                   \
    HOST(I444, 29, Yuv, 8, false, COMP_YUV444, COMP_YUV444)                     \
    HOST(Y16_10, 30, Yuv, 10, false, COMP_10_YUV400, COMP_10_YUV400)            \
    HOST(BGRA64, 31, Rgb, 16, true, COMP_16_RGBA, COMP_10_RGBA)                 \
    HOST(BGRX64, 32, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                  \
    HOST(BGR48, 33, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                   \
    HOST(P210, 34, Yuv, 10, false, COMP_10_YUV422, COMP_10_YUV422)              \
    HOST(YUV422P_10, 35, Yuv, 10, false, COMP_10_YUV422, COMP_10_YUV422)        \
    HOST(GBRP_10, 36, Rgb, 10, false, COMP_10_RGB, COMP_10_RGB)                 \
    HOST(GBRP_12, 37, Rgb, 12, false, COMP_12_RGB, COMP_12_RGB)                 \
    HOST(GBRP_14, 38, Rgb, 14, false, COMP_14_RGB, COMP_14_RGB)                 \
    HOST(GBRP_16, 39, Rgb, 16, false, COMP_16_RGB, COMP_10_RGB)                 \
    HOST(GBRAP_10, 40, Rgb, 10, true, COMP_10_RGBA, COMP_10_RGBA)               \
    HOST(GBRAP_12, 41, Rgb, 12, true, COMP_12_RGBA, COMP_12_RGBA)               \
    HOST(GBRAP_14, 42, Rgb, 14, true, COMP_14_RGBA, COMP_14_RGBA)               \
    HOST(GBRAP_16, 43, Rgb, 16, true, COMP_16_RGBA, COMP_10_RGBA)               \
    HOST(V308, 44, Yuv, 8, false, COMP_YUV444, COMP_YUV444)                     \
    HOST(V408X, 45, Yuv, 8, false, COMP_YUV444, COMP_YUV444)                    \
    HOST(V408A, 46, Yuv, 8, true, COMP_YUV444A, COMP_YUV444A)                   \
    HOST(V410, 47, Yuv, 10, false, COMP_10_YUV444, COMP_10_YUV444)              \
    HOST(YUV444P_10, 48, Yuv, 10, false, COMP_10_YUV444, COMP_10_YUV444)        \
    HOST(VUYX, 49, Yuv, 8, false, COMP_YUV444, COMP_YUV444)                     \
    HOST(VUYA, 50, Yuv, 8, true, COMP_YUV444A, COMP_YUV444A)                    \
    HOST(YUV444P_16, 51, Yuv, 16, false, COMP_16_YUV444, COMP_10_YUV444)        \
    HOST(BGRA_32F, 52, Rgb, 32, true, COMP_32F_RGBA, COMP_10_RGBA)              \
    HOST(BGRX_32F, 53, Rgb, 32, false, COMP_32F_RGB, COMP_10_RGB)               \
    HOST(BAYER_12_PACKED_GBRG, 54, Bayer, 12, false, COMP_12_BAYER, COMP_12_BAYER) \
    HOST(BAYER_12_PACKED_GRBG, 55, Bayer, 12, false, COMP_12_BAYER, COMP_12_BAYER) \
    HOST(BAYER_12_PACKED_BGGR, 56, Bayer, 12, false, COMP_12_BAYER, COMP_12_BAYER) \
    HOST(P010, 57, Yuv, 10, false, COMP_10_YUV420, COMP_10_YUV420)              \
    HOST(YUV420P_10, 58, Yuv, 10, false, COMP_10_YUV420, COMP_10_YUV420)        \
    HOST(YUV422P_16, 59, Yuv, 16, false, COMP_16_YUV422, COMP_10_YUV422)        \
    HOST(YUV420P_16, 60, Yuv, 16, false, COMP_16_YUV420, COMP_10_YUV420)        \
    HOST(Y16, 61, Yuv, 16, false, COMP_16_YUV400, COMP_10_YUV400)               \
    STREAM(COMP_RGB, 101, Rgb, 8, false, BGRX)                                  \
    STREAM(COMP_RGBA, 102, Rgb, 8, true, BGRA)                                  \
    STREAM(COMP_YUV444, 103, Yuv, 8, false, YV24)                               \
    STREAM(COMP_YUV422, 104, Yuv, 8, false, YUY2)                               \
    STREAM(COMP_YUV420, 105, Yuv, 8, false, YV12)                               \
    STREAM(COMP_YUV444A, 106, Yuv, 8, true, AYUV)                               \
    STREAM(COMP_YUV400, 107, Yuv, 8, false, Y8)                                 \
    STREAM(COMP_10_YUV422, 108, Yuv, 10, false, V210)                           \
    STREAM(COMP_10_RGB, 109, Rgb, 10, false, B48R)                              \
    STREAM(COMP_10_RGBA, 110, Rgb, 10, true, B64A)                              \
    STREAM(COMP_12_RGB, 111, Rgb, 12, false, B48R)                              \
    STREAM(COMP_12_RGBA, 112, Rgb, 12, true, B64A)                              \
    STREAM(COMP_14_RGB, 113, Rgb, 14, false, B48R)                              \
    STREAM(COMP_14_RGBA, 114, Rgb, 14, true, B64A)                              \
    STREAM(COMP_10_YUV400, 115, Yuv, 10, false, Y16_10)                         \
    NATIVE_ONLY(COMP_16_RGB, 116, Rgb, 16, false)                               \
    NATIVE_ONLY(COMP_16_RGBA, 117, Rgb, 16, true)                               \
    STREAM(COMP_10_YUV444, 118, Yuv, 10, false, V410)                           \
    NATIVE_ONLY(COMP_16_YUV444, 119, Yuv, 16, false)                            \
    NATIVE_ONLY(COMP_32F_RGB, 120, Rgb, 32, false)                              \
    NATIVE_ONLY(COMP_32F_RGBA, 121, Rgb, 32, true)                              \
    STREAM(COMP_12_BAYER, 122, Bayer, 12, false, BAYER_12_PACKED_GBRG)          \
    STREAM(COMP_10_YUV420, 123, Yuv, 10, false, P010)                           \
    NATIVE_ONLY(COMP_16_YUV422, 124, Yuv, 16, false)                            \
    NATIVE_ONLY(COMP_16_YUV420, 125, Yuv, 16, false)                            \
    NATIVE_ONLY(COMP_16_YUV400, 126, Yuv, 16, false)                            \
    MARKER(EXTENDED, 254)                                                       \
    MARKER(ANY, 255)

// The ids by their short names (fmt::BGRX, fmt::COMP_16_RGB).
namespace fmt {
// The enum is unscoped with a fixed underlying type, so its names convert to the int32_t fields of
// a row without a cast.
enum FormatId : int32_t {
// The variadic tail swallows the remaining columns, which lets one macro serve all four row kinds
// although they differ in length.
#define ZL_FORMAT_ID(name, id, ...) name = id,
    ZL_FORMAT_IDENTITIES(ZL_FORMAT_ID, ZL_FORMAT_ID, ZL_FORMAT_ID, ZL_FORMAT_ID)
#undef ZL_FORMAT_ID
};
} // namespace fmt

// the ids of the C interface are these ids
#define ZL_FORMAT_PUBLIC(name, ...) static_assert(int32_t(fmt::name) == int32_t(ZEPHLANE_FORMAT_##name));
// Native-only rows expand to nothing here, so no public constant is looked up for them.
#define ZL_FORMAT_PRIVATE(...)
// Yields one static_assert per host, stream and marker row; changing an id on one side alone stops
// the build.
ZL_FORMAT_IDENTITIES(ZL_FORMAT_PUBLIC, ZL_FORMAT_PUBLIC, ZL_FORMAT_PRIVATE, ZL_FORMAT_PUBLIC)
#undef ZL_FORMAT_PUBLIC
#undef ZL_FORMAT_PRIVATE

enum class FormatKind : uint8_t { Marker, Host, Stream, NativeOnly };
// Bayer belongs to neither colour family.
enum class FormatFamily : uint8_t { None, Rgb, Yuv, Bayer };

// the stream formats and the native-only ids: 101..126
constexpr bool IsCompressedKind(FormatKind k) { return k == FormatKind::Stream || k == FormatKind::NativeOnly; }

// One row of the table. Which of the last two fields carry a value depends on kind: hosts fill
// both, stream formats only counterpart, and native-only ids and markers leave both at 0.
struct FormatIdentity {
    int32_t id;
    const char* name;  // null for an id without name text
    FormatKind kind;
    FormatFamily family;
    int32_t bits;      // per sample; 32 for float
    bool alpha;
    // May name a native-only id: B48R has COMP_16_RGB here, while its default stream format is
    // COMP_10_RGB.
    int32_t native;    // a host's lossless compressed id
    // Points from a host to a stream format and from a stream format to a host. The two directions
    // need not mirror each other: BGR leads to COMP_RGB, which leads back to BGRX.
    int32_t counterpart;
};

// Rows stand in the order of the macro list, and the index below stores their positions. The table
// has static storage, so pointers to its rows stay valid for the whole run.
inline constexpr FormatIdentity kFormatIdentities[] = {
#define ZL_FORMAT_HOST(n, id, fam, bits, alpha, native, def) \
    {id, #n, FormatKind::Host, FormatFamily::fam, bits, alpha, fmt::native, fmt::def},
#define ZL_FORMAT_STREAM(n, id, fam, bits, alpha, def) \
    {id, #n, FormatKind::Stream, FormatFamily::fam, bits, alpha, 0, fmt::def},
#define ZL_FORMAT_NATIVE_ONLY(n, id, fam, bits, alpha) \
    {id, nullptr, FormatKind::NativeOnly, FormatFamily::fam, bits, alpha, 0, 0},
#define ZL_FORMAT_MARKER(n, id) {id, #n, FormatKind::Marker, FormatFamily::None, 0, false, 0, 0},
    ZL_FORMAT_IDENTITIES(ZL_FORMAT_HOST, ZL_FORMAT_STREAM, ZL_FORMAT_NATIVE_ONLY, ZL_FORMAT_MARKER)
#undef ZL_FORMAT_HOST
#undef ZL_FORMAT_STREAM
#undef ZL_FORMAT_NATIVE_ONLY
#undef ZL_FORMAT_MARKER
};

namespace detail {
// row index + 1 of every id 0..255, 0 where the id is unassigned
constexpr std::array<uint8_t, 256> FormatRowIndex() {
    // Zero-filled first, so an id that no row claims keeps the 0 that means unassigned.
    std::array<uint8_t, 256> index{};
    // Stores position + 1 because row 0 is a real row (UNKNOWN). The uint8_t entries allow for 255
    // rows at most. An id outside 0..255 would index past the array, which is an error during
    // constant evaluation and stops the build.
    for (size_t i = 0; i < std::size(kFormatIdentities); ++i)
        index[size_t(kFormatIdentities[i].id)] = uint8_t(i + 1);
    return index;
}
// Computed by the compiler, so a lookup at run time costs a range check and one array read.
inline constexpr std::array<uint8_t, 256> kFormatRowIndex = FormatRowIndex();
// row of an id, -1 outside the table
constexpr int FormatRow(int32_t id) { return id < 0 || id > 255 ? -1 : int(kFormatRowIndex[size_t(id)]) - 1; }
} // namespace detail

// The row of an id; null for an id outside the table.
inline const FormatIdentity* FindFormat(int32_t id) {
    // Gaps in the numbering give -1 just like ids out of range: 62 is stored as 0, and 0 - 1 is
    // -1.
    const int row = detail::FormatRow(id);
    // The markers have rows as well, so id 0 returns the UNKNOWN row and not null. A caller that
    // needs a real format has to look at kind too.
    return row < 0 ? nullptr : &kFormatIdentities[row];
}

// Covers every row in table order, markers and native-only ids included; a loop over it has to
// filter by kind.
constexpr std::span<const FormatIdentity> FormatIdentities() { return kFormatIdentities; }

namespace detail {
// The sign test comes first because FormatRow returns -1 for an unassigned id, which must not be
// used as an index.
constexpr bool IsCompressedRow(int row) { return row >= 0 && IsCompressedKind(kFormatIdentities[row].kind); }
// Leaves out the bit depth on purpose of its callers: a default may differ in depth, as with the
// 16-bit B48R and COMP_10_RGB, and only the native id is compared on bits as well. Chroma
// subsampling has no column, so a new row's subsampling has to be checked by hand.
constexpr bool SameKind(const FormatIdentity& a, const FormatIdentity& b) {
    return a.family == b.family && a.alpha == b.alpha;
}
// Rows that would contradict each other: ids twice, a host whose native id
// is not a compressed id of its family, bit depth and alpha, a default that
// is not a stream format (hosts) or not a host (stream formats) alike.
// Indices, not pointers: a sanitizer build does not fold pointer tests.
constexpr bool FormatIdentitiesAgree() {
    int rows = 0;
    for (const auto& f : kFormatIdentities) {
        // The index keeps the last row that claims an id. If two rows shared one, the earlier
        // would look up the later one's position and fail here.
        if (FormatRow(f.id) != rows)
            return false;
        // A counterpart of 0 resolves to the UNKNOWN row, whose kind is Marker, so a host or
        // stream row that lacks one fails the kind tests below.
        const int d = FormatRow(f.counterpart);
        switch (f.kind) {
        case FormatKind::Host: {
            const int n = FormatRow(f.native);
            // The native id must keep the host's full depth: a 16-bit host needs a 16-bit
            // compressed id, native-only or not.
            if (!IsCompressedRow(n) || !SameKind(kFormatIdentities[n], f) || kFormatIdentities[n].bits != f.bits)
                return false;
            if (d < 0 || kFormatIdentities[d].kind != FormatKind::Stream || !SameKind(kFormatIdentities[d], f))
                return false;
            // Where the native id can itself be carried by a stream, it must also be the default,
            // as COMP_RGB is for BGRX. Only hosts with a native-only id may have a different
            // default.
            if (kFormatIdentities[n].kind == FormatKind::Stream && d != n)
                return false;
            break;
        }
        case FormatKind::Stream:
            // Depth is not compared, since a stream format may unpack into a wider host:
            // COMP_12_RGB has 12 bits and its default output B48R has 16.
            if (d < 0 || kFormatIdentities[d].kind != FormatKind::Host || !SameKind(kFormatIdentities[d], f))
                return false;
            break;
        // Markers and native-only ids take part in no pairing, so both links have to stay 0.
        default:
            if (f.native != 0 || f.counterpart != 0)
                return false;
            break;
        }
        ++rows;
    }
    // UNKNOWN, the hosts 1..61, the compressed ids 101..126 and the two closing markers make 90
    // rows. Adding or removing a row means changing the matching term here.
    return rows == 1 + 61 + 26 + 2;
}
static_assert(FormatIdentitiesAgree(), "format identities contradict each other");
} // namespace detail

} // namespace zl
