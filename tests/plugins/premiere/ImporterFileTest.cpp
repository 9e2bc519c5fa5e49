/*
 * Writes small AVI clips to temporary paths, opens them through an ImporterSession and checks what
 * the importer reports about the file, its streams and its analysis texts. The usual path is Clip
 * or WriteClip, then Open, then Info, because the stream description is read in Info and the later
 * calls build on it. The fixture's own session sends imInit and imShutdown around each test, while
 * most tests add further sessions on the same host that only open and close files. AdjustFrameRate
 * is tested directly, without a file.
 */
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One input rate with the clip's frame count, and the rate expected after adjustment.
struct RateCase {
    int32_t num, den;
    uint64_t frames;
    int32_t wantNum, wantDen;
};

TEST(PremiereFrameRate, Rules) {
    // Near-standard rates snap: 2997/100 becomes 30000/1001 and 1000000/33333 becomes 30/1. Zero
    // or negative rates become 30/1, and 50/2 is reduced while 25/2 stays. For 10000000 frames
    // both parts are scaled by 2147483647 / (1001 * 10000000), about 0.2145, and cut to whole
    // numbers: 30000 gives 6436 and 1001 gives 214. With 3000000000 frames the factor is about
    // 0.716, so 30 gives 21 and the denominator stays at 1 instead of falling to 0.
    const RateCase cases[] = {
        {30000, 1001, 100, 30000, 1001}, {2997, 100, 100, 30000, 1001}, {24000, 1001, 100, 24000, 1001},
        {60000, 1001, 100, 60000, 1001}, {50, 2, 100, 25, 1},           {25, 2, 100, 25, 2},
        {0, 1, 100, 30, 1},              {0, 0, 100, 30, 1},            {30000, 1001, 10000000, 6436, 214},
        {-5, 1, 100, 30, 1},             {1000000, 33333, 10, 30, 1},   {30, 1, 3000000000ull, 21, 1},
    };
    for (const RateCase& c : cases) {
        int32_t num = c.num, den = c.den;
        AdjustFrameRate(num, den, c.frames);
        EXPECT_EQ(num, c.wantNum) << c.num << "/" << c.den << " x " << c.frames;
        EXPECT_EQ(den, c.wantDen) << c.num << "/" << c.den << " x " << c.frames;
        // The denominator times the frame count is the duration given to the host, which has to
        // fit a signed 32-bit field. With more frames than that limit even a denominator of 1 is
        // too large, so the 3000000000 case is left out.
        if (c.frames < 2147483647u) {
            EXPECT_LE(uint64_t(den) * c.frames, 2147483647u);
        }
    }
    LogRecorder log;
    int32_t num = 0, den = 0;
    AdjustFrameRate(num, den, 1);
    EXPECT_TRUE(log.contains("Invalid FPS: 0/0"));
}

class PremiereImporterFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Init(), imNoErr); }

    // Writes a 64 x 32 clip and returns its path. The same name gives the same path, so a later
    // call overwrites the earlier file.
    std::string Clip(const std::string& name, int32_t format, const ClipLayout& layout, int frames = 3) {
        const std::string path = TempPath(name);
        WriteClip(path, Compress(LoadFrames(64, 32, frames), format), layout);
        return path;
    }

    // The two chunks of 400 sample frames add up to the duration of 800 that StreamIteration
    // expects.
    static TestAudio Pcm16() { return MakeAudio(1, 2, 48000, 16, {400, 400}); }
    // Starts from a valid PCM description and changes only the format tag, the first two bytes in
    // little-endian order, so the refusal can come from nothing else.
    static TestAudio Unsupported() {
        TestAudio a = MakeAudio(1, 2, 48000, 16, {400});
        a.format[0] = 0x55;   // MPEG layer 3
        a.format[1] = 0;
        return a;
    }

    // The host is declared before the session because members are destroyed in reverse order, and
    // the session's destructor still calls into the host.
    FakeHost host;
    ImporterSession session{host};
};

// Stream 0 carries the video and the first audio stream; higher indexes carry audio only. With
// three audio streams, 0 and 1 answer imIterateStreams so that the host asks on, while 2 is still
// described in full but answers imBadStreamIndex to end the iteration. A lone audio stream ends
// with imNoErr at once. An unsupported stream counts as no audio when it is the only one, but
// keeps its place as a placeholder when others follow, so their indexes do not shift.
TEST_F(PremiereImporterFile, StreamIteration) {
    struct Case {
        const char* name;
        std::vector<TestAudio> audio;
        int32_t stream;
        int32_t result;
        char hasVideo, hasAudio;
        int32_t sampleType;
        const char* logLine;
    } cases[] = {
        {"none", {}, 0, imNoErr, 1, 0, 0, "Avi has no audio stream"},
        {"one", {Pcm16()}, 0, imNoErr, 1, 1, kPrAudioSampleType_16BitInt, nullptr},
        {"three", {Pcm16(), Pcm16(), Pcm16()}, 0, imIterateStreams, 1, 1, kPrAudioSampleType_16BitInt, nullptr},
        {"three", {Pcm16(), Pcm16(), Pcm16()}, 1, imIterateStreams, 0, 1, kPrAudioSampleType_16BitInt, nullptr},
        {"three", {Pcm16(), Pcm16(), Pcm16()}, 2, imBadStreamIndex, 0, 1, kPrAudioSampleType_16BitInt, nullptr},
        {"three", {Pcm16(), Pcm16(), Pcm16()}, 3, imBadStreamIndex, 0, 1, kPrAudioSampleType_Other,
         "Avi invalid audio stream index: 3"},
        {"unsupported", {Unsupported()}, 0, imNoErr, 1, 0, 0, "Avi unsupported audio stream format: "
                                                              "00000055-0000-0010-8000-00aa00389b71"},
        {"first_unsupported", {Unsupported(), Pcm16()}, 0, imIterateStreams, 1, 1, kPrAudioSampleType_Other, nullptr},
    };
    for (const Case& c : cases) {
        ClipLayout layout;
        layout.audio = c.audio;
        // This session never sends imInit; the fixture's session has done so, and this one's
        // destructor therefore closes the file without shutting the importer down.
        ImporterSession s(host);
        // Opening succeeds even for stream 3, which does not exist; the index is first refused in
        // Info.
        ASSERT_EQ(s.Open(Clip(std::string("iter_") + c.name + ".avi", ZEPHLANE_FORMAT_COMP_RGB, layout), c.stream),
                  imNoErr);
        LogRecorder log;
        imFileInfoRec8 rec;
        EXPECT_EQ(s.Info(c.stream, rec), c.result) << c.name << " " << c.stream;
        // Unary plus turns the char field into an int, so a failed check prints the field as a
        // number.
        EXPECT_EQ(+rec.hasVideo, c.hasVideo) << c.name << " " << c.stream;
        EXPECT_EQ(+rec.hasAudio, c.hasAudio) << c.name << " " << c.stream;
        if (c.hasAudio) {
            EXPECT_EQ(+rec.audInfo.sampleType, c.sampleType) << c.name << " " << c.stream;
            // A placeholder stream has sample type Other and no duration, though the unsupported
            // stream still reports the channels and rate of its format.
            const bool placeholder = c.sampleType == kPrAudioSampleType_Other;
            EXPECT_EQ(+rec.audDuration, placeholder ? 0 : 800) << c.name << " " << c.stream;
            // a stream never set up reports one channel at the lowest rate
            const bool unread = c.stream == 3;
            EXPECT_EQ(+rec.audInfo.numChannels, unread ? 1 : 2);
            EXPECT_EQ(+rec.audInfo.sampleRate, unread ? 1000.0f : 48000.0f);
        }
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        }
        EXPECT_TRUE(log.contains("[imGetInfo8] (37)"));
    }
}

TEST_F(PremiereImporterFile, VideoDescription) {
    struct Case {
        // The file's rate is rate / scale, and the expected vidScale / vidSampleSize is that rate
        // after AdjustFrameRate: 2997/100 is reported as 30000/1001.
        int32_t format;
        uint32_t rate, scale;
        int16_t depth;
        char alpha;
        int32_t vidScale, vidSampleSize;
    } cases[] = {
        {ZEPHLANE_FORMAT_COMP_RGBA, 2997, 100, 32, 1, 30000, 1001},
        {ZEPHLANE_FORMAT_COMP_YUV422, 25, 1, 24, 5, 25, 1},
        {ZEPHLANE_FORMAT_COMP_10_RGB, 50, 2, 24, 5, 25, 1},
    };
    for (const Case& c : cases) {
        ClipLayout layout;
        layout.rate = c.rate;
        layout.scale = c.scale;
        // The session ends with each pass, so the file is closed before the next case writes to
        // the same name.
        ImporterSession s(host);
        ASSERT_EQ(s.Open(Clip("video.avi", c.format, layout, 5)), imNoErr);
        EXPECT_EQ(s.fileType, PrFourCC('A', 'V', 'I', 'V'));
        imFileInfoRec8 rec;
        ASSERT_EQ(s.Info(0, rec), imNoErr);
        // random access only: the sequential-audio selectors are refused
        EXPECT_EQ(+rec.accessModes, kRandomAccessImport);
        EXPECT_EQ(s.Call(imResetSequentialAudio, nullptr, nullptr), imUnsupported);
        EXPECT_EQ(s.Call(imGetSequentialAudio, nullptr, nullptr), imUnsupported);
        EXPECT_EQ(+rec.hasDataRate, 1);
        EXPECT_EQ(+rec.vidInfo.imageWidth, 64);
        EXPECT_EQ(+rec.vidInfo.imageHeight, 32);
        EXPECT_EQ(+rec.vidInfo.depth, c.depth);
        EXPECT_EQ(+rec.vidInfo.alphaType, c.alpha);
        EXPECT_EQ(+rec.vidInfo.subType, GetSubTypeInfo_by_zepTypeComp(c.format).subType);
        EXPECT_EQ(+rec.vidInfo.fieldType, 0);
        EXPECT_EQ(+rec.vidInfo.supportsAsyncIO, 1);
        EXPECT_EQ(+rec.vidInfo.supportsGetSourceVideo, 1);
        EXPECT_EQ(+rec.vidScale, c.vidScale);
        EXPECT_EQ(+rec.vidSampleSize, c.vidSampleSize);
        // Duration is counted in units of 1 / vidScale seconds: five frames at 30000/1001 last 5 *
        // 1001 = 5005 units.
        EXPECT_EQ(+rec.vidDuration, 5 * c.vidSampleSize);
        // the pixel formats offered are the decode list, then 301
        const auto& formats = s.importer().m_videoInfo->decodeFormats;
        ASSERT_FALSE(formats.empty());
        // The loop deliberately runs one past the last format, because the host learns where the
        // list ends from imBadFormatIndex.
        for (uint32_t i = 0; i <= formats.size(); ++i) {
            imIndPixelFormatRec pf{s.priv, 0, nullptr};
            const int32_t r = s.Call(imGetIndPixelFormat, reinterpret_cast<void*>(uintptr_t(i)), &pf);
            EXPECT_EQ(r, i < formats.size() ? imNoErr : imBadFormatIndex);
            if (i < formats.size()) {
                EXPECT_EQ(+pf.outPixelFormat, formats[i].pixelFormat);
            }
        }
    }
}

TEST_F(PremiereImporterFile, BrokenStreams) {
    const CompressedClip clip = Compress(LoadFrames(64, 32, 2), ZEPHLANE_FORMAT_COMP_RGB);
    struct Case {
        const char* name;
        int32_t result;
        const char* logLine;
    } cases[] = {
        {"no_video", imBadFile, "Avi has no video stream"},
        {"no_extra", imBadFile, "Compressed format size is invalid"},
        {"refused", imBadFile, nullptr},
        {"bayer", imOtherErr, nullptr},
        {"not_avi", imBadFile, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath(std::string("broken_") + c.name + ".avi");
        // Each case damages a fresh copy, so faults do not add up from one case to the next.
        CompressedClip broken = clip;
        ClipLayout layout;
        const std::string name = c.name;
        if (name == "no_video") {
            layout.withVideo = false;
            layout.audio = {Pcm16()};
        } else if (name == "no_extra") {
            // The header holds the codec's extra format bytes; without them the compressed format
            // is too small to be accepted.
            broken.header.clear();
        } else if (name == "refused") {
            // Flipping one byte keeps the size valid, so the clip passes the size check and is
            // refused by the decoder's own query instead.
            broken.header[0] ^= 0xFF;
        } else if (name == "bayer") {
            // This clip is sound, but its compressed type has no entry in the importer's table,
            // which gives imOtherErr and not imBadFile.
            broken = Compress(LoadFrames(64, 32, 1), ZEPHLANE_FORMAT_COMP_12_BAYER);
        }
        WriteClip(path, broken, layout);
        // Eleven bytes are one short of the 12-byte RIFF and AVI signature, so not even the file
        // type can be read.
        if (name == "not_avi")
            std::filesystem::resize_file(path, 11);
        ImporterSession s(host);
        // Opening does not examine the streams, so even the damaged files open and the error shows
        // up in Info.
        ASSERT_EQ(s.Open(path), imNoErr);
        LogRecorder log;
        imFileInfoRec8 rec;
        EXPECT_EQ(s.Info(0, rec), c.result) << c.name;
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.name;
        }
        if (name == "bayer") {
            EXPECT_TRUE(log.contains(std::string("Unknown compressed type: ") + zephlane_get_string(1, 122) + " (122)"));
        }
        if (name == "refused") {
            bool found = false;
            // Only the start of the line is compared, since the error number and text come from
            // the codec.
            for (const auto& l : log.lines())
                found |= l.rfind("Decompress query failed: Zephlane error (", 0) == 0;
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(PremiereImporterFile, ReadWriteOpenKeepsTheClipAndQuietReopens) {
    ClipLayout layout;
    layout.audio = {Pcm16()};
    const std::string path = Clip("rw.avi", ZEPHLANE_FORMAT_COMP_RGB, layout);
    const std::vector<uint8_t> before = ReadBytes(path);
    {
        ImporterSession s(host);
        ASSERT_EQ(s.Open(path, 0, 1), imNoErr);
        imFileInfoRec8 rec;
        ASSERT_EQ(s.Info(0, rec), imNoErr);
        EXPECT_EQ(s.Quiet(), imNoErr);
        // Quieting closes the file and marks the reference as invalid with -1, but keeps the
        // importer in priv for the next Open.
        EXPECT_EQ(s.ref, reinterpret_cast<imFileRef>(intptr_t(-1)));
        ASSERT_NE(s.priv, nullptr);
        ASSERT_EQ(s.Open(path, 0, 1), imNoErr);   // the same importer again
        EXPECT_NE(s.ref, reinterpret_cast<imFileRef>(intptr_t(-1)));
        ASSERT_EQ(s.Info(0, rec), imNoErr);
        EXPECT_EQ(s.importer().m_openMode, 1);
    }
    // Compared after the block has ended, when the session has closed the file and any late write
    // would show.
    EXPECT_EQ(ReadBytes(path), before);

    ImporterSession s(host);
    // Read-write mode must not create a file that is absent, and a failed open must leave no
    // importer behind for the host to close.
    EXPECT_EQ(s.Open(path + ".missing", 0, 1), imBadFile);
    EXPECT_EQ(s.priv, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path + ".missing"));
    EXPECT_EQ(s.Open(path, 0, 2), imBadFile);
}

// The host's path is a pointer to a zero-terminated text: none, or one
// without a terminator within the longest path, opens nothing.
TEST_F(PremiereImporterFile, UnusableHostPaths) {
    // The string ends in a terminator of its own, but eight units or more beyond the limit, so the
    // reader has to stop counting before it gets there.
    const std::u16string endless(size_t(kMaxPathUnits) + 8, u'a');
    const prUTF16Char* const paths[] = {nullptr, endless.c_str()};
    for (const prUTF16Char* path : paths) {
        LogRecorder log;
        // The record is filled by hand because the session's Open converts a std::string and could
        // pass neither of these pointers.
        imFileOpenRec8 rec{};
        rec.fileinfo.filepath = path;
        imFileRef ref = nullptr;
        EXPECT_EQ(session.Call(imOpenFile8, &ref, &rec), imBadFile);
        EXPECT_EQ(+rec.privatedata, nullptr);
        EXPECT_EQ(ref, nullptr);
        EXPECT_TRUE(log.contains("Open: no usable file path"));
    }
}

TEST_F(PremiereImporterFile, FileNamesAreNeverFormats) {
    // The name contains printf conversions. If it were used as a format string, the logged path
    // would differ from the real one, and %n would even write to memory.
    const std::string path = Clip("%s%n%x.avi", ZEPHLANE_FORMAT_COMP_RGB, ClipLayout{});
    ImporterSession s(host);
    LogRecorder log;
    ASSERT_EQ(s.Open(path), imNoErr);
    imFileInfoRec8 rec;
    ASSERT_EQ(s.Info(0, rec), imNoErr);
    EXPECT_TRUE(log.contains("Open: '" + path + "', stream: 0"));
    EXPECT_TRUE(log.contains("m_filePathUtf8: '" + path + "'"));
    // A null buffer of size 0 is accepted too: the text is still built, with nowhere to copy it.
    imAnalysisRec analysis{s.priv, nullptr, 0, nullptr, 0};
    EXPECT_EQ(s.Call(imAnalysis, nullptr, &analysis), imNoErr);
}

TEST_F(PremiereImporterFile, AnalysisTexts) {
    ClipLayout layout;
    layout.rate = 30000;
    layout.scale = 1001;
    layout.audio = {MakeAudio(1, 2, 48000, 16, {1000}), MakeAudio(1, 1, 44100, 24, {500})};
    // Changing the format tag makes this stream unsupported, yet it must still get its own
    // numbered section in the text.
    layout.audio[1].format[0] = 0x77;   // the second stream fails the checks
    layout.emptyFrames = {false, true, false, true};
    ImporterSession s(host);
    ASSERT_EQ(s.Open(Clip("analysis.avi", ZEPHLANE_FORMAT_COMP_YUV420, layout, 4)), imNoErr);
    imFileInfoRec8 info;
    ASSERT_EQ(s.Info(0, info), imIterateStreams);

    std::vector<char> buffer(4096, '#');
    imAnalysisRec rec{s.priv, nullptr, int32_t(buffer.size()), buffer.data(), 0};
    ASSERT_EQ(s.Call(imAnalysis, nullptr, &rec), imNoErr);
    std::vector<std::string> lines;
    std::string text = buffer.data();
    // Splits the text at line feeds and also proves that the last line is terminated, since a
    // missing one stops the test.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The count is asserted first because the checks below index the lines directly.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Video stream:");
    EXPECT_EQ(lines[2].rfind("Size: 0.00 MiB", 0), 0u);
    EXPECT_EQ(lines[3], "Codec: 'ZPLN', Zephlane 8-bit YUV 4:2:0");
    EXPECT_EQ(lines[4], "Frame size: 64 x 32");
    EXPECT_EQ(lines[5], "Frame count: 4");
    EXPECT_EQ(lines[6], "Frame rate: 29.970");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "Audio stream 1:");
    EXPECT_EQ(lines[9], "Size: 0.00 MiB");
    EXPECT_EQ(lines[10], "Channels: 2");
    EXPECT_EQ(lines[11], "Rate: 48000 Hz");
    EXPECT_EQ(lines[12], "Type: 16 bit");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "Audio stream 2:");
    EXPECT_EQ(lines[15], "Invalid audio stream");
    EXPECT_EQ(lines[16], "");

    char small[16];
    std::memset(small, '#', sizeof small);
    imAnalysisRec cut{s.priv, nullptr, 16, small, 0};
    // A buffer that is too short gets the start of the text: 15 characters and the terminating
    // zero in 16 bytes.
    ASSERT_EQ(s.Call(imAnalysis, nullptr, &cut), imNoErr);
    EXPECT_EQ(std::string(small), text.substr(0, 15));

    // The first call has no buffer and only asks for the size: four frames of 8 bytes each give
    // 32. The 7 is there to show that baserate is really set to 0 later.
    imDataRateAnalysisRec rate{s.priv, nullptr, 0, nullptr, 7};
    ASSERT_EQ(s.Call(imDataRateAnalysis, nullptr, &rate), imNoErr);
    EXPECT_EQ(+rate.buffersize, 32);
    // The samples start as {1, 1}, so the fourth, beyond the 24 bytes offered, shows whether the
    // handler wrote past the buffer.
    std::vector<imDataSample> samples(4, imDataSample{1, 1});
    rate.buffer = reinterpret_cast<char*>(samples.data());
    rate.buffersize = 3 * 8;   // room for three
    ASSERT_EQ(s.Call(imDataRateAnalysis, nullptr, &rate), imNoErr);
    EXPECT_EQ(+rate.baserate, 0);
    for (int i = 0; i < 3; ++i) {
        // The low bits hold one frame's duration, 1001 in units of 1/30000 second, and the top bit
        // is set beside it.
        EXPECT_EQ(samples[i].sampledur, 0x80000000u | 1001u);
        EXPECT_EQ(samples[i].samplesize == 0, i == 1 || i == 3) << i;
    }
    EXPECT_EQ(samples[3].sampledur, 1u);
}

} // namespace
