/*
 * Implements the byte-stream file on Win32 handles. A successful open stores an owned handle that
 * the other methods work on; without a handle, or when a system call fails, they return 0 or false
 * instead of throwing.
 */
#include "WinFile.h"

#include <string>

namespace fileio {

namespace {
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    // The first call only measures and the second converts. Invalid UTF-8 gives 0 here, hence an
    // empty name, which open rejects.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}
} // namespace

WinFile::~WinFile() {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool WinFile::open(const std::string& name, uint32_t flags) {
    // The previous file is closed first, so it is gone even if this open fails.
    close();
    DWORD access = 0, disposition = 0;
    if (flags & kOpenExisting) {
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_EXISTING;
    } else {
        if (flags & kOpenRead)
            access |= GENERIC_READ;
        if (flags & kOpenWrite)
            access |= GENERIC_WRITE;
        // Write access wins over read access here: kOpenRead with kOpenWrite still empties an
        // existing file. Keeping the contents takes kOpenExisting, which is tested first.
        if (flags & kOpenWrite)
            disposition = CREATE_ALWAYS;
        else if (flags & kOpenRead)
            disposition = OPEN_EXISTING;
    }
    if (disposition == 0)
        return false;
    // Without a share flag the mode is 0, and other opens of the file fail until it is closed.
    DWORD share = ((flags & kOpenShareRead) ? FILE_SHARE_READ : 0) | ((flags & kOpenShareWrite) ? FILE_SHARE_WRITE : 0);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & kOpenUnbuffered) ? FILE_FLAG_NO_BUFFERING : 0);
    std::wstring wide = Wide(name);
    if (wide.empty())
        return false;
    HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    owned_ = true;
    return true;
}

void WinFile::close() {
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    owned_ = false;
}

uint64_t WinFile::size() {
    LARGE_INTEGER s;
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &s))
        return 0;
    return uint64_t(s.QuadPart);
}

uint64_t WinFile::tell() {
    LARGE_INTEGER zero, p;
    // Moving by zero bytes from the current position reports it without changing it.
    zero.QuadPart = 0;
    if (handle_ == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle_, zero, &p, FILE_CURRENT))
        return 0;
    return uint64_t(p.QuadPart);
}

bool WinFile::seek(uint64_t position) {
    // The Win32 offset is signed, so a position above INT64_MAX would turn negative.
    if (handle_ == INVALID_HANDLE_VALUE || position > uint64_t(INT64_MAX))
        return false;
    LARGE_INTEGER d;
    d.QuadPart = LONGLONG(position);
    return SetFilePointerEx(handle_, d, nullptr, FILE_BEGIN) != 0;
}

uint32_t WinFile::read(void* buffer, uint32_t n) {
    DWORD got = 0;
    if (handle_ == INVALID_HANDLE_VALUE || !ReadFile(handle_, buffer, n, &got, nullptr))
        return 0;
    return got;
}

uint32_t WinFile::write(const void* buffer, uint32_t n) {
    DWORD done = 0;
    if (handle_ == INVALID_HANDLE_VALUE || !WriteFile(handle_, buffer, n, &done, nullptr))
        return 0;
    return done;
}

} // namespace fileio
