// AVI files written by GStreamer's avimux (idx1 offsets from the start of the
// file, no OpenDML index), video alone and with audio, imported through the
// entry: every frame against the core's decode of what went in, the audio
// against the chunks' samples.
#include "../common/Avimux.h"
#include "../common/TempFolder.h"
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

TEST(PremiereAvimuxFiles, FramesAndSamplesImport) {
    if (!zltest::AvimuxAvailable())
        GTEST_SKIP() << "gst-launch-1.0 with avimux is not installed";
    zltest::TempFolder dir;
    const CompressedClip clip = Compress(LoadFrames(32, 16, 4), ZEPHLANE_FORMAT_COMP_RGBA);
    FakeHost host;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    for (bool withAudio : {false, true}) {
        SCOPED_TRACE(withAudio ? "video and audio" : "video");
        const std::string name = withAudio ? "av" : "v";
        std::vector<uint8_t> audio;
        ASSERT_EQ(zltest::WriteWithAvimux(dir.path().string(), name, clip.frames, clip.header, clip.width, clip.height,
                                          FourCC("ZPLN"), withAudio ? &audio : nullptr),
                  "");
        ASSERT_EQ(s.Open((dir.path() / (name + ".avi")).string()), imNoErr);
        imFileInfoRec8 rec;
        ASSERT_EQ(s.Info(0, rec), imNoErr);
        // the host's records are packed: their fields are compared as copies
        const int32_t duration = rec.vidDuration, hasAudio = rec.hasAudio;
        EXPECT_EQ(duration, int32_t(clip.frames.size()));
        const VideoInfo& video = *s.importer().m_videoInfo;
        const PrPixelFormat pf = video.decodeFormats.at(0).pixelFormat;
        for (size_t n = 0; n < clip.frames.size(); ++n) {
            PPixHand out = nullptr;
            ASSERT_EQ(s.SourceFrame(n, pf, out), imNoErr) << n;
            FakePPix& p = *host.frame(out);
            EXPECT_EQ(ReferenceDecode(clip, n, GetFormatInfo_by_pixelFormat(pf).frameType(0, 0), p.rowBytes), p.pixels)
                << n;
            host.dispose(out);
        }
        ASSERT_EQ(hasAudio, withAudio ? 1 : 0);
        if (withAudio) {
            const uint32_t frames = uint32_t(audio.size() / 4);
            std::vector<float> left(frames, -7.0f), right(frames, -7.0f);
            float* buffers[2] = {left.data(), right.data()};
            imImportAudioRec7 read{};
            read.privateData = s.priv;
            read.position = 0;
            read.size = frames;
            read.buffer = buffers;
            ASSERT_EQ(s.Call(imImportAudio7, nullptr, &read), imNoErr);
            for (uint32_t f = 0; f < frames; ++f)
                for (int c = 0; c < 2; ++c) {
                    const int16_t v = int16_t(audio[f * 4 + 2 * c] | audio[f * 4 + 2 * c + 1] << 8);
                    ASSERT_EQ((c ? right : left)[f], float(v / 32768.0)) << f;
                }
        }
        s.Close();
    }
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}

} // namespace
