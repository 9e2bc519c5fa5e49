/*
 * Maps component subtypes to compressed ids and QuickTime pixel formats to core formats, using two
 * constant tables. Lookups scan the tables from the top, so row order decides both which match
 * comes first and the order of the returned lists. The encoder translates source formats with
 * QtToZephlaneFormat, and its depth argument chooses between the alpha and the non-alpha variant.
 */
#include "QtFormats.h"

#include <iterator>

#include "zephlane.h"

namespace {

constexpr QtSubtypeInfo kSubtypes[] = {
    {QtFourCC("ZPLN"), 0, 24},   {QtFourCC("Z8RG"), 101, 24}, {QtFourCC("Z8RA"), 102, 32},
    {QtFourCC("Z8Y4"), 103, 24}, {QtFourCC("Z8Y2"), 104, 24}, {QtFourCC("Z8Y0"), 105, 24},
    {QtFourCC("Z8YA"), 106, 32}, {QtFourCC("Z8G0"), 107, 24}, {QtFourCC("Z0Y2"), 108, 24},
    {QtFourCC("Z0RG"), 109, 24}, {QtFourCC("Z0RA"), 110, 32}, {QtFourCC("Z2RG"), 111, 24},
    {QtFourCC("Z2RA"), 112, 32}, {QtFourCC("Z4RG"), 113, 24}, {QtFourCC("Z4RA"), 114, 32},
    {QtFourCC("Z0G0"), 115, 24}, {QtFourCC("Z0Y4"), 118, 24},
};

// The two columns differ only where a format has a fourth channel: at depth 32 it is alpha, at
// other depths it is ignored.
struct PixelFormatRow {
    OSType pixelFormat;
    int32_t atDepth32;
    int32_t atOtherDepth;
};

// The rows 24 and 32 are plain bit depths, used for pixel maps that carry no format code.
constexpr PixelFormatRow kPixelFormats[] = {
    {24, ZEPHLANE_FORMAT_RGB, ZEPHLANE_FORMAT_RGB},
    {32, ZEPHLANE_FORMAT_ARGB, ZEPHLANE_FORMAT_XRGB},
    {QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_BGRX},
    {QtFourCC("RGBA"), ZEPHLANE_FORMAT_RGBA, ZEPHLANE_FORMAT_RGBX},
    {QtFourCC("ABGR"), ZEPHLANE_FORMAT_ABGR, ZEPHLANE_FORMAT_XBGR},
    {QtFourCC("24BG"), ZEPHLANE_FORMAT_BGR, ZEPHLANE_FORMAT_BGR},
    {QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_UYVY},
    {QtFourCC("UYVY"), ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_UYVY},
    {QtFourCC("yuvs"), ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_YUY2},
    {QtFourCC("v210"), ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_V210},
    {QtFourCC("r210"), ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_R210},
    {QtFourCC("R10k"), ZEPHLANE_FORMAT_R10K, ZEPHLANE_FORMAT_R10K},
    {QtFourCC("b64a"), ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_B64X},
    {QtFourCC("b48r"), ZEPHLANE_FORMAT_B48R, ZEPHLANE_FORMAT_B48R},
    {QtFourCC("v308"), ZEPHLANE_FORMAT_V308, ZEPHLANE_FORMAT_V308},
    {QtFourCC("v408"), ZEPHLANE_FORMAT_V408A, ZEPHLANE_FORMAT_V408X},
    {QtFourCC("v410"), ZEPHLANE_FORMAT_V410, ZEPHLANE_FORMAT_V410},
};

} // namespace

QtSubtypeInfo QtLookupSubtype(OSType subtype) {
    for (const QtSubtypeInfo& s : kSubtypes)
        if (s.subtype == subtype)
            return s;
    // An unknown subtype is returned as given, with the id and depth of the ZPLN row.
    return {subtype, 0, 24};
}

std::vector<QtSubtypeInfo> QtRegisteredSubtypes() {
    return {std::begin(kSubtypes), std::end(kSubtypes)};
}

std::vector<OSType> QtSourcePixelFormats() {
    std::vector<OSType> out;
    for (const PixelFormatRow& r : kPixelFormats)
        out.push_back(r.pixelFormat);
    return out;
}

// Ids 116 and 117 give false, although they lie between accepted ones.
bool QtIsHighBitDepthId(int32_t id) {
    return (id >= 108 && id <= 115) || id == 118 || id == 123;
}

// For BGRA, depth 32 gives ZEPHLANE_FORMAT_BGRA and depth 24 gives ZEPHLANE_FORMAT_BGRX. On
// failure the output is left as it was.
bool QtToZephlaneFormat(OSType pixelFormat, int32_t depth, int32_t* format) {
    for (const PixelFormatRow& r : kPixelFormats) {
        if (r.pixelFormat == pixelFormat) {
            *format = depth == 32 ? r.atDepth32 : r.atOtherDepth;
            return true;
        }
    }
    return false;
}

// the rows that give the format at either depth, in table order
int ZephlaneToQtFormats(int32_t format, OSType out[2]) {
    int n = 0;
    // The test on n keeps writes inside out. UYVY fills both places, with 2vuy first and then
    // UYVY, following the rows.
    for (const PixelFormatRow& r : kPixelFormats)
        if (n < 2 && (r.atDepth32 == format || r.atOtherDepth == format))
            out[n++] = r.pixelFormat;
    return n;
}

// Assigns whole lists, so an existing entry for one of these ids is replaced and entries for other
// ids remain.
void FillDecoderOutputPreferences(DecoderOutputPreferences& prefs) {
    prefs[ZEPHLANE_FORMAT_COMP_RGB] = {ZEPHLANE_FORMAT_XRGB};
    prefs[ZEPHLANE_FORMAT_COMP_RGBA] = {ZEPHLANE_FORMAT_ARGB};
    prefs[ZEPHLANE_FORMAT_COMP_YUV422] = {ZEPHLANE_FORMAT_UYVY};
    // Native output comes first here, with UYVY as the second choice.
    prefs[ZEPHLANE_FORMAT_COMP_YUV420] = {0, ZEPHLANE_FORMAT_UYVY};
    prefs[ZEPHLANE_FORMAT_COMP_YUV400] = {0, ZEPHLANE_FORMAT_UYVY};
    for (int32_t id : {ZEPHLANE_FORMAT_COMP_10_RGB, ZEPHLANE_FORMAT_COMP_12_RGB, ZEPHLANE_FORMAT_COMP_14_RGB})
        prefs[id] = {ZEPHLANE_FORMAT_B64X};
    for (int32_t id : {ZEPHLANE_FORMAT_COMP_10_RGBA, ZEPHLANE_FORMAT_COMP_12_RGBA, ZEPHLANE_FORMAT_COMP_14_RGBA})
        prefs[id] = {ZEPHLANE_FORMAT_B64A};
}
