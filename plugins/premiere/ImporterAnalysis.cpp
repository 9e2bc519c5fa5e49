// The clip's properties text and its per-frame data rate.
#include "PremiereLog.h"
#include "ZephlaneImporter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Answers the host's two analysis requests from the stream indexes, without reading any media data
// here. BuildAnalysisText joins the video description with one section per audio stream and copies
// the text into the host's buffer. DataRateAnalysis works in two calls: without a buffer it
// reports the size needed, and with one it fills a sample per frame. Both obtain the video through
// RequireVideoInfo first.
double IndexMiB(const std::vector<AviFrameEntry>& index) {
    uint64_t total = 0;
    for (const AviFrameEntry& e : index)
        total += e.size;
    return double(total) / 1024.0 / 1024.0;
}

void LogFileLines(const ZephlaneImporter& importer, int32_t bufferSize) {
    PrLog("m_filePathUtf8: '%s'", importer.m_filePathUtf8.c_str());
    PrLog("m_streamIndex:  %d", importer.m_streamIndex);
    PrLog("buffersize: %d", bufferSize);
}

} // namespace

std::string DescribeVideo(VideoInfo& video) {
    std::ostringstream s;
    s << "Size: " << FormatStdString("%.2f MiB", IndexMiB(video.frameIndex())) << std::endl;
    s << "Codec: '" << PixelFormatText(int32_t(video.stream->header.fccHandler)) << "', "
      << WideToUtf8(video.subTypeName) << std::endl;
    s << "Frame size: " << video.m_compressedType.width << " x " << video.m_compressedType.height << std::endl;
    s << "Frame count: " << video.m_numFrames << std::endl;
    s << "Frame rate: " << FormatStdString("%.3f", double(video.m_fpsNum) / double(video.m_fpsDen)) << std::endl;
    return s.str();
}

std::string DescribeAudio(AudioInfo& audio) {
    std::ostringstream s;
    // The format fields may be unset or unsupported here, so nothing further is printed.
    if (!audio.valid) {
        s << "Invalid audio stream" << std::endl;
        return s.str();
    }
    const AviStream& stream = *audio.stream;
    s << "Size: "
      << FormatStdString("%.2f MiB", IndexMiB(stream.useOpenDmlIndex ? stream.openDmlIndex : stream.idx1Index))
      << std::endl;
    s << "Channels: " << audio.format.nChannels << std::endl;
    s << "Rate: " << audio.format.nSamplesPerSec << " Hz" << std::endl;
    s << "Type: " << SampleTypeName(audio.sampleType) << std::endl;
    return s.str();
}

// Each audio stream is set up in a temporary AudioInfo, which leaves the importer's own audio
// state and read position alone. The setup result can be ignored because DescribeAudio checks the
// valid flag itself.
int32_t BuildAnalysisText(ZephlaneImporter& importer, imAnalysisRec* rec) {
    LogFileLines(importer, rec->buffersize);
    VideoInfo& video = RequireVideoInfo(&importer);
    std::ostringstream s;
    s << std::endl << "Video stream:" << std::endl << DescribeVideo(video) << std::endl;
    const auto& streams = importer.m_aviReader.streams();
    for (size_t i : importer.m_aviReader.findStreams(FourCC("auds"))) {
        AudioInfo audio(importer);
        SetupAudioInfo(audio, *streams[i]);
        s << "Audio stream " << streams[i]->index << ":" << std::endl << DescribeAudio(audio) << std::endl;
    }
    const std::string text = s.str();
    if (rec->buffer && rec->buffersize > 0) {
        // One byte is kept for the terminator: a buffer of 100 bytes receives at most 99 bytes of
        // text.
        const size_t n = std::min<size_t>(text.size(), size_t(rec->buffersize) - 1);
        std::memcpy(rec->buffer, text.data(), n);
        rec->buffer[n] = 0;
    }
    return imNoErr;
}

int32_t DataRateAnalysis(ZephlaneImporter& importer, imDataRateAnalysisRec* rec) {
    LogFileLines(importer, rec->buffersize);
    VideoInfo& video = RequireVideoInfo(&importer);
    const uint64_t frames = video.m_numFrames;
    // The reported size is capped at 2147483640, the largest multiple of 8 that a signed 32-bit
    // field can hold.
    if (!rec->buffer) {
        // the size the host must provide, within its 32-bit field
        rec->buffersize = int32_t(std::min<uint64_t>(frames * sizeof(imDataSample), INT32_MAX / 8 * 8));
        return imNoErr;
    }
    // Rounds down to whole samples, and a zero or negative size leaves no room, so nothing is
    // written.
    const uint64_t room = rec->buffersize > 0 ? uint64_t(rec->buffersize) / sizeof(imDataSample) : 0;
    const uint64_t n = std::min(frames, room);
    const std::vector<AviFrameEntry>& index = video.frameIndex();
    auto* samples = reinterpret_cast<imDataSample*>(rec->buffer);
    for (uint64_t i = 0; i < n; ++i) {
        // The duration is the frame rate's denominator with the top bit set on each sample; a
        // denominator of 1001 gives 0x800003E9.
        samples[i].sampledur = uint32_t(video.m_fpsDen) | 0x80000000u;
        samples[i].samplesize = index[i].size;
    }
    rec->baserate = 0;
    return imNoErr;
}
