// Rendering through the render-file class with a host of our own: the file
// is read back through the plug-in's read side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../common/TempFolder.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "RenderFile.h"
#include "RenderHost.h"
#include "RenderTemplates.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

namespace {

using namespace vegastest;

// Takes binary PPM with 8-bit samples only and gives packed RGB rows. The size limits are checked
// before the buffer is sized from them. A comment in the header makes reading a number fail, so
// such a file is refused. After a failure w, h and rgb may already have changed.
bool ReadPpm(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return false;
    // Exactly one whitespace byte ends the header. Skipping more could eat pixels, since 10 and 32
    // are valid sample values too.
    in.get();
    rgb.resize(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // A file that ends early leaves the stream in a failed state, so a partial picture is refused.
    return bool(in);
}

// BGRX frames of natural photographs when the fixture made them, else made up
std::vector<std::vector<uint8_t>> Frames(int32_t width, int32_t height, int count) {
    std::vector<std::vector<uint8_t>> frames;
    const char* dir = std::getenv("ZL_VEGAS_FRAMES");
    std::vector<std::vector<uint8_t>> photos;
    // Ends at the first picture that is missing or smaller than asked for, keeping those already
    // read. Bigger ones are cropped to their top left corner, which is why the source index uses w
    // and the target index uses width.
    for (int k = 0; dir && k < 8; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "/natural-640x360-%02d.ppm", k);
        int32_t w = 0, h = 0;
        std::vector<uint8_t> rgb;
        if (!ReadPpm(std::string(dir) + name, w, h, rgb) || w < width || h < height)
            break;
        std::vector<uint8_t> f(size_t(width) * size_t(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* s = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                uint8_t* d = &f[(size_t(y) * size_t(width) + size_t(x)) * 4];
                // PPM stores red first and the frame wants blue first. The fourth byte is filler.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 0xFF;
            }
        photos.push_back(std::move(f));
    }
    for (int k = 0; k < count; ++k) {
        if (!photos.empty()) {
            // Fewer photographs than frames are reused in turn: with 8 of them, frame 9 is
            // photograph 1.
            frames.push_back(photos[size_t(k) % photos.size()]);
            continue;
        }
        std::vector<uint8_t> f(size_t(width) * size_t(height) * 4);
        // The bytes depend on position and frame number, so a mixed-up frame can be told apart:
        // byte 0 is 0 in frame 0 and 31 in frame 1. Without the i >> 9 part the pattern would
        // repeat every 256 bytes, and the rows of a frame 64 pixels wide would all be alike.
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = (i & 3) == 3 ? 0xFF : uint8_t((i * 7 + size_t(k) * 31) ^ (i >> 9));
        frames.push_back(std::move(f));
    }
    return frames;
}

// One render from class factory to finished file, together with the host objects it uses. Call
// run() once per object: a second call would keep the first template and overwrite the pointer to
// the first file without releasing it. The destructor also serves as a leak check, for renders
// that fail or are cancelled as well.
struct Render {
    ISfRenderFileClass* cls = nullptr;
    FakeVideo video;
    FakeAudio audio;
    FakeProgress progress;
    std::vector<std::string> log;
    SfTemplateRecord* record = nullptr;
    ISfRenderFile* file = nullptr;

    Render() {
        void* out = nullptr;
        EXPECT_EQ(vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out), SF_S_OK);
        auto* f = static_cast<SfClassFactory*>(out);
        EXPECT_EQ(f->CreateInstance(nullptr, IID_ISfRenderFileClass, &out), SF_S_OK);
        f->Release();
        cls = static_cast<ISfRenderFileClass*>(out);
        video.log = &log;
        audio.log = &log;
    }
    ~Render() {
        if (file) {
            // The file goes before the counts below are read, because references it still held on
            // the streams would show up there. A result of 0 proves that the test had the last
            // reference.
            EXPECT_EQ(file->Release(), 0u);
        }
        vegas::FreeTaskMem(record);
        EXPECT_EQ(cls->Release(), 0u);
        // By now each borrowed frame must be back and each stream down to the test's own
        // reference.
        EXPECT_EQ(video.outstanding, 0);
        EXPECT_EQ(video.refs.load(), 1u);
        EXPECT_EQ(audio.refs.load(), 1u);
    }
    // template of the list row with that format (the project default aside)
    SfResult run(const std::string& path, uint32_t fourcc, bool withAudio, bool withProgress = true) {
        uint32_t count = 0;
        cls->GetTemplateCount(&count);
        // Begins at 1 to pass over the default in row 0. The first match ends the loop and stays
        // in record until the destructor frees it; rows that do not match are freed at once.
        for (int32_t i = 1; i < int32_t(count) && !record; ++i) {
            SfTemplateRecord* r = nullptr;
            EXPECT_EQ(cls->GetTemplate(&r, i), SF_S_OK);
            if (r->compressedBitmap.biCompression == fourcc)
                record = r;
            else
                vegas::FreeTaskMem(r);
        }
        EXPECT_NE(record, nullptr);
        // EXPECT_NE does not stop the function, so this keeps a null template from reaching
        // CreateRenderer.
        if (!record)
            return SF_E_FAIL;
        SfUnknown* streams[2] = {&video, &audio};
        std::u16string name = vegas::Utf8ToUtf16(path);
        // The array always holds both streams; the count of 1 or 2 decides whether the audio takes
        // part.
        EXPECT_EQ(cls->CreateRenderer(&file, name.c_str(), withAudio ? 2 : 1, streams, record), SF_S_OK);
        int32_t total = 0;
        EXPECT_EQ(file->GetStreamTotal(&total), SF_S_OK);
        // Expected to be 2 even when only the video was handed over.
        EXPECT_EQ(total, 2);
        return file->Render(withProgress ? &progress : nullptr, nullptr, nullptr);
    }
    // Call this only after run() has created the file. The cast relies on the object being the
    // plug-in's own class, as the host interface is not used for the text here.
    std::string error() const { return static_cast<vegas::CRenderFile*>(file)->lastError(); }
};

// Opens a rendered file through the plug-in's read class and releases the file before the class. A
// failed open is only recorded by EXPECT_EQ, so a test must check that file is not null before
// using it.
struct Reader {
    ISfReadFileClass* cls = nullptr;
    ISfReadFile* file = nullptr;
    explicit Reader(const std::string& path) {
        void* out = nullptr;
        vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out);
        auto* f = static_cast<SfClassFactory*>(out);
        f->CreateInstance(nullptr, IID_ISfReadFileClass, &out);
        f->Release();
        cls = static_cast<ISfReadFileClass*>(out);
        std::u16string name = vegas::Utf8ToUtf16(path);
        EXPECT_EQ(cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1), SF_S_OK);
    }
    ~Reader() {
        if (file)
            file->Release();
        cls->Release();
    }
};

TEST(VegasRender, PhotographsAndAudioReadBack) {
    zltest::TempFolder dir;
    // When set, this names the output file, and the render goes there instead of into the
    // temporary folder.
    const char* keep = std::getenv("ZL_VEGAS_RENDER_OUT");
    std::string path = keep ? std::string(keep) : (dir.path() / "render.avi").string();
    Render r;
    r.video.width = 640;
    r.video.height = 360;
    r.video.frameCount = 60;
    r.video.frames = Frames(640, 360, 60);
    // Three seconds of sound for 2.4 seconds of pictures, so the audio does not run out before the
    // video.
    r.audio.total = 48000 * 3;
    ASSERT_EQ(r.run(path, FourCC("Z8RG"), true), SF_S_OK) << r.error();
    EXPECT_EQ(r.progress.total, 60);
    EXPECT_EQ(r.progress.completed, 60);
    // a second of audio ahead, before the frame that needs it
    ASSERT_GE(r.log.size(), 3u);
    EXPECT_EQ(r.log[0], "audio 0 48000");
    EXPECT_EQ(r.log[1], "video 0");
    // The second block starts at one second, and at 25 frames a second the first picture from
    // there on is frame 25. The block must be asked for directly before it.
    auto second = std::find(r.log.begin(), r.log.end(), "audio 48000 48000");
    ASSERT_NE(second, r.log.end());
    EXPECT_EQ(*(second + 1), "video 25");

    Reader back(path);
    ASSERT_NE(back.file, nullptr);
    ISfReadStream* s = nullptr;
    // The 2 opens the video stream; the 1 further down opens the audio.
    ASSERT_EQ(back.file->OpenStream(&s, 2, 0, nullptr, nullptr), SF_S_OK);
    auto* v = static_cast<ISfReadVideoStream*>(s);
    uint64_t frames = 0;
    v->GetFrameTotal(&frames);
    EXPECT_EQ(frames, 60u);
    double rate = 0;
    v->GetFrameRate(&rate);
    EXPECT_DOUBLE_EQ(rate, 25.0);
    std::vector<uint8_t> got(640 * 360 * 4);
    for (int64_t n = 0; n < 60; ++n) {
        SfMemoryToken t = Token(got.data(), uint32_t(got.size()));
        SfFrameRecord fr{};
        ASSERT_EQ(v->ReadFrame(n, nullptr, &t, &fr, nullptr), SF_S_OK);
        const std::vector<uint8_t>& want = r.video.frames[size_t(n)];
        bool same = true;
        // The filler byte of each pixel is left out of the comparison. The loop stops at the first
        // difference, and the assert then reports the frame once.
        for (size_t i = 0; i < got.size() && same; ++i)
            same = (i & 3) == 3 || got[i] == want[i];
        ASSERT_TRUE(same) << "frame " << n;
    }
    s->Release();
    ASSERT_EQ(back.file->OpenStream(&s, 1, 0, nullptr, nullptr), SF_S_OK);
    auto* a = static_cast<ISfReadAudioStream*>(s);
    uint64_t samples = 0;
    a->GetSampleTotal(&samples);
    // The sound must last at least as long as the pictures: 60 frames at 25 a second need 115200
    // samples. More is accepted, as the audio is fetched ahead.
    EXPECT_GE(samples, 48000u * 60 / 25);
    // Two channels of 16 bits take 4 bytes a sample.
    std::vector<uint8_t> pcm(size_t(samples) * 4);
    SfMemoryToken t = Token(pcm.data(), uint32_t(pcm.size()));
    int32_t read = 0;
    EXPECT_EQ(a->ReadSamples(0, &t, int32_t(samples), &read), SF_S_OK);
    // FakeAudio fed in the same function of the byte position, so the sound must come back byte
    // for byte.
    for (size_t i = 0; i < pcm.size(); ++i)
        ASSERT_EQ(pcm[i], AudioByte(i)) << i;
    s->Release();
}

TEST(VegasRender, StreamRates) {
    struct Case {
        double fps;
        uint32_t rate, scale;
    } cases[] = {{29.97, 30000, 1001}, {30000.0 / 1001, 30000, 1001}, {23.976, 24000, 1001}, {25, 25, 1},
                 {59.94, 60000, 1001}, {12.5, 25, 2},                 {14.985, 15000, 1001}, {50, 50, 1}};
    for (const Case& c : cases) {
        uint32_t rate = 0, scale = 0;
        vegas::RenderStreamRate(c.fps, rate, scale);
        EXPECT_EQ(rate, c.rate) << c.fps;
        EXPECT_EQ(scale, c.scale) << c.fps;
    }
}

TEST(VegasRender, RefusedBeforeAnyFileIsMade) {
    zltest::TempFolder dir;
    std::string path = (dir.path() / "refused.avi").string();
    {
        // The inner block destroys the Render before the path is looked at, so a file made as late
        // as its release would be noticed too.
        Render r;
        // An odd width cannot be split into the pixel pairs this format needs (modx 2), while a
        // mody of 1 allows any height. The stored frame is only 16 by 16, so the case relies on
        // the refusal coming before a picture is used.
        r.video.width = 1919;
        r.video.height = 1080;
        r.video.frameCount = 1;
        r.video.frames = Frames(16, 16, 1);
        EXPECT_EQ(r.run(path, FourCC("Z8Y2"), true), SF_E_FRAME_SIZE);
        EXPECT_EQ(r.error(), "Bad size for subsampling: modx: 2, mody: 1");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        // a host frame rate of 0
        Render r;
        r.video.width = 16;
        r.video.height = 16;
        r.video.frameRate = 0;
        r.video.frameCount = 1;
        r.video.frames = Frames(16, 16, 1);
        EXPECT_EQ(r.run(path, FourCC("Z8RG"), false), SF_E_FAIL);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        Render r;
        // Width and height stay 0 here, yet the error expected is the one about the file, whose
        // folder does not exist.
        r.video.frameCount = 1;
        EXPECT_EQ(r.run((dir.path() / "no" / "such" / "folder.avi").string(), FourCC("Z8RG"), false), SF_E_OUTPUT_FILE);
        EXPECT_EQ(r.error(), "file.open() failed");
    }
}

TEST(VegasRender, CancelAndEmptyRendersLeaveReadableFiles) {
    zltest::TempFolder dir;
    std::string cancelled = (dir.path() / "cancel.avi").string();
    {
        // The block ends this Render, and with it the output file object, before the same path is
        // opened for reading.
        Render r;
        r.video.width = 64;
        r.video.height = 32;
        r.video.frameCount = 30;
        r.video.frames = Frames(64, 32, 3);
        r.audio.total = 48000 * 2;
        // Reporting frame 9 brings completed to 10, so the next TestCancel ends the render. Frames
        // 0 to 9 are written by then, which gives the 10 frames read back below.
        r.progress.cancelAt = 10;
        EXPECT_EQ(r.run(cancelled, FourCC("Z8RA"), true), FakeProgress::kCancelled);
        EXPECT_EQ(r.error(), "TestCancel() failed: user canceled");
    }
    {
        Reader back(cancelled);
        ASSERT_NE(back.file, nullptr);
        ISfReadStream* s = nullptr;
        ASSERT_EQ(back.file->OpenStream(&s, 2, 0, nullptr, nullptr), SF_S_OK);
        uint64_t frames = 0;
        static_cast<ISfReadVideoStream*>(s)->GetFrameTotal(&frames);
        EXPECT_EQ(frames, 10u);
        s->Release();
    }
    std::string empty = (dir.path() / "empty.avi").string();
    {
        // With a frameCount of 0 and no stored frames, a single GetRenderFrame call would divide
        // by zero, so the job must not ask for one. This run also passes no progress object, which
        // Render has to accept.
        Render r;
        r.video.width = 64;
        r.video.height = 32;
        r.audio.total = 1000;
        EXPECT_EQ(r.run(empty, FourCC("Z8Y0"), true, false), SF_S_OK) << r.error();
    }
    Reader back(empty);
    ASSERT_NE(back.file, nullptr);
    int32_t count = 0;
    back.file->GetStreamCount(&count);
    EXPECT_EQ(count, 2);
    uint64_t bps = 1;
    back.file->GetFileValue(&bps, 8, 1);
    // 48000 samples of 4 bytes each second make 192000.
    EXPECT_EQ(bps, 192000u);  // the audio's; an empty video has no rate
}

fileio::MemoryFile* memoryOutput = nullptr;
// The opener gets only a file name, so the test passes the limit through this variable. Set it
// before the render opens its output.
uint64_t memoryBudget = 0;

// Stands in for the disk: the name is ignored, and each call makes a fresh file with the whole
// budget, owned by the caller.
std::unique_ptr<fileio::File> OpenMemory(const std::u16string&) {
    auto f = std::make_unique<fileio::MemoryFile>();
    f->open("", fileio::kOpenWrite);
    f->setWriteBudget(memoryBudget);
    memoryOutput = f.get();
    return f;
}

// The sound for 40 frames at 25 a second lasts 1.6 seconds, or 307200 bytes as plain samples,
// which is already more than the largest budget.
TEST(VegasRender, FailingWritesEndTheRender) {
    // a disk that fills up at the header, after a few chunks, and near the end
    for (uint64_t budget : {uint64_t(100), uint64_t(40000), uint64_t(200000)}) {
        memoryBudget = budget;
        // This setting outlives the Render, so it is put back to null at the end of each round;
        // otherwise later renders would still go to memory. EXPECT checks do not leave the loop,
        // so a mismatch does not skip the reset.
        vegas::SetRenderFileOpener(&OpenMemory);
        Render r;
        r.video.width = 64;
        r.video.height = 48;
        r.video.frameCount = 40;
        r.video.frames = Frames(64, 48, 4);
        r.audio.total = 48000 * 2;
        EXPECT_EQ(r.run("memory.avi", FourCC("Z8RG"), true), SF_E_OUTPUT_FILE) << budget;
        // The last frame must not be reported as done when the output could not be written.
        EXPECT_LT(r.progress.completed, 40) << budget;
        vegas::SetRenderFileOpener(nullptr);
    }
}

} // namespace
