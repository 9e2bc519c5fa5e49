// The compression messages of an instance.
#include <climits>
#include <cstring>

#include "LogText.h"
#include "SessionLog.h"
#include "VfwCodecInstance.h"
#include "VfwFormatTable.h"

namespace vfw {

namespace {

constexpr const char* kSeparator = "--------------------------\n";

const char* Verdict(bool ok) { return ok ? "OK" : "NOT SUPPORTED"; }

} // namespace

// Adds to the engine's own frame bound a room computed from the stream header's fields. With
// format 101, colour space 0, flags 1 and a version below 7, k is 0, s is 1 and m is 2, so 12 *
// (32 * 1 + 1) + 2 * 2 = 400 bytes are added. header must point at a whole stream header, as it is
// decoded without a length.
uint32_t VfwCodecInstance::MaxCompressedSize(int32_t rawFormat, const uint8_t* header) const {
    const zl::StreamHeader fields = zl::StreamHeader::Decode(header);
    const int32_t width = fields.Width(), height = fields.Height();
    const int32_t c = fields.format;
    const int32_t b = engine.GetMaxFrameSize(rawFormat, width, height, c);
    if (b <= 0)
        return 0;
    int32_t k = c - 101;
    // Format 103 gives 12; formats up to 101 give 0, and those from 132 up give 186.
    k = 6 * (k < 0 ? 0 : k > 31 ? 31 : k);
    int32_t s = fields.colorSpace;
    s = s < 1 ? 1 : s > 6 ? 6 : s;
    const uint32_t f = fields.flags;
    int32_t m;
    // Below version 7 the lowest flag bit chooses between 1 and 2. From version 7 on, bits 20 to
    // 23 hold the number: flags 0x00400000 give 4, an empty field counts as 1 and 15 is cut to 6.
    if (fields.version < 7) {
        m = (f & 1) ? 2 : 1;
    } else {
        m = int32_t((f >> 20) & 15);
        m = m < 1 ? 1 : m > 6 ? 6 : m;
    }
    const uint64_t total = uint64_t(b) + 12u * (32u * uint32_t(k + s) + (f & 31)) + 2u * uint32_t(m);
    return total > 0xFFFFFFFFu ? 0 : uint32_t(total);
}

// Uncompressed RGB has no four-character code to print, so the text comes from the alpha property
// or the bit count, such as "RGB24".
std::string VfwCodecInstance::FormatText(const BitmapInfoHeader* h, int32_t format) const {
    if (h->biCompression == kBiRgb)
        return engine.FormatHasAlpha(format) ? std::string("RGBA") : Cat("RGB", std::to_string(h->biBitCount));
    return FourCCText(h->biCompression);
}

// Without an output format the question is whether this variant can compress the input at all;
// with one, both sizes must agree as well.
Lresult VfwCodecInstance::CompressQuery(const BitmapInfoHeader* in, const BitmapInfoHeader* out) {
    const bool logging = SessionLogEnabled(*this);
    if (!in) {
        if (logging)
            SessionLogWrite(*this, "#### APPLICATION ERROR #### : ICM_COMPRESS_QUERY: Codec received NULL for input format\n");
        return kIcerrBadParam;
    }
    bool supported = false;
    if (!out || SameSize(in, out)) {
        // The input is resolved first because its alpha property is needed to read the output
        // format.
        const int32_t inFormat = FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id));
        // A query may arrive while a session runs, so it parses into the scratch header and leaves
        // the session's streamHeader alone.
        StreamHeader& outHeader = scratchHeader;
        bool valid = false;
        int32_t outFormat = FormatFromBitmapInfo(out, engine.FormatHasAlpha(inFormat), &valid, &outHeader);
        // An output that names no definite format is taken as the variant's own.
        if (outFormat == kFormatAny)
            outFormat = variant.id;
        // The size test comes first, so width is converted to unsigned after it has passed. An
        // output without a valid stream header is still accepted here, while CompressBegin refuses
        // it.
        supported = UsableSize(in) && (!valid || HeaderMatchesBitmap(outHeader, in)) &&
                    engine.IsRouteSupported(inFormat, outFormat, uint32_t(in->biWidth), AbsHeight(in));
    }
    if (logging) {
        if (out)
            SessionLogWrite(*this, Cat("Compress query: ", DescribeBitmapInfo(in), " -> ", DescribeBitmapInfo(out),
                                       ": ", Verdict(supported), "\n"));
        else
            SessionLogWrite(*this, Cat("Compress query: ", DescribeBitmapInfo(in), ": ", Verdict(supported), "\n"));
    }
    return supported ? kIcerrOk : kIcerrBadFormat;
}

// Applications call this twice: with a null output to learn how many bytes to allocate, then with
// a buffer of that size to fill. The buffer must hold the 40-byte bitmap header and the stream
// header directly behind it.
Lresult VfwCodecInstance::CompressGetFormat(const BitmapInfoHeader* in, BitmapInfoHeader* out) {
    const bool logging = SessionLogEnabled(*this);
    if (!in) {
        if (logging)
            SessionLogWrite(*this,
                            "#### APPLICATION ERROR #### : ICM_COMPRESS_GET_FORMAT: Codec received NULL for input format\n");
        return kIcerrBadParam;
    }
    auto notSupported = [&] {
        if (logging)
            SessionLogWrite(*this, Cat("Compress get format: ", DescribeBitmapInfo(in), ": NOT SUPPORTED\n"));
    };
    const int32_t inFormat = FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id));
    const uint32_t height = AbsHeight(in);
    if (!UsableSize(in) || !engine.IsRouteSupported(inFormat, variant.id, uint32_t(in->biWidth), height)) {
        // The size question gets the usual number even for an unsupported input; the refusal comes
        // when the format itself is requested.
        if (!out)
            return kBitmapHeaderSize + kStreamHeaderSize;
        notSupported();
        return kIcerrBadFormat;
    }
    const int32_t size = engine.GetStreamHeaderSize(inFormat, in->biWidth, int32_t(height), variant.id);
    // The size answers and the reading of the stream header rely on one fixed length, so any other
    // length from the engine is refused.
    if (size != int32_t(kStreamHeaderSize)) {
        if (logging)
            SessionLogWrite(*this, "#### INTERNAL ERROR #### : Compress get format size failed:\n");
        notSupported();
        return out ? kIcerrBadFormat : Lresult(kBitmapHeaderSize + kStreamHeaderSize);
    }
    if (!out) {
        if (logging)
            SessionLogWrite(*this, Cat("Compress get format size: ", DescribeBitmapInfo(in), ": ",
                                       std::to_string(kBitmapHeaderSize + uint32_t(size)), "\n"));
        return Lresult(kBitmapHeaderSize + uint32_t(size));
    }
    // Fields not set below carry over from the input. The first 40 bytes of out are written once
    // every check has passed; a failure before that can have changed just the stream header behind
    // them.
    BitmapInfoHeader h;
    std::memcpy(&h, in, sizeof h);
    // biSize covers the stream header too, so code that copies biSize bytes of the format takes it
    // along.
    h.biSize = kBitmapHeaderSize + uint32_t(size);
    // The compressed format states a positive height: a top-down input of -480 becomes 480.
    h.biHeight = int32_t(height);
    h.biPlanes = 1;
    h.biCompression = variant.fourcc;
    uint8_t* header = reinterpret_cast<uint8_t*>(out) + kBitmapHeaderSize;
    if (!engine.WriteStreamHeader(header, inFormat, h.biWidth, h.biHeight, variant.id)) {
        notSupported();
        return kIcerrBadFormat;
    }
    // The bit count follows the format the engine wrote into the header; if that has no table row,
    // the input's bit count stays.
    const int32_t coded = zl::StreamHeader::Decode(header).format;
    const FormatRow row = FindFormatRowById(coded);
    if (coded != 0 && row.format != 0)
        h.biBitCount = uint16_t(row.bitCount);
    // Needs the stream header written above, as the bound is computed from its fields.
    h.biSizeImage = MaxCompressedSize(inFormat, header);
    if (h.biSizeImage == 0)
        return kIcerrBadFormat;
    std::memcpy(out, &h, sizeof h);
    if (logging)
        SessionLogWrite(*this, Cat("Compress get format: ", DescribeBitmapInfo(in), ": ", DescribeBitmapInfo(out), "\n"));
    return kIcerrOk;
}

// The bound comes from the stream header inside the output format, so that header must be valid;
// the variant's own format is no substitute. A null input is passed on as kFormatAny.
Lresult VfwCodecInstance::CompressGetSize(const BitmapInfoHeader* in, const BitmapInfoHeader* out) {
    const int32_t inFormat = in ? FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id)) : kFormatAny;
    bool valid = false;
    // Called for the validity flag and the parsed header; the returned format is not needed.
    FormatFromBitmapInfo(out, engine.FormatHasAlpha(inFormat), &valid, &scratchHeader);
    if (!valid)
        return kIcerrBadFormat;
    const uint32_t size = MaxCompressedSize(inFormat, scratchHeader.Bytes());
    return size == 0 ? kIcerrBadFormat : Lresult(size);
}

Lresult VfwCodecInstance::CompressBegin(const BitmapInfoHeader* in, const BitmapInfoHeader* out) {
    // Ends a running session before anything is checked, so its statistics are logged before the
    // counters are cleared, and it stays ended even if this begin fails.
    EndSession(false);
    const bool logging = SessionLogEnabled(*this);
    if (!in || !out) {
        if (logging)
            SessionLogWrite(*this,
                            "#### APPLICATION ERROR #### : ICM_COMPRESS_BEGIN: Codec received NULL for input/output format\n");
        return kIcerrBadParam;
    }
    if (!SameSize(in, out) || !UsableSize(in))
        return kIcerrBadFormat;
    const int32_t inFormat = FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id));
    bool valid = false;
    // May be overwritten by a begin that then fails, which is harmless to a session because none
    // is running by now.
    StreamHeader& header = streamHeader;
    const int32_t outFormat = FormatFromBitmapInfo(out, engine.FormatHasAlpha(inFormat), &valid, &header);
    const uint32_t height = AbsHeight(in);
    // Frames are coded to the stream header the application passes back, so it must be present,
    // match the input's size and have a route.
    if (!valid || !HeaderMatchesBitmap(header, in) ||
        !engine.IsRouteSupported(inFormat, outFormat, uint32_t(in->biWidth), height))
        return kIcerrBadFormat;
    engine.SetFlipRequested(IsRgbDib(in));
    // With automatic threads the engine is given 0; the log below therefore prints the count the
    // engine reports, not the setting.
    engine.SetNumThreads(variant.state.AutoEncodeThreads ? 0 : variant.state.NumEncodeThreads);
    if (!engine.InitCompressInfo(frame, header.Bytes(), inFormat))
        return kIcerrBadFormat;
    // Set after the last check, so a refused begin leaves no session for Compress to continue.
    sessionActive = true;
    StageTimer& t = compressStage.timer;
    // Timer and byte totals are per session and feed the statistics written at its end.
    t.minimum = t.maximum = t.total = t.count = 0;
    rawBytes = compressedBytes = 0;

    status.state = kTrayCompressing;
    // Read back from the engine, so the tray and the log show the flip setting in effect.
    status.bottomUp = engine.FlipRequested();
    status.width = in->biWidth;
    status.height = int32_t(height);
    const std::string hostText = FormatText(in, inFormat);
    const std::string streamText = StreamDisplayName(header);
    CopyText(status.hostFormat, sizeof status.hostFormat, hostText);
    CopyText(status.compressedFormat, sizeof status.compressedFormat, streamText);
    // Bit 0 turns the icon on and bit 1 adds the balloon: 3 shows both, while 2 alone shows
    // nothing.
    if (settings.NotificationSettings & 1)
        ShowTray((settings.NotificationSettings & 2) != 0);

    if (logging) {
        SessionLogWrite(*this, kSeparator);
        SessionLogWrite(*this, "Compress begin:\n");
        SessionLogWrite(*this, Cat("    Threads:            ", std::to_string(engine.GetNumThreads()), "\n"));
        SessionLogWrite(*this, Cat("    Input format:       ", hostText, status.bottomUp ? " (bottom-up)" : "", "\n"));
        SessionLogWrite(*this, Cat("    Compressed format:  ", streamText, "\n"));
        SessionLogWrite(*this, Cat("    Resolution:         ", std::to_string(in->biWidth), " x ",
                                   std::to_string(height), "\n"));
        SessionLogWrite(*this, Cat("    Interlaced:         ", header.Interlaced() ? "YES" : "NO", "\n"));
    }
    return kIcerrOk;
}

Lresult VfwCodecInstance::Compress(IcCompress* c) {
    if (!c || !c->lpbiInput || !c->lpbiOutput || !c->lpInput || !c->lpOutput) {
        if (SessionLogEnabled(*this))
            SessionLogWrite(*this, "#### APPLICATION ERROR #### : ICM_COMPRESS: Codec received NULL params\n");
        return kIcerrBadParam;
    }
    // a frame of the other direction's session begins a session of its own
    if (!sessionActive || !frame.encoding) {
        // An application may send a frame without a begin; the formats in the frame's own record
        // then start the session, and a refusal becomes the frame's answer.
        const Lresult r = CompressBegin(c->lpbiInput, c->lpbiOutput);
        if (r != kIcerrOk)
            return r;
    }
    const BitmapInfoHeader* in = c->lpbiInput;
    if (!engine.InitFramePlanes(frame, c->lpInput))
        return kIcerrBadFormat;
    frame.compressedData = static_cast<uint8_t*>(c->lpOutput);
    const uint32_t imageSize = InputImageSize(in);
    if (IsDwordRowFormat(frame.hostFormat)) {
        // rows rounded up to 4 bytes, as in a DIB, when the image holds them;
        // a top-down frame counts its rows as a bottom-up one does
        const uint32_t aligned = (uint32_t(frame.hostPlanes[0].stride) + 3) & ~3u;
        // A 24-bit row of 101 pixels has 303 bytes and rounds up to 304; at 100 rows that is 30400
        // bytes. An image of 30300 bytes cannot hold this, so it keeps the tight stride. The
        // product is 64-bit so that it cannot wrap before the comparison, and the INT32_MAX limit
        // is there because size is a signed 32-bit field.
        const uint64_t bytes = uint64_t(AbsHeight(in)) * aligned;
        if (bytes <= imageSize && bytes <= uint64_t(INT32_MAX)) {
            frame.hostPlanes[0].stride = int32_t(aligned);
            frame.hostPlanes[0].size = int32_t(bytes);
        }
    }
    // Summed after the stride has been settled, over all planes. An image shorter than the sum
    // would make the engine read past its end; a longer one is accepted.
    uint64_t expected = 0;
    for (const PlaneRecord& p : frame.hostPlanes)
        expected += uint32_t(p.size);
    if (imageSize < expected) {
        if (SessionLogEnabled(*this))
            SessionLogWrite(*this, Cat("FRAME ENCODE ERROR: Input image size (", std::to_string(int32_t(imageSize)),
                                       ") is less than expected size (", std::to_string(int64_t(expected)), ")\n"));
        return kIcerrBadSize;
    }
    StageTimer& t = compressStage.timer;
    t.Start();
    // Cleared first, so a code logged below belongs to this frame and not to an earlier one.
    engine.ClearLastError();
    const uint32_t size = engine.Compress(frame);
    if (size == 0) {
        // the plane check's code (111, 222, 333, 444 or 555), or 0
        if (SessionLogEnabled(*this))
            SessionLogWrite(*this, Cat("#### FRAME ENCODE ERROR #### : Internal error: Compress failed, code: ",
                                       std::to_string(engine.LastError()), "\n"));
        engine.ClearLastError();
        // A failed frame returns before the byte totals are updated, and the session stays active
        // for the next frame.
        return kIcerrBadSize;
    }
    t.Stop();
    // This is how the application learns the frame's real length, in place of the upper bound from
    // CompressGetFormat.
    c->lpbiOutput->biSizeImage = size;
    compressedBytes += size;
    // Counts the image size given by the application, including any row padding, not the sum of
    // the planes.
    rawBytes += imageSize;
    if (c->lpckid)
        *c->lpckid = kCkidDcdc;
    // Each frame is reported as a key frame, whatever the request's dwFlags hold.
    if (c->lpdwFlags)
        *c->lpdwFlags = kAviifKeyframe;
    return kIcerrOk;
}

// Answers success even when no session is running, since EndSession then does nothing.
Lresult VfwCodecInstance::CompressEnd() {
    EndSession(false);
    return kIcerrOk;
}

} // namespace vfw
