// The codec object of one render job: compresses the host's frames with the
// row's compressed format, straight from the host's buffer into a host
// packet buffer, every packet a key frame.
#pragma once

#include "ResolveCodecInfos.h"
#include "host/HostApi.h"

#include "zephlane.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZephlaneCodec;

struct EncoderSettings {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t fieldOrder = 0;
    uint8_t dataRange = 0;
};

class ZephlaneEncoder final : public IOPlugin::IPluginCodecRef {
public:
    explicit ZephlaneEncoder(const ResolveCodecInfo& format);
    ~ZephlaneEncoder() override;

protected:
    int32_t init(const IOPlugin::HostPropertyCollectionRef& properties) override;
    int32_t open(const IOPlugin::HostBufferRef& job) override;
    int32_t encode(const IOPlugin::HostBufferRef& frame) override;

private:
    void setupCodec();
    void resetCodec();

    EncoderSettings m_settings;
    const ResolveCodecInfo m_format;
    std::unique_ptr<ZephlaneCodec> m_codec;
    ZephlaneFrameTypeEx m_inputType{};
    const void* m_streamHeader = nullptr;
    int32_t m_streamHeaderSize = 0;
    int32_t m_compBufferSize = 0;
    // Frames are compressed here and copied into a packet buffer made at
    // their size: a host buffer is never resized after it was written.
    std::vector<uint8_t> m_compBuffer;
    int32_t m_state = 0;
};
