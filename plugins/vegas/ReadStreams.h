// The stream objects VEGAS reads decoded video frames and audio samples
// from. Each has its own file handle, its own core handle (video) and one
// mutex over its locked operations.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileReader.h"
#include "SfObject.h"
#include "host/VegasHost.h"

namespace vegas {

class CReadFile;
// A stream's way back to its file, cleared when the file goes.
using FileLink = OwnerLink<CReadFile>;

// What the video and audio streams share: the reference count, the owner,
// the file handle, the stream's description and the lock over them.
template <typename Derived, typename Interface, typename Info>
class ReadStreamBase : public SfObject<Derived, Interface> {
public:
    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override;

    SfResult SF_CALL GetReadFile(ISfReadFile** out) override;
    SfResult SF_CALL GetStreamFlags(int32_t* flags) override;
    SfResult SF_CALL GetStreamIdentity(int32_t* kind, int32_t* ordinal, int32_t* position) override;
    SfResult SF_CALL GetDuration(int64_t* duration) override;
    SfResult SF_CALL GetStartTime(int64_t* start) override;
    SfResult SF_CALL CloseStream() override;
    SfResult SF_CALL GetDecodedRecord(SfStreamRecord* record) override;
    SfResult SF_CALL GetStoredRecord(SfStreamRecord* record) override;

    // Stream operations without a slot in the host's stream interface.
    SfResult GetReadFileClass(ISfReadFileClass** out);
    SfResult SetStreamValue(int32_t value);

protected:
    ReadStreamBase(std::shared_ptr<FileLink> owner, int32_t kind, const SfGuid& iid)
        : owner_(std::move(owner)), kind_(kind), iid_(iid) {}
    ~ReadStreamBase() = default;

    // Under the lock: SF_E_INVALIDARG without out, SF_E_UNEXPECTED without
    // a description, else *out = value(*info_).
    template <typename T, typename F>
    SfResult described(T* out, F value);

    std::shared_ptr<FileLink> owner_;
    int32_t kind_;
    const SfGuid& iid_;
    int32_t value_ = 0;
    bool open_ = false;
    fileio::NativeFile file_;
    std::shared_ptr<Info> info_;
    std::mutex lock_;
};

class CReadVideoStream;
class CReadAudioStream;
using VideoStreamBase = ReadStreamBase<CReadVideoStream, ISfReadVideoStream, VideoStreamInfo>;
using AudioStreamBase = ReadStreamBase<CReadAudioStream, ISfReadAudioStream, AudioStreamInfo>;

class CReadVideoStream final : public VideoStreamBase {
public:
    explicit CReadVideoStream(std::shared_ptr<FileLink> owner);

    SfResult SF_CALL GetFrameTotal(uint64_t* frames) override;
    SfResult SF_CALL CheckFormat(SfStreamRecord* record) override;
    SfResult SF_CALL GetFrameSize(int32_t* size) override;
    SfResult SF_CALL DescribeFrame(int64_t frame, void* unused, SfFrameRecord* record) override;
    SfResult SF_CALL ReadFrame(int64_t frame, void* unused, const SfMemoryToken* token, SfFrameRecord* record,
                               int32_t* dataSize) override;
    SfResult SF_CALL Slot16() override { return SF_S_OK; }
    SfResult SF_CALL Slot17() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot18() override { return SF_S_OK; }
    SfResult SF_CALL GetPixelAspect(double* aspect) override;
    SfResult SF_CALL GetFrameRate(double* rate) override;

    SfResult open(const std::u16string& name, const std::shared_ptr<VideoStreamInfo>& info);

private:
    friend SfObject;
    ~CReadVideoStream() = default;
    void decode(int64_t frame, const SfMemoryToken& token, int32_t* dataSize);

    std::unique_ptr<ZephlaneCodec> codec_;
    std::vector<uint8_t> buffer_;
};

class CReadAudioStream final : public AudioStreamBase {
public:
    explicit CReadAudioStream(std::shared_ptr<FileLink> owner)
        : AudioStreamBase(std::move(owner), kSfKindAudio, IID_ISfReadAudioStream) {}

    SfResult SF_CALL GetSampleTotal(uint64_t* samples) override;
    SfResult SF_CALL GetBlockAlign(int32_t* blockAlign) override;
    SfResult SF_CALL CheckFormat(const SfStreamRecord* record) override;
    SfResult SF_CALL ReadSamples(int64_t first, const SfMemoryToken* token, int32_t count, int32_t* framesRead) override;
    SfResult SF_CALL Slot15() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot16() override { return SF_E_NOTIMPL; }

    SfResult open(const std::u16string& name, const std::shared_ptr<AudioStreamInfo>& info);

private:
    friend SfObject;
    ~CReadAudioStream() = default;
};

// Binds one stream object (one reference) to the descriptions of a file.
class StreamWrapper {
public:
    virtual ~StreamWrapper() = default;
    virtual ISfReadStream* get() = 0;
    virtual SfResult open(const std::u16string& name, const std::shared_ptr<StreamInfo>& info) = 0;
};

} // namespace vegas
