// Objects released in any order, as COM allows: what is still held answers
// for the objects it came from, or says they are gone, and nothing reaches
// freed memory (the sanitizer builds see to that).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../common/TempFolder.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "RenderFile.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

namespace {

using namespace vegastest;

// Makes an object through the class factory, and the caller owns the one reference returned. The
// id must be that of T, because the void pointer is cast without a check. Failures are reported
// with EXPECT, since ASSERT cannot be used in a function that returns a value.
template <typename T>
T* Create(const SfGuid& iid) {
    void* out = nullptr;
    EXPECT_EQ(vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out), SF_S_OK);
    auto* f = static_cast<SfClassFactory*>(out);
    EXPECT_EQ(f->CreateInstance(nullptr, iid, &out), SF_S_OK);
    // The created object does not need the factory any more. Its reference is dropped here so that
    // the counts checked by the tests belong to the object alone.
    f->Release();
    return static_cast<T*>(out);
}

// The values index kNames and held, and their ascending order is the first permutation tried, so
// the enum and the name table have to change together.
enum Object { kClass, kFile, kVideo, kAudio };
const char* const kNames[] = {"class", "file", "video", "audio"};

// Label for one permutation in the failure trace, such as "file, class, audio, video".
std::string OrderText(const std::vector<Object>& order) {
    std::string s;
    for (Object o : order)
        s += std::string(s.empty() ? "" : ", ") + kNames[o];
    return s;
}

// The read side: every order of releasing the class, the file and its two
// streams, with the objects still held asked after each release.
TEST(VegasLifetime, ReaderStreamsAndClassInEveryOrder) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(32, 16, 101, FourCC("Z8RG"), 2);
    Layout layout;
    // Two chunks of 500 sample frames, so that the probe's read of 100 from frame 450 runs over
    // the chunk boundary at 500.
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {500, 500}});
    std::string path = (dir.path() / "life.avi").string();
    WriteAvi(path, clip, layout);
    std::u16string name = vegas::Utf8ToUtf16(path);

    // Has to start in ascending order: next_permutation stops after the last arrangement, so only
    // from the first one are all 24 visited.
    std::vector<Object> order = {kClass, kFile, kVideo, kAudio};
    do {
        SCOPED_TRACE(OrderText(order));
        auto* cls = Create<ISfReadFileClass>(IID_ISfReadFileClass);
        ISfReadFile* file = nullptr;
        ASSERT_EQ(cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1), SF_S_OK);
        ISfReadStream* vs = nullptr;
        ISfReadStream* as = nullptr;
        ASSERT_EQ(file->OpenStream(&vs, int32_t(kSfKindVideo), 0, nullptr, nullptr), SF_S_OK);
        ASSERT_EQ(file->OpenStream(&as, int32_t(kSfKindAudio), 0, nullptr, nullptr), SF_S_OK);
        // Plain casts in place of QueryInterface take no further reference, which keeps the counts
        // checked after each release exact. The step through the stream interface leads from the
        // base pointer to the concrete class.
        auto* video = static_cast<vegas::CReadVideoStream*>(static_cast<ISfReadVideoStream*>(vs));
        auto* audio = static_cast<vegas::CReadAudioStream*>(static_cast<ISfReadAudioStream*>(as));
        bool held[4] = {true, true, true, true};

        // Asks each object still held, and only those. References handed out along the way are
        // given back before it returns, so probing does not disturb the counts that follow.
        auto probe = [&](const char* when) {
            SCOPED_TRACE(when);
            if (held[kFile]) {
                ISfReadFileClass* c = nullptr;
                EXPECT_EQ(file->GetReadFileClass(&c), SF_S_OK);
                EXPECT_EQ(c, cls);  // alive while its files are
                if (c) {
                    int32_t kind = 0;
                    EXPECT_EQ(c->GetClassKind(&kind), SF_S_OK);
                    c->Release();
                }
            }
            // Generic because the two streams are different concrete classes with the same
            // questions to answer.
            auto stream = [&](auto* s, Object which) {
                if (!held[which])
                    return;
                SCOPED_TRACE(kNames[which]);
                // Starts as a non-null dummy, so a call that reports success without storing
                // anything fails the comparison with the real pointer.
                ISfReadFile* f = reinterpret_cast<ISfReadFile*>(1);
                ISfReadFileClass* c = reinterpret_cast<ISfReadFileClass*>(1);
                if (held[kFile]) {
                    EXPECT_EQ(s->GetReadFile(&f), SF_S_OK);
                    EXPECT_EQ(f, file);
                    EXPECT_EQ(s->GetReadFileClass(&c), SF_S_OK);
                    // Comparing with cls holds even after the test has released the class, because
                    // the file's own reference keeps that object in place.
                    EXPECT_EQ(c, cls);
                    if (f)
                        f->Release();
                    if (c)
                        c->Release();
                } else {
                    // the file is gone: the stream says so
                    EXPECT_EQ(s->GetReadFile(&f), SF_E_FAIL);
                    // The two questions fail with different codes once the file is gone, and both
                    // are pinned here.
                    EXPECT_EQ(s->GetReadFileClass(&c), SF_E_UNEXPECTED);
                }
                int64_t duration = 0;
                EXPECT_EQ(s->GetDuration(&duration), SF_S_OK);
                EXPECT_GT(duration, 0);
            };
            stream(video, kVideo);
            stream(audio, kAudio);
            // an orphaned stream still reads
            if (held[kVideo]) {
                std::vector<uint8_t> frame(32 * 16 * 4);
                SfMemoryToken t = Token(frame.data(), uint32_t(frame.size()));
                SfFrameRecord fr{};
                EXPECT_EQ(video->ReadFrame(1, nullptr, &t, &fr, nullptr), SF_S_OK);
            }
            if (held[kAudio]) {
                std::vector<uint8_t> pcm(100 * 4);
                SfMemoryToken t = Token(pcm.data(), uint32_t(pcm.size()));
                int32_t got = 0;
                EXPECT_EQ(audio->ReadSamples(450, &t, 100, &got), SF_S_OK);
                EXPECT_EQ(got, 100);
            }
        };

        probe("all held");
        for (Object o : order) {
            // The wanted count stays 0 for the file: its streams do not keep it alive. For the
            // class and the streams it depends on whether the file still exists. Releasing class,
            // file, video, audio gives 1, 0, 0, 0; releasing video first gives 1 for it.
            uint32_t left = 0, want = 0;
            switch (o) {
            case kClass:
                left = cls->Release();
                want = held[kFile] ? 1 : 0;  // the file's reference
                break;
            case kFile:
                left = file->Release();
                break;
            case kVideo:
                left = vs->Release();
                want = held[kFile] ? 1 : 0;  // the file's own
                break;
            case kAudio:
                left = as->Release();
                want = held[kFile] ? 1 : 0;
                break;
            }
            EXPECT_EQ(left, want) << kNames[o] << " released";
            // Cleared after the wanted count was worked out and before the probe, which would
            // otherwise call through a pointer just given up.
            held[o] = false;
            probe((std::string("after the ") + kNames[o]).c_str());
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// The host asks its streams for their file on other threads while it
// releases the file: each answer is the live file or the orphan's.
TEST(VegasReadThreads, StreamsAskForTheirFileWhileItGoes) {
    zltest::TempFolder dir;
    Clip clip = MakeClip(16, 16, 101, FourCC("Z8RG"), 1);
    Layout layout;
    layout.audio.push_back({1, 2, 48000, 16, 0xFFFF, {100}});
    std::string path = (dir.path() / "threads.avi").string();
    WriteAvi(path, clip, layout);
    std::u16string name = vegas::Utf8ToUtf16(path);
    auto* cls = Create<ISfReadFileClass>(IID_ISfReadFileClass);
    // Each round opens a new file on the same class, giving the race 20 chances to come out
    // differently.
    for (int round = 0; round < 20; ++round) {
        ISfReadFile* file = nullptr;
        ASSERT_EQ(cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1), SF_S_OK);
        ISfReadStream* streams[2] = {};
        ASSERT_EQ(file->OpenStream(&streams[0], int32_t(kSfKindVideo), 0, nullptr, nullptr), SF_S_OK);
        ASSERT_EQ(file->OpenStream(&streams[1], int32_t(kSfKindAudio), 0, nullptr, nullptr), SF_S_OK);
        // Threads count what they see, and the checks are made after they have joined.
        std::atomic<int> wrong{0}, orphaned{0};
        std::atomic<bool> started[2] = {false, false};
        std::vector<std::thread> threads;
        for (ISfReadStream* s : streams)
            threads.emplace_back([&, s, k = threads.size()] {
                // The way out is the orphan's answer, so a stream that never noticed its file
                // going would leave the join below waiting.
                for (;;) {
                    ISfReadFile* f = nullptr;
                    SfResult r = s->GetReadFile(&f);
                    // Set after an answer has come back, so the file is not released before both
                    // threads have been inside the call.
                    started[k] = true;
                    if (r == SF_E_FAIL) {
                        ++orphaned;
                        return;
                    }
                    if (r != SF_S_OK || f != file)
                        ++wrong;
                    if (f)
                        f->Release();  // may be the last reference
                }
            });
        while (!started[0] || !started[1])
            std::this_thread::yield();
        // The count returned is not checked: a thread may hold a reference at this moment, and
        // then its own Release is the last.
        file->Release();
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(orphaned.load(), 2);
        // With the file gone, the test's reference is the last one on each stream.
        for (ISfReadStream* s : streams)
            EXPECT_EQ(s->Release(), 0u);
    }
    // Reaches 0 only if none of the files from the 20 rounds still holds the class.
    EXPECT_EQ(cls->Release(), 0u);
}

// The render side: the renderer keeps its class, in both orders of release.
TEST(VegasLifetime, RenderFileAndClassInBothOrders) {
    for (bool classFirst : {true, false}) {
        SCOPED_TRACE(classFirst ? "class first" : "renderer first");
        auto* cls = Create<ISfRenderFileClass>(IID_ISfRenderFileClass);
        ISfRenderFile* file = nullptr;
        ASSERT_EQ(cls->CreateRenderer(&file, u"out.avi", 0, nullptr, nullptr), SF_S_OK);
        // a companion read class made by the render class outlives it too
        ISfReadFileClass* companion = nullptr;
        // The companion takes no reference on the render class: the count below is 1 with the
        // companion alive.
        ASSERT_EQ(cls->CreateCompanionClass(&companion), SF_S_OK);
        if (classFirst) {
            EXPECT_EQ(cls->Release(), 1u);  // the renderer's reference
            // Done twice, so that a reference leaked or dropped too often by the first call would
            // show in the second.
            for (int i = 0; i < 2; ++i) {
                ISfRenderFileClass* back = nullptr;
                ASSERT_EQ(file->GetRenderFileClass(&back), SF_S_OK);
                ASSERT_EQ(back, cls);
                uint32_t count = 0;
                EXPECT_EQ(back->GetTemplateCount(&count), SF_S_OK);
                EXPECT_GT(count, 0u);
                // Two references while back is held, the renderer's and this one, hence 1 after
                // the release.
                EXPECT_EQ(back->Release(), 1u);
            }
            EXPECT_EQ(file->Release(), 0u);
        } else {
            // The renderer gives its class reference back as it goes, which leaves the test's as
            // the last.
            EXPECT_EQ(file->Release(), 0u);
            EXPECT_EQ(cls->Release(), 0u);
        }
        // By now the render class and the renderer are destroyed in either order, so the companion
        // has to answer from its own state.
        int32_t kind = 0;
        EXPECT_EQ(companion->GetClassKind(&kind), SF_S_OK);
        EXPECT_EQ(companion->Release(), 0u);
    }
}

} // namespace
