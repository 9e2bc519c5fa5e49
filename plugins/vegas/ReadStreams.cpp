/*
 * Carries out the reading of single streams: video frames are decoded, and audio samples copied,
 * straight into memory the host supplies. CReadFile asks a StreamInfo for a wrapper and calls its
 * open, which passes the file name and the description on to the stream. The stream then keeps its
 * own file handle and a shared info_, from which its answers and reads are served. open must
 * succeed before frames or samples can be read, and lock_ keeps reads from interleaving with a
 * change of info_. The owning reader is reached through a link that may have gone empty.
 */
#include "ReadStreams.h"

#include <algorithm>
#include <cstring>

#include "ReadFile.h"
#include "VegasAudio.h"
#include "VegasPlatform.h"

namespace vegas {

namespace {

// Lets CReadFile hold video and audio streams in one list. The wrapper owns one reference, so the
// stream survives the host's releases, and the host's own references let it survive the wrapper. A
// description of the wrong type becomes null in the cast, which both open methods answer with
// SF_E_FAIL.
template <typename T, typename Info>
class StreamWrapperT : public StreamWrapper {
public:
    explicit StreamWrapperT(CReadFile* owner) : stream_(new T(owner->link())) { stream_->AddRef(); }
    ~StreamWrapperT() override { stream_->Release(); }
    ISfReadStream* get() override { return stream_; }
    SfResult open(const std::u16string& name, const std::shared_ptr<StreamInfo>& info) override {
        return stream_->open(name, std::dynamic_pointer_cast<Info>(info));
    }

private:
    T* stream_;
};

using VideoStreamWrapper = StreamWrapperT<CReadVideoStream, VideoStreamInfo>;
using AudioStreamWrapper = StreamWrapperT<CReadAudioStream, AudioStreamInfo>;

// The text covers both causes of one test in decode. After a null mapping the first number need
// not be the smaller one.
std::string DataSizeErrorText(int64_t mapped, uint64_t required) {
    return JoinText({"mtmap.DataSize() < fdataSize: ", std::to_string(mapped), " < ", std::to_string(required),
                     " || !pOutputBuffer"});
}

} // namespace

// Ownership of the new wrapper passes to the caller; CReadFile::OpenStream stores it in a
// unique_ptr at once.
StreamWrapper* VideoStreamInfo::createWrapper(CReadFile* owner) { return new VideoStreamWrapper(owner); }
StreamWrapper* AudioStreamInfo::createWrapper(CReadFile* owner) { return new AudioStreamWrapper(owner); }

// ---------------------------------------------------------------------------
// Shared

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::QueryInterface(const SfGuid& iid, void** out) {
    if (!out)
        return SF_S_OK;
    if (iid == IID_SfUnknown || iid == IID_ISfReadStream || iid == iid_) {
        *out = static_cast<SfUnknown*>(this);
        // This reference belongs to the caller, who has to release it.
        this->AddRef();
        return SF_S_OK;
    }
    *out = nullptr;
    return SF_E_NOINTERFACE;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetReadFileClass(ISfReadFileClass** out) {
    if (!out)
        return SF_E_INVALIDARG;
    // acquire returns null once the reader has been destroyed. Otherwise it adds a reference that
    // keeps the reader alive during the call and is released below.
    CReadFile* owner = owner_->acquire();
    if (!owner)
        return SF_E_UNEXPECTED;
    SfResult r = owner->GetReadFileClass(out);
    owner->Release();
    return r;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetReadFile(ISfReadFile** out) {
    if (!out)
        return SF_E_INVALIDARG;
    CReadFile* owner = owner_->acquire();
    if (!owner)
        return SF_E_FAIL;
    // The caller gets a reference of its own here, so releasing the temporary one afterwards does
    // not take the reader away.
    SfResult r = owner->QueryInterface(IID_ISfReadFile, reinterpret_cast<void**>(out));
    owner->Release();
    return r;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetStreamFlags(int32_t* flags) {
    if (flags)
        *flags = 0;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetStreamIdentity(int32_t* kind, int32_t* ordinal, int32_t* position) {
    // The kind is fixed at construction and is known before the first open. Ordinal and position
    // come from info_ and read 0 and -1 until then.
    std::lock_guard<std::mutex> g(lock_);
    if (kind)
        *kind = kind_;
    if (ordinal)
        *ordinal = info_ ? info_->ordinal : 0;
    if (position)
        *position = info_ ? info_->position : -1;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetDuration(int64_t* duration) {
    if (!duration)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    *duration = info_ ? info_->duration : 0;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetStartTime(int64_t* start) {
    if (!start)
        return SF_E_INVALIDARG;
    *start = 0;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::SetStreamValue(int32_t value) {
    value_ = value;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::CloseStream() {
    // info_ is kept, so durations and records can still be queried after closing. Opening again
    // with the same info just reopens the file.
    file_.close();
    open_ = false;
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
template <typename T, typename F>
SfResult ReadStreamBase<D, I, Info>::described(T* out, F value) {
    // Common path for queries that copy one value out of info_. The callback runs with lock_ held,
    // so it must not call a method that locks again. Without a description the output is left
    // unwritten.
    if (!out)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    if (!info_)
        return SF_E_UNEXPECTED;
    *out = value(*info_);
    return SF_S_OK;
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetDecodedRecord(SfStreamRecord* record) {
    return described(record, [](const Info& info) { return info.decoded; });
}

template <typename D, typename I, typename Info>
SfResult ReadStreamBase<D, I, Info>::GetStoredRecord(SfStreamRecord* record) {
    return described(record, [](const Info& info) { return info.stored; });
}

// The template's members are defined in this source file, so they have to be instantiated here for
// other files to link against them. A further stream type needs its own line.
template class ReadStreamBase<CReadVideoStream, ISfReadVideoStream, VideoStreamInfo>;
template class ReadStreamBase<CReadAudioStream, ISfReadAudioStream, AudioStreamInfo>;

// ---------------------------------------------------------------------------
// Video

CReadVideoStream::CReadVideoStream(std::shared_ptr<FileLink> owner)
    : VideoStreamBase(std::move(owner), kSfKindVideo, IID_ISfReadVideoStream) {
    // A codec that cannot be created does not make the constructor fail. codec_ stays null, and
    // open then refuses with SF_E_FAIL.
    try {
        codec_ = std::make_unique<ZephlaneCodec>();
    } catch (const std::exception&) {
        codec_.reset();
    }
}

SfResult CReadVideoStream::GetFrameTotal(uint64_t* frames) {
    return described(frames, [](const VideoStreamInfo& info) { return info.frameCount; });
}

// The decoded record is handed back; any record is accepted.
SfResult CReadVideoStream::CheckFormat(SfStreamRecord* record) { return GetDecodedRecord(record); }

SfResult CReadVideoStream::GetFrameSize(int32_t* size) {
    return described(size, [](const VideoStreamInfo& info) { return int32_t(info.decoded.format.bitmap.biSizeImage); });
}

// Fills the record from the plane layout without reading the file. The frame number is copied as
// given; its range is checked in decode.
SfResult CReadVideoStream::DescribeFrame(int64_t frame, void*, SfFrameRecord* record) {
    if (!record)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    // Cleared before the check for info_, so the caller sees zeros rather than old contents when
    // the stream has no description.
    std::memset(record, 0, sizeof *record);
    if (!info_)
        return SF_E_UNEXPECTED;
    const PlaneLayout& p = info_->planes;
    record->frameIndex = frame;
    record->one = 1.0;
    record->dataSize = info_->decoded.format.bitmap.biSizeImage;
    record->video = info_->decoded.block.video;
    record->bitmap = info_->decoded.format.bitmap;
    record->stride0 = uint32_t(p.stride[0]);
    // Plane 0 has no offset field in the record; planes 1 and 2 give theirs relative to the start
    // of the image.
    record->offset1 = p.offset[1];
    record->stride1 = uint32_t(p.stride[1]);
    record->offset2 = p.offset[2];
    record->stride2 = uint32_t(p.stride[2]);
    return SF_S_OK;
}

SfResult CReadVideoStream::ReadFrame(int64_t frame, void* unused, const SfMemoryToken* token, SfFrameRecord* record,
                                     int32_t* dataSize) {
    // DescribeFrame takes lock_ itself, and std::mutex cannot be locked twice by one thread, so
    // the call must come before the lock below. The record is therefore filled in even when
    // decoding fails afterwards.
    SfResult r = DescribeFrame(frame, unused, record);
    if (r != SF_S_OK)
        return r;
    if (!token)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    try {
        decode(frame, *token, dataSize);
        return SF_S_OK;
    } catch (const std::exception&) {
        return SF_E_FAIL;
    }
}

// The caller must hold lock_. Failures are thrown, and ReadFrame turns them into SF_E_FAIL.
void CReadVideoStream::decode(int64_t frame, const SfMemoryToken& token, int32_t* dataSize) {
    if (!info_ || !codec_ || !open_)
        throw std::runtime_error("Stream not open");
    if (frame < 0 || uint64_t(frame) >= info_->frameCount)
        throw std::runtime_error("Frame index out of range");
    MemoryTokenMap map(token, kSfAccessWrite);
    const std::vector<AviFrameEntry>& index = FrameIndex(info_->stream);
    size_t n = size_t(frame);
    // An entry of size 0 repeats the frame before it, so the search steps back to the nearest
    // entry with data. With sizes 500, 0, 0, 300, frame 2 steps back to entry 0 and shows its
    // picture.
    while (index[n].size == 0 && n > 0)
        --n;
    if (index[n].size == 0) {
        // Reached when nothing at or before the frame holds data, with n at 0. The first later
        // entry with data is used instead: sizes 0, 0, 400 give entry 2 for frame 0.
        while (n < index.size() && index[n].size == 0)
            ++n;
        if (n == index.size())
            throw std::runtime_error("No valid index entry");
    }
    const AviFrameEntry& entry = index[n];
    AviReadChunk(file_, entry, buffer_);

    const PlaneLayout& p = info_->planes;
    // Must come before the plane pointers are formed, since the decoder writes p.total bytes'
    // worth of planes through them.
    if (map.dataSize() < int64_t(p.total) || !map.data())
        throw std::runtime_error(DataSizeErrorText(map.dataSize(), p.total));
    ZephlanePlanes planes{};
    for (int k = 0; k < 4; ++k) {
        // A plane of size 0 is not present in this layout and gets a null pointer instead of an
        // address inside the image.
        planes.plane[k].data = p.size[k] ? map.data() + p.offset[k] : nullptr;
        planes.plane[k].stride = p.stride[k];
        planes.plane[k].size = p.size[k];
    }
    codec_->decompress(buffer_.data(), int32_t(entry.size), &planes);
    // Reports the size of the host's mapping, which can be larger than p.total.
    if (dataSize)
        *dataSize = int32_t(map.dataSize());
}

SfResult CReadVideoStream::GetPixelAspect(double* aspect) {
    if (!aspect)
        return SF_E_INVALIDARG;
    *aspect = 1.0;
    return SF_S_OK;
}

SfResult CReadVideoStream::GetFrameRate(double* rate) {
    if (!rate)
        return SF_E_INVALIDARG;
    // The rate is 0.0 until a description has been set.
    std::lock_guard<std::mutex> g(lock_);
    *rate = info_ ? info_->frameRate : 0.0;
    return SF_S_OK;
}

// Opens the file if it is closed and sets the codec up when the description is a new one.
// Descriptions are compared by pointer, so the freshly parsed one from a reopened file restarts
// the codec even if its contents are the same.
SfResult CReadVideoStream::open(const std::u16string& name, const std::shared_ptr<VideoStreamInfo>& info) {
    if (!info || !codec_)
        return SF_E_FAIL;
    std::lock_guard<std::mutex> g(lock_);
    if (!open_) {
        file_.close();
        if (!OpenForRead(file_, name))
            return SF_E_INPUT_OPEN;
        open_ = true;
    }
    if (info == info_)
        return SF_S_OK;
    info_ = info;
    try {
        // Ends the session of the previous description. An exception here is dropped so that it
        // cannot keep the new session from starting.
        codec_->decompressEnd();
    } catch (const std::exception&) {
    }
    try {
        ZephlaneFrameTypeEx compressed{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, 0, 0, 0, 0, 0};
        // A local copy is passed, so the codec cannot alter the description, which is shared with
        // the reader.
        ZephlaneFrameTypeEx decode = info_->decodeType;
        codec_->decompressBegin(info_->streamHeader.data(), int32_t(info_->streamHeader.size()),
                                reinterpret_cast<ZephlaneFrameType*>(&decode),
                                reinterpret_cast<ZephlaneFrameType*>(&compressed));
    } catch (const std::exception&) {
        return SF_E_INPUT_USE;
    }
    return SF_S_OK;
}

// ---------------------------------------------------------------------------
// Audio

SfResult CReadAudioStream::GetSampleTotal(uint64_t* samples) {
    return described(samples, [](const AudioStreamInfo& info) { return info.length; });
}

SfResult CReadAudioStream::GetBlockAlign(int32_t* blockAlign) {
    return described(blockAlign, [](const AudioStreamInfo& info) { return int32_t(info.header.format.nBlockAlign); });
}

SfResult CReadAudioStream::CheckFormat(const SfStreamRecord* record) {
    if (!record)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    if (!info_)
        return SF_E_UNEXPECTED;
    // A differing format is an answer, not an error, and gives SF_S_FALSE.
    return AudioFormatMatches(record->format.audio, info_->header) ? SF_S_OK : SF_S_FALSE;
}

// Positions and counts are in sample frames of b bytes. With b = 4, first 1000 and count 1000 give
// p = 4000 and n = 4000. If chunks of 3000 bytes start at 0, 3000 and 6000, the read begins 1000
// bytes into the second, takes 2000 there and the other 2000 from the third.
SfResult CReadAudioStream::ReadSamples(int64_t first, const SfMemoryToken* token, int32_t count, int32_t* framesRead) {
    if (!token)
        return SF_E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    MemoryTokenMap map(*token, kSfAccessWrite);
    uint64_t done = 0;
    uint64_t b = info_ ? info_->header.format.nBlockAlign : 0;
    if (info_ && open_ && map.data() && b && first >= 0 && count > 0) {
        uint64_t p = uint64_t(first) * b;
        uint64_t n = uint64_t(count) * b;
        // never beyond the host's memory
        if (uint64_t(count) <= UINT64_MAX / b && n <= uint64_t(map.dataSize()) && uint64_t(first) <= UINT64_MAX / b) {
            const std::vector<AviFrameEntry>& index = FrameIndex(info_->stream);
            const uint64_t fileSize = file_.size();
            // Finds the first chunk that starts after p; the one before it is the candidate. This
            // relies on the index being ordered by bytesBefore.
            auto it = std::upper_bound(index.begin(), index.end(), p,
                                       [](uint64_t v, const AviFrameEntry& e) { return v < e.bytesBefore; });
            if (it != index.begin()) {
                --it;
                // Fails when p lies past the end of the audio, in which case nothing is read.
                if (p < it->bytesBefore + it->size) {
                    for (; done < n && it != index.end(); ++it) {
                        uint64_t offset = p + done - it->bytesBefore;
                        // Passes over empty chunks, whose offset of 0 already equals their size.
                        if (offset >= it->size)
                            continue;
                        // A chunk outside the file ends the read, but what was copied before it
                        // still counts.
                        if (!AviChunkInFile(*it, fileSize) || !file_.seek(it->position + offset))
                            break;
                        uint32_t want = uint32_t(std::min<uint64_t>(it->size - offset, n - done));
                        uint32_t got = file_.read(map.data() + done, want);
                        done += got;
                        // Going on after a short read would place later samples too early in the
                        // buffer.
                        if (got < want)
                            break;
                    }
                }
            }
        }
    }
    if (!framesRead)
        return SF_E_INVALIDARG;
    // Rounds down to whole sample frames and avoids dividing by a zero b. With b = 4 and 500
    // frames wanted, 1998 bytes count as 499 frames and give SF_S_FALSE.
    uint64_t frames = b ? done / b : 0;
    *framesRead = int32_t(frames);
    return int64_t(frames) == count ? SF_S_OK : SF_S_FALSE;
}

// Audio is read from the file as it is stored, so no codec is involved. If the file cannot be
// opened, the earlier description stays in place.
SfResult CReadAudioStream::open(const std::u16string& name, const std::shared_ptr<AudioStreamInfo>& info) {
    if (!info)
        return SF_E_FAIL;
    std::lock_guard<std::mutex> g(lock_);
    bool failed = false;
    if (!open_) {
        file_.close();
        if (OpenForRead(file_, name))
            open_ = true;
        else
            failed = true;
    }
    if (!failed && info != info_)
        info_ = info;
    return failed ? SF_E_INPUT_OPEN : SF_S_OK;
}

} // namespace vegas
