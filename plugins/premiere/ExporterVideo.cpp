// The export loop's frame callback: audio first, then one video chunk per
// frame number, repeats as empty chunks.
#include "ExporterNames.h"
#include "ZephlaneExporter.h"

#include <cstring>

namespace {

// Turns each rendered frame from the host into a compressed AVI chunk. The callback recovers the
// exporter from its untyped data pointer and hands over to ProcessExportFrame, which pairs audio
// with WriteVideoFrame for the frame and its repeats. WriteVideoFrame has InitCompressor ready the
// codec before it compresses, because that step also allocates the shared output buffer. The codec
// restarts when the pixel format changes between frames. Exceptions are parked in
// m_exportLoopException, and the host sees just the error code 99.
const std::pair<PrPixelFormat, PrPixelFormat> kAlphaReplacements[] = {
    {PrPixelFormat_VUYA_4444_8u, PrPixelFormat_VUYX_4444_8u},
    {PrPixelFormat_VUYA_4444_8u_709, PrPixelFormat_VUYX_4444_8u_709},
    {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRX_4444_8u},
    {PrPixelFormat_BGRA_4444_16u, PrPixelFormat_BGRX_4444_16u},
    {PrPixelFormat_ARGB_4444_8u, PrPixelFormat_XRGB_4444_8u},
    {PrPixelFormat_ARGB_4444_16u, PrPixelFormat_XRGB_4444_16u},
};

} // namespace

// A format outside the table comes back unchanged, so a caller can tell that a swap took place by
// comparing result and argument. For example, BGRA_4444_8u gives BGRX_4444_8u, while BGRX_4444_8u
// gives itself.
PrPixelFormat ReplaceAlphaFormat(PrPixelFormat format) {
    for (const auto& [from, to] : kAlphaReplacements)
        if (from == format)
            return to;
    return format;
}

// Field by field, used after a codec restart to decide whether the change of compressed type is
// worth a log line.
bool CompressedTypesEqual(const ZephlaneFrameTypeEx& a, const ZephlaneFrameTypeEx& b) {
    return a.width == b.width && a.height == b.height && a.version == b.version && a.format == b.format &&
           a.flags == b.flags && a.colorSpace == b.colorSpace && a.range == b.range && a.interlace == b.interlace;
}

// No C++ exception may cross into the host's loop, so anything thrown is stored with its type and
// message intact and replaced by a return code.
prSuiteError ExportLoopCallback(uint32_t, uint32_t frameNumber, uint32_t repeatCount, PPixHand frame,
                                void* callbackData) {
    auto* job = static_cast<ZephlaneExporter*>(callbackData);
    // A call after a failure does no work: another chunk would follow the failed one, and a second
    // exception would overwrite the first.
    if (job->m_exportLoopException) {
        job->WriteLogLine("INTERNAL ERROR: ExportLoopCallback(): m_exportLoopException != null");
        return 99;
    }
    try {
        job->ProcessExportFrame(frameNumber, repeatCount, frame);
    } catch (...) {
        job->m_exportLoopException = std::current_exception();
        return 99;
    }
    return 0;
}

// With frameNumber 10 and repeatCount 3, audio is written for frames 10, 11 and 12, the picture
// goes into the first video chunk, and the next two are empty. Progress is then reported for
// repeats 1 and 2. A repeatCount of 0 writes nothing.
void ZephlaneExporter::ProcessExportFrame(uint32_t frameNumber, uint32_t repeatCount, PPixHand frame) {
    WriteLogLine(FormatStdString("f: %d, repeatCount: %d", int(frameNumber), int(repeatCount)));
    for (uint32_t i = 0; i < repeatCount; ++i) {
        WriteAudioForFrame(frameNumber + i);
        WriteVideoFrame(i == 0 ? frame : nullptr);
        if (i > 0)
            m_suites->exporterUtility.Get<PrSDKExporterUtilitySuite>()->ReportIntermediateProgressForRepeatedVideoFrame(
                exporterID(), i);
    }
}

void ZephlaneExporter::WriteVideoFrame(PPixHand frame) {
    const uint32_t index = m_videoChunkCount++;
    WriteLogPiece(FormatStdString("v: %u : ", index));
    // A repeat keeps these two values and so becomes a zero-length chunk that is not a key frame.
    uint32_t size = 0;
    bool key = false;
    if (frame) {
        const auto* ppix = m_suites->ppix.Get<PrSDKPPixSuite>();
        PrPixelFormat pixelFormat = PrPixelFormat_Invalid;
        ppix->GetPixelFormat(frame, &pixelFormat);
        WriteLogPiece(FormatStdString("[%s] : ", PixelFormatName(pixelFormat)));
        // Must come before compress, since it starts the codec for this format and sizes
        // m_frameBuffer.
        InitCompressor(pixelFormat);
        char* pixels = nullptr;
        int32_t rowBytes = 0;
        ppix->GetPixels(frame, PrPPixBufferAccess_ReadOnly, &pixels);
        ppix->GetRowBytes(frame, &rowBytes);
        // the host's frame: a row length and a total that fit the plane record
        const int64_t total = int64_t(rowBytes) * m_height;
        if (!pixels || rowBytes <= 0 || total > INT32_MAX)
            throw Exporter::ExportError(exportReturn_ErrCodecBadInput,
                                        FormatStdString("Unusable rendered frame: pixels %p, row bytes %d",
                                                        static_cast<void*>(pixels), rowBytes));
        // The remaining plane records stay zeroed, as the picture is passed as one block of rows.
        // A row of 7680 bytes at height 1080 gives a plane size of 8294400.
        ZephlanePlanes planes{};
        planes.plane[0].data = pixels;
        planes.plane[0].stride = rowBytes;
        planes.plane[0].size = int32_t(total);
        size = uint32_t(m_codec.compress(&planes, m_frameBuffer.get()));
        WriteLogPiece(FormatStdString("Compressed: %u -> %u", unsigned(total), size));
        key = true;
    } else {
        WriteLogPiece("NULL (repeat)");
    }
    m_aviWriter->writeChunk(m_videoStream, m_frameBuffer.get(), size, 1, key);
    WriteLogLine(" : write OK");
}

// Runs for each frame that has a picture and returns early while the format stays the same. The
// comparison uses the format after alpha replacement, so a switch between BGRA and BGRX does not
// restart a codec whose subtype has no alpha.
void ZephlaneExporter::InitCompressor(PrPixelFormat pixelFormat) {
    PrPixelFormat format = pixelFormat;
    if (!m_subTypeInfo.hasAlpha()) {
        format = ReplaceAlphaFormat(pixelFormat);
        if (format != pixelFormat && m_warnAlphaFormat) {
            m_warnAlphaFormat = false;
            WriteLogLine(FormatStdString(
                "[Adobe bug] Unexpected alpha pixel format: %s, replaced with: %s (further warnings are silenced)",
                PixelFormatName(pixelFormat), PixelFormatName(format)));
        }
    }
    const FormatInfo& info = GetFormatInfo_by_pixelFormat(format);
    if (m_compressing && format == m_currentPixelFormat)
        return;
    const bool wasCompressing = m_compressing;
    // Copied now because m_compressedType is overwritten below, before the two are compared.
    const ZephlaneFrameTypeEx oldType = m_compressedType;
    // A failure to end the old run is ignored, as a new one begins anyway. Clearing the flag here
    // means that a throw further down leaves the exporter marked as not compressing.
    if (m_compressing) {
        try {
            m_codec.compressEnd();
        } catch (const std::exception&) {
        }
        m_compressing = false;
    }
    // The flags value has bit 0 set when the rows are not top-left and bit 1 for Adobe 16-bit
    // samples, so a format with both traits gets 3.
    m_inputType = ZephlaneFrameTypeEx{m_width,
                                      m_height,
                                      254,
                                      1,
                                      info.zepType,
                                      uint32_t((info.isTopLeft() ? 0 : 1) | (info.isAdobe16u() ? 2 : 0)),
                                      info.colorSpace,
                                      info.isYUV() ? 1 : 2,
                                      m_fieldType};
    // This is the request. compressBegin receives it through a non-const pointer, and whatever it
    // leaves there is what gets logged and compared afterwards.
    m_compressedType = ZephlaneFrameTypeEx{0, 0, 254, 1, m_subTypeInfo.zepTypeComp, 0, m_colorSpace, m_range, 0};
    WriteLogLine(FormatStdString("Initializing compressor: [%s] %s -> %s", PixelFormatName(format),
                                 ExtendedTypeText(m_inputType).c_str(), ExtendedTypeText(m_compressedType).c_str()));
    m_header = m_codec.compressBegin(reinterpret_cast<const ZephlaneFrameType*>(&m_inputType),
                                     reinterpret_cast<ZephlaneFrameType*>(&m_compressedType), &m_maxFrameSize);
    // Checked before the allocation, where a negative size would turn into a huge unsigned one.
    if (m_maxFrameSize <= 0)
        throw Exporter::ExportError(exportReturn_ErrCodecBadInput, "The codec reported no frame size");
    // The old buffer is freed first, so the two never occupy memory together.
    m_frameBuffer.reset();
    m_frameBuffer.reset(new uint8_t[size_t(m_maxFrameSize)]);
    // Set once the buffer exists, so that the early return above cannot accept a half-finished
    // start.
    m_compressing = true;
    m_currentPixelFormat = format;
    WriteLogLine(FormatStdString("Final compressed format: %s", ExtendedTypeText(m_compressedType).c_str()));
    if (wasCompressing && !CompressedTypesEqual(oldType, m_compressedType))
        WriteLogLine("Compressed type changed");
    // frames of another stream header than the file's could not be decoded
    if (!m_fileHeader.empty() &&
        (size_t(m_header.size) != m_fileHeader.size() ||
         std::memcmp(m_header.data, m_fileHeader.data(), m_fileHeader.size()) != 0))
        throw Exporter::ExportError(exportReturn_ErrCodecBadInput,
                                    FormatStdString("The stream header changed with the pixel format %s",
                                                    PixelFormatName(format)));
}
