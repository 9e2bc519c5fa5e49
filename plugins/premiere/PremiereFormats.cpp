/*
 * Describes how host pixel formats correspond to the codec's frame types and picks the formats
 * usable for a given stream or target. InitFormatInfos must run first: it fills the two global
 * tables and adds the row orientation reported by the host. Until then the table lookups throw and
 * the Build functions return empty lists. The Build functions offer each entry's frameType to the
 * codec and keep those it accepts. The pixel format names for the log are a constant table of
 * their own and need no set-up.
 */
#include "PremiereFormats.h"

#include "PremiereLog.h"
#include "PremiereShared.h"
#include "Riff.h"
#include "ZephlaneCodec.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// Empty until InitFormatInfos assigns it. The GetSubTypeInfo functions return references into this
// vector, and a further InitFormatInfos would leave them dangling.
std::vector<SubTypeInfo> SubTypeInfos;
// Its order carries through: lookups take the first match, and both Build functions return their
// results in this order.
std::vector<FormatInfo> FormatInfos;

namespace {

const std::vector<PrPixelFormat> kPacked422 = {
    PrPixelFormat_YUYV_422_8u_601, PrPixelFormat_YUYV_422_8u_709,
    PrPixelFormat_UYVY_422_8u_601, PrPixelFormat_UYVY_422_8u_709};

// The last field of an entry is the set of host formats preferred for decoding.
// BuildDecodeFormatList only tests membership, so the order inside the braces has no effect; an
// empty set leaves the decode list as the codec allows it.
std::vector<SubTypeInfo> MakeSubTypeInfos() {
    return {
        {PrFourCC('Z', '8', 'R', 'A'), u"Zephlane 8-bit RGBA", ZEPHLANE_FORMAT_COMP_RGBA, 1, 1, 1, {}},
        {PrFourCC('Z', '8', 'R', 'G'), u"Zephlane 8-bit RGB", ZEPHLANE_FORMAT_COMP_RGB, 1, 1, 0, {}},
        {PrFourCC('Z', '8', 'Y', 'A'), u"Zephlane 8-bit YUVA 4:4:4:4", ZEPHLANE_FORMAT_COMP_YUV444A, 1, 1, 3,
         {PrPixelFormat_VUYA_4444_8u, PrPixelFormat_VUYA_4444_8u_709}},
        {PrFourCC('Z', '8', 'Y', '4'), u"Zephlane 8-bit YUV 4:4:4", ZEPHLANE_FORMAT_COMP_YUV444, 1, 1, 2,
         {PrPixelFormat_VUYX_4444_8u, PrPixelFormat_VUYX_4444_8u_709}},
        {PrFourCC('Z', '8', 'Y', '2'), u"Zephlane 8-bit YUV 4:2:2", ZEPHLANE_FORMAT_COMP_YUV422, 2, 1, 2, kPacked422},
        {PrFourCC('Z', '8', 'Y', '0'), u"Zephlane 8-bit YUV 4:2:0", ZEPHLANE_FORMAT_COMP_YUV420, 2, 2, 2, kPacked422},
        {PrFourCC('Z', '8', 'G', '0'), u"Zephlane 8-bit YUV 4:0:0 greyscale", ZEPHLANE_FORMAT_COMP_YUV400, 1, 1, 2,
         kPacked422},
        {PrFourCC('Z', '0', 'R', 'A'), u"Zephlane 10-bit RGBA", ZEPHLANE_FORMAT_COMP_10_RGBA, 1, 1, 1, {}},
        {PrFourCC('Z', '0', 'R', 'G'), u"Zephlane 10-bit RGB", ZEPHLANE_FORMAT_COMP_10_RGB, 1, 1, 0, {}},
        {PrFourCC('Z', '0', 'Y', '4'), u"Zephlane 10-bit YUV 4:4:4", ZEPHLANE_FORMAT_COMP_10_YUV444, 1, 1, 2, {}},
        {PrFourCC('Z', '0', 'Y', '2'), u"Zephlane 10-bit YUV 4:2:2", ZEPHLANE_FORMAT_COMP_10_YUV422, 2, 1, 2, {}},
        {PrFourCC('Z', '0', 'Y', '0'), u"Zephlane 10-bit YUV 4:2:0", ZEPHLANE_FORMAT_COMP_10_YUV420, 2, 2, 2,
         {PrPixelFormat_V210_422_10u_601, PrPixelFormat_V210_422_10u_709}},
        {PrFourCC('Z', '0', 'G', '0'), u"Zephlane 10-bit YUV 4:0:0 greyscale", ZEPHLANE_FORMAT_COMP_10_YUV400, 1, 1, 2,
         {}},
        {PrFourCC('Z', '2', 'R', 'A'), u"Zephlane 12-bit RGBA", ZEPHLANE_FORMAT_COMP_12_RGBA, 1, 1, 1, {}},
        {PrFourCC('Z', '2', 'R', 'G'), u"Zephlane 12-bit RGB", ZEPHLANE_FORMAT_COMP_12_RGB, 1, 1, 0, {}},
        {PrFourCC('Z', '4', 'R', 'A'), u"Zephlane 14-bit RGBA", ZEPHLANE_FORMAT_COMP_14_RGBA, 1, 1, 1, {}},
        {PrFourCC('Z', '4', 'R', 'G'), u"Zephlane 14-bit RGB", ZEPHLANE_FORMAT_COMP_14_RGB, 1, 1, 0, {}},
    };
}

// The number after the codec format is the colour space, 1 for Rec.601 and 2 for Rec.709, and the
// last value holds the starting flags. kFormatTopLeft is absent from them because InitFormatInfos
// asks the host for it. Formats that differ only in colour space need an entry each, since the
// host gives them separate pixel format ids.
std::vector<FormatInfo> MakeFormatInfos() {
    return {
        {PrPixelFormat_YUYV_422_8u_601, "YUYV 4:2:2 [8] Rec.601", ZEPHLANE_FORMAT_YUY2, 1, kFormatYUV},
        {PrPixelFormat_YUYV_422_8u_709, "YUYV 4:2:2 [8] Rec.709", ZEPHLANE_FORMAT_YUY2, 2, kFormatYUV},
        {PrPixelFormat_UYVY_422_8u_601, "UYVY 4:2:2 [8] Rec.601", ZEPHLANE_FORMAT_UYVY, 1, kFormatYUV},
        {PrPixelFormat_UYVY_422_8u_709, "UYVY 4:2:2 [8] Rec.709", ZEPHLANE_FORMAT_UYVY, 2, kFormatYUV},
        {PrPixelFormat_VUYA_4444_8u, "VUYA 4:4:4:4 [8] Rec.601", ZEPHLANE_FORMAT_VUYA, 1, kFormatYUV},
        {PrPixelFormat_VUYA_4444_8u_709, "VUYA 4:4:4:4 [8] Rec.709", ZEPHLANE_FORMAT_VUYA, 2, kFormatYUV},
        {PrPixelFormat_VUYX_4444_8u, "VUYX 4:4:4 [8] Rec.601", ZEPHLANE_FORMAT_VUYX, 1, kFormatYUV},
        {PrPixelFormat_VUYX_4444_8u_709, "VUYX 4:4:4 [8] Rec.709", ZEPHLANE_FORMAT_VUYX, 2, kFormatYUV},
        {PrPixelFormat_BGRA_4444_8u, "BGRA [8]", ZEPHLANE_FORMAT_BGRA, 2, 0},
        {PrPixelFormat_ARGB_4444_8u, "ARGB [8]", ZEPHLANE_FORMAT_ARGB, 2, 0},
        {PrPixelFormat_BGRX_4444_8u, "BGRX [8]", ZEPHLANE_FORMAT_BGRX, 2, 0},
        {PrPixelFormat_XRGB_4444_8u, "XRGB [8]", ZEPHLANE_FORMAT_XRGB, 2, 0},
        {PrPixelFormat_V210_422_10u_601, "v210 4:2:2 [10] Rec.601", ZEPHLANE_FORMAT_V210, 1, kFormatYUV},
        {PrPixelFormat_V210_422_10u_709, "v210 4:2:2 [10] Rec.709", ZEPHLANE_FORMAT_V210, 2, kFormatYUV},
        {PrPixelFormat_RGB_444_10u, "RGB [10]", ZEPHLANE_FORMAT_R10K_LE, 2, 0},
        {PrPixelFormat_BGRA_4444_16u, "BGRA [16]", ZEPHLANE_FORMAT_BGRA64, 2, kFormatAdobe16u},
        {PrPixelFormat_BGRX_4444_16u, "BGRX [16]", ZEPHLANE_FORMAT_BGRX64, 2, kFormatAdobe16u},
    };
}

#define PF(name) {name, #name}
// Covers more formats than FormatInfos, so the log can also name one that
// GetFormatInfo_by_pixelFormat rejects. KnownPixelFormats is built from it too, so an added entry
// also appears in the LogFormatInfos listing.
const std::pair<PrPixelFormat, const char*> kPixelFormatNames[] = {
    PF(PrPixelFormat_BGRA_4444_8u), PF(PrPixelFormat_VUYA_4444_8u), PF(PrPixelFormat_VUYA_4444_8u_709),
    PF(PrPixelFormat_ARGB_4444_8u), PF(PrPixelFormat_BGRX_4444_8u), PF(PrPixelFormat_VUYX_4444_8u),
    PF(PrPixelFormat_VUYX_4444_8u_709), PF(PrPixelFormat_XRGB_4444_8u), PF(PrPixelFormat_BGRP_4444_8u),
    PF(PrPixelFormat_VUYP_4444_8u), PF(PrPixelFormat_VUYP_4444_8u_709), PF(PrPixelFormat_PRGB_4444_8u),
    PF(PrPixelFormat_BGRA_4444_16u), PF(PrPixelFormat_VUYA_4444_16u), PF(PrPixelFormat_ARGB_4444_16u),
    PF(PrPixelFormat_BGRX_4444_16u), PF(PrPixelFormat_XRGB_4444_16u), PF(PrPixelFormat_BGRP_4444_16u),
    PF(PrPixelFormat_PRGB_4444_16u), PF(PrPixelFormat_BGRA_4444_32f), PF(PrPixelFormat_VUYA_4444_32f),
    PF(PrPixelFormat_VUYA_4444_32f_709), PF(PrPixelFormat_ARGB_4444_32f), PF(PrPixelFormat_BGRX_4444_32f),
    PF(PrPixelFormat_VUYX_4444_32f), PF(PrPixelFormat_VUYX_4444_32f_709), PF(PrPixelFormat_XRGB_4444_32f),
    PF(PrPixelFormat_BGRP_4444_32f), PF(PrPixelFormat_VUYP_4444_32f), PF(PrPixelFormat_VUYP_4444_32f_709),
    PF(PrPixelFormat_PRGB_4444_32f), PF(PrPixelFormat_RGB_444_10u), PF(PrPixelFormat_YUYV_422_8u_601),
    PF(PrPixelFormat_YUYV_422_8u_709), PF(PrPixelFormat_UYVY_422_8u_601), PF(PrPixelFormat_UYVY_422_8u_709),
    PF(PrPixelFormat_V210_422_10u_601), PF(PrPixelFormat_V210_422_10u_709), PF(PrPixelFormat_UYVY_422_32f_601),
    PF(PrPixelFormat_UYVY_422_32f_709), PF(PrPixelFormat_BGRA_4444_32f_Linear),
    PF(PrPixelFormat_BGRP_4444_32f_Linear), PF(PrPixelFormat_BGRX_4444_32f_Linear),
    PF(PrPixelFormat_ARGB_4444_32f_Linear), PF(PrPixelFormat_PRGB_4444_32f_Linear),
    PF(PrPixelFormat_XRGB_4444_32f_Linear), PF(PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601),
    PF(PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601),
    PF(PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709),
    PF(PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709),
    PF(PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601),
    PF(PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601),
    PF(PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709),
    PF(PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709),
    PF(PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709_FullRange),
    PF(PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709_FullRange), PF(PrPixelFormat_NTSCDV25),
    PF(PrPixelFormat_PALDV25), PF(PrPixelFormat_NTSCDV50), PF(PrPixelFormat_PALDV50),
    PF(PrPixelFormat_NTSCDV100_720p), PF(PrPixelFormat_PALDV100_720p), PF(PrPixelFormat_NTSCDV100_1080i),
    PF(PrPixelFormat_PALDV100_1080i), PF(PrPixelFormat_Raw), PF(PrPixelFormat_Invalid), PF(PrPixelFormat_Any),
};
#undef PF

// Replaces null by an empty string, because the result goes straight to %s and into std::string,
// neither of which accepts null.
const char* CoreName(int32_t category, int32_t value) {
    const char* s = zephlane_get_string(category, value);
    return s ? s : "";
}

// Marker and version identify the extended layout, which matters because callers pass the struct
// on through a cast to a ZephlaneFrameType pointer. The rest stays zero; realFormat is 0 when the
// codec is to fill in the description.
ZephlaneFrameTypeEx ExtendedQueryType(int32_t realFormat) {
    ZephlaneFrameTypeEx t{};
    t.marker = ZEPHLANE_FORMAT_EXTENDED;
    t.version = 1;
    t.format = realFormat;
    return t;
}

} // namespace

ZephlaneFrameTypeEx FormatInfo::frameType(int32_t width, int32_t height) const {
    ZephlaneFrameTypeEx t{};
    t.width = width;
    t.height = height;
    t.marker = ZEPHLANE_FORMAT_EXTENDED;
    t.version = 1;
    t.format = zepType;
    // Rows count as bottom-up unless kFormatTopLeft is set, so the result depends on
    // InitFormatInfos having asked the host. BGRA [16] without the top-left flag gets both FLIP
    // and 16U_MAX_32768; with it, only the second.
    t.flags = (isTopLeft() ? 0u : ZEPHLANE_FRAME_FLAG_FLIP) | (isAdobe16u() ? ZEPHLANE_FRAME_FLAG_16U_MAX_32768 : 0u);
    t.colorSpace = colorSpace;
    t.range = isYUV() ? ZEPHLANE_RANGE_LIMITED : ZEPHLANE_RANGE_FULL;
    t.interlace = 0;
    return t;
}

std::string PixelFormatText(PrPixelFormat pixelFormat) { return FourCCText(uint32_t(pixelFormat), FourCCOrder::Memory); }
std::string CodeText(uint32_t code) { return FourCCText(code, FourCCOrder::MostSignificant); }

const char* PixelFormatName(PrPixelFormat pixelFormat) {
    for (const auto& [value, name] : kPixelFormatNames)
        if (value == pixelFormat)
            return name;
    return "????";
}

// Builds the list once, on first use; C++ makes that initialisation thread-safe, and the reference
// stays valid until the program ends. The list includes PrPixelFormat_Invalid and
// PrPixelFormat_Any, which are markers rather than layouts.
const std::vector<PrPixelFormat>& KnownPixelFormats() {
    static const std::vector<PrPixelFormat> list = [] {
        std::vector<PrPixelFormat> v;
        for (const auto& entry : kPixelFormatNames)
            v.push_back(entry.first);
        return v;
    }();
    return list;
}

std::string ColorSpaceName(int32_t colorSpace) {
    if (colorSpace == 1)
        return "Rec.601";
    if (colorSpace == 2)
        return "Rec.709";
    return CoreName(ZEPHLANE_STRING_COLOR_SPACE, colorSpace);
}

// Values without a name here are printed as numbers, so the log still shows them: range 1 reads
// Limited and 7 reads 7, interlace 0 reads Progressive and 4 reads 4. Format and colour space come
// from CoreName and may be empty.
std::string ExtendedTypeText(const ZephlaneFrameTypeEx& t) {
    std::string range = t.range == 1 ? "Limited" : t.range == 2 ? "Full" : std::to_string(t.range);
    std::string interlace;
    switch (t.interlace) {
    case 0: interlace = "Progressive"; break;
    case 1: interlace = "UpperFirst"; break;
    case 2: interlace = "LowerFirst"; break;
    case 3: interlace = "Unknown"; break;
    default: interlace = std::to_string(t.interlace); break;
    }
    return FormatStdString("%d x %d, %s, 0x%x, %s, %s, %s", t.width, t.height, CoreName(1, t.format), t.flags,
                           CoreName(3, t.colorSpace), range.c_str(), interlace.c_str());
}

// Throws for a format with no entry instead of returning a default, so DecodeFrameToPPix stops
// before it touches the decoder. The reference points into FormatInfos.
const FormatInfo& GetFormatInfo_by_pixelFormat(PrPixelFormat pixelFormat) {
    for (const FormatInfo& f : FormatInfos)
        if (f.pixelFormat == pixelFormat)
            return f;
    throw std::runtime_error(std::string("GetFormatInfo_by_pixelFormat(): pixel format not found: ") +
                             PixelFormatName(pixelFormat) + " [" + PixelFormatText(pixelFormat) + "]");
}

// BuildDecodeFormatList relies on the exception here: an unlisted type makes it keep the
// unfiltered list. The id is shown unsigned, so -1 would read 4294967295.
const SubTypeInfo& GetSubTypeInfo_by_zepTypeComp(int32_t id) {
    for (const SubTypeInfo& s : SubTypeInfos)
        if (s.zepTypeComp == id)
            return s;
    throw std::runtime_error(std::string("GetSubTypeInfo_by_zepTypeComp(): type not found: ") + CoreName(1, id) +
                             " (" + std::to_string(uint32_t(id)) + ")");
}

const SubTypeInfo& GetSubTypeInfo_by_subType(uint32_t code) {
    for (const SubTypeInfo& s : SubTypeInfos)
        if (s.subType == code)
            return s;
    throw std::runtime_error("GetSubTypeInfo_by_subType(): type not found: " + CodeText(code));
}

// Assigns fresh tables first, so calling it again does not pile up entries, and then adds the
// orientation flag format by format. Nothing that uses the flags, frameType above all, should run
// earlier.
void InitFormatInfos(SPBasicSuite* basic) {
    SubTypeInfos = MakeSubTypeInfos();
    FormatInfos = MakeFormatInfos();
    SuiteHolder images(basic, kPrSDKImageProcessingSuite, kPrSDKImageProcessingSuiteVersion, true);
    for (FormatInfo& f : FormatInfos) {
        const auto* suite = images.Get<PrSDKImageProcessingSuite>();
        // Starting from 0, a format the host gives no answer for counts as bottom-up, and
        // frameType then sets the flip flag.
        prBool topLeft = 0;
        suite->FormatIsOriginTopLeft(f.pixelFormat, &topLeft);
        if (topLeft)
            f.flags |= kFormatTopLeft;
    }
    // the holder releases the suite, also when a query throws
}

// Finds the host formats a stream can be decoded to in two passes: ask the codec about each
// format, then narrow to those preferred for the stream's subtype. If the codec accepts the four
// packed 4:2:2 formats and BGRA for an 8-bit 4:2:2 stream, the result is just the four. An empty
// list means that the codec accepted nothing.
std::vector<FormatInfo> BuildDecodeFormatList(const void* header, int32_t headerSize) {
    ZephlaneCodec codec;
    std::vector<FormatInfo> result;
    for (const FormatInfo& f : FormatInfos) {
        ZephlaneFrameTypeEx output = f.frameType(0, 0);
        ZephlaneFrameTypeEx compressed = ExtendedQueryType(0);
        try {
            // Refusal arrives as a ZephlaneError, so reaching the push_back is the yes.
            codec.decompressQuery(header, headerSize, reinterpret_cast<ZephlaneFrameType*>(&output),
                                  reinterpret_cast<ZephlaneFrameType*>(&compressed));
            result.push_back(f);
        } catch (const ZephlaneError&) {
        }
    }
    try {
        ZephlaneFrameTypeEx compressed = ExtendedQueryType(0);
        // With null for the output type the query is only about the header; the codec's answer in
        // compressed.format selects the subtype.
        codec.decompressQuery(header, headerSize, nullptr, reinterpret_cast<ZephlaneFrameType*>(&compressed));
        const SubTypeInfo& sub = GetSubTypeInfo_by_zepTypeComp(compressed.format);
        std::vector<FormatInfo> preferred;
        for (const FormatInfo& f : result)
            if (std::find(sub.preferredFormats.begin(), sub.preferredFormats.end(), f.pixelFormat) !=
                sub.preferredFormats.end())
                preferred.push_back(f);
        // Preference only narrows: if none of the preferred formats was accepted, the wider list
        // stands, as it does when the query or the subtype lookup throws.
        if (!preferred.empty())
            result = std::move(preferred);
    } catch (const std::exception&) {
    }
    return result;
}

// Asks the codec which host formats it can compress to the given type. The size in compressed is
// ignored: each copy is set to 0 x 0 against a 128 x 128 input, so the answer concerns formats,
// not the dimensions of a real export.
std::vector<FormatInfo> BuildCompressFormatList(const ZephlaneFrameTypeEx& compressed) {
    ZephlaneCodec codec;
    std::vector<FormatInfo> result;
    for (const FormatInfo& f : FormatInfos) {
        ZephlaneFrameTypeEx input = f.frameType(128, 128);
        ZephlaneFrameTypeEx target = compressed;
        target.width = 0;
        target.height = 0;
        try {
            codec.compressQuery(reinterpret_cast<ZephlaneFrameType*>(&input),
                                reinterpret_cast<ZephlaneFrameType*>(&target), nullptr);
            result.push_back(f);
        } catch (const ZephlaneError&) {
        }
    }
    return result;
}

// Logs the host's answers for the known pixel formats, the codec's abilities by type, then both
// tables. It belongs after InitFormatInfos, since the last parts print whatever the tables hold.
void LogFormatInfos(SPBasicSuite* basic) {
    SuiteHolder images(basic, kPrSDKImageProcessingSuite, kPrSDKImageProcessingSuiteVersion, true);
    PrLog("----");
    PrLog("Pixel formats ([fcc] : isCompressed hasAlpha isTopLeft - name):");
    for (PrPixelFormat pf : KnownPixelFormats()) {
        prBool answers[3] = {0, 0, 0};
        int32_t errors[3] = {0, 0, 0};
        char marks[3];
        errors[0] = images.Get<PrSDKImageProcessingSuite>()->FormatIsCompressed(pf, &answers[0]);
        errors[1] = images.Get<PrSDKImageProcessingSuite>()->FormatHasAlpha(pf, &answers[1]);
        errors[2] = images.Get<PrSDKImageProcessingSuite>()->FormatIsOriginTopLeft(pf, &answers[2]);
        // A failed query shows as ? whatever the answer holds, yes as 1 and no as a blank. Errors
        // 0, 5, 0 with answers 1, 1, 0 give 1, ? and a blank.
        for (int i = 0; i < 3; ++i)
            marks[i] = errors[i] ? '?' : answers[i] ? '1' : ' ';
        int32_t size = 0;
        images.Get<PrSDKImageProcessingSuite>()->GetSizeForPixelBuffer(pf, 128, 1, &size);
        PrLog("[%s] : %c %c %c -  %s (err: %x %x %x) - %d", PixelFormatText(pf).c_str(), marks[0], marks[1], marks[2],
              PixelFormatName(pf), unsigned(errors[0]), unsigned(errors[1]), unsigned(errors[2]), size);
    }
    PrLog("----");
    PrLog("Zephlane types (can_flip supports_0_32768_range : format):");
    {
        ZephlaneCodec codec;
        for (int32_t id = 1; id <= 61; ++id) {
            // Goes in as the type id and comes back as the answer. A failed call can leave the
            // nonzero id in it, so the result is tested before the value.
            int32_t flip = id;
            int32_t range = id;
            bool canFlip = zephlane_get_param(codec.handle(), ZEPHLANE_PARAM_SUPPORTS_FLIP, &flip, 4) == 0 && flip;
            bool canRange =
                zephlane_get_param(codec.handle(), ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768, &range, 4) == 0 && range;
            PrLog("%s %s : %s", canFlip ? "YES" : " NO", canRange ? "YES" : " NO", CoreName(1, id));
        }
    }
    PrLog("----");
    PrLog("SubTypeInfos: (subType : zepTypeComp : subTypeName)");
    for (const SubTypeInfo& s : SubTypeInfos) {
        PrLog("[%s] : (%d) %-15s : '%s'", CodeText(s.subType).c_str(), s.zepTypeComp, CoreName(1, s.zepTypeComp),
              WideToUtf8(s.subTypeName).c_str());
        // Queries the codec anew for every pairing; with 17 subtypes and 17 formats that makes 289
        // compression queries.
        for (const FormatInfo& f : BuildCompressFormatList(ExtendedQueryType(s.zepTypeComp)))
            PrLog("    <- %s", PixelFormatName(f.pixelFormat));
    }
    PrLog("----");
    PrLog("FormatInfos: (pixelFormat : zepType : colorSpace : isAdobe16u : isTopLeft)");
    for (const FormatInfo& f : FormatInfos)
        PrLog("[%s] %-35s : (%2d) %-10s : (%d) %-8s : %s : %s", PixelFormatText(f.pixelFormat).c_str(),
              PixelFormatName(f.pixelFormat), f.zepType, CoreName(1, f.zepType), f.colorSpace,
              CoreName(3, f.colorSpace), f.isAdobe16u() ? "1" : " ", f.isTopLeft() ? "1" : " ");
}
