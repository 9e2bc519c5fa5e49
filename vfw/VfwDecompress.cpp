// The decompression messages of an instance.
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

// Valid() is tested first, so the engine is not handed the bytes of a header that failed to parse.
// Callers ask twice: once with kFormatAny, whether the stream can be decoded at all, and once with
// the wanted output format.
bool VfwCodecInstance::Accepts(const StreamHeader& h, int32_t format) const {
    return h.Valid() && engine.AcceptStreamHeader(h.Bytes(), h.Length(), format);
}

// A null output means that only the input is judged: FormatFromBitmapInfo then returns kFormatAny
// for it, which passes the outFormat test and makes both Accepts calls ask the same question.
// Sizes that differ end as kIcerrBadFormat without any parsing.
Lresult VfwCodecInstance::DecompressQuery(const BitmapInfoHeader* in, const BitmapInfoHeader* out) {
    const bool logging = SessionLogEnabled(*this);
    if (!in) {
        if (logging)
            SessionLogWrite(*this,
                            "#### APPLICATION ERROR #### : ICM_DECOMPRESS_QUERY: Codec received NULL for input format\n");
        return kIcerrBadParam;
    }
    bool supported = false;
    if (!out || SameSize(in, out)) {
        bool valid = false;
        // Queries parse into scratchHeader because streamHeader belongs to the session that
        // DecompressBegin set up, and an application may query while that session runs.
        StreamHeader& h = scratchHeader;
        const int32_t inFormat = FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id), &valid, &h);
        // The input's format decides which alpha kind of output is preferred. For a 32-bit BI_RGB
        // output, an input format with alpha selects id 2 and one without selects id 1.
        const int32_t outFormat = FormatFromBitmapInfo(out, engine.FormatHasAlpha(inFormat));
        // Only the input needs UsableSize here, since SameSize has already tied the output's width
        // and absolute height to it.
        supported = valid && outFormat != 0 && UsableSize(in) && HeaderMatchesBitmap(h, in) &&
                    Accepts(h, kFormatAny) && Accepts(h, outFormat);
    }
    if (logging) {
        if (out)
            SessionLogWrite(*this, Cat("Decompress query: ", DescribeBitmapInfo(in), " -> ", DescribeBitmapInfo(out),
                                       ": ", Verdict(supported), "\n"));
        else
            SessionLogWrite(*this, Cat("Decompress query: ", DescribeBitmapInfo(in), ": ", Verdict(supported), "\n"));
    }
    return supported ? kIcerrOk : kIcerrBadFormat;
}

// Answers in two steps, as the message requires: with no output it returns the number of bytes to
// allocate, and with one it fills in a plain bitmap header for the suggested raw format. The size
// is returned before the input is examined, so it says nothing about support.
Lresult VfwCodecInstance::DecompressGetFormat(const BitmapInfoHeader* in, BitmapInfoHeader* out) {
    const bool logging = SessionLogEnabled(*this);
    if (!in) {
        if (logging)
            SessionLogWrite(*this, "#### APPLICATION ERROR #### : ICM_DECOMPRESS_GET_FORMAT: Codec received NULL for "
                                   "input format\n");
        return kIcerrBadParam;
    }
    if (!out)
        return kBitmapHeaderSize;
    auto notSupported = [&] {
        if (logging)
            SessionLogWrite(*this, Cat("Decompress get format: ", DescribeBitmapInfo(in), ": NOT SUPPORTED\n"));
    };
    bool valid = false;
    StreamHeader& h = scratchHeader;
    // The returned id is not needed; the call is made for the valid flag and the parsed header in
    // h.
    FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id), &valid, &h);
    if (!valid || !UsableSize(in) || !HeaderMatchesBitmap(h, in) || !Accepts(h, kFormatAny)) {
        notSupported();
        return kIcerrBadFormat;
    }
    const int32_t c = h.Format();
    int32_t g = 0;
    // Format 3 (24-bit) is tried before format 2 (32-bit with alpha). If the engine takes neither,
    // g stays 0 and the native choice below applies.
    if (settings.SuggestRGB) {
        if (Accepts(h, 3))
            g = 3;
        else if (Accepts(h, 2))
            g = 2;
    }
    if (g == 0) {
        // The stream's format byte selects the row, so 102 suggests 2 and 118 suggests 47. An id
        // without a row yields the empty row, whose nativeOutput is 255, and the engine then picks
        // from the header fields.
        g = FindFormatRowById(c).nativeOutput;
        if (g == kFormatAny)
            g = engine.DefaultOutputFormat(h.Fields());
    }
    const FormatRow row = FindFormatRowById(g);
    uint32_t fourcc = row.fourcc;
    const int32_t colour = h.ColorByte();
    // With colour 1 only an RGB-family stream gets HDYC; with 0 or 2 every stream does. The table
    // maps HDYC to id 5, so a suggestion of 4 comes back to DecompressBegin as 5; both rows have
    // 16 bits.
    if ((g == 4 || g == 5) && colour <= 2 && (IsRgbFamily(c) || colour == 0 || colour == 2))
        fourcc = MakeFourCC('H', 'D', 'Y', 'C');
    // sizes follow the absolute height; only the sign is the application's
    const int32_t height = int32_t(AbsHeight(in));
    // The planes are laid out over a null buffer, purely to learn strides and sizes. A failure is
    // turned into a total of 0, which the check further down rejects.
    PlaneRecord planes[4];
    int64_t total = 0;
    if (!engine.InitPlanes(planes, nullptr, g, in->biWidth, height, &total))
        total = 0;
    if (total != 0 && (g == 9 || g == 44)) {
        // Rows of these two formats are rounded up to 4 bytes, so a stride of 5757 becomes 5760.
        // The total has to be summed again because it was computed from the unrounded rows.
        planes[0].stride = (planes[0].stride + 3) & ~3;
        planes[0].size = planes[0].stride * height;
        total = 0;
        for (const PlaneRecord& p : planes)
            total += p.size;
    }
    // The total must fit the 32-bit biSizeImage, and g must have a row, or there would be no
    // fourcc and bit count to report.
    if (row.format == 0 || total <= 0 || total > 0xFFFFFFFFll) {
        if (logging) {
            SessionLogWrite(*this, "##############################################################\n");
            SessionLogWrite(*this, Cat("INTERNAL ERROR: Decompress get format: ", row.format != 0 ? "1" : "0", " ",
                                       std::to_string(total), "\n"));
            SessionLogWrite(*this, "Please send a bug report with this log and steps to reproduce!\n");
            SessionLogWrite(*this, "##############################################################\n");
        }
        notSupported();
        return kIcerrBadFormat;
    }
    BitmapInfoHeader o;
    // Width, signed height and the remaining fields carry over from the input. biSize is set back
    // to 40 because no stream header follows the output header.
    std::memcpy(&o, in, sizeof o);
    o.biSize = kBitmapHeaderSize;
    o.biBitCount = uint16_t(row.bitCount);
    o.biCompression = fourcc;
    o.biSizeImage = uint32_t(total);
    std::memcpy(out, &o, sizeof o);
    if (logging)
        SessionLogWrite(*this,
                        Cat("Decompress get format: ", DescribeBitmapInfo(in), ": ", DescribeBitmapInfo(out), "\n"));
    return kIcerrOk;
}

Lresult VfwCodecInstance::DecompressBegin(const BitmapInfoHeader* in, const BitmapInfoHeader* out) {
    // The previous session is ended before the arguments are looked at, so a begin that fails does
    // not leave the old one running.
    EndSession(true);
    const bool logging = SessionLogEnabled(*this);
    if (!in || !out) {
        if (logging)
            SessionLogWrite(*this, "#### APPLICATION ERROR #### : ICM_DECOMPRESS_BEGIN: Codec received NULL for "
                                   "input/output format\n");
        return kIcerrBadParam;
    }
    // SameSize ignores the sign of the height: 1920 x 1080 in and 1920 x -1080 out are accepted
    // together.
    if (!SameSize(in, out) || !UsableSize(in))
        return kIcerrBadFormat;
    bool valid = false;
    StreamHeader& h = streamHeader;
    const int32_t inFormat = FormatFromBitmapInfo(in, engine.FormatHasAlpha(variant.id), &valid, &h);
    const int32_t outFormat = FormatFromBitmapInfo(out, engine.FormatHasAlpha(inFormat));
    if (outFormat == 0 || !valid || !HeaderMatchesBitmap(h, in))
        return kIcerrBadFormat;
    if (!Accepts(h, kFormatAny) || !Accepts(h, outFormat))
        return kIcerrBadFormat;
    // Only BI_RGB or DIB output with a positive height asks for a flip; a negative height or a YUV
    // fourcc leaves the rows top-down.
    engine.SetFlipRequested(IsRgbDib(out));
    engine.SetNumThreads(settings.AutoDecodeThreads ? 0 : settings.NumDecodeThreads);
    if (!engine.InitDecompressInfo(frame, h.Bytes(), h.Length(), outFormat))
        return kIcerrBadFormat;
    // Kept for the whole session: Decompress writes it back into each output header and uses it as
    // the limit of the output buffer. Zero means that no limit was stated. sessionActive is set
    // only now, after every check has passed, so a failed begin is tried again at the next frame.
    decodedImageSize = out->biSizeImage;
    sessionActive = true;
    StageTimer& t = decompressStage.timer;
    t.minimum = t.maximum = t.total = t.count = 0;
    rawBytes = compressedBytes = 0;

    const uint32_t height = AbsHeight(out);
    status.state = kTrayDecompressing;
    status.bottomUp = engine.FlipRequested();
    status.width = out->biWidth;
    status.height = int32_t(height);
    const std::string hostText = FormatText(out, outFormat);
    const std::string streamText = StreamDisplayName(h);
    CopyText(status.hostFormat, sizeof status.hostFormat, hostText);
    CopyText(status.compressedFormat, sizeof status.compressedFormat, streamText);
    // Bit 4 decides whether the tray is shown at all; bit 8 is only passed on to ShowTray.
    if (settings.NotificationSettings & 4)
        ShowTray((settings.NotificationSettings & 8) != 0);

    if (logging) {
        SessionLogWrite(*this, kSeparator);
        SessionLogWrite(*this, "Decompress begin:\n");
        SessionLogWrite(*this, Cat("    Threads:            ", std::to_string(engine.GetNumThreads()), "\n"));
        SessionLogWrite(*this, Cat("    Compressed format:  ", streamText, "\n"));
        SessionLogWrite(*this, Cat("    Output format:      ", hostText, status.bottomUp ? " (bottom-up)" : "", "\n"));
        SessionLogWrite(*this, Cat("    Resolution:         ", std::to_string(out->biWidth), " x ",
                                   std::to_string(height), "\n"));
        SessionLogWrite(*this, Cat("    Interlaced:         ", h.Interlaced() ? "YES" : "NO", "\n"));
    }
    return kIcerrOk;
}

// Decodes one frame, starting a session from this frame's own headers if none fits. Once a session
// runs, the input header contributes only biSizeImage; formats are not compared again.
Lresult VfwCodecInstance::Decompress(IcDecompress* d) {
    if (!d || !d->lpbiInput || !d->lpbiOutput || !d->lpInput || !d->lpOutput) {
        if (SessionLogEnabled(*this))
            SessionLogWrite(*this, "#### APPLICATION ERROR #### : ICM_DECOMPRESS: Codec received NULL params\n");
        return kIcerrBadParam;
    }
    // a frame of the other direction's session begins a session of its own
    if (!sessionActive || frame.encoding) {
        const Lresult r = DecompressBegin(d->lpbiInput, d->lpbiOutput);
        if (r != kIcerrOk)
            return r;
    }
    const BitmapInfoHeader* in = d->lpbiInput;
    BitmapInfoHeader* out = d->lpbiOutput;
    // Set before the early return below, so a skipped frame also reports the image size.
    out->biSizeImage = decodedImageSize;
    // An empty or null frame succeeds without touching the output pixels or the counters.
    if (in->biSizeImage == 0 || (d->dwFlags & kIcDecompressNullFrame))
        return kIcerrOk;
    frame.compressedSize = in->biSizeImage;
    frame.compressedData = static_cast<uint8_t*>(d->lpInput);
    if (!engine.InitFramePlanes(frame, d->lpOutput))
        return kIcerrBadFormat;
    if (IsDwordRowFormat(frame.hostFormat)) {
        // rows rounded up to 4 bytes, as in a DIB, when the image holds them;
        // a top-down frame counts its rows as a bottom-up one does
        const uint32_t aligned = (uint32_t(frame.hostPlanes[0].stride) + 3) & ~3u;
        const uint64_t bytes = uint64_t(AbsHeight(out)) * aligned;
        if (bytes <= out->biSizeImage && bytes <= uint64_t(INT32_MAX)) {
            frame.hostPlanes[0].stride = int32_t(aligned);
            frame.hostPlanes[0].size = int32_t(bytes);
        }
    }
    // never more than the application said its buffer holds
    if (decodedImageSize != 0) {
        // Summed after the row rounding, so the strides really used are checked. The cast makes a
        // negative size count as at least 2 GB, which pushes the sum up instead of lowering it.
        uint64_t needed = 0;
        for (const PlaneRecord& p : frame.hostPlanes)
            needed += uint32_t(p.size);
        if (needed > decodedImageSize)
            return kIcerrBadSize;
    }
    StageTimer& t = decompressStage.timer;
    t.Start();
    const int32_t code = engine.Decompress(frame);
    if (code != 0) {
        if (SessionLogEnabled(*this))
            SessionLogWrite(*this, Cat("#### FRAME DECODE ERROR #### : Bad frame or frame format doesn't match video "
                                       "format: code ",
                                       std::to_string(code), "\n"));
        return kIcerrBadSize;
    }
    // Reached only by decoded frames; a failed one returns earlier and adds to neither byte
    // counter.
    t.Stop();
    compressedBytes += in->biSizeImage;
    rawBytes += out->biSizeImage;
    return kIcerrOk;
}

Lresult VfwCodecInstance::DecompressEnd() {
    EndSession(true);
    return kIcerrOk;
}

} // namespace vfw
