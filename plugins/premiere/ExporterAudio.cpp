// The export's audio: blocks of one frame group rendered as float, converted
// and interleaved into the stream's WAVE samples.
#include "PremiereLog.h"
#include "ZephlaneExporter.h"

#include <algorithm>

// An unknown type throws, whereas GetAudioChannelMask only logs a warning and returns 0.
int32_t GetNumberOfAudioChannels(int32_t channelType) {
    switch (channelType) {
    case kPrAudioChannelType_Mono: return 1;
    case kPrAudioChannelType_Stereo: return 2;
    case kPrAudioChannelType_51: return 6;
    case kPrAudioChannelType_MaxChannels: return 32;
    default:
        throw std::runtime_error("GetNumberOfAudioChannels(): invalid channel type: " + std::to_string(channelType));
    }
}

// One bit per speaker position, as in the WAVE channel mask: 3 is front left and right, 63 the six
// positions of 5.1. Zero assigns no positions.
uint32_t GetAudioChannelMask(int32_t channelType) {
    switch (channelType) {
    case kPrAudioChannelType_Mono: return 0;
    case kPrAudioChannelType_Stereo: return 3;
    case kPrAudioChannelType_51: return 63;
    case kPrAudioChannelType_MaxChannels: return 0;
    default:
        PrLog("WARNING: GetAudioChannelMask(): invalid channel type: %u", unsigned(channelType));
        return 0;
    }
}

// The first number is the WAVE format tag, 1 for integer PCM and 3 for IEEE float; the second is
// the bits per sample. An unknown type yields zeros.
AudioWaveFormat SampleTypeToWaveFormat(int32_t sampleType) {
    switch (sampleType) {
    case kPrAudioSampleType_8BitInt: return {1, 8};
    case kPrAudioSampleType_16BitInt: return {1, 16};
    case kPrAudioSampleType_24BitInt: return {1, 24};
    case kPrAudioSampleType_32BitInt: return {1, 32};
    case kPrAudioSampleType_32BitFloat: return {3, 32};
    default: return {0, 0};
    }
}

// Each channel starts at its own offset and steps by the channel count, so with two channels the
// second one fills places 1, 3, 5 and so on. The samples are copied bit for bit.
void InterleaveFloat32(const float* const* channels, uint32_t* destination, uint32_t channelCount, uint32_t frames) {
    for (uint32_t c = 0; c < channelCount; ++c) {
        const auto* source = reinterpret_cast<const uint32_t*>(channels[c]);
        uint32_t* d = destination + c;
        for (uint32_t f = 0; f < frames; ++f, d += channelCount)
            *d = source[f];
    }
}

// The buffers only grow, and their old samples are not carried over, so this has to come before
// rendering into them.
void ZephlaneExporter::EnsureChannelBuffers(int64_t frames) {
    if (frames <= m_channelBufferCapacity)
        return;
    for (float*& b : m_channelBuffers) {
        delete[] b;
        b = nullptr;
    }
    for (float*& b : m_channelBuffers)
        b = new float[size_t(frames)];
    m_channelBufferCapacity = frames;
}

// Does its work on the first frame of each group and returns at once for the others, so one audio
// block covers the whole group.
void ZephlaneExporter::WriteAudioForFrame(uint32_t frameNumber) {
    if (m_exportRec->exportAudio == 0 || frameNumber % m_frameGroupSize != 0)
        return;
    // Multiplying before dividing loses a fraction once per block instead of once per frame. With
    // 10160640000 ticks per frame and 5292000 per sample, a group of 10 frames gives 19200
    // samples.
    int64_t samplesToRender = int64_t(m_frameGroupSize) * m_ticksPerFrame / m_ticksPerSample;
    // The last group takes whatever is left, including samples lost to rounding in earlier blocks.
    // With 95 frames in groups of 10 that is frame 90, as 90 + 10 reaches 95. The sum is done in
    // 64 bits so that it cannot wrap.
    if (uint64_t(frameNumber) + m_frameGroupSize >= m_numFrames)
        samplesToRender = m_samplesRemaining;
    if (samplesToRender > m_samplesRemaining) {
        WriteLogLine(FormatStdString(
            "INTERNAL ERROR: samplesToRender > m_samplesRemaining: %lld > %lld, frameNumber: %u, frameGroupSize: %u",
            (long long)samplesToRender, (long long)m_samplesRemaining, frameNumber, m_frameGroupSize));
        // Limits the block to the remainder, so the count below cannot go negative.
        samplesToRender = m_samplesRemaining;
    }
    RenderAudioBlock(samplesToRender);
    m_samplesRemaining -= samplesToRender;
}

void ZephlaneExporter::RenderAudioBlock(int64_t frames) {
    // Computed in 64 bits because the chunk size passed to the writer has 32. At 4 bytes and 32
    // channels a sample frame takes 128 bytes, so at most 33554431 of them fit.
    const uint64_t bytes = uint64_t(m_bytesPerSample) * uint64_t(m_numChannels) * uint64_t(frames);
    if (bytes > UINT32_MAX)
        throw Exporter::ExportError(exportReturn_ErrOther, "Audio block too large");
    if (frames > m_channelBufferCapacity)
        EnsureChannelBuffers(frames);
    const auto* sequenceAudio = m_suites->sequenceAudio.Get<PrSDKSequenceAudioSuite>();
    int32_t maxBlip = 0;
    sequenceAudio->GetMaxBlip(m_audioRenderID, m_ticksPerFrame, &maxBlip);
    const uint32_t index = m_audioBlockCount++;
    WriteLogLine(FormatStdString("a: %u, s: %lld, maxBlip: %d", index, (long long)frames, maxBlip));

    // a host without a positive block limit gets the whole block at once
    const int64_t step = maxBlip > 0 ? maxBlip : std::max<int64_t>(frames, 1);
    // The cursors move forward with each piece, while m_channelBuffers keeps the starts that the
    // conversion needs afterwards.
    std::copy(m_channelBuffers.begin(), m_channelBuffers.end(), m_channelCursors.begin());
    for (int64_t left = frames; left > 0;) {
        // A block of 19200 with a limit of 8000 is fetched as 8000, 8000 and 3200.
        const int64_t k = std::min(left, step);
        const prSuiteError r = sequenceAudio->GetAudio(m_audioRenderID, uint32_t(k), m_channelCursors.data(), 0);
        if (r != 0)
            throw Exporter::ExportError(r, FormatStdString("GetAudio() failed: %d", r));
        for (float*& cursor : m_channelCursors)
            cursor += k;
        left -= k;
    }

    // The buffer never shrinks and may be longer than this block, so the length written comes from
    // chunkBytes and not from its size.
    if (m_interleaveBuffer.size() < bytes)
        m_interleaveBuffer.resize(size_t(bytes), 0);
    uint8_t* out = m_interleaveBuffer.data();
    float** in = m_channelBuffers.data();
    const uint32_t channels = uint32_t(m_numChannels);
    const uint32_t n = uint32_t(frames);
    uint32_t chunkBytes = uint32_t(bytes);
    // An empty block skips the conversion but is still written, as a chunk of zero bytes.
    if (frames > 0) {
        switch (m_sampleType) {
        case kPrAudioSampleType_8BitInt: {
            m_suites->audio.Get<PrSDKAudioSuite>()->ConvertAndInterleaveTo8BitInteger(in, reinterpret_cast<char*>(out),
                                                                                      channels, n);
            // 8-bit WAVE samples are unsigned, with silence at 128. The shift maps -128 to 0, 0 to
            // 128 and 127 to 255, wrapping within the byte.
            for (uint32_t i = 0; i < chunkBytes; ++i)
                out[i] = uint8_t(out[i] + 128);
            break;
        }
        case kPrAudioSampleType_16BitInt:
            m_suites->audio.Get<PrSDKAudioSuite>()->ConvertAndInterleaveTo16BitInteger(
                in, reinterpret_cast<int16_t*>(out), channels, n);
            break;
        case kPrAudioSampleType_24BitInt:
            m_suites->audio.Get<PrSDKAudioSuite>()->ConvertAndInterleaveTo24BitInteger(
                in, reinterpret_cast<char*>(out), channels, n);
            break;
        case kPrAudioSampleType_32BitInt:
            m_suites->audio.Get<PrSDKAudioSuite>()->ConvertAndInterleaveTo32BitInteger(
                in, reinterpret_cast<int32_t*>(out), channels, n);
            break;
        case kPrAudioSampleType_32BitFloat:
            InterleaveFloat32(in, reinterpret_cast<uint32_t*>(out), channels, n);
            break;
        default:
            chunkBytes = 0;
            break;
        }
    }
    m_aviWriter->writeChunk(m_audioStream, out, chunkBytes, uint32_t(frames), false);
}
