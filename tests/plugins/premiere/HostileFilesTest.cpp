// Damaged and hostile files through every selector that reads them: clear
// results, no crash, no PPix left behind (run under the sanitizers).
#include "ImporterSession.h"
#include "TestMedia.h"

#include "../common/AviPatch.h"
#include "support/AllocationHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The same path is rewritten in each round, so truncation matters: a shorter file must not
    // keep the tail of the one before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every reading selector on the file; results only have to be the host's.
void ImportEverything(FakeHost& host, const std::string& path) {
    ImporterSession s(host);
    // Init was run by the calling test's session and not by this one, so the flag is set to match.
    s.initialised = false;
    // Refusing the file at this point is a valid outcome, and there is nothing to read after it.
    if (s.Open(path) != imNoErr)
        return;
    // The mutated clips are built with two audio streams, so a second Info call is needed to reach
    // the other one.
    for (int32_t stream = 0; stream < 2; ++stream) {
        imFileInfoRec8 rec;
        const int32_t r = s.Info(stream, rec);
        ASSERT_TRUE(r == imNoErr || r == imIterateStreams || r == imBadStreamIndex || r == imBadFile ||
                    r == imOtherErr || r == 99)
            << r;
        // imBadStreamIndex does not stop the run, so the reads below are also tried in the state
        // that the earlier calls left behind.
        if (r != imNoErr && r != imIterateStreams && r != imBadStreamIndex)
            return;
        ZephlaneImporter& importer = s.importer();
        if (importer.m_videoInfo) {
            const PrPixelFormat pf = importer.m_videoInfo->decodeFormats.at(0).pixelFormat;
            // Covers the start, a time about 0.14 seconds in (2^35 ticks of 254016000000 per
            // second), a negative time and one about 139 seconds in, far beyond a clip of a few
            // frames.
            for (PrTime t : {PrTime(0), PrTime(1) << 35, PrTime(-1), PrTime(1) << 45}) {
                PPixHand out = nullptr;
                const int32_t v = s.SourceVideo(t, pf, out);
                // Success and a returned frame must go together: a frame handed out with an error
                // could be lost, and success without one would leave the host with a null handle.
                EXPECT_EQ(v == imNoErr, out != nullptr);
                if (out)
                    host.dispose(out);
            }
            std::vector<char> text(512);
            imAnalysisRec analysis{s.priv, nullptr, int32_t(text.size()), text.data(), 0};
            // The results of both analysis calls are ignored, because a damaged file may give any
            // answer; they only have to return.
            s.Call(imAnalysis, nullptr, &analysis);
            imDataRateAnalysisRec rate{s.priv, nullptr, 0, nullptr, 0};
            s.Call(imDataRateAnalysis, nullptr, &rate);
        }
        if (importer.m_audioInfo) {
            // A damaged format block can claim more channels than the clip was written with, so
            // the importer gets 32 arrays and not just two.
            std::vector<std::vector<float>> channels(32, std::vector<float>(3000));
            float* pointers[32];
            for (int c = 0; c < 32; ++c)
                pointers[c] = channels[size_t(c)].data();
            // -1 asks to continue after the previous read. The last two positions lie far past the
            // end, and adding the request size to INT64_MAX would overflow a signed 64-bit value.
            for (int64_t position : {int64_t(0), int64_t(-1), int64_t(1) << 40, INT64_MAX}) {
                imImportAudioRec7 audio{};
                audio.privateData = s.priv;
                audio.position = position;
                audio.size = 3000;
                audio.buffer = pointers;
                const int32_t a = s.Call(imImportAudio7, nullptr, &audio);
                EXPECT_TRUE(a == imNoErr || a == imDecompressionError) << a;
            }
            imGetAudioChannelLayoutRec layout{};
            layout.inPrivateData = s.priv;
            s.Call(imGetAudioChannelLayout, nullptr, &layout);
        }
    }
}

TEST(PremiereHostileFiles, MutatedAndTruncatedClips) {
    FakeHost host;
    ImporterSession init(host);
    ASSERT_EQ(init.Init(), imNoErr);
    ClipLayout layout;
    layout.audio = {MakeAudio(1, 2, 48000, 16, {300, 0, 700}), MakeAudio(3, 2, 44100, 32, {100, 100})};
    // The empty frame here and the empty audio chunk above put zero-sized entries into the clip
    // before any damage is done.
    layout.emptyFrames = {false, true, false, false};
    const std::string base = TempPath("hostile_base.avi");
    WriteClip(base, Compress(LoadFrames(32, 16, 4), ZEPHLANE_FORMAT_COMP_RGBA), layout);
    const std::vector<uint8_t> original = ReadBytes(base);
    const std::string path = TempPath("hostile.avi");
    // The seed is fixed and the output of mt19937 is defined by the standard, so a failing round
    // number leads back to the same damage.
    std::mt19937 random(20261219);
    // The 150 rounds split evenly into 50 truncations, 50 with changes weighted towards the start
    // and 50 with changes near the end.
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = original;
        const int kind = round % 3;
        if (kind == 0) {
            // The new length runs from 0 to one byte less than the original, so an empty file is
            // possible.
            bytes.resize(random() % bytes.size());
        } else {
            // the headers and the indexes hold the sizes and counts
            const int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c) {
                // Kind 1 picks from the first 2048 bytes about half the time and otherwise from
                // the whole file; kind 2 ignores the region and stays within the last 512 bytes.
                const size_t region = random() % 2 ? std::min<size_t>(bytes.size(), 2048) : bytes.size();
                const size_t at = kind == 1 ? random() % region : bytes.size() - 1 - random() % std::min<size_t>(bytes.size(), 512);
                // The fixed values are extremes for the top byte of a little-endian field: 0x7F
                // makes a 32-bit size huge, and 0x80 makes it negative if read as signed.
                const uint32_t values[] = {0, 0xFF, 0x7F, 0x80, uint32_t(random())};
                bytes[at] = uint8_t(values[random() % 5]);
            }
        }
        WriteBytes(path, bytes);
        SCOPED_TRACE(round);
        ImportEverything(host, path);
    }
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}

// An index entry whose chunk would run 2 GiB past the end of a small file:
// the frame is refused as a failed read, the audio chunk reads as silence,
// the other frames still decode, and nothing allocates more than the file
// could hold.
TEST(PremiereHostileFiles, IndexEntriesPastTheEndAreRefused) {
    FakeHost host;
    ImporterSession init(host);
    ASSERT_EQ(init.Init(), imNoErr);
    ClipLayout layout;
    layout.audio = {MakeAudio(1, 2, 48000, 16, {1000, 1000, 1000})};
    const std::string base = TempPath("past_end_base.avi");
    WriteClip(base, Compress(LoadFrames(16, 16, 3), ZEPHLANE_FORMAT_COMP_RGBA), layout);
    const std::vector<uint8_t> original = ReadBytes(base);
    for (const zltest::PastTheEndCase& c : zltest::kPastTheEndCases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> bytes = original;
        ASSERT_TRUE(zltest::RunPastTheEnd(bytes, c));
        const std::string path = TempPath(std::string("past_end_") + c.id + ".avi");
        WriteBytes(path, bytes);
        ImporterSession s(host);
        s.initialised = false;
        ASSERT_EQ(s.Open(path), imNoErr);
        imFileInfoRec8 info;
        ASSERT_EQ(s.Info(0, info), imNoErr);
        ZephlaneImporter& importer = s.importer();
        // Reset after Open and Info, so the limit below applies to the reads alone.
        zltest::ResetLargestAllocation();
        if (c.video) {
            ASSERT_TRUE(importer.m_videoInfo);
            const VideoInfo& v = *importer.m_videoInfo;
            const PrPixelFormat pf = v.decodeFormats.at(0).pixelFormat;
            for (uint32_t n = 0; n < 3; ++n) {
                PPixHand out = nullptr;
                // Only the damaged entry may fail. The frames around it must still decode,
                // including those requested after the failure.
                EXPECT_EQ(s.SourceFrame(n, pf, out), n == c.entry ? imFileReadFailed : imNoErr) << n;
                if (out)
                    host.dispose(out);
            }
        } else {
            ASSERT_TRUE(importer.m_audioInfo);
            // The arrays start at -7, so a sample the importer did not write cannot pass for
            // silence.
            std::vector<std::vector<float>> channels(2, std::vector<float>(1000, -7.0f));
            float* pointers[2] = {channels[0].data(), channels[1].data()};
            imImportAudioRec7 audio{};
            audio.privateData = s.priv;
            audio.position = 500;  // inside the damaged first chunk
            audio.size = 1000;
            audio.buffer = pointers;
            EXPECT_EQ(s.Call(imImportAudio7, nullptr, &audio), imNoErr);
            // The request covers frames 500 to 1499. All 1000 samples must be zero, including
            // those beyond the 1000 frames first written to that chunk.
            for (const auto& channel : channels)
                EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.0f), 1000);
        }
        // A buffer sized from the damaged entry would be far larger than the file, so the file's
        // own size is a sufficient limit.
        EXPECT_LT(zltest::LargestAllocation(), bytes.size());
    }
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}

#ifdef ZL_PLUGIN_FUZZ_SEEDS
// The stored inputs of the plug-in read paths, through every selector.
TEST(PremiereHostileFiles, StoredFuzzInputs) {
    FakeHost host;
    ImporterSession init(host);
    ASSERT_EQ(init.Init(), imNoErr);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZL_PLUGIN_FUZZ_SEEDS)) {
        SCOPED_TRACE(entry.path().string());
        zltest::ResetLargestAllocation();
        ImportEverything(host, entry.path().string());
        // The limit is a fixed 64 MiB here, as the stored inputs differ in size and a small file
        // may rightly need more memory than its own length.
        EXPECT_LT(zltest::LargestAllocation(), size_t(64) << 20);
        ++files;
    }
    // Guards against a wrong or nearly empty directory, where the loop would pass without testing
    // much.
    EXPECT_GT(files, 3u);
    EXPECT_EQ(host.ppixCreated, host.ppixDisposed);
}
#endif

} // namespace
