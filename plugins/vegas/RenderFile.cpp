/*
 * Turns the read streams attached to a renderer into one AVI file, compressing each video frame
 * and adding audio when an attached stream delivers it. The class object hands out templates and
 * makes renderers; a renderer then collects its name and streams, and Render does the whole job on
 * the calling thread. Streams sit in numbered slots and are found by asking each slot for an
 * interface, so their order matters only when two offer the same one. Inside the render, failures
 * travel as exceptions and become result codes in one place. Stream descriptions must be complete
 * before the AVI header is written, and pending writes must end before the file is finalized.
 */
#include "RenderFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "AviWriter.h"
#include "ChainedWriter.h"
#include "PluginLog.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "RenderTemplates.h"
#include "VegasAudio.h"
#include "VegasFormats.h"
#include "VegasPlatform.h"
#include "ZephlaneCodec.h"

namespace vegas {

// ---------------------------------------------------------------------------
// SfReadStreams

SfReadStreams::~SfReadStreams() { reserve(0); }

// Slots are asked in order and the first SF_S_OK wins; the reference made by QueryInterface passes
// to the caller. With no filled slot the result is SF_E_FAIL, otherwise the answer of the last
// slot asked. A failed search leaves *stream and *position untouched, so callers start from null.
SfResult SfReadStreams::findFirst(void** stream, const SfGuid& iid, uint32_t* position) {
    SfResult last = SF_E_FAIL;
    for (uint32_t i = 0; i < used_; ++i) {
        if (!entries_[i])
            continue;
        void* out = nullptr;
        last = entries_[i]->QueryInterface(iid, &out);
        if (last == SF_S_OK) {
            if (position)
                *position = i;
            *stream = out;
            return SF_S_OK;
        }
    }
    return last;
}

// An empty slot counts as a bad position, so on success the caller has a non-null stream and a
// reference to release.
SfResult SfReadStreams::get(SfUnknown** stream, uint32_t position) {
    if (!stream || position >= used_ || !entries_[position])
        return SF_E_INVALIDARG;
    *stream = entries_[position];
    (*stream)->AddRef();
    return SF_S_OK;
}

// A null stream empties the slot. Setting position 5 in an empty list reserves 6 slots and leaves
// 0 to 4 null, which is why the other methods test every entry.
SfResult SfReadStreams::set(SfUnknown* stream, uint32_t position) {
    if (position >= used_) {
        if (position >= capacity_)
            reserve(position + 1);
        // Raised only after reserve succeeds: if the allocation throws, the list is as it was.
        used_ = position + 1;
    }
    // The new reference is taken before the old one is dropped. When the same object is set again,
    // the reverse order could destroy it between the two calls.
    if (stream)
        stream->AddRef();
    if (entries_[position])
        entries_[position]->Release();
    entries_[position] = stream;
    return SF_S_OK;
}

SfResult SfReadStreams::findFirstOther(void** stream, uint32_t* position) {
    return findFirst(stream, IID_SfReadStreamOther, position);
}

SfResult SfReadStreams::findFirstAudio(ISfReadAudioStream** stream, uint32_t* position) {
    return findFirst(reinterpret_cast<void**>(stream), IID_ISfReadAudioStream, position);
}

SfResult SfReadStreams::GetFirstReadVideoRenderStream(SfVideoRenderStream** stream, uint32_t* position) {
    return findFirst(reinterpret_cast<void**>(stream), IID_SfVideoRenderStream, position);
}

// Counts filled slots only: a single stream set at position 5 gives 1, not 6.
SfResult SfReadStreams::count(int32_t* n) {
    if (!n)
        return SF_E_INVALIDARG;
    int32_t c = 0;
    for (uint32_t i = 0; i < used_; ++i)
        c += entries_[i] != nullptr;
    *n = c;
    return SF_S_OK;
}

// Zero releases every stream and frees the array, which is also how the destructor cleans up.
// Another n sets the exact capacity but never below used_: with 3 slots used, reserve(1) keeps 3.
void SfReadStreams::reserve(uint32_t n) {
    if (n == 0) {
        for (uint32_t i = 0; i < used_; ++i)
            if (entries_[i])
                entries_[i]->Release();
        delete[] entries_;
        entries_ = nullptr;
        used_ = capacity_ = 0;
        return;
    }
    if (n < used_)
        n = used_;
    // The parentheses zero the new slots, so those not yet set read as empty. The pointers then
    // move over with their references, without AddRef or Release.
    auto* fresh = new SfUnknown*[n]();
    for (uint32_t i = 0; i < used_; ++i)
        fresh[i] = entries_[i];
    delete[] entries_;
    entries_ = fresh;
    capacity_ = n;
}

// ---------------------------------------------------------------------------
// CRenderFile

CRenderFile::CRenderFile(CRenderFileClass* owner, SfTemplateRecord* record) : class_(owner), template_(record) {
    if (class_)
        class_->AddRef();
}

CRenderFile::~CRenderFile() {
    if (class_)
        class_->Release();
}

// With no class the call still succeeds and *out is null.
SfResult CRenderFile::GetRenderFileClass(ISfRenderFileClass** out) {
    if (!out)
        return SF_E_INVALIDARG;
    *out = class_;
    if (class_)
        class_->AddRef();
    return SF_S_OK;
}

// A null name is stored as an empty one. The assignment may allocate, and its exception must not
// cross the host interface.
SfResult CRenderFile::SetOutputFileName(const char16_t* name) {
    try {
        name_ = name ? name : u"";
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
    return SF_S_OK;
}

SfResult CRenderFile::GetOutputFileName(char16_t* name, int32_t length) {
    CopyText(name, length, name_);
    return SF_S_OK;
}

// A template from BuildTemplateRecord has value260 = 1, so it gives 2 with audio and 1 without.
SfResult CRenderFile::GetStreamTotal(int32_t* total) {
    if (!total)
        return SF_E_INVALIDARG;
    if (!template_)
        return SF_E_FAIL;
    *total = int32_t(template_->value260 + template_->includeAudio);
    return SF_S_OK;
}

// set() makes the slot array as long as the highest position, so the limit of 65535 also bounds
// the memory one call can ask for.
SfResult CRenderFile::AttachReadStream(SfUnknown* stream, int32_t position) {
    if (position < 0 || position > 0xFFFF)
        return SF_E_INVALIDARG;
    try {
        return streams_.set(stream, uint32_t(position));
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
}

// Progress may be null; the other two arguments are ignored. The failure text goes to the log here
// and stays readable through lastError().
SfResult CRenderFile::Render(SfRenderProgress* progress, void*, void*) {
    SfResult r = render(progress);
    if (r != SF_S_OK)
        PluginLog::instance().print("CRenderFile::Render(): ", lastError_);
    return r;
}

// The one place where exceptions turn into results, so none reaches the host. A failed render
// replaces lastError_, a successful one clears it.
SfResult CRenderFile::render(SfRenderProgress* progress) {
    try {
        RenderToAviFile(progress);
        lastError_.clear();
        return SF_S_OK;
    } catch (const HResultException& e) {
        // This handler has to stand before the one for std::exception, its base class, or the
        // specific result code would be lost and SF_E_FAIL returned.
        lastError_ = e.what();
        return e.result();
    } catch (const fileio::WriteError& e) {
        lastError_ = e.what();
        return SF_E_OUTPUT_FILE;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return SF_E_FAIL;
    } catch (...) {
        lastError_ = "unknown failure";
        return SF_E_FAIL;
    }
}

namespace {

// Owns one reference, filled in through &p by the find calls and released on every way out. A copy
// would release the same reference twice, so it is not to be copied.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p)
            p->Release();
    }
};

// Null tells the render that the file could not be opened, which it reports as SF_E_OUTPUT_FILE.
std::unique_ptr<fileio::File> OpenOutput(const std::u16string& name) {
    auto file = std::make_unique<fileio::NativeFile>();
    if (!file->open(Utf16ToUtf8(name), fileio::kOpenWrite))
        return nullptr;
    return file;
}

RenderFileOpener outputOpener = &OpenOutput;

} // namespace

void SetRenderFileOpener(RenderFileOpener opener) { outputOpener = opener ? opener : &OpenOutput; }

// Rates within 0.005 of an NTSC rate become exact fractions: 29.97 differs from 30000/1001 by
// about 0.00003 and gives that ratio. 24 is 0.024 away from 24000/1001, so it falls through to
// thousandths, 24000/1000, before the reduction. The frame rate must be finite and above 0, which
// RenderToAviFile checks first.
void RenderStreamRate(double f, uint32_t& rate, uint32_t& scale) {
    rate = 0;
    for (uint32_t c : {15000u, 24000u, 30000u, 60000u})
        if (std::fabs(c / 1001.0 - f) < 0.005) {
            rate = c;
            scale = 1001;
            break;
        }
    if (rate == 0) {
        rate = uint32_t(f * 1000 + 0.5);
        scale = 1000;
    }
    ReduceRatio(rate, scale);
}

// Throws on every failure and leaves the cleaning up to destructors: Held drops the streams,
// FrameHold returns the frame and ChainedWriter ends its writes. Locals are destroyed in reverse
// order, so moving a declaration can change what outlives what.
void CRenderFile::RenderToAviFile(SfRenderProgress* progress) {
    if (!template_)
        throw HResultException(SF_E_UNEXPECTED, "m_pTemplate is null");
    Held<SfVideoRenderStream> video;
    SfResult h = streams_.GetFirstReadVideoRenderStream(&video.p, nullptr);
    if (h != SF_S_OK)
        throw HResultException(h, "GetFirstReadVideoRenderStream() failed");
    if (!video.p)
        throw HResultException(SF_E_POINTER, "GetFirstReadVideoRenderStream() failed");
    SfStreamRecord vrec{};
    h = video.p->GetReadVideoFormat(&vrec);
    if (h < 0)
        throw HResultException(h, "GetReadVideoFormat() failed");
    const int32_t width = vrec.format.bitmap.biWidth;
    const int32_t height = vrec.format.bitmap.biHeight;
    const double f = vrec.block.video.frameRate;
    const uint32_t fieldOrder = vrec.block.video.fieldOrder;
    // a rate of 0 would divide below
    if (!(f > 0) || !std::isfinite(f))
        throw HResultException(SF_E_FAIL, "Bad frame rate");

    // Audio is optional: when no stream is found or it cannot describe its format, the render goes
    // on with video alone.
    Held<ISfReadAudioStream> audio;
    SfStreamRecord arec{};
    if (streams_.findFirstAudio(&audio.p, nullptr) != SF_S_OK || !audio.p ||
        audio.p->GetDecodedRecord(&arec) != SF_S_OK) {
        // The reference is dropped here and the pointer cleared, so that Held does not release it
        // again and audioOn becomes false.
        if (audio.p)
            audio.p->Release();
        audio.p = nullptr;
    }
    const SfAudioFormatRecord& af = arec.format.audio;
    const uint32_t sampleRate = af.sampleRate;
    const uint32_t blockAlign = af.blockAlign;
    // The sample rate divides in the loop below, and a block size of 0 would ask for empty reads.
    bool audioOn = audio.p && sampleRate > 0 && blockAlign > 0;

    int64_t frames = 0;
    h = video.p->GetFrameCount(&frames);
    if (h < 0)
        throw HResultException(h, "GetFrameCount() failed");
    // A negative count is treated as an empty video: the loop does not run, but header and end of
    // the file are still written.
    if (frames < 0)
        frames = 0;
    if (progress)
        progress->SetTotal(frames);

    const CodecInfo& codec = CodecInfos.Lookup_by_fcc(template_->compressedBitmap.biCompression);
    // Checked before the output is opened, so a refused frame size leaves an existing file of that
    // name alone. With modx 2, a width of 1921 leaves a remainder of 1 and is refused.
    if (width % codec.modx != 0 || height % codec.mody != 0)
        throw HResultException(SF_E_FRAME_SIZE, JoinText({"Bad size for subsampling: modx: ", std::to_string(codec.modx),
                                                          ", mody: ", std::to_string(codec.mody)}));

    std::unique_ptr<fileio::File> file = outputOpener(name_);
    if (!file)
        throw HResultException(SF_E_OUTPUT_FILE, "file.open() failed");
    AviWriter writer(*file);
    // The last value is the frame time in whole microseconds: 25 frames per second give 40000,
    // 29.97 give 33366 with the fraction cut off. The exact rate goes into the stream header
    // instead.
    writer.setVideoInfo(uint32_t(width), uint32_t(height), uint32_t(1000000.0 / f));
    ZephlaneCodec zc;
    uint64_t vstream = writer.addStream(FourCC("vids"));
    // The same bit of the codec's kind fills video.alpha in the templates; here it helps to choose
    // between input formats that share fourcc and bit count.
    const FormatInfo& input = FormatInfos.Lookup(vrec.format.bitmap.biCompression, vrec.format.bitmap.biBitCount,
                                                 (codec.kind & 1) != 0);
    uint32_t rate = 0, scale = 1;
    RenderStreamRate(f, rate, scale);
    // The input is described with the flip flag unless its format is marked top-down. Field orders
    // 1 and 2 pass through, and any other value becomes 0.
    ZephlaneFrameTypeEx inType{width, height, ZEPHLANE_FORMAT_EXTENDED, 1, input.id,
                               (input.flags & kFormatTopDown) ? 0u : ZEPHLANE_FRAME_FLAG_FLIP, 0, 0,
                               fieldOrder == 1 ? 1 : fieldOrder == 2 ? 2 : 0};
    ZephlaneFrameTypeEx compressed{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, codec.id, 0, 0, 0, 0};
    int32_t maxFrame = 0;
    // Besides the stream header, this yields maxFrame, the size of both frame buffers. compress()
    // is given no buffer size, so it relies on this bound.
    ZephlaneStreamHeader header = zc.compressBegin(reinterpret_cast<const ZephlaneFrameType*>(&inType),
                                                   reinterpret_cast<ZephlaneFrameType*>(&compressed), &maxFrame);
    if (maxFrame <= 0)
        throw std::runtime_error("No frame size");
    writer.stream(vstream).setupVideo(width, height, codec.bitCount, codec.fourcc, rate, scale, uint32_t(maxFrame),
                                      header.data, uint32_t(header.size));
    uint64_t astream = 0;
    // The audio stream has to be added before writeHeader(), even though samples are first read
    // inside the loop.
    if (audioOn) {
        astream = writer.addStream(FourCC("auds"));
        writer.stream(astream).setupAudio(HostSampleTypeToWaveTag(af.sampleType), af.channels, sampleRate,
                                          HostSampleTypeBits(af.sampleType), af.channelMask);
    }
    writer.writeHeader();

    // Two frame buffers take turns, so one frame can be compressed while the one before it is
    // still being written.
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(size_t(maxFrame)), std::vector<uint8_t>(size_t(maxFrame))};
    std::vector<uint8_t> audioBuffer;
    constexpr int kAudioSlot = 2;
    uint64_t audioFrames = 0;
    {
        // joined before the buffers go, whatever happens
        ChainedWriter writes(writer);
        for (int64_t i = 0; i < frames; ++i) {
            // Asked once per frame, before any work on it; a negative answer ends the render by
            // exception.
            if (progress) {
                h = progress->TestCancel();
                if (h < 0)
                    throw HResultException(h, "TestCancel() failed: user canceled");
            }
            if (audioOn) {
                // Audio is read ahead whenever it ends before the current frame does. At 25 frames
                // per second and 48000 Hz, frame 0 ends at 0.04 s and fetches 48000 samples; audio
                // then reaches 1.0 s, and the next read comes with frame 25, which ends at 1.04 s.
                double tv = double(i + 1) / f;
                double ta = double(audioFrames) / sampleRate;
                if (tv > ta) {
                    // At least one second is requested, so audio lands in the file in large blocks
                    // rather than in a small one per frame.
                    uint64_t n = uint64_t(std::max(1.0, tv - ta) * sampleRate);
                    // The previous audio block may still be on its way to the file, and the resize
                    // below could move the memory it is read from.
                    writes.wait(kAudioSlot);
                    uint64_t bytes = n * blockAlign;
                    // The sizes below are 32-bit. As blockAlign is at least 1, this limit also
                    // keeps n within the int32_t passed to ReadSamples.
                    if (bytes > 0x7FFFFFFF)
                        throw std::runtime_error("Audio block too large");
                    if (audioBuffer.size() < bytes)
                        audioBuffer.resize(size_t(bytes));
                    // The token describes audioBuffer as plain memory of this process, so the
                    // stream puts its samples straight into it.
                    SfMemoryToken t{};
                    t.base = uint64_t(uintptr_t(audioBuffer.data()));
                    t.dataSize = t.dataSize2 = uint32_t(bytes);
                    t.kind = kSfTokenProcessMemory;
                    t.processId = CurrentProcessId();
                    int32_t got = 0;
                    SfResult r = audio.p->ReadSamples(int64_t(audioFrames), &t, int32_t(n), &got);
                    // A failed, empty or impossible answer ends the audio but not the render.
                    // Samples written so far stay in the file.
                    if (r < 0 || got <= 0 || uint64_t(got) > n) {
                        audioOn = false;
                    } else {
                        audioFrames += uint64_t(got);
                        // Only the samples received count, so a short read moves audioFrames less
                        // far and the next read continues right behind it.
                        writes.start(kAudioSlot, astream, audioBuffer.data(), uint32_t(got) * blockAlign,
                                     uint32_t(got), false);
                        // A success code other than SF_S_OK still delivers samples: they are
                        // written first, then reading stops.
                        if (r != SF_S_OK)
                            audioOn = false;
                    }
                }
            }
            SfMemoryToken token{};
            uint64_t cookie = 0;
            SfFrameRecord fr{};
            int32_t dataSize = 0;
            // The cookie identifies this frame to the host and must go back to the same stream
            // once, either through hold or through the call after compression.
            h = video.p->GetRenderFrame(i, &token, &cookie, &fr, &dataSize);
            if (h < 0)
                throw HResultException(h, "GetRenderFrame() failed");
            // the host gets its frame back when anything below fails
            struct FrameHold {
                SfVideoRenderStream* stream;
                uint64_t cookie;
                bool held = true;
                ~FrameHold() {
                    if (held)
                        stream->ReleaseRenderFrame(cookie);
                }
            } hold{video.p, cookie};
            int k = int(i % 2);
            // Buffer k was last handed over two frames ago and is about to be overwritten, so its
            // write has to be finished.
            writes.wait(k);
            int32_t size = 0;
            {
                // The inner scope ends the mapping before the frame is released. When compress()
                // throws, the order is the same, since hold was declared earlier and goes later.
                MemoryTokenMap map(token, kSfAccessRead);
                if (!map.data() || map.dataSize() < 0)
                    throw HResultException(SF_E_FAIL, "Frame memory cannot be mapped");
                uint64_t bound = uint64_t(map.dataSize());
                uint64_t o1 = fr.offset1, o2 = fr.offset2;
                // A plane ends where the next higher offset begins, or at the end of the mapping,
                // whatever the order of the planes. With offsets 1500 and 1000 and 2000 bytes
                // mapped, plane 0 has 1000 bytes, plane 1 runs from 1500 to 2000 and plane 2 from
                // 1000 to 1500.
                auto smallestAbove = [&](uint64_t floor) {
                    uint64_t best = 0;
                    for (uint64_t v : {o1, o2, bound})
                        if (v > floor && (best == 0 || v < best))
                            best = v;
                    return best;
                };
                ZephlanePlanes planes{};
                planes.plane[0].data = map.data();
                planes.plane[0].stride = int32_t(fr.stride0);
                planes.plane[0].size = int32_t(smallestAbove(0));
                // Offset 0 means there is no such plane, as in packed formats, and an offset
                // beyond the mapping is left out too. The plane entry then stays zeroed.
                if (o1 != 0 && o1 < bound) {
                    uint64_t end = smallestAbove(o1);
                    planes.plane[1] = {map.data() + o1, int32_t(fr.stride1), int32_t(end ? end - o1 : 0)};
                }
                if (o2 != 0 && o2 < bound) {
                    uint64_t end = smallestAbove(o2);
                    planes.plane[2] = {map.data() + o2, int32_t(fr.stride2), int32_t(end ? end - o2 : 0)};
                }
                size = zc.compress(&planes, buffers[k].data());
            }
            // Cleared before the call, so that a failing release is reported once and not tried
            // again by the destructor.
            hold.held = false;
            h = video.p->ReleaseRenderFrame(cookie);
            if (h < 0)
                throw HResultException(h, "ReleaseRenderFrame() failed");
            // The compressed bytes are in our own buffer, so the host's frame could be returned
            // before this write starts.
            writes.start(k, vstream, buffers[k].data(), uint32_t(size), 1, true);
            if (progress) {
                h = progress->SetCompleted(i);
                if (h < 0)
                    throw HResultException(h, JoinText({"SetCompleted(", std::to_string(i), ") failed"}));
            }
        }
        // Still inside the scope of the writer thread object, so every chunk is in place when
        // finalize() completes the file.
        writes.waitAll();
    }
    writer.finalize();
}

// ---------------------------------------------------------------------------
// CRenderFileClass

CRenderFileClass::CRenderFileClass() : SfFileClass(RenderClassGuid) {}

SfResult CRenderFileClass::CreateCompanionClass(ISfReadFileClass** out) {
    if (!out)
        return SF_E_INVALIDARG;
    try {
        SfResult r = (new CReadFileClass())->QueryInterface(IID_ISfReadFileClass, reinterpret_cast<void**>(out));
        // The new class gets the same host as this one.
        if (r == SF_S_OK)
            (*out)->SetHost(host_);
        return r;
    } catch (...) {
        *out = nullptr;
        return SF_E_OUTOFMEMORY;
    }
}

// Array index i becomes slot i, and a null entry leaves its slot empty. The first failing step
// ends the set-up and its result is returned, with *out still null unless QueryInterface changed
// it.
SfResult CRenderFileClass::CreateRenderer(ISfRenderFile** out, const char16_t* name, int32_t streamCount,
                                          SfUnknown** streams, SfTemplateRecord* record) {
    if (!out)
        return SF_E_INVALIDARG;
    *out = nullptr;
    CRenderFile* r = nullptr;
    try {
        r = new CRenderFile(this, record);
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
    // Keeps the renderer alive during set-up. The Release at the end drops this reference, which
    // leaves the caller with the one from QueryInterface.
    r->AddRef();
    SfResult res = r->SetOutputFileName(name);
    for (int32_t i = 0; res == SF_S_OK && i < streamCount && streams; ++i)
        res = r->AttachReadStream(streams[i], i);
    if (res == SF_S_OK)
        res = r->QueryInterface(IID_ISfRenderFile, reinterpret_cast<void**>(out));
    r->Release();
    return res;
}

// Zero until BuildTemplateList has run, since that fills the list.
SfResult CRenderFileClass::GetTemplateCount(uint32_t* count) {
    if (!count)
        return SF_E_INVALIDARG;
    *count = uint32_t(TemplateList.size());
    return SF_S_OK;
}

// The index counts in TemplateList, which may be shorter than the full table. The record is newly
// allocated for the caller.
SfResult CRenderFileClass::GetTemplate(SfTemplateRecord** out, int32_t index) {
    if (!out || index < 0 || size_t(index) >= TemplateList.size())
        return SF_E_INVALIDARG;
    return vegas::BuildTemplateRecord(out, TemplateList[size_t(index)], index);
}

// Gives the index GetTemplate takes; *index is left alone when no GUID matches.
SfResult CRenderFileClass::FindTemplate(const SfGuid* guid, int32_t* index) {
    if (!guid || !index)
        return SF_E_INVALIDARG;
    for (size_t i = 0; i < TemplateList.size(); ++i)
        if (TemplateList[i].guid == *guid) {
            *index = int32_t(i);
            return SF_S_OK;
        }
    return SF_E_FAIL;
}

SfResult CRenderFileClass::GetProjectTemplate(SfTemplateRecord** out, const SfTemplateRecord* project, int32_t mode) {
    // The vegas:: prefix is needed: the plain name would find this method itself and recurse
    // without end. The same holds for the other forwarding methods here.
    return vegas::GetProjectTemplate(out, project, mode);
}

SfResult CRenderFileClass::FitTemplateToProject(SfTemplateRecord** out, const SfTemplateRecord* source,
                                                const SfTemplateRecord* project, int32_t mode) {
    return vegas::FitTemplateToProject(out, source, project, mode);
}

// The 2 pages are numbers 0 and 1, the ones CreatePropertyPage accepts. *pages is already set when
// a null second pointer makes the call fail.
SfResult CRenderFileClass::GetPageCount(int32_t* pages, int32_t* other) {
    if (!pages)
        return SF_E_INVALIDARG;
    *pages = 2;
    if (!other)
        return SF_E_INVALIDARG;
    *other = 0;
    return SF_S_OK;
}

SfResult CRenderFileClass::CreatePropertyPage(int32_t page, SfUnknown** out) {
    if (!out || (page != 0 && page != 1))
        return SF_E_INVALIDARG;
    return CreatePageObject(page, out);
}

SfResult CRenderFileClass::ShowAbout(void* window) {
    return ShowMessage(window, u"Zephlane Lossless Video Codec", u"About") ? SF_S_OK : SF_E_FAIL;
}

SfResult CRenderFileClass::AllocateTemplateRecord(SfTemplateRecord** out, uint32_t privateSize, const char16_t* name,
                                                  const char16_t* description) {
    return vegas::AllocateTemplateRecord(out, privateSize, name, description);
}

// The entry comes untyped and is cast without a check, so it must point to a RenderTemplate. The
// index is only stored in the record, not used for a lookup.
SfResult CRenderFileClass::BuildTemplateRecord(SfTemplateRecord** out, const void* entry, int32_t index) {
    if (!entry)
        return SF_E_INVALIDARG;
    return vegas::BuildTemplateRecord(out, *static_cast<const RenderTemplate*>(entry), index);
}

// ---------------------------------------------------------------------------

SfResult CreateRenderFileClass(SfUnknown* host, ISfRenderFileClass** out) {
    if (!out)
        return SF_E_POINTER;
    try {
        auto* c = new CRenderFileClass();
        SfResult r = c->QueryInterface(IID_ISfRenderFileClass, reinterpret_cast<void**>(out));
        // Without a host the class is still created, and SetHost is left to a later call.
        if (r == SF_S_OK && host)
            (*out)->SetHost(host);
        return r;
    } catch (...) {
        *out = nullptr;
        return SF_E_OUTOFMEMORY;
    }
}

} // namespace vegas
