// AVI files written by another of our writers (the Resolve plug-in, driven
// by its fake host) imported through the entry.
#include "AviReader.h"
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The expected values for one clip, read straight from the file so that the importer's output can
// be compared with them.
struct ForeignClip {
    CompressedClip video;
    std::vector<uint8_t> audio;   // the audio stream's bytes in order
};

// Reads each stream through its own index instead of walking the file, picking the OpenDML index
// or idx1 as the reader flagged it. The checks are EXPECT because the fatal ASSERT macros need a
// function returning void, and this one returns the clip.
ForeignClip ReadClip(const std::string& path) {
    ForeignClip c;
    fileio::NativeFile file;
    EXPECT_TRUE(file.open(path, fileio::kOpenRead));
    AviReader reader;
    EXPECT_TRUE(reader.parse(file, false)) << reader.messages();
    for (const auto& s : reader.streams()) {
        const auto& index = s->useOpenDmlIndex ? s->openDmlIndex : s->idx1Index;
        std::vector<std::vector<uint8_t>> chunks;
        for (const AviFrameEntry& e : index) {
            std::vector<uint8_t> data(e.size);
            file.seek(e.position);
            file.read(data.data(), e.size);
            chunks.push_back(std::move(data));
        }
        if (s->header.fccType == FourCC("vids")) {
            c.video.header = s->formatExtra();
            c.video.frames = std::move(chunks);
            // An AVI rcFrame is left, top, right, bottom, so entries 2 and 3 equal the width and
            // height when the rectangle starts at 0, 0.
            c.video.width = s->header.rcFrame[2];
            c.video.height = s->header.rcFrame[3];
        } else {
            // Joining the chunks drops their boundaries, so an audio frame can be found by its
            // number alone, whatever chunk it was stored in.
            for (const auto& chunk : chunks)
                c.audio.insert(c.audio.end(), chunk.begin(), chunk.end());
        }
    }
    return c;
}

// Needs a directory of rendered clips named by the environment variable and skips without it, so a
// plain run of the test binary does not cover this case.
TEST(PremiereForeignFiles, ResolveRenders) {
    const char* dir = std::getenv("ZL_PREMIERE_RESOLVE_DIR");
    if (!dir)
        GTEST_SKIP() << "run by the premiere.resolve_files test";
    struct Case {
        const char* file;
        uint32_t subType;
        int16_t depth;
    } cases[] = {
        {"rgb8.avi", PrFourCC('Z', '8', 'R', 'G'), 24},
        {"yuv422.avi", PrFourCC('Z', '8', 'Y', '2'), 24},
        {"rgb10.avi", PrFourCC('Z', '0', 'R', 'G'), 24},
        {"rgba8.avi", PrFourCC('Z', '8', 'R', 'A'), 32},
    };
    FakeHost host;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(dir) + "/" + c.file;
        const ForeignClip clip = ReadClip(path);
        // 30 frames at 30 frames per second make one second, which is why the audio below has to
        // be 48000 frames long.
        ASSERT_EQ(clip.video.frames.size(), 30u);
        ASSERT_EQ(s.Open(path), imNoErr);
        imFileInfoRec8 rec;
        ASSERT_EQ(s.Info(0, rec), imNoErr);
        // The unary plus makes a temporary value, so the macro's reference parameter does not bind
        // to the struct's member itself.
        EXPECT_EQ(+rec.vidInfo.imageWidth, 640);
        EXPECT_EQ(+rec.vidInfo.imageHeight, 360);
        EXPECT_EQ(+rec.vidInfo.subType, c.subType);
        EXPECT_EQ(+rec.vidInfo.depth, c.depth);
        EXPECT_EQ(+rec.vidScale, 30);
        EXPECT_EQ(+rec.vidSampleSize, 1);
        EXPECT_EQ(+rec.vidDuration, 30);
        ASSERT_EQ(+rec.hasAudio, 1);
        EXPECT_EQ(+rec.audInfo.numChannels, 2);
        EXPECT_EQ(+rec.audInfo.sampleRate, 48000.0f);
        EXPECT_EQ(+rec.audInfo.sampleType, kPrAudioSampleType_32BitFloat);
        EXPECT_EQ(+rec.audDuration, 48000);

        // the audio, in reads of uneven length, bit for bit
        std::vector<float> left(48000), right(48000);
        // 7001 does not divide 48000: six full reads reach 42006 and a seventh takes the last 5994
        // frames.
        for (uint32_t at = 0; at < 48000;) {
            const uint32_t n = std::min<uint32_t>(7001, 48000 - at);
            float* buffers[2] = {left.data() + at, right.data() + at};
            imImportAudioRec7 audio{};
            audio.privateData = s.priv;
            audio.position = at;
            audio.size = n;
            audio.buffer = buffers;
            ASSERT_EQ(s.Call(imImportAudio7, nullptr, &audio), imNoErr);
            at += n;
        }
        ASSERT_EQ(clip.audio.size(), 48000u * 8);
        // A stereo float frame takes 8 bytes, left then right, so frame 1 has its left sample at
        // byte 8 and its right one at 12. memcmp compares bit patterns, where == would accept -0.0
        // for 0.0 and reject equal NaNs.
        for (size_t f = 0; f < 48000; ++f) {
            ASSERT_EQ(std::memcmp(&left[f], &clip.audio[f * 8], 4), 0) << f;
            ASSERT_EQ(std::memcmp(&right[f], &clip.audio[f * 8 + 4], 4), 0) << f;
        }

        // frames in the first format offered, bit-exact
        const VideoInfo& video = *s.importer().m_videoInfo;
        const PrPixelFormat pf = video.decodeFormats.at(0).pixelFormat;
        CompressedClip reference = clip.video;
        // The size asserted above replaces the one taken from rcFrame, so the reference does not
        // depend on that header field.
        reference.width = 640;
        reference.height = 360;
        for (int64_t frame : {0, 13, 29}) {
            imFrameFormat format{0, 0, pf};
            PPixHand out = nullptr;
            imSourceVideoRec src{};
            src.inPrivateData = s.priv;
            // Frame numbers become host ticks. At 254016000000 ticks per second a frame lasts
            // 8467200000 ticks, and frame 13 starts at 110073600000.
            src.inFrameTime = frame * (video.m_ticksPerSecond / 30);
            src.inNumFrameFormats = 1;
            src.inFrameFormats = &format;
            src.outFrame = &out;
            ASSERT_EQ(s.Call(imGetSourceVideo, s.ref, &src), imNoErr);
            FakePPix& p = *host.frame(out);
            // The reference is decoded with the host frame's own rowBytes because the whole pixel
            // buffers are compared, with row padding included.
            EXPECT_EQ(ReferenceDecode(reference, size_t(frame), GetFormatInfo_by_pixelFormat(pf).frameType(0, 0),
                                      p.rowBytes),
                      p.pixels)
                << frame;
            // The test owns the returned frame. Without this the created and disposed counts at
            // the end would differ.
            host.dispose(out);
        }
        s.Close();
    }
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}

} // namespace
