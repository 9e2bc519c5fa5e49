// Exports through the plug-in on the fake host: natural photographs with
// runs of repeats and numbered stereo samples, read back and decoded.
#include "ExporterParams.h"
#include "ExporterSession.h"
#include "ZephlaneCodec.h"

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// The frame each video chunk shows, from the host's runs.
std::vector<size_t> ShownFrames(const std::vector<HostRun>& runs) {
    std::vector<size_t> shown;
    for (const HostRun& r : runs)
        shown.insert(shown.end(), r.repeat, r.frame);
    return shown;
}

// Decodes every stored frame to BGRX and compares the colour bytes with the
// rendered ones; empty chunks repeat the frame before.
void ExpectVideoBitExact(const WrittenAvi& avi, const ExporterSession& s) {
    ASSERT_NE(avi.video, nullptr);
    const auto& entries = avi.entries(*avi.video);
    const std::vector<size_t> shown = ShownFrames(s.host.runs);
    ASSERT_EQ(entries.size(), shown.size());
    ZephlaneCodec codec;
    const std::vector<uint8_t> header = avi.video->formatExtra();
    ZephlaneFrameTypeEx out{0, 0, 254, 1, ZEPHLANE_FORMAT_BGRX, 0, 0, 0, 0};
    codec.decompressBegin(header.data(), int32_t(header.size()), reinterpret_cast<ZephlaneFrameType*>(&out));
    std::vector<uint8_t> picture(size_t(s.width) * size_t(s.height) * 4);
    ZephlanePlanes planes{};
    planes.plane[0] = {picture.data(), s.width * 4, int32_t(picture.size())};
    size_t stored = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool repeat = i > 0 && shown[i] == shown[i - 1];
        EXPECT_EQ(entries[i].size == 0, repeat) << "chunk " << i;
        EXPECT_EQ(entries[i].key, !repeat) << "chunk " << i;
        if (entries[i].size == 0)
            continue;
        const std::vector<uint8_t> frame = avi.chunk(entries[i]);
        codec.decompress(frame.data(), int32_t(frame.size()), &planes);
        const std::vector<uint8_t>& want = s.host.frames[shown[i]].pixels;
        size_t wrong = 0;
        for (size_t p = 0; p < picture.size(); p += 4)
            wrong += std::memcmp(&picture[p], &want[p], 3) != 0;
        EXPECT_EQ(wrong, 0u) << "pixels differ in chunk " << i;
        ++stored;
    }
    EXPECT_EQ(stored, s.host.runs.size());
}

// Every audio sample, interleaved, in the order the renderer numbered them.
void ExpectNumberedSamples16(const WrittenAvi& avi, uint64_t sampleFrames, uint32_t channels) {
    ASSERT_NE(avi.audio, nullptr);
    uint64_t n = 0;
    uint64_t wrong = 0;
    for (const AviFrameEntry& e : avi.entries(*avi.audio)) {
        const std::vector<uint8_t> data = avi.chunk(e);
        for (size_t i = 0; i + 1 < data.size(); i += 2, ++n) {
            const int16_t got = int16_t(data[i] | data[i + 1] << 8);
            const auto want = int16_t(std::lround(ExportHost::SampleValue(n / channels, uint32_t(n % channels)) * 32768));
            wrong += got != want;
        }
    }
    EXPECT_EQ(n, sampleFrames * channels);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(avi.audio->header.dwLength, sampleFrames);
}

} // namespace

TEST(PremiereExport, NaturalFramesWithRepeatsAndStereo) {
    ExporterSession s("natural.avi");
    s.addFrames(4);
    s.repeatRuns(100);
    s.host.setInt(ZL_PARAM_EXPORT_LOG, 1);
    s.host.maxBlip = 4000;
    ASSERT_EQ(s.exportFrames(100, true), 0);

    WrittenAvi avi(s.host.outputPath);
    ASSERT_TRUE(avi.ok) << avi.reader.messages();
    ASSERT_NE(avi.video, nullptr);
    EXPECT_EQ(avi.video->header.fccHandler, FourCC("Z8RG"));
    EXPECT_EQ(avi.video->header.dwRate, 25u);
    EXPECT_EQ(avi.video->header.dwScale, 1u);
    EXPECT_EQ(avi.video->header.dwLength, 100u);
    ExpectVideoBitExact(avi, s);
    // 4 s of 48 kHz: blocks of 25 frames, each fetched in pieces of maxBlip
    ExpectNumberedSamples16(avi, 4 * 48000, 2);
    EXPECT_EQ(avi.entries(*avi.audio).size(), 4u);
    EXPECT_EQ(s.host.samplesRendered, 4u * 48000);
    for (uint32_t k : s.host.getAudioSizes)
        EXPECT_LE(k, 4000u);
    EXPECT_EQ(s.host.renderers, 1u);
    EXPECT_EQ(s.host.renderersReleased, 1u);
    EXPECT_EQ(s.host.closes, 1);
    EXPECT_EQ(s.host.disposed, 3);   // the host's values of the settings dump

    // the loop asked for the first renderable format; frames came as BGRA
    EXPECT_EQ(s.host.loopParams.inFinalPixelFormat, PrPixelFormat_BGRX_4444_8u);
    const auto lines = s.log.lines();
    int alphaWarnings = 0;
    for (const auto& l : lines)
        alphaWarnings += l.find("[Adobe bug] Unexpected alpha pixel format: PrPixelFormat_BGRA_4444_8u, replaced with: "
                                "PrPixelFormat_BGRX_4444_8u (further warnings are silenced)") != std::string::npos;
    EXPECT_EQ(alphaWarnings, 1);
    // the replaced format is the one the compression was begun for: one begin
    int begins = 0;
    for (const auto& l : lines)
        begins += l.find("Initializing compressor: [PrPixelFormat_BGRX_4444_8u]") != std::string::npos;
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(Contains(lines, "v: 1 : [PrPixelFormat_BGRA_4444_8u] : Compressed: 921600 -> " +
                                    std::to_string(avi.entries(*avi.video)[1].size) + " : write OK"));
    EXPECT_TRUE(Contains(lines, "v: 2 : NULL (repeat) : write OK"));
    EXPECT_TRUE(Contains(lines, "f: 1, repeatCount: 3"));
    EXPECT_TRUE(Contains(lines, "a: 0, s: 48000, maxBlip: 4000"));
    // repeat progress: 1, 2 for the run of 3, 1..4 for the run of 5...
    ASSERT_GE(s.host.repeatProgress.size(), 6u);
    EXPECT_EQ(std::vector<uint32_t>(s.host.repeatProgress.begin(), s.host.repeatProgress.begin() + 6),
              (std::vector<uint32_t>{1, 2, 1, 2, 3, 4}));

    // the export log: the dump, the frame lines, the summary last
    const std::vector<uint8_t> logBytes = ReadBytes(s.host.outputPath + ".log");
    const std::string text(logBytes.begin(), logBytes.end());
    EXPECT_EQ(text.rfind("General\n=======\nstartTime:            0\n", 0), 0u);
    EXPECT_NE(text.find("SessionFilePath          : C:\\Projects\\clip.prproj\n"), std::string::npos);
    EXPECT_NE(text.find("SourcePixelFormat.mPixelFormatArray[1]         : PrPixelFormat_VUYA_4444_8u [vuya]\n"), std::string::npos);
    EXPECT_NE(text.find("ADBEVideoCodec:        Z8RG\n"), std::string::npos);
    EXPECT_NE(text.find("ADBEVideoFPS:          10160640000 ticks/frame, 25 (25/1) fps\n"), std::string::npos);
    EXPECT_NE(text.find("ADBEAudioSampleType:    kPrAudioSampleType_16BitInt\n"), std::string::npos);
    EXPECT_NE(text.find("\nv: 2 : NULL (repeat) : write OK\n"), std::string::npos);
    EXPECT_NE(text.find("\nExporting...\n"), std::string::npos);
    const size_t last = text.rfind("Export finished in: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_TRUE(text.ends_with("result: 0 [exportReturn_ErrNone]\n")) << text.substr(last);

    // the file for readers we did not write
    if (const char* keep = std::getenv("ZL_EXPORTER_AVI"))
        std::filesystem::copy_file(s.host.outputPath, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST(PremiereExport, WithoutAudioOrLog) {
    ExporterSession s("video_only.avi", 64, 32);
    s.addFrames(2);
    s.repeatRuns(12);
    ASSERT_EQ(s.exportFrames(12, false), 0);
    WrittenAvi avi(s.host.outputPath);
    ASSERT_TRUE(avi.ok);
    EXPECT_EQ(avi.reader.streamCount(), 1u);
    EXPECT_EQ(avi.audio, nullptr);
    ExpectVideoBitExact(avi, s);
    EXPECT_EQ(s.host.renderers, 0u);
    EXPECT_TRUE(s.host.getAudioSizes.empty());
    EXPECT_FALSE(std::filesystem::exists(s.host.outputPath + ".log"));
    EXPECT_EQ(s.host.disposed, 3);   // the dump's queries still ran
}

// Audio blocks per frame group, the last one taking what is left.
struct AudioCase {
    const char* name;
    int64_t fpsNumerator;
    int64_t fpsDenominator;
    uint32_t frames;
    int32_t maxBlip;
    std::vector<uint32_t> blocks;      // sample frames per audio chunk
    uint32_t largestCall;
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

class PremiereExportAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(PremiereExportAudio, BlocksAndCalls) {
    const AudioCase& c = GetParam();
    ExporterSession s(std::string(c.name) + ".avi", 32, 16);
    const PrTime tpf = c.fpsDenominator * s.host.ticksPerSecond / c.fpsNumerator;
    s.host.setTime(ZL_PARAM_FPS, tpf);
    s.host.maxBlip = c.maxBlip;
    s.addFrames(1);
    s.host.runs = {{0, c.frames}};
    ASSERT_EQ(s.host.exportFile(0, PrTime(c.frames) * tpf, true), 0);
    WrittenAvi avi(s.host.outputPath);
    ASSERT_TRUE(avi.ok);
    std::vector<uint32_t> blocks;
    for (const AviFrameEntry& e : avi.entries(*avi.audio))
        blocks.push_back(e.size / 4);
    EXPECT_EQ(blocks, c.blocks);
    uint32_t largest = 0;
    for (uint32_t k : s.host.getAudioSizes)
        largest = std::max(largest, k);
    EXPECT_EQ(largest, c.largestCall);
    const uint64_t total = uint64_t(c.frames) * uint64_t(tpf) / uint64_t(s.host.ticksPerSecond / 48000);
    ExpectNumberedSamples16(avi, total, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PremiereExportAudio,
    ::testing::Values(AudioCase{"fps25", 25, 1, 60, 48000, {48000, 48000, 19200}, 48000},
                      AudioCase{"ntsc", 30000, 1001, 65, 100000, {46446, 46446, 11212}, 46446},
                      AudioCase{"blip_small", 25, 1, 30, 1000, {48000, 9600}, 1000},
                      // no usable block limit from the host: one call per block
                      AudioCase{"blip_zero", 25, 1, 30, 0, {48000, 9600}, 48000},
                      AudioCase{"blip_negative", 25, 1, 26, -5, {48000, 1920}, 48000},
                      // frames longer than a second: one block per frame
                      AudioCase{"half_fps", 1, 2, 3, 200000, {96000, 96000, 96000}, 96000}),
    [](const auto& info) { return std::string(info.param.name); });
