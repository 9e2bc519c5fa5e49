#pragma once
// Writes RIFF "AVI " files with OpenDML extensions: a first RIFF with
// "hdrl", "movi" and "idx1", then "AVIX" segments of their own "movi" lists,
// each list ending with one standard index chunk per stream; the super
// indexes live in space reserved in the header and are written, with the
// final header values, by finalize().
#include <cstdint>
#include <memory>
#include <vector>

#include "AviStream.h"
#include "FileIO.h"
#include "Riff.h"

class AviWriter {
public:
    static constexpr uint64_t kPlannedTotal = 0x80000000000ull;  // 8 TiB
    static constexpr uint64_t kFirstRiffLimit = 0x3FFFFFFE;
    static constexpr uint64_t kAvixLimit = 0x7FFFFFFE;

    explicit AviWriter(fileio::File& file);
    ~AviWriter();  // finalizes, errors swallowed
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Segment limits and the planned total (which sizes the super index
    // reserve); before writeHeader.
    void setLimits(uint64_t firstRiffLimit, uint64_t avixLimit, uint64_t plannedTotal);

    // fccType: FourCC("vids"), FourCC("auds")...
    uint64_t addStream(uint32_t fccType);
    AviStream& stream(uint64_t index) { return *streams_.at(size_t(index)); }
    size_t streamCount() const { return streams_.size(); }
    void setVideoInfo(uint32_t width, uint32_t height, uint32_t microSecPerFrame);

    void writeHeader();
    // duration: 1 for a video frame, sample frames for audio
    void writeChunk(uint64_t stream, const void* data, uint32_t size, uint32_t duration, bool key);
    // Closes the structure and patches the headers; throws fileio::Error
    // when anything failed. A second call does nothing.
    void finalize();

    const AviMainHeader& mainHeader() const { return main_; }
    const AviExtendedHeader& extendedHeader() const { return extended_; }
    bool inFirstRiff() const { return inFirstRiff_; }

private:
    void writeStdIndexes();
    void closeRiffList();
    bool closeRiff(bool swallow);
    uint32_t maxVideoLength() const;

    fileio::File& file_;
    RiffChunkWriter chunks_;
    uint64_t riffStart_ = 0;
    uint64_t moviPosition_ = 0;
    int64_t avihDataPosition_ = -1;
    int64_t dmlhDataPosition_ = -1;
    bool inFirstRiff_ = false;
    bool headerWritten_ = false;
    AviMainHeader main_{};
    AviExtendedHeader extended_{};
    std::vector<std::unique_ptr<AviStream>> streams_;
    std::vector<AviOldIndexEntry> idx1_;
    uint64_t plannedTotal_ = kPlannedTotal;
    uint64_t firstRiffLimit_ = kFirstRiffLimit;
    uint64_t avixLimit_ = kAvixLimit;
};
