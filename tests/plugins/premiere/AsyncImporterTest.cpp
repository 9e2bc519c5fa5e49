/*
 * Drives the asynchronous importer through its entry function, as the host would: announce a frame
 * time, collect the frame, flush, close. A synchronous session opens a generated clip first and
 * then creates the asynchronous importer from its private data. Collected pictures are compared
 * with a reference decode, and the host's counts of created and disposed frames show whether one
 * leaked. Some tests also look at the importer's own request list, under its lock.
 */
#include "AsyncImporter.h"
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Each test gets a fresh 60-frame clip and an open asynchronous importer. A fatal failure in SetUp
// skips the test body but still runs TearDown, hence the null check on async there.
class PremiereAsyncImporter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Init(), imNoErr);
        clip = Compress(LoadFrames(64, 32, 4), ZEPHLANE_FORMAT_COMP_RGBA);
        ClipLayout layout;
        // Four pictures are repeated to fill 60 frames, so frame 42 shows picture 2. A mix-up by
        // one frame is noticed, one by four frames is not.
        for (int i = 0; i < 60; ++i)
            frames.push_back(clip.frames[size_t(i % 4)]);
        clip.frames = frames;
        path = TempPath("async.avi");
        WriteClip(path, clip, layout);
        ASSERT_EQ(session.Open(path), imNoErr);
        imFileInfoRec8 rec;
        ASSERT_EQ(session.Info(0, rec), imNoErr);
        // The session must be open before this point, because its private data is what ties the
        // new importer to the clip.
        imAsyncImporterCreationRec create{};
        create.inPrivateData = session.priv;
        ASSERT_EQ(session.Call(imCreateAsyncImporter, &create, nullptr), imNoErr);
        entry = create.outAsyncEntry;
        async = static_cast<ZephlaneAsyncImporter*>(create.outAsyncPrivateData);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(async, nullptr);
    }

    // The importer is closed before the counts are compared, so frames it disposes of while
    // closing are included.
    void TearDown() override {
        if (async) {
            EXPECT_EQ(entry(aiClose, async), aiNoError);
        }
        EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
    }

    // The ticks per frame are worked out first, in whole numbers, then multiplied. With 1000 ticks
    // per second at 25/1, a frame lasts 40 ticks and frame 3 starts at 120.
    PrTime FrameTime(int64_t frame) {
        const VideoInfo& v = *async->m_videoInfo;
        return frame * (v.m_fpsDen * v.m_ticksPerSecond / v.m_fpsNum);
    }

    int32_t Announce(PrTime time, PrPixelFormat pf = PrPixelFormat_BGRA_4444_8u) {
        aiAsyncRequest request{};
        request.inPrivateData = async;
        imFrameFormat format{0, 0, pf};
        request.inSourceRec.inFrameTime = time;
        request.inSourceRec.inNumFrameFormats = 1;
        request.inSourceRec.inFrameFormats = &format;   // copied at announcement
        return entry(aiInitiateAsyncRead, &request);
    }

    // out is cleared first, so a null afterwards means that no frame was delivered. The caller
    // owns a delivered frame and must dispose of it, or the count in TearDown fails.
    int32_t Collect(PrTime time, PPixHand& out, PrPixelFormat pf = PrPixelFormat_BGRA_4444_8u) {
        imFrameFormat format{0, 0, pf};
        imSourceVideoRec rec{};
        rec.inPrivateData = async;
        rec.inFrameTime = time;
        rec.inNumFrameFormats = 1;
        rec.inFrameFormats = &format;
        out = nullptr;
        rec.outFrame = &out;
        return entry(aiGetFrame, &rec);
    }

    // Tasks may change the list on other threads, so its size is read under the importer's own
    // lock.
    size_t Pending() {
        std::lock_guard<std::mutex> lock(async->m_requestListLock);
        return async->m_requests.size();
    }

    // The reference is decoded with the pixel format and row size of the delivered frame, so the
    // whole buffers can be compared, row padding included.
    bool Matches(PPixHand h, size_t frame) {
        FakePPix& p = *host.frame(h);
        const auto want = ReferenceDecode(clip, frame, GetFormatInfo_by_pixelFormat(p.format).frameType(0, 0), p.rowBytes);
        return want == p.pixels;
    }

    // The session keeps using the host, so the host is declared first: it is built before the
    // session and destroyed after it.
    FakeHost host;
    ImporterSession session{host};
    CompressedClip clip;
    std::vector<std::vector<uint8_t>> frames;
    std::string path;
    AsyncImportEntryFunc entry = nullptr;
    ZephlaneAsyncImporter* async = nullptr;
};

TEST_F(PremiereAsyncImporter, AnnounceCollectAndFlushConcurrently) {
    // Both threads report through atomics and the main thread asserts after the joins; a fatal
    // assertion inside a lambda would leave just that lambda.
    std::atomic<int> handed{0};
    std::atomic<bool> bad{false};
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Announce(FrameTime(i)), aiNoError);
    std::thread collector([&] {
        for (int i = 0; i < 50; i += 3) {
            PPixHand h = nullptr;
            // The flush may have dropped the request already. The collection must succeed all the
            // same, since a frame without a request is decoded on the spot.
            if (Collect(FrameTime(i), h) != aiNoError || !h || !Matches(h, size_t(i))) {
                bad = true;
                continue;
            }
            ++handed;
            host.dispose(h);
        }
    });
    std::thread flusher([&] {
        // The pause gives the collector time to start, so that the flush is likely to fall between
        // collections; the expected results do not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (entry(aiFlush, async) != aiNoError)
            bad = true;
        for (int i = 50; i < 55; ++i)
            if (Announce(FrameTime(i)) != aiNoError)
                bad = true;
    });
    collector.join();
    flusher.join();
    EXPECT_FALSE(bad);
    // Indices 0, 3, ... 48 make 17 collections.
    EXPECT_EQ(handed, 17);
    // Clears what was announced but not collected, including frames 50 to 54 from after the first
    // flush. Without it the counts below could not balance.
    ASSERT_EQ(entry(aiFlush, async), aiNoError);
    EXPECT_EQ(Pending(), 0u);
    // every frame made was handed out or disposed of by the importer
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}

TEST_F(PremiereAsyncImporter, FlushWaitsForRunningTasks) {
    host.createDelayMs = 15;
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(Announce(FrameTime(i)), aiNoError);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(entry(aiFlush, async), aiNoError);
    // Six delays of 15 ms make 90 ms; 20 ms are allowed for work done before the clock started,
    // which leaves 70.
    const auto took = std::chrono::steady_clock::now() - start;
    // the decodes run one at a time: the flush saw all six end
    EXPECT_GE(took, std::chrono::milliseconds(6 * 15 - 20));
    // Six creations show that the flush let queued requests run to their end instead of dropping
    // them.
    EXPECT_EQ(host.ppixCreated, 6);
    EXPECT_EQ(host.ppixDisposed, 6);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(PremiereAsyncImporter, RequestMatching) {
    // announced twice, collected once: one stays pending
    ASSERT_EQ(Announce(FrameTime(10)), aiNoError);
    // An equal time is not merged with the first request; it makes a second entry.
    ASSERT_EQ(Announce(FrameTime(10)), aiNoError);
    PPixHand h = nullptr;
    ASSERT_EQ(Collect(FrameTime(10), h), aiNoError);
    EXPECT_TRUE(Matches(h, 10));
    host.dispose(h);
    EXPECT_EQ(Pending(), 1u);
    // Cancelling is refused, and the refusal must leave the pending request alone.
    ASSERT_EQ(entry(aiCancelAsyncRead, async), aiUnsupported);
    EXPECT_EQ(Pending(), 1u);
    ASSERT_EQ(entry(aiFlush, async), aiNoError);

    // two times inside one frame: the older request, with its own formats
    ASSERT_EQ(Announce(FrameTime(3) + 1, PrPixelFormat_ARGB_4444_8u), aiNoError);
    ASSERT_EQ(Announce(FrameTime(3) + 2, PrPixelFormat_BGRA_4444_8u), aiNoError);
    // Offset 5 equals neither announced time, so the match has to be made by frame number. The
    // ARGB result tells which of the two requests was used.
    ASSERT_EQ(Collect(FrameTime(3) + 5, h), aiNoError);
    EXPECT_EQ(host.frame(h)->format, PrPixelFormat_ARGB_4444_8u);
    host.dispose(h);

    // never announced: decoded on the spot
    {
        LogRecorder log;
        ASSERT_EQ(Collect(FrameTime(42), h), aiNoError);
        EXPECT_TRUE(Matches(h, 42));
        host.dispose(h);
        bool found = false;
        // rfind with position 0 tests for a prefix; the frame time that follows in the line is
        // left open.
        for (const auto& l : log.lines())
            found |= l.rfind("REQUEST: ERROR: Frame not found: 42, frameTime: ", 0) == 0;
        EXPECT_TRUE(found);
    }
    // past the end
    {
        LogRecorder log;
        // The clip has frames 0 to 59, so 60 is the first one past the end.
        EXPECT_EQ(Collect(FrameTime(60), h), aiUnknownError);
        EXPECT_EQ(h, nullptr);
        EXPECT_TRUE(log.contains("    OnGetFrame: [aiUnknownError] (2), [imFrameNotFound] (28)"));
    }
    EXPECT_EQ(entry(77, async), aiUnsupported);
}

TEST_F(PremiereAsyncImporter, FormatChangesBeginAgainAndErrorsReachTheEntry) {
    LogRecorder log;
    for (int i = 0; i < 6; ++i) {
        const PrPixelFormat pf = i % 2 ? PrPixelFormat_ARGB_4444_8u : PrPixelFormat_BGRA_4444_8u;
        ASSERT_EQ(Announce(FrameTime(i), pf), aiNoError);
        PPixHand h = nullptr;
        ASSERT_EQ(Collect(FrameTime(i), h), aiNoError);
        EXPECT_TRUE(Matches(h, size_t(i)));
        host.dispose(h);
    }
    int begins = 0;
    // Each switch of pixel format must start the decoder anew. The formats alternate, so six
    // frames give six starts, the first one included.
    for (const auto& l : log.lines())
        begins += l.rfind("Starting decompression: ", 0) == 0;
    EXPECT_EQ(begins, 6);
    // a pixel format outside the table throws in the task: 99 at the entry
    PPixHand h = nullptr;
    EXPECT_EQ(Collect(FrameTime(1), h, PrPixelFormat_BGRA_4444_32f), 99);
    EXPECT_EQ(h, nullptr);
    bool fatal = false;
    for (const auto& l : log.lines())
        fatal |= l.rfind("xAsyncImportEntry: FATAL: Unhandled exception during aiGetFrame (3): ", 0) == 0;
    EXPECT_TRUE(fatal);
}

TEST_F(PremiereAsyncImporter, CreationFailsWhenTheFileIsGone) {
    // The session was opened while the file existed, so an earlier successful open is not enough
    // for the creation to succeed.
    std::remove(path.c_str());
    imAsyncImporterCreationRec create{};
    create.inPrivateData = session.priv;
    EXPECT_EQ(session.Call(imCreateAsyncImporter, &create, nullptr), imBadFile);
    // The unary plus makes a copy of the field, as the macro cannot bind a reference to a member
    // of a packed record.
    EXPECT_EQ(+create.outAsyncPrivateData, nullptr);
}

} // namespace
