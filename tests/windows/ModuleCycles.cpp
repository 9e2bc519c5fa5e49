// A host's module loaded and freed in a loop: every cycle loads it, finds
// its entry point, has the core library it imports set up and close a
// codec handle, and frees it again; the module and the core must be gone
// after each free, and the process must not grow by what a load leaves.
//
//   zl_module_cycles --module=NAME --entry=SYMBOL [--call | --resolve-init]
//                    [--core=NAME] [--keep=NAME,...] [--cycles=N]
// --call calls the entry as int(void) and expects 0; --resolve-init calls it
// as Resolve's pluginInit, with a host that answers every message with 0
// (the plug-in loads its core there).
// --keep names the libraries (comma-separated) that the host keeps loaded
// all along.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LoadCycles.h"
#include "host/ResolveHost.h"
#include "zephlane.h"

namespace {

// an export of the core, typed after its declaration
template <typename F>
F* Export(HMODULE core, const char* name) {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(core, name)));
}
#define ZL_EXPORT(name) auto name = Export<decltype(::name)>(core, #name)

struct Options {
    std::string module, entry, core, keep;
    int cycles = 1500;
    bool call = false;
    bool resolveInit = false;
};

int32_t QuietHost(uint32_t, ...) { return 0; }

// Resolve's plug-in entry, called as the host does
int InitResolvePlugin(void* entry) {
    const resolve::HostInfo host{resolve::kInterfaceVersion, &QuietHost};
    resolve::PluginInfo plugin{};
    using Init = int32_t (*)(const resolve::HostInfo*, resolve::PluginInfo*);
    const int32_t r = reinterpret_cast<Init>(entry)(&host, &plugin);
    return r == 0 && plugin.dispatch ? 0 : (r ? int(r) : -1);
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--module=", 9) == 0)
            o.module = a + 9;
        else if (std::strncmp(a, "--entry=", 8) == 0)
            o.entry = a + 8;
        else if (std::strncmp(a, "--core=", 7) == 0)
            o.core = a + 7;
        else if (std::strcmp(a, "--call") == 0)
            o.call = true;
        else if (std::strcmp(a, "--resolve-init") == 0)
            o.resolveInit = true;
        else if (std::strncmp(a, "--keep=", 7) == 0)
            o.keep = a + 7;
        else if (std::strncmp(a, "--cycles=", 9) == 0)
            o.cycles = std::atoi(a + 9);
        else
            return false;
    }
    return !o.module.empty() && !o.entry.empty() && o.cycles >= 400;
}

// Work through the core's exports, as a plug-in does it: the library set up,
// a handle opened, a greyscale frame compressed on two threads and decoded,
// a cut-off frame refused (the error path inside), everything closed.
bool UseCore(HMODULE core) {
    ZL_EXPORT(zephlane_library_init);
    ZL_EXPORT(zephlane_library_close);
    ZL_EXPORT(zephlane_open);
    ZL_EXPORT(zephlane_close);
    ZL_EXPORT(zephlane_set_param_value);
    ZL_EXPORT(zephlane_get_param);
    ZL_EXPORT(zephlane_init_planes_common);
    ZL_EXPORT(zephlane_compress_begin);
    ZL_EXPORT(zephlane_compress);
    ZL_EXPORT(zephlane_compress_end);
    ZL_EXPORT(zephlane_decompress_begin);
    ZL_EXPORT(zephlane_decompress);
    ZL_EXPORT(zephlane_decompress_end);
    if (!zephlane_library_init || !zephlane_library_close || !zephlane_open || !zephlane_close ||
        !zephlane_set_param_value || !zephlane_get_param || !zephlane_init_planes_common ||
        !zephlane_compress_begin || !zephlane_compress || !zephlane_compress_end || !zephlane_decompress_begin ||
        !zephlane_decompress || !zephlane_decompress_end || zephlane_library_init() != 0)
        return false;
    int32_t h = 0;
    bool ok = zephlane_open(&h) == 0 && zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 2) == 0;
    int32_t coded = ZEPHLANE_FORMAT_Y8;
    ok = ok && zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &coded, 4) == 0;
    ZephlaneFrameType raw{96, 64, ZEPHLANE_FORMAT_Y8}, compressed{96, 64, coded};
    std::vector<uint8_t> pixels(96 * 64), decoded(96 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 96);
    ZephlanePlanes in{}, out{};
    ok = ok && zephlane_init_planes_common(h, &raw, &in, pixels.data()) == 0 &&
         zephlane_init_planes_common(h, &raw, &out, decoded.data()) == 0;
    const void* header = nullptr;
    int32_t headerSize = 0, maxSize = 0, size = 0;
    ok = ok && zephlane_compress_begin(h, &raw, &compressed, &header, &headerSize, &maxSize) == 0;
    std::vector<uint8_t> frame(ok ? size_t(maxSize) : 0), stream;
    if (ok) {
        stream.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
        ok = zephlane_compress(h, &in, frame.data(), &size) == 0;
        ok = zephlane_compress_end(h) == 0 && ok;
    }
    if (ok && zephlane_decompress_begin(h, stream.data(), headerSize, &raw, nullptr) == 0) {
        ok = zephlane_decompress(h, frame.data(), size, &out) == 0 && decoded == pixels;
        ok = zephlane_decompress(h, frame.data(), size / 2, &out) != 0 && ok;
        ok = zephlane_decompress_end(h) == 0 && ok;
    } else {
        ok = false;
    }
    ok = zephlane_close(h) == 0 && ok;
    zephlane_library_close();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fputs("usage: --module=NAME --entry=SYMBOL [--call | --resolve-init] [--core=NAME] [--keep=NAME,...] [--cycles=N (400 or more)]\n",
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
        auto entry = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(m, o.entry.c_str())));
        bool ok = entry != nullptr;
        if (!ok)
            std::printf("cycle %d: no entry %s\n", i, o.entry.c_str());
        if (ok && (o.call || o.resolveInit)) {
            const int r = o.resolveInit ? InitResolvePlugin(reinterpret_cast<void*>(entry)) : entry();
            ok = r == 0;
            if (!ok)
                std::printf("cycle %d: %s returned %d\n", i, o.entry.c_str(), r);
        }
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
