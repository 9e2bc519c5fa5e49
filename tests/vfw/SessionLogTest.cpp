// Session log: file naming, opening lines, entries, statistics and the
// display texts of formats and bitmap headers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "SessionLogFile.h"

using namespace vfw;

namespace {

// Keeps the log files in memory, keyed by full path. Logs that share one environment therefore
// compete for names as they would in a real folder. A File points at its string inside the map,
// which stays valid while other entries are added or erased.
struct FakeEnv : LogEnvironment {
    struct File : LogFile {
        std::string* data;
        explicit File(std::string* d) : data(d) {}
        void Write(std::string_view t) override { data->append(t); }
    };
    // Tests may move the clock between calls to see which moment a log uses.
    LocalTime now{2024, 9, 13, 13, 4, 55};
    bool profileKnown = true;
    std::map<std::u16string, std::string> files;
    std::vector<std::u16string> folders;
    int createCalls = 0;
    LocalTime Now() override { return now; }
    // The path is filled in either way; only the return value says whether it may be used.
    bool ProfileFolder(std::u16string& p) override {
        p = u"C:\\users\\me";
        return profileKnown;
    }
    void CreateFolder(const std::u16string& p) override { folders.push_back(p); }
    std::unique_ptr<LogFile> CreateNew(const std::u16string& p, bool* exists) override {
        // Counts refused attempts too, which shows how many names a log tried.
        ++createCalls;
        *exists = files.count(p) != 0;
        if (*exists)
            return nullptr;
        // Indexing the map creates the empty entry, so the name is taken from here on.
        return std::make_unique<File>(&files[p]);
    }
    std::string ProgramPath() override { return "C:\\apps\\host.exe"; }
};

// The default clock and profile folder put together, with 00 as the number of the first attempt.
const std::u16string kFirst = u"C:\\users\\me\\zephlane\\zephlane_20240913_130455_00.log";

TEST(VfwSessionLog, NamesAndExclusiveCreation) {
    FakeEnv env;
    GlobalCodecSettings g = DefaultGlobalSettings();
    g.EnableCodecLog = 1;
    // Both logs start in the same second and so share a base name. The first to write gets 00; the
    // other finds that name taken and moves on to 01.
    SessionLog a(env, g, "V", "N"), b(env, g, "V", "N");
    EXPECT_EQ(a.BaseName(), "zephlane_20240913_130455");
    // The number is padded to two digits, so 7 becomes 07.
    EXPECT_EQ(LogFileName(u"D:\\x", "zephlane_1", 7), u"D:\\x\\zephlane_1_07.log");
    a.Write("a\n");
    b.Write("b\n");
    EXPECT_EQ(a.FileName(), kFirst);
    EXPECT_EQ(b.FileName(), u"C:\\users\\me\\zephlane\\zephlane_20240913_130455_01.log");
    EXPECT_EQ(env.folders.front(), u"C:\\users\\me\\zephlane");
    EXPECT_NE(env.files[kFirst].find("] a\n"), std::string::npos);
    // Each entry must land in its own log's file only.
    EXPECT_EQ(env.files[b.FileName()].find("] a\n"), std::string::npos);
}

TEST(VfwSessionLog, OpeningLinesSettingsBlockAndClose) {
    FakeEnv env;
    GlobalCodecSettings g = DefaultGlobalSettings();
    g.EnableCodecLog = 1;
    g.NumDecodeThreads = 3;
    g.AutoDecodeThreads = 0;
    SessionLog log(env, g, "Zephlane lossless video codec 2.4.1 (64 bit)", "Zephlane - YUV 4:2:2");
    // Moved on after the log was constructed. The file name still has second 55, while each line
    // is stamped 56: the name is fixed at construction, but the file is opened with the first
    // entry.
    env.now.second = 56;
    EncodeState e = DefaultEncodeState();
    // The encoder uses automatic threads, so the 8 passed here is printed as its count. The
    // decoder has them off and prints its own 3.
    LogSettingsBlock(log, "init from global config", g, e, 8);
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    const char* T = "[2024-09-13 13:04:56] ";
    std::string want;
    // The whole file is compared at once, so a missing, extra or misplaced line fails as surely as
    // a wrong word.
    for (const char* line :
         {"Log opened - Zephlane lossless video codec 2.4.1 (64 bit)\n", "Codec variant: Zephlane - YUV 4:2:2\n",
          "Application: C:\\apps\\host.exe\n", "--------------------------\n",
          "Setting codec preferences (init from global config):\n", "    Encode:\n", "        Auto threads:  YES\n",
          "        Threads:       8\n", "        Color space:               Rec.709\n",
          "        Full range YUV:            NO\n", "        Assume interlaced:         NO\n",
          "        Interpolate downsampling:  YES\n", "        Compression method:        Dynamic\n",
          "    Decode:\n", "        Auto threads:  NO\n", "        Threads:       3\n",
          "        Allow YUV 4:4:4 conv. to: RGB\n", "        Allow YUV 4:2:2 conv. to: RGB\n",
          "        Allow YUV 4:2:0 conv. to: RGB, YUV 4:2:2\n",
          "        Allow YUV 4:0:0 conv. to: RGB, YUV 4:2:2, YUV 4:2:0\n", "        Suggest RGB first:  NO\n",
          "--------------------------\n", "--------------------------\n", "Log closed\n"})
        want += T + std::string(line);
    EXPECT_EQ(env.files[kFirst], want);
}

TEST(VfwSessionLog, TextIsNeverAFormat) {
    FakeEnv env;
    GlobalCodecSettings g = DefaultGlobalSettings();
    g.EnableCodecLog = 1;
    // The variant name contains conversion specifiers, which must appear unchanged in the opening
    // lines.
    SessionLog log(env, g, "V", "N %s%n");
    log.Write("100% %s %n %d\n");
    // Only the first argument is a format. The specifiers inside the string argument are plain
    // text and come out as they are.
    log.Printf("%s|%d\n", "%x %s", 5);
    // A reference, so the text written further down is visible through it as well.
    const std::string& f = env.files[kFirst];
    EXPECT_NE(f.find("Codec variant: N %s%n\n"), std::string::npos);
    EXPECT_NE(f.find("] 100% %s %n %d\n"), std::string::npos);
    EXPECT_NE(f.find("] %x %s|5\n"), std::string::npos);
    // Long enough to exceed a modest fixed buffer; the entry has to arrive uncut.
    std::string longText(3000, 'x');
    log.Write(longText);
    EXPECT_NE(f.find(longText), std::string::npos);
}

TEST(VfwSessionLog, LostEntriesNeverFail) {
    FakeEnv env;
    GlobalCodecSettings g = DefaultGlobalSettings();
    {
        // Logging is off in the default settings, so neither writing nor closing may touch the
        // environment.
        SessionLog off(env, g, "V", "N");
        off.Write("x\n");
        off.Close();
        EXPECT_TRUE(env.files.empty());
        EXPECT_EQ(env.createCalls, 0);
    }
    g.EnableCodecLog = 1;
    env.profileKnown = false;
    SessionLog log(env, g, "V", "N");
    // Without a profile folder the entry is dropped before any name is tried, which is why the
    // count below is exactly 100.
    log.Write("x\n");
    EXPECT_FALSE(log.IsOpen());
    env.profileKnown = true;
    // Takes all the names from 00 to 99, the full range of the two-digit number.
    for (int n = 0; n < 100; ++n)
        env.files[LogFileName(u"C:\\users\\me\\zephlane", log.BaseName(), n)] = "old";
    log.Write("x\n");
    EXPECT_FALSE(log.IsOpen());
    // One attempt per number, after which the log gives up on this entry without failing.
    EXPECT_EQ(env.createCalls, 100);
    // Frees one name in the middle, so the next entry has to search past 42 taken names to reach
    // it.
    env.files.erase(LogFileName(u"C:\\users\\me\\zephlane", log.BaseName(), 42));
    log.Write("y\n"); // the next entry tries again
    EXPECT_TRUE(log.IsOpen());
    EXPECT_NE(env.files[log.FileName()].find("] y\n"), std::string::npos);
    // The search must not have written to the files that already existed.
    for (auto& [name, data] : env.files) {
        if (name != log.FileName()) {
            EXPECT_EQ(data, "old");
        }
    }
}

TEST(VfwSessionLog, StatisticsBlocks) {
    // The statistics are, in order: decompression or not, frames, raw bytes, compressed bytes,
    // microseconds, width and height. In the first row 155520000 / 40000000 gives 3.89, and 0.5 s
    // over 25 frames gives 20 ms or 50 fps. At 1920 x 1080 that is 103.68 million pixels per
    // second, while an MByte is 1048576 bytes. In the second row 3723004005 microseconds are 1 h,
    // 2 min and 3.004 s.
    struct Case {
        SessionStatistics s;
        std::vector<const char*> lines;
    } const cases[] = {
        {{false, 25, 1920ull * 1080 * 3 * 25, 40000000, 500000, 1920, 1080},
         {"Compress end:\n", "    Compressed:         25 frames\n",
          "    Raw data (input):   155520000 bytes (148.32 MBytes)\n",
          "    Compressed data:    40000000 bytes (38.15 MBytes)\n", "    Compression ratio:  3.89\n",
          "    Encode-only time:   00:00:00.500\n",
          "    Encode speed (avg): 20.00 ms/frame (50.00 fps, 103.68 MPix/sec)\n"}},
        {{true, 2, 100, 50, 3723004005ull, 4, 4},
         {"Decompress end:\n", "    Decompressed:       2 frames\n",
          "    Compressed data:    50 bytes (0.00 MBytes)\n", "    Raw data (output):  100 bytes (0.00 MBytes)\n",
          "    Compression ratio:  2.00\n", "    Decode-only time:   01:02:03.004\n",
          "    Decode speed (avg): 1861502.00 ms/frame (0.00 fps, 0.00 MPix/sec)\n"}},
        // nothing counted: every divided figure is 0.00
        {{false, 0, 0, 0, 0, 0, 0},
         {"Compress end:\n", "    Compressed:         0 frames\n", "    Raw data (input):   0 bytes (0.00 MBytes)\n",
          "    Compressed data:    0 bytes (0.00 MBytes)\n", "    Compression ratio:  0.00\n",
          "    Encode-only time:   00:00:00.000\n",
          "    Encode speed (avg): 0.00 ms/frame (0.00 fps, 0.00 MPix/sec)\n"}},
        {{true, 3, 300, 0, 0, 8, 8},
         {"Decompress end:\n", "    Decompressed:       3 frames\n", "    Compressed data:    0 bytes (0.00 MBytes)\n",
          "    Raw data (output):  300 bytes (0.00 MBytes)\n", "    Compression ratio:  0.00\n",
          "    Decode-only time:   00:00:00.000\n",
          "    Decode speed (avg): 0.00 ms/frame (0.00 fps, 0.00 MPix/sec)\n"}},
    };
    for (const auto& c : cases) {
        FakeEnv env;
        GlobalCodecSettings g = DefaultGlobalSettings();
        g.EnableCodecLog = 1;
        SessionLog log(env, g, "V", "N");
        // Makes the log open its file and write the opening lines. Clearing the string then leaves
        // the file open but empty, so the comparison sees the statistics block alone.
        log.Write("\n");
        env.files[kFirst].clear();
        LogSessionStatistics(log, c.s);
        std::string want;
        for (const char* l : c.lines)
            want += std::string("[2024-09-13 13:04:55] ") + l;
        EXPECT_EQ(env.files[kFirst], want);
    }
}

TEST(VfwSessionLog, ConversionLists) {
    // Bits 1, 4, 8 and 16 name the targets in this order, and the second argument limits how many
    // of them are considered. Bit 2 has no text, so mask 2 gives an empty list. Mask 20 is 4 + 16,
    // and with a limit of 3 the 16 is left out.
    EXPECT_EQ(ConversionList(0xFF, 4), "RGB, YUV 4:4:4, YUV 4:2:2, YUV 4:2:0");
    EXPECT_EQ(ConversionList(0xFF, 1), "RGB");
    EXPECT_EQ(ConversionList(2, 4), "");
    EXPECT_EQ(ConversionList(20, 3), "YUV 4:4:4");
}

TEST(VfwSessionLog, CompressedFormatDisplayNames) {
    // RGB formats show neither matrix nor range, whatever is passed, but do show interlacing. For
    // YUV, matrix 1 reads Rec.601, 2 reads Rec.709 and 0 is left out, while the range is given in
    // both cases. Id 116 lies between known ids and is still unknown.
    struct {
        int32_t id;
        bool full, interlaced;
        int32_t matrix;
        const char* text;
    } const cases[] = {
        {101, true, false, 1, "RGB"},
        {102, false, true, 2, "RGBA (interlaced)"},
        {103, false, false, 1, "YUV 4:4:4 (Rec.601) (limited)"},
        {104, true, true, 2, "YUV 4:2:2 (Rec.709) (full) (interlaced)"},
        {105, false, false, 0, "YUV 4:2:0 (limited)"},
        {106, true, false, 2, "YUVA 4:4:4:4 (Rec.709) (full)"},
        {107, false, false, 2, "YUV 4:0:0 (Rec.709) (limited)"},
        {108, false, false, 2, "YUV 4:2:2 10-bit (Rec.709) (limited)"},
        {109, false, false, 2, "RGB 10-bit"},
        {114, false, false, 2, "RGBA 14-bit"},
        {115, false, false, 1, "YUV 4:0:0 10-bit (Rec.601) (limited)"},
        {118, false, false, 2, "YUV 4:4:4 10-bit (Rec.709) (limited)"},
        {123, true, false, 2, "YUV 4:2:0 10-bit (Rec.709) (full)"},
        {116, true, true, 2, "UNKNOWN"},
        {0, false, false, 2, "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompressedFormatDisplayName(c.id, c.full, c.interlaced, c.matrix), c.text) << c.id;
}

// Builds a 40-byte BITMAPINFOHEADER followed by the extra bytes. Fields not set here stay zero.
std::vector<uint8_t> Bitmap(uint32_t fourcc, int32_t w, int32_t h, uint16_t bits, std::vector<uint8_t> extra) {
    std::vector<uint8_t> b(40);
    auto put = [&](int off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); };
    // The size field counts the extra bytes as well, so a reader can get their length by
    // subtracting 40: five extra bytes make it 45.
    put(0, uint32_t(40 + extra.size()));
    put(4, uint32_t(w));
    // The cast keeps the bit pattern, so a negative height, meaning a top-down image, survives.
    put(8, uint32_t(h));
    b[12] = 1;
    b[14] = uint8_t(bits);
    put(16, fourcc);
    for (uint8_t x : extra)
        b.push_back(x);
    return b;
}

// Builds the 32-byte header that follows the bitmap header of a compressed format. Only format,
// colour, flags and size vary between the rows; the width is stored twice, at 16 and at 24.
std::vector<uint8_t> StreamHeader(uint8_t format, uint8_t colour, uint32_t flags, uint32_t w, uint32_t h) {
    std::vector<uint8_t> s(32);
    std::memcpy(s.data(), "ZPLN", 4);
    s[4] = 32;
    s[8] = 7;
    s[9] = format;
    s[10] = 12;
    s[11] = colour;
    std::memcpy(s.data() + 12, &flags, 4);
    std::memcpy(s.data() + 16, &w, 4);
    std::memcpy(s.data() + 20, &h, 4);
    std::memcpy(s.data() + 24, &w, 4);
    s[28] = 28;
    return s;
}

// Puts the first letter in the lowest byte, so "YUY2" becomes 0x32595559. The cast to uint8_t
// comes before widening, so that a character above 127 cannot spread its sign into the other
// bytes.
constexpr uint32_t F(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
// Decides which codes count as compressed formats. Only for these is the data behind the bitmap
// header examined, so the YUY2 row prints just its name although a stream header follows.
bool IsCodec(uint32_t f) { return f == F("ZPLN") || f == F("Z8Y2") || f == F("Z8RG") || f == F("Z0Y2"); }

TEST(VfwSessionLog, DescribeBitmapInfoTable) {
    // In the fourcc row, 0x0A003359 is stored as the bytes 59 33 00 0A: two printable letters,
    // then two values shown as numbers in brackets, giving Y3[0][10]. The cut row announces 72
    // bytes but passes 71, so its stream header is rejected with the announced size of 32.
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        const char* text;
        size_t cut = 0; // bytes withheld from the end
    } const cases[] = {
        {"yuv stream header", Bitmap(F("Z8Y2"), 1920, 1080, 24, StreamHeader(104, 2, 6 | 1u << 17, 1920, 1080)),
         "Z8Y2 [YUV 4:2:2 (Rec.709) (full) (interlaced)] (1920 x 1080)"},
        {"colour 0 of yuv reads as 709", Bitmap(F("Z8Y2"), 64, 32, 24, StreamHeader(105, 0, 0, 64, 32)),
         "Z8Y2 [YUV 4:2:0 (Rec.709) (limited)] (64 x 32)"},
        {"rgb family drops its colour", Bitmap(F("Z8RG"), 64, 32, 24, StreamHeader(101, 1, 4, 64, 32)),
         "Z8RG [RGB] (64 x 32)"},
        {"colour 3 kept", Bitmap(F("ZPLN"), 64, 32, 24, StreamHeader(103, 3, 0, 64, 32)),
         "ZPLN [YUV 4:4:4 (limited)] (64 x 32)"},
        {"rgb top-down", Bitmap(0, 1920, -1080, 24, {}), "RGB24 (1920 x -1080)"},
        {"no stream header", Bitmap(F("Z8RG"), 640, 480, 24, {}), "Z8RG [INVALID HEADER (size: 0)] (640 x 480)"},
        {"short stream header", Bitmap(F("Z8RG"), 64, 64, 24, {1, 2, 3, 4, 5}),
         "Z8RG [INVALID HEADER (size: 5)] (64 x 64)"},
        {"header beyond the buffer", Bitmap(F("Z0Y2"), 64, 32, 20, StreamHeader(108, 2, 0, 64, 32)),
         "Z0Y2 [INVALID HEADER (size: 32)] (64 x 32)", 1},
        {"odd fourcc bytes", Bitmap(0x0A003359, 8, 8, 30, {}), "Y3[0][10] (8 x 8)"},
        {"raw fourcc", Bitmap(F("YUY2"), 8, 8, 16, StreamHeader(104, 2, 0, 8, 8)), "YUY2 (8 x 8)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeBitmapInfo(c.header.data(), c.header.size() - c.cut, IsCodec), c.text) << c.what;
    EXPECT_EQ(DescribeBitmapInfo(nullptr, 0, IsCodec), "N/A");
    auto small = Bitmap(0, 1, 1, 8, {});
    // One byte short of a full bitmap header, so no field is reported, just as with a null
    // pointer.
    EXPECT_EQ(DescribeBitmapInfo(small.data(), 39, IsCodec), "N/A");
}

} // namespace
