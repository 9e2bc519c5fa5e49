// The export log beside the output file and its dump of the settings.
#include "ExporterNames.h"
#include "ExporterParams.h"
#include "ZephlaneExporter.h"

#include "Riff.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#if defined(_WIN32)
#include <wchar.h>
#endif

namespace {

// Most pixel formats listed from one of the host's arrays.
constexpr uint32_t kMaxFormats = 1024;

FILE* OpenTextFile(const std::u16string& path) {
#if defined(_WIN32)
    // On Windows wchar_t is 16 bits wide, so the units are copied one for one and surrogate pairs
    // stay intact.
    std::wstring wide(path.begin(), path.end());
    FILE* f = nullptr;
    // A nonzero result is an error code, and it becomes the null that fopen gives in the other
    // branch, so callers test one thing. Mode "w" empties a log left by an earlier export to the
    // same name.
    if (_wfopen_s(&f, wide.c_str(), L"w") != 0)
        return nullptr;
    return f;
#else
    return std::fopen(WideToUtf8(path).c_str(), "w");
#endif
}

// Serves both the host's source formats and the exporter's own render formats, so the two lists in
// the log read alike.
std::string FormatEntry(PrPixelFormat format) {
    return std::string(PixelFormatName(format)) + " [" + PixelFormatText(format) + "]";
}

} // namespace

// Asks the host for the output path in two calls, first for the length and then for the text, and
// opens the log beside that file. Each early return leaves m_logFile untouched; DumpExportSettings
// tests it before writing.
void ZephlaneExporter::OpenExportLog() {
    if (!m_writeLog)
        return;
    const auto* fileSuite = m_suites->exportFile.Get<PrSDKExportFileSuite>();
    int32_t length = 0;
    // The null buffer makes this a query for the length alone.
    if (fileSuite->GetPlatformPath(m_exportRec->fileObject, &length, nullptr) != 0)
        return;
    // Zero and negative lengths must be stopped before the cast to size_t below, where -1 would
    // become an enormous allocation.
    if (length <= 0 || length > kMaxPathUnits)
        return;
    std::vector<char16_t> buffer(size_t(length), u'\0');
    // The second call gets its own copy because it may overwrite the value, while length must keep
    // the real size of the buffer.
    int32_t returned = length;
    if (fileSuite->GetPlatformPath(m_exportRec->fileObject, &returned, buffer.data()) != 0)
        return;
    // the text ends at its terminator, and never beyond the returned length
    const size_t limit = returned > 0 && returned < length ? size_t(returned) : size_t(length);
    // With length 20, a returned 12 limits the scan to 12 units; a returned 0 or 25 falls back to
    // 20, the size of the buffer.
    size_t n = 0;
    while (n < limit && buffer[n] != u'\0')
        ++n;
    // n leaves the terminator out, so the suffix joins the text directly: "movie.avi" becomes
    // "movie.avi.log".
    std::u16string path(buffer.data(), n);
    path += u".log";
    m_logFile = OpenTextFile(path);
}

// Collects the whole dump in a string stream and writes it in one go at the end. The host is
// queried and its memory blocks are released whether or not a log is open; only the write depends
// on m_logFile.
void ZephlaneExporter::DumpExportSettings() {
    const exDoExportRec& rec = *m_exportRec;
    std::ostringstream s;
    s << "General\n=======\n";
    s << "startTime:            " << rec.startTime << "\n";
    s << "endTime:              " << rec.endTime << "\n";
    s << "maximumRenderQuality: " << rec.maximumRenderQuality << "\n";
    s << "exportDuration:       " << m_exportDuration << "\n";
    s << "ticksPerSecond:       " << m_ticksPerSecond << "\n\n";

    const auto* info = m_suites->exportInfo.Get<PrSDKExportInfoSuite>();
    // Indexed by the host's key, so the highest key, 22, needs 23 slots. The zeroing matters: a
    // value that a query leaves unset prints as 0, and an unset pointer is null and is skipped
    // below.
    PrParam p[23]{};
    static const int32_t keys[] = {14, 13, 0, 1, 2, 5, 6, 3, 8, 9, 4, 7, 15, 16, 17, 18, 19, 20, 21, 22};
    for (int32_t key : keys)
        info->GetExportSourceInfo(exporterID(), key, &p[key]);
    auto flag = [](const PrParam& v) { return v.value.mBool != 0 ? 1 : 0; };

    s << "Source\n======\n";
    s << "RenderAsPreview          : " << flag(p[15]) << "\n";
    // The GUID sits in a fixed array that may be filled to its last byte, so the length is bounded
    // by the array instead of relying on a terminator.
    s << "SequenceGUID             : " << std::string(p[16].value.mGuid, strnlen(p[16].value.mGuid, sizeof p[16].value.mGuid)) << "\n";
    const auto* sessionPath = reinterpret_cast<const char16_t*>(p[17].value.mMemoryPtr);
    s << "SessionFilePath          : " << (sessionPath ? WideToUtf8(sessionPath) : std::string()) << "\n\n";
    s << "SourceHasVideo           : " << flag(p[14]) << "\n";
    s << "VideoDuration            : " << p[4].value.mInt64 << "\n";
    s << "VideoWidth               : " << p[0].value.mInt32 << "\n";
    s << "VideoHeight              : " << p[1].value.mInt32 << "\n";
    s << "VideoFrameRate           : " << p[2].value.mInt64 << "\n";
    s << "PixelAspectNumerator     : " << p[5].value.mInt32 << "\n";
    s << "PixelAspectDenominator   : " << p[6].value.mInt32 << "\n";
    s << "VideoFieldType           : " << p[3].value.mInt32 << "\n";
    s << "VideoPosterFrameTickTime : " << p[18].value.mInt64 << "\n";
    s << "UsePreviewFiles          : " << flag(p[20]) << "\n";
    // Copied by value, so nothing refers to the host's block once it is released; a missing block
    // gives a zeroed record.
    const PrTimecodeRec timecode =
        p[19].value.mMemoryPtr ? *reinterpret_cast<const PrTimecodeRec*>(p[19].value.mMemoryPtr) : PrTimecodeRec{};
    s << "SourceTimecode.mTimecodeTicks                  : " << timecode.mTimecodeTicks << "\n";
    s << "SourceTimecode.mTicksPerFrame                  : " << timecode.mTicksPerFrame << "\n";
    s << "SourceTimecode.mTimecodeStartPrefersDropFrame  : " << (timecode.mTimecodeStartPrefersDropFrame ? 1 : 0)
      << "\n";
    // This copy is shallow: its two array pointers still lead to the host's data, so both lists
    // are printed before the blocks are released.
    const PrPixelFormatRec formats = p[22].value.mMemoryPtr
                                         ? *reinterpret_cast<const PrPixelFormatRec*>(p[22].value.mMemoryPtr)
                                         : PrPixelFormatRec{};
    // the host's counts, taken only with their arrays
    auto listed = [](const PrPixelFormat* array, int32_t n) {
        // The sign is tested before the cast, since -1 would turn into a huge unsigned number and
        // pass as 1024 entries. A count of 5000 lists the first 1024.
        return array && n > 0 ? std::min(uint32_t(n), kMaxFormats) : 0u;
    };
    const uint32_t count = listed(formats.mPixelFormatArray, formats.mPixelFormatArrayCount);
    const uint32_t customCount = listed(formats.mPixelCustomFormatArray, formats.mPixelCustomFormatArrayCount);
    // Prints the host's count as received, which can be larger than the number of entries listed
    // after it.
    s << "SourcePixelFormat.mPixelFormatArrayCount       : " << formats.mPixelFormatArrayCount << "\n";
    for (uint32_t i = 0; i < count; ++i)
        s << "SourcePixelFormat.mPixelFormatArray[" << i << "]         : " << FormatEntry(formats.mPixelFormatArray[i])
          << "\n";
    s << "SourcePixelFormat.mPixelCustomFormatArrayCount : " << formats.mPixelCustomFormatArrayCount << "\n";
    for (uint32_t i = 0; i < customCount; ++i)
        s << "SourcePixelFormat.mPixelCustomFormatArray[" << i
          << "]   : " << FormatEntry(formats.mPixelCustomFormatArray[i]) << "\n";
    s << "\n";
    // These three keys return blocks that are disposed of here. This has to follow the last read
    // of the session path, the timecode and the format arrays.
    if (p[17].value.mMemoryPtr || p[19].value.mMemoryPtr || p[22].value.mMemoryPtr) {
        const auto* memory = m_suites->memoryManager.Get<PrSDKMemoryManagerSuite>();
        for (int32_t key : {17, 19, 22})
            if (p[key].value.mMemoryPtr)
                memory->PrDisposePtr(p[key].value.mMemoryPtr);
    }
    s << "SourceHasAudio           : " << flag(p[13]) << "\n";
    s << "AudioDuration            : " << p[7].value.mInt64 << "\n";
    s << "AudioSampleRate          : " << p[9].value.mFloat64 << "\n";
    s << "AudioChannelsType        : " << p[8].value.mInt32 << "\n";
    s << "NumAudioChannels         : " << p[21].value.mInt32 << "\n\n";

    s << "Video\n=====\n";
    s << "exportInfoP->exportVideo: " << rec.exportVideo << "\n";
    if (rec.exportVideo != 0) {
        s << "ticksPerFrame:         " << m_ticksPerFrame << "\n";
        s << "numFrames:             " << m_numFrames << "\n";
        // The cast makes this a 64-bit product whatever type the frame count has.
        s << "videoExportDuration:   " << int64_t(m_numFrames) * m_ticksPerFrame << "\n";
        s << "RenderPixelFormats:    " << m_renderPixelFormats.size() << "\n";
        for (size_t i = 0; i < m_renderPixelFormats.size(); ++i)
            s << "RenderPixelFormats[" << i << "]: " << FormatEntry(m_renderPixelFormats[i]) << "\n";
        s << "ColorSpace:            " << zephlane_get_string(3, m_colorSpace) << "\n";
        s << "ADBEVideoCodec:        " << CodeText(m_subType) << "\n";
        s << "ADBEVideoWidth:        " << m_width << "\n";
        s << "ADBEVideoHeight:       " << m_height << "\n";
        // Reduces the rate to lowest terms: 600 ticks per second at 25 ticks per frame gives g =
        // 25 and prints 24/1. The result is at least 1, so dividing by it is valid.
        const int64_t g = GreatestCommonDivisor(m_ticksPerSecond, m_ticksPerFrame);
        s << "ADBEVideoFPS:          " << m_ticksPerFrame << " ticks/frame, "
          << double(m_ticksPerSecond) / double(m_ticksPerFrame) << " (" << m_ticksPerSecond / g << "/"
          << m_ticksPerFrame / g << ") fps\n";
        s << "ADBEVideoFieldType:    " << m_fieldType << "\n";
        s << "ADBEVideoAspect:       " << m_pixelAspect.numerator << ":" << m_pixelAspect.denominator << "\n";
    }
    s << "\n";
    s << "Audio\n=====\n";
    s << "exportInfoP->exportAudio: " << rec.exportAudio << "\n";
    if (rec.exportAudio != 0) {
        s << "ticksPerSample:         " << m_ticksPerSample << "\n";
        s << "numSampleFrames:        " << m_numSampleFrames << "\n";
        s << "ADBEAudioRatePerSecond: " << m_audioRate << "\n";
        s << "ADBEAudioNumChannels:   " << m_channelType << " (1: mono, 2: stereo, 3: 5.1)\n";
        s << "numAudioChannels:       " << m_numChannels << "\n";
        s << "ADBEAudioSampleType:    " << AudioSampleTypeName(m_sampleType) << "\n";
    }
    s << "\n";
    if (m_logFile) {
        const std::string text = s.str();
        // The size is passed explicitly, so the text is written without its terminator. The flush
        // hands it to the system at once, which keeps the dump even if the process dies later in
        // the export.
        std::fwrite(text.data(), 1, text.size(), m_logFile);
        std::fflush(m_logFile);
    }
}
