/*
 * Compresses the host's frames one by one and sends each result on as a packet. Opening a job
 * reads its settings, starts the codec and gives the host the stream header. Encoding then
 * describes the locked host buffer as planes, compresses them into a buffer the object keeps, and
 * copies the result into a new host packet for the callback. A failed start is remembered in
 * m_state, and later frames get that error until another open succeeds.
 */
#include "ZephlaneEncoder.h"

#include "ZephlaneCodec.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

using IOPlugin::HostBufferRef;
using IOPlugin::HostPropertyCollectionRef;
namespace Result = resolve::Result;

ZephlaneEncoder::ZephlaneEncoder(const ResolveCodecInfo& format) : m_format(format) {}

// Defaulted here, where ZephlaneCodec.h is included: the unique_ptr needs the complete type to
// delete it.
ZephlaneEncoder::~ZephlaneEncoder() = default;

void ZephlaneEncoder::resetCodec()
{
    m_codec.reset();
    // Size, format, range and interlace stay 0 until setupCodec() fills them in.
    m_inputType = ZephlaneFrameTypeEx{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, 0, 0, 0, 0, 0};
    m_streamHeader = nullptr;
    m_streamHeaderSize = 0;
    m_compBufferSize = 0;
    m_compBuffer = {};
}

// Reports through m_state: 0 when the codec is ready, Failed otherwise, with the codec fields
// reset.
void ZephlaneEncoder::setupCodec()
{
    resetCodec();
    m_state = 0;
    try {
        m_codec = std::make_unique<ZephlaneCodec>();
        m_inputType.width = static_cast<int32_t>(m_settings.width);
        m_inputType.height = static_cast<int32_t>(m_settings.height);
        m_inputType.format = m_format.hostFormat;
        // Only 1 means full range; any other value, the default 0 included, is limited.
        m_inputType.range = m_settings.dataRange == 1 ? ZEPHLANE_RANGE_FULL : ZEPHLANE_RANGE_LIMITED;
        // Field orders 2 and 4 become interlace 1 and 2; the rest count as 0.
        m_inputType.interlace = m_settings.fieldOrder == 2 ? 1 : m_settings.fieldOrder == 4 ? 2 : 0;
        ZephlaneFrameTypeEx compressed{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, m_format.id, 0, 0, 0, 0};
        ZephlaneStreamHeader header =
            m_codec->compressBegin(reinterpret_cast<const ZephlaneFrameType*>(&m_inputType),
                                   reinterpret_cast<ZephlaneFrameType*>(&compressed), &m_compBufferSize);
        m_streamHeader = header.data;
        m_streamHeaderSize = header.size;
        // Checked before resize(), where a negative size cast to size_t would become huge.
        if (!m_streamHeader || m_streamHeaderSize <= 0 || m_compBufferSize <= 0)
            throw std::runtime_error("compressBegin gave no stream header or frame size");
        m_compBuffer.resize(static_cast<size_t>(m_compBufferSize));
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: compressBegin failed: %s", e.what());
        resetCodec();
        m_state = Result::Failed;
    }
}

int32_t ZephlaneEncoder::init(const HostPropertyCollectionRef& properties)
{
    // the layout the host is to deliver, as at registration
    if (properties) {
        properties.setUInt32("colorModel", m_format.colorModel);
        properties.setUInt8("hSubsampling", m_format.hSubsampling);
        properties.setUInt8("vSubsampling", m_format.vSubsampling);
    }
    return 0;
}

int32_t ZephlaneEncoder::open(const HostBufferRef& job)
{
    // A key missing from the job leaves its setting as it was.
    job.getUInt32("width", m_settings.width);
    job.getUInt32("height", m_settings.height);
    job.getUInt8("fieldOrder", m_settings.fieldOrder);
    job.getUInt8("dataRange", m_settings.dataRange);
    setupCodec();
    if (m_state != 0)
        return m_state;
    job.set("magicCookie", resolve::PropType::UInt8, m_streamHeader, m_streamHeaderSize);
    return 0;
}

int32_t ZephlaneEncoder::encode(const HostBufferRef& frame)
{
    if (m_state != 0)
        return m_state;
    if (!m_codec) {
        HostLog(0, "Zephlane Plugin :: Encoder not opened");
        return Result::Failed;
    }
    // A missing frame is answered with 1, without touching the codec.
    if (!frame)
        return 1;

    void* in = nullptr;
    size_t inSize = 0;
    if (frame.lock(in, inSize) != resolve::kHostOk) {
        HostLog(0, "Zephlane Plugin :: Failed to lock the input buffer");
        return Result::Failed;
    }
    // from here on every answer unlocks the input first
    struct InputLock {
        const HostBufferRef& buffer;
        bool held = true;
        void release()
        {
            // The flag makes the unlock happen once, though both the early release and the
            // destructor come here.
            if (std::exchange(held, false))
                buffer.unlock();
        }
        ~InputLock() { release(); }
    } inputLock{frame};

    if (!in || inSize == 0) {
        HostLog(0, "Zephlane Plugin :: No data to encode");
        return Result::Unsupported;
    }
    int32_t width = 0, height = 0;
    if (!frame.getInt32("width", width) || !frame.getInt32("height", height)) {
        HostLog(0, "Zephlane Plugin :: Width/Height not set when encoding the frame");
        return Result::MissingFrameInfo;
    }
    int64_t pts = 0;
    if (!frame.getInt64("pts", pts)) {
        HostLog(0, "Zephlane Plugin :: PTS not set when encoding the frame");
        return Result::MissingFrameInfo;
    }

    int32_t compressedSize = 0;
    try {
        // The planes describe the host's own buffer, so the input lock has to last until
        // compress() is done.
        ZephlanePlanes planes =
            m_codec->initPlanesCommon(reinterpret_cast<const ZephlaneFrameType*>(&m_inputType), in);
        uint64_t expected = 0;
        for (const ZephlanePlane& p : planes.plane)
            expected += static_cast<uint32_t>(p.size);
        // Planes of 2073600, 518400 and 518400 bytes need 3110400; a smaller host buffer is
        // refused before compress() could read past its end.
        if (expected > inSize)
            throw std::runtime_error("rawSizeExpected(" + std::to_string(expected) + ") > inBufSize(" +
                                     std::to_string(inSize) + ")");
        compressedSize = m_codec->compress(&planes, m_compBuffer.data());
        // Keeps the copy into the packet within m_compBuffer and the cast to size_t positive.
        if (compressedSize <= 0 || compressedSize > m_compBufferSize)
            throw std::runtime_error("compressed size " + std::to_string(compressedSize) + " out of range");
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: compress failed: %s", e.what());
        return Result::Failed;
    }
    // The input is not read from here on, so the host gets it back before the packet is made and
    // sent.
    inputLock.release();

    // the packet gets its final size before it is locked and written
    const size_t packetSize = static_cast<size_t>(compressedSize);
    HostBufferRef packet = HostBufferRef::Create();
    if (!packet || packet.resize(packetSize) != resolve::kHostOk) {
        HostLog(0, "Zephlane Plugin :: Failed to allocate the output buffer");
        return Result::NoHostObject;
    }
    void* out = nullptr;
    size_t outSize = 0;
    if (packet.lock(out, outSize) != resolve::kHostOk) {
        HostLog(0, "Zephlane Plugin :: Failed to lock the output buffer");
        return Result::NoHostObject;
    }
    if (!out || outSize < packetSize) {
        HostLog(0, "Zephlane Plugin :: Output buffer smaller than the compressed frame size");
        packet.unlock();
        return Result::NoHostObject;
    }
    std::memcpy(out, m_compBuffer.data(), packetSize);
    packet.unlock();
    packet.setInt64("pts", pts);
    // With only key frames nothing is reordered, so decode and display times are equal.
    packet.setInt64("dts", pts);
    packet.setUInt8("isKeyFrame", 1);
    if (!m_callback)
        return Result::NoCallback;
    return m_callback.send(packet);
}
