// One export: reads the parameters, opens a core handle, writes the AVI
// through the host's file object while the host's export loop renders the
// frames, and turns every failure into the host's result code.
#pragma once

#include "AviWriter.h"
#include "ExporterSuites.h"
#include "FileIO.h"
#include "PremiereFormats.h"
#include "ZephlaneCodec.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Exporter {

// Ends the job with a chosen host result: RunExport returns code and logs the message.
class ExportError : public std::runtime_error {
public:
    ExportError(int32_t code, const std::string& message) : std::runtime_error(message), code(code) {}
    int32_t code;
};

// A failure the user should read in the host. RunExport sends title and message to the host's
// error and event reports, so this type must be caught before its base.
class ExportError_ErrLastErrorSet : public ExportError {
public:
    ExportError_ErrLastErrorSet(const std::string& message, const std::string& title)
        : ExportError(exportReturn_ErrLastErrorSet, message), title(title) {}
    std::string title;
};

} // namespace Exporter

struct AudioWaveFormat {
    uint16_t formatTag;
    uint16_t bitsPerSample;
};

int32_t GetNumberOfAudioChannels(int32_t channelType);
uint32_t GetAudioChannelMask(int32_t channelType);
AudioWaveFormat SampleTypeToWaveFormat(int32_t sampleType);
void InterleaveFloat32(const float* const* channels, uint32_t* destination, uint32_t channelCount, uint32_t frames);
bool CompressedTypesEqual(const ZephlaneFrameTypeEx& a, const ZephlaneFrameTypeEx& b);
// The pixel format the core is told for a rendered one; alpha formats become
// their alpha-less twins for a codec without alpha.
PrPixelFormat ReplaceAlphaFormat(PrPixelFormat format);

// callbackData is the pointer given to DoMultiPassExportLoop, which StartExportJob sets to the
// exporter.
prSuiteError ExportLoopCallback(uint32_t whichPass, uint32_t frameNumber, uint32_t repeatCount, PPixHand frame,
                                void* callbackData);

// Meant for one export: construct, call RunExport once, destroy. RunExport reports failures
// through its return value, while StartExportJob throws and leaves the cleanup to FinishExport.
class ZephlaneExporter {
public:
    ZephlaneExporter(ExporterSuites* suites, const exDoExportRec* rec);
    ~ZephlaneExporter();
    ZephlaneExporter(const ZephlaneExporter&) = delete;
    ZephlaneExporter& operator=(const ZephlaneExporter&) = delete;

    int32_t RunExport();
    void StartExportJob();
    void FinishExport();

    void ProcessExportFrame(uint32_t frameNumber, uint32_t repeatCount, PPixHand frame);
    void WriteVideoFrame(PPixHand frame);
    void InitCompressor(PrPixelFormat pixelFormat);
    void WriteAudioForFrame(uint32_t frameNumber);
    void RenderAudioBlock(int64_t frames);
    void EnsureChannelBuffers(int64_t frames);

    void WriteLogLine(const std::string& text);
    void WriteLogPiece(const std::string& text);
    void OpenExportLog();
    void DumpExportSettings();

    // Pieces of the current log line, held until WriteLogLine completes it or FinishExport flushes
    // it.
    std::string m_line;
    ExporterSuites* m_suites;
    const exDoExportRec* m_exportRec;
    // Zero means no renderer is held, so there is nothing to release.
    uint32_t m_audioRenderID = 0;
    // Carries a failure across the host's loop; StartExportJob rethrows it once the loop has
    // returned.
    std::exception_ptr m_exportLoopException;
    // Declared before m_aviWriter, so that even by member order the writer is destroyed first.
    std::unique_ptr<fileio::File> m_outputFile;
    std::unique_ptr<AviWriter> m_aviWriter;
    ZephlaneCodec m_codec;
    bool m_compressing = false;
    ZephlaneFrameTypeEx m_inputType{};
    PrPixelFormat m_currentPixelFormat = PrPixelFormat_Invalid;
    ZephlaneFrameTypeEx m_compressedType{};
    ZephlaneStreamHeader m_header;
    std::vector<uint8_t> m_fileHeader;   // the stream header the AVI holds
    std::unique_ptr<uint8_t[]> m_frameBuffer;
    int32_t m_maxFrameSize = 0;
    bool m_warnAlphaFormat = true;
    PrTime m_exportDuration = 0;
    PrTime m_ticksPerSecond = 0;
    PrTime m_ticksPerFrame = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_subType = 0;
    int32_t m_fieldType = 0;
    exRatioValue m_pixelAspect{0, 0};
    int32_t m_colorSpace = 0;
    // Follows the codec's subtype: 1 for YUV, 2 otherwise.
    int32_t m_range = 0;
    uint32_t m_numFrames = 0;
    // A copy of the table entry, so later use does not depend on the global table.
    SubTypeInfo m_subTypeInfo{};
    // Either the single format the user fixed or the candidates in order of preference; entry 0 is
    // requested from the host's loop.
    std::vector<PrPixelFormat> m_renderPixelFormats;
    uint64_t m_videoStream = 0;
    uint32_t m_frameGroupSize = 0;
    double m_audioRate = 0;
    int32_t m_channelType = 0;
    int32_t m_sampleType = 0;
    uint16_t m_formatTag = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_bytesPerSample = 0;
    // Zero or less means no usable duration: the sample count becomes 0, and a job with audio is
    // refused.
    PrTime m_ticksPerSample = 0;
    int64_t m_numSampleFrames = 0;
    int32_t m_numChannels = 0;
    uint32_t m_channelMask = 0;
    // Owned arrays, one per channel, freed with delete[]; they must therefore come from new[].
    std::vector<float*> m_channelBuffers;
    std::vector<float*> m_channelCursors;
    int64_t m_channelBufferCapacity = 0;
    uint64_t m_audioStream = 1;
    std::vector<uint8_t> m_interleaveBuffer;
    int64_t m_samplesRemaining = 0;
    uint32_t m_videoChunkCount = 0;
    uint32_t m_audioBlockCount = 0;
    bool m_writeLog = false;
    // Null while no export log is open; log text then goes to the Premiere log alone.
    FILE* m_logFile = nullptr;

private:
    // Frees the arrays but keeps the slots as null; FinishExport then empties the vector itself.
    void FreeChannelBuffers();
    uint32_t exporterID() const { return m_exportRec->exporterPluginID; }
};
