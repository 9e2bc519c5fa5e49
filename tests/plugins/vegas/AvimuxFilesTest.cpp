// AVI files written by GStreamer's avimux (idx1 offsets from the start of the
// file, no OpenDML index), video alone and with audio, read through the
// read-file class: every frame against the core's decode of what went in,
// the audio against the chunks' bytes.
#include <gtest/gtest.h>

#include "../common/Avimux.h"
#include "../common/TempFolder.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

namespace {

using namespace vegastest;

// Goes from the class factory to the read-file class, then for each file to a reader and its
// streams, each interface obtained from the one before it. The same class object serves both
// passes, so the second file also shows that nothing is left over from the first.
TEST(VegasAvimuxFiles, FramesAndSamplesReadBack) {
    // Without the tool there is no file to read, so the test is skipped and not failed.
    if (!zltest::AvimuxAvailable())
        GTEST_SKIP() << "gst-launch-1.0 with avimux is not installed";
    zltest::TempFolder dir;
    const Clip clip = MakeClip(32, 16, 101, FourCC("Z8RG"), 4);
    // read as bottom-up BGRX
    const ZephlaneFrameTypeEx type{clip.width, clip.height, ZEPHLANE_FORMAT_EXTENDED, 1, ZEPHLANE_FORMAT_BGRX,
                                   ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};
    void* out = nullptr;
    ASSERT_EQ(vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out), SF_S_OK);
    // out is used again for the next object, so the factory pointer has to be taken from it first.
    auto* factory = static_cast<SfClassFactory*>(out);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISfReadFileClass, &out), SF_S_OK);
    // The class object stays usable without its factory, which is no longer needed.
    factory->Release();
    auto* cls = static_cast<ISfReadFileClass*>(out);
    for (bool withAudio : {false, true}) {
        SCOPED_TRACE(withAudio ? "video and audio" : "video");
        const std::string name = withAudio ? "av" : "v";
        // Receives the bytes that go into the audio track, to be compared with what is read back;
        // the pass without audio gives no pointer to it.
        std::vector<uint8_t> audio;
        ASSERT_EQ(zltest::WriteWithAvimux(dir.path().string(), name, clip.frames, clip.header, clip.width, clip.height,
                                          clip.fourcc, withAudio ? &audio : nullptr),
                  "");
        const std::u16string path = vegas::Utf8ToUtf16((dir.path() / (name + ".avi")).string());
        ISfReadFile* file = nullptr;
        ASSERT_EQ(cls->CreateReaderForFile(&file, nullptr, nullptr, path.c_str(), 1), SF_S_OK);
        ISfReadStream* s = nullptr;
        ASSERT_EQ(file->OpenStream(&s, int32_t(kSfKindVideo), 0, nullptr, nullptr), SF_S_OK);
        auto* v = static_cast<ISfReadVideoStream*>(s);
        uint64_t frames = 0;
        EXPECT_EQ(v->GetFrameTotal(&frames), SF_S_OK);
        EXPECT_EQ(frames, clip.frames.size());
        int32_t frameSize = 0;
        EXPECT_EQ(v->GetFrameSize(&frameSize), SF_S_OK);
        // A negative size from a failed query would turn into a huge allocation, so it becomes an
        // empty buffer, and the comparisons below then fail.
        std::vector<uint8_t> got(size_t(frameSize > 0 ? frameSize : 0));
        for (size_t n = 0; n < clip.frames.size(); ++n) {
            SfMemoryToken t = Token(got.data(), uint32_t(got.size()));
            SfFrameRecord fr{};
            ASSERT_EQ(v->ReadFrame(int64_t(n), nullptr, &t, &fr, nullptr), SF_S_OK) << n;
            // Compared inside EXPECT_TRUE so that a mismatch names the frame without printing the
            // pixel bytes.
            EXPECT_TRUE(got == ReferenceDecode(clip, n, type)) << "frame " << n;
        }
        // Released before s is reused for the audio stream; otherwise the video stream's reference
        // would be lost and the file's last count could not be relied on.
        s->Release();
        if (withAudio) {
            ASSERT_EQ(file->OpenStream(&s, int32_t(kSfKindAudio), 0, nullptr, nullptr), SF_S_OK);
            auto* a = static_cast<ISfReadAudioStream*>(s);
            std::vector<uint8_t> pcm(audio.size());
            SfMemoryToken t = Token(pcm.data(), uint32_t(pcm.size()));
            int32_t read = 0;
            // Lengths are in sample frames of four bytes: 4000 bytes of audio would be asked for
            // as 1000. One call fetches the whole track, so it has to read on across chunk
            // borders.
            EXPECT_EQ(a->ReadSamples(0, &t, int64_t(audio.size() / 4), &read), SF_S_OK);
            EXPECT_EQ(read, int32_t(audio.size() / 4));
            EXPECT_TRUE(pcm == audio);
            s->Release();
        }
        // Zero shows that the released streams hold no reference to the file any more, so this
        // must come after their Release calls.
        EXPECT_EQ(file->Release(), 0u);
    }
    // In the same way, zero here shows that neither reader has kept the class object alive.
    EXPECT_EQ(cls->Release(), 0u);
}

} // namespace
