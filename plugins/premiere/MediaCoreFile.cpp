/*
 * Adapts a host export file object to the File interface: positions go through the suite's Seek
 * and data through its Write. The object comes in through the constructor, so open just returns
 * false; the destructor closes it only while open_ is still set.
 */
#include "MediaCoreFile.h"

namespace fileio {

MediaCoreFile::~MediaCoreFile() {
    if (open_)
        suite_->Close(fileObject_);
}

bool MediaCoreFile::open(const std::string&, uint32_t) { return false; }

void MediaCoreFile::close() {
    closeResult_ = suite_->Close(fileObject_);
    fileObject_ = 0;
    open_ = false;
}

int64_t MediaCoreFile::seekTo(int64_t position, int32_t mode) {
    int64_t newPosition = 0;
    if (suite_->Seek(fileObject_, position, newPosition, mode) < 0)
        return -1;
    return newPosition;
}

// Measures by seeking to the end, then goes back to the remembered position so that writing
// continues where it was.
uint64_t MediaCoreFile::size() {
    const int64_t p = seekTo(0, fileSeekMode_Current);
    const int64_t end = seekTo(0, fileSeekMode_End);
    seekTo(p, fileSeekMode_Begin);
    return end < 0 ? 0 : uint64_t(end);
}

uint64_t MediaCoreFile::tell() {
    const int64_t p = seekTo(0, fileSeekMode_Current);
    return p < 0 ? 0 : uint64_t(p);
}

bool MediaCoreFile::seek(uint64_t position) {
    if (position > uint64_t(INT64_MAX))
        return false;
    int64_t newPosition = 0;
    return suite_->Seek(fileObject_, int64_t(position), newPosition, fileSeekMode_Begin) >= 0;
}

uint32_t MediaCoreFile::read(void*, uint32_t) { return 0; }

uint32_t MediaCoreFile::write(const void* buffer, uint32_t n) {
    if (n == 0)
        return 0;
    // The suite takes a signed 32-bit length, so a larger n writes nothing and returns 0.
    if (n > uint32_t(INT32_MAX))
        return 0;
    // the suite takes the data as writable; it only reads it
    return suite_->Write(fileObject_, const_cast<void*>(buffer), int32_t(n)) == 0 ? n : 0;
}

} // namespace fileio
