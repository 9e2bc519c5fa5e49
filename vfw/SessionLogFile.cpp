/*
 * Formats log entries and writes them to a file that is created only when the first entry arrives.
 * Printf and Write check the setting, take the time and go through Entry, which opens the file if
 * needed and adds the prefix. The block writers build on Printf, so they do nothing while logging
 * is off. The remaining functions turn masks, stream headers and bitmap headers into display text
 * and touch no log.
 */
#include "SessionLogFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LogText.h"
#include "engine/Engine.h"

namespace vfw {

namespace {

std::string Two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::u16string Widen(std::string_view s) {
    std::u16string w;
    for (char c : s)
        w += char16_t(uint8_t(c));
    return w;
}

std::string VFormat(const char* format, va_list args) {
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and leaves args
    // intact for a second.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n excludes the terminator: 511 characters fit the buffer, while 512 need the second pass.
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    // One extra byte takes the terminator and is trimmed off again after formatting.
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(size_t(n));
    return big;
}

// GCC accepts the attribute here on a declaration but not on a definition, so the prototype
// carries it.
std::string Format(const char* format, ...) ZL_PRINTF_LIKE(1, 2);
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormat(format, args);
    va_end(args);
    return s;
}

const char* YesNo(int32_t v) { return v ? "YES" : "NO"; }

} // namespace

std::string LogBaseName(const LocalTime& t) {
    char b[64];
    // The remainders keep each field within its width, so the name keeps a fixed layout.
    std::snprintf(b, sizeof b, "zephlane_%04d%02d%02d_%02d%02d%02d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return b;
}

std::u16string LogFileName(const std::u16string& folder, std::string_view base, int n) {
    std::u16string name = folder;
    name += u'\\';
    name += Widen(base);
    name += u'_';
    name += Widen(Two(n));
    name += u".log";
    return name;
}

// Environment and settings are held by reference and must outlive the log; a change to
// EnableCodecLog therefore counts from the next entry. The base name is fixed here, so the file
// name carries the time of construction, not of the first entry.
SessionLog::SessionLog(LogEnvironment& env, const GlobalCodecSettings& settings, std::string versionText,
                       std::string variantName)
    : env_(env), settings_(settings), versionText_(std::move(versionText)), variantName_(std::move(variantName)),
      baseName_(LogBaseName(env.Now())) {}

// Releases an open file without closing lines; call Close first to get them.
SessionLog::~SessionLog() = default;

std::string SessionLog::TimeText() {
    const LocalTime t = env_.Now();
    return Format("%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100, t.hour % 100,
                  t.minute % 100, t.second % 100);
}

// Returns true only with file_ set and the three opening lines written. They carry the time of the
// entry that caused the opening.
bool SessionLog::OpenFile(const std::string& time) {
    std::u16string folder;
    if (!env_.ProfileFolder(folder))
        return false;
    if (!folder.empty() && folder.back() != u'\\')
        folder += u'\\';
    folder += u"zephlane";
    env_.CreateFolder(folder);
    // Tries suffixes _00 to _99. Since CreateNew never replaces a file, a log reopened after Close
    // keeps its base name but gets a later number.
    for (int n = 0; n < 100 && !file_; ++n) {
        std::u16string name = LogFileName(folder, baseName_, n);
        bool exists = false;
        file_ = env_.CreateNew(name, &exists);
        if (file_)
            fileName_ = std::move(name);
    }
    if (!file_)
        return false;
    file_->Write("[" + time + "] Log opened - " + versionText_ + "\n");
    file_->Write("[" + time + "] Codec variant: " + variantName_ + "\n");
    file_->Write("[" + time + "] Application: " + env_.ProgramPath() + "\n");
    return true;
}

void SessionLog::Entry(const std::string& time, std::string_view text) {
    // If opening fails, this entry is dropped and the next one tries again.
    if (!file_ && !OpenFile(time))
        return;
    std::string line;
    // The 3 covers "[" and "] ". No newline is added, so the text must bring its own.
    line.reserve(time.size() + 3 + text.size());
    line += '[';
    line += time;
    line += "] ";
    line += text;
    // Prefix and text go out in a single write, which keeps them together in the unbuffered file.
    file_->Write(line);
}

void SessionLog::Printf(const char* format, ...) {
    if (!Enabled())
        return;
    const std::string time = TimeText();
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    Entry(time, text);
}

void SessionLog::Write(std::string_view text) {
    if (!Enabled())
        return;
    Entry(TimeText(), text);
}

void SessionLog::Close() {
    // Tests the file rather than the setting, so a log switched off midway still gets its closing
    // lines. It also keeps Entry from creating a file merely to close it.
    if (!file_)
        return;
    const std::string time = TimeText();
    Entry(time, "--------------------------\n");
    Entry(time, "Log closed\n");
    file_.reset();
}

void LogSessionStatistics(SessionLog& log, const SessionStatistics& s) {
    const double mb = double(1u << 20);
    const uint64_t t = s.totalMicros;
    log.Printf(s.decompress ? "Decompress end:\n" : "Compress end:\n");
    if (s.decompress)
        log.Printf("    Decompressed:       %d frames\n", s.frames);
    else
        log.Printf("    Compressed:         %d frames\n", s.frames);
    // These types match %llu on platforms where uint64_t is a different type.
    const unsigned long long raw = s.rawBytes, comp = s.compressedBytes;
    if (s.decompress) {
        log.Printf("    Compressed data:    %llu bytes (%.2f MBytes)\n", comp, double(comp) / mb);
        log.Printf("    Raw data (output):  %llu bytes (%.2f MBytes)\n", raw, double(raw) / mb);
    } else {
        log.Printf("    Raw data (input):   %llu bytes (%.2f MBytes)\n", raw, double(raw) / mb);
        log.Printf("    Compressed data:    %llu bytes (%.2f MBytes)\n", comp, double(comp) / mb);
    }
    // Raw over compressed: 4000000 bytes packed into 1000000 gives 4.00.
    log.Printf("    Compression ratio:  %.2f\n", comp ? double(raw) / double(comp) : 0.0);
    // Splits microseconds: 3723004000 gives 1 h, 2 min, 3 s and 4 ms, printed as 01:02:03.004.
    // Hours do not wrap at 24.
    const int h = int(t / 3600000000ull), m = int(t / 60000000ull % 60), sec = int(t / 1000000ull % 60),
              ms = int(t / 1000ull % 1000);
    log.Printf(s.decompress ? "    Decode-only time:   %02d:%02d:%02d.%03d\n"
                            : "    Encode-only time:   %02d:%02d:%02d.%03d\n",
               h, m, sec, ms);
    // 250 frames in 5000000 microseconds give 20.00 ms per frame and 50.00 fps.
    const double msPerFrame = s.frames > 0 ? double(t) / s.frames / 1000.0 : 0.0;
    const double fps = t ? 1000000.0 * s.frames / double(t) : 0.0;
    // Pixels per microsecond equal megapixels per second: 250 frames of 1920 x 1080 in 5 s give
    // 103.68. Converting frames first makes the whole product a double, so it cannot overflow an
    // int.
    const double mpix = t ? double(s.frames) * s.width * s.height / double(t) : 0.0;
    log.Printf(s.decompress ? "    Decode speed (avg): %.2f ms/frame (%.2f fps, %.2f MPix/sec)\n"
                            : "    Encode speed (avg): %.2f ms/frame (%.2f fps, %.2f MPix/sec)\n",
               msPerFrame, fps, mpix);
}

// Only the first `candidates` table rows are considered, whatever other bits are set. Mask 25
// gives "RGB, YUV 4:2:2, YUV 4:2:0" with 4 candidates but just "RGB" with 2; mask 0 gives an empty
// text.
std::string ConversionList(int32_t mask, int candidates) {
    static const struct {
        int32_t bit;
        const char* name;
    } kCandidates[] = {{kMaskRgb, "RGB"}, {kMaskYuv444, "YUV 4:4:4"}, {kMaskYuv422, "YUV 4:2:2"},
                       {kMaskYuv420, "YUV 4:2:0"}};
    std::string list;
    for (int i = 0; i < candidates && i < 4; ++i)
        if (mask & kCandidates[i].bit) {
            if (!list.empty())
                list += ", ";
            list += kCandidates[i].name;
        }
    return list;
}

void LogSettingsBlock(SessionLog& log, const char* reason, const GlobalCodecSettings& g, const EncodeState& e,
                      uint32_t processorCount) {
    static const char* const kMethods[] = {"", "Left", "Gradient", "Median", "Dynamic"};
    // Values other than 1 and 2 leave the name blank.
    const char* matrix = e.ColorMatrix == 1 ? "Rec.601" : e.ColorMatrix == 2 ? "Rec.709" : "";
    // The unsigned cast turns a negative value into a large one, so one comparison guards both
    // ends of the table.
    const char* method = uint32_t(e.CompMethod) <= 4 ? kMethods[e.CompMethod] : "";
    log.Printf("--------------------------\n");
    log.Printf("Setting codec preferences (%s):\n", reason);
    log.Printf("    Encode:\n");
    log.Printf("        Auto threads:  %s\n", YesNo(e.AutoEncodeThreads));
    // With automatic threads the processor count is shown in place of the stored number.
    log.Printf("        Threads:       %d\n", e.AutoEncodeThreads ? int32_t(processorCount) : e.NumEncodeThreads);
    log.Printf("        Color space:               %s\n", matrix);
    log.Printf("        Full range YUV:            %s\n", YesNo(e.FullRangeYUV));
    log.Printf("        Assume interlaced:         %s\n", YesNo(e.Interlaced));
    log.Printf("        Interpolate downsampling:  %s\n", YesNo(e.InterpolateDownscale));
    log.Printf("        Compression method:        %s\n", method);
    log.Printf("    Decode:\n");
    log.Printf("        Auto threads:  %s\n", YesNo(g.AutoDecodeThreads));
    log.Printf("        Threads:       %d\n", g.AutoDecodeThreads ? int32_t(processorCount) : g.NumDecodeThreads);
    // The candidate count grows from 1 to 4 down these lines, so a source format lists only the
    // table rows that apply to it.
    log.Printf("        Allow YUV 4:4:4 conv. to: %s\n", ConversionList(g.DecompSettings_YUV444, 1).c_str());
    log.Printf("        Allow YUV 4:2:2 conv. to: %s\n", ConversionList(g.DecompSettings_YUV422, 2).c_str());
    log.Printf("        Allow YUV 4:2:0 conv. to: %s\n", ConversionList(g.DecompSettings_YUV420, 3).c_str());
    log.Printf("        Allow YUV 4:0:0 conv. to: %s\n", ConversionList(g.DecompSettings_YUV400, 4).c_str());
    log.Printf("        Suggest RGB first:  %s\n", YesNo(g.SuggestRGB));
    log.Printf("--------------------------\n");
}

// Format 104 with limited range, interlacing and matrix 2 gives "YUV 4:2:2 (Rec.709) (limited)
// (interlaced)". RGB formats skip matrix and range but still show interlacing, and an id outside
// the table gives "UNKNOWN" without suffixes.
std::string CompressedFormatDisplayName(int32_t format, bool fullRange, bool interlaced, int32_t colorMatrix) {
    static const struct {
        int32_t id;
        const char* text;
        bool yuv; // takes the matrix and range suffixes
    } kNames[] = {
        {101, "RGB", false},          {102, "RGBA", false},         {103, "YUV 4:4:4", true},
        {104, "YUV 4:2:2", true},     {105, "YUV 4:2:0", true},     {106, "YUVA 4:4:4:4", true},
        {107, "YUV 4:0:0", true},     {108, "YUV 4:2:2 10-bit", true}, {109, "RGB 10-bit", false},
        {110, "RGBA 10-bit", false},  {111, "RGB 12-bit", false},   {112, "RGBA 12-bit", false},
        {113, "RGB 14-bit", false},   {114, "RGBA 14-bit", false},  {115, "YUV 4:0:0 10-bit", true},
        {118, "YUV 4:4:4 10-bit", true}, {123, "YUV 4:2:0 10-bit", true},
    };
    for (const auto& n : kNames) {
        if (n.id != format)
            continue;
        std::string text = n.text;
        if (n.yuv) {
            text += colorMatrix == 1 ? " (Rec.601)" : colorMatrix == 2 ? " (Rec.709)" : "";
            text += fullRange ? " (full)" : " (limited)";
        }
        if (interlaced)
            text += " (interlaced)";
        return text;
    }
    return "UNKNOWN";
}

std::string StreamHeaderDisplayName(const uint8_t* h) {
    const zl::StreamHeader fields = zl::StreamHeader::Decode(h);
    const int32_t format = fields.format;
    const uint32_t flags = fields.flags;
    int32_t colour = fields.colorSpace;
    const bool rgbFamily = format == 101 || format == 102 || (format >= 109 && format <= 114) || format == 116 ||
                           format == 117 || format == 120 || format == 121;
    // An unset colour (0) is shown as Rec.709 for YUV formats, while 1 stays Rec.601 there. Values
    // above 2 pass through and add no matrix text.
    if (colour <= 2 && (colour == 0 || rgbFamily))
        colour = 2;
    return CompressedFormatDisplayName(format, (flags & zl::StreamHeader::kFlagFullRange) != 0,
                                       (flags & zl::StreamHeader::kFlagInterlaced) != 0, colour);
}

std::string DescribeBitmapInfo(const void* header, size_t available, bool (*isCodecFourCC)(uint32_t)) {
    // The fixed fields read below all lie within the first 40 bytes.
    if (!header || available < 40)
        return "N/A";
    const uint8_t* b = static_cast<const uint8_t*>(header);
    const uint32_t biSize = zl::Read32(b);
    // Signed, so a top-down bitmap shows its negative height.
    const int32_t width = int32_t(zl::Read32(b + 4)), height = int32_t(zl::Read32(b + 8));
    const uint16_t bitCount = uint16_t(b[14] | b[15] << 8);
    const uint32_t compression = zl::Read32(b + 16);
    // Compression 0 means plain RGB: 24 bits at 640 x 480 end up as "RGB24 (640 x 480)".
    std::string text = compression == 0 ? "RGB" + std::to_string(bitCount) : FourCCText(compression);
    if (compression != 0 && isCodecFourCC && isCodecFourCC(compression)) {
        // Computed in 64 bits so that a biSize below 40 gives a negative count instead of
        // wrapping. A biSize of 72 leaves 32 bytes for the stream header; 40 leaves 0 and is
        // reported as invalid.
        const int64_t extra = int64_t(biSize) - 40;
        zl::StreamHeaderRecord holder;
        // the stream header must lie within the bytes we were given
        if (extra > 3 && uint64_t(biSize) <= available &&
            zl::Zephlane::StoreStreamHeader(holder, b + 40, uint32_t(extra)))
            text += " [" + StreamHeaderDisplayName(b + 40) + "]";
        else
            text += " [INVALID HEADER (size: " + std::to_string(extra) + ")]";
    }
    text += " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (text.size() > 127)
        text.resize(127);
    return text;
}

} // namespace vfw
