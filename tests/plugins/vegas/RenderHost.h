// The host side of a render: a video render stream over frames in memory,
// an audio stream of made-up samples and a progress that can cancel. Each
// logs what the job asked of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/VegasHost.h"

namespace vegastest {

// The frame record the host fills, in bytes.
constexpr size_t kHostFrameRecordSize = 0xB0;

// Reference counting for fakes that live inside a test's own objects. Release only counts and
// deletes nothing, even at 0. The count starts at 1 for the test's own hold, so a job that pairs
// its AddRef and Release calls leaves it at 1, which is how a leaked or doubled release is found.
template <typename I>
class Counted : public I {
public:
    uint32_t SF_CALL AddRef() override { return ++refs; }
    uint32_t SF_CALL Release() override { return --refs; }  // owned by the test
    std::atomic<uint32_t> refs{1};
};

// Set the fields before the render starts. Width, height and bitCount are only what the stream
// claims: GetRenderFrame hands out the stored bytes as they are and does not check that they fit.
class FakeVideo final : public Counted<SfVideoRenderStream> {
public:
    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override;
    SfResult SF_CALL GetReadFile(ISfReadFile**) override { return SF_E_NOTIMPL; }
    // The one-line calls that return SF_S_OK do not write their out values, so a caller sees
    // whatever it put there before.
    SfResult SF_CALL GetStreamFlags(int32_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetStreamIdentity(int32_t*, int32_t*, int32_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetDuration(int64_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetStartTime(int64_t*) override { return SF_S_OK; }
    SfResult SF_CALL CloseStream() override { return SF_S_OK; }
    SfResult SF_CALL GetFrameCount(int64_t* frames) override;
    SfResult SF_CALL Slot10() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL GetReadVideoFormat(SfStreamRecord* record) override;
    SfResult SF_CALL Slot12() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot13() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL GetRenderFrame(int64_t frame, SfMemoryToken* token, uint64_t* cookie, SfFrameRecord* record,
                                    int32_t* dataSize) override;
    SfResult SF_CALL ReleaseRenderFrame(uint64_t cookie) override;
    SfResult SF_CALL Slot16() override { return SF_E_NOTIMPL; }

    int32_t width = 0, height = 0;
    uint16_t bitCount = 32;
    uint32_t compression = 0;
    double frameRate = 25;
    // Independent of how many frames are stored: 30 can be served from 3, and with 0 none need to
    // be stored.
    int64_t frameCount = 0;
    std::vector<std::vector<uint8_t>> frames;  // used in turn
    // Raised by GetRenderFrame and lowered by ReleaseRenderFrame, whatever the cookie. It is 0
    // when the job has given back as many frames as it took.
    int64_t outstanding = 0;
    // Not owned. May be null, and then requests are not recorded.
    std::vector<std::string>* log = nullptr;
};

class FakeAudio final : public Counted<ISfReadAudioStream> {
public:
    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override;
    SfResult SF_CALL GetReadFile(ISfReadFile**) override { return SF_E_NOTIMPL; }
    SfResult SF_CALL GetStreamFlags(int32_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetStreamIdentity(int32_t*, int32_t*, int32_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetDuration(int64_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetStartTime(int64_t*) override { return SF_S_OK; }
    SfResult SF_CALL CloseStream() override { return SF_S_OK; }
    // Succeeds without reporting total; in this class only a short ReadSamples shows where the
    // audio ends.
    SfResult SF_CALL GetSampleTotal(uint64_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetBlockAlign(int32_t*) override { return SF_S_OK; }
    SfResult SF_CALL GetDecodedRecord(SfStreamRecord* record) override;
    SfResult SF_CALL GetStoredRecord(SfStreamRecord*) override { return SF_E_NOTIMPL; }
    SfResult SF_CALL CheckFormat(const SfStreamRecord*) override { return SF_S_OK; }
    SfResult SF_CALL ReadSamples(int64_t first, const SfMemoryToken* token, int32_t count, int32_t* framesRead) override;
    SfResult SF_CALL Slot15() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot16() override { return SF_E_NOTIMPL; }

    uint32_t rate = 48000;
    uint16_t bits = 16, channels = 2;
    uint64_t total = 0;  // sample frames
    std::vector<std::string>* log = nullptr;
};

// Keeps what the job reports and turns it into a cancel at a chosen point: SetCompleted moves
// completed on, and TestCancel compares it with cancelAt. It offers no other interface.
class FakeProgress final : public Counted<SfRenderProgress> {
public:
    SfResult SF_CALL QueryInterface(const SfGuid&, void** out) override {
        *out = nullptr;
        return SF_E_NOINTERFACE;
    }
    SfResult SF_CALL Slot3() override { return SF_S_OK; }
    SfResult SF_CALL Slot4() override { return SF_S_OK; }
    SfResult SF_CALL SetTotal(int64_t frames) override {
        total = frames;
        return SF_S_OK;
    }
    SfResult SF_CALL SetCompleted(int64_t frame) override {
        // The job passes a zero-based index, so this holds the number of frames done: 10 after
        // frame 9.
        completed = frame + 1;
        return SF_S_OK;
    }
    SfResult SF_CALL TestCancel() override { return completed >= cancelAt ? kCancelled : SF_S_OK; }

    // The cast gives the negative int32_t with the same bits, so it can be compared with what
    // Render returns.
    static constexpr SfResult kCancelled = int32_t(0x80004004u);
    // A total of -1 means SetTotal was not called. The default cancelAt is out of reach for a real
    // frame count, so nothing is cancelled unless a test lowers it.
    int64_t total = -1, completed = 0, cancelAt = INT64_MAX;
};

} // namespace vegastest
