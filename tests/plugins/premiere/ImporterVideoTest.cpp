/*
 * Requests decoded frames through the importer's entry and compares them with what the codec
 * decodes directly into the same layout. A test opens a clip with OpenClip, turns a frame number
 * into a time with FrameTime, fetches the PPix with Get and passes it to ExpectFrame, which also
 * disposes of it. Frames that are not passed on must be disposed of by the test, since TearDown
 * compares the host's counts of created and disposed frames. The decoder's state stays with the
 * open clip between requests, so the order of calls matters where formats change.
 */
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

class PremiereImporterVideo : public ::testing::Test {
protected:
    void SetUp() override {
        host.extraRowBytes = 16;   // rows of the host's frames carry padding
        ASSERT_EQ(session.Init(), imNoErr);
    }
    void TearDown() override {
        // Closed before counting, so that nothing the importer still holds can distort the
        // comparison.
        session.Close();
        EXPECT_EQ(host.ppixCreated, host.ppixDisposed);   // the test disposes of what it got
    }

    // Returns the compressed clip so that the caller can decode the same data for reference. Info
    // runs here because the video description that video() and FrameTime read does not exist
    // before it.
    CompressedClip OpenClip(int32_t format, const ClipLayout& layout = {}, int frames = 3, int32_t w = 96,
                            int32_t h = 48) {
        CompressedClip clip = Compress(LoadFrames(w, h, frames), format);
        const std::string path = TempPath("video.avi");
        WriteClip(path, clip, layout);
        if (session.priv)
            session.Close();
        EXPECT_EQ(session.Open(path), imNoErr);
        imFileInfoRec8 rec;
        // Records the importer's lines so that an unexpected refusal prints its reason in the test
        // output.
        LogRecorder log;
        const int32_t r = session.Info(0, rec);
        EXPECT_EQ(r, imNoErr) << format;
        if (r != imNoErr)
            for (const auto& l : log.lines())
                ADD_FAILURE() << l;
        return clip;
    }

    VideoInfo& video() { return *session.importer().m_videoInfo; }

    // Asks for the frame at a time; returns the result and the PPix.
    int32_t Get(PrTime time, PrPixelFormat pf, PPixHand& out, int32_t w = 0, int32_t h = 0, int formats = 1) {
        imFrameFormat format{w, h, pf};
        // Starts as null and is copied out even after an error, which lets callers check that a
        // refused request produced no frame.
        PPixHand frame = nullptr;
        imSourceVideoRec rec{};
        rec.inPrivateData = session.priv;
        rec.inFrameTime = time;
        rec.inNumFrameFormats = formats;
        rec.inFrameFormats = &format;
        rec.outFrame = &frame;
        const int32_t r = session.Call(imGetSourceVideo, session.ref, &rec);
        out = frame;
        return r;
    }

    // Uses whole ticks per frame, rounded down, the same step by which TimeToFrameIndex is
    // expected to divide.
    PrTime FrameTime(int64_t frame) { return frame * (video().m_fpsDen * video().m_ticksPerSecond / video().m_fpsNum); }

    // The PPix holds exactly what the core decodes into the same layout.
    void ExpectFrame(PPixHand h, const CompressedClip& clip, size_t frame, PrPixelFormat pf) {
        ASSERT_NE(h, nullptr);
        FakePPix& p = *host.frame(h);
        EXPECT_EQ(p.format, pf);
        EXPECT_EQ(p.width, clip.width);
        EXPECT_EQ(p.height, clip.height);
        const FormatInfo& fi = GetFormatInfo_by_pixelFormat(pf);
        // The reference is decoded with the host's row length, padding included, so both buffers
        // have the same size and the same row offsets.
        const std::vector<uint8_t> want = ReferenceDecode(clip, frame, fi.frameType(0, 0), p.rowBytes);
        ASSERT_EQ(p.pixels.size(), want.size());
        // compare the image bytes of each row, not the host's padding
        const size_t used = size_t(HostRowBytes(pf, clip.width));
        for (int32_t y = 0; y < clip.height; ++y)
            ASSERT_EQ(0, std::memcmp(&p.pixels[size_t(y) * size_t(p.rowBytes)], &want[size_t(y) * size_t(p.rowBytes)], used))
                << PixelFormatName(pf) << " frame " << frame << " row " << y;
        // The frame is used up here, so callers must not touch the handle afterwards.
        host.dispose(h);
    }

    FakeHost host;
    ImporterSession session{host};
};

TEST_F(PremiereImporterVideo, EveryOfferedFormatDecodesBitExactly) {
    // Counts the clips that really got decoded, so the test cannot pass by skipping them.
    int decodable = 0;
    for (const SubTypeInfo& s : std::vector<SubTypeInfo>(SubTypeInfos)) {
        const CompressedClip clip = Compress(LoadFrames(96, 48, 2), s.zepTypeComp);
        const std::string path = TempPath("formats.avi");
        WriteClip(path, clip, {});
        if (session.priv)
            session.Close();
        ASSERT_EQ(session.Open(path), imNoErr);
        imFileInfoRec8 rec;
        LogRecorder log;
        // A refusal is accepted for one reason only, an empty list of decode formats; another
        // error fails the check on the log.
        if (session.Info(0, rec) != imNoErr) {
            // a stream no host layout of the table can take
            EXPECT_TRUE(log.contains("No formats to decode into: decodeFormats is empty")) << s.zepTypeComp;
            continue;
        }
        ++decodable;
        for (const FormatInfo& f : std::vector<FormatInfo>(video().decodeFormats))
            for (size_t frame = 0; frame < 2; ++frame) {
                PPixHand h = nullptr;
                ASSERT_EQ(Get(FrameTime(int64_t(frame)), f.pixelFormat, h), imNoErr)
                    << s.zepTypeComp << " " << PixelFormatName(f.pixelFormat);
                ExpectFrame(h, clip, frame, f.pixelFormat);
            }
    }
    EXPECT_GE(decodable, 15);
}

TEST_F(PremiereImporterVideo, BgraAndVuyaFlippedOrNot) {
    for (bool topLeft : {true, false}) {
        host.topLeft = topLeft;
        // Init is sent again after the host's origin was changed, so that both passes start from
        // the setting under test.
        ASSERT_EQ(session.Init(), imNoErr);
        CompressedClip clip = OpenClip(ZEPHLANE_FORMAT_COMP_RGBA);
        PPixHand h = nullptr;
        ASSERT_EQ(Get(FrameTime(1), PrPixelFormat_BGRA_4444_8u, h), imNoErr);
        ExpectFrame(h, clip, 1, PrPixelFormat_BGRA_4444_8u);
        clip = OpenClip(ZEPHLANE_FORMAT_COMP_YUV444A);
        ASSERT_EQ(Get(FrameTime(2), PrPixelFormat_VUYA_4444_8u_709, h), imNoErr);
        ExpectFrame(h, clip, 2, PrPixelFormat_VUYA_4444_8u_709);
    }
}

TEST_F(PremiereImporterVideo, TimeToFrameIndexBoundaries) {
    // At 1000 ticks a second the boundaries are easy to follow: 40 ticks per frame at 25/1, and
    // 1001 * 1000 / 30000 = 33 at 30000/1001.
    host.ticksPerSecond = 1000;
    // Division cuts towards zero, so -39 still belongs to frame 0 and -40 is the first time before
    // the clip. At 33 ticks per frame, 990 is exactly frame 30 and 989 is still frame 29.
    struct Case {
        uint32_t rate, scale;
        PrTime time;
        int64_t index;
    } cases[] = {
        {25, 1, 39, 0},  {25, 1, 40, 1},       {25, 1, -1, 0},      {25, 1, -39, 0},
        {25, 1, -40, -1}, {30000, 1001, 990, 30}, {30000, 1001, 989, 29}, {30000, 1001, 32, 0},
    };
    for (const Case& c : cases) {
        ClipLayout layout;
        layout.rate = c.rate;
        layout.scale = c.scale;
        // A single frame is enough, because TimeToFrameIndex only converts and does not check the
        // index against the clip's length; the requests further down test that.
        OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, layout, 1, 16, 16);
        EXPECT_EQ(TimeToFrameIndex(video(), c.time), c.index) << c.rate << " " << c.time;
    }
    // 3 frames at 25/1: -40 and 120 are outside, 119 is the last frame
    ClipLayout layout;
    OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, layout, 3, 16, 16);
    // The last time belongs to frame 2^32 + 1. Cut to 32 bits this would be frame 1, which exists,
    // so the bounds check has to use the full 64-bit index.
    for (PrTime t : {PrTime(-40), PrTime(120), PrTime(1) << 40, PrTime(40) * ((PrTime(1) << 32) + 1)}) {
        LogRecorder log;
        PPixHand h = nullptr;
        EXPECT_EQ(Get(t, PrPixelFormat_BGRA_4444_8u, h), imFrameNotFound) << t;
        EXPECT_EQ(h, nullptr);
        EXPECT_TRUE(log.contains("frameIndex out of bounds"));
    }
    PPixHand h = nullptr;
    // 119 / 40 gives 2, the last of the three frames.
    ASSERT_EQ(Get(119, PrPixelFormat_BGRA_4444_8u, h), imNoErr);
    host.dispose(h);
}

TEST_F(PremiereImporterVideo, EmptyChunksRepeatTheNearestStoredFrame) {
    ClipLayout layout;
    // Frames 5 to 9 are empty. Frame 7 lies three away from both stored neighbours, 4 and 10, and
    // the earlier one is expected.
    layout.emptyFrames = {false, false, false, false, false, true, true, true, true, true, false};
    CompressedClip clip = OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, layout, 11, 32, 16);
    {
        LogRecorder log;
        PPixHand h = nullptr;
        ASSERT_EQ(Get(FrameTime(7), PrPixelFormat_BGRA_4444_8u, h), imNoErr);
        EXPECT_TRUE(log.contains("Empty frame: 7, frame read: 4"));
        ExpectFrame(h, clip, 4, PrPixelFormat_BGRA_4444_8u);
    }
    // Nothing is stored before frame 0 here, so the search has to go forward to frame 2.
    layout.emptyFrames = {true, true, false, false};
    clip = OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, layout, 4, 32, 16);
    {
        LogRecorder log;
        PPixHand h = nullptr;
        ASSERT_EQ(Get(0, PrPixelFormat_BGRA_4444_8u, h), imNoErr);
        EXPECT_TRUE(log.contains("Empty frame: 0, frame read: 2"));
        ExpectFrame(h, clip, 2, PrPixelFormat_BGRA_4444_8u);
    }
    // With no stored frame in either direction there is nothing to repeat, and the request fails
    // instead of returning an undefined picture.
    layout.emptyFrames = {true, true, true};
    OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, layout, 3, 32, 16);
    PPixHand h = nullptr;
    EXPECT_EQ(Get(FrameTime(1), PrPixelFormat_BGRA_4444_8u, h), imFrameNotFound);
    // the data-rate samples show the repeats as empty
    imDataRateAnalysisRec rate{session.priv, nullptr, 0, nullptr, 0};
    std::vector<imDataSample> samples(3);
    rate.buffer = reinterpret_cast<char*>(samples.data());
    // Room for three samples of 8 bytes, one for each frame.
    rate.buffersize = 24;
    ASSERT_EQ(session.Call(imDataRateAnalysis, nullptr, &rate), imNoErr);
    EXPECT_EQ(samples[1].samplesize, 0u);
}

TEST_F(PremiereImporterVideo, RequestChecks) {
    const CompressedClip clip = OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, {}, 2, 32, 16);
    // A request size of 0 x 0 and the exact clip size are both accepted, while another size is
    // refused instead of scaled. A pixel format missing from the importer's table raises an
    // exception, which the entry turns into 99.
    struct Case {
        int32_t w, h, formats;
        PrPixelFormat pf;
        int32_t result;
        const char* logLine;
    } cases[] = {
        {0, 0, 1, PrPixelFormat_BGRA_4444_8u, imNoErr, nullptr},
        {32, 16, 1, PrPixelFormat_BGRA_4444_8u, imNoErr, nullptr},
        {1280, 720, 1, PrPixelFormat_BGRA_4444_8u, imOtherErr, "ERROR: frame size mismatch (1280, 720) != (32, 16)"},
        {0, 0, 0, PrPixelFormat_BGRA_4444_8u, imOtherErr, "ERROR: frameFormats is empty"},
        {0, 0, 1, PrPixelFormat_BGRA_4444_32f, 99,
         "FATAL: Unhandled exception during [imGetSourceVideo] (47): GetFormatInfo_by_pixelFormat(): pixel format not "
         "found: PrPixelFormat_BGRA_4444_32f [BGra]"},
    };
    for (const Case& c : cases) {
        LogRecorder log;
        PPixHand h = nullptr;
        EXPECT_EQ(Get(FrameTime(1), c.pf, h, c.w, c.h, c.formats), c.result) << c.w;
        if (c.result == imNoErr)
            ExpectFrame(h, clip, 1, c.pf);
        else
            EXPECT_EQ(h, nullptr);
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        }
    }
    // a format of the table the stream cannot decode into: the begin fails
    for (const FormatInfo& f : FormatInfos) {
        bool offered = false;
        for (const FormatInfo& d : video().decodeFormats)
            offered |= d.pixelFormat == f.pixelFormat;
        if (offered)
            continue;
        PPixHand h = nullptr;
        LogRecorder log;
        EXPECT_EQ(Get(FrameTime(0), f.pixelFormat, h), imBadCompression) << PixelFormatName(f.pixelFormat);
        // A failed begin must leave the state at not decoding, or the next request would use a
        // decoder that never started.
        EXPECT_FALSE(video().m_decoding);
    }
    // the host refuses the frame: no PPix is left behind
    host.createPPixResult = 7;
    LogRecorder log;
    PPixHand h = nullptr;
    EXPECT_EQ(Get(FrameTime(0), PrPixelFormat_BGRA_4444_8u, h), imOtherErr);
    EXPECT_TRUE(log.contains("ERROR: CreatePPix() failed: 7"));
    host.createPPixResult = 0;
}

TEST_F(PremiereImporterVideo, PixelFormatChangeBeginsAgain) {
    const CompressedClip clip = OpenClip(ZEPHLANE_FORMAT_COMP_RGBA, {}, 3, 32, 16);
    // Two different formats are needed to force a change.
    ASSERT_GE(video().decodeFormats.size(), 2u);
    const PrPixelFormat a = video().decodeFormats[0].pixelFormat, b = video().decodeFormats[1].pixelFormat;
    LogRecorder log;
    // The first request begins decoding and the second reuses it. The change to b ends it and
    // begins again, and so does the return to a: three begins and two ends, since the last decoder
    // is still running when the lines are counted.
    const PrPixelFormat sequence[] = {a, a, b, a};
    for (size_t i = 0; i < 4; ++i) {
        PPixHand h = nullptr;
        ASSERT_EQ(Get(FrameTime(int64_t(i % 3)), sequence[i], h), imNoErr);
        ExpectFrame(h, clip, i % 3, sequence[i]);
    }
    int begins = 0, ends = 0;
    for (const auto& l : log.lines()) {
        // The begin line is matched by its start because details follow; the end line is fixed and
        // compared whole.
        begins += l.rfind("Starting decompression: ", 0) == 0;
        ends += l == "Pixel format changed, ending decompression";
    }
    EXPECT_EQ(begins, 3);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(video().m_currentPixelFormat, a);
}

} // namespace
