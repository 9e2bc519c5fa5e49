/*
 * Tells the host whether a file is an AVI the plug-in can decode, and serves such files through
 * CReadFile objects. CReadFileClass probes files and makes readers; a reader takes a name through
 * SetFileName, parses the file in Open into reader_, and answers questions from the parsed
 * streams. OpenStream creates a stream object the first time it is asked for and keeps it in
 * wrappers_ under the stream's position in reader_. A later Open hands the newly parsed streams to
 * those same objects, so pointers the host already holds stay in use.
 */
#include "ReadFile.h"

#include <cstring>
#include <stdexcept>

#include "PluginLog.h"
#include "PluginServer.h"
#include "VegasPlatform.h"

namespace vegas {

// {5A1E7C40-3B9D-4F61-9E27-0C8D4B6A1F01}
const SfGuid FilterClassId = {0x5A1E7C40, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x01}};
// {5A1E7C41-3B9D-4F61-9E27-0C8D4B6A1F02}
const SfGuid PluginInfoClassId = {0x5A1E7C41, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x02}};
// {5A1E7C42-3B9D-4F61-9E27-0C8D4B6A1F03}
const SfGuid ReadClassGuid = {0x5A1E7C42, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x03}};

// The signature test needs no file access, so foreign files are turned away before any parsing. It
// compares bytes 0-3 and 8-11, hence the minimum of 12; bytes 4-7 hold the RIFF size and are not
// looked at.
SfResult ProbeFile(fileio::File& file, const uint8_t* bytes, int32_t count) {
    if (!bytes || count < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "AVI ", 4) != 0)
        return SF_E_FAIL;
    uint64_t saved = file.tell();
    SfResult result = SF_E_FAIL;
    // Parsing starts at the beginning wherever the host left the file, which is why the position
    // is saved first.
    if (!file.seek(0))
        return SF_E_FAIL;
    try {
        AviReader reader;
        if (!reader.parse(file, true))
            throw std::runtime_error(JoinText({"aviReader.parse() failed: ", reader.messages()}));
        ZephlaneCodec codec;
        // Reaching the line after this call counts as success; a refusal has to arrive as an
        // exception.
        ProbeVideoStream(reader, codec, nullptr);
        result = SF_S_OK;
    } catch (const std::exception&) {
        result = SF_E_FAIL;
    }
    // Success and a caught failure both come through here, so the position is put back after a
    // failed parse too.
    file.seek(saved);
    return result;
}

// ---------------------------------------------------------------------------
// CReadFileClass

SfResult CReadFileClass::CreateCompanionClass(ISfRenderFileClass** out) {
    if (!out)
        return SF_E_INVALIDARG;
    return CreateRenderFileClass(host_, out);
}

// ProbeFile catches std::exception; the wider handler here also stops errors from BorrowHandle and
// exceptions of other types, so none crosses the interface into the host.
SfResult CReadFileClass::ProbeOpenFile(void* file, const uint8_t* firstBytes, int32_t count) {
    try {
        std::unique_ptr<fileio::File> f = BorrowHandle(file);
        return ProbeFile(*f, firstBytes, count);
    } catch (...) {
        return SF_E_FAIL;
    }
}

// Reads the first bytes itself and probes them.
SfResult CReadFileClass::ProbeFileName(const char16_t* name) {
    if (!name)
        return SF_E_FAIL;
    try {
        fileio::NativeFile f;
        if (!OpenForRead(f, name))
            return SF_E_FAIL;
        uint8_t first[12] = {};
        // A file shorter than 12 bytes gives a smaller count, which ProbeFile rejects: a 5-byte
        // file arrives there as count 5.
        int32_t got = int32_t(f.read(first, sizeof first));
        return ProbeFile(f, first, got);
    } catch (...) {
        return SF_E_FAIL;
    }
}

// Combines CreateReader, SetFileName and, when bit 0 of flags is set, Open. Without that bit the
// caller gets a reader that knows its name but has parsed nothing yet. If Open fails, the reader
// is released and the pointer nulled, so the caller has nothing to clean up.
SfResult CReadFileClass::CreateReaderForFile(ISfReadFile** reader, void* arg1, void* arg2, const char16_t* name,
                                             int32_t flags) {
    SfResult r = CreateReader(reader, arg1, arg2);
    if (r != SF_S_OK)
        return r;
    (*reader)->SetFileName(name);
    if (flags & 1) {
        r = (*reader)->Open();
        if (r != SF_S_OK) {
            (*reader)->Release();
            *reader = nullptr;
            return r;
        }
    }
    return SF_S_OK;
}

SfResult CReadFileClass::ShowAbout(void* window) {
    ShowMessage(window, u"Zephlane Lossless Video Codec Reader", u"About");
    return SF_S_OK;
}

SfResult CReadFileClass::CreateReader(ISfReadFile** reader, void*, void*) {
    if (!reader)
        return SF_E_INVALIDARG;
    try {
        // QueryInterface takes the reference that the caller ends up owning.
        return (new CReadFile(this))->QueryInterface(IID_ISfReadFile, reinterpret_cast<void**>(reader));
    } catch (...) {
        *reader = nullptr;
        return SF_E_OUTOFMEMORY;
    }
}

// ---------------------------------------------------------------------------
// CReadFile

CReadFile::CReadFile(CReadFileClass* owner) : class_(owner), link_(std::make_shared<FileLink>(this)) {
    // The reader keeps its class alive; the destructor gives this reference back.
    if (class_)
        class_->AddRef();
}

// Streams the host still holds answer as orphans from here on.
CReadFile::~CReadFile() {
    // The link is cleared before any member is destroyed. wrappers_ goes after this body has run,
    // and a stream released then, or held longer by the host, can no longer reach this object.
    link_->clear();
    if (class_)
        class_->Release();
}

// The caller receives a reference of its own through QueryInterface, independent of the one held
// in class_.
SfResult CReadFile::GetReadFileClass(ISfReadFileClass** out) {
    if (!out)
        return SF_E_INVALIDARG;
    if (!class_)
        return SF_E_UNEXPECTED;
    return class_->QueryInterface(IID_ISfReadFileClass, reinterpret_cast<void**>(out));
}

SfResult CReadFile::GetFileSummary(char16_t* text, int32_t length, int32_t kind) {
    if (kind == 1) {
        CopyText(text, length, u"Zephlane AVI");
        return SF_S_OK;
    }
    if (kind == 2) {
        // Adds up the rates of all streams and divides once at the end, rounding down: 1,200,000
        // and 192,900 bytes per second give 1,392,900, shown as 1392. Before a successful Open the
        // sum is 0.
        uint64_t total = 0;
        if (reader_)
            for (const auto& s : reader_->streams)
                total += s->bytesPerSecond;
        CopyText(text, length, IntToText(int64_t(total / 1000)) + u" KBytes/second");
        return SF_S_OK;
    }
    return SF_S_FALSE;
}

// The stored kind decides which derived type the stream is cast to, and everything that is not
// audio is taken as video. A new kind of stream would therefore need its own branch before these
// casts. An unknown text kind, or kind 3 without known rates, gives SF_S_FALSE and leaves the
// buffer alone.
SfResult CReadFile::GetStreamSummary(char16_t* text, int32_t length, int32_t position, int32_t kind) {
    if (!validPosition(position))
        return SF_E_INVALIDARG;
    const StreamInfo& s = *reader_->streams[size_t(position)];
    bool audio = s.stored.kind == kSfKindAudio;
    if (kind == 1) {
        CopyText(text, length, audio ? std::u16string(u"Uncompressed") : static_cast<const VideoStreamInfo&>(s).codec.name);
        return SF_S_OK;
    }
    if (kind == 2) {
        CopyText(text, length,
                 audio ? AudioSummaryText(static_cast<const AudioStreamInfo&>(s).header.format)
                       : VideoSummaryText(static_cast<const VideoStreamInfo&>(s).strf));
        return SF_S_OK;
    }
    if (kind == 3 && s.ratesKnown) {
        CopyText(text, length, IntToText(int64_t(s.bytesPerSecond)) + u" bytes/second");
        return SF_S_OK;
    }
    return SF_S_FALSE;
}

// Kind 1 sums the streams' bytesPerSecond and kind 5 their peak. With no parsed file the value is
// 0 and the call still succeeds, whereas an unsupported kind or a buffer under 8 bytes gives
// SF_S_FALSE with nothing written.
SfResult CReadFile::GetFileValue(uint64_t* value, int32_t size, int32_t kind) {
    if (!value || size < 8 || (kind != 1 && kind != 5))
        return SF_S_FALSE;
    uint64_t total = 0;
    if (reader_)
        for (const auto& s : reader_->streams)
            total += kind == 1 ? s->bytesPerSecond : s->peak;
    *value = total;
    return SF_S_OK;
}

SfResult CReadFile::GetStreamValue(void* value, int32_t size, int32_t position, int32_t kind) {
    if (!validPosition(position))
        return SF_E_INVALIDARG;
    if (!value)
        return SF_S_FALSE;
    const StreamInfo& s = *reader_->streams[size_t(position)];
    bool audio = s.stored.kind == kSfKindAudio;
    if (kind == 1 && size >= 4) {
        uint32_t fourcc = audio ? 0 : static_cast<const VideoStreamInfo&>(s).codec.fourcc;
        // The host's buffer is untyped, so values are copied bytewise and need no particular
        // alignment.
        std::memcpy(value, &fourcc, 4);
        return SF_S_OK;
    }
    if (kind == 2 && size >= 8) {
        // Unknown rates still write a 0, but SF_S_FALSE lets the caller tell it from a measured 0.
        uint64_t v = s.ratesKnown ? s.bytesPerSecond : 0;
        std::memcpy(value, &v, 8);
        return s.ratesKnown ? SF_S_OK : SF_S_FALSE;
    }
    // The rate comes from the file's video stream whatever position was asked for, so an audio
    // position gets the video frame rate as well.
    if (kind == 6 && size >= 8 && reader_->video) {
        double rate = reader_->video->frameRate;
        std::memcpy(value, &rate, 8);
        return SF_S_OK;
    }
    return SF_S_FALSE;
}

// The name is all that is carried over. The copy starts closed, with no parsed streams, and needs
// its own Open.
SfResult CReadFile::Clone(ISfReadFile** out) {
    if (!out)
        return SF_E_INVALIDARG;
    if (!class_)
        return SF_E_UNEXPECTED;
    try {
        auto* copy = new CReadFile(class_);
        copy->name_ = name_;
        copy->AddRef();
        *out = copy;
        return SF_S_OK;
    } catch (...) {
        *out = nullptr;
        return SF_E_OUTOFMEMORY;
    }
}

// Closes the file handles but keeps reader_ and wrappers_. Descriptions stay available after
// closing, and a later Open can reattach the stream objects the host still holds.
SfResult CReadFile::CloseFile() {
    if (reader_) {
        reader_->file.close();
        for (auto& w : wrappers_)
            if (w)
                w->get()->CloseStream();
    }
    open_ = false;
    return SF_S_OK;
}

SfResult CReadFile::IsOpen() { return open_ ? SF_S_OK : SF_S_FALSE; }

SfResult CReadFile::Open() {
    SfResult code = SF_S_OK;
    try {
        // The file is parsed into a separate reader, so the current one stays untouched until the
        // new one has passed every check below.
        auto fresh = std::make_unique<FileReader>();
        OpenFileReader(*fresh, name_, code);
        if (reader_) {
            // Stream objects are matched to streams by position alone, so a reopened file must
            // have the same number of streams with the same kind at each position. Video then
            // audio cannot be replaced by audio then video, since a video object would be handed
            // audio data.
            if (fresh->streams.size() != reader_->streams.size())
                throw std::runtime_error("Reopen: Incompatible file");
            for (size_t i = 0; i < fresh->streams.size(); ++i)
                if (fresh->streams[i]->stored.kind != reader_->streams[i]->stored.kind)
                    throw std::runtime_error("Reopen: Incompatible file");
            for (size_t i = 0; i < wrappers_.size(); ++i) {
                // An empty slot belongs to a stream that was never opened; OpenStream fills it on
                // demand.
                if (!wrappers_[i])
                    continue;
                SfResult h = wrappers_[i]->open(name_, fresh->streams[i]);
                if (h != SF_S_OK) {
                    code = h;
                    throw std::runtime_error(JoinText({"Stream[", std::to_string(i), "].Open() failed: ",
                                                       Utf16ToUtf8(IntToText(h))}));
                }
            }
        } else {
            wrappers_.clear();
            // One empty slot per stream, so that positions in wrappers_ and reader_->streams
            // agree.
            wrappers_.resize(fresh->streams.size());
        }
        reader_ = std::move(fresh);
        open_ = true;
        return SF_S_OK;
    } catch (const std::exception& e) {
        PluginLog::instance().print("CReadFile::Open(): ", Utf16ToUtf8(name_), ": ", e.what());
        // A failure drops everything, the earlier state of a reopen included. With reader_ empty,
        // the next Open counts as a first one and accepts any stream layout.
        wrappers_.clear();
        reader_.reset();
        open_ = false;
        // A specific code set by OpenFileReader or by a stream's open wins; SF_E_INPUT_USE stands
        // in when none was set.
        return code != SF_S_OK ? code : SF_E_INPUT_USE;
    } catch (...) {
        wrappers_.clear();
        reader_.reset();
        open_ = false;
        return code != SF_S_OK ? code : SF_E_INPUT_USE;
    }
}

// Stores the name without touching the file; a null name becomes an empty one.
SfResult CReadFile::SetFileName(const char16_t* name) {
    try {
        name_ = name ? name : u"";
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
    return SF_S_OK;
}

SfResult CReadFile::GetFileName(char16_t* name, int32_t capacity) {
    // The capacity must leave room for the terminator: a name of 5 units needs a capacity of 6.
    // Negative values are refused before the cast, which would turn them into huge sizes.
    if (!name || capacity < 0 || name_.size() >= size_t(capacity))
        return SF_E_FAIL;
    std::memcpy(name, name_.c_str(), (name_.size() + 1) * sizeof(char16_t));
    return SF_S_OK;
}

SfResult CReadFile::GetDuration(int64_t* duration) {
    if (!duration)
        return SF_E_INVALIDARG;
    // The video stream's duration stands for the whole file, so a file without video has none to
    // give.
    if (!reader_ || !reader_->video)
        return SF_E_UNEXPECTED;
    *duration = reader_->video->duration;
    return SF_S_OK;
}

SfResult CReadFile::GetStreamCount(int32_t* count) {
    if (!count)
        return SF_E_INVALIDARG;
    *count = reader_ ? int32_t(reader_->streams.size()) : 0;
    return SF_S_OK;
}

SfResult CReadFile::GetStreamKinds(int32_t* kinds) {
    if (!kinds)
        return SF_E_INVALIDARG;
    // Kinds are combined as bits, so two audio streams set the same bit as one.
    int32_t k = 0;
    if (reader_)
        for (const auto& s : reader_->streams)
            k |= int32_t(s->stored.kind);
    *kinds = k;
    return SF_S_OK;
}

SfResult CReadFile::GetStreamRecords(SfStreamRecord* records, int32_t first, int32_t count) {
    if (!records)
        return SF_E_INVALIDARG;
    // The sum is taken in 64 bits, where two int32_t values cannot overflow. With 2 streams, first
    // 1 and count 1 pass, while first 1 and count 2 give 3 and are refused.
    if (!reader_ || first < 0 || count < 0 || uint64_t(first) + uint64_t(count) > reader_->streams.size())
        return SF_E_UNEXPECTED;
    for (int32_t i = 0; i < count; ++i)
        records[i] = reader_->streams[size_t(first + i)]->decoded;
    return SF_S_OK;
}

SfResult CReadFile::GetStreamIdentity(int32_t position, int32_t* kind, int32_t* ordinal) {
    if (!kind || !ordinal)
        return SF_E_INVALIDARG;
    if (!validPosition(position))
        return SF_E_UNEXPECTED;
    const StreamInfo& s = *reader_->streams[size_t(position)];
    *kind = int32_t(s.stored.kind);
    *ordinal = s.ordinal;
    return SF_S_OK;
}

// The reverse of GetStreamIdentity: turns a kind and an ordinal into a position. If nothing
// matches, *position keeps its old value.
SfResult CReadFile::FindStream(int32_t ordinal, int32_t kind, int32_t* position) {
    if (!position)
        return SF_E_INVALIDARG;
    if (!reader_)
        return SF_E_UNEXPECTED;
    for (size_t i = 0; i < reader_->streams.size(); ++i)
        if (int32_t(reader_->streams[i]->stored.kind) == kind && reader_->streams[i]->ordinal == ordinal) {
            *position = int32_t(i);
            return SF_S_OK;
        }
    return SF_E_UNEXPECTED;
}

// With kind -1 the number is taken directly as a position; with any other kind it is an ordinal
// that FindStream translates. Opening the same stream again returns the same object with one more
// reference.
SfResult CReadFile::OpenStream(ISfReadStream** stream, int32_t kind, int32_t ordinalOrPosition, void*,
                               SfStreamRecord* record) {
    if (!stream)
        return SF_E_INVALIDARG;
    int32_t position = ordinalOrPosition;
    if (kind != -1) {
        SfResult r = FindStream(ordinalOrPosition, kind, &position);
        if (r != SF_S_OK)
            return r;
    }
    if (!validPosition(position) || size_t(position) >= wrappers_.size())
        return SF_E_UNEXPECTED;
    try {
        std::unique_ptr<StreamWrapper>& slot = wrappers_[size_t(position)];
        bool created = false;
        if (!slot) {
            slot.reset(reader_->streams[size_t(position)]->createWrapper(this));
            created = true;
        }
        SfResult r = slot->open(name_, reader_->streams[size_t(position)]);
        if (r != SF_S_OK) {
            // A stream object made by this call is dropped on failure, but an older one stays
            // because the host may already be using it.
            if (created)
                slot.reset();
            return r;
        }
        if (record)
            *record = reader_->streams[size_t(position)]->decoded;
        *stream = slot->get();
        (*stream)->AddRef();
        return SF_S_OK;
    } catch (...) {
        return SF_E_FAIL;
    }
}

} // namespace vegas
