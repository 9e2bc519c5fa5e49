/*
 * Writes compressed video and uncompressed audio from the host into an AVI file through one
 * AviWriter. The host adds its tracks first and opens the output afterwards, because opening
 * writes the header and tracks are refused from then on. A track writer keeps its stream number
 * and hands its buffers back to the container, which locks them and writes them as chunks.
 * Finalizing completes the file, gives up the tracks and puts a new writer in place, so the
 * container can start another file.
 */
#include "ZephlaneAviContainer.h"

#include "AviWriter.h"
#include "ResolveCodecInfos.h"

#include <algorithm>
#include <limits>
#include <string>

using IOPlugin::HostBufferRef;
using IOPlugin::HostListRef;
using IOPlugin::HostPropertyCollectionRef;
using IOPlugin::IPluginObjRef;
namespace Result = resolve::Result;

namespace {

uint32_t SaturateU32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : uint32_t(v); }

int32_t SaturateI32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

uint16_t SaturateU16(int32_t v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : uint16_t(v); }

// The codec rows keep the first character in the most significant byte, while AVI's little-endian
// fields need it in the least: 0x11223344 becomes 0x44332211.
uint32_t ByteSwap(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Speaker bits as WAVEFORMATEXTENSIBLE defines them: 0x3 is front left and right, and 0x63F is the
// 0x3F of 5.1 plus the two side speakers, 0x200 and 0x400. Any other layout gives 0, which assigns
// no speakers.
uint32_t ChannelMask(int32_t layout)
{
    switch (uint32_t(layout)) {
    case resolve::AudioLayout::Stereo:
        return 0x3;
    case resolve::AudioLayout::Surround51:
        return 0x3F;
    case resolve::AudioLayout::Surround71:
        return 0x63F;
    default:
        return 0;
    }
}

} // namespace

int32_t RegisterContainer(const HostListRef& list)
{
    auto container = HostPropertyCollectionRef::Create();
    if (!container)
        return Result::NoHostObject;
    container.set("uuid", resolve::PropType::UInt8, kZephlaneContainerId.bytes, 16);
    container.setText("name", "Zephlane AVI", 12);
    container.setUInt32("mediaType", resolve::MediaType::Audio | resolve::MediaType::Video);
    container.setText("contExt", "avi", 3);
    return list.append(container);
}

ZephlaneAviTrackWriter::ZephlaneAviTrackWriter(ZephlaneAviContainer* container, uint64_t stream, bool isVideo)
    : IPluginTrackBase(container), m_stream(stream), m_isVideo(isVideo)
{
}

int32_t ZephlaneAviTrackWriter::handleMessage(uint32_t message, va_list* args)
{
    if (message != resolve::PluginMsg::TrackWrite)
        return Result::Unsupported;
    HostBufferRef buffer(va_arg(*args, resolve::HostObject));
    return writeSample(buffer);
}

int32_t ZephlaneAviTrackWriter::writeSample(const HostBufferRef& buffer)
{
    auto* container = static_cast<ZephlaneAviContainer*>(m_container);
    return m_isVideo ? container->writeVideoChunk(m_stream, buffer) : container->writeAudioChunk(m_stream, buffer);
}

ZephlaneAviContainer::ZephlaneAviContainer() { resetWriter(); }

ZephlaneAviContainer::~ZephlaneAviContainer()
{
    // tracks hold the container, so none is left here
    m_writer.reset();
    m_file.close();
}

void ZephlaneAviContainer::resetWriter()
{
    // The writer is made over m_file, so the old one goes before the file is closed and the new
    // one comes after.
    m_writer.reset();
    m_file.close();
    m_writer = std::make_unique<AviWriter>(m_file);
    m_headerWritten = false;
}

int32_t ZephlaneAviContainer::init(const HostPropertyCollectionRef&)
{
    try {
        resetWriter();
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to reset the AVI writer: %s", e.what());
        return Result::Failed;
    }
    return 0;
}

int32_t ZephlaneAviContainer::openOutput(const HostPropertyCollectionRef& properties)
{
    std::string path;
    properties.getText("path", path);
    m_file.close();
    if (!m_file.open(path, fileio::kOpenWrite)) {
        HostLog(0, "Zephlane Plugin :: Failed to open output file: %s", path.c_str());
        return Result::Failed;
    }
    try {
        m_writer->writeHeader();
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to write AVI header: %s", e.what());
        return Result::Failed;
    }
    // Set only once the header is out; from here addTrack() refuses until resetWriter() clears it.
    m_headerWritten = true;
    return 0;
}

int32_t ZephlaneAviContainer::addTrack(const HostPropertyCollectionRef& track, const HostPropertyCollectionRef& codec,
                                       IPluginObjRef*& out)
{
    constexpr int32_t kVideo = resolve::MediaType::Video, kAudio = resolve::MediaType::Audio;
    int32_t mediaType = 0;
    // Exactly one type has to be given; the two flags combined, as used at registration, are
    // refused here.
    if (!track.getInt32("mediaType", mediaType) || (mediaType != kAudio && mediaType != kVideo))
        return Result::MissingArgument;
    if (mediaType == kVideo && m_videoTrack)
        return Result::Unsupported;
    if (m_headerWritten) {
        HostLog(0, "Zephlane Plugin :: Cannot add a track after the output was opened");
        return Result::Unsupported;
    }
    int32_t frameRate[2] = {0, 0};
    track.getFrameRate("frameRate", frameRate[0], frameRate[1]);

    try {
        ZephlaneAviTrackWriter* writer = nullptr;
        if (mediaType == kVideo) {
            // Checked before addStream(), so a refused track leaves no stream behind, and before
            // the numerator is used as a divisor.
            if (frameRate[0] <= 0 || frameRate[1] <= 0) {
                HostLog(0, "Zephlane Plugin :: Video track without a valid frame rate");
                return Result::MissingArgument;
            }
            int32_t width = 0, height = 0;
            track.getInt32("width", width);
            track.getInt32("height", height);
            const void* cookie = nullptr;
            int32_t cookieSize = 0;
            // Null and 0 when there is no cookie. ZephlaneEncoder::open() sets its stream header
            // under the same key.
            codec.getBytes("magicCookie", cookie, cookieSize);
            int32_t fourCC = 0;
            codec.getInt32("4cc", fourCC);
            const ResolveCodecInfo* row = FindCodecByFourCC(static_cast<uint32_t>(fourCC));
            // An unknown code is taken as 32 bits per pixel. The 64-bit type keeps the image size
            // product from overflowing.
            const int64_t bits = row ? row->bits : 32;

            uint64_t stream = m_writer->addStream(FourCC("vids"));
            writer = new ZephlaneAviTrackWriter(this, stream, true);
            // This pointer stands for the container's own reference until finalize() releases it;
            // a second video track is refused while it is set.
            m_videoTrack = writer;
            // A rate of 24000/1001 gives 1001 * 1000000 / 24000 = 41708 microseconds, fraction
            // dropped. A denominator above 4294 would overflow a 32-bit product.
            const uint64_t usPerFrame = uint64_t(frameRate[1]) * 1000000u / uint64_t(frameRate[0]);
            m_writer->setVideoInfo(uint32_t(width), uint32_t(height), SaturateU32(usPerFrame));
            // |area| <= 2^62; beyond 2^35 the size saturates anyway
            const int64_t area = std::clamp<int64_t>(int64_t(height) * int64_t(width), -(int64_t(1) << 35),
                                                     int64_t(1) << 35);
            // 1920 x 1080 at 32 bits gives 2073600 * 32 / 8 = 8294400 bytes.
            const int64_t imageSize = bits * area / 8;
            m_writer->stream(stream).setupVideo(width, height, uint16_t(bits), ByteSwap(uint32_t(fourCC)),
                                                uint32_t(frameRate[0]), uint32_t(frameRate[1]),
                                                uint32_t(SaturateI32(imageSize)), cookie, uint32_t(cookieSize));
        } else {
            int32_t rate = 0, channels = 0, bitsPerSample = 0, layout = 0;
            uint8_t isFloat = 0;
            track.getInt32("samplingRate", rate);
            track.getInt32("numChannels", channels);
            track.getInt32("sampleBits", bitsPerSample);
            track.getUInt8("isFloat", isFloat);
            track.getInt32("audLayout", layout);
            uint64_t stream = m_writer->addStream(FourCC("auds"));
            writer = new ZephlaneAviTrackWriter(this, stream, false);
            m_audioTracks.push_back(writer);
            // Format tag 3 is IEEE float and 1 is integer PCM. Negative values become 0 rather
            // than huge unsigned ones.
            m_writer->stream(stream).setupAudio(isFloat ? 3 : 1, SaturateU16(channels), uint32_t(std::max(rate, 0)),
                                                SaturateU16(bitsPerSample), ChannelMask(layout));
        }
        writer->addRef(); // the host's reference
        out = writer;
        return 0;
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to add a track: %s", e.what());
        return Result::Failed;
    }
}

// Shared path of both track kinds. An empty buffer reference counts as success and writes nothing.
int32_t ZephlaneAviContainer::writeChunk(uint64_t stream, const HostBufferRef& buffer, bool isVideo)
{
    if (!buffer)
        return 0;
    int64_t duration = 0;
    // A video chunk counts as one frame; for audio the host's duration is passed on, 0 when
    // missing.
    if (!isVideo)
        buffer.getInt64("duration", duration);
    void* data = nullptr;
    size_t size = 0;
    if (buffer.lock(data, size) != resolve::kHostOk) {
        HostLog(0, isVideo ? "Zephlane Plugin :: Failed to lock the video buffer"
                           : "Zephlane Plugin :: Failed to lock the audio buffer");
        return Result::Failed;
    }
    int32_t result = 0;
    // Errors end in result and not in a return, so that the unlock below is still reached after a
    // failed write.
    try {
        // AVI chunk sizes are 32-bit. A null pointer passes only with size 0.
        if (size > UINT32_MAX || (!data && size > 0))
            throw std::length_error("buffer of " + std::to_string(size) + " bytes does not fit a chunk");
        m_writer->writeChunk(stream, data, uint32_t(size), isVideo ? 1u : uint32_t(uint64_t(duration)), isVideo);
    } catch (const std::exception& e) {
        HostLog(0, isVideo ? "Zephlane Plugin :: Failed to write AVI video chunk: %s"
                           : "Zephlane Plugin :: Failed to write AVI audio chunk: %s",
                e.what());
        result = Result::Failed;
    }
    buffer.unlock();
    return result;
}

int32_t ZephlaneAviContainer::writeVideoChunk(uint64_t stream, const HostBufferRef& buffer)
{
    return writeChunk(stream, buffer, true);
}

int32_t ZephlaneAviContainer::writeAudioChunk(uint64_t stream, const HostBufferRef& buffer)
{
    return writeChunk(stream, buffer, false);
}

int32_t ZephlaneAviContainer::finalize()
{
    // A failure is remembered while the cleanup goes on, so the tracks are released and the reset
    // is tried either way.
    int32_t result = 0;
    try {
        m_writer->finalize();
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to finalize AVI: %s", e.what());
        result = Result::Failed;
    }
    try {
        resetWriter();
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to reset the AVI writer: %s", e.what());
        result = Result::Failed;
    }
    std::vector<ZephlaneAviTrackWriter*> audio;
    // The members are emptied first, since the releases below may destroy the tracks they pointed
    // to.
    audio.swap(m_audioTracks);
    ZephlaneAviTrackWriter* video = std::exchange(m_videoTrack, nullptr);
    // releasing a track may release this container's last reference
    addRef();
    for (auto* t : audio)
        t->release();
    if (video)
        video->release();
    // May delete this object, so only a local is read after it.
    release();
    return result;
}
