/*
 * Builds the registration resources of the two components as big-endian byte blocks and packs them
 * into one resource file image. QtComponentResources makes the list, with a small builder for each
 * record layout, and QtResourceFile turns such a list into header, data and map. The records refer
 * to one another by resource type and id, so an id changed in one place must also change in the
 * records that point at it. Numbers are written field by field, because a struct copied from
 * memory would bring the machine's byte order and padding with it.
 */
#include "QtResources.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "QtFormats.h"

namespace {

constexpr int32_t kHeaderBytes = 16;
constexpr int32_t kDataOffset = 256; // after the header and the two reserved areas
constexpr int32_t kMapHeaderBytes = 28;
constexpr int32_t kTypeEntryBytes = 8;
constexpr int32_t kReferenceBytes = 12;
// Goes where a reference would give its offset in the name list, which stays empty here.
constexpr uint16_t kNoName = 0xFFFF;

// Each writer keeps just the low bits of its argument and leaves range checks to the caller.
// U16(0x1234) appends 12 34, while a value above 0xFFFF loses its upper bits silently.
class BigEndian {
public:
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U24(uint32_t v) {
        U8(v >> 16);
        U16(v);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void Bytes(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // length byte, text, then zeros up to the field width (0: no fill)
    void PascalString(const std::string& s, size_t width = 0) {
        // The width includes the length byte, so a 32-byte field holds at most 31 characters. Both
        // limits are tested before the first write, so a throw leaves bytes unchanged.
        if (s.size() > 255 || (width && s.size() + 1 > width))
            throw std::length_error("string too long for its field: " + s);
        U8(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        for (size_t n = s.size() + 1; n < width; ++n)
            U8(0);
    }
};

std::string SubtypeText(OSType t) {
    // The array has no terminating zero, hence the explicit length below. 0x5A385247 gives Z8RG.
    const char text[4] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
    return std::string(text, 4);
}

std::vector<uint8_t> StringResource(const std::string& s) {
    BigEndian b;
    b.PascalString(s);
    return b.bytes;
}

std::vector<uint8_t> EntryPoint(const char* name) {
    // The + 1 keeps the terminating zero in the resource.
    std::vector<uint8_t> b(name, name + std::strlen(name) + 1);
    return b;
}

// The record comes to 76 bytes: 58 up to and including the platform count, 12 for the single
// platform entry and 6 for the type and id of the public map. Position alone identifies a field,
// so the unused ones are still written as zeros.
std::vector<uint8_t> Thing(OSType type, OSType subtype, int16_t nameId, int16_t infoId, int16_t entryId) {
    BigEndian b;
    b.U32(type);
    b.U32(subtype);
    b.U32(kQtManufacturer);
    b.U32(0); // component flags
    b.U32(0); // flags mask
    b.U32(0); // no code resource: the platform entry names the code
    b.U16(0);
    b.U32(kQtStringResourceType);
    b.U16(uint16_t(nameId));
    b.U32(kQtStringResourceType);
    b.U16(uint16_t(infoId));
    b.U32(0); // no icon
    b.U16(0);
    b.U32(kQtComponentVersion);
    b.U32(kQtComponentHasMultiplePlatforms);
    b.U16(0); // icon family
    b.U32(1); // platform entries
    b.U32(0); // component flags on this platform
    b.U32(kQtEntryPointResourceType);
    b.U16(uint16_t(entryId));
    b.U16(uint16_t(kQtPlatformWin32));
    b.U32(kQtPublicResourceMapType);
    b.U16(uint16_t(QtResourceIds::kPublicMap));
    return b.bytes;
}

std::vector<uint8_t> PublicResourceMap() {
    BigEndian b;
    // Each 16-byte entry leads from a type and public id to a stored type and id: a request for
    // 'cpix' 1 ends at 'cpix' 128.
    for (OSType t : {kQtCodecInfoResourceType, kQtPixelFormatsResourceType}) {
        b.U32(t); // as asked for
        b.U16(uint16_t(QtResourceIds::kPublicId));
        b.U16(0);
        b.U32(t); // as stored
        b.U16(uint16_t(t == kQtCodecInfoResourceType ? QtResourceIds::kCodecInfo : QtResourceIds::kPixelFormats));
        b.U16(0); // no flags
    }
    return b.bytes;
}

std::vector<uint8_t> CodecInfoResource() {
    BigEndian b;
    // One length byte, 8 letters and 23 zeros. The fields after it add 40 bytes and bring the
    // record to kQtCodecInfoSize.
    b.PascalString("Zephlane", 32);
    b.U16(1);                // version
    b.U16(1);                // revision level
    b.U32(kQtManufacturer);  // vendor
    b.U32(0);                // decompress flags
    b.U32(0);                // compress flags
    b.U32(0);                // format flags
    b.U8(128);               // compression accuracy
    b.U8(128);               // decompression accuracy
    b.U16(0);                // compression speed
    b.U16(0);                // decompression speed
    b.U8(128);               // compression level
    b.U8(0);
    b.U16(4);                // minimum height
    b.U16(4);                // minimum width
    b.U16(0);                // decompress pipeline latency
    b.U16(0);                // compress pipeline latency
    b.U32(0);                // private data
    return b.bytes;
}

std::vector<uint8_t> PixelFormatsResource() {
    BigEndian b;
    for (OSType t : QtSourcePixelFormats())
        b.U32(t);
    return b.bytes;
}

} // namespace

std::vector<QtResource> QtComponentResources() {
    std::vector<QtResource> r;
    const std::vector<QtSubtypeInfo> subtypes = QtRegisteredSubtypes();
    // Subtype i takes ids 128 + i and 192 + i for its two things, which share the name string 128
    // + i. With a 65th subtype, decoder id 128 + 64 would collide with the first encoder.
    for (size_t i = 0; i < subtypes.size(); ++i) {
        const OSType s = subtypes[i].subtype;
        const int16_t k = int16_t(i);
        r.push_back({kQtThingResourceType, int16_t(QtResourceIds::kDecoderThing + k),
                     Thing(QtFourCC("imdc"), s, int16_t(QtResourceIds::kName + k), QtResourceIds::kDecoderInfo,
                           QtResourceIds::kDecoderEntry)});
        r.push_back({kQtThingResourceType, int16_t(QtResourceIds::kEncoderThing + k),
                     Thing(QtFourCC("imco"), s, int16_t(QtResourceIds::kName + k), QtResourceIds::kEncoderInfo,
                           QtResourceIds::kEncoderEntry)});
    }
    for (size_t i = 0; i < subtypes.size(); ++i) {
        const OSType s = subtypes[i].subtype;
        std::string name = "Zephlane";
        if (s != QtFourCC("ZPLN"))
            name.append(" ").append(SubtypeText(s));
        r.push_back({kQtStringResourceType, int16_t(QtResourceIds::kName + int16_t(i)), StringResource(name)});
    }
    r.push_back({kQtStringResourceType, QtResourceIds::kDecoderInfo, StringResource("Zephlane lossless video decoder")});
    r.push_back({kQtStringResourceType, QtResourceIds::kEncoderInfo, StringResource("Zephlane lossless video encoder")});
    r.push_back({kQtEntryPointResourceType, QtResourceIds::kDecoderEntry, EntryPoint("QtZephlaneDecoderComponentDispatch")});
    r.push_back({kQtEntryPointResourceType, QtResourceIds::kEncoderEntry, EntryPoint("QtZephlaneEncoderComponentDispatch")});
    r.push_back({kQtPublicResourceMapType, QtResourceIds::kPublicMap, PublicResourceMap()});
    r.push_back({kQtCodecInfoResourceType, QtResourceIds::kCodecInfo, CodecInfoResource()});
    r.push_back({kQtPixelFormatsResourceType, QtResourceIds::kPixelFormats, PixelFormatsResource()});
    return r;
}

std::vector<uint8_t> QtResourceFile(const std::vector<QtResource>& resources) {
    // data blocks back to back, each a length and the data
    BigEndian data;
    std::vector<uint32_t> blockAt;
    for (const QtResource& res : resources) {
        // The map stores where a block starts, so the start is what must fit in 24 bits; the last
        // block may run past that limit.
        if (data.bytes.size() >= (1u << 24))
            throw std::length_error("resource data beyond a 24-bit offset");
        blockAt.push_back(uint32_t(data.bytes.size()));
        data.U32(uint32_t(res.data.size()));
        data.Bytes(res.data);
    }

    // types in order of first appearance, each with its resources in order
    std::vector<OSType> types;
    // This order fixes the type list, and both loops below follow it so that each reference list
    // lands at the offset announced for it.
    for (const QtResource& res : resources)
        if (std::find(types.begin(), types.end(), res.type) == types.end())
            types.push_back(res.type);

    BigEndian map;
    map.bytes.assign(kHeaderBytes, 0); // the header copy, filled in below
    map.U32(0);                        // next map (memory only)
    map.U16(0);                        // file reference (memory only)
    map.U16(0);                        // attributes
    map.U16(kMapHeaderBytes);          // type list
    const size_t nameListAt = map.bytes.size();
    map.U16(0); // name list, filled in below
    map.U16(types.empty() ? 0xFFFF : uint32_t(types.size() - 1));
    // With six types the first reference list starts at 2 + 6 * 8 = 50; if that type has two
    // resources, the next list starts at 50 + 24 = 74.
    uint32_t referencesAt = 2 + uint32_t(types.size()) * kTypeEntryBytes; // from the type list
    for (OSType t : types) {
        const auto count = std::count_if(resources.begin(), resources.end(), [&](const QtResource& r) { return r.type == t; });
        map.U32(t);
        // Stored as count minus one. It can't wrap, since a type is listed only if some resource
        // has it.
        map.U16(uint32_t(count - 1));
        map.U16(referencesAt);
        referencesAt += uint32_t(count) * kReferenceBytes;
    }
    for (OSType t : types)
        for (size_t i = 0; i < resources.size(); ++i)
            if (resources[i].type == t) {
                map.U16(uint16_t(resources[i].id));
                map.U16(kNoName);
                map.U8(0); // attributes
                map.U24(blockAt[i]);
                map.U32(0); // handle (memory only)
            }
    const uint32_t mapBytes = uint32_t(map.bytes.size()); // the name list is empty
    // Reference offsets and counts were already cut to 16 bits above, but they are smaller than
    // the map itself, so this single check covers them too.
    if (mapBytes > 0xFFFF)
        throw std::length_error("resource map beyond a 16-bit offset");
    map.bytes[nameListAt] = uint8_t(mapBytes >> 8);
    map.bytes[nameListAt + 1] = uint8_t(mapBytes);

    BigEndian file;
    file.U32(kDataOffset);
    file.U32(kDataOffset + uint32_t(data.bytes.size()));
    file.U32(uint32_t(data.bytes.size()));
    file.U32(mapBytes);
    // At this point file holds exactly the 16 header bytes. After the resize below the copy would
    // be 256 bytes long and overwrite the type list.
    std::copy(file.bytes.begin(), file.bytes.end(), map.bytes.begin());
    file.bytes.resize(kDataOffset, 0);
    file.Bytes(data.bytes);
    file.Bytes(map.bytes);
    return file.bytes;
}
