/*
 * Answers two lookups from fixed tables: which output chroma and library pixel format suit a
 * compressed format, and whether a codec code is accepted. The tables are independent, so a new
 * format may need an entry in both.
 */
#include "ChromaForFormat.h"

#include <zephlane.h>

namespace zlvlc {
namespace {

struct Row {
    ChromaRow row;
    int since; // first generation with the row
};

// Several formats share an output: 10-bit greyscale goes out as 4:2:2, and 12 and 14-bit RGB as
// 16-bit planes.
constexpr Row kRows[] = {
    {{ZEPHLANE_FORMAT_COMP_RGB, FourCC("RV32"), ZEPHLANE_FORMAT_BGRX}, 21},
    {{ZEPHLANE_FORMAT_COMP_RGBA, FourCC("RGBA"), ZEPHLANE_FORMAT_RGBA}, 21},
    {{ZEPHLANE_FORMAT_COMP_YUV444A, FourCC("RGBA"), ZEPHLANE_FORMAT_RGBA}, 21},
    {{ZEPHLANE_FORMAT_COMP_YUV444, FourCC("I444"), ZEPHLANE_FORMAT_I444}, 21},
    {{ZEPHLANE_FORMAT_COMP_YUV422, FourCC("YUY2"), ZEPHLANE_FORMAT_YUY2}, 21},
    {{ZEPHLANE_FORMAT_COMP_YUV420, FourCC("YV12"), ZEPHLANE_FORMAT_YV12}, 21},
    {{ZEPHLANE_FORMAT_COMP_YUV400, FourCC("GREY"), ZEPHLANE_FORMAT_Y8}, 21},
    {{ZEPHLANE_FORMAT_COMP_10_YUV422, FourCC("I2AL"), ZEPHLANE_FORMAT_YUV422P_10}, 21},
    {{ZEPHLANE_FORMAT_COMP_10_YUV400, FourCC("I2AL"), ZEPHLANE_FORMAT_YUV422P_10}, 21},
    {{ZEPHLANE_FORMAT_COMP_10_RGB, FourCC("GBAL"), ZEPHLANE_FORMAT_GBRP_10}, 22},
    {{ZEPHLANE_FORMAT_COMP_12_RGB, FourCC("GBFL"), ZEPHLANE_FORMAT_GBRP_16}, 22},
    {{ZEPHLANE_FORMAT_COMP_14_RGB, FourCC("GBFL"), ZEPHLANE_FORMAT_GBRP_16}, 22},
    {{ZEPHLANE_FORMAT_COMP_10_YUV444, FourCC("I4AL"), ZEPHLANE_FORMAT_YUV444P_10}, 21},
    {{ZEPHLANE_FORMAT_COMP_10_YUV420, FourCC("I0AL"), ZEPHLANE_FORMAT_YUV420P_10}, 21},
};

constexpr uint32_t kCodecs[] = {
    FourCC("ZPLN"), FourCC("Z8RG"), FourCC("Z8RA"), FourCC("Z8Y4"), FourCC("Z8Y2"), FourCC("Z8Y0"),
    FourCC("Z8YA"), FourCC("Z8G0"), FourCC("Z0Y2"), FourCC("Z0RG"), FourCC("Z0RA"), FourCC("Z2RG"),
    FourCC("Z2RA"), FourCC("Z4RG"), FourCC("Z4RA"), FourCC("Z0G0"), FourCC("Z0Y4"), FourCC("Z0Y0"),
};

} // namespace

const ChromaRow* ChromaForFormat(int32_t compressed, int generation)
{
    // Null means either an unknown format or one too new for the generation: 10-bit RGB gives null
    // for 21 and its row for 22. The pointer leads into the static table, so the caller must not
    // free it.
    for (const Row& r : kRows)
        if (r.row.compressed == compressed)
            return generation >= r.since ? &r.row : nullptr;
    return nullptr;
}

bool IsAcceptedCodec(uint32_t fourcc)
{
    for (uint32_t c : kCodecs)
        if (c == fourcc)
            return true;
    return false;
}

} // namespace zlvlc
