// Reading AVI files as the host does, strictly through the interfaces: the
// read-file class probes and opens, the file describes its streams, the
// stream objects deliver frames and samples.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>

#include "../common/AviPatch.h"
#include "support/AllocationHooks.h"
#include "../common/TempFolder.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace vegastest;

// Owns one reference on the read-file class for the length of a test. A file keeps its class
// alive, so files opened through it have to be released before it goes out of scope, or the count
// checked in the destructor is not 0.
struct Host {
    ISfReadFileClass* cls = nullptr;
    // Failures are reported with EXPECT, because ASSERT cannot be used in a constructor.
    Host() {
        void* out = nullptr;
        EXPECT_EQ(vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out), SF_S_OK);
        auto* f = static_cast<SfClassFactory*>(out);
        EXPECT_EQ(f->CreateInstance(nullptr, IID_ISfReadFileClass, &out), SF_S_OK);
        f->Release();
        cls = static_cast<ISfReadFileClass*>(out);
    }
    ~Host() { EXPECT_EQ(cls->Release(), 0u); }
    // Opens a UTF-8 path and checks the result against the expected one. The caller owns the file
    // returned; after a refusal the pointer is null, which the refusal tests check.
    ISfReadFile* open(const std::string& path, SfResult expect = SF_S_OK) {
        ISfReadFile* file = nullptr;
        std::u16string name = vegas::Utf8ToUtf16(path);
        EXPECT_EQ(cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1), expect);
        return file;
    }
};

// Makes a string of the buffer, so that text is compared by content and not by address.
std::u16string Text(const char16_t* s) { return s; }

// The picture layout the reference decoder is to produce. It has to agree with the plug-in's read
// format in both pixel format and row order, or a correct frame would compare as different.
ZephlaneFrameTypeEx DecodeType(const Clip& c, int32_t format, bool flip) {
    return {c.width, c.height, ZEPHLANE_FORMAT_EXTENDED, 1, format, flip ? ZEPHLANE_FRAME_FLAG_FLIP : 0u, 0, 0, 0};
}

// One compressed format and what reading it should give: the decoded format, whether rows are
// flipped, the fourcc in the stream record and the number of planes. The fourcc text must be
// exactly four characters, because it is cast to a five-character array further on.
struct FormatCase {
    int32_t compressed;
    const char* fourcc;
    int32_t readFormat;
    bool flip;
    uint32_t readFourcc;
    int planes;
};

// Has no state of its own and only carries the parameter.
class VegasReadFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VegasReadFormats, EveryFrameWithRepeatsBitExact) {
    const FormatCase& fc = GetParam();
    zltest::TempFolder dir;
    // Eight different frames are prepared, but those marked empty below are written without data,
    // so their pictures must never appear.
    Clip clip = MakeClip(64, 48, fc.compressed,
                         FourCC(*reinterpret_cast<const char(*)[5]>(fc.fourcc)), 8);
    Layout layout;
    // frame 0 and frames 4, 5 repeat
    layout.empty = {true, false, false, false, true, true, false, false};
    std::string path = (dir.path() / "clip.avi").string();
    WriteAvi(path, clip, layout);

    Host host;
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    ISfReadStream* s = nullptr;
    SfStreamRecord rec{};
    ASSERT_EQ(file->OpenStream(&s, int32_t(kSfKindVideo), 0, nullptr, &rec), SF_S_OK);
    ISfReadVideoStream* v = nullptr;
    // Takes a reference of its own, after which the one from OpenStream is given back. What
    // remains is this one and the file's.
    ASSERT_EQ(s->QueryInterface(IID_ISfReadVideoStream, reinterpret_cast<void**>(&v)), SF_S_OK);
    s->Release();
    EXPECT_EQ(rec.size, 184u);
    EXPECT_EQ(rec.kind, kSfKindVideo);
    EXPECT_EQ(rec.length, 8);
    EXPECT_EQ(rec.format.bitmap.biCompression, fc.readFourcc);

    ZephlaneFrameTypeEx type = DecodeType(clip, fc.readFormat, fc.flip);
    int32_t frameSize = 0;
    ASSERT_EQ(v->GetFrameSize(&frameSize), SF_S_OK);
    // Frame 1 is the first with data, so it gives the size; frame 0 would have nothing to decode.
    std::vector<uint8_t> want0 = ReferenceDecode(clip, 1, type);
    ASSERT_EQ(size_t(frameSize), want0.size());
    SfFrameRecord fr{};
    ASSERT_EQ(v->DescribeFrame(0, nullptr, &fr), SF_S_OK);
    EXPECT_EQ(fr.dataSize, int64_t(frameSize));
    // An unused plane has offset 0. I420 needs both offsets, P210 just the first, and the packed
    // formats neither.
    EXPECT_EQ(fc.planes > 1, fr.offset1 != 0);
    EXPECT_EQ(fc.planes > 2, fr.offset2 != 0);
    EXPECT_EQ(fc.planes > 1 ? 0u : fr.stride1, 0u);

    // The frame whose data each read should show. Frame 0 has nothing before it and takes the next
    // stored one, 1; frames 4 and 5 fall back to 3.
    const size_t source[8] = {1, 1, 2, 3, 3, 3, 6, 7};
    // The extra 16 bytes lie behind what the token admits to and catch a decoder that writes too
    // far.
    std::vector<uint8_t> got(size_t(frameSize) + 16);
    for (int64_t n = 0; n < 8; ++n) {
        // Refilled before each read, so pixels left over from the previous frame cannot pass for
        // the new one.
        std::fill(got.begin(), got.end(), 0xCD);
        SfMemoryToken t = Token(got.data(), uint32_t(frameSize));
        int32_t size = 0;
        ASSERT_EQ(v->ReadFrame(n, nullptr, &t, &fr, &size), SF_S_OK) << n;
        EXPECT_EQ(size, frameSize);
        EXPECT_EQ(fr.frameIndex, n);
        std::vector<uint8_t> want = ReferenceDecode(clip, source[n], type);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << "frame " << n;
        EXPECT_EQ(got[size_t(frameSize)], 0xCD);
    }
    // out of range, and a token one byte short leaves the memory alone
    SfMemoryToken t = Token(got.data(), uint32_t(frameSize));
    EXPECT_EQ(v->ReadFrame(8, nullptr, &t, &fr, nullptr), SF_E_FAIL);
    EXPECT_EQ(v->ReadFrame(-1, nullptr, &t, &fr, nullptr), SF_E_FAIL);
    std::fill(got.begin(), got.end(), 0xCD);
    // The size is checked before decoding starts: after the refusal the whole buffer, guard bytes
    // included, still holds the filler.
    t.dataSize = uint32_t(frameSize - 1);
    EXPECT_EQ(v->ReadFrame(2, nullptr, &t, &fr, nullptr), SF_E_FAIL);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0xCD), std::ptrdiff_t(got.size()));
    EXPECT_EQ(v->Release(), 1u);  // the file keeps its stream object
    // The test's stream reference is already gone, so this also ends the file's own stream object.
    EXPECT_EQ(file->Release(), 0u);
}

// The suite has no prefix and each case is named after its fourcc. A read fourcc of 0 is the plain
// RGB value of a bitmap header, used by the two 8-bit RGB formats.
INSTANTIATE_TEST_SUITE_P(, VegasReadFormats,
                         ::testing::Values(FormatCase{101, "Z8RG", ZEPHLANE_FORMAT_BGRX, true, 0, 1},
                                           FormatCase{102, "Z8RA", ZEPHLANE_FORMAT_BGRA, true, 0, 1},
                                           FormatCase{104, "Z8Y2", ZEPHLANE_FORMAT_UYVY, false, FourCC("UYVY"), 1},
                                           FormatCase{105, "Z8Y0", ZEPHLANE_FORMAT_I420, false, FourCC("I420"), 3},
                                           FormatCase{108, "Z0Y2", 34, false, FourCC("P210"), 2},
                                           FormatCase{109, "Z0RG", 53, true, FourCC("SFDB"), 1}),
                         [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.fourcc); });

// With no stored frame before or after, there is nothing to repeat. The file still opens and its
// stream is still handed out; only the reads fail.
TEST(VegasRead, AllEmptyChunksFailEveryRead) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(32, 16, 101, FourCC("Z8RG"), 3);
    Layout layout;
    layout.empty = {true, true, true};
    std::string path = (dir.path() / "empty.avi").string();
    WriteAvi(path, clip, layout);
    Host host;
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    ISfReadStream* s = nullptr;
    // Kind -1 is accepted as well; this file has a single stream, so it has to be the video one,
    // which the cast below relies on.
    ASSERT_EQ(file->OpenStream(&s, -1, 0, nullptr, nullptr), SF_S_OK);
    auto* v = static_cast<ISfReadVideoStream*>(s);
    std::vector<uint8_t> buf(32 * 16 * 4);
    SfMemoryToken t = Token(buf.data(), uint32_t(buf.size()));
    SfFrameRecord fr{};
    for (int64_t n = 0; n < 3; ++n)
        EXPECT_EQ(v->ReadFrame(n, nullptr, &t, &fr, nullptr), SF_E_FAIL);
    s->Release();
    file->Release();
}

// Asks the file about its streams in the ways the interface offers: counts, summaries, single
// values and whole records. Afterwards it checks what a clone knows, and what is left after
// closing.
TEST(VegasRead, FileDescriptionAndValues) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(64, 32, 105, FourCC("Z8Y0"), 4);
    Layout layout;
    // 2997 / 100 is 29.97, close to but not equal to 30000 / 1001. The checks below want the exact
    // fraction.
    layout.rate = 2997;
    layout.scale = 100;
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {1000, 1000, 1000, 1000}});
    layout.audio.push_back({2, 1, 22050, 4, 0xFFFF, {100}});  // not PCM: left out
    layout.audio.push_back({1, 6, 44100, 24, 0xFFFF, {10, 10}});
    std::string path = (dir.path() / "desc.avi").string();
    WriteAvi(path, clip, layout);
    Host host;
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->IsOpen(), SF_S_OK);
    int32_t count = 0, kinds = 0;
    EXPECT_EQ(file->GetStreamCount(&count), SF_S_OK);
    // Video and two PCM streams. The stream left out takes neither a position nor an ordinal, so
    // the six-channel one is at position 2 as audio ordinal 1.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(file->GetStreamKinds(&kinds), SF_S_OK);
    // Audio (1) and video (2) together.
    EXPECT_EQ(kinds, 3);
    int32_t kind = 0, ordinal = 0, position = 0;
    EXPECT_EQ(file->GetStreamIdentity(2, &kind, &ordinal), SF_S_OK);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ordinal, 1);
    EXPECT_EQ(file->GetStreamIdentity(3, &kind, &ordinal), SF_E_UNEXPECTED);
    // The ordinal comes before the kind here. Audio ordinal 0 is at position 1, behind the video;
    // ordinal 2 does not exist.
    EXPECT_EQ(file->FindStream(0, 1, &position), SF_S_OK);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(file->FindStream(2, 1, &position), SF_E_UNEXPECTED);

    char16_t text[64];
    // A stream position, the summary asked for and the expected answer. A null text marks a row
    // where there is no text to compare.
    struct Summary {
        int32_t position, kind;
        SfResult result;
        const char16_t* text;
    } summaries[] = {
        {0, 1, SF_S_OK, u"Zephlane 8-bit YUV 4:2:0"},
        {0, 2, SF_S_OK, u"64x32x24"},
        {1, 1, SF_S_OK, u"Uncompressed"},
        {1, 2, SF_S_OK, u"48000 Hz, 16 Bit, Stereo"},
        {1, 3, SF_S_OK, u"192000 bytes/second"},
        {2, 2, SF_S_OK, u"44100 Hz, 24 Bit, 6 channels"},
        {0, 4, SF_S_FALSE, nullptr},
    };
    for (const Summary& s : summaries) {
        // Emptied first, so that a call which writes nothing cannot pass with the text of the
        // previous row.
        text[0] = 0;
        EXPECT_EQ(file->GetStreamSummary(text, 64, s.position, s.kind), s.result) << s.position << "/" << s.kind;
        if (s.text) {
            EXPECT_EQ(Text(text), s.text);
        }
    }
    EXPECT_EQ(file->GetStreamSummary(text, 64, 3, 1), SF_E_INVALIDARG);
    // cut to the buffer
    EXPECT_EQ(file->GetStreamSummary(text, 6, 1, 1), SF_S_OK);
    // Room for six units holds five characters and the terminator.
    EXPECT_EQ(Text(text), u"Uncom");
    EXPECT_EQ(file->GetFileSummary(text, 64, 1), SF_S_OK);
    EXPECT_EQ(Text(text), u"Zephlane AVI");
    EXPECT_EQ(file->GetFileSummary(text, 64, 3), SF_S_FALSE);

    uint64_t bps = 0, peak = 0;
    EXPECT_EQ(file->GetFileValue(&bps, 8, 1), SF_S_OK);
    EXPECT_EQ(file->GetFileValue(&peak, 8, 5), SF_S_OK);
    // Four bytes are too few for this value. The refused call must also leave bps alone, since the
    // sum below still uses it.
    EXPECT_EQ(file->GetFileValue(&bps, 4, 1), SF_S_FALSE);
    uint64_t video = 0;
    EXPECT_EQ(file->GetStreamValue(&video, 8, 0, 2), SF_S_OK);
    // The 16-bit stereo stream has 48000 * 4 = 192000 bytes a second. The 24-bit six-channel one
    // has 6 * 3 = 18 bytes per sample frame at 44100.
    EXPECT_EQ(bps, video + 192000 + 44100 * 18);
    EXPECT_GE(peak, bps);
    uint32_t fourcc = 0;
    EXPECT_EQ(file->GetStreamValue(&fourcc, 4, 0, 1), SF_S_OK);
    EXPECT_EQ(fourcc, FourCC("Z8Y0"));
    double rate = 0;
    EXPECT_EQ(file->GetStreamValue(&rate, 8, 1, 6), SF_S_OK);
    // The rate stored in the file was 29.97, and the answer has to be 29.97003 to pass: this
    // comparison allows a difference of just a few units in the last place.
    EXPECT_DOUBLE_EQ(rate, 30000.0 / 1001.0);
    EXPECT_EQ(file->GetStreamValue(&rate, 8, 1, 9), SF_S_FALSE);
    int64_t duration = 0;
    EXPECT_EQ(file->GetDuration(&duration), SF_S_OK);
    // In units of 100 ns, cut and not rounded: 4 * 1001 / 30000 is 0.13346667 seconds, which gives
    // 1334666.
    EXPECT_EQ(duration, int64_t(4 / (30000.0 / 1001.0) * 10000000.0));

    SfStreamRecord recs[3] = {};
    EXPECT_EQ(file->GetStreamRecords(recs, 0, 3), SF_S_OK);
    // Three records from position 1 would run past the last stream, and the range is refused as a
    // whole.
    EXPECT_EQ(file->GetStreamRecords(recs, 1, 3), SF_E_UNEXPECTED);
    EXPECT_EQ(recs[0].block.video.size, 64u);
    EXPECT_DOUBLE_EQ(recs[0].block.video.frameRate, 30000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(recs[0].block.video.pixelAspect, 1.0);
    EXPECT_EQ(recs[0].block.video.alpha, 0u);
    EXPECT_NE(recs[0].block.video.colorCode, 0);
    EXPECT_EQ(recs[0].format.bitmap.biCompression, FourCC("I420"));
    EXPECT_EQ(recs[0].format.bitmap.biBitCount, 12);
    // A full-size luma plane of 2048 bytes and two quarter-size chroma planes of 512 make 3072, or
    // 12 bits a pixel.
    EXPECT_EQ(recs[0].format.bitmap.biSizeImage, 64u * 32 * 3 / 2);
    EXPECT_EQ(recs[1].kind, kSfKindAudio);
    // Counted in sample frames, four chunks of 1000, where a video record counts pictures.
    EXPECT_EQ(recs[1].length, 4000);
    EXPECT_EQ(recs[1].block.audioBlock[0], 32u);
    EXPECT_EQ(recs[1].format.audio.sampleType, 17u);
    EXPECT_EQ(recs[2].format.audio.channels, 6);

    // a clone is not open
    ISfReadFile* clone = nullptr;
    EXPECT_EQ(file->Clone(&clone), SF_S_OK);
    // The clone has the source's name but not its open state: no streams and no duration until it
    // is opened for itself.
    EXPECT_EQ(clone->IsOpen(), SF_S_FALSE);
    EXPECT_EQ(clone->GetStreamCount(&count), SF_S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(clone->GetDuration(&duration), SF_E_UNEXPECTED);
    EXPECT_EQ(clone->Open(), SF_S_OK);
    EXPECT_EQ(clone->Release(), 0u);

    ISfReadFileClass* back = nullptr;
    EXPECT_EQ(file->GetReadFileClass(&back), SF_S_OK);
    EXPECT_EQ(back, host.cls);
    // The class came with a reference, and the count checked by the host's destructor would be off
    // without this release.
    back->Release();
    EXPECT_EQ(file->CloseFile(), SF_S_OK);
    EXPECT_EQ(file->IsOpen(), SF_S_FALSE);
    EXPECT_EQ(file->GetStreamCount(&count), SF_S_OK);
    // Closing keeps the description of the streams, so they can still be counted and the same file
    // opened again.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(file->Open(), SF_S_OK);
    EXPECT_EQ(file->Release(), 0u);
}

// Reads ranges that start, end and cross in different places relative to the chunk boundaries, and
// compares each byte delivered with the one written at that offset.
TEST(VegasRead, AudioAcrossChunks) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(16, 16, 101, FourCC("Z8RG"), 2);
    Layout layout;
    // 16-bit stereo: chunks of 1000, 1000, 0, 300 and 700 frames
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {1000, 1000, 0, 300, 700}});
    std::string path = (dir.path() / "audio.avi").string();
    WriteAvi(path, clip, layout);
    Host host;
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    ISfReadStream* s = nullptr;
    ASSERT_EQ(file->OpenStream(&s, int32_t(kSfKindAudio), 0, nullptr, nullptr), SF_S_OK);
    ISfReadAudioStream* a = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_ISfReadAudioStream, reinterpret_cast<void**>(&a)), SF_S_OK);
    s->Release();
    uint64_t total = 0;
    int32_t align = 0;
    EXPECT_EQ(a->GetSampleTotal(&total), SF_S_OK);
    EXPECT_EQ(total, 3000u);
    EXPECT_EQ(a->GetBlockAlign(&align), SF_S_OK);
    EXPECT_EQ(align, 4);
    // Started at -1 because 0 is a right answer for the ordinal and would hide a value that was
    // never written.
    int32_t kind = 0, ordinal = -1, position = -1;
    EXPECT_EQ(a->GetStreamIdentity(&kind, &ordinal, &position), SF_S_OK);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(position, 1);

    // 1999+2 steps over the empty chunk and 2299+2 over the edge between 300 and 700. 2950+100
    // finds only 50 frames and says so with SF_S_FALSE, as do reads from the end or beyond it.
    // Asking for 0 frames is a success.
    struct Case {
        int64_t first, count, frames;
        SfResult result;
    } cases[] = {
        {500, 1500, 1500, SF_S_OK},  {0, 3000, 3000, SF_S_OK},   {1999, 2, 2, SF_S_OK},
        {2000, 300, 300, SF_S_OK},   {2950, 100, 50, SF_S_FALSE}, {3000, 10, 0, SF_S_FALSE},
        {2299, 2, 2, SF_S_OK},       {0, 0, 0, SF_S_OK},          {5000, 1, 0, SF_S_FALSE},
    };
    for (const Case& c : cases) {
        // Eight more bytes than the token states, which leaves a byte to look at behind even a
        // full read.
        std::vector<uint8_t> buf(size_t(c.count) * 4 + 8, 0xEE);
        SfMemoryToken t = Token(buf.data(), uint32_t(c.count * 4));
        int32_t frames = -1;
        EXPECT_EQ(a->ReadSamples(c.first, &t, int32_t(c.count), &frames), c.result) << c.first << "+" << c.count;
        EXPECT_EQ(frames, c.frames) << c.first << "+" << c.count;
        for (int64_t i = 0; i < c.frames * 4; ++i)
            ASSERT_EQ(buf[size_t(i)], AudioByte(uint64_t(c.first * 4 + i))) << c.first << " byte " << i;
        // The byte behind the last one delivered is untouched. After 2950+100 that is byte 200,
        // still inside the token, so a short read does not fill up the rest.
        EXPECT_EQ(buf[size_t(c.frames * 4)], c.frames == c.count ? 0xEE : 0xEE);
    }
    // a token smaller than the count reads nothing
    std::vector<uint8_t> small(400, 0xEE);
    // 100 sample frames need 400 bytes, one more than stated. The read is not shortened to 99
    // frames; it delivers none.
    SfMemoryToken t = Token(small.data(), 399);
    int32_t frames = -1;
    EXPECT_EQ(a->ReadSamples(0, &t, 100, &frames), SF_S_FALSE);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0xEE), 400);
    // The count is the only way to tell how much arrived, so a null pointer for it is refused.
    EXPECT_EQ(a->ReadSamples(0, &t, 10, nullptr), SF_E_INVALIDARG);

    SfStreamRecord rec{};
    EXPECT_EQ(a->GetDecodedRecord(&rec), SF_S_OK);
    EXPECT_EQ(a->CheckFormat(&rec), SF_S_OK);
    // The record the stream gave was accepted a moment ago, so the refusal comes from the sample
    // rate alone.
    rec.format.audio.sampleRate = 44100;
    EXPECT_EQ(a->CheckFormat(&rec), SF_S_FALSE);
    EXPECT_EQ(a->CheckFormat(nullptr), SF_E_INVALIDARG);
    EXPECT_EQ(a->Slot15(), SF_E_NOTIMPL);
    a->Release();
    file->Release();
}

// An index entry whose chunk would run 2 GiB past the end of a small file:
// the frame or the audio chunk is refused, the others still read, and no
// read allocates more than the file could hold.
TEST(VegasRead, IndexEntriesPastTheEndAreRefused) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(16, 16, 101, FourCC("Z8RG"), 3);
    Layout layout;
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {1000, 1000, 1000}});
    const std::string base = (dir.path() / "base.avi").string();
    WriteAvi(base, clip, layout);
    // Kept unpatched in memory; each case damages its own copy, so the cases do not add up.
    const std::vector<uint8_t> original = zltest::LoadFile(base);
    for (const zltest::PastTheEndCase& c : zltest::kPastTheEndCases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> bytes = original;
        ASSERT_TRUE(zltest::RunPastTheEnd(bytes, c));
        const std::string path = (dir.path() / (std::string(c.id) + ".avi")).string();
        ASSERT_TRUE(zltest::SaveFile(path, bytes));
        Host host;
        ISfReadFile* file = host.open(path);
        ASSERT_NE(file, nullptr);
        const bool video = c.video;
        ISfReadStream* s = nullptr;
        ASSERT_EQ(file->OpenStream(&s, int32_t(video ? kSfKindVideo : kSfKindAudio), 0, nullptr, nullptr), SF_S_OK);
        // 4096 bytes, enough for a frame of 1024 or for 1000 sample frames of 4 bytes. A refusal
        // therefore cannot come from the token being too small.
        std::vector<uint8_t> buf(16 * 16 * 4 * 4, 0xEE);
        SfMemoryToken t = Token(buf.data(), uint32_t(buf.size()));
        // Reset after opening, so that the figure covers the reads alone.
        zltest::ResetLargestAllocation();
        if (video) {
            auto* v = static_cast<ISfReadVideoStream*>(s);
            SfFrameRecord fr{};
            // Just the damaged entry fails. It is not treated like an empty chunk, which would
            // show a neighbouring frame, and the frames after it are not affected.
            for (int64_t n = 0; n < 3; ++n)
                EXPECT_EQ(v->ReadFrame(n, nullptr, &t, &fr, nullptr), n == int64_t(c.entry) ? SF_E_FAIL : SF_S_OK)
                    << n;
        } else {
            auto* a = static_cast<ISfReadAudioStream*>(s);
            int32_t frames = -1;
            // from inside the damaged first chunk: nothing is read, not the bytes behind it
            EXPECT_EQ(a->ReadSamples(500, &t, 1000, &frames), SF_S_FALSE);
            EXPECT_EQ(frames, 0);
            EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xEE), std::ptrdiff_t(buf.size()));
        }
        // A buffer sized from the damaged entry would be about 2 GiB, far above the size of the
        // file.
        EXPECT_LT(zltest::LargestAllocation(), bytes.size());
        s->Release();
        file->Release();
    }
}

// Writes a small 16 by 16 clip and returns its path. An existing name is written again, which the
// reopening test uses to change a file behind an open object. The fourcc must be four characters
// long, as it is cast to a five-character array.
std::string Write(const std::filesystem::path& dir, const std::string& name, const Layout& layout, int frames = 2,
                  int32_t format = 101, const char* fourcc = "Z8RG") {
    Clip clip = MakeClip(16, 16, format, FourCC(*reinterpret_cast<const char(*)[5]>(fourcc)), frames);
    std::string path = (dir / name).string();
    WriteAvi(path, clip, layout);
    return path;
}

// Tells apart the ways a file can be turned down: the probe gives one plain failure, while opening
// separates a file that cannot be opened from one that can but holds nothing usable.
TEST(VegasRead, RefusedFiles) {
    zltest::TempFolder dir;
    Host host;
    // MJPG video: probed E_FAIL, opened 0x8004E00B
    Layout mjpg;
    mjpg.videoFourcc = FourCC("MJPG");
    std::string mjpgPath = (dir.path() / "mjpg.avi").string();
    {
        Clip clip = MakeClip(16, 16, 101, FourCC("MJPG"), 1);
        clip.header.clear();  // no codec header behind the bitmap header
        WriteAvi(mjpgPath, clip, mjpg);
    }
    EXPECT_EQ(host.cls->ProbeFileName(vegas::Utf8ToUtf16(mjpgPath).c_str()), SF_E_FAIL);
    // The container is sound and opens; it is the video format that cannot be used, hence
    // SF_E_INPUT_USE.
    EXPECT_EQ(host.open(mjpgPath, SF_E_INPUT_USE), nullptr);

    // a missing file
    std::string missing = (dir.path() / "missing.avi").string();
    EXPECT_EQ(host.cls->ProbeFileName(vegas::Utf8ToUtf16(missing).c_str()), SF_E_FAIL);
    EXPECT_EQ(host.open(missing, SF_E_INPUT_OPEN), nullptr);

    // not an AVI
    std::string text = (dir.path() / "text.avi").string();
    // Has the RIFF mark but WAVE as its form type, so checking the first four bytes would not be
    // enough. The temporary stream closes at the end of the statement, so the text is on disk
    // before the probe.
    std::ofstream(text) << "RIFF....WAVEfmt nothing to see";
    EXPECT_EQ(host.cls->ProbeFileName(vegas::Utf8ToUtf16(text).c_str()), SF_E_FAIL);
    EXPECT_EQ(host.open(text, SF_E_INPUT_USE), nullptr);

    // ours: the probe reads the first bytes of the file itself
    Layout plain;
    std::string good = Write(dir.path(), "good.avi", plain);
    EXPECT_EQ(host.cls->ProbeFileName(vegas::Utf8ToUtf16(good).c_str()), SF_S_OK);
#ifndef _WIN32
    // Off Windows the host's file handle is a descriptor carried in a pointer.
    int fd = ::open(good.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    uint8_t first[12];
    ASSERT_EQ(::read(fd, first, 12), 12);
    ::lseek(fd, 5, SEEK_SET);
    // The position was moved to 5 beforehand, so a probe that rewinds or reads through the host's
    // position would be noticed.
    EXPECT_EQ(host.cls->ProbeOpenFile(reinterpret_cast<void*>(intptr_t(fd)), first, 12), SF_S_OK);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);  // the host's position stays
    // The RIFF mark, size and form type take 12 bytes; with 11 the form type is incomplete.
    EXPECT_EQ(host.cls->ProbeOpenFile(reinterpret_cast<void*>(intptr_t(fd)), first, 11), SF_E_FAIL);
    ::close(fd);
#endif

    // an audio stream with block align 0 is left out
    Layout zero;
    // The fifth value is the block align, and with 0 the bytes could not be divided into sample
    // frames. The next stream differs in that value alone.
    zero.audio.push_back({1, 2, 48000, 16, 0, {100, 100}});
    zero.audio.push_back({1, 2, 48000, 16, 0xFFFF, {100, 100}});
    ISfReadFile* file = host.open(Write(dir.path(), "zero.avi", zero));
    ASSERT_NE(file, nullptr);
    int32_t count = 0;
    file->GetStreamCount(&count);
    // The video and the second audio stream.
    EXPECT_EQ(count, 2);
    file->Release();
}

// A video stream without frames is still a valid stream: it opens, reports 0 frames and refuses
// the read of frame 0.
TEST(VegasRead, ZeroFrameVideo) {
    zltest::TempFolder dir;
    Host host;
    Layout layout;
    ISfReadFile* file = host.open(Write(dir.path(), "none.avi", layout, 0));
    ASSERT_NE(file, nullptr);
    // Starts at 1 so that the 0 checked below must have been written. With no frames there is no
    // duration to divide by, and the rate has to come out as 0.
    uint64_t bps = 1;
    EXPECT_EQ(file->GetFileValue(&bps, 8, 1), SF_S_OK);
    EXPECT_EQ(bps, 0u);
    ISfReadStream* s = nullptr;
    ASSERT_EQ(file->OpenStream(&s, 2, 0, nullptr, nullptr), SF_S_OK);
    auto* v = static_cast<ISfReadVideoStream*>(s);
    uint64_t frames = 9;
    EXPECT_EQ(v->GetFrameTotal(&frames), SF_S_OK);
    EXPECT_EQ(frames, 0u);
    std::vector<uint8_t> buf(16 * 16 * 4);
    SfMemoryToken t = Token(buf.data(), uint32_t(buf.size()));
    SfFrameRecord fr{};
    EXPECT_EQ(v->ReadFrame(0, nullptr, &t, &fr, nullptr), SF_E_FAIL);
    s->Release();
    file->Release();
}

// A closed file may be replaced on disk and opened again, as long as its streams are laid out as
// before. If they are not, the open fails and the streams handed out earlier are cut off.
TEST(VegasRead, ReopenMustMatch) {
    zltest::TempFolder dir;
    Host host;
    Layout one;
    one.audio.push_back({1, 2, 48000, 16, 0xFFFF, {100, 100}});
    std::string path = Write(dir.path(), "re.avi", one);
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    ISfReadStream* s = nullptr;
    ASSERT_EQ(file->OpenStream(&s, 2, 0, nullptr, nullptr), SF_S_OK);
    file->CloseFile();
    // the same layout again: the open stream object reads the new file
    Write(dir.path(), "re.avi", one, 3);
    EXPECT_EQ(file->Open(), SF_S_OK);
    uint64_t frames = 0;
    // The stream object from before the close, not a new one: it has to have been tied to the
    // newly opened file.
    static_cast<ISfReadVideoStream*>(s)->GetFrameTotal(&frames);
    EXPECT_EQ(frames, 3u);
    // an extra audio stream
    file->CloseFile();
    Layout two = one;
    two.audio.push_back({1, 1, 48000, 16, 0xFFFF, {50}});
    Write(dir.path(), "re.avi", two);
    // Unlike CloseFile, which keeps the stream count, a failed reopening clears the list. The
    // count below is therefore 0.
    EXPECT_EQ(file->Open(), SF_E_INPUT_USE);
    EXPECT_EQ(file->IsOpen(), SF_S_FALSE);
    int32_t count = 9;
    file->GetStreamCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s->Release(), 0u);  // the file dropped its stream objects
    file->Release();
}

// The name has a letter outside ASCII and a character outside the 16-bit range, which takes two
// units in UTF-16 and four bytes in UTF-8. A conversion unit by unit would break it.
TEST(VegasRead, NamesRoundTripAsUtf16) {
    zltest::TempFolder dir;
    Host host;
    const std::u16string leaf = u"cl\u00e9p \U0001F600.avi";
    Layout layout;
    std::string path = Write(dir.path(), vegas::Utf16ToUtf8(leaf), layout);
    std::u16string name = vegas::Utf8ToUtf16(path);
    ISfReadFile* file = nullptr;
    ASSERT_EQ(host.cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1), SF_S_OK);
    // One unit more than the name, for the terminator.
    std::vector<char16_t> buf(name.size() + 1);
    // Without room for the terminator the call fails, where a summary text would be cut.
    EXPECT_EQ(file->GetFileName(buf.data(), int32_t(name.size())), SF_E_FAIL);
    EXPECT_EQ(file->GetFileName(buf.data(), int32_t(buf.size())), SF_S_OK);
    EXPECT_EQ(std::u16string(buf.data()), name);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(vegas::Utf16ToUtf8(name))));
    file->Release();
    EXPECT_EQ(vegas::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(vegas::Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

} // namespace

namespace {

// the host may call one stream from several threads: its lock serialises them
TEST(VegasReadThreads, OneStreamManyThreads) {
    // Four threads share one video and one audio stream. Each reads the frames in a different
    // rotation and samples from shifting places, so calls for different data meet in the same
    // object.
    zltest::TempFolder dir;
    Clip clip = MakeClip(64, 32, 103, FourCC("Z8Y4"), 6);
    Layout layout;
    layout.empty = {false, false, true, false, false, false};
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {700, 700, 700}});
    std::string path = (dir.path() / "threads.avi").string();
    WriteAvi(path, clip, layout);
    Host host;
    ISfReadFile* file = host.open(path);
    ASSERT_NE(file, nullptr);
    ISfReadStream* vs = nullptr;
    ISfReadStream* as = nullptr;
    ASSERT_EQ(file->OpenStream(&vs, 2, 0, nullptr, nullptr), SF_S_OK);
    ASSERT_EQ(file->OpenStream(&as, 1, 0, nullptr, nullptr), SF_S_OK);
    auto* v = static_cast<ISfReadVideoStream*>(vs);
    auto* a = static_cast<ISfReadAudioStream*>(as);
    int32_t frameSize = 0;
    v->GetFrameSize(&frameSize);
    ZephlaneFrameTypeEx type = DecodeType(clip, ZEPHLANE_FORMAT_BGRX, true);
    std::vector<std::vector<uint8_t>> want;
    // Frame 2 is empty and shows frame 1 again, whichever frame another thread read just before. A
    // stream that repeated its last decoded picture would fail here.
    const size_t source[6] = {0, 1, 1, 3, 4, 5};
    // Decoded before the threads start; after that the pictures are only read and need no lock.
    for (size_t n = 0; n < 6; ++n)
        want.push_back(ReferenceDecode(clip, source[n], type));
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Buffers are per thread, so a wrong byte can come from the stream but not from
            // another thread's read.
            std::vector<uint8_t> got(static_cast<size_t>(frameSize));
            std::vector<uint8_t> pcm(400 * 4);
            for (int round = 0; round < 5; ++round)
                for (int64_t n = 0; n < 6; ++n) {
                    SfMemoryToken tk = Token(got.data(), uint32_t(got.size()));
                    SfFrameRecord fr{};
                    // Shifted by the thread's number: when n is 0 the threads ask for frames 0, 1,
                    // 2 and 3.
                    if (v->ReadFrame((n + t) % 6, nullptr, &tk, &fr, nullptr) != SF_S_OK ||
                        got != want[size_t((n + t) % 6)])
                        ++bad;
                    SfMemoryToken ta = Token(pcm.data(), uint32_t(pcm.size()));
                    int32_t read = 0;
                    // Stays clear of the end: the highest start is 5 * 300 + 3 * 17 = 1551, and
                    // 400 more is 1951 of 2100 sample frames. A short read is therefore an error.
                    int64_t first = (n * 300 + t * 17) % 1700;
                    if (a->ReadSamples(first, &ta, 400, &read) != SF_S_OK || read != 400)
                        ++bad;
                    for (size_t i = 0; i < pcm.size(); ++i)
                        if (pcm[i] != AudioByte(uint64_t(first) * 4 + i)) {
                            ++bad;
                            // One wrong read counts once, however many of its bytes differ.
                            break;
                        }
                }
        });
    // The streams are in use until the last thread has ended, so joining comes before the
    // releases.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    vs->Release();
    as->Release();
    file->Release();
}

} // namespace
