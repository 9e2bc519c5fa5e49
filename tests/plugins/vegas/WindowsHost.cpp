// The Windows DLL driven as VEGAS drives it: loaded by name, classes made
// through DllGetClassObject, a file with a non-ASCII name opened, and frames
// read into memory tokens owned by a second process (a file mapping and plain
// process memory).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VegasMedia.h"
#include "Riff.h"
#include "host/VegasHost.h"

namespace {

// Failed checks so far; the exit code is 1 when there are any.
int failures = 0;

// A failed check is printed and counted but does not stop the run, so main returns by itself where
// later code needs the pointer that was checked.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

// Cuts the program's own path after the last separator and keeps that separator, so a file name
// can be appended directly. Without a separator npos + 1 wraps to 0 and the result is empty.
std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Second process: makes a mapping and a block of memory, prints their
// handle, address and its id, and waits for its input to close.
int Owner(uint32_t size) {
    // Both blocks are 64 bytes larger than the frame because main has it written at offset 16; a
    // frame of size bytes then ends at size + 16, inside the block. The mapping has no file behind
    // it.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size + 64, nullptr);
    void* memory = VirtualAlloc(nullptr, size + 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!mapping || !memory)
        return 2;
    std::printf("%llu %llu %lu\n", (unsigned long long)(uintptr_t)mapping, (unsigned long long)(uintptr_t)memory,
                GetCurrentProcessId());
    // Standard output is a pipe here and so is buffered: without the flush the parent would wait
    // for a line that stays in this process.
    std::fflush(stdout);
    char c;
    DWORD got;
    // The read fails or returns 0 bytes once the parent closes its end. Until then the process
    // must live, as the mapping handle and the memory go away with it.
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got)
        ;
    return 0;
}

// The parent's view of the second process. Closing in is what ends it; mapping and memory are
// values that mean something only inside that process.
struct Child {
    PROCESS_INFORMATION pi{};
    HANDLE in = nullptr;
    unsigned long long mapping = 0, memory = 0;
    unsigned long pid = 0;
};

bool StartOwner(Child& c, uint32_t size) {
    // TRUE makes the pipe ends inheritable, which the child needs for its standard handles.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outRead, outWrite, inRead;
    if (!CreatePipe(&outRead, &outWrite, &sa, 0) || !CreatePipe(&inRead, &c.in, &sa, 0))
        return false;
    // The parent's own ends must not be inherited. A child with a copy of the write end of its own
    // input would never see that input close, and StopOwner would wait until its timeout.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(c.in, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a path with spaces in one argument. The string is a modifiable local because
    // CreateProcessW may write into the command line it is given.
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" owner " + std::to_wstring(size);
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &c.pi))
        return false;
    // The child has its own copies by now. If the parent kept outWrite open, the loop below would
    // hang when the child ends without printing a newline.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    std::string line;
    char ch;
    DWORD got;
    while (ReadFile(outRead, &ch, 1, &got, nullptr) && got && ch != '\n')
        line += ch;
    CloseHandle(outRead);
    // All three numbers must be there: a child that returned 2 printed nothing, so the count does
    // not match and the start counts as failed.
    return std::sscanf(line.c_str(), "%llu %llu %lu", &c.mapping, &c.memory, &c.pid) == 3;
}

// The order matters: closing the pipe ends the loop in Owner, then the wait gives the process up
// to 10 seconds to exit, and only then are its handles closed.
void StopOwner(Child& c) {
    CloseHandle(c.in);
    WaitForSingleObject(c.pi.hProcess, 10000);
    CloseHandle(c.pi.hProcess);
    CloseHandle(c.pi.hThread);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // StartOwner runs this same program again with "owner" and a size. That role is taken before
    // the DLL is loaded, so the second process never holds the plug-in.
    if (argc == 3 && std::wstring(argv[1]) == L"owner")
        return Owner(uint32_t(_wtoi(argv[2])));

    std::wstring dir = ModuleFolder();
    HMODULE module = LoadLibraryW((dir + L"zephlaneplug.dll").c_str());
    Check(module != nullptr, "LoadLibrary");
    if (!module)
        return 1;
    auto entry = reinterpret_cast<SfDllGetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    Check(entry && canUnload && reg && GetProcAddress(module, "DllUnregisterServer") && GetProcAddress(module, "DllInitClasses"),
          "exports");
    if (!entry)
        return 1;
    // S_FALSE is expected even though no object has been made yet.
    Check(canUnload() == S_FALSE, "DllCanUnloadNow");
    Check(reg() == E_NOTIMPL, "DllRegisterServer");

    // the read class under the class id its information object names: the
    // host asks for that object under its own discovery id, and the plug-in
    // answers under its own id too
    const SfGuid pluginInfoClass = {0x5A1E7C41, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x02}};
    const SfGuid discoveryClass = {0xF6E48972, 0x515B, 0x4A5E, {0xB3, 0x16, 0xA4, 0x6A, 0x03, 0xC9, 0xC3, 0xC0}};
    void* out = nullptr;
    SfClassFactory* factory = nullptr;
    SfGuid filterClass{};
    // Both ids must lead to an equally working information object. filterClass is filled in on
    // each pass, and the value of the last one is used after the loop.
    for (const SfGuid* infoClass : {&discoveryClass, &pluginInfoClass}) {
        Check(entry(*infoClass, IID_SfClassFactory, &out) == SF_S_OK, "factory of the information class");
        factory = static_cast<SfClassFactory*>(out);
        // Cleared so that a failed factory or CreateInstance leaves null here, which ends the run
        // at the test of info, and not the factory's pointer under another type.
        out = nullptr;
        Check(factory && factory->CreateInstance(nullptr, IID_ISfUnsharedFIOPluginInfo, &out) == SF_S_OK,
              "information object");
        if (factory)
            factory->Release();
        auto* info = static_cast<ISfUnsharedFIOPluginInfo*>(out);
        if (!info)
            return 1;
        int32_t count = 0, access = 0, streams = 0, flags = 0;
        char16_t name[64] = {};
        Check(info->Init(u"", 0, 0) == SF_S_OK && info->GetPluginCount(&count) == SF_S_OK && count == 1,
              "plug-in count");
        Check(info->GetPluginInfo(0, &filterClass, name, 64, &access, &streams, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &flags) == SF_S_OK,
              "plug-in information");
        Check(std::u16string(name) == u"Zephlane Import/Export Filter", "plug-in name");
        Check(access == 0x30 && streams == 3 && flags == 1, "render and read, audio and video, loaded at start");
        info->Release();
    }
    // The id comes from GetPluginInfo and is not written out here, so this also proves that the
    // reported id can be used to make the class.
    Check(entry(filterClass, IID_SfClassFactory, &out) == SF_S_OK, "factory of the filter class");
    factory = static_cast<SfClassFactory*>(out);
    Check(factory->CreateInstance(nullptr, IID_ISfReadFileClass, &out) == SF_S_OK, "read class");
    factory->Release();
    auto* cls = static_cast<ISfReadFileClass*>(out);

    // a clip under a name with a surrogate pair
    vegastest::Clip clip = vegastest::MakeClip(64, 48, 101, FourCC("Z8RG"), 3);
    vegastest::Layout layout;
    // Frame 1 is an empty chunk between two full ones; reading it is expected to give frame 0
    // again.
    layout.empty = {false, true, false};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring wpath = std::wstring(temp) + L"zl vegas \u00e9\U0001F600.avi";
    // wchar_t has 16 bits on Windows, so the same units can be read as char16_t. The emoji takes
    // two of them, the surrogate pair.
    std::u16string path(reinterpret_cast<const char16_t*>(wpath.c_str()));
    char utf8[MAX_PATH * 4];
    WideCharToMultiByte(CP_UTF8, 0, wpath.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    vegastest::WriteAvi(utf8, clip, layout);
    Check(cls->ProbeFileName(path.c_str()) == SF_S_OK, "probe by name");
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    uint8_t first[12];
    DWORD got = 0;
    // This read moves the handle to position 12. The probe gets those 12 bytes along with the
    // handle and must leave it at 12, whatever it reads itself.
    ReadFile(h, first, 12, &got, nullptr);
    Check(cls->ProbeOpenFile(h, first, int32_t(got)) == SF_S_OK, "probe of an open handle");
    Check(SetFilePointer(h, 0, nullptr, FILE_CURRENT) == 12, "the handle keeps its position");
    CloseHandle(h);

    ISfReadFile* file = nullptr;
    Check(cls->CreateReaderForFile(&file, nullptr, nullptr, path.c_str(), 1) == SF_S_OK, "open");
    if (!file)
        return 1;
    char16_t back[MAX_PATH];
    Check(file->GetFileName(back, MAX_PATH) == SF_S_OK && std::u16string(back) == path, "name round trip");
    ISfReadStream* s = nullptr;
    Check(file->OpenStream(&s, 2, 0, nullptr, nullptr) == SF_S_OK, "video stream");
    auto* v = static_cast<ISfReadVideoStream*>(s);
    int32_t frameSize = 0;
    v->GetFrameSize(&frameSize);
    ZephlaneFrameTypeEx type{64, 48, ZEPHLANE_FORMAT_EXTENDED, 1, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};

    Child child;
    // The owner can be started only now, because its blocks are sized from the frame size of the
    // opened stream.
    Check(StartOwner(child, uint32_t(frameSize)), "owner process");
    // One handle to the owner serves both DuplicateHandle and ReadProcessMemory below.
    HANDLE owner = OpenProcess(PROCESS_ALL_ACCESS, FALSE, child.pid);
    for (uint32_t kind : {kSfTokenFileMapping, kSfTokenProcessMemory}) {
        for (int64_t n : {int64_t(0), int64_t(1), int64_t(2)}) {
            SfMemoryToken t{};
            // The token carries both the mapping handle and the address on each pass; only kind
            // differs, and it alone tells the reader which one to write through.
            t.mapping = child.mapping;
            t.base = child.memory;
            t.dataSize = t.dataSize2 = uint32_t(frameSize);
            // A start other than 0 shows that the offset is honoured: the checks below read from
            // byte 16 as well.
            t.offset = 16;
            t.kind = kind;
            t.processId = child.pid;
            SfFrameRecord fr{};
            int32_t size = 0;
            Check(v->ReadFrame(n, nullptr, &t, &fr, &size) == SF_S_OK && size == frameSize, "frame into the owner's memory");
            std::vector<uint8_t> got(static_cast<size_t>(frameSize));
            if (kind == kSfTokenFileMapping) {
                HANDLE dup = nullptr;
                // The handle value is valid only in the owner, so a duplicate for this process is
                // made before mapping. A length of 0 maps the whole block.
                DuplicateHandle(owner, HANDLE(uintptr_t(child.mapping)), GetCurrentProcess(), &dup, FILE_MAP_READ, FALSE, 0);
                void* view = dup ? MapViewOfFile(dup, FILE_MAP_READ, 0, 0, 0) : nullptr;
                Check(view != nullptr, "view of the owner's mapping");
                if (view) {
                    std::memcpy(got.data(), static_cast<uint8_t*>(view) + 16, got.size());
                    UnmapViewOfFile(view);
                }
                if (dup)
                    CloseHandle(dup);
            } else {
                SIZE_T done = 0;
                ReadProcessMemory(owner, reinterpret_cast<void*>(uintptr_t(child.memory + 16)), got.data(), got.size(), &done);
            }
            // Frame 1 is compared with the decode of frame 0, as its chunk is empty. The vectors
            // compare by length too, so the reference must also have frameSize bytes.
            std::vector<uint8_t> want = vegastest::ReferenceDecode(clip, n == 1 ? 0 : size_t(n), type);
            Check(got == want, kind == kSfTokenFileMapping ? "bit-exact through a mapping" : "bit-exact through process memory");
        }
    }
    // a mapping of a process that is not there, a kind that does not exist
    for (uint32_t kind : {kSfTokenFileMapping, 7u}) {
        SfMemoryToken gone{};
        gone.mapping = child.mapping;
        gone.dataSize = uint32_t(frameSize);
        gone.kind = kind;
        // The owner is still running and its handle value is real, so in the first pass the
        // process id alone makes the token unusable.
        gone.processId = 0xFFFFFFF0u;
        SfFrameRecord fr{};
        Check(v->ReadFrame(0, nullptr, &gone, &fr, nullptr) == SF_E_FAIL, "unmappable token");
    }
    CloseHandle(owner);
    StopOwner(child);

    s->Release();
    file->Release();
    // Stream and file are released first; a count of 0 here then shows that neither left a
    // reference to the class behind.
    Check(cls->Release() == 0, "read class released");
    // Comes after the release of the reader, since Windows refuses to delete a file that is open
    // without delete sharing.
    DeleteFileW(wpath.c_str());
    std::printf(failures ? "%d failures\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
