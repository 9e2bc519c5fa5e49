// The session log's view of the system: local clock, profile folder, files.
#include "SessionLogFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>

namespace vfw {

namespace {

// Works because wchar_t is 16 bits wide on Windows. The pointer is good only while s lives
// unchanged.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Text-mode file: line ends written as CR LF, every write goes straight to the file.
class Win32LogFile final : public LogFile {
public:
    // Takes over the handle; the destructor closes it.
    explicit Win32LogFile(HANDLE h) : h_(h) {}
    ~Win32LogFile() override { CloseHandle(h_); }
    void Write(std::string_view text) override {
        std::string out;
        out.reserve(text.size() + 8);
        for (char c : text) {
            // Callers pass bare line feeds: "a\n" goes out as three bytes.
            if (c == '\n')
                out += '\r';
            out += c;
        }
        DWORD written = 0;
        WriteFile(h_, out.data(), DWORD(out.size()), &written, nullptr);
    }

private:
    HANDLE h_;
};

class Win32Env final : public LogEnvironment {
public:
    LocalTime Now() override {
        SYSTEMTIME st;
        GetLocalTime(&st);
        return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    }
    bool ProfileFolder(std::u16string& path) override {
        wchar_t buffer[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, buffer)))
            return false;
        // Copies up to the terminating zero, not the whole MAX_PATH buffer.
        path.assign(reinterpret_cast<const char16_t*>(buffer));
        return !path.empty();
    }
    // The result is ignored because CreateDirectoryW also fails when the folder already exists,
    // which is fine here.
    void CreateFolder(const std::u16string& path) override { CreateDirectoryW(Wide(path), nullptr); }
    std::unique_ptr<LogFile> CreateNew(const std::u16string& path, bool* exists) override {
        // CREATE_NEW fails on an existing name, so two instances never share a file
        HANDLE h = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Read at once, before another call can replace the error code. The flag lets a caller
            // tell a taken name from other failures; it is not written on success.
            const DWORD e = GetLastError();
            if (exists)
                *exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
            return nullptr;
        }
        return std::make_unique<Win32LogFile>(h);
    }
    std::string ProgramPath() override {
        char buffer[MAX_PATH + 1] = {};
        const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
        // The count is 0 on failure, which gives an empty string. A path too long for the buffer
        // is cut to MAX_PATH characters.
        return std::string(buffer, n < MAX_PATH ? n : MAX_PATH);
    }
};

} // namespace

LogEnvironment& Win32LogEnvironment() {
    static Win32Env env;
    return env;
}

} // namespace vfw
