// Audio of an imported file: the WAVE checks, the file information, reads
// delivered as floats per channel, and the channel layout.
#include "ImporterNames.h"
#include "PremiereLog.h"
#include "ZephlaneImporter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// Parses WAVE formats and delivers audio to the host as one float array per channel.
// SetupAudioInfo has to run first: it fills the AudioInfo and sets valid only when its checks
// pass, and the other functions branch on that flag. importAudio maps a sample position to bytes,
// gathers them from the indexed chunks, pads with silence and converts. It keeps its scratch
// buffer and the next read position in the AudioInfo between calls. GetAudioChannelLayout derives
// speaker labels from the same parsed format.
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// FormatGuid writes this tail and IsBaseGuid compares against it, so both must use the same bytes.
constexpr uint8_t kBaseGuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Values are assembled byte by byte, which works for unaligned data and any host byte order.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The block is copied into a zeroed 40-byte array, so fields that a short block lacks read as 0. A
// 16-byte block, for example, gives cbSize, channel mask and subformat of 0. Bytes after the
// fortieth are ignored.
WaveFormat ReadWaveFormat(const std::vector<uint8_t>& block) {
    uint8_t b[40] = {};
    std::memcpy(b, block.data(), std::min<size_t>(block.size(), sizeof b));
    WaveFormat f;
    f.wFormatTag = Le16(b + 0);
    f.nChannels = Le16(b + 2);
    f.nSamplesPerSec = Le32(b + 4);
    f.nAvgBytesPerSec = Le32(b + 8);
    f.nBlockAlign = Le16(b + 12);
    f.wBitsPerSample = Le16(b + 14);
    f.cbSize = Le16(b + 16);
    f.validBits = Le16(b + 18);
    f.dwChannelMask = Le32(b + 20);
    f.subFormat.data1 = Le32(b + 24);
    f.subFormat.data2 = Le16(b + 28);
    f.subFormat.data3 = Le16(b + 30);
    std::memcpy(f.subFormat.data4, b + 32, 8);
    return f;
}

// A plain tag is widened to a GUID with the tag in data1, so plain and extensible headers pass
// through the same checks. Tag 3 becomes a GUID beginning 00000003-0000-0010.
AudioGuid FormatGuid(const WaveFormat& f) {
    if (f.wFormatTag == kWaveFormatExtensible)
        return f.subFormat;
    AudioGuid g;
    g.data1 = f.wFormatTag;
    g.data2 = 0x0000;
    g.data3 = 0x0010;
    std::memcpy(g.data4, kBaseGuidTail, 8);
    return g;
}

// When this holds, data1 alone identifies the format and can be used like a plain tag.
bool IsBaseGuid(const AudioGuid& g) {
    return g.data2 == 0x0000 && g.data3 == 0x0010 && std::memcmp(g.data4, kBaseGuidTail, 8) == 0;
}

// Returns a reference into the stream, which must outlive its use.
const std::vector<AviFrameEntry>& AudioIndex(const AviStream& s) {
    return s.useOpenDmlIndex ? s.openDmlIndex : s.idx1Index;
}

} // namespace

// Tag 1 is integer PCM and tag 3 is float. The bit count is not looked at for float, because
// SetupAudioInfo has already insisted on 32.
int32_t WaveToSampleType(int32_t tag, int32_t bits) {
    if (tag == 1) {
        switch (bits) {
        case 8: return kPrAudioSampleType_8BitInt;
        case 16: return kPrAudioSampleType_16BitInt;
        case 24: return kPrAudioSampleType_24BitInt;
        case 32: return kPrAudioSampleType_32BitInt;
        default: return kPrAudioSampleType_Other;
        }
    }
    if (tag == 3)
        return kPrAudioSampleType_32BitFloat;
    return kPrAudioSampleType_Other;
}

// Expects a single bit. A combination of bits, or a bit above 0x20000, matches no row and is
// labelled discrete.
int32_t SpeakerToChannelLabel(uint32_t bit) {
    static const std::pair<uint32_t, int32_t> table[] = {
        {0x1, kPrAudioChannelLabel_FrontLeft},         {0x2, kPrAudioChannelLabel_FrontRight},
        {0x4, kPrAudioChannelLabel_FrontCenter},       {0x8, kPrAudioChannelLabel_LowFrequency},
        {0x10, kPrAudioChannelLabel_BackLeft},         {0x20, kPrAudioChannelLabel_BackRight},
        {0x40, kPrAudioChannelLabel_FrontLeftOfCenter}, {0x80, kPrAudioChannelLabel_FrontRightOfCenter},
        {0x100, kPrAudioChannelLabel_BackCenter},      {0x200, kPrAudioChannelLabel_SideLeft},
        {0x400, kPrAudioChannelLabel_SideRight},       {0x800, kPrAudioChannelLabel_TopCenter},
        {0x1000, kPrAudioChannelLabel_TopFrontLeft},   {0x2000, kPrAudioChannelLabel_TopFrontCenter},
        {0x4000, kPrAudioChannelLabel_TopFrontRight},  {0x8000, kPrAudioChannelLabel_TopBackLeft},
        {0x10000, kPrAudioChannelLabel_TopBackCenter}, {0x20000, kPrAudioChannelLabel_TopBackRight},
    };
    for (const auto& [speaker, label] : table)
        if (speaker == bit)
            return label;
    return kPrAudioChannelLabel_Discrete;
}

std::string GuidToText(const AudioGuid& g) {
    return FormatStdString("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1, unsigned(g.data2),
                           unsigned(g.data3), unsigned(g.data4[0]), unsigned(g.data4[1]), unsigned(g.data4[2]),
                           unsigned(g.data4[3]), unsigned(g.data4[4]), unsigned(g.data4[5]), unsigned(g.data4[6]),
                           unsigned(g.data4[7]));
}

// Samples are moved as raw 32-bit patterns, with no conversion. With two channels, channel 1 takes
// words 1, 3, 5 and so on. Each destination must have room for the full frame count.
void DeinterleaveFloat(const uint32_t* source, float** destinations, uint32_t channels, uint32_t frames) {
    for (uint32_t c = 0; c < channels; ++c) {
        float* out = destinations[c];
        const uint32_t* in = source + c;
        for (uint32_t f = 0; f < frames; ++f, in += channels)
            std::memcpy(&out[f], in, 4);
    }
}

int32_t SetupAudioInfo(AudioInfo& audio, const AviStream& stream) {
    // Cleared first, so that every early return below leaves the stream marked unusable.
    audio.valid = false;
    audio.stream = &stream;
    audio.m_numAudioSampleFrames = stream.header.dwLength;
    // Sixteen bytes reach just to the end of wBitsPerSample, the last field the checks below need
    // from a plain header.
    if (stream.format.size() < 16) {
        PrLog("Avi audio stream format size is too small: %d", int(stream.format.size()));
        return imBadFile;
    }
    // Stored before the remaining checks, so FillAudioFileInfo can still log and report a rejected
    // format.
    audio.format = ReadWaveFormat(stream.format);
    audio.guid = FormatGuid(audio.format);
    const WaveFormat& f = audio.format;
    if (!IsBaseGuid(audio.guid) || (audio.guid.data1 != 1 && audio.guid.data1 != 3)) {
        PrLog("Avi unsupported audio stream format: %s", GuidToText(audio.guid).c_str());
        return imBadFile;
    }
    if (f.nChannels > kPrMaxAudioChannels) {
        PrLog("Avi too many audio channels: %d", int(f.nChannels));
        return imBadFile;
    }
    const bool floatSamples = audio.guid.data1 == 3;
    const uint16_t bits = f.wBitsPerSample;
    // float blocks must hold the 32-bit values the de-interleave reads
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (floatSamples && bits != 32)) {
        PrLog("Avi unsupported audio bits per sample: %d", int(bits));
        return imBadFile;
    }
    // importAudio sizes its buffer by nBlockAlign, but the conversion walks it by channels and
    // sample width. A disagreement would read outside the buffer. For 24-bit stereo the value must
    // be 3 * 2 = 6.
    if (f.nBlockAlign != (bits / 8) * f.nChannels) {
        PrLog("Avi audio stream format error: nBlockAlign != nChannels * (wBitsPerSample / 8)");
        return imBadFile;
    }
    audio.sampleType = WaveToSampleType(int32_t(audio.guid.data1), bits);
    audio.m_audioPosition = 0;
    audio.valid = true;
    return imNoErr;
}

void FillAudioFileInfo(AudioInfo& audio, imFileInfoRec8* rec) {
    const WaveFormat& f = audio.format;
    if (!audio.valid)
        PrLog("Audio is INVALID! Dummy:");
    PrLog("Audio info:");
    PrLog("    wFormatTag:      %d", int(f.wFormatTag));
    PrLog("    format guid:     %s", GuidToText(FormatGuid(f)).c_str());
    PrLog("    nChannels:       %d", int(f.nChannels));
    PrLog("    nSamplesPerSec:  %d", int(f.nSamplesPerSec));
    PrLog("    wBitsPerSample:  %d", int(f.wBitsPerSample));
    PrLog("    dwChannelMask:   0x%x", f.dwChannelMask);
    PrLog("    numSampleFrames: %d", int(audio.m_numAudioSampleFrames));
    if (audio.valid) {
        rec->audInfo.numChannels = f.nChannels;
        rec->audInfo.sampleRate = float(f.nSamplesPerSec);
        rec->audInfo.sampleType = audio.sampleType;
        rec->audDuration = audio.m_numAudioSampleFrames;
    } else {
        // A rejected stream is still described with plausible values and zero duration: 0 channels
        // become 1, and a rate of 0 Hz becomes 1000.
        int32_t channels = std::min<int32_t>(f.nChannels, kPrMaxAudioChannels);
        rec->audInfo.numChannels = channels == 0 ? 1 : channels;
        rec->audInfo.sampleRate = float(std::clamp<uint32_t>(f.nSamplesPerSec, 1000, 192000));
        rec->audInfo.sampleType = kPrAudioSampleType_Other;
        rec->audDuration = 0;
    }
}

int32_t importAudio(AudioInfo& audio, imImportAudioRec7* rec) {
    // Reports success and leaves the host's buffers untouched, in line with the zero duration
    // given for such a stream.
    if (!audio.valid)
        return imNoErr;
    const WaveFormat& f = audio.format;
    // A negative position means continue where the last request ended. After a request at 48000
    // for 1024 frames, the next one starts at 49024.
    const int64_t start = rec->position < 0 ? audio.m_audioPosition : rec->position;
    // the host's position is outside input: the end saturates
    const int64_t end = start > INT64_MAX - int64_t(rec->size) ? INT64_MAX : start + int64_t(rec->size);
    const uint64_t blockAlign = f.nBlockAlign;
    const uint64_t sizeBytes = blockAlign * uint64_t(rec->size);
    // a start beyond any stream still reads as silence, without overflow
    const int64_t startBytes = start > INT64_MAX / int64_t(std::max<uint64_t>(blockAlign, 1))
                                   ? INT64_MAX
                                   : start * int64_t(blockAlign);
    PrLog("importAudioRec7P->position: %lld", (long long)rec->position);
    PrLog("m_audioPosition           : %lld", (long long)audio.m_audioPosition);
    PrLog("startPos                  : %lld", (long long)start);
    PrLog("importAudioRec7P->size    : %u", rec->size);
    PrLog("endPos                    : %lld", (long long)end);
    PrLog("m_numAudioSampleFrames    : %lld", (long long)audio.m_numAudioSampleFrames);
    PrLog("startPosBytes             : %lld", (long long)startBytes);
    PrLog("sizeBytes                 : %lld", (long long)sizeBytes);
    // Has to precede the resize, so that an oversized request allocates nothing and does not move
    // the read position.
    if (sizeBytes > kMaxAudioRequestBytes) {
        PrLog("importAudio: request too large: %lld", (long long)sizeBytes);
        return imDecompressionError;
    }
    // The buffer only grows here and keeps bytes of earlier requests, which is why the unread part
    // is overwritten further down.
    if (audio.buffer.size() < sizeBytes)
        audio.buffer.resize(size_t(sizeBytes));
    uint8_t* bytes = audio.buffer.data();

    ImporterFile& file = audio.owner.m_file;
    const std::vector<AviFrameEntry>& index = AudioIndex(*audio.stream);
    const uint64_t fileSize = file.size();
    // the last chunk that begins at or before the first byte, if it holds it
    auto it = std::upper_bound(index.begin(), index.end(), uint64_t(startBytes),
                               [](uint64_t v, const AviFrameEntry& e) { return v < e.bytesBefore; });
    uint64_t read = 0;
    // The search needs the index in ascending bytesBefore order. Take chunks of 4000 bytes
    // starting at 0, 4000 and 8000, and a start of 5000: the search stops at 8000 and one step
    // back gives 4000. Reading begins at offset 1000, takes up to 3000 bytes, then goes on at
    // offset 0 of the next chunk.
    if (it != index.begin() && startBytes >= 0) {
        --it;
        if (uint64_t(startBytes) - it->bytesBefore < it->size) {
            for (; it != index.end() && read < sizeBytes; ++it) {
                const uint64_t offset = read + uint64_t(startBytes) - it->bytesBefore;
                // If the next chunk starts later than the bytes read so far, the unsigned
                // subtraction wraps to a huge value, so a gap in the index also ends the loop
                // here.
                if (offset > it->size)
                    break;
                const uint64_t count = std::min<uint64_t>(it->size - offset, sizeBytes - read);
                // An empty chunk, or one already used up, is stepped over instead of ending the
                // read.
                if (count == 0)
                    continue;
                const uint64_t target = it->position + offset;
                if (!AviChunkInFile(*it, fileSize)) {
                    PrLog("importAudio: chunk past the end of the file: %lld, size: %u", (long long)it->position,
                          it->size);
                    break;
                }
                PrLog("reading : %lld, %lld, %lld", (long long)(uint64_t(startBytes) + read), (long long)target,
                      (long long)count);
                if (!file.seek(target)) {
                    PrLog("importAudio: seek error: %lld, pos: %lld", (long long)target, (long long)file.tell());
                    break;
                }
                const uint64_t got = file.read(bytes + read, uint32_t(count));
                // Counted before the check for a short read, so partial data is kept and silence
                // begins exactly where it stops.
                read += got;
                if (got < count) {
                    PrLog("importAudio: read error: %lld, read: %lld", (long long)count, (long long)got);
                    break;
                }
            }
        }
    }
    PrLog("fill    : %lld", (long long)(sizeBytes - read));
    const bool eightBit = audio.sampleType == kPrAudioSampleType_8BitInt;
    // what is not read is silence: 0x80 for unsigned 8-bit samples, else 0
    std::memset(bytes + read, eightBit ? 0x80 : 0x00, size_t(sizeBytes - read));
    // Advances by the whole request even when part of it was silence, which keeps sequential reads
    // in step with the timeline.
    audio.m_audioPosition = end;

    const uint32_t channels = f.nChannels;
    const uint32_t frames = rec->size;
    // Already in the delivered sample format, so the host's audio suite is not needed.
    if (audio.sampleType == kPrAudioSampleType_32BitFloat) {
        DeinterleaveFloat(reinterpret_cast<const uint32_t*>(bytes), rec->buffer, channels, frames);
        return imNoErr;
    }
    // Leaves four integer types, which lets the default branch of the switch stand for 32-bit
    // integers.
    if (audio.sampleType != kPrAudioSampleType_8BitInt && audio.sampleType != kPrAudioSampleType_16BitInt &&
        audio.sampleType != kPrAudioSampleType_24BitInt && audio.sampleType != kPrAudioSampleType_32BitInt)
        return imDecompressionError;
    const auto* suite = audio.owner.EnsureImporterSuites().audio.Get<PrSDKAudioSuite>();
    switch (audio.sampleType) {
    case kPrAudioSampleType_8BitInt:
        // Adding 128 modulo 256 turns unsigned samples into signed ones: 0x80 becomes 0, 0xFF
        // becomes 127 and 0x00 becomes -128. The silence written above as 0x80 therefore ends up
        // as 0, so the fill has to come first.
        for (uint64_t i = 0; i < sizeBytes; ++i)
            bytes[i] = uint8_t(bytes[i] + 128);
        suite->UninterleaveAndConvertFrom8BitInteger(reinterpret_cast<char*>(bytes), rec->buffer, channels, frames);
        break;
    case kPrAudioSampleType_16BitInt:
        suite->UninterleaveAndConvertFrom16BitInteger(reinterpret_cast<int16_t*>(bytes), rec->buffer, channels, frames);
        break;
    case kPrAudioSampleType_24BitInt:
        suite->UninterleaveAndConvertFrom24BitInteger(reinterpret_cast<char*>(bytes), rec->buffer, channels, frames);
        break;
    default:
        suite->UninterleaveAndConvertFrom32BitInteger(reinterpret_cast<int32_t*>(bytes), rec->buffer, channels, frames);
        break;
    }
    return imNoErr;
}

int32_t GetAudioChannelLayout(imGetAudioChannelLayoutRec* rec) {
    auto* importer = static_cast<ZephlaneImporter*>(rec->inPrivateData);
    if (importer) {
        PrLog("m_filePathUtf8: '%s'", importer->m_filePathUtf8.c_str());
        PrLog("m_streamIndex:  %d", importer->m_streamIndex);
    }
    AudioInfo& audio = RequireAudioInfo(importer);
    if (!audio.valid)
        return imUnsupported;
    const WaveFormat& f = audio.format;
    const int n = std::min<int>(f.nChannels, kPrMaxAudioChannels);
    uint32_t mask;
    // An extensible header names its speakers. For a plain one, 2 or 6 channels get a mask of all
    // ones, and the loop below then takes the lowest bits: front left and right for stereo, up to
    // back right for six. Other counts get no bits, and their labels are not written.
    if (f.wFormatTag == kWaveFormatExtensible)
        mask = f.dwChannelMask;
    else
        mask = (n == 2 || n == 6) ? 0xFFFFFFFFu : 0u;
    int written = 0;
    // Bits are taken from lowest to highest, and the loop stops at n labels, so surplus mask bits
    // are ignored.
    for (int b = 0; b < 32 && written < n; ++b)
        if (mask & (1u << b))
            rec->outChannelLabels[written++] = SpeakerToChannelLabel(1u << b);
    PrLog("Audio channel layout (%d channels):", int(f.nChannels));
    for (int k = 0; k < n; ++k)
        PrLog("    %d: %s", k, ChannelLabelName(rec->outChannelLabels[k]));
    return imNoErr;
}
