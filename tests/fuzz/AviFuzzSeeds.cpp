// Writes the AVI fuzzer's seed corpus (small files of the writer: video
// only, video and audio, several RIFF segments) into a folder; with
// --crafted, the stored set of damaged files instead.
//   zl_avi_fuzz_seeds [--crafted] FOLDER
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AviWriter.h"

namespace {

// Builds a valid AVI file in memory and returns its bytes. The limits first and avix bound the
// first and the later RIFF segments, so small values split even a short file.
std::vector<uint8_t> Written(int frames, bool audio, uint64_t first, uint64_t avix) {
    fileio::MemoryFile f;
    f.open("", fileio::kOpenWrite);
    {
        // The inner scope ends the writer's life before the file's bytes are copied out.
        AviWriter w(f);
        w.setLimits(first, avix, first + 3 * avix);
        const uint8_t extra[32] = {'Z', 'P', 'L', 'N', 32, 0, 0, 0, 7, 0, 0, 0, 101};
        w.stream(w.addStream(FourCC("vids"))).setupVideo(8, 4, 24, FourCC("Z8RG"), 25, 1, 96, extra, 32);
        if (audio)
            w.stream(w.addStream(FourCC("auds"))).setupAudio(1, 2, 8000, 16, 3);
        w.setVideoInfo(8, 4, 40000);
        w.writeHeader();
        std::vector<uint8_t> p(256);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint8_t(i);
        for (int i = 0; i < frames; ++i) {
            // Every fourth frame is empty. The others take 40 + (13 * i) % 90 bytes, such as 40,
            // 53 and 66, and at most 129, which stays within the 256 bytes of p.
            w.writeChunk(0, p.data(), uint32_t(i % 4 == 3 ? 0 : 40 + 13 * i % 90), 1, true);
            // 32 bytes are 8 sample blocks of two 16-bit channels.
            if (audio && i % 2)
                w.writeChunk(1, p.data(), 32, 8, false);
        }
        w.finalize();
    }
    return f.data();
}

bool Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::string path = folder;
    path += "/";
    path += name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // own failure counts too, since buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}

// Stores v in little-endian order, as RIFF does. All four bytes from at must lie inside b.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Searches byte by byte without following the chunk structure. 0 means not found, but also a match
// at the very start, as for RIFF.
size_t Find(const std::vector<uint8_t>& b, const char* id, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], id, 4) == 0)
            return i;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool crafted = argc == 3 && std::strcmp(argv[1], "--crafted") == 0;
    if (argc != 2 && !crafted) {
        std::fputs("usage: zl_avi_fuzz_seeds [--crafted] FOLDER\n", stderr);
        return 2;
    }
    std::string out = argv[argc - 1];
    bool ok = true;
    if (!crafted) {
        ok &= Save(out, "avi-video", Written(6, false, 1 << 20, 1 << 20));
        ok &= Save(out, "avi-audio", Written(6, true, 1 << 20, 1 << 20));
        // Limits of 900 and 700 bytes are far below what 16 frames need, which forces several
        // segments.
        ok &= Save(out, "avi-segments", Written(16, true, 900, 700));
        return ok ? 0 : 1;
    }
    // Each damaged file but the nested one is a copy of this file with few fields changed, so a
    // reader gets past the intact parts to the damage.
    const std::vector<uint8_t> base = Written(5, true, 1 << 20, 1 << 20);
    // truncated everywhere
    for (size_t n = 0; n < base.size(); n += base.size() / 40 + 1)
        ok &= Save(out, "truncated-" + std::to_string(n), std::vector<uint8_t>(base.begin(), base.begin() + std::ptrdiff_t(n)));
    // ix data of 0 to 23 bytes
    size_t indx = Find(base, "indx");
    for (uint32_t s = 8; s < 32; ++s) {
        std::vector<uint8_t> b = base;
        // Skips the chunk header of 8 bytes, the fixed part of 24 and the 8-byte offset of the
        // first entry. The size there includes the ix chunk's own header, so 8 means no data.
        Set32(b, indx + 8 + 24 + 8, s);
        ok &= Save(out, "ix-size-" + std::to_string(s), b);
    }
    // lists too small for their type
    for (uint32_t s = 0; s < 4; ++s) {
        std::vector<uint8_t> b = base;
        Set32(b, Find(base, "LIST") + 4, s);
        ok &= Save(out, "hdrl-size-" + std::to_string(s), b);
        b = base;
        // movi is the list's type, and its size field stands just before it.
        Set32(b, Find(base, "movi") - 4, s);
        ok &= Save(out, "movi-size-" + std::to_string(s), b);
    }
    // nesting 10,000 deep
    {
        std::vector<uint8_t> b(base.begin(), base.begin() + 12);
        const int depth = 10000;
        for (int i = 0; i < depth; ++i) {
            const uint8_t h[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'h', 'd', 'r', 'l'};
            b.insert(b.end(), h, h + 12);
            // Each list's size covers its type and all lists inside it: 119992 for the outermost,
            // 4 for the innermost.
            Set32(b, b.size() - 8, uint32_t(4 + 12 * (depth - 1 - i)));
        }
        Set32(b, 4, uint32_t(b.size() - 8));
        ok &= Save(out, "nested-10000", b);
    }
    // sizes past the end
    const char* ids[] = {"RIFF", "avih", "strh", "strf", "indx", "dmlh", "idx1", "00dc", "ix00"};
    for (const char* id : ids) {
        // One value lies just below the signed 32-bit limit. The other is the unsigned maximum,
        // where adding a header size in 32 bits wraps.
        for (uint32_t v : {0x7FFFFFF0u, 0xFFFFFFFFu}) {
            std::vector<uint8_t> b = base;
            Set32(b, Find(base, id) + 4, v);
            ok &= Save(out, std::string("past-end-") + id + "-" + std::to_string(v), b);
        }
    }
    {
        std::vector<uint8_t> b = base;
        // The low and high halves together make 2^64 - 8, so adding a chunk header of 8 bytes
        // gives 0.
        Set32(b, indx + 8 + 24, 0xFFFFFFF8);  // qwOffset near 2^64
        Set32(b, indx + 8 + 28, 0xFFFFFFFF);
        ok &= Save(out, "ix-offset-wraps", b);
        b = base;
        Set32(b, indx + 8 + 4, 0xFFFFFFFF);  // nEntriesInUse
        ok &= Save(out, "indx-entries-huge", b);
        b = base;
        Set32(b, Find(base, "ix00") + 12, 0xFFFFFFFF);
        ok &= Save(out, "ix-entries-huge", b);
        b = base;
        Set32(b, indx + 8 + 24 + 8, 0xFFFFFFFF);  // dwSize of the ix chunk
        ok &= Save(out, "ix-dwsize-huge", b);
    }
    // index entries naming 2 GiB chunks: in idx1 (the OpenDML index taken
    // away) and in a standard index
    {
        std::vector<uint8_t> b = base;
        // Renaming in place keeps every size and offset valid, and readers skip JUNK chunks. The
        // loop ends when Find returns 0.
        for (size_t at = Find(b, "indx"); at; at = Find(b, "indx", at + 4))
            std::memcpy(&b[at], "JUNK", 4);
        const size_t idx1 = Find(base, "idx1");
        // An idx1 entry has 16 bytes: id, flags, offset and size. This is the size of the first
        // one.
        Set32(b, idx1 + 8 + 12, 0x7FFFFFFF);
        ok &= Save(out, "idx1-entry-size-huge", b);
        // offsets from the file start, as some writers have them
        const size_t movi = Find(base, "movi");
        // Offsets in idx1 usually count from the movi type, so adding its position makes them
        // count from the file start.
        for (size_t e = idx1 + 8; e + 16 <= idx1 + 8 + Get32(base, idx1 + 4); e += 16)
            Set32(b, e + 8, Get32(base, e + 8) + uint32_t(movi));
        // Puts back the first entry's size, so that only the offsets differ in this file.
        Set32(b, idx1 + 8 + 12, Get32(base, idx1 + 8 + 12));
        ok &= Save(out, "idx1-from-file-start", b);
        b = base;
        // Entries of a standard index follow the 8-byte header and 24 fixed bytes, each an offset
        // and then a size. The top bit of the size is a flag, so this is the largest size it can
        // hold.
        Set32(b, Find(base, "ix00") + 8 + 24 + 4, 0x7FFFFFFF);
        ok &= Save(out, "ix-entry-size-huge", b);
    }
    return ok ? 0 : 1;
}
