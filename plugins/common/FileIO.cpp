// Moves bytes to and from a file on disk or a buffer in memory behind one File interface. The read
// and write methods return the count moved and seek returns a bool; the Exact functions turn a
// shortfall into an exception carrying the numbers. Both kinds of file keep one current position,
// which reading and writing advance. The macro has to precede every system header, as it makes
// off_t 64 bits wide where that is not the default.
#define _FILE_OFFSET_BITS 64
#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fileio {

namespace {
std::string N(uint64_t v) { return std::to_string(v); }
} // namespace

SeekError::SeekError(uint64_t o) : Error("Seek error: offset: " + N(o)), offset(o) {}

ReadError::ReadError(uint64_t s, uint64_t r)
    : Error("Read error: size: " + N(s) + ", read: " + N(r)), size(s), bytesRead(r) {}

WriteError::WriteError(uint64_t s, uint64_t w)
    : Error("Write error: size: " + N(s) + ", written: " + N(w)), size(s), written(w) {}

WriteError::WriteError(const std::string& message, uint64_t s, uint64_t w) : Error(message), size(s), written(w) {}

WriteAtError::WriteAtError(uint64_t o, uint64_t s, uint64_t w)
    : WriteError("Write at error: offset: " + N(o) + ", size: " + N(s) + ", written: " + N(w), s, w), offset(o) {}

// Goes back to the earlier position afterwards, so sequential writing can continue where it was. A
// failed seek writes nothing and returns 0, which WriteAtExact reports like a failed write.
uint32_t File::writeAt(const void* buffer, uint32_t n, uint64_t position) {
    uint64_t here = tell();
    if (!seek(position))
        return 0;
    uint32_t written = write(buffer, n);
    seek(here);
    return written;
}

void ReadExact(File& f, void* buffer, uint32_t n) {
    uint32_t got = f.read(buffer, n);
    if (got != n)
        throw ReadError(n, got);
}

void WriteExact(File& f, const void* buffer, uint32_t n) {
    uint32_t done = f.write(buffer, n);
    if (done != n)
        throw WriteError(n, done);
}

void WriteAtExact(File& f, const void* buffer, uint32_t n, uint64_t position) {
    uint32_t done = f.writeAt(buffer, n, position);
    if (done != n)
        throw WriteAtError(position, n, done);
}

void SeekExact(File& f, uint64_t position) {
    if (!f.seek(position))
        throw SeekError(position);
}

#ifndef _WIN32
PosixFile::~PosixFile() { close(); }

// Any file already open is closed first, even if the new open then fails. kOpenExisting takes
// precedence and keeps the contents; without it, asking for write access creates the file or
// empties it.
bool PosixFile::open(const std::string& name, uint32_t flags) {
    close();
    int mode;
    if (flags & kOpenExisting)
        mode = O_RDWR;
    else if ((flags & kOpenRead) && (flags & kOpenWrite))
        mode = O_RDWR | O_CREAT | O_TRUNC;
    else if (flags & kOpenWrite)
        mode = O_WRONLY | O_CREAT | O_TRUNC;
    else if (flags & kOpenRead)
        mode = O_RDONLY;
    else
        return false;
    int fd;
    // A signal can interrupt the call before it opens anything, so it is repeated.
    do
        fd = ::open(name.c_str(), mode | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    fd_ = fd;
    return true;
}

void PosixFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close, such as the destructor's, do nothing.
    fd_ = -1;
}

uint64_t PosixFile::size() {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

uint64_t PosixFile::tell() {
    // No open file and a failed lseek both end up as 0, which a caller can't tell from the start
    // of the file.
    off_t p = fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR);
    return p < 0 ? 0 : uint64_t(p);
}

bool PosixFile::seek(uint64_t position) {
    // off_t is signed, so a larger position would turn negative in the cast.
    if (fd_ < 0 || position > uint64_t(INT64_MAX))
        return false;
    return lseek(fd_, off_t(position), SEEK_SET) == off_t(position);
}

namespace {

// n bytes through read or write, partial transfers continued; the count moved
// before an error or the end
template <class Byte, class Transfer> uint32_t Whole(int fd, Byte* p, uint32_t n, Transfer transfer) {
    uint32_t done = 0;
    // Each pass asks for what is still left: if 6 of 10 bytes arrive, the next call wants 4 at p +
    // 6. An interrupted call is repeated, while 0 or another error ends the loop with the count so
    // far. A closed file gives 0.
    while (fd >= 0 && done < n) {
        ssize_t r = transfer(fd, p + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += uint32_t(r);
    }
    return done;
}

} // namespace

uint32_t PosixFile::read(void* buffer, uint32_t n) { return Whole(fd_, static_cast<uint8_t*>(buffer), n, ::read); }

uint32_t PosixFile::write(const void* buffer, uint32_t n) {
    return Whole(fd_, static_cast<const uint8_t*>(buffer), n, ::write);
}
#endif

MemoryFile::MemoryFile(const void* bytes, size_t n)
    : data_(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n), open_(true) {}

// The name is ignored. The bytes stay unless write access is asked for without kOpenExisting, so
// written data can be reopened and read.
bool MemoryFile::open(const std::string&, uint32_t flags) {
    if (!(flags & (kOpenRead | kOpenWrite | kOpenExisting)))
        return false;
    if ((flags & kOpenWrite) && !(flags & kOpenExisting))
        data_.clear();
    position_ = 0;
    open_ = true;
    return true;
}

bool MemoryFile::seek(uint64_t position) {
    // Positions past the end are accepted up to seekLimit_. Reading there gives 0 bytes, and
    // writing fills the gap with zeros.
    if (!open_ || position > seekLimit_)
        return false;
    position_ = position;
    return true;
}

uint32_t MemoryFile::read(void* buffer, uint32_t n) {
    if (!open_ || position_ >= data_.size())
        return 0;
    uint32_t got = uint32_t(std::min<uint64_t>(n, data_.size() - position_));
    if (got)
        std::memcpy(buffer, data_.data() + position_, got);
    position_ += got;
    return got;
}

uint32_t MemoryFile::write(const void* buffer, uint32_t n) {
    if (!open_)
        return 0;
    // budget_ is the number of bytes that may still be written in total. With 10 left, two writes
    // of 6 return 6 and then 4, and later ones return 0.
    uint32_t done = uint32_t(std::min<uint64_t>(n, budget_));
    budget_ -= done;
    // Returning before the resize keeps an empty write past the end from growing the data.
    if (done == 0)
        return 0;
    if (position_ + done > data_.size())
        data_.resize(size_t(position_ + done));
    std::memcpy(data_.data() + position_, buffer, done);
    position_ += done;
    return done;
}

} // namespace fileio
