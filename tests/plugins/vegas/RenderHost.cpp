/*
 * Answers a render job's requests for pictures and sound out of values the test sets on the fakes,
 * and notes each frame or sample request in a log, if one is set, so that a test can check their
 * order. Video frames are lent out as tokens onto the fake's own memory and counted until they are
 * given back. Audio is worked out from its byte position and written into the caller's buffer.
 */
#include "RenderHost.h"

#include <cstring>

#include "VegasAudio.h"
#include "VegasMedia.h"

namespace vegastest {

SfResult FakeVideo::QueryInterface(const SfGuid& iid, void** out) {
    if (iid == IID_SfVideoRenderStream || iid == IID_SfUnknown) {
        *out = this;
        // The caller now holds a reference of its own and has to release it.
        AddRef();
        return SF_S_OK;
    }
    *out = nullptr;
    return SF_E_NOINTERFACE;
}

SfResult FakeVideo::GetFrameCount(int64_t* frames) {
    *frames = frameCount;
    return SF_S_OK;
}

SfResult FakeVideo::GetReadVideoFormat(SfStreamRecord* r) {
    // Only the fields named here are written. The rest of the record keeps what the caller had in
    // it, unlike GetDecodedRecord, which clears it first.
    r->size = sizeof *r;
    r->kind = kSfKindVideo;
    r->length = frameCount;
    r->block.video.size = 64;
    r->block.video.frameRate = frameRate;
    r->block.video.pixelAspect = 1.0;
    r->format.bitmap.biSize = 40;
    r->format.bitmap.biWidth = width;
    r->format.bitmap.biHeight = height;
    r->format.bitmap.biPlanes = 1;
    r->format.bitmap.biBitCount = bitCount;
    r->format.bitmap.biCompression = compression;
    return SF_S_OK;
}

SfResult FakeVideo::GetRenderFrame(int64_t frame, SfMemoryToken* token, uint64_t* cookie, SfFrameRecord* record,
                                   int32_t* dataSize) {
    if (log)
        log->push_back("video " + std::to_string(frame));
    // The stored frames repeat: with 3 of them, frame 7 gives frames[1]. At least one must be
    // stored, or this divides by zero.
    std::vector<uint8_t>& f = frames[size_t(frame) % frames.size()];
    *token = Token(f.data(), uint32_t(f.size()));
    *cookie = uint64_t(frame) + 1000;
    // all of the host's record, whatever size the plug-in gave it
    std::memset(record, 0, kHostFrameRecordSize);
    record->frameIndex = frame;
    record->dataSize = int64_t(f.size());
    // Rows are packed without padding: 64 pixels of 32 bits make 256 bytes.
    record->stride0 = uint32_t(width) * bitCount / 8;
    *dataSize = int32_t(f.size());
    ++outstanding;
    return SF_S_OK;
}

SfResult FakeVideo::ReleaseRenderFrame(uint64_t) {
    --outstanding;
    return SF_S_OK;
}

SfResult FakeAudio::QueryInterface(const SfGuid& iid, void** out) {
    if (iid == IID_ISfReadAudioStream || iid == IID_SfUnknown) {
        *out = this;
        AddRef();
        return SF_S_OK;
    }
    *out = nullptr;
    return SF_E_NOINTERFACE;
}

SfResult FakeAudio::GetDecodedRecord(SfStreamRecord* r) {
    std::memset(r, 0, sizeof *r);
    r->size = sizeof *r;
    r->kind = kSfKindAudio;
    vegas::FillAudioFormat(r->format.audio, 1, rate, bits, channels);
    return SF_S_OK;
}

SfResult FakeAudio::ReadSamples(int64_t first, const SfMemoryToken* token, int32_t count, int32_t* framesRead) {
    if (log)
        log->push_back("audio " + std::to_string(first) + " " + std::to_string(count));
    uint32_t block = uint32_t(channels) * bits / 8;
    // Negative when first lies past the end, hence the clamp to 0. With a total of 144000, asking
    // for 48000 at 120000 gives 24000 and SF_S_FALSE.
    int64_t n = std::min<int64_t>(count, int64_t(total) - first);
    if (n < 0)
        n = 0;
    // Checked before anything is written; on this failure framesRead is left as it was.
    if (uint64_t(n) * block > token->dataSize)
        return SF_E_FAIL;
    auto* data = reinterpret_cast<uint8_t*>(uintptr_t(token->base)) + token->offset;
    // The value depends on the position in the whole stream, so the same sample has the same bytes
    // however the reads are split.
    for (uint64_t i = 0; i < uint64_t(n) * block; ++i)
        data[i] = AudioByte(uint64_t(first) * block + i);
    *framesRead = int32_t(n);
    return n == count ? SF_S_OK : SF_S_FALSE;
}

} // namespace vegastest
