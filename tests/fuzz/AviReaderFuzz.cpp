// libFuzzer target: AviReader::parse on an in-memory file, in both modes,
// and the first chunks of every frame index read as the plug-ins read them.
// The reader must never crash, never let an exception out and allocate no
// more than a small multiple of the input (the run's malloc limit catches
// that); a failed parse must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AviReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool headerOnly : {true, false}) {
        fileio::MemoryFile file(data, size);
        AviReader reader;
        bool ok = reader.parse(file, headerOnly);
        if (!ok && reader.messages().empty()) {
            std::fputs("avi fuzz: parse failed without a message\n", stderr);
            std::abort();
        }
        uint64_t sum = 0;
        for (const auto& s : reader.streams()) {
            for (const auto* index : {&s->idx1Index, &s->openDmlIndex})
                for (const AviFrameEntry& e : *index)
                    sum += e.position + e.size;
            sum += s->formatExtra().size();
            if (headerOnly && (!s->idx1Index.empty() || s->useOpenDmlIndex)) {
                std::fputs("avi fuzz: indexes read in header-only mode\n", stderr);
                std::abort();
            }
        }
        // the chunks the plug-ins fetch: one past the end is refused unread
        std::vector<uint8_t> chunk;
        for (const auto& s : reader.streams())
            for (const auto* index : {&s->idx1Index, &s->openDmlIndex})
                for (size_t i = 0; i < index->size() && i < 64; ++i) {
                    const AviFrameEntry& e = (*index)[i];
                    try {
                        AviReadChunk(file, e, chunk);
                    } catch (const fileio::Error&) {
                        if (AviChunkInFile(e, size)) {
                            std::fputs("avi fuzz: a chunk inside the file was not read\n", stderr);
                            std::abort();
                        }
                    }
                }
        if (!reader.chunks().empty()) {
            uint8_t buf[64];
            reader.readChunkData(reader.chunks().front(), buf, sizeof buf);
        }
        (void)sum;
    }
    return 0;
}
