/*
 * Gives the plug-in one set of system services, written once for Windows and once for POSIX: UTF-8
 * and UTF-16 conversion, length-prefixed strings, borrowed file handles, zeroed task memory, a
 * message box and access to memory that a token describes. MemoryTokenMap takes the memory
 * directly, through a mapped view or through a private copy, and clears failed_ only once data_ is
 * ready. Its release() undoes exactly what the constructor set up, and a private copy reaches its
 * owner only then.
 */
#include "VegasPlatform.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vegas {

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A valid surrogate pair becomes one code point and uses up two units: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate without its
        // partner becomes U+FFFD, since UTF-8 may not encode one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        uint32_t c = 0xFFFD;
        // The sequence length comes from the lead byte's high bits; 0 marks a byte that cannot
        // start a sequence.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 1) {
            c = b;
        } else if (n > 1 && i + n <= text.size()) {
            // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
            // for four.
            c = b & (0x7F >> n);
            for (size_t k = 1; k < n; ++k)
                c = (c << 6) | (uint8_t(text[i + k]) & 0x3F);
        }
        // A bad lead byte is skipped alone, so the loop always advances. A sequence cut off by the
        // end of the text gives a single U+FFFD, and the step past the end stops the loop.
        i += n ? n : 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// The capacity counts UTF-16 units with the terminator, so longer text is cut: "hello" into 5
// units leaves "hell" and the zero. A null buffer or a capacity below 1 is left untouched.
void CopyText(char16_t* buffer, int32_t capacity, std::u16string_view text) {
    if (!buffer || capacity < 1)
        return;
    size_t n = text.size() < size_t(capacity - 1) ? text.size() : size_t(capacity - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
}

bool OpenForRead(fileio::NativeFile& file, const std::u16string& name) {
    return file.open(Utf16ToUtf8(name), fileio::kOpenRead | fileio::kOpenShareRead);
}

#ifdef _WIN32

SfBstr AllocBstr(const char16_t* text, uint32_t length) {
    return reinterpret_cast<SfBstr>(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text), length));
}
void FreeBstr(SfBstr text) { SysFreeString(reinterpret_cast<BSTR>(text)); }
uint32_t BstrLength(SfBstr text) { return SysStringLen(reinterpret_cast<BSTR>(text)); }

std::unique_ptr<fileio::File> BorrowHandle(void* handle) {
    return std::make_unique<fileio::WinFile>(HANDLE(handle), false);
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void* AllocTaskMem(size_t size) {
    void* p = CoTaskMemAlloc(size);
    // CoTaskMemAlloc does not clear its block, and the template records rely on zeros. Null goes
    // back to the caller when the allocation fails.
    if (p)
        std::memset(p, 0, size);
    return p;
}
void FreeTaskMem(void* block) { CoTaskMemFree(block); }

int ShowMessage(void* window, const char16_t* text, const char16_t* caption) {
    return MessageBoxW(HWND(window), reinterpret_cast<const WCHAR*>(text), reinterpret_cast<const WCHAR*>(caption), MB_OK);
}

MemoryTokenMap::MemoryTokenMap(const SfMemoryToken& token, uint32_t access) : token_(token) {
    // A token of this very process needs no mapping; its address is used as it is, and release()
    // then has nothing to close or free.
    if (token_.processId == GetCurrentProcessId()) {
        data_ = reinterpret_cast<uint8_t*>(uintptr_t(token_.base)) + token_.offset;
        failed_ = false;
        return;
    }
    // An access with neither bit of 6 set is taken as both, and other bits are dropped: 1 becomes
    // 6, 3 becomes 2.
    DWORD viewAccess = access & 6 ? access & 6 : 6;
    DWORD mapAccess = (viewAccess & kSfAccessRead ? FILE_MAP_READ : 0) | (viewAccess & kSfAccessWrite ? FILE_MAP_WRITE : 0);
    // The view starts at 0 because MapViewOfFile accepts only offsets on the allocation
    // granularity. It must therefore span offset plus data, 4196 bytes for offset 100 and size
    // 4096, and the offset is added to the pointer afterwards.
    uint64_t total = uint64_t(token_.offset) + token_.dataSize;
    if (token_.kind == kSfTokenFileMapping) {
        HANDLE owner = OpenProcess(PROCESS_DUP_HANDLE, FALSE, token_.processId);
        if (!owner)
            return;
        HANDLE dup = nullptr;
        // A handle value means something only in the process that owns it, so the mapping handle
        // is duplicated into this one, with no more rights than the view needs.
        if (DuplicateHandle(owner, HANDLE(uintptr_t(token_.mapping)), GetCurrentProcess(), &dup, mapAccess, FALSE, 0)) {
            mapping_ = dup;
            view_ = MapViewOfFile(dup, mapAccess, 0, 0, SIZE_T(total));
            if (view_) {
                data_ = static_cast<uint8_t*>(view_) + token_.offset;
                mappedView_ = true;
                failed_ = false;
            }
        }
        CloseHandle(owner);
        // release() returns at once while failed_ is set, so a duplicate whose view failed has to
        // be closed here or it would leak.
        if (failed_ && mapping_) {
            CloseHandle(HANDLE(mapping_));
            mapping_ = nullptr;
        }
        return;
    }
    if (token_.kind != kSfTokenProcessMemory)
        return;
    // At least one byte is asked for, so null can only mean failure. The zeros matter for
    // write-only access: nothing is read first, and release() writes back all dataSize bytes,
    // those the caller never touched included.
    copy_ = static_cast<uint8_t*>(std::calloc(token_.dataSize ? token_.dataSize : 1, 1));
    if (!copy_)
        return;
    if (viewAccess & kSfAccessRead) {
        HANDLE owner = OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, token_.processId);
        SIZE_T done = 0;
        // A short read counts as failure, so the caller never sees a partly filled copy.
        bool ok = owner && ReadProcessMemory(owner, reinterpret_cast<void*>(uintptr_t(token_.base + token_.offset)), copy_,
                                             token_.dataSize, &done) &&
                  done == token_.dataSize;
        if (owner)
            CloseHandle(owner);
        if (!ok) {
            std::free(copy_);
            copy_ = nullptr;
            return;
        }
    }
    data_ = copy_;
    privateCopy_ = true;
    writeBack_ = (viewAccess & kSfAccessWrite) != 0;
    failed_ = false;
}

// Setting failed_ at the end makes a second call do nothing, so views, handles and copies are
// given up once.
void MemoryTokenMap::release() {
    if (failed_)
        return;
    if (mappedView_) {
        UnmapViewOfFile(view_);
        CloseHandle(HANDLE(mapping_));
    }
    if (privateCopy_) {
        // The owner process is opened afresh, as the constructor kept no handle to it. This must
        // come before the copy is freed.
        if (writeBack_) {
            HANDLE owner = OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, token_.processId);
            if (owner) {
                SIZE_T done = 0;
                WriteProcessMemory(owner, reinterpret_cast<void*>(uintptr_t(token_.base + token_.offset)), copy_,
                                   token_.dataSize, &done);
                CloseHandle(owner);
            }
        }
        std::free(copy_);
    }
    copy_ = nullptr;
    view_ = mapping_ = nullptr;
    data_ = nullptr;
    failed_ = true;
}

#else

// Lays a string out like a BSTR: a 4-byte length in bytes, the text, a zero. Three units take 4 +
// 8 = 12 bytes with a prefix of 6, and the returned pointer is past the prefix. FreeBstr and
// BstrLength step back over it, so they accept only null or pointers made here.
SfBstr AllocBstr(const char16_t* text, uint32_t length) {
    auto* block = static_cast<uint32_t*>(std::malloc(4 + (size_t(length) + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    *block = length * 2;
    auto* s = reinterpret_cast<char16_t*>(block + 1);
    if (text)
        std::memcpy(s, text, length * sizeof(char16_t));
    else
        std::memset(s, 0, length * sizeof(char16_t));
    s[length] = 0;
    return s;
}
void FreeBstr(SfBstr text) {
    if (text)
        std::free(reinterpret_cast<uint32_t*>(text) - 1);
}
uint32_t BstrLength(SfBstr text) { return text ? reinterpret_cast<uint32_t*>(text)[-1] / 2 : 0; }

namespace {
// A descriptor the host keeps.
class BorrowedFd : public fileio::File {
public:
    explicit BorrowedFd(int fd) : fd_(fd) {}
    bool open(const std::string&, uint32_t) override { return false; }
    void close() override {}
    uint64_t size() override {
        struct stat st;
        return fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
    }
    uint64_t tell() override {
        off_t p = lseek(fd_, 0, SEEK_CUR);
        return p < 0 ? 0 : uint64_t(p);
    }
    bool seek(uint64_t position) override { return lseek(fd_, off_t(position), SEEK_SET) == off_t(position); }
    uint32_t read(void* buffer, uint32_t n) override {
        uint32_t done = 0;
        // One read may return fewer bytes than asked, so it repeats until n are in; a result below
        // n means end of file or an error.
        while (done < n) {
            ssize_t r = ::read(fd_, static_cast<uint8_t*>(buffer) + done, n - done);
            if (r <= 0)
                break;
            done += uint32_t(r);
        }
        return done;
    }
    uint32_t write(const void*, uint32_t) override { return 0; }

private:
    int fd_;
};
} // namespace

std::unique_ptr<fileio::File> BorrowHandle(void* handle) {
    // The descriptor number travels in the pointer's value; nothing is dereferenced.
    return std::make_unique<BorrowedFd>(int(intptr_t(handle)));
}

uint32_t CurrentProcessId() { return uint32_t(getpid()); }

// 1 equals IDOK, the answer of a confirmed MB_OK box on Windows.
int ShowMessage(void*, const char16_t*, const char16_t*) { return 1; }

void* AllocTaskMem(size_t size) { return std::calloc(size ? size : 1, 1); }
void FreeTaskMem(void* block) { std::free(block); }

// Only tokens of this process can be reached here; for another process failed_ is not cleared.
// Nothing is allocated, so release() just resets the state.
MemoryTokenMap::MemoryTokenMap(const SfMemoryToken& token, uint32_t) : token_(token) {
    if (token_.processId == uint32_t(getpid())) {
        data_ = reinterpret_cast<uint8_t*>(uintptr_t(token_.base)) + token_.offset;
        failed_ = false;
    }
}

void MemoryTokenMap::release() {
    data_ = nullptr;
    failed_ = true;
}

#endif

} // namespace vegas
