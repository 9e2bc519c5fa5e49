/*
 * Runs a caller's load/unload cycle repeatedly and checks that the process does not grow.
 * RunCycles calls the callback and, at the chosen counts, stores what MeasureProcess reads;
 * GrowthReport then compares the first stored sample with the last. The first sample therefore has
 * to lie after the warm-up. Memory and handle counts have a second way of being read for systems
 * where the direct call yields nothing.
 */
#include "LoadCycles.h"
#include "ThreadCount.h"

#include <psapi.h>

#include <cstdio>
#include <vector>

namespace zltest {

// Private memory as the system counts it where it does, else the committed
// private regions of the address space (Wine reports no private usage).
static int64_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m) &&
        m.PrivateUsage)
        return int64_t(m.PrivateUsage);
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION r;
    // Each step jumps to the end of the region just described; the walk ends when VirtualQuery
    // refuses an address beyond the user space.
    for (const char* p = nullptr; VirtualQuery(p, &r, sizeof r) == sizeof r; p = static_cast<const char*>(r.BaseAddress) + r.RegionSize) {
        if (r.State == MEM_COMMIT && r.Type == MEM_PRIVATE)
            total += int64_t(r.RegionSize);
        // A region ending at the top of the address space can wrap to a low address, and the walk
        // would then start over without end.
        if (static_cast<const char*>(r.BaseAddress) + r.RegionSize < p)
            break;
    }
    return total;
}

// slots taken: every free one is allocated once, then all are given back
static int32_t TlsSlotsTaken() {
    std::vector<DWORD> free;
    for (DWORD s; (s = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        free.push_back(s);
    for (DWORD s : free)
        TlsFree(s);
    // Windows offers 64 slots plus 1024 expansion slots, 1088 in all: 1080 free ones mean 8 taken.
    // During the count other threads find no free slot.
    return 64 + 1024 - int32_t(free.size());
}

// the process's handles, from the system's table of all handles
static int32_t HandleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n)
        return int32_t(n);
    // the system's handle table: a count, then one entry per handle
    struct Entry {
        ULONG process;
        UCHAR type, flags;
        USHORT value;
        PVOID object;
        ACCESS_MASK access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(16, buffer.data(), ULONG(buffer.size()), &needed);
        // The buffer doubles from 1 MiB up to 64 MiB; if that is still too small, the status check
        // below returns -1.
        if (status == LONG(0xC0000004) && buffer.size() < (64u << 20)) { // too small
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return -1;
        break;
    }
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    // Entries are pointer-aligned, so they start 8 bytes in on 64-bit and 4 on 32-bit, although
    // the count itself takes 4.
    const auto* e = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
    int32_t mine = 0;
    for (ULONG i = 0; i < count; ++i)
        mine += e[i].process == GetCurrentProcessId();
    return mine;
}

ProcessUse MeasureProcess() {
    ProcessUse u;
    // Memory is read first, before the slot and handle counts allocate their own buffers.
    u.privateBytes = PrivateBytes();
    u.tlsTaken = TlsSlotsTaken();
    u.handles = HandleCount();
    u.threads = int32_t(ThreadCount());
    return u;
}

std::vector<CycleSample> RunCycles(const std::string& label, int cycles, const std::vector<int>& samples,
                                   const std::function<bool(int)>& cycle) {
    std::vector<CycleSample> out;
    MeasureProcess(); // what measuring itself allocates once
    size_t next = 0;
    // Ends after the last sample even if cycles is larger. Counts must strictly ascend: with {200,
    // 200, 400} the second 200 never comes up and nothing more is sampled.
    for (int i = 1; i <= cycles && next < samples.size(); ++i) {
        // A failed cycle is not sampled, so callers recognise an early stop by the number of
        // samples.
        if (!cycle(i))
            break;
        if (i == samples[next]) {
            out.push_back({i, MeasureProcess()});
            const ProcessUse& u = out.back().use;
            std::printf("%s cycle %5d: private %7lld KiB, TLS slots %4d, handles %4d, threads %3d\n", label.c_str(),
                        i, static_cast<long long>(u.privateBytes / 1024), int(u.tlsTaken), int(u.handles),
                        int(u.threads));
            std::fflush(stdout);
            ++next;
        }
    }
    return out;
}

std::string GrowthReport(const std::vector<CycleSample>& samples, int64_t privateSlack) {
    // Too few samples give a non-empty report, so they cannot pass for a flat process.
    if (samples.size() < 2)
        return "fewer than two samples\n";
    const CycleSample& a = samples.front();
    const CycleSample& b = samples.back();
    std::string r;
    char line[160];
    auto grew = [&](const char* what, int64_t from, int64_t to, int64_t slack) {
        // Growth equal to the slack passes: with 262144 allowed, 262145 is reported. Shrinking is
        // not reported.
        if (to - from > slack) {
            std::snprintf(line, sizeof line, "%s grew from %lld to %lld between cycles %d and %d\n", what,
                          static_cast<long long>(from), static_cast<long long>(to), a.cycle, b.cycle);
            r += line;
        }
    };
    grew("private bytes", a.use.privateBytes, b.use.privateBytes, privateSlack);
    grew("TLS slots taken", a.use.tlsTaken, b.use.tlsTaken, 0);
    grew("handle count", a.use.handles, b.use.handles, 0);
    grew("thread count", a.use.threads, b.use.threads, 0);
    return r;
}

} // namespace zltest
