// The component's registration resources and the resource file that holds
// them: QuickTime for Windows finds the two components only through it.
#ifndef ZEPHLANE_QT_RESOURCES_H
#define ZEPHLANE_QT_RESOURCES_H

#include <cstdint>
#include <vector>

#include "host/QtHost.h"

struct QtResource {
    OSType type;
    int16_t id;
    std::vector<uint8_t> data; // big-endian, as the resource file stores it
};

// Resource ids of the component's resources.
struct QtResourceIds {
    static constexpr int16_t kDecoderThing = 128;  // + subtype index
    static constexpr int16_t kEncoderThing = 192;  // + subtype index
    static constexpr int16_t kName = 128;          // 'STR ' per subtype
    static constexpr int16_t kDecoderInfo = 300;   // 'STR '
    static constexpr int16_t kEncoderInfo = 301;   // 'STR '
    static constexpr int16_t kDecoderEntry = 128;  // 'dlle'
    static constexpr int16_t kEncoderEntry = 129;  // 'dlle'
    static constexpr int16_t kPublicMap = 128;     // 'thnr'
    static constexpr int16_t kCodecInfo = 128;     // 'cdci', public id 1
    static constexpr int16_t kPixelFormats = 128;  // 'cpix', public id 1
    static constexpr int16_t kPublicId = 1;
};

constexpr OSType kQtManufacturer = QtFourCC("Zpln");
constexpr uint32_t kQtComponentVersion = 0x00020401;

// One 'thng' per registered subtype and component type, the names and
// infos they point at, the two entry points, the public-resource map,
// 'cdci' and 'cpix'.
std::vector<QtResource> QtComponentResources();

// A resource file: header, data blocks and map, as the Resource Manager reads it.
std::vector<uint8_t> QtResourceFile(const std::vector<QtResource>& resources);

#endif
