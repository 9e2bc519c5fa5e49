#pragma once
// Win32 file over CreateFileW and its siblings.
#include <windows.h>

#include "FileIO.h"

namespace fileio {

class WinFile : public File {
public:
    WinFile() {}
    // Over a handle: the caller keeps owning it unless takeOwnership is set.
    WinFile(HANDLE handle, bool takeOwnership) : handle_(handle), owned_(takeOwnership) {}
    ~WinFile() override;
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;
    bool open(const std::string& name, uint32_t flags) override;
    void close() override;
    uint64_t size() override;
    uint64_t tell() override;
    bool seek(uint64_t position) override;
    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* buffer, uint32_t n) override;
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool owned_ = false;
};

} // namespace fileio
