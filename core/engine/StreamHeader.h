#pragma once
#include <cstdint>
#include <vector>

namespace zl {

// The 32-byte stream header as a value: read once from its bytes, written
// from the fields. Byte layout (little endian): "ZPLN", size of the header
// bytes, version, compressed format, code-length limit, colour space, flags,
// width, height, width again, block height. A header may carry more bytes
// after the 32 (the code tables of coder mode 1); its size field counts them.
struct StreamHeader {
    static constexpr uint32_t kSize = 32;
    static constexpr uint8_t kVersion = 7;
    static constexpr uint32_t kFlagInterlaced = 1u << 1;
    static constexpr uint32_t kFlagFullRange = 1u << 2;
    static constexpr uint32_t kFlagAlwaysSet = 1u << 17;

    uint32_t length = kSize;
    uint8_t version = kVersion;
    uint8_t format = 0;
    uint8_t codeLengthLimit = 0;
    uint8_t colorSpace = 0; // the byte as stored
    uint32_t flags = 0;
    uint32_t width = 0, height = 0, width2 = 0;
    uint32_t blockHeight = 0;

    // Every field of the 32 bytes at p, unchecked.
    static StreamHeader Decode(const uint8_t* p);
    // The stream header rules: at least 32 bytes, the magic, a size field
    // equal to length, version at most 7, width and height in 1..2^31-1.
    static bool Parse(const uint8_t* bytes, uint64_t length, StreamHeader& out);
    // The 32 bytes.
    void Write(uint8_t* out) const;

    int32_t Width() const { return int32_t(width); }
    int32_t Height() const { return int32_t(height); }
    bool Interlaced() const { return (flags & kFlagInterlaced) != 0; }
    bool FullRange() const { return (flags & kFlagFullRange) != 0; }
    // 1, 2 (modes 1 and 2 of version 6 and below), or flag bits 20-23
    int32_t CoderMode() const;
    // the colour space a decoder works with (0 means BT.709; RGB is always BT.709)
    int32_t EffectiveColorSpace() const;
    // a frame's header copy belongs to this stream: same format, code-length
    // limit, colour space, range and interlace, size and coder mode
    bool SameStream(const StreamHeader& copy) const;
};

uint32_t Read32(const uint8_t* p);
void Write32(uint8_t* p, uint32_t v);

// A stream header that owns its bytes, with its fields.
struct StreamHeaderRecord {
    std::vector<uint8_t> bytes;
    StreamHeader fields;
    bool Valid() const { return !bytes.empty(); }
    const uint8_t* data() const { return bytes.data(); }
    // takes the bytes when they pass StreamHeader::Parse
    bool Store(const uint8_t* p, uint64_t length);
};

} // namespace zl
