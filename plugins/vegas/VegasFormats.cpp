/*
 * Holds the tables of pixel layouts and codecs and finds their rows by id or by FourCC. InitInfos
 * fills the two globals from the full lists after trying each codec on the core; until then they
 * are empty and each lookup throws. Lookups scan in table order and return a reference into the
 * vector, which a later InitInfos leaves dangling. Nothing locks the globals, so they must be
 * filled before other threads use them.
 */
#include "VegasFormats.h"

#include <stdexcept>

#include "Riff.h"
#include "ZephlaneCodec.h"

namespace vegas {

FormatInfoTable FormatInfos;
CodecInfoTable CodecInfos;

// A FourCC need not be unique here: the two rows with FourCC 0 and the two SFDB rows differ by
// kFormatAlpha. The depth of the 10-bit YUV rows counts sample bits, not storage: P010 has 10 *
// 1.5 = 15 although its samples sit in 16-bit words.
std::vector<FormatInfo> AllFormatInfos() {
    return {
        {ZEPHLANE_FORMAT_BGRA, 0, 32, kFormatAlpha | kFormatBitsMatch},
        {ZEPHLANE_FORMAT_BGRX, 0, 32, kFormatBitsMatch},
        {ZEPHLANE_FORMAT_UYVY, FourCC("UYVY"), 16, kFormatTopDown},
        {ZEPHLANE_FORMAT_I420, FourCC("I420"), 12, kFormatTopDown},
        {53, FourCC("SFDB"), 128, 0},
        {52, FourCC("SFDB"), 128, kFormatAlpha},
        {51, FourCC("P410"), 30, kFormatTopDown},
        {11, FourCC("v210"), 20, kFormatTopDown},
        {34, FourCC("P210"), 20, kFormatTopDown},
        {57, FourCC("P010"), 15, kFormatTopDown},
    };
}

// The last two numbers of a row are ids of pixel layouts, and they can differ: 104 has 1 for
// rendering and 5 for reading. InitInfos offers the render layout to the core as input.
std::vector<CodecInfo> AllCodecInfos() {
    return {
        {101, FourCC("Z8RG"), 24, 2, 1, 1, 1, 1, u"Zephlane 8-bit RGB"},
        {102, FourCC("Z8RA"), 32, 3, 1, 1, 2, 2, u"Zephlane 8-bit RGBA"},
        {103, FourCC("Z8Y4"), 24, 2, 1, 1, 1, 1, u"Zephlane 8-bit YUV 4:4:4"},
        {104, FourCC("Z8Y2"), 16, 2, 2, 1, 1, 5, u"Zephlane 8-bit YUV 4:2:2"},
        {105, FourCC("Z8Y0"), 12, 2, 2, 2, 1, 10, u"Zephlane 8-bit YUV 4:2:0"},
        {107, FourCC("Z8G0"), 8, 2, 1, 1, 1, 1, u"Zephlane 8-bit YUV 4:0:0 (greyscale)"},
        {106, FourCC("Z8YA"), 32, 3, 1, 1, 2, 2, u"Zephlane 8-bit YUVA 4:4:4:4"},
        {109, FourCC("Z0RG"), 30, 2, 1, 1, 53, 53, u"Zephlane 10-bit RGB"},
        {110, FourCC("Z0RA"), 40, 3, 1, 1, 52, 52, u"Zephlane 10-bit RGBA"},
        {118, FourCC("Z0Y4"), 30, 2, 1, 1, 51, 51, u"Zephlane 10-bit YUV 4:4:4"},
        {108, FourCC("Z0Y2"), 20, 2, 2, 1, 34, 34, u"Zephlane 10-bit YUV 4:2:2"},
        {123, FourCC("Z0Y0"), 15, 2, 2, 2, 57, 57, u"Zephlane 10-bit YUV 4:2:0"},
        {115, FourCC("Z0G0"), 10, 2, 1, 1, 57, 57, u"Zephlane 10-bit YUV 4:0:0 (greyscale)"},
        {111, FourCC("Z2RG"), 36, 2, 1, 1, 53, 53, u"Zephlane 12-bit RGB"},
        {112, FourCC("Z2RA"), 48, 3, 1, 1, 52, 52, u"Zephlane 12-bit RGBA"},
        {113, FourCC("Z4RG"), 42, 2, 1, 1, 53, 53, u"Zephlane 14-bit RGB"},
        {114, FourCC("Z4RA"), 56, 3, 1, 1, 52, 52, u"Zephlane 14-bit RGBA"},
    };
}

const FormatInfo& FormatInfoTable::Lookup_by_zepType(int32_t id) const {
    for (const FormatInfo& f : rows)
        if (f.id == id)
            return f;
    throw std::runtime_error(JoinText({"Infos::Lookup_by_zepType(): format info not found: ", FormatIdName(id)}));
}

const FormatInfo& FormatInfoTable::Lookup(uint32_t fourcc, uint16_t bitCount, bool isAlpha) const {
    // Depth counts only for rows with kFormatBitsMatch, while alpha must agree for each row.
    // FourCC 0 with 32 bits and alpha finds BGRA, with 24 bits it throws, and v210 without alpha
    // is found at whatever depth the caller gives.
    for (const FormatInfo& f : rows)
        if (f.fourcc == fourcc && (!(f.flags & kFormatBitsMatch) || f.bitCount == bitCount) &&
            ((f.flags & kFormatAlpha) != 0) == isAlpha)
            return f;
    throw std::runtime_error(FormatInfoNotFoundText(fourcc, bitCount, isAlpha));
}

const CodecInfo& CodecInfoTable::Lookup_by_zepType(int32_t id) const {
    for (const CodecInfo& c : rows)
        if (c.id == id)
            return c;
    throw std::runtime_error(JoinText({"Infos::Lookup_by_zepType(): format info not found: ", FormatIdName(id)}));
}

const CodecInfo& CodecInfoTable::Lookup_by_fcc(uint32_t fourcc) const {
    for (const CodecInfo& c : rows)
        if (c.fourcc == fourcc)
            return c;
    throw std::runtime_error(JoinText({"CodecInfos::Lookup_by_fcc(): codec info not found: ", FourCCDebugText(fourcc)}));
}

std::string FourCCDebugText(uint32_t fourcc) {
    static const char digits[] = "0123456789ABCDEF";
    uint32_t value = fourcc;
    std::string hex;
    // The loop runs at least once, so 0 prints as "0". Digits go in from the low end without
    // padding: 0x1A gives "A", then "1A".
    do {
        hex.insert(hex.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return JoinText({hex, " [", FourCCText(fourcc), "]"});
}

std::string FormatInfoNotFoundText(uint32_t fourcc, uint16_t bitCount, bool isAlpha) {
    return JoinText({"FormatInfos::Lookup(): format info not found: fcc: ", FourCCDebugText(fourcc),
                     ", bits: ", std::to_string(bitCount), ", isAlpha: ", isAlpha ? "1" : "0"});
}

void InitInfos() {
    FormatInfos.rows.clear();
    CodecInfos.rows.clear();
    try {
        // The lists are built and filtered as locals and moved into the globals only at the end,
        // so an exception on the way never leaves a half-filtered table.
        std::vector<FormatInfo> formats = AllFormatInfos();
        std::vector<CodecInfo> codecs = AllCodecInfos();
        ZephlaneCodec probe;
        // The index moves on only when a row is kept; erasing shifts the next row into place i,
        // and a step there would leave that row untested.
        for (size_t i = 0; i < codecs.size();) {
            // Both frame types say ZEPHLANE_FORMAT_EXTENDED and carry the actual id in their fifth
            // field, which is why they are passed through casts to the basic type.
            ZephlaneFrameTypeEx input{128, 128, ZEPHLANE_FORMAT_EXTENDED, 1, codecs[i].renderFormat, 0, 0, 0, 0};
            ZephlaneFrameTypeEx compressed{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, codecs[i].id, 0, 0, 0, 0};
            try {
                probe.compressQuery(reinterpret_cast<const ZephlaneFrameType*>(&input),
                                    reinterpret_cast<ZephlaneFrameType*>(&compressed), nullptr);
                ++i;
            } catch (const std::exception&) {
                codecs.erase(codecs.begin() + std::ptrdiff_t(i));
            }
        }
        FormatInfos.rows = std::move(formats);
        CodecInfos.rows = std::move(codecs);
    } catch (...) {
        FormatInfos.rows.clear();
        CodecInfos.rows.clear();
    }
}

} // namespace vegas
