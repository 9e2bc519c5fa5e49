// What the plug-in takes from the system: host texts, files by UTF-16 name,
// the host's file handles and memory tokens. Win32 in the DLL; a POSIX form
// for the native tests (host file handles are descriptors there, and only
// tokens of this process map).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FileIO.h"
#include "host/VegasHost.h"

namespace vegas {

// Length-prefixed text as the host frees it; null when out of memory.
SfBstr AllocBstr(const char16_t* text, uint32_t length);
void FreeBstr(SfBstr text);
uint32_t BstrLength(SfBstr text);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Opens an existing file for reading with read sharing.
bool OpenForRead(fileio::NativeFile& file, const std::u16string& name);

// A file over the host's handle, which stays the host's.
std::unique_ptr<fileio::File> BorrowHandle(void* handle);

uint32_t CurrentProcessId();

// Memory the host frees (the COM task allocator); zero-filled.
void* AllocTaskMem(size_t size);
void FreeTaskMem(void* block);

// The box's answer; 0 when it could not be shown.
int ShowMessage(void* window, const char16_t* text, const char16_t* caption);

// Copies text into a buffer of capacity characters, cut to capacity - 1 and
// terminated; nothing when the capacity is below 1.
void CopyText(char16_t* buffer, int32_t capacity, std::u16string_view text);

// Host memory described by a token, mapped into this process for one
// operation. access: kSfAccessRead | kSfAccessWrite, 0 for both.
class MemoryTokenMap {
public:
    MemoryTokenMap(const SfMemoryToken& token, uint32_t access);
    ~MemoryTokenMap() { release(); }
    MemoryTokenMap(const MemoryTokenMap&) = delete;
    MemoryTokenMap& operator=(const MemoryTokenMap&) = delete;

    uint8_t* data() const { return data_; }
    // the token's data size, -1 when mapping failed
    int64_t dataSize() const { return failed_ ? -1 : int64_t(token_.dataSize); }
    // Unmaps, writing a private copy back when asked.
    void release();

private:
    SfMemoryToken token_;
    uint8_t* data_ = nullptr;
    void* view_ = nullptr;
    void* mapping_ = nullptr;
    uint8_t* copy_ = nullptr;
    bool mappedView_ = false;
    bool privateCopy_ = false;
    bool failed_ = true;
    bool writeBack_ = false;
};

} // namespace vegas
