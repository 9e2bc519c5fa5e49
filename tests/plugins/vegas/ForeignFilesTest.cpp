// AVI files written by another of our writers (the Resolve plug-in, driven
// by its fake host) read through the read-file class, every frame against
// the core's decode of its chunk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "AviReader.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "VegasFormats.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

namespace {

using namespace vegastest;

// Reads each .avi file twice and compares the results: an index walk collects the raw chunks, then
// the plug-in's interfaces deliver frames and samples. The first video stream with entries fills
// clip and the first audio stream with bytes fills audio. Without ZL_VEGAS_RESOLVE_DIR there is
// nothing to read, so the test skips instead of failing.
TEST(VegasForeignFiles, ResolveRenders) {
    const char* dir = std::getenv("ZL_VEGAS_RESOLVE_DIR");
    if (!dir)
        GTEST_SKIP() << "run by the vegas.resolve_files test";
    void* out = nullptr;
    vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out);
    auto* f = static_cast<SfClassFactory*>(out);
    // The factory is released as soon as the class object exists; cls then holds the one reference
    // given back at the end.
    f->CreateInstance(nullptr, IID_ISfReadFileClass, &out);
    f->Release();
    auto* cls = static_cast<ISfReadFileClass*>(out);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".avi")
            continue;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        // the chunks as an independent walk finds them
        fileio::NativeFile file;
        ASSERT_TRUE(file.open(path, fileio::kOpenRead));
        AviReader reader;
        ASSERT_TRUE(reader.parse(file, false)) << reader.messages();
        Clip clip;
        std::vector<uint8_t> audio;
        for (const auto& s : reader.streams()) {
            const auto& index = vegas::FrameIndex(*s);
            // One vector per index entry, in index order. An entry of size 0 still adds an empty
            // vector, so a position in chunks stays equal to the frame number.
            std::vector<std::vector<uint8_t>> chunks;
            for (const AviFrameEntry& e : index) {
                std::vector<uint8_t> data(e.size);
                file.seek(e.position);
                file.read(data.data(), e.size);
                chunks.push_back(std::move(data));
            }
            if (s->header.fccType == FourCC("vids") && clip.frames.empty()) {
                clip.header = s->formatExtra();
                AviBitmapInfoHeader bmi{};
                // A format block shorter than the 40 bytes of a bitmap header is copied as far as
                // it goes, and the fields behind it stay zero from the initialiser.
                std::memcpy(&bmi, s->format.data(), std::min<size_t>(40, s->format.size()));
                clip.width = bmi.biWidth;
                clip.height = bmi.biHeight;
                clip.fourcc = bmi.biCompression;
                clip.frames = std::move(chunks);
            } else if (s->header.fccType == FourCC("auds") && audio.empty()) {
                for (const auto& c : chunks)
                    audio.insert(audio.end(), c.begin(), c.end());
            }
        }
        // The plug-in opens the same path for itself below, so this handle is given up first.
        file.close();
        const vegas::CodecInfo* codec = nullptr;
        // The lookup throws for an unknown fourcc. Such a file is passed over without being
        // counted, and codec is non-null from here on.
        try {
            codec = &vegas::CodecInfos.Lookup_by_fcc(clip.fourcc);
        } catch (const std::exception&) {
            continue;  // a format this plug-in does not read
        }
        const vegas::FormatInfo& format = vegas::FormatInfos.Lookup_by_zepType(codec->readFormat);

        std::u16string name = vegas::Utf8ToUtf16(path);
        EXPECT_EQ(cls->ProbeFileName(name.c_str()), SF_S_OK);
        ISfReadFile* rf = nullptr;
        ASSERT_EQ(cls->CreateReaderForFile(&rf, nullptr, nullptr, name.c_str(), 1), SF_S_OK);
        ISfReadStream* s = nullptr;
        ASSERT_EQ(rf->OpenStream(&s, 2, 0, nullptr, nullptr), SF_S_OK);
        auto* v = static_cast<ISfReadVideoStream*>(s);
        uint64_t frames = 0;
        v->GetFrameTotal(&frames);
        EXPECT_EQ(frames, clip.frames.size());
        int32_t frameSize = 0;
        v->GetFrameSize(&frameSize);
        std::vector<uint8_t> got(static_cast<size_t>(frameSize));
        // The reference decode has to produce the plug-in's own layout: same size, same pixel
        // format, and flipped unless the format is flagged top-down. Otherwise equal pictures
        // would differ byte for byte.
        ZephlaneFrameTypeEx type{clip.width, clip.height, ZEPHLANE_FORMAT_EXTENDED, 1, format.id,
                                 (format.flags & vegas::kFormatTopDown) ? 0u : ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};
        // Number of the latest chunk that holds data, since an empty chunk repeats the picture
        // before it. With chunk sizes 10, 0, 12, frames 0 and 1 are checked against chunk 0 and
        // frame 2 against chunk 2.
        size_t stored = 0;
        for (uint64_t n = 0; n < frames; ++n) {
            if (!clip.frames[n].empty())
                stored = n;
            SfMemoryToken t = Token(got.data(), uint32_t(got.size()));
            SfFrameRecord fr{};
            ASSERT_EQ(v->ReadFrame(int64_t(n), nullptr, &t, &fr, nullptr), SF_S_OK) << n;
            EXPECT_TRUE(got == ReferenceDecode(clip, stored, type)) << "frame " << n;
        }
        s->Release();
        if (!audio.empty()) {
            ASSERT_EQ(rf->OpenStream(&s, 1, 0, nullptr, nullptr), SF_S_OK);
            auto* a = static_cast<ISfReadAudioStream*>(s);
            int32_t align = 0;
            a->GetBlockAlign(&align);
            ASSERT_GT(align, 0);
            std::vector<uint8_t> pcm(audio.size());
            SfMemoryToken t = Token(pcm.data(), uint32_t(pcm.size()));
            int32_t read = 0;
            // The count is in blocks, not bytes: 4000 bytes at a block align of 4 are asked for as
            // 1000.
            EXPECT_EQ(a->ReadSamples(0, &t, int32_t(audio.size() / size_t(align)), &read), SF_S_OK);
            EXPECT_TRUE(pcm == audio);
            s->Release();
        }
        rf->Release();
        ++files;
    }
    // Without this, a folder with no readable file would pass having compared nothing.
    EXPECT_GT(files, 0);
    cls->Release();
}

} // namespace
