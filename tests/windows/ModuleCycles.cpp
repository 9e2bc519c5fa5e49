// A host's module loaded and freed in a loop: every cycle loads it, finds
// its entry point, has the core library it imports set up and close a
// codec handle, and frees it again; the module and the core must be gone
// after each free, and the process must not grow by what a load leaves.
//
//   zl_module_cycles --module=NAME --entry=SYMBOL [--core=NAME] [--keep=NAME]
//                    [--cycles=N]
// --keep names the libraries (comma-separated) that the host keeps loaded
// all along.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LoadCycles.h"

namespace {

using InitFn = int32_t (*)();
using CloseFn = void (*)();
using OpenFn = int32_t (*)(int32_t*);
using HandleFn = int32_t (*)(int32_t);

struct Options {
    std::string module, entry, core, keep;
    int cycles = 1500;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--module=", 9) == 0)
            o.module = a + 9;
        else if (std::strncmp(a, "--entry=", 8) == 0)
            o.entry = a + 8;
        else if (std::strncmp(a, "--core=", 7) == 0)
            o.core = a + 7;
        else if (std::strncmp(a, "--keep=", 7) == 0)
            o.keep = a + 7;
        else if (std::strncmp(a, "--cycles=", 9) == 0)
            o.cycles = std::atoi(a + 9);
        else
            return false;
    }
    return !o.module.empty() && !o.entry.empty() && o.cycles >= 400;
}

// one codec handle opened and closed through the core's exports
bool UseCore(HMODULE core) {
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(core, "zephlane_library_init")));
    auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(core, "zephlane_library_close")));
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(core, "zephlane_open")));
    auto closeHandle = reinterpret_cast<HandleFn>(reinterpret_cast<void*>(GetProcAddress(core, "zephlane_close")));
    if (!init || !close || !open || !closeHandle || init() != 0)
        return false;
    int32_t h = 0;
    const bool ok = open(&h) == 0 && closeHandle(h) == 0;
    close();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fputs("usage: --module=NAME --entry=SYMBOL [--core=NAME] [--keep=NAME] [--cycles=N (400 or more)]\n",
                   stderr);
        return 2;
    }
    for (size_t at = 0; at < o.keep.size();) {
        const size_t end = std::min(o.keep.find(',', at), o.keep.size());
        const std::string name = o.keep.substr(at, end - at);
        if (!LoadLibraryA(name.c_str())) {
            std::printf("FAILED: %s does not load\n", name.c_str());
            return 1;
        }
        at = end + 1;
    }
    auto cycle = [&](int i) {
        HMODULE m = LoadLibraryA(o.module.c_str());
        if (!m) {
            std::printf("cycle %d: %s does not load (error %lu)\n", i, o.module.c_str(), GetLastError());
            return false;
        }
        bool ok = GetProcAddress(m, o.entry.c_str()) != nullptr;
        if (!ok)
            std::printf("cycle %d: no entry %s\n", i, o.entry.c_str());
        if (ok && !o.core.empty()) {
            HMODULE core = GetModuleHandleA(o.core.c_str());
            ok = core && UseCore(core);
            if (!ok)
                std::printf("cycle %d: the core %s is not loaded or fails\n", i, o.core.c_str());
        }
        FreeLibrary(m);
        for (const std::string* name : {&o.module, &o.core})
            if (!name->empty() && GetModuleHandleA(name->c_str())) {
                std::printf("cycle %d: %s is still loaded after the free\n", i, name->c_str());
                ok = false;
            }
        return ok;
    };
    // the first 200 cycles are the warm-up
    const int samples[] = {200, (200 + o.cycles) / 2, o.cycles};
    const std::vector<zltest::CycleSample> s =
        zltest::RunCycles(o.module, o.cycles, {samples[0], samples[1], samples[2]}, cycle);
    if (s.size() != 3) {
        std::printf("FAILED: stopped before cycle %d\n", o.cycles);
        return 1;
    }
    const std::string growth = zltest::GrowthReport(s, 256 * 1024);
    if (!growth.empty()) {
        std::printf("FAILED: %s", growth.c_str());
        return 1;
    }
    std::printf("%d cycles, nothing left behind\n", o.cycles);
    return 0;
}
