// libFuzzer target: a file opened through the read-file class as the host
// would, every stream opened, frames and samples read at a few places.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "PluginServer.h"
#include "ReadFile.h"
#include "VegasMedia.h"
#include "VegasPlatform.h"

namespace {

// The class object is made once, in the initialiser of the static, and kept for the life of the
// process, so an input pays only for its own file. The one out pointer holds the factory first and
// then the class object, which is why the factory is kept in f until it is released.
ISfReadFileClass* ReadClass() {
    static ISfReadFileClass* cls = [] {
        void* out = nullptr;
        vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &out);
        auto* f = static_cast<SfClassFactory*>(out);
        f->CreateInstance(nullptr, IID_ISfReadFileClass, &out);
        f->Release();
        return static_cast<ISfReadFileClass*>(out);
    }();
    return cls;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // file; within one process every input reuses the same name.
    static const std::string path = "/tmp/zl_vegas_fuzz_" + std::to_string(getpid()) + ".avi";
    static const std::u16string name = vegas::Utf8ToUtf16(path);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ISfReadFileClass* cls = ReadClass();
    // The answer is not used: the probe runs for its own parsing, and the open below is tried
    // whatever it says.
    cls->ProbeFileName(name.c_str());
    ISfReadFile* file = nullptr;
    if (cls->CreateReaderForFile(&file, nullptr, nullptr, name.c_str(), 1) != SF_S_OK)
        return 0;
    int32_t count = 0;
    file->GetStreamCount(&count);
    char16_t text[64];
    for (int32_t p = 0; p < count; ++p) {
        for (int32_t kind = 1; kind <= 3; ++kind)
            file->GetStreamSummary(text, 64, p, kind);
        ISfReadStream* s = nullptr;
        SfStreamRecord record{};
        if (file->OpenStream(&s, -1, p, nullptr, &record) != SF_S_OK)
            continue;
        // The kind in the record decides which interface the stream pointer is cast to.
        if (record.kind == kSfKindVideo) {
            auto* v = static_cast<ISfReadVideoStream*>(s);
            int32_t frameSize = 0;
            uint64_t frames = 0;
            v->GetFrameSize(&frameSize);
            v->GetFrameTotal(&frames);
            // frames of at most 1 MiB are read: a header that declares a
            // larger one is still opened and described, but no input decodes
            // a picture that takes seconds
            if (frameSize > 0 && frameSize <= (1 << 20)) {
                std::vector<uint8_t> buffer(static_cast<size_t>(frameSize));
                SfMemoryToken t = vegastest::Token(buffer.data(), uint32_t(buffer.size()));
                // First, second, last and one past the last. With 0 frames the list is 0, 1, -1,
                // 0, so a negative index is asked for too.
                for (int64_t n : {int64_t(0), int64_t(1), int64_t(frames) - 1, int64_t(frames)}) {
                    SfFrameRecord fr{};
                    v->ReadFrame(n, nullptr, &t, &fr, nullptr);
                }
            }
        } else {
            auto* a = static_cast<ISfReadAudioStream*>(s);
            int32_t align = 0;
            uint64_t total = 0;
            a->GetBlockAlign(&align);
            a->GetSampleTotal(&total);
            if (align > 0) {
                // Room for 256 blocks, the count each read asks for: an align of 4 gives 1024
                // bytes.
                std::vector<uint8_t> buffer(size_t(align) * 256);
                SfMemoryToken t = vegastest::Token(buffer.data(), uint32_t(buffer.size()));
                int32_t read = 0;
                // Start, middle and 10 before the end, where a request for 256 runs past it. A
                // total of 4 gives 0, 2 and -6.
                for (int64_t first : {int64_t(0), int64_t(total / 2), int64_t(total) - 10})
                    a->ReadSamples(first, &t, 256, &read);
            }
        }
        s->Release();
    }
    file->Release();
    return 0;
}
