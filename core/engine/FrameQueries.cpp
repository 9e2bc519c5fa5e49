// Frame descriptions: defaults, validation and the two stream queries.
#include "engine/Engine.h"

namespace zl {

namespace {

// The third field doubles as a tag: kFormatExtended there means the caller's struct is really a
// ZephlaneFrameTypeEx, whose actual format is a later field. The casts below rely on this.
bool IsExtended(const ZephlaneFrameType* t) { return t->format == kFormatExtended; }

// the compressed or output description as the caller gave it
int32_t ReadDescription(const ZephlaneFrameType* given, ZephlaneFrameTypeEx& d) {
    // Zero in a field means "not given". A null or short description therefore leaves flags,
    // colour space and range at 0 for the queries to fill in.
    d = ZephlaneFrameTypeEx{0, 0, kFormatExtended, 1, 0, 0, 0, 0, 0};
    if (!given)
        return ZEPHLANE_OK;
    if (IsExtended(given)) {
        const auto* ex = reinterpret_cast<const ZephlaneFrameTypeEx*>(given);
        if (ex->version != 1)
            return ZEPHLANE_INVALID_EX_FORMAT_VERSION;
        d = *ex;
    } else {
        d.width = given->width;
        d.height = given->height;
        d.format = given->format;
    }
    return ZEPHLANE_OK;
}

// Answers in the form the caller supplied. The short form has no room for flags, colour space,
// range or interlace, so those are dropped.
void WriteDescription(ZephlaneFrameType* out, const ZephlaneFrameTypeEx& d) {
    if (!out)
        return;
    if (IsExtended(out)) {
        *reinterpret_cast<ZephlaneFrameTypeEx*>(out) = d;
    } else {
        out->width = d.width;
        out->height = d.height;
        out->format = d.format;
    }
}

} // namespace

// Expects defaults to be filled in already: a colour space or range of 0 is refused for both
// families. RGB takes only colour space 2 with range 2, while YUV takes 1 or 2 for either.
int32_t Zephlane::ValidateFrameTypeEx(const ZephlaneFrameTypeEx& d) {
    if (d.width <= 0 || d.height <= 0)
        return ZEPHLANE_INVALID_FORMAT;
    int32_t f;
    if (IsCompressedFormat(d.format))
        f = d.format;
    else if (uint32_t(d.format) <= 255)
        f = NativeFormat(d.format);
    else
        return ZEPHLANE_INVALID_FORMAT;
    if (f == 0)
        return ZEPHLANE_INVALID_FORMAT;
    if (IsRgbFamily(f)) {
        if (d.colorSpace != 2)
            return ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED;
        if (d.range != 2)
            return ZEPHLANE_RANGE_NOT_SUPPORTED;
    } else if (IsYuvFamily(f)) {
        if (d.colorSpace != 1 && d.colorSpace != 2)
            return ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED;
        if (d.range != 1 && d.range != 2)
            return ZEPHLANE_RANGE_NOT_SUPPORTED;
    }
    return ZEPHLANE_OK;
}

// Fills in the input description, derives the compressed one from it, checks the pair, then stores
// the request in the engine. The results are written after the last check, so a refused query
// leaves the caller's structs untouched.
int32_t Zephlane::QueryCompress(const ZephlaneFrameType* input, ZephlaneFrameType* compressed, uint32_t* headerSize,
                                int32_t* maxFrameSize, int32_t* compressedFormat, ZephlaneFrameTypeEx* inputEx) {
    if (!input)
        return ZEPHLANE_INVALID_ARGUMENT;
    ZephlaneFrameTypeEx in{input->width, input->height, kFormatExtended, 1, input->format, 0, 0, 0, 0};
    if (IsExtended(input)) {
        const auto* ex = reinterpret_cast<const ZephlaneFrameTypeEx*>(input);
        if (ex->version != 1)
            return ZEPHLANE_INVALID_EX_FORMAT_VERSION;
        in = *ex;
    }
    const int32_t W = in.width, H = in.height, F = in.format;
    const bool inYuv = uint32_t(F) <= 255 && IsYuvFamily(NativeFormat(F));
    if (in.colorSpace == 0)
        in.colorSpace = 2;
    // YUV input defaults to range 1, anything else to the full range 2.
    if (in.range == 0)
        in.range = inYuv ? 1 : 2;
    {
        ZephlaneFrameTypeEx check = in;
        if (int32_t r = ValidateFrameTypeEx(check))
            return r;
    }
    if ((in.flags & ZEPHLANE_FRAME_FLAG_FLIP) && !FormatSupportsFlip(F, nullptr))
        return ZEPHLANE_FLIP_NOT_SUPPORTED;
    if ((in.flags & ZEPHLANE_FRAME_FLAG_16U_MAX_32768) && !FormatSupports16UMax32768(F, nullptr))
        return ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED;

    ZephlaneFrameTypeEx c;
    if (int32_t r = ReadDescription(compressed, c))
        return r;
    if (c.width == 0)
        c.width = W;
    if (c.height == 0)
        c.height = H;
    // Without a requested format, the input's default counterpart is used.
    if (c.format == 0 || c.format == kFormatAny)
        c.format = uint32_t(F) > 255 ? 0 : DefaultCounterpart(F);
    const bool outYuv = IsYuvFamily(c.format);
    // Within one family the input's colour space and range carry over. Across families they start
    // afresh: RGB input with a YUV stream gets colour space 2 and range 1.
    const bool same = outYuv == inYuv;
    if (c.colorSpace == 0)
        c.colorSpace = same ? in.colorSpace : 2;
    if (c.range == 0)
        c.range = same ? in.range : (outYuv ? 1 : 2);
    // Overrides whatever the caller put in the compressed description; interlacing follows the
    // input.
    c.interlace = in.interlace;
    if (int32_t r = ValidateFrameTypeEx(c))
        return r;
    // Flip and the 0..32768 mode describe host pixels, so they are refused on the compressed side.
    if (c.flags & ZEPHLANE_FRAME_FLAG_FLIP)
        return ZEPHLANE_FLIP_NOT_SUPPORTED;
    if (c.flags & ZEPHLANE_FRAME_FLAG_16U_MAX_32768)
        return ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED;

    // PrepareFrameContext reads these two requests when a stream is bound, so they must outlive
    // the query.
    flipRequested = (in.flags & ZEPHLANE_FRAME_FLAG_FLIP) != 0;
    request16UMax32768 = (in.flags & ZEPHLANE_FRAME_FLAG_16U_MAX_32768) != 0;
    // Copies the current state first so that settings not named here survive.
    EncodeState e = encodeState;
    e.Interlaced = in.interlace;
    e.ColorMatrix = c.colorSpace;
    e.FullRangeYUV = c.range == 2;
    SetEncodeState(e);

    // Both sides must have the same dimensions; a differing size is refused, not scaled.
    if (c.width != W || c.height != H)
        return ZEPHLANE_INVALID_FORMAT;
    if (!IsRouteSupported(F, c.format, uint32_t(W), uint32_t(H)))
        return ZEPHLANE_INVALID_FORMAT;
    // YUV to YUV must keep range and colour space; a pair that differs is refused.
    if (outYuv && inYuv && (c.range != in.range || c.colorSpace != in.colorSpace))
        return ZEPHLANE_INVALID_FORMAT;
    const int32_t hs = GetStreamHeaderSize(F, W, H, c.format);
    const int32_t ms = GetMaxFrameSize(F, W, H, c.format);
    // Either size being 0 counts as a refusal.
    if (hs == 0 || ms == 0)
        return ZEPHLANE_INVALID_FORMAT;

    WriteDescription(compressed, c);
    if (headerSize)
        *headerSize = uint32_t(hs);
    if (maxFrameSize)
        *maxFrameSize = ms;
    if (compressedFormat)
        *compressedFormat = c.format;
    if (inputEx)
        *inputEx = ZephlaneFrameTypeEx{W, H, kFormatExtended, 1, F, in.flags, in.colorSpace, in.range, in.interlace};
    return ZEPHLANE_OK;
}

// Mirror of QueryCompress for a stream header: describes the stream, fills in the output
// description from it, then checks the pair. Flip and the 0..32768 mode are tested against the
// output format, the host side here.
int32_t Zephlane::QueryDecompress(const void* headerBytes, uint32_t headerSize, ZephlaneFrameType* output,
                                  ZephlaneFrameType* compressed, int32_t* outputFormat) {
    if (!headerBytes)
        return ZEPHLANE_INVALID_ARGUMENT;
    StreamHeader h;
    // Parsing alone is not enough: incomplete code tables are refused too, the rule
    // PrepareFrameContext applies when binding the stream.
    if (!StreamHeader::Parse(static_cast<const uint8_t*>(headerBytes), headerSize, h) ||
        !HeaderCodeTablesComplete(static_cast<const uint8_t*>(headerBytes), headerSize, h))
        return ZEPHLANE_INVALID_COMPRESSED_FORMAT;
    const int32_t W = h.Width(), H = h.Height(), K = h.format;
    const int32_t cs = h.EffectiveColorSpace();
    // RGB streams report range 2 whatever the header's range flag says, since validation accepts
    // nothing else for that family.
    const int32_t range = (h.FullRange() || IsRgbFamily(K)) ? 2 : 1;
    // The header is only asked whether it is interlaced, so the answer is 3 or 0.
    const int32_t interlace = h.Interlaced() ? 3 : 0;

    // Filled before the output description is examined, so the caller can learn the stream's
    // format even when the requested output is refused.
    if (compressed) {
        if (IsExtended(compressed)) {
            auto* ex = reinterpret_cast<ZephlaneFrameTypeEx*>(compressed);
            if (ex->version != 1)
                return ZEPHLANE_INVALID_EX_FORMAT_VERSION;
            *ex = ZephlaneFrameTypeEx{W, H, kFormatExtended, 1, K, 0, cs, range, interlace};
        } else {
            compressed->width = W;
            compressed->height = H;
            compressed->format = K;
        }
    }
    const bool kYuv = IsYuvFamily(K);
    ZephlaneFrameTypeEx o;
    if (int32_t r = ReadDescription(output, o))
        return r;
    if (o.width == 0)
        o.width = W;
    if (o.height == 0)
        o.height = H;
    if (o.format == 0 || o.format == kFormatAny)
        o.format = DefaultOutputFormat(h);
    // The output is normally a host id and needs its native id to find the family; the stream's
    // format is a compressed id and is asked directly.
    const bool outYuv = uint32_t(o.format) <= 255 && IsYuvFamily(NativeFormat(o.format));
    const bool same = outYuv == kYuv;
    // Same rule as for compression: a YUV stream read as RGB defaults to colour space 2 and range
    // 2, not the stream's own values.
    if (o.colorSpace == 0)
        o.colorSpace = same ? cs : 2;
    if (o.range == 0)
        o.range = same ? range : (outYuv ? 1 : 2);
    o.interlace = interlace;
    if (int32_t r = ValidateFrameTypeEx(o))
        return r;
    if ((o.flags & ZEPHLANE_FRAME_FLAG_FLIP) && !FormatSupportsFlip(o.format, nullptr))
        return ZEPHLANE_FLIP_NOT_SUPPORTED;
    if ((o.flags & ZEPHLANE_FRAME_FLAG_16U_MAX_32768) && !FormatSupports16UMax32768(o.format, nullptr))
        return ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED;
    // Replaces the requests left by an earlier query, including one made for compression.
    flipRequested = (o.flags & ZEPHLANE_FRAME_FLAG_FLIP) != 0;
    request16UMax32768 = (o.flags & ZEPHLANE_FRAME_FLAG_16U_MAX_32768) != 0;
    if (o.width != W || o.height != H)
        return ZEPHLANE_INVALID_FORMAT;
    if (!AcceptStreamHeader(static_cast<const uint8_t*>(headerBytes), headerSize, o.format))
        return ZEPHLANE_INVALID_FORMAT;
    if (outYuv && kYuv && (o.colorSpace != cs || o.range != range))
        return ZEPHLANE_INVALID_FORMAT;
    // Hands back the completed description, so fields the caller left at 0 now show the chosen
    // values.
    WriteDescription(output, o);
    if (outputFormat)
        *outputFormat = o.format;
    return ZEPHLANE_OK;
}

} // namespace zl
