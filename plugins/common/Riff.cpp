/*
 * Reads RIFF chunks into a tree and writes nested chunks whose sizes are settled on close. Reading
 * recurses one level per list and moves between chunks by absolute seeks computed from their
 * headers. Writing keeps a stack of open chunks with byte counts; closing one corrects its size
 * field and passes its bytes on to the parent.
 */
#include "Riff.h"

#include <cstring>

std::string FourCCText(uint32_t fourcc, FourCCOrder order) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // For the bytes 'R','I','F','F' in file order, Memory shifts by 0, 8, 16, 24 and gives
        // "RIFF"; MostSignificant starts at 24 and gives "FFIR".
        int shift = order == FourCCOrder::Memory ? 8 * i : 8 * (3 - i);
        uint32_t b = (fourcc >> shift) & 0xFF;
        if (b >= 0x20 && b <= 0x7E) {
            s += char(b);
        } else {
            s += '[';
            s += std::to_string(b);
            s += ']';
        }
    }
    return s;
}

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool ReadLevel(std::vector<RiffChunk>& chunks, fileio::File& file, uint64_t length,
               const std::set<uint32_t>& descendTypes, const std::set<uint32_t>& stopKeys, int depth) {
    bool ok = true;
    try {
        uint64_t start = file.tell();
        uint64_t end = start + length;
        uint64_t consumed = 0;
        while (consumed < length) {
            RiffChunk c;
            c.position = start + consumed;
            uint8_t header[8];
            uint32_t got = file.read(header, 8);
            if (got != 8)
                throw fileio::ReadError(8, got);
            c.id = Le32(header);
            c.size = Le32(header + 4);
            bool list = c.isList();
            if (list) {
                uint8_t type[4];
                got = file.read(type, 4);
                if (got != 4)
                    throw fileio::ReadError(4, got);
                c.listType = Le32(type);
            }
            chunks.push_back(std::move(c));
            // The reference stays valid through the recursion, which appends to added.children and
            // not to chunks.
            RiffChunk& added = chunks.back();
            if (list) {
                if (added.size < 4)
                    return false;
                if (descendTypes.empty() || descendTypes.count(added.listType)) {
                    // Levels 0 to 7 are read; a list found on level 7 is kept without children and
                    // makes the result false, but its siblings are still read.
                    if (depth + 1 >= kRiffMaxDepth) {
                        ok = false;
                    } else {
                        // the children's region ends where the parent's does
                        uint64_t childStart = added.position + 12;
                        // The size field includes the 4-byte type: a list at 0 with size 20 has
                        // children from 12 to 28. If the parent ends at 20, only 8 bytes remain
                        // for them.
                        uint64_t childLength = uint64_t(added.size) - 4;
                        if (childStart + childLength > end) {
                            childLength = childStart < end ? end - childStart : 0;
                            ok = false;
                        }
                        if (!ReadLevel(added.children, file, childLength, descendTypes, stopKeys, depth + 1))
                            ok = false;
                    }
                }
            }
            // Ends this level only; the parent's level goes on with its own seek.
            if (stopKeys.count(added.typeOrId()))
                return ok;
            // Absolute, because skipped data or a descent leaves the file position anywhere. A
            // size of 5 takes 14 bytes: header, data and one pad byte.
            uint64_t next = added.position + added.totalSize();
            if (!file.seek(next))
                throw fileio::SeekError(next);
            consumed += added.totalSize();
        }
    } catch (...) {
        return false;
    }
    return ok;
}

} // namespace

bool RiffTree(std::vector<RiffChunk>& chunks, fileio::File& file, uint64_t length,
              const std::set<uint32_t>& descendTypes, const std::set<uint32_t>& stopKeys) {
    return ReadLevel(chunks, file, length, descendTypes, stopKeys, 0);
}

RiffChunkWriter& RiffChunkWriter::open(uint32_t id, uint32_t size, bool isList, uint32_t listType) {
    Node n;
    n.chunk.id = id;
    n.chunk.size = size;
    n.chunk.listType = isList ? listType : 0;
    n.chunk.position = file_.tell();
    uint8_t header[12];
    Put32(header, id);
    Put32(header + 4, size);
    Put32(header + 8, listType);
    uint32_t want = isList ? 12 : 8;
    uint32_t done = file_.write(header, want);
    if (done != want)
        throw fileio::WriteError(want, done);
    // The header counts too, so the final size is count - 8, which for a list rightly includes the
    // type.
    n.count = want;
    stack_.push_back(std::move(n));
    return *this;
}

uint32_t RiffChunkWriter::write(const void* data, uint32_t n) {
    uint32_t done = file_.write(data, n);
    if (!stack_.empty())
        stack_.back().count += done;
    return done;
}

void RiffChunkWriter::writeAll(const void* data, uint32_t n) {
    uint32_t done = write(data, n);
    if (done != n)
        throw fileio::WriteError(n, done);
}

RiffChunk RiffChunkWriter::close() {
    if (stack_.empty())
        return RiffChunk();
    Node n = std::move(stack_.back());
    // Popped before anything can throw, so closeAll gets one chunk further on each pass and ends
    // even when writes fail.
    stack_.pop_back();
    if (!stack_.empty())
        stack_.back().count += n.count;
    bool failed = false;
    try {
        // With size 0 declared and 5 bytes written, count is 13 and 5 is patched in at position +
        // 4. writeAt restores the file position, so the pad byte below still lands after the data.
        if (n.chunk.size != n.count - 8) {
            n.chunk.size = n.count - 8;
            uint8_t size[4];
            Put32(size, n.chunk.size);
            if (file_.writeAt(size, 4, n.chunk.position + 4) != 4)
                failed = true;
        }
        if (n.count & 1) {
            uint8_t zero = 0;
            uint32_t done = file_.write(&zero, 1);
            // The pad belongs to the parent's count but not to this chunk's own size.
            if (!stack_.empty())
                stack_.back().count += done;
            if (done != 1)
                failed = true;
        }
    } catch (...) {
        failed = true;
    }
    if (failed)
        throw fileio::Error("Failed to close riff chunk: " + FourCCText(n.chunk.typeOrId()));
    return n.chunk;
}

void RiffChunkWriter::closeAll() {
    while (!stack_.empty()) {
        try {
            close();
        } catch (...) {
        }
    }
}
