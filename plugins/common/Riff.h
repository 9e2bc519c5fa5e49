#pragma once
// RIFF chunks: a tree reader and a writer of nested chunks whose sizes are
// patched on close. Integers are little-endian; a FourCC's first character
// is its lowest byte.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FileIO.h"

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

enum class FourCCOrder {
    Memory,           // lowest byte first
    MostSignificant,  // highest byte first
};

// Printable form: bytes 0x20..0x7E as characters, others as [value].
std::string FourCCText(uint32_t fourcc, FourCCOrder order = FourCCOrder::Memory);

struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t listType = 0;  // for "RIFF" and "LIST", else 0
    uint64_t position = 0;  // of the 8-byte header
    std::vector<RiffChunk> children;

    bool isList() const { return id == FourCC("RIFF") || id == FourCC("LIST"); }
    uint32_t typeOrId() const { return isList() ? listType : id; }
    uint64_t dataPosition() const { return position + (isList() ? 12 : 8); }
    uint64_t dataSize() const { return isList() ? (size >= 4 ? size - 4 : 0) : size; }
    // header, data and pad
    uint64_t totalSize() const { return 8 + uint64_t(size) + (size & 1); }
};

// Lists nested deeper than this are recorded without their children.
constexpr int kRiffMaxDepth = 8;

// Reads the chunks of the region of length bytes that starts at the file's
// current position. Descends into lists whose type is in descendTypes (into
// every list when it is empty) and stops a level after a chunk whose
// typeOrId is in stopKeys. Never throws: false when the structure is damaged
// (short reads, failed seeks, a list smaller than its type, a list nested too
// deep), keeping the chunks read. Children are read only inside their
// parent's region.
bool RiffTree(std::vector<RiffChunk>& chunks, fileio::File& file, uint64_t length,
              const std::set<uint32_t>& descendTypes, const std::set<uint32_t>& stopKeys);

class RiffChunkWriter {
public:
    explicit RiffChunkWriter(fileio::File& file) : file_(file) {}
    ~RiffChunkWriter() {}  // leaves open chunks as they are
    RiffChunkWriter(const RiffChunkWriter&) = delete;
    RiffChunkWriter& operator=(const RiffChunkWriter&) = delete;

    // Writes the header (12 bytes for a list) at the current position;
    // fileio::WriteError when it comes up short.
    RiffChunkWriter& open(uint32_t id, uint32_t size, bool isList = false, uint32_t listType = 0);
    // Writes into the innermost chunk; returns the count written.
    uint32_t write(const void* data, uint32_t n);
    // As write; fileio::WriteError on a short count.
    void writeAll(const void* data, uint32_t n);
    // Pops the innermost chunk, patches its size when it differs and pads it
    // to an even size; an empty record when nothing is open. Throws
    // fileio::Error after the chunk is off the stack.
    RiffChunk close();
    // Closes every open chunk, innermost first, swallowing errors.
    void closeAll();

    bool empty() const { return stack_.empty(); }
    size_t depth() const { return stack_.size(); }
    // innermost open chunk, or null
    const RiffChunk* top() const { return stack_.empty() ? nullptr : &stack_.back().chunk; }
    fileio::File& file() { return file_; }

private:
    struct Node {
        RiffChunk chunk;
        uint32_t count;  // bytes written inside, header included
    };
    fileio::File& file_;
    std::vector<Node> stack_;
};

// Closes the chunk it opened when it goes out of scope without close() or
// release() (an exception passed), swallowing errors, so that sizes stay
// consistent.
class RiffChunkScope {
public:
    RiffChunkScope(RiffChunkWriter& writer, uint32_t id, uint32_t size, bool isList = false, uint32_t listType = 0)
        : writer_(writer) {
        writer_.open(id, size, isList, listType);
    }
    ~RiffChunkScope() {
        if (!closed_ && !released_) {
            try {
                writer_.close();
            } catch (...) {
            }
        }
    }
    RiffChunkScope(const RiffChunkScope&) = delete;
    RiffChunkScope& operator=(const RiffChunkScope&) = delete;

    RiffChunk close() {
        closed_ = true;
        return writer_.close();
    }
    void release() { released_ = true; }

private:
    RiffChunkWriter& writer_;
    bool closed_ = false;
    bool released_ = false;
};
