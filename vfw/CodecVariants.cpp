/*
 * Holds the fixed table of codecs and turns it into the list that the rest of the driver searches
 * and edits. BuildCodecVariants copies each row, packs its four characters into a number and gives
 * the copy the default encode state, so the variants start out alike and differ in identity only.
 * FindVariant compares codes exactly, so a code in lower case has to go through UpperFourCC first.
 */
#include "CodecVariants.h"

#include <iterator>

#include "VfwAbi.h"

namespace vfw {

// An InputColorSpace of -1 sets no limit on the input and is what the dialog lists as "All
// supported". CompMethod 4 and ColorMatrix 2 are also the fallbacks in ClampEncodeState, so keep
// the two functions in step.
EncodeState DefaultEncodeState() {
    EncodeState s;
    s.Version = 202;
    s.NumEncodeThreads = 1;
    s.AutoEncodeThreads = 1;
    s.CompMethod = 4;
    s.CoderMode = 2;
    s.InputColorSpace = -1;
    s.Interlaced = 0;
    s.ColorMatrix = 2;
    s.FullRangeYUV = 0;
    s.InterpolateDownscale = 1;
    s.reserved = 0;
    return s;
}

void ClampEncodeState(EncodeState& s) {
    // The unsigned cast catches negatives with one comparison: -1 becomes 4294967295 and ends as
    // 4. The values 0, 2, 3 and 4 pass.
    if (uint32_t(s.CompMethod) > 4 || s.CompMethod == 1)
        s.CompMethod = 4;
    if (s.ColorMatrix != 1 && s.ColorMatrix != 2)
        s.ColorMatrix = 2;
    if (uint32_t(s.CoderMode) > 3)
        s.CoderMode = 2;
}

namespace {

// fourcc needs five chars because the literal brings its terminating null; only the first four are
// packed.
struct VariantRow {
    int32_t id;
    char fourcc[5];
    const char* shortName;
    const char* longName;
};

// The order of the rows is the order of the built list, and so of the dialog's variant combo.
constexpr VariantRow kVariants[] = {
    {0, "ZPLN", "Zephlane Gen.", "Zephlane Decoder (Generic)"},
    {101, "Z8RG", "Zephlane RGB", "Zephlane - RGB"},
    {102, "Z8RA", "Zephlane RGBA", "Zephlane - RGBA"},
    {106, "Z8YA", "Zephlane YUVA", "Zephlane - YUVA 4:4:4:4"},
    {103, "Z8Y4", "Zephlane YUV444", "Zephlane - YUV 4:4:4"},
    {104, "Z8Y2", "Zephlane YUV422", "Zephlane - YUV 4:2:2"},
    {105, "Z8Y0", "Zephlane YUV420", "Zephlane - YUV 4:2:0"},
    {107, "Z8G0", "Zephlane YUV400", "Zephlane - YUV 4:0:0 (Greyscale)"},
    {109, "Z0RG", "ZPLN 10b RGB", "Zephlane 10-bit RGB"},
    {110, "Z0RA", "ZPLN 10b RGBA", "Zephlane 10-bit RGBA"},
    {118, "Z0Y4", "ZPLN 10b YUV444", "Zephlane 10-bit YUV 4:4:4"},
    {108, "Z0Y2", "ZPLN 10b YUV422", "Zephlane 10-bit YUV 4:2:2"},
    {123, "Z0Y0", "ZPLN 10b YUV420", "Zephlane 10-bit YUV 4:2:0"},
    {115, "Z0G0", "ZPLN 10b YUV400", "Zephlane 10-bit YUV 4:0:0 (Greyscale)"},
    {111, "Z2RG", "ZPLN 12b RGB", "Zephlane 12-bit RGB"},
    {112, "Z2RA", "ZPLN 12b RGBA", "Zephlane 12-bit RGBA"},
    {113, "Z4RG", "ZPLN 14b RGB", "Zephlane 14-bit RGB"},
    {114, "Z4RA", "ZPLN 14b RGBA", "Zephlane 14-bit RGBA"},
};

} // namespace

std::vector<CodecVariant> BuildCodecVariants() {
    std::vector<CodecVariant> list;
    list.reserve(std::size(kVariants));
    for (const VariantRow& r : kVariants) {
        CodecVariant v;
        v.id = r.id;
        v.fourcc = MakeFourCC(r.fourcc[0], r.fourcc[1], r.fourcc[2], r.fourcc[3]);
        v.shortName = r.shortName;
        v.longName = r.longName;
        v.state = DefaultEncodeState();
        list.push_back(v);
    }
    return list;
}

// The result points into the caller's list and dangles once that list is destroyed or reallocates.
const CodecVariant* FindVariant(const std::vector<CodecVariant>& list, uint32_t fourcc) {
    for (const CodecVariant& v : list)
        if (v.fourcc == fourcc)
            return &v;
    return nullptr;
}

uint32_t UpperFourCC(uint32_t fourcc) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(fourcc >> (8 * i));
        // Only a to z change, so digits and spaces stay: 'z' is 122, and 122 - 97 + 65 gives 90,
        // 'Z'.
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        out |= uint32_t(c) << (8 * i);
    }
    return out;
}

} // namespace vfw
