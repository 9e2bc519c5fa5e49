/*
 * Tests how the importer checks a WAVE format block, reads audio by position and reports the
 * channel layout. Each case writes a small clip with one video frame and the audio stream under
 * test, opens it through the session and asks for its info before using the audio. Expected
 * samples come from the same byte pattern that fills the stream, so no reference decoder is
 * needed. The importer keeps its read position between calls, so the order of reads on an open
 * clip matters. Buffers and label arrays start with values that cannot be results, which shows
 * what was left unwritten.
 */
#include "ImporterSession.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A WAVE format block of our own making.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t blockAlign, size_t size = 16,
                          uint32_t mask = 0, uint32_t subTag = 1) {
    std::vector<uint8_t> f(size, 0);
    // Fields that do not fit are dropped, so one function makes blocks of 14, 16 and 40 bytes. At
    // 14 the bits per sample are already missing.
    auto put16 = [&](size_t at, uint16_t v) { if (at + 2 <= f.size()) std::memcpy(&f[at], &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { if (at + 4 <= f.size()) std::memcpy(&f[at], &v, 4); };
    put16(0, tag);
    put16(2, channels);
    put32(4, 48000);
    put32(8, 48000u * blockAlign);
    put16(12, blockAlign);
    put16(14, bits);
    // The extensible format has 22 bytes after its 18-byte basic header, 40 in all; a 16-byte
    // block ends before this field.
    put16(16, 22);
    put16(18, bits);
    put32(20, mask);
    const uint8_t guid[16] = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (size >= 40) {
        std::memcpy(&f[24], guid, 16);
        // Has to follow the copy, since it overwrites the first four bytes of the GUID: a subTag
        // of 0x55 gives the one starting 00000055 in the expected log line.
        put32(24, subTag);
    }
    return f;
}

class PremiereImporterAudio : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Init(), imNoErr); }

    // Opens a clip whose only audio stream is the given one.
    int32_t Open(const TestAudio& audio, const std::string& name = "audio.avi") {
        ClipLayout layout;
        layout.audio = {audio};
        const std::string path = TempPath(name);
        WriteClip(path, Compress(LoadFrames(16, 16, 1), ZEPHLANE_FORMAT_COMP_RGB), layout);
        EXPECT_EQ(session.Open(path), imNoErr);
        imFileInfoRec8 rec;
        return session.Info(0, rec);
    }

    // The importer keeps ownership. The pointer is null when the file has no audio track, as after
    // a rejected single stream.
    AudioInfo* audio() { return session.importer().m_audioInfo.get(); }

    // Reads frames at a position into one float array per channel.
    int32_t Read(int64_t position, uint32_t frames, std::vector<std::vector<float>>& out) {
        // Needs an open clip with an audio track, since the channel count comes from its format.
        const int channels = audio()->format.nChannels;
        // -7 lies outside the range of converted integer samples, so a place the importer skipped
        // stands out from both sound and silence.
        out.assign(size_t(channels), std::vector<float>(frames, -7.0f));
        std::vector<float*> pointers;
        for (auto& c : out)
            pointers.push_back(c.data());
        imImportAudioRec7 rec{};
        rec.privateData = session.priv;
        rec.position = position;
        rec.size = frames;
        rec.buffer = pointers.data();
        return session.Call(imImportAudio7, nullptr, &rec);
    }

    // The host is declared before the session because members are constructed in this order and
    // the session takes the host in its initialiser.
    FakeHost host;
    ImporterSession session{host};
};

TEST_F(PremiereImporterAudio, WaveChecks) {
    // Each rejected format is meant to break one rule. Mono 24-bit needs a block of 3 bytes, so 4
    // fails, while 40 channels with a block of 80 are consistent and fail on the channel count
    // alone.
    struct Case {
        std::vector<uint8_t> format;
        bool valid;
        int32_t sampleType;
        const char* logLine;
    } cases[] = {
        {Wave(1, 2, 16, 4), true, kPrAudioSampleType_16BitInt, nullptr},
        {Wave(1, 1, 8, 1), true, kPrAudioSampleType_8BitInt, nullptr},
        {Wave(3, 2, 32, 8), true, kPrAudioSampleType_32BitFloat, nullptr},
        {Wave(0xFFFE, 2, 24, 6, 40, 3, 1), true, kPrAudioSampleType_24BitInt, nullptr},
        {Wave(0xFFFE, 2, 32, 8, 40, 3, 3), true, kPrAudioSampleType_32BitFloat, nullptr},
        {Wave(1, 1, 24, 4), false, 0, "Avi audio stream format error: nBlockAlign != nChannels * (wBitsPerSample / 8)"},
        {Wave(1, 40, 16, 80), false, 0, "Avi too many audio channels: 40"},
        {Wave(1, 2, 12, 4), false, 0, "Avi unsupported audio bits per sample: 12"},
        {Wave(3, 2, 16, 4), false, 0, "Avi unsupported audio bits per sample: 16"},
        {Wave(3, 2, 24, 6), false, 0, "Avi unsupported audio bits per sample: 24"},
        {Wave(0xFFFE, 2, 16, 4, 40, 3, 0x55), false, 0,
         "Avi unsupported audio stream format: 00000055-0000-0010-8000-00aa00389b71"},
        {Wave(2, 2, 16, 4), false, 0, "Avi unsupported audio stream format: 00000002-0000-0010-8000-00aa00389b71"},
        {Wave(1, 2, 16, 4, 14), false, 0, "Avi audio stream format size is too small: 14"},
    };
    for (const Case& c : cases) {
        TestAudio a = MakeAudio(1, 2, 48000, 16, {100});
        // Only the format block changes. The stored data stays 16-bit stereo, which is harmless
        // because no samples are read here.
        a.format = c.format;
        LogRecorder log;
        const int32_t r = Open(a);
        // A rejected audio stream does not fail the call, since the clip still has its video.
        EXPECT_EQ(r, imNoErr);
        if (c.valid) {
            ASSERT_NE(audio(), nullptr);
            EXPECT_TRUE(audio()->valid);
            EXPECT_EQ(audio()->sampleType, c.sampleType);
        } else {
            EXPECT_EQ(audio(), nullptr) << c.logLine;   // one stream: no audio track at all
            EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        }
        session.Close();
    }
}

TEST_F(PremiereImporterAudio, ReadsAcrossUnequalAndEmptyChunksAndPastTheEnd) {
    // 16-bit stereo: 4 bytes a frame
    ASSERT_EQ(Open(MakeAudio(1, 2, 48000, 16, {100, 0, 37, 500, 0, 200})), imNoErr);
    ASSERT_TRUE(audio()->valid);
    // The sum of the chunks, whose data starts at frames 0, 100, 137 and 637. The two empty chunks
    // share a start with the chunk after them.
    const uint64_t total = 837;
    auto expected = [&](uint64_t frame, int channel) -> float {
        if (frame >= total)
            return 0.0f;
        // Rebuilds the little-endian sample from the fill pattern: frame 1, channel 1 lies at byte
        // 6, after 4 bytes of frame 0 and 2 of the left channel. Frames past the total are
        // silence.
        const uint64_t at = frame * 4 + uint64_t(channel) * 2;
        const int16_t v = int16_t(AudioByte(at) | AudioByte(at + 1) << 8);
        return float(v / 32768.0);
    };
    // The order of the rows matters: -1 continues where the row before it stopped, at 136 + 2 =
    // 138. The read of 50 frames from 95 touches three chunks with data and crosses an empty one.
    struct Case {
        int64_t position;
        uint32_t frames;
        int64_t start;
    } cases[] = {{0, 1024, 0}, {95, 50, 95}, {136, 2, 136}, {-1, 64, 138}, {800, 100, 800}, {5000, 10, 5000},
                 {836, 1, 836}};
    for (const Case& c : cases) {
        std::vector<std::vector<float>> out;
        LogRecorder log;
        ASSERT_EQ(Read(c.position, c.frames, out), imNoErr);
        for (uint32_t f = 0; f < c.frames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(out[size_t(ch)][f], expected(uint64_t(c.start) + f, ch)) << c.position << " " << f;
        const uint64_t end = uint64_t(c.start) + c.frames;
        // Bytes of silence added after the data. Reading 100 frames from 800 ends at 900, so 63
        // frames or 252 bytes are filled; from 5000 all 10 frames are, giving 40.
        const uint64_t fill = end > total ? (end - std::max<uint64_t>(uint64_t(c.start), total)) * 4 : 0;
        EXPECT_TRUE(log.contains("fill    : " + std::to_string(fill))) << c.position;
        // The position advances by the full request even when part or all of it lies past the end.
        EXPECT_EQ(audio()->m_audioPosition, int64_t(end));
    }
    EXPECT_EQ(host.audioBits.back(), 16);
}

TEST_F(PremiereImporterAudio, SampleTypesReachTheSuiteOrTheFloats) {
    // 8-bit: 0x80 is silence, 0x00 the lowest value; past the end is silence
    {
        TestAudio a = MakeAudio(1, 1, 8000, 8, {4});
        // Unsigned 8-bit samples are centred on 0x80, so 0xFF becomes (255 - 128) / 128. The
        // missing samples must be filled with 0x80 too, because zero bytes would play as -1.0.
        a.chunks[0] = {0x80, 0x00, 0xFF, 0x81};
        ASSERT_EQ(Open(a, "a8.avi"), imNoErr);
        std::vector<std::vector<float>> out;
        ASSERT_EQ(Read(0, 8, out), imNoErr);
        EXPECT_EQ(out[0], (std::vector<float>{0.0f, -1.0f, 127 / 128.0f, 1 / 128.0f, 0, 0, 0, 0}));
        EXPECT_EQ(host.audioBits.back(), 8);
        session.Close();
    }
    // float: the stored bit patterns, whatever their value
    {
        TestAudio a = MakeAudio(3, 2, 48000, 32, {2});
        // Values beyond 1.0 would reveal clipping, and -0.0 would reveal arithmetic that loses the
        // sign; memcmp is needed because == treats both zeros as equal.
        const float values[4] = {1.5f, -3.25f, 0.125f, -0.0f};
        a.chunks[0].assign(16, 0);
        std::memcpy(a.chunks[0].data(), values, 16);
        ASSERT_EQ(Open(a, "af.avi"), imNoErr);
        std::vector<std::vector<float>> out;
        // Asks for one frame more than the stream holds, so the third has to be silence.
        ASSERT_EQ(Read(0, 3, out), imNoErr);
        EXPECT_EQ(std::memcmp(&out[0][0], &values[0], 4), 0);
        EXPECT_EQ(std::memcmp(&out[1][0], &values[1], 4), 0);
        EXPECT_EQ(std::memcmp(&out[0][1], &values[2], 4), 0);
        EXPECT_EQ(std::memcmp(&out[1][1], &values[3], 4), 0);
        EXPECT_EQ(out[0][2], 0.0f);
        session.Close();
    }
    // For these depths only the bit count that reaches the audio suite is checked, not the sample
    // values.
    for (uint16_t bits : {24, 32}) {
        ASSERT_EQ(Open(MakeAudio(1, 2, 48000, bits, {10}), "aw.avi"), imNoErr);
        std::vector<std::vector<float>> out;
        ASSERT_EQ(Read(0, 10, out), imNoErr);
        EXPECT_EQ(host.audioBits.back(), bits);
        session.Close();
    }
}

TEST_F(PremiereImporterAudio, OversizedRequestIsRefused) {
    ASSERT_EQ(Open(MakeAudio(1, 2, 48000, 16, {100})), imNoErr);
    LogRecorder log;
    imImportAudioRec7 rec{};
    rec.privateData = session.priv;
    rec.position = 0;
    // 4294967295 frames of 4 bytes are 17179869180 bytes. In 32 bits the product would wrap to
    // 4294967292, so the logged number also proves 64-bit arithmetic. The record has no buffers,
    // so the refusal must come before any sample is written.
    rec.size = 0xFFFFFFFFu;   // 16 GiB of 16-bit stereo
    EXPECT_EQ(session.Call(imImportAudio7, nullptr, &rec), imDecompressionError);
    EXPECT_TRUE(log.contains("importAudio: request too large: 17179869180"));
}

TEST_F(PremiereImporterAudio, ChannelLayout) {
    const int32_t untouched = 4242;
    // With a channel mask, each set bit in ascending order labels the next channel. 0x3F has six
    // bits, so two of eight channels keep their old value, and with two channels only the first
    // two bits count. 0x40001 sets bits 0 and 18, and the latter gets label 0. Without a mask, two
    // and six channels get a default layout and four get none.
    struct Case {
        std::vector<uint8_t> format;
        int32_t result;
        std::vector<int32_t> labels;   // what the host's array holds afterwards
    } cases[] = {
        {Wave(1, 2, 16, 4), imNoErr, {100, 101}},
        {Wave(1, 6, 16, 12), imNoErr, {100, 101, 102, 103, 104, 105}},
        {Wave(1, 4, 16, 8), imNoErr, {untouched, untouched, untouched, untouched}},
        {Wave(0xFFFE, 8, 16, 16, 40, 0x3F), imNoErr, {100, 101, 102, 103, 104, 105, untouched, untouched}},
        {Wave(0xFFFE, 2, 16, 4, 40, 0x3F), imNoErr, {100, 101}},
        {Wave(0xFFFE, 2, 16, 4, 40, 0x40001), imNoErr, {100, 0}},
        {Wave(0xFFFE, 3, 16, 6, 40, 0x700), imNoErr, {106, 109, 110}},
    };
    for (const Case& c : cases) {
        TestAudio a = MakeAudio(1, 2, 48000, 16, {10});
        a.format = c.format;
        ASSERT_EQ(Open(a), imNoErr);
        imGetAudioChannelLayoutRec rec{};
        rec.inPrivateData = session.priv;
        // Filled with a value that is no label, so entries the importer leaves alone can be told
        // from those it sets to 0.
        std::fill(std::begin(rec.outChannelLabels), std::end(rec.outChannelLabels), untouched);
        LogRecorder log;
        EXPECT_EQ(session.Call(imGetAudioChannelLayout, nullptr, &rec), c.result);
        for (size_t k = 0; k < c.labels.size(); ++k)
            EXPECT_EQ(+rec.outChannelLabels[k], c.labels[k]) << k;
        // The entry just after the last channel must be unchanged, which catches a write beyond
        // the channel count.
        EXPECT_EQ(+rec.outChannelLabels[c.labels.size()], untouched);
        EXPECT_TRUE(log.contains("Audio channel layout (" + std::to_string(c.labels.size()) + " channels):"));
        session.Close();
    }
    // a placeholder track has no layout
    TestAudio bad = MakeAudio(1, 2, 48000, 16, {10});
    // These two bytes are the little-endian format tag, so it becomes 0x0055, which the importer
    // does not support.
    bad.format[0] = 0x55;
    bad.format[1] = 0;
    ClipLayout layout;
    // Two bad streams are needed: a single one leaves no audio track at all, while with two Info
    // answers imIterateStreams and a placeholder remains.
    layout.audio = {bad, bad};
    const std::string path = TempPath("two_bad.avi");
    WriteClip(path, Compress(LoadFrames(16, 16, 1), ZEPHLANE_FORMAT_COMP_RGB), layout);
    ASSERT_EQ(session.Open(path), imNoErr);
    imFileInfoRec8 info;
    ASSERT_EQ(session.Info(0, info), imIterateStreams);
    imGetAudioChannelLayoutRec rec{};
    rec.inPrivateData = session.priv;
    EXPECT_EQ(session.Call(imGetAudioChannelLayout, nullptr, &rec), imUnsupported);
    // and imports nothing
    std::vector<float> channel(4, -7.0f);
    // One array is enough although the format says two channels, because the call must not write
    // anything.
    float* pointers[1] = {channel.data()};
    imImportAudioRec7 audioRec{};
    audioRec.privateData = session.priv;
    audioRec.size = 4;
    audioRec.buffer = pointers;
    // The placeholder reports success but leaves the buffer as it was, without even filling in
    // silence.
    EXPECT_EQ(session.Call(imImportAudio7, nullptr, &audioRec), imNoErr);
    EXPECT_EQ(channel, std::vector<float>(4, -7.0f));
}

} // namespace
