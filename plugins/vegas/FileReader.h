// A parsed AVI file and the descriptions of its usable streams: the host
// records VEGAS receives and what the stream objects need to deliver data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AviReader.h"
#include "VegasFormats.h"
#include "ZephlaneCodec.h"
#include "host/VegasHost.h"

namespace vegas {

class CReadFile;
class StreamWrapper;

// Decoded frame layout: the planes follow one another from offset 0.
struct PlaneLayout {
    uint32_t offset[4] = {};
    int32_t stride[4] = {};
    int32_t size[4] = {};
    uint64_t total = 0;
};
PlaneLayout PlaneLayoutFromSizes(const ZephlanePlanes& planes);

// The index of a stream's chunks: the OpenDML one when the stream has it.
const std::vector<AviFrameEntry>& FrameIndex(const AviStream& stream);

struct StreamInfo {
    virtual ~StreamInfo() = default;
    virtual StreamWrapper* createWrapper(CReadFile* owner) = 0;

    SfStreamRecord stored{};
    SfStreamRecord decoded{};
    int32_t ordinal = 0;
    int32_t position = -1;
    AviStream stream;
    uint64_t bytesPerSecond = 0;
    uint64_t peak = 0;
    bool ratesKnown = false;
};

struct VideoStreamInfo : StreamInfo {
    StreamWrapper* createWrapper(CReadFile* owner) override;

    SfBitmapInfoHeader strf{};
    std::vector<uint8_t> streamHeader;  // the codec's header behind the bitmap header
    ZephlaneFrameTypeEx compressedType{};
    ZephlaneFrameTypeEx decodeType{};
    PlaneLayout planes;
    FormatInfo format{};
    CodecInfo codec{};
    uint64_t frameCount = 0;
    uint32_t rateNumerator = 1;
    uint32_t rateDenominator = 1;
    double frameRate = 1.0;
    int64_t duration = 0;
};

struct AudioStreamInfo : StreamInfo {
    StreamWrapper* createWrapper(CReadFile* owner) override;

    AviWaveFormatExtensible header{};
    uint64_t length = 0;
    int64_t duration = 0;
};

struct FileReader {
    fileio::NativeFile file;
    AviReader reader;
    std::vector<std::shared_ptr<StreamInfo>> streams;
    VideoStreamInfo* video = nullptr;
};

// Throws std::runtime_error; a file that cannot be opened sets code to
// SF_E_INPUT_OPEN first.
void OpenFileReader(FileReader& reader, const std::u16string& name, SfResult& code);
void SetupVideoStreamInfo(VideoStreamInfo& info, AviReader& reader);

struct VideoProbe {
    ZephlaneFrameTypeEx compressedType{};
    ZephlaneFrameTypeEx decodeType{};
    const FormatInfo* format = nullptr;
    const CodecInfo* codec = nullptr;
};
const AviStream& ProbeVideoStream(const AviReader& reader, ZephlaneCodec& codec, VideoProbe* probe);

// Reduced frame rate of a stream header's rate and scale.
void ReduceFrameRate(uint32_t rate, uint32_t scale, uint32_t& numerator, uint32_t& denominator);
// Both divided by their greatest common divisor; 0 and 0 stay.
void ReduceRatio(uint32_t& a, uint32_t& b);

std::u16string ChannelsText(uint32_t channels);
std::u16string AudioSummaryText(const AviWaveFormat& format);
std::u16string VideoSummaryText(const SfBitmapInfoHeader& header);
std::u16string IntToText(int64_t value);

} // namespace vegas
