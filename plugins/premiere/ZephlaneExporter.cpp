/*
 * Runs one export from the host's parameters to a finished AVI. The constructor reads the
 * parameters and derives frame counts, render formats and the audio layout; StartExportJob
 * validates them, opens the output, writes the header and hands control to the host's export loop,
 * which gets this object as callback data. Failures travel as exceptions up to RunExport, which
 * turns them into a host result, logs the outcome and calls FinishExport. FinishExport clears what
 * it releases, so the destructor can call it again.
 */
#include "ZephlaneExporter.h"

#include "ExporterNames.h"
#include "ExporterParams.h"
#include "MediaCoreFile.h"
#include "PremiereLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Sample rates beyond what a WAVE header holds count as none.
bool UsableSampleRate(double rate) { return rate >= 1 && rate <= 4294967295.0; }

} // namespace

// Keeps both pointers without owning them, so the suites and the record must outlive this object.
// Bad durations and rates are not refused here: they become zero counts, and StartExportJob
// reports them.
ZephlaneExporter::ZephlaneExporter(ExporterSuites* suites, const exDoExportRec* rec)
    : m_suites(suites), m_exportRec(rec) {
    m_exportDuration = rec->endTime - rec->startTime;
    m_suites->time.Get<PrSDKTimeSuite>()->GetTicksPerSecond(&m_ticksPerSecond);

    const ParamContext c{m_suites->exportParam.Get<PrSDKExportParamSuite>(), rec->exporterPluginID, 0};
    m_ticksPerFrame = c.get(ZL_PARAM_FPS).value.timeValue;
    m_width = c.get(ZL_PARAM_WIDTH).value.intValue;
    m_height = c.get(ZL_PARAM_HEIGHT).value.intValue;
    m_subType = uint32_t(c.get(ZL_PARAM_CODEC).value.intValue);
    m_fieldType = c.get(ZL_PARAM_FIELD_TYPE).value.intValue;
    m_pixelAspect = c.get(ZL_PARAM_ASPECT).value.ratioValue;
    m_colorSpace = c.get(ZL_PARAM_COLOR_SPACE).value.intValue;
    m_writeLog = c.get(ZL_PARAM_EXPORT_LOG).value.intValue != 0;

    // a frame duration the host should never give is refused by the job
    m_numFrames = m_ticksPerFrame > 0 ? uint32_t(m_exportDuration / m_ticksPerFrame) : 0;

    m_subTypeInfo = GetSubTypeInfo_by_subType(m_subType);
    m_range = m_subTypeInfo.isYUV() ? 1 : 2;

    const int32_t renderFormat = c.get(ZL_PARAM_RENDER_FORMAT).value.intValue;
    // Zero means no fixed choice, and all formats BuildCompressFormatList returns for the
    // compressed type become candidates in its order. The first entry is the one the job starts
    // with.
    if (renderFormat != 0) {
        m_renderPixelFormats.push_back(renderFormat);
    } else {
        const ZephlaneFrameTypeEx compressed{0, 0, 254, 1, m_subTypeInfo.zepTypeComp, 0, m_colorSpace, m_range, 0};
        for (const FormatInfo& f : BuildCompressFormatList(compressed))
            m_renderPixelFormats.push_back(f.pixelFormat);
    }

    m_audioRate = c.get(ZL_PARAM_AUDIO_RATE).value.floatValue;
    m_channelType = c.get(ZL_PARAM_AUDIO_CHANNELS).value.intValue;
    m_sampleType = c.get(ZL_PARAM_AUDIO_SAMPLE_TYPE).value.intValue;

    // An unusable rate is passed as 0, which keeps the narrowing to float within range.
    m_suites->time.Get<PrSDKTimeSuite>()->GetTicksPerAudioSample(UsableSampleRate(m_audioRate) ? float(m_audioRate) : 0.0f,
                                                                 &m_ticksPerSample);
    m_numSampleFrames = m_ticksPerSample > 0 ? m_exportDuration / m_ticksPerSample : 0;

    m_numChannels = GetNumberOfAudioChannels(m_channelType);
    m_channelMask = GetAudioChannelMask(m_channelType);
    // Null slots let FreeChannelBuffers run even if no buffer was ever allocated.
    m_channelBuffers.assign(size_t(m_numChannels), nullptr);
    m_channelCursors.assign(size_t(m_numChannels), nullptr);

    const AudioWaveFormat wave = SampleTypeToWaveFormat(m_sampleType);
    m_formatTag = wave.formatTag;
    m_bitsPerSample = wave.bitsPerSample;
    // Rounds up to whole bytes: 24 bits give (24 + 7) / 8 = 3.
    m_bytesPerSample = uint16_t((m_bitsPerSample + 7) / 8);
}

ZephlaneExporter::~ZephlaneExporter() { FinishExport(); }

void ZephlaneExporter::WriteLogLine(const std::string& text) {
    // m_line may hold earlier pieces of this line. The Premiere log gets the joined line, while
    // the export's own file gets just the new text, because WriteLogPiece has already written the
    // pieces there.
    m_line += text;
    PrLogText(m_line);
    m_line.clear();
    if (m_logFile) {
        std::fwrite(text.data(), 1, text.size(), m_logFile);
        std::fputc('\n', m_logFile);
        // Flushed each time, so the lines so far have left the stdio buffer if the process dies
        // during an export.
        std::fflush(m_logFile);
    }
}

void ZephlaneExporter::WriteLogPiece(const std::string& text) {
    m_line += text;
    if (m_logFile) {
        std::fwrite(text.data(), 1, text.size(), m_logFile);
        std::fflush(m_logFile);
    }
}

int32_t ZephlaneExporter::RunExport() {
    int32_t result = exportReturn_ErrNone;
    const auto t0 = std::chrono::steady_clock::now();
    std::string errorText;
    // The order of the handlers matters: ExportError_ErrLastErrorSet derives from ExportError and
    // would lose its title there, and the std::exception handler takes what the earlier ones
    // leave.
    try {
        StartExportJob();
    } catch (const Exporter::ExportError_ErrLastErrorSet& e) {
        errorText = e.what();
        std::u16string title = Utf8ToWide(e.title);
        std::u16string message = Utf8ToWide(e.what());
        // Title and message go to the host here because the result code alone,
        // exportReturn_ErrLastErrorSet, carries no text.
        m_suites->error.Get<PrSDKErrorSuite3>()->SetEventStringUnicode(kEventTypeError, title.data(),
                                                                        message.data());
        m_suites->exporterUtility.Get<PrSDKExporterUtilitySuite>()->ReportEvent(exporterID(), kEventTypeError,
                                                                                 title.c_str(), message.c_str());
        result = exportReturn_ErrLastErrorSet;
    } catch (const Exporter::ExportError& e) {
        errorText = e.what();
        result = e.code;
    } catch (const fileio::Error& e) {
        errorText = e.what();
        result = exportReturn_ErrIo;
    } catch (const ZephlaneError& e) {
        errorText = e.what();
        result = exportReturn_ErrCodecBadInput;
    } catch (const std::exception& e) {
        errorText = e.what();
        result = exportReturn_ErrOther;
    }
    // The empty text ends a line that WriteLogPiece may have left open when the job stopped.
    WriteLogLine("");
    WriteLogLine("--------------------");
    if (result != exportReturn_ErrNone) {
        WriteLogLine(FormatStdString("ERROR or ABORT during export: %d [%s]", result, ExportResultName(result)));
        WriteLogLine(errorText);
        WriteLogLine("--------------------");
    }
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // Whole milliseconds first: 1234567890 ns become 1234, then 1.234, logged as 1.23.
    const float seconds = float(ns / 1000000) / 1000.0f;
    WriteLogLine(FormatStdString("Export finished in: %.2f s, result: %d [%s]", double(seconds), result,
                                 ExportResultName(result)));
    // Comes after the last log line, since it closes the export's log file.
    FinishExport();
    return result;
}

void ZephlaneExporter::StartExportJob() {
    // durations the divisions below need
    if (m_ticksPerFrame <= 0 || m_ticksPerSecond <= 0)
        throw Exporter::ExportError(exportReturn_ErrOther,
                                    FormatStdString("Invalid frame duration: %lld ticks per frame, %lld ticks per second",
                                                    (long long)m_ticksPerFrame, (long long)m_ticksPerSecond));
    if (m_exportRec->exportAudio != 0 && !UsableSampleRate(m_audioRate))
        throw Exporter::ExportError(exportReturn_ErrOther, FormatStdString("Invalid audio sample rate: %g", m_audioRate));
    if (m_exportRec->exportAudio != 0 && m_ticksPerSample <= 0)
        throw Exporter::ExportError(exportReturn_ErrOther, FormatStdString("Invalid audio sample duration: %lld ticks",
                                                                           (long long)m_ticksPerSample));

    // Both size faults are gathered, so the user sees them in one message.
    std::string message;
    if (m_width % m_subTypeInfo.xSubsampling != 0)
        message += FormatStdString("Width must be divisible by %d", m_subTypeInfo.xSubsampling);
    // With fields, each field has half the rows and must itself fit the vertical subsampling: for
    // ySubsampling 2 the divisor is 4, so 1080 rows pass and 1082 fail.
    const int32_t divisor = m_fieldType != 0 ? m_subTypeInfo.ySubsampling * 2 : m_subTypeInfo.ySubsampling;
    if (m_height % divisor != 0) {
        if (!message.empty())
            message += "\n";
        message += FormatStdString("Height must be divisible by %d", divisor);
    }
    if (!message.empty())
        throw Exporter::ExportError_ErrLastErrorSet(message, "ZephlaneExporter: Invalid video resolution");

    // stream rate and scale must fit their 32-bit fields
    const int64_t g = GreatestCommonDivisor(m_ticksPerSecond, m_ticksPerFrame);
    // The common divisor keeps the pair small and exact: 600 ticks per second and 20 per frame
    // give g = 20, a rate of 30, a scale of 1 and 33333 microseconds per frame.
    const int64_t rate = m_ticksPerSecond / g;
    const int64_t scale = m_ticksPerFrame / g;
    const int64_t microSecPerFrame = m_ticksPerFrame * 1000000 / m_ticksPerSecond;
    if (rate > int64_t(UINT32_MAX) || scale > int64_t(UINT32_MAX) || microSecPerFrame > int64_t(UINT32_MAX) ||
        m_ticksPerFrame > INT64_MAX / 1000000)
        throw Exporter::ExportError(exportReturn_ErrOther,
                                    FormatStdString("Frame rate does not fit the AVI stream header: %lld/%lld",
                                                    (long long)rate, (long long)scale));

    const auto* fileSuite = m_suites->exportFile.Get<PrSDKExportFileSuite>();
    const prSuiteError opened = fileSuite->Open(m_exportRec->fileObject);
    if (opened != 0)
        throw Exporter::ExportError(exportReturn_ErrOpenErr,
                                    FormatStdString("Failed to open output file object: %d", opened));
    // Destroys an earlier file object before the new one is built; plain assignment would do so
    // only afterwards.
    m_outputFile.reset();
    m_outputFile = std::make_unique<fileio::MediaCoreFile>(fileSuite, m_exportRec->fileObject, true);

    OpenExportLog();
    DumpExportSettings();

    if (m_exportRec->exportAudio != 0) {
        m_suites->sequenceAudio.Get<PrSDKSequenceAudioSuite>()->MakeAudioRenderer(
            exporterID(), m_exportRec->startTime, m_channelType, kPrAudioSampleType_32BitFloat, float(m_audioRate),
            &m_audioRenderID);
        m_samplesRemaining = m_numSampleFrames;
        // frames longer than a second still get one block each
        m_frameGroupSize = uint32_t(std::max<int64_t>(1, m_ticksPerSecond / m_ticksPerFrame));
        // Room for one frame more than the group: with 30 frames of 2000 ticks and 10 ticks per
        // sample, 31 * 2000 / 10 = 6200 samples per channel.
        EnsureChannelBuffers((int64_t(m_frameGroupSize) + 1) * m_ticksPerFrame / m_ticksPerSample);
    }

    // Precedes the stream setup, which reads m_header and m_maxFrameSize. An empty format list
    // makes at(0) throw, which ends as exportReturn_ErrOther.
    InitCompressor(m_renderPixelFormats.at(0));

    m_aviWriter.reset();
    m_aviWriter = std::make_unique<AviWriter>(*m_outputFile);
    m_aviWriter->setVideoInfo(uint32_t(m_width), uint32_t(m_height), uint32_t(microSecPerFrame));
    m_videoStream = m_aviWriter->addStream(FourCC("vids"));
    const uint32_t s = m_subType;
    // Reverses the bytes, because the host keeps the first character in the top byte and AVI
    // stores it first in little-endian order: 0x41424344 ("ABCD") becomes 0x44434241.
    const uint32_t fourcc = (s >> 24 & 0xFF) | (s >> 8 & 0xFF00) | (s << 8 & 0xFF0000) | (s << 24 & 0xFF000000u);
    m_fileHeader.assign(static_cast<const uint8_t*>(m_header.data),
                        static_cast<const uint8_t*>(m_header.data) + m_header.size);
    m_aviWriter->stream(m_videoStream)
        .setupVideo(m_width, m_height, m_subTypeInfo.hasAlpha() ? 32 : 24, fourcc, uint32_t(rate), uint32_t(scale),
                    uint32_t(m_maxFrameSize), m_fileHeader.data(), uint32_t(m_fileHeader.size()));
    if (m_exportRec->exportAudio != 0) {
        m_audioStream = m_aviWriter->addStream(FourCC("auds"));
        m_aviWriter->stream(m_audioStream)
            .setupAudio(m_formatTag, uint16_t(m_numChannels), uint32_t(m_audioRate), m_bitsPerSample, m_channelMask);
    }
    m_aviWriter->writeHeader();
    WriteLogLine("Exporting...");

    ExportLoopRenderParams params{};
    params.inRenderParamsSize = 36;
    params.inRenderParamsVersion = 1;
    params.inFinalPixelFormat = m_renderPixelFormats.at(0);
    params.inStartTime = m_exportRec->startTime;
    params.inEndTime = m_exportRec->endTime;
    WriteLogLine(FormatStdString("exportLoopRenderParams.inFinalPixelFormat: %s",
                                 PixelFormatName(params.inFinalPixelFormat)));

    // Cleared before the loop, so that afterwards a stored exception can only come from this run.
    m_exportLoopException = nullptr;
    const prSuiteError r = m_suites->exporterUtility.Get<PrSDKExporterUtilitySuite>()->DoMultiPassExportLoop(
        exporterID(), &params, 1, ExportLoopCallback, this);
    // Checked before r, so the original exception reaches its own handler in RunExport instead of
    // being reduced to the loop's return code.
    if (m_exportLoopException)
        std::rethrow_exception(m_exportLoopException);
    // The host's code is passed on unchanged as the export's result.
    if (r != 0)
        throw Exporter::ExportError(r, FormatStdString("DoMultiPassExportLoop() failed: %d", r));
    // Reached only when the loop succeeded; a failed or aborted export skips it.
    m_aviWriter->finalize();
}

void ZephlaneExporter::FreeChannelBuffers() {
    for (float*& b : m_channelBuffers) {
        delete[] b;
        b = nullptr;
    }
    // Reset with the pointers, so the recorded capacity does not promise memory that is gone.
    m_channelBufferCapacity = 0;
}

void ZephlaneExporter::FinishExport() {
    // The Holds test inside also keeps Get from asking the host again and throwing, which matters
    // because the destructor comes through here.
    if (m_audioRenderID != 0) {
        // the renderer was made through this suite, so it is held
        if (m_suites->sequenceAudio.Holds())
            m_suites->sequenceAudio.Get<PrSDKSequenceAudioSuite>()->ReleaseAudioRenderer(exporterID(), m_audioRenderID);
        m_audioRenderID = 0;
    }
    if (m_logFile) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    // An unfinished line goes to the Premiere log only; its pieces are already in the export's
    // file.
    if (!m_line.empty()) {
        PrLogText(m_line);
        m_line.clear();
    }
    // The writer was built on *m_outputFile, so it goes before the file.
    m_aviWriter.reset();
    m_outputFile.reset();
    m_frameBuffer.reset();
    FreeChannelBuffers();
    m_channelBuffers.clear();
}
