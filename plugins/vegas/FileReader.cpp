/*
 * Opens an AVI file and describes its first video stream and its PCM or float audio streams as
 * stream records. OpenFileReader() parses the file, then SetupVideoStreamInfo() learns from the
 * codec, through ProbeVideoStream(), what the video holds and which format to decode it to, and
 * derives rate, length, data rates and plane layout. Audio streams are appended after the video.
 * Failures leave as exceptions, and the functions at the end turn format fields into short texts.
 */
#include "FileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "VegasAudio.h"
#include "VegasPlatform.h"

namespace vegas {

namespace {

// The first bytes of a stored format record into a record of our own; an
// empty or short one leaves the rest as it was.
void CopyFormatPrefix(void* record, size_t recordSize, const std::vector<uint8_t>& format) {
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!format.empty())
        std::memcpy(record, format.data(), std::min(recordSize, format.size()));
}

constexpr int32_t kParamIsYuv = 1040;
constexpr uint8_t kWaveGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The parameter call works in place: value goes in as the format id and comes back as the answer.
// The result is -1 for a format that is not YUV and for a colour space other than 1 or 2.
int32_t ColorCode(ZephlaneCodec& codec, int32_t format, int32_t colorSpace) {
    int32_t value = format;
    codec.getParam(kParamIsYuv, value);
    if (!value)
        return -1;
    return colorSpace == 1 ? 0x203 : colorSpace == 2 ? 0x204 : -1;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// 100-nanosecond units of a length at a rate, held to the int64 range
int64_t Duration(double units, double perSecond) {
    double d = units / perSecond * 10000000.0;
    // Written as a negation so that NaN, as from zero units at a zero rate, also gives 0. The cap
    // below keeps the cast inside int64. For example, 300 frames at 30 per second give 100000000.
    if (!(d >= 0))
        return 0;
    return d >= 9.2e18 ? int64_t(9200000000000000000LL) : int64_t(d);
}

} // namespace

// Packs the planes back to back. Sizes 100, 0 and 50 give offsets 0, 0 and 100 and a total of 150;
// an absent plane gets zero stride and offset. The total is kept in 64 bits so the caller can
// refuse a frame whose offsets would not fit in 32.
PlaneLayout PlaneLayoutFromSizes(const ZephlanePlanes& planes) {
    PlaneLayout layout;
    uint64_t offset = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t size = planes.plane[k].size > 0 ? planes.plane[k].size : 0;
        layout.size[k] = size;
        layout.stride[k] = size ? planes.plane[k].stride : 0;
        layout.offset[k] = size ? uint32_t(offset) : 0;
        offset += uint64_t(size);
    }
    layout.total = offset;
    return layout;
}

const std::vector<AviFrameEntry>& FrameIndex(const AviStream& stream) {
    return stream.useOpenDmlIndex ? stream.openDmlIndex : stream.idx1Index;
}

// Snaps a rate within 0.01 of a whole number to that number, or one near n*1000/1001 to that
// fraction. 2997/100 is 0.03 away from 30 but matches 30000/1001; 25/2 matches neither and stays
// as it is. A zero in either field means 30/1.
void ReduceFrameRate(uint32_t rate, uint32_t scale, uint32_t& numerator, uint32_t& denominator) {
    numerator = rate;
    denominator = scale;
    if (numerator == 0 || denominator == 0) {
        numerator = 30;
        denominator = 1;
    }
    double fps = double(numerator) / double(denominator);
    double r = std::round(fps);
    if (std::fabs(r - fps) < 0.01 && r <= 4294967295.0) {
        numerator = uint32_t(r);
        denominator = 1;
    } else if (std::fabs(r * 1000 / 1001 - fps) < 0.01 && r * 1000 <= 4294967295.0) {
        numerator = uint32_t(r * 1000);
        denominator = 1001;
    }
    ReduceRatio(numerator, denominator);
}

void ReduceRatio(uint32_t& a, uint32_t& b) {
    uint32_t g = std::gcd(a, b);
    // The gcd is zero only when both values are, and then the divisions below need a nonzero
    // divisor.
    if (g == 0)
        g = 1;
    a /= g;
    b /= g;
}

const AviStream& ProbeVideoStream(const AviReader& reader, ZephlaneCodec& codec, VideoProbe* probe) {
    std::vector<size_t> video = reader.findStreams(FourCC("vids"));
    if (video.empty())
        throw std::runtime_error("Avi has no video stream");
    const AviStream& stream = reader.stream(video[0]);
    std::vector<uint8_t> header = stream.formatExtra();
    if (header.empty())
        throw std::runtime_error("Compressed format size is zero");
    if (header.size() > 0x7FFFFFFF)
        throw std::runtime_error("Compressed format size is too large");
    // The format starts as 0 and is filled in by the query, which reports what the compressed
    // stream holds.
    ZephlaneFrameTypeEx compressed{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, 0, 0, 0, 0, 0};
    try {
        codec.decompressQuery(header.data(), int32_t(header.size()), nullptr,
                              reinterpret_cast<ZephlaneFrameType*>(&compressed));
    } catch (const std::exception& e) {
        throw std::runtime_error(JoinText({"Decompress query failed: ", e.what()}));
    }
    const CodecInfo* codecInfo = nullptr;
    const FormatInfo* formatInfo = nullptr;
    try {
        codecInfo = &CodecInfos.Lookup_by_zepType(compressed.format);
        formatInfo = &FormatInfos.Lookup_by_zepType(codecInfo->readFormat);
    } catch (const std::exception& e) {
        throw std::runtime_error(
            JoinText({"No Vegas decode type for: ", FormatIdName(compressed.format), ". Detail: ", e.what()}));
    }
    // Rows are flipped unless the chosen format is marked top-down.
    ZephlaneFrameTypeEx decode{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, formatInfo->id,
                               (formatInfo->flags & kFormatTopDown) ? 0u : ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};
    try {
        // Asks whether the codec accepts the format picked from the tables. A refusal means the
        // tables and the codec disagree, hence a logic_error where the failures above are runtime
        // errors.
        codec.decompressQuery(header.data(), int32_t(header.size()), reinterpret_cast<ZephlaneFrameType*>(&decode));
    } catch (const std::exception& e) {
        throw std::logic_error(JoinText({"Internal error: Decode test ", FormatIdName(compressed.format), " -> ",
                                         FormatIdName(formatInfo->id), " failed: ", e.what()}));
    }
    if (probe) {
        probe->compressedType = compressed;
        probe->decodeType = decode;
        probe->format = formatInfo;
        probe->codec = codecInfo;
    }
    return stream;
}

void SetupVideoStreamInfo(VideoStreamInfo& info, AviReader& reader) {
    info.ordinal = 0;
    info.position = -1;
    ZephlaneCodec codec;
    VideoProbe probe;
    info.stream = ProbeVideoStream(reader, codec, &probe);
    info.compressedType = probe.compressedType;
    info.decodeType = probe.decodeType;
    info.format = *probe.format;
    info.codec = *probe.codec;
    info.streamHeader = info.stream.formatExtra();

    // Cleared first because a stored format shorter than 40 bytes fills only the start of the
    // record.
    std::memset(&info.strf, 0, sizeof info.strf);
    CopyFormatPrefix(&info.strf, 40, info.stream.format);
    SfStreamRecord& s = info.stored;
    std::memset(&s, 0, sizeof s);
    s.size = sizeof(SfStreamRecord);
    s.kind = kSfKindVideo;
    s.format.bitmap = info.strf;

    const std::vector<AviFrameEntry>& index = FrameIndex(info.stream);
    info.frameCount = index.size();
    ReduceFrameRate(info.stream.header.dwRate, info.stream.header.dwScale, info.rateNumerator, info.rateDenominator);
    info.frameRate = double(info.rateNumerator) / double(info.rateDenominator);
    info.duration = Duration(double(info.frameCount), info.frameRate);

    // Both rates multiply before dividing, in 64 bits, to lose as little as possible. At 30/1, 300
    // frames totalling 3000000 bytes average 300000 bytes per second, and a largest frame of 20000
    // bytes gives a peak of 600000.
    uint64_t total = 0, largest = 0;
    for (const AviFrameEntry& e : index) {
        total += e.size;
        largest = std::max<uint64_t>(largest, e.size);
    }
    // an empty stream has no rate
    info.bytesPerSecond = info.frameCount ? uint64_t(info.rateNumerator) * total / info.rateDenominator / info.frameCount : 0;
    info.peak = uint64_t(info.rateNumerator) * largest / info.rateDenominator;
    info.ratesKnown = true;
    s.length = int64_t(info.frameCount);

    SfVideoFormatBlock& v = s.block.video;
    v.size = 64;
    int32_t interlace = info.compressedType.interlace;
    v.fieldOrder = (interlace == 1 || interlace == 3) ? 1 : interlace == 2 ? 2 : 0;
    v.frameRate = info.frameRate;
    v.pixelAspect = 1.0;
    v.alpha = uint32_t(info.format.flags & kFormatAlpha);
    v.colorCode = ColorCode(codec, info.compressedType.format, info.compressedType.colorSpace);

    info.planes = PlaneLayoutFromSizes(codec.initPlanesCommon(reinterpret_cast<const ZephlaneFrameType*>(&info.decodeType), nullptr));
    // This limit also keeps the 32-bit plane offsets and the biSizeImage set below from being cut
    // short.
    if (info.planes.total > 0x7FFFFFFF)
        throw std::runtime_error("Decoded frame too large");

    // Copied only once the stored record is complete, since the decoded one differs just in bit
    // depth, compression, image size and colour code.
    info.decoded = s;
    info.decoded.format.bitmap.biBitCount = info.format.bitCount;
    info.decoded.format.bitmap.biCompression = info.format.fourcc;
    info.decoded.format.bitmap.biSizeImage = uint32_t(info.planes.total);
    info.decoded.block.video.colorCode = ColorCode(codec, info.format.id, info.decodeType.colorSpace);
}

void OpenFileReader(FileReader& r, const std::u16string& name, SfResult& code) {
    r.streams.clear();
    r.video = nullptr;
    r.file.close();
    if (!OpenForRead(r.file, name)) {
        code = SF_E_INPUT_OPEN;
        throw std::runtime_error("File open failed");
    }
    if (!r.reader.parse(r.file, false))
        throw std::runtime_error(JoinText({"Avi parse failed:\n", r.reader.messages()}));
    auto video = std::make_shared<VideoStreamInfo>();
    SetupVideoStreamInfo(*video, r.reader);
    r.video = video.get();
    r.streams.push_back(std::move(video));

    int32_t ordinal = 0;
    for (size_t place : r.reader.findStreams(FourCC("auds"))) {
        const AviStream& stream = r.reader.stream(place);
        // Zeroed, so a missing format reads as tag 0 and the stream is skipped below.
        AviWaveFormatExtensible h{};
        CopyFormatPrefix(&h, sizeof h, stream.format);
        uint8_t sub[16] = {};
        if (h.format.wFormatTag == 0xFFFE) {
            std::memcpy(sub, h.subFormat, 16);
        } else {
            // A plain tag is widened to the GUID form that extensible headers carry, so one test
            // serves both. Tag 1 becomes the bytes 01 00 plus the fixed tail; tags other than PCM
            // (1) and float (3) are passed over.
            sub[0] = uint8_t(h.format.wFormatTag);
            sub[1] = uint8_t(h.format.wFormatTag >> 8);
            std::memcpy(sub + 2, kWaveGuidTail, 14);
        }
        uint16_t subTag = uint16_t(sub[0] | sub[1] << 8);
        if ((subTag != 1 && subTag != 3) || std::memcmp(sub + 2, kWaveGuidTail, 14) != 0)
            continue;
        // both are divisors later
        if (h.format.nBlockAlign == 0 || h.format.nSamplesPerSec == 0)
            continue;
        auto audio = std::make_shared<AudioStreamInfo>();
        // Counted after the skips, so ordinals have no gaps. The position is the index in
        // r.streams, where the video holds entry 0: the first audio stream kept has ordinal 0 and
        // position 1.
        audio->ordinal = ordinal++;
        audio->position = int32_t(r.streams.size());
        audio->stream = stream;
        audio->header = h;
        audio->length = stream.header.dwLength;
        audio->duration = Duration(double(audio->length), double(h.format.nSamplesPerSec));
        // Uncompressed audio has a constant rate, so average and peak agree: 48000 samples of 4
        // bytes give 192000 bytes per second.
        audio->bytesPerSecond = audio->peak = uint64_t(h.format.nSamplesPerSec) * h.format.nBlockAlign;
        audio->ratesKnown = true;
        SfStreamRecord& s = audio->stored;
        s.size = sizeof(SfStreamRecord);
        s.kind = kSfKindAudio;
        s.length = int64_t(audio->length);
        s.block.audioBlock[0] = 32;
        WaveToAudioFormatRecord(s.format.audio, h);
        audio->decoded = s;
        r.streams.push_back(std::move(audio));
    }
}

// Taking 64 bits lets unsigned 32-bit fields print without turning negative.
std::u16string IntToText(int64_t value) { return Ascii(std::to_string(value)); }

std::u16string ChannelsText(uint32_t channels) {
    if (channels == 1)
        return u"Mono";
    if (channels == 2)
        return u"Stereo";
    return IntToText(channels) + u" channels";
}

// Gives text such as "48000 Hz, 16 Bit, Stereo".
std::u16string AudioSummaryText(const AviWaveFormat& f) {
    return IntToText(f.nSamplesPerSec) + u" Hz, " + IntToText(f.wBitsPerSample) + u" Bit, " + ChannelsText(f.nChannels);
}

// Gives text such as "1920x1080x24"; a negative height keeps its minus sign.
std::u16string VideoSummaryText(const SfBitmapInfoHeader& h) {
    return IntToText(h.biWidth) + u"x" + IntToText(h.biHeight) + u"x" + IntToText(h.biBitCount);
}

} // namespace vegas
