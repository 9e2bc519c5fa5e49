#pragma once
// An independent walker over RIFF bytes in memory, for checking what the
// writers produce: every chunk must fit its parent exactly, pads must be
// zero, lists must hold their type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zltest {

struct WalkedChunk {
    int depth;
    std::string id;    // four characters
    std::string type;  // list type, empty for a leaf
    uint64_t offset;   // of the header
    uint32_t size;     // size field
};

inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// Appends the chunks of [begin, end) to out; returns an error text or "".
inline std::string WalkRiff(const std::vector<uint8_t>& b, uint64_t begin, uint64_t end, int depth,
                            std::vector<WalkedChunk>& out) {
    uint64_t p = begin;
    while (p < end) {
        if (end - p < 8)
            return "truncated header at " + std::to_string(p);
        WalkedChunk c{depth, std::string(reinterpret_cast<const char*>(&b[p]), 4), "", p, Get32(&b[p + 4])};
        uint64_t dataEnd = p + 8 + c.size;
        uint64_t next = dataEnd + (c.size & 1);
        if (next > end)
            return "chunk " + c.id + " at " + std::to_string(p) + " runs past its parent";
        if ((c.size & 1) && b[dataEnd] != 0)
            return "non-zero pad after " + c.id;
        bool list = c.id == "RIFF" || c.id == "LIST";
        if (list) {
            if (c.size < 4)
                return "list too small at " + std::to_string(p);
            c.type = std::string(reinterpret_cast<const char*>(&b[p + 8]), 4);
        }
        out.push_back(c);
        if (list) {
            std::string e = WalkRiff(b, p + 12, dataEnd, depth + 1, out);
            if (!e.empty())
                return e;
        }
        p = next;
    }
    return "";
}

inline std::vector<WalkedChunk> WalkAll(const std::vector<uint8_t>& b, std::string* error) {
    std::vector<WalkedChunk> out;
    *error = WalkRiff(b, 0, b.size(), 0, out);
    return out;
}

} // namespace zltest
