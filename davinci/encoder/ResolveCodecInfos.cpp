#include "ResolveCodecInfos.h"

#include "ZephlaneCodec.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t HostFourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Codec identifiers share their first 15 bytes; the last one is the row.
constexpr resolve::Uuid CodecId(uint8_t row)
{
    return {{0x7a, 0x3c, 0x51, 0xe2, 0x94, 0x0d, 0x4b, 0x6f, 0x8e, 0x21, 0xc7, 0x58, 0x3a, 0x96, 0xd4, row}};
}

constexpr uint32_t kRgb = resolve::ColorModel::Rgb;
constexpr uint32_t kRgba = resolve::ColorModel::Rgba;
constexpr uint32_t kYuvPlanar = resolve::ColorModel::YuvPlanar;
constexpr uint32_t kYuvPacked = resolve::ColorModel::Uyvy;

using R = std::vector<uint8_t>;

} // namespace

const resolve::Uuid kZephlanePluginId{{0x5e, 0x81, 0x0c, 0x3f, 0x2a, 0x77, 0x46, 0x19,
                                       0xb5, 0x4d, 0x60, 0x1e, 0xf3, 0x28, 0x9a, 0xc2}};
const resolve::Uuid kZephlaneContainerId{{0xc4, 0x19, 0xd2, 0x6b, 0x03, 0x8e, 0x4f, 0x55,
                                          0x9a, 0xb7, 0x2e, 0x61, 0x0f, 0xd8, 0x43, 0x7c}};

const std::vector<ResolveCodecInfo> ResolveCodecInfos = {
    {101, HostFourCC("Z8RG"), 24, 22, kRgb, R{1}, 1, 1, 8, 8, "8-bit RGB", CodecId(0)},
    {102, HostFourCC("Z8RA"), 32, 20, kRgba, R{1}, 1, 1, 8, 8, "8-bit RGBA", CodecId(1)},
    {103, HostFourCC("Z8Y4"), 24, 29, kYuvPlanar, R{0, 1}, 1, 1, 8, 8, "8-bit YUV 444", CodecId(2)},
    {104, HostFourCC("Z8Y2"), 16, 5, kYuvPacked, R{0, 1}, 2, 1, 8, 8, "8-bit YUV 422", CodecId(3)},
    {105, HostFourCC("Z8Y0"), 12, 10, kYuvPlanar, R{0, 1}, 2, 2, 8, 8, "8-bit YUV 420", CodecId(4)},
    {107, HostFourCC("Z8G0"), 8, 10, kYuvPlanar, R{0, 1}, 2, 2, 8, 8, "8-bit Y Only", CodecId(5)},
    {109, HostFourCC("Z0RG"), 30, 28, kRgb, R{1}, 1, 1, 16, 16, "10-bit RGB", CodecId(6)},
    {110, HostFourCC("Z0RA"), 40, 26, kRgba, R{1}, 1, 1, 16, 16, "10-bit RGBA", CodecId(7)},
    {118, HostFourCC("Z0Y4"), 30, 51, kYuvPlanar, R{0, 1}, 1, 1, 16, 16, "10-bit YUV 444", CodecId(8)},
    {108, HostFourCC("Z0Y2"), 20, 59, kYuvPlanar, R{0, 1}, 2, 1, 16, 16, "10-bit YUV 422", CodecId(9)},
    {123, HostFourCC("Z0Y0"), 15, 59, kYuvPlanar, R{0, 1}, 2, 1, 16, 16, "10-bit YUV 420", CodecId(10)},
    {115, HostFourCC("Z0G0"), 10, 59, kYuvPlanar, R{0, 1}, 2, 1, 16, 16, "10-bit Y Only", CodecId(11)},
    {111, HostFourCC("Z2RG"), 36, 28, kRgb, R{1}, 1, 1, 16, 16, "12-bit RGB", CodecId(12)},
    {112, HostFourCC("Z2RA"), 48, 26, kRgba, R{1}, 1, 1, 16, 16, "12-bit RGBA", CodecId(13)},
    {113, HostFourCC("Z4RG"), 42, 28, kRgb, R{1}, 1, 1, 16, 16, "14-bit RGB", CodecId(14)},
    {114, HostFourCC("Z4RA"), 56, 26, kRgba, R{1}, 1, 1, 16, 16, "14-bit RGBA", CodecId(15)},
};

std::string ContainerIdText()
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : kZephlaneContainerId.bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

const ResolveCodecInfo* FindCodecById(const uint8_t* id)
{
    if (!id)
        return nullptr;
    for (const auto& row : ResolveCodecInfos)
        if (std::memcmp(row.codecId.bytes, id, 16) == 0)
            return &row;
    return nullptr;
}

const ResolveCodecInfo* FindCodecByFourCC(uint32_t fourCC)
{
    for (const auto& row : ResolveCodecInfos)
        if (row.fourCC == fourCC)
            return &row;
    return nullptr;
}

int32_t SetCodecProperties(const ResolveCodecInfo& row, const IOPlugin::HostListRef& list)
{
    auto codec = IOPlugin::HostPropertyCollectionRef::Create();
    if (!codec)
        return resolve::Result::NoHostObject;
    using namespace resolve::PropType;
    const std::string containers = ContainerIdText();
    codec.set("uuid", UInt8, row.codecId.bytes, 16);
    codec.setText("group", "Zephlane", 8);
    codec.setText("name", row.name.c_str(), static_cast<int32_t>(row.name.size()));
    codec.setUInt32("4cc", row.fourCC);
    codec.setUInt32("mediaType", resolve::MediaType::Video);
    codec.setUInt32("codecDirection", resolve::CodecDirection::Encode);
    codec.setUInt32("colorModel", row.colorModel);
    codec.set("dataRange", UInt8, row.dataRanges.data(), static_cast<int32_t>(row.dataRanges.size()));
    codec.setUInt8("hSubsampling", row.hSubsampling);
    codec.setUInt8("vSubsampling", row.vSubsampling);
    codec.setUInt32("bitDepth", row.bitDepth);
    codec.setUInt32("sampleBits", row.sampleBits);
    using namespace resolve::FieldOrder;
    codec.setUInt8("fieldOrder", Progressive | Top | Bottom);
    // one entry: no terminating zero after it
    codec.setText("codecContainers", containers.c_str(), static_cast<int32_t>(containers.size()));
    codec.setUInt8("isThreadSafe", 1);
    return list.append(codec);
}

int32_t RegisterCodecs(const IOPlugin::HostListRef& list)
{
    std::unique_ptr<ZephlaneCodec> probe;
    try {
        probe = std::make_unique<ZephlaneCodec>();
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to open the codec: %s", e.what());
        return resolve::Result::Failed;
    }
    try {
        for (const auto& row : ResolveCodecInfos) {
            ZephlaneFrameType input{128, 128, row.hostFormat};
            ZephlaneFrameType compressed{0, 0, row.id};
            try {
                probe->compressQuery(&input, &compressed, nullptr);
            } catch (const std::exception&) {
                continue; // the core cannot write this one
            }
            if (int32_t r = SetCodecProperties(row, list))
                return r;
        }
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Codec registration failed: %s", e.what());
        return resolve::Result::Failed;
    }
    return 0;
}
