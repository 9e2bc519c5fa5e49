#pragma once
// Damages written AVI files in place for the readers' tests: index entries
// that name other regions, indexes taken away, idx1 offsets from the file
// start. Each returns false when the file lacks what it changes.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RiffWalk.h"

namespace zltest {

inline std::vector<uint8_t> LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool SaveFile(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out.flush());
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Header offsets of the chunks with this id (or lists of this type), in file order.
inline std::vector<uint64_t> ChunksOf(const std::vector<uint8_t>& b, const std::string& id) {
    std::string error;
    std::vector<uint64_t> out;
    for (const WalkedChunk& c : WalkAll(b, &error))
        if (c.id == id || c.type == id)
            out.push_back(c.offset);
    return out;
}

// The size field of the n-th idx1 entry whose chunk id is ckid.
inline bool SetIdx1Size(std::vector<uint8_t>& b, const char* ckid, size_t n, uint32_t size) {
    std::vector<uint64_t> idx1 = ChunksOf(b, "idx1");
    if (idx1.empty())
        return false;
    const uint64_t end = idx1[0] + 8 + Get32(&b[idx1[0] + 4]);
    for (uint64_t p = idx1[0] + 8; p + 16 <= end; p += 16)
        if (std::memcmp(&b[p], ckid, 4) == 0 && n-- == 0) {
            Put32(b, p + 12, size);
            return true;
        }
    return false;
}

// The size of entry n of the first standard index chunk with this id; the
// key-frame bit stays.
inline bool SetStdIndexSize(std::vector<uint8_t>& b, const char* ixid, size_t n, uint32_t size) {
    std::vector<uint64_t> ix = ChunksOf(b, ixid);
    if (ix.empty())
        return false;
    const uint64_t data = ix[0] + 8;
    if (n >= Get32(&b[data + 4]))
        return false;
    const uint64_t at = data + 24 + 8 * n + 4;
    Put32(b, at, (Get32(&b[at]) & 0x80000000u) | (size & 0x7FFFFFFFu));
    return true;
}

// Every 'indx' becomes 'JUNK', so readers take their frames from idx1.
inline bool DropSuperIndexes(std::vector<uint8_t>& b) {
    std::vector<uint64_t> indx = ChunksOf(b, "indx");
    for (uint64_t p : indx)
        std::memcpy(&b[p], "JUNK", 4);
    return !indx.empty();
}

// An index entry whose chunk would run 2 GiB past the end of the file: the
// second frame or the first audio chunk, named by idx1 (the super indexes
// dropped so readers take it) or by a standard index.
struct PastTheEndCase {
    const char* id;  // idx1 chunk id, or standard index chunk id
    bool idx1, video;
    size_t entry;
};
inline constexpr PastTheEndCase kPastTheEndCases[] = {
    {"00dc", true, true, 1}, {"ix00", false, true, 1}, {"01wb", true, false, 0}, {"ix01", false, false, 0}};

inline bool RunPastTheEnd(std::vector<uint8_t>& b, const PastTheEndCase& c) {
    if (c.idx1)
        return DropSuperIndexes(b) && SetIdx1Size(b, c.id, c.entry, 0x7FFFFFFF);
    return SetStdIndexSize(b, c.id, c.entry, 0x7FFFFFFF);
}

// idx1 offsets counted from the start of the file instead of the "movi"
// list type.
inline bool MakeIdx1Absolute(std::vector<uint8_t>& b) {
    std::vector<uint64_t> idx1 = ChunksOf(b, "idx1"), movi = ChunksOf(b, "movi");
    if (idx1.empty() || movi.empty())
        return false;
    const uint64_t end = idx1[0] + 8 + Get32(&b[idx1[0] + 4]);
    for (uint64_t p = idx1[0] + 8; p + 16 <= end; p += 16)
        Put32(b, p + 8, uint32_t(Get32(&b[p + 8]) + movi[0] + 8));
    return true;
}

} // namespace zltest
