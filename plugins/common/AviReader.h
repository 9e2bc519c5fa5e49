#pragma once
// Reads AVI 1.0 and OpenDML files: the main and extended headers, one
// AviStream per stream with its format bytes and, unless only headers are
// wanted, its frame indexes from "idx1" and from the OpenDML indexes.
// Problems are collected as text; only a missing or unreadable header makes
// parse() fail. Every region named by the file is checked against the file's
// size before anything is allocated or read for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AviStream.h"
#include "FileIO.h"
#include "Riff.h"

// True when an indexed chunk's data lies inside a file of that size.
bool AviChunkInFile(const AviFrameEntry& entry, uint64_t fileSize);
// Reads an indexed chunk's data into the buffer, which grows to the chunk's
// size when smaller. A chunk that runs past the end of the file is refused
// (fileio::Error) before anything is allocated or read; a failed seek or a
// short read throws as fileio::SeekExact and fileio::ReadExact do.
void AviReadChunk(fileio::File& file, const AviFrameEntry& entry, std::vector<uint8_t>& buffer);

class AviReader {
public:
    // Reads from the file's current position; the file is kept for
    // readChunkData. False on a fatal problem; messages() tells what.
    bool parse(fileio::File& file, bool headerOnly);

    // Places in the stream list of the streams of that type, in order.
    std::vector<size_t> findStreams(uint32_t fccType) const;
    // The first n bytes of a chunk's data; false when the chunk holds fewer,
    // the seek fails or the read comes up short.
    bool readChunkData(const RiffChunk& chunk, void* buffer, uint32_t n);

    const AviMainHeader& mainHeader() const { return main_; }
    const AviExtendedHeader& extendedHeader() const { return extended_; }
    const std::vector<std::unique_ptr<AviStream>>& streams() const { return streams_; }
    size_t streamCount() const { return streams_.size(); }
    const AviStream& stream(size_t i) const { return *streams_.at(i); }
    const std::string& messages() const { return messages_; }
    const std::vector<RiffChunk>& chunks() const { return tree_; }
    const std::vector<AviOldIndexEntry>& idx1() const { return idx1_; }

private:
    bool parseFile(bool headerOnly);
    bool readStreamList(const RiffChunk& strl, AviStream& stream, bool readIndexes);
    void readIndexes(const RiffChunk& indx, AviStream& stream);
    void buildFrameIndexes(const RiffChunk* movi);
    uint64_t idx1Base(const RiffChunk& movi);
    bool fits(uint64_t position, uint64_t size) const;
    void streamMessage(const AviStream& s, const std::string& text);

    fileio::File* file_ = nullptr;
    std::vector<RiffChunk> tree_;
    std::string messages_;
    AviMainHeader main_{};
    AviExtendedHeader extended_{};
    std::vector<std::unique_ptr<AviStream>> streams_;
    std::vector<AviOldIndexEntry> idx1_;
    uint64_t fileSize_ = 0;
    uint64_t indexBytesLeft_ = 0;  // standard index data may not add up to more than the file
};
