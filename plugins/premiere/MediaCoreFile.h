// The export's output: a file object of the host, written through its
// Export File Suite. It cannot be read.
#pragma once

#include "FileIO.h"
#include "host/PremiereHost.h"

namespace fileio {

class MediaCoreFile : public File {
public:
    MediaCoreFile(const PrSDKExportFileSuite* suite, uint32_t fileObject, bool open)
        : suite_(suite), fileObject_(fileObject), open_(open) {}
    ~MediaCoreFile() override;
    MediaCoreFile(const MediaCoreFile&) = delete;
    MediaCoreFile& operator=(const MediaCoreFile&) = delete;

    bool open(const std::string& name, uint32_t flags) override;
    void close() override;
    uint64_t size() override;
    uint64_t tell() override;
    bool seek(uint64_t position) override;
    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* buffer, uint32_t n) override;

    // the suite's result of the last close
    prSuiteError closeResult() const { return closeResult_; }

private:
    int64_t seekTo(int64_t position, int32_t mode);

    const PrSDKExportFileSuite* suite_;
    uint32_t fileObject_;
    bool open_;
    prSuiteError closeResult_ = 0;
};

} // namespace fileio
