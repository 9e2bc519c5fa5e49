// The lines the compression and decompression messages write into the
// session log.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "SessionLog.h"
#include "VfwCodecInstance.h"

namespace vfw {
namespace {

// every log file in memory
struct MemoryEnv : LogEnvironment {
    // Writes through a pointer to a string owned by the files map. Map nodes do not move when
    // other files are added, but clearing the map while a log is open would leave the pointer
    // dangling.
    struct File : LogFile {
        std::string* data;
        explicit File(std::string* d) : data(d) {}
        void Write(std::string_view t) override { data->append(t); }
    };
    std::map<std::u16string, std::string> files;
    // Makes Now() throw, which simulates running out of memory in the middle of a message.
    bool throwing = false;
    LocalTime Now() override {
        if (throwing)
            throw std::bad_alloc();
        // A fixed clock keeps the time prefixes the same from run to run.
        return {2026, 1, 2, 3, 4, 5};
    }
    bool ProfileFolder(std::u16string& p) override {
        p = u"C:\\users\\me";
        return true;
    }
    void CreateFolder(const std::u16string&) override {}
    std::unique_ptr<LogFile> CreateNew(const std::u16string& p, bool* exists) override {
        *exists = files.count(p) != 0;
        // files[p] inserts the entry, so existence has to be tested before this line. A name
        // already taken gives null and leaves the earlier text alone.
        return *exists ? nullptr : std::make_unique<File>(&files[p]);
    }
    std::string ProgramPath() override { return "C:\\app.exe"; }
};

class HandlerLog : public ::testing::Test {
protected:
    // The environment has to be in place before an instance writes its first line. Each test sends
    // kDrvClose itself, so that no log outlives env.
    void SetUp() override { UseSessionLogEnvironment(&env); }
    void TearDown() override { UseSessionLogEnvironment(nullptr); }
    // an instance whose log is on from its first message
    VfwCodecInstance* Open(const char* f) {
        IcOpen o{};
        o.fccType = kFccVidc;
        o.fccHandler = MakeFourCC(f[0], f[1], f[2], f[3]);
        VfwCodecInstance* in = OpenInstance(&o);
        // Set after the open, so it overrides whatever the open put into the settings.
        in->settings.EnableCodecLog = 1;
        return in;
    }
    Lresult Send(VfwCodecInstance* in, uint32_t msg, const void* a, const void* b) {
        return Dispatch(in, msg, reinterpret_cast<Lparam>(a), reinterpret_cast<Lparam>(b)).result;
    }
    // the entries without their time prefix
    std::string Text() const {
        std::string out;
        for (const auto& [name, data] : env.files)
            for (size_t i = 0; i < data.size();) {
                // The newline stays part of the line, so expected texts can span several lines of
                // one entry.
                const size_t end = data.find('\n', i);
                const std::string line = data.substr(i, end - i + 1);
                // Only lines starting with '[' lose the 22 characters of the prefix. The further
                // lines of a multi-line entry have none and are kept whole.
                out += line.size() > 22 && line[0] == '[' ? line.substr(22) : line;
                i = end == std::string::npos ? data.size() : end + 1;
            }
        return out;
    }
    MemoryEnv env;
};

TEST_F(HandlerLog, CompressSessionLines) {
    VfwCodecInstance* in = Open("Z8RG");
    // A row is 64 * 3 = 192 bytes, already a multiple of four, so the image takes 192 * 32 = 6144
    // bytes without padding.
    BitmapInfoHeader bgr{40, 64, 32, 1, 24, kBiRgb, 64 * 3 * 32, 0, 0, 0, 0};
    alignas(8) uint8_t format[72];
    auto* out = reinterpret_cast<BitmapInfoHeader*>(format);
    EXPECT_EQ(Send(in, kIcmCompressQuery, nullptr, nullptr), kIcerrBadParam);
    // Without an output pointer the message answers the size to allocate: 40 bytes of bitmap
    // header plus 32 of stream header.
    EXPECT_EQ(Send(in, kIcmCompressGetFormat, &bgr, nullptr), 72);
    ASSERT_EQ(Send(in, kIcmCompressGetFormat, &bgr, out), kIcerrOk);
    EXPECT_EQ(Send(in, kIcmCompressQuery, &bgr, out), kIcerrOk);
    ASSERT_EQ(Send(in, kIcmCompressBegin, &bgr, out), kIcerrOk);
    // The output buffer takes its size from biSizeImage, which the get-format message above has
    // filled in, so that call must come first.
    std::vector<uint8_t> pixels(bgr.biSizeImage), coded(out->biSizeImage);
    IcCompress c{};
    c.lpbiInput = &bgr;
    c.lpInput = pixels.data();
    c.lpbiOutput = out;
    c.lpOutput = coded.data();
    // One spare byte keeps a whole frame of 6144 bytes readable behind the shifted start.
    std::vector<uint8_t> shifted(pixels.size() + 1);
    c.lpInput = shifted.data() + 1; // rows the frontend cannot take from there
    EXPECT_EQ(Send(in, kIcmCompress, &c, nullptr), kIcerrBadSize);
    c.lpInput = pixels.data();
    // The refused frame has not ended the session, and the next good one still compresses.
    EXPECT_EQ(Send(in, kIcmCompress, &c, nullptr), kIcerrOk);
    // The record points at this same header, so the next frame announces 6140 bytes against the
    // 6144 expected.
    bgr.biSizeImage -= 4;
    EXPECT_EQ(Send(in, kIcmCompress, &c, nullptr), kIcerrBadSize);
    c.lpInput = nullptr;
    // The size is still wrong here, but the null pointer is reported first.
    EXPECT_EQ(Send(in, kIcmCompress, &c, nullptr), kIcerrBadParam);
    // Begin accepts the short biSizeImage that a frame was refused for.
    EXPECT_EQ(Send(in, kIcmCompressBegin, &bgr, out), kIcerrOk); // ends the first session
    EXPECT_EQ(Send(in, kIcmCompressEnd, nullptr, nullptr), kIcerrOk);
    Dispatch(in, kDrvClose, 0, 0);
    const std::string log = Text();
    // Each text may stand anywhere in the log; their order is not checked. The frame count is 1
    // because the refused frames do not count.
    for (const char* line : {
             "#### APPLICATION ERROR #### : ICM_COMPRESS_QUERY: Codec received NULL for input format\n",
             "Compress get format size: RGB24 (64 x 32): 72\n",
             "Compress get format: RGB24 (64 x 32): Z8RG [RGB] (64 x 32)\n",
             "Compress query: RGB24 (64 x 32) -> Z8RG [RGB] (64 x 32): OK\n",
             "--------------------------\nCompress begin:\n",
             "    Input format:       RGB24 (bottom-up)\n    Compressed format:  RGB\n"
             "    Resolution:         64 x 32\n    Interlaced:         NO\n",
             "FRAME ENCODE ERROR: Input image size (6140) is less than expected size (6144)\n",
             "#### FRAME ENCODE ERROR #### : Internal error: Compress failed, code: 222\n",
             "#### APPLICATION ERROR #### : ICM_COMPRESS: Codec received NULL params\n",
             "Compress end:\n    Compressed:         1 frames\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
    size_t ends = 0;
    for (size_t at = log.find("Compress end:"); at != std::string::npos; at = log.find("Compress end:", at + 1))
        ++ends;
    // Exactly two also means that closing the driver after an end adds no further block.
    EXPECT_EQ(ends, 2u); // the second begin and the end each close a session
}

// an exception inside a message never reaches the application
TEST_F(HandlerLog, AFailureInsideAMessageIsAnError) {
    VfwCodecInstance* in = Open("Z8RG");
    BitmapInfoHeader bgr{40, 64, 32, 1, 24, kBiRgb, 64 * 3 * 32, 0, 0, 0, 0};
    env.throwing = true;
    // The exception leaves Now() while the message is handled, and Dispatch turns it into an error
    // code.
    EXPECT_EQ(Send(in, kIcmCompressQuery, &bgr, nullptr), kIcerrMemory);
    env.throwing = false;
    // The same instance works again afterwards, so the failure has left nothing behind that blocks
    // later messages.
    EXPECT_EQ(Send(in, kIcmCompressQuery, &bgr, nullptr), kIcerrOk);
    Dispatch(in, kDrvClose, 0, 0);
}

TEST_F(HandlerLog, CloseDropsASessionWithoutItsBlock) {
    VfwCodecInstance* in = Open("Z8RG");
    BitmapInfoHeader bgr{40, 64, 32, 1, 24, kBiRgb, 64 * 3 * 32, 0, 0, 0, 0};
    alignas(8) uint8_t format[72];
    ASSERT_EQ(Send(in, kIcmCompressGetFormat, &bgr, format), kIcerrOk);
    ASSERT_EQ(Send(in, kIcmCompressBegin, &bgr, format), kIcerrOk);
    // The session is still open at this point. Closing writes the log's last line but no "Compress
    // end" block.
    Dispatch(in, kDrvClose, 0, 0);
    const std::string log = Text();
    EXPECT_NE(log.find("Compress begin:\n"), std::string::npos);
    EXPECT_EQ(log.find("Compress end:"), std::string::npos);
    EXPECT_NE(log.find("--------------------------\nLog closed\n"), std::string::npos);
}

TEST_F(HandlerLog, DecompressSessionLines) {
    VfwCodecInstance* enc = Open("Z8Y2");
    BitmapInfoHeader yuy2{40, 64, 32, 1, 16, MakeFourCC('Y', 'U', 'Y', '2'), 64 * 2 * 32, 0, 0, 0, 0};
    alignas(8) uint8_t format[72];
    auto* coded = reinterpret_cast<BitmapInfoHeader*>(format);
    ASSERT_EQ(Send(enc, kIcmCompressGetFormat, &yuy2, coded), kIcerrOk);
    // The encoder is closed before the files are cleared, because its open log would hold a
    // pointer into the map. Clearing then leaves only the decoder's lines to search.
    Dispatch(enc, kDrvClose, 0, 0);
    env.files.clear();

    // The generic decoder has no format of its own and learns Z8Y2 from the stream header behind
    // coded.
    VfwCodecInstance* in = Open("ZPLN");
    BitmapInfoHeader out{};
    ASSERT_EQ(Send(in, kIcmDecompressGetFormat, coded, &out), kIcerrOk);
    EXPECT_EQ(Send(in, kIcmDecompressQuery, coded, &out), kIcerrOk);
    ASSERT_EQ(Send(in, kIcmDecompressBegin, coded, &out), kIcerrOk);
    std::vector<uint8_t> garbage(200, 0x33), pixels(out.biSizeImage);
    IcDecompress d{};
    d.lpbiInput = coded;
    d.lpInput = garbage.data();
    d.lpbiOutput = &out;
    d.lpOutput = pixels.data();
    // For a decompress message the input header's biSizeImage is the length of the coded frame, so
    // it must match the 200 bytes passed.
    coded->biSizeImage = uint32_t(garbage.size());
    EXPECT_EQ(Send(in, kIcmDecompress, &d, nullptr), kIcerrBadSize);
    EXPECT_EQ(Send(in, kIcmDecompressEnd, nullptr, nullptr), kIcerrOk);
    BitmapInfoHeader bare = *coded;
    // The copy holds only the first 40 bytes. Setting biSize to 40 says that no stream header
    // follows, which the log reports as size 40 - 40 = 0.
    bare.biSize = 40;
    EXPECT_EQ(Send(in, kIcmDecompressGetFormat, &bare, &out), kIcerrBadFormat);
    Dispatch(in, kDrvClose, 0, 0);
    const std::string log = Text();
    for (const char* line : {
             "Decompress get format: Z8Y2 [YUV 4:2:2 (Rec.709) (limited)] (64 x 32): HDYC (64 x 32)\n",
             "Decompress query: Z8Y2 [YUV 4:2:2 (Rec.709) (limited)] (64 x 32) -> HDYC (64 x 32): OK\n",
             "Decompress begin:\n",
             "    Compressed format:  YUV 4:2:2 (Rec.709) (limited)\n    Output format:      HDYC\n"
             "    Resolution:         64 x 32\n    Interlaced:         NO\n",
             "#### FRAME DECODE ERROR #### : Bad frame or frame format doesn't match video format: code ",
             "Decompress end:\n    Decompressed:       0 frames\n",
             "Decompress get format: Z8Y2 [INVALID HEADER (size: 0)] (64 x 32): NOT SUPPORTED\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
}

} // namespace
} // namespace vfw
