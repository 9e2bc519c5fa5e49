#pragma once
// Byte-stream files of the plug-ins. Positions and sizes are byte counts from
// the start of the file. Implementations throw nothing: failures show as
// false results or short counts, which the layers above turn into the
// exceptions below (see the *Exact helpers).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fileio {

// Open flags.
enum : uint32_t {
    kOpenRead = 1,        // read access; without kOpenWrite the file must exist
    kOpenWrite = 2,       // write access; created, or truncated when it exists
    kOpenUnbuffered = 4,  // bypass the system cache (Windows only)
    kOpenShareRead = 8,   // others may read while the file is open (Windows only)
    kOpenExisting = 16,   // open an existing file for reading and writing, keeping its contents
    kOpenShareWrite = 32, // others may write while the file is open (Windows only)
};

class File {
public:
    virtual ~File() {}
    // name: UTF-8
    virtual bool open(const std::string& name, uint32_t flags) = 0;
    virtual void close() = 0;
    virtual uint64_t size() = 0;
    virtual uint64_t tell() = 0;
    virtual bool seek(uint64_t position) = 0;
    virtual uint32_t read(void* buffer, uint32_t n) = 0;
    virtual uint32_t write(const void* buffer, uint32_t n) = 0;
    virtual uint32_t bufferAlignment() { return 4096; }
    virtual uint32_t transferAlignment() { return 4096; }
    // Writes at an absolute position and restores the current one; 0 without
    // writing when the position cannot be reached.
    virtual uint32_t writeAt(const void* buffer, uint32_t n, uint64_t position);
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

class SeekError : public Error {
public:
    explicit SeekError(uint64_t offset);
    uint64_t offset;
};

class ReadError : public Error {
public:
    ReadError(uint64_t size, uint64_t read);
    uint64_t size, bytesRead;
};

class WriteError : public Error {
public:
    WriteError(uint64_t size, uint64_t written);
    uint64_t size, written;

protected:
    WriteError(const std::string& message, uint64_t size, uint64_t written);
};

class WriteAtError : public WriteError {
public:
    WriteAtError(uint64_t offset, uint64_t size, uint64_t written);
    uint64_t offset;
};

// Transfers that throw the errors above on a short count or a failed seek.
void ReadExact(File& f, void* buffer, uint32_t n);
void WriteExact(File& f, const void* buffer, uint32_t n);
void WriteAtExact(File& f, const void* buffer, uint32_t n, uint64_t position);
void SeekExact(File& f, uint64_t position);

#ifndef _WIN32
// POSIX file; partial transfers are continued, so a short count means failure.
class PosixFile : public File {
public:
    PosixFile() {}
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    bool open(const std::string& name, uint32_t flags) override;
    void close() override;
    uint64_t size() override;
    uint64_t tell() override;
    bool seek(uint64_t position) override;
    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* buffer, uint32_t n) override;
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
#endif

// A file in memory. Seeks beyond the end succeed up to the seek limit; writes
// there fill the gap with zeros. Tests can make writes fail after a number of
// bytes.
class MemoryFile : public File {
public:
    MemoryFile() {}
    explicit MemoryFile(std::vector<uint8_t> bytes) : data_(std::move(bytes)), open_(true) {}
    MemoryFile(const void* bytes, size_t n);
    bool open(const std::string& name, uint32_t flags) override;
    void close() override { open_ = false; }
    uint64_t size() override { return data_.size(); }
    uint64_t tell() override { return position_; }
    bool seek(uint64_t position) override;
    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* buffer, uint32_t n) override;

    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }
    // total bytes that writes may still move; later writes come up short
    void setWriteBudget(uint64_t bytes) { budget_ = bytes; }
    void setSeekLimit(uint64_t limit) { seekLimit_ = limit; }

private:
    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
    uint64_t budget_ = UINT64_MAX;
    uint64_t seekLimit_ = uint64_t(1) << 40;
    bool open_ = false;
};

} // namespace fileio

#ifdef _WIN32
namespace fileio {
class WinFile;
using NativeFile = WinFile;
}
#include "WinFile.h"
#else
namespace fileio {
using NativeFile = PosixFile;
}
#endif
