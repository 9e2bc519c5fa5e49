// The thread functions the compiler's runtime calls (static locals, thread
// locals, exceptions, std::mutex, std::thread, std::call_once), for the DLLs
// a host loads and frees again. The toolchain's own thread library takes a
// thread-local slot, a record and a thread handle copy per thread at its
// first use in every load and never gives them back, so a host that loads
// and frees a DLL ran out of slots after about a thousand loads. These keep
// their state in the objects themselves or in this image, and hand back
// every slot, value and record when the DLL is freed.
//
// Mutexes and condition variables are slim reader/writer locks and condition
// variables stored in place of the pointer-sized object (no allocation, so
// an object that is never destroyed costs nothing); the static initialiser
// values become an unlocked lock on first use. Recursive mutexes take a
// record from a small table in the image, kept until destroyed or until the
// DLL is freed (the runtime's own lock for static locals is one of them).
// The runtime's reserve for exceptions is freed with the DLL too.
#include <windows.h>

#include <errno.h>
#include <pthread.h>
#include <process.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <new>

namespace __gnu_cxx {
// frees the runtime's reserve for exceptions thrown when memory runs out
void __freeres() noexcept;
}

namespace {

static_assert(sizeof(pthread_mutex_t) == sizeof(SRWLOCK) && sizeof(pthread_cond_t) == sizeof(CONDITION_VARIABLE));

// the values the static initialisers store
constexpr intptr_t kStaticNormal = -1, kStaticErrorCheck = -2, kStaticRecursive = -3;

// one lock for the tables below; taken only for rare calls
SRWLOCK g_tableLock = SRWLOCK_INIT;

struct RecursiveMutex {
    SRWLOCK lock;
    DWORD owner;
    LONG depth;
    bool used;
};
RecursiveMutex g_recursive[32];

bool IsRecursive(intptr_t v) {
    const auto first = reinterpret_cast<uintptr_t>(g_recursive);
    return uintptr_t(v) - first < sizeof g_recursive;
}

void FreeRecursive(intptr_t v) {
    AcquireSRWLockExclusive(&g_tableLock);
    reinterpret_cast<RecursiveMutex*>(v)->used = false;
    ReleaseSRWLockExclusive(&g_tableLock);
}

intptr_t NewRecursive() {
    AcquireSRWLockExclusive(&g_tableLock);
    RecursiveMutex* r = nullptr;
    for (RecursiveMutex& m : g_recursive)
        if (!m.used) {
            r = &m;
            m = RecursiveMutex{SRWLOCK_INIT, 0, 0, true};
            break;
        }
    ReleaseSRWLockExclusive(&g_tableLock);
    if (!r)
        abort();
    return reinterpret_cast<intptr_t>(r);
}

// the mutex's lock value after first use: a lock in place or a table record
intptr_t Settle(pthread_mutex_t* m) {
    intptr_t v = __atomic_load_n(m, __ATOMIC_ACQUIRE);
    if (v == kStaticNormal || v == kStaticErrorCheck) {
        __atomic_compare_exchange_n(m, &v, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        return __atomic_load_n(m, __ATOMIC_ACQUIRE);
    }
    if (v == kStaticRecursive) {
        const intptr_t r = NewRecursive();
        if (!__atomic_compare_exchange_n(m, &v, r, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            FreeRecursive(r); // another thread settled it first
        return __atomic_load_n(m, __ATOMIC_ACQUIRE);
    }
    return v;
}

PCONDITION_VARIABLE SettleCond(pthread_cond_t* c) {
    intptr_t v = kStaticNormal;
    __atomic_compare_exchange_n(c, &v, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return reinterpret_cast<PCONDITION_VARIABLE>(c);
}

// Keys: one system slot each, and the non-empty values of keys with a
// destructor listed per thread, so that the values of threads still alive
// when the DLL is freed are destroyed too.
constexpr int kMaxKeys = 64;
struct Key {
    DWORD slot = TLS_OUT_OF_INDEXES;
    void (*destructor)(void*) = nullptr;
};
Key g_keys[kMaxKeys];

struct HeldValue {
    pthread_key_t key;
    DWORD thread;
    void* value;
    HeldValue* next;
};
HeldValue* g_held = nullptr;
bool g_closed = false; // set once the DLL is being freed

// records (or, for null, forgets) the value of the calling thread
void Hold(pthread_key_t key, void* value) {
    const DWORD self = GetCurrentThreadId();
    AcquireSRWLockExclusive(&g_tableLock);
    HeldValue** p = &g_held;
    while (*p && !((*p)->key == key && (*p)->thread == self))
        p = &(*p)->next;
    if (*p && value) {
        (*p)->value = value;
    } else if (*p) {
        HeldValue* gone = *p;
        *p = gone->next;
        HeapFree(GetProcessHeap(), 0, gone);
    } else if (value) {
        auto* h = static_cast<HeldValue*>(HeapAlloc(GetProcessHeap(), 0, sizeof(HeldValue)));
        if (h) {
            *h = HeldValue{key, self, value, g_held};
            g_held = h;
        }
    }
    ReleaseSRWLockExclusive(&g_tableLock);
}

// Runs the destructors of the calling thread's values, the newest key first:
// a later key's destructor may still use an earlier key's value (the
// runtime's thread-local destructors use the thread-local storage).
void EndThreadValues() {
    for (int round = 0; round < PTHREAD_DESTRUCTOR_ITERATIONS; ++round) {
        bool any = false;
        for (pthread_key_t k = kMaxKeys; k-- > 0;) {
            Key& key = g_keys[k];
            if (key.slot == TLS_OUT_OF_INDEXES || !key.destructor)
                continue;
            void* v = TlsGetValue(key.slot);
            if (!v)
                continue;
            TlsSetValue(key.slot, nullptr);
            Hold(k, nullptr);
            key.destructor(v);
            any = true;
        }
        if (!any)
            return;
    }
}

// every value of every thread destroyed and every slot given back
void ReleaseEverything() {
    using ShutdownInProgress = BOOLEAN(WINAPI*)();
    auto shutdown = reinterpret_cast<ShutdownInProgress>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
    // at process exit other threads are gone: leave the memory to the system
    if (shutdown && shutdown())
        return;
    EndThreadValues();
    AcquireSRWLockExclusive(&g_tableLock);
    g_closed = true;
    HeldValue* held = g_held;
    g_held = nullptr;
    ReleaseSRWLockExclusive(&g_tableLock);
    while (held) {
        HeldValue* next = held->next;
        if (void (*d)(void*) = g_keys[held->key].destructor)
            d(held->value);
        HeapFree(GetProcessHeap(), 0, held);
        held = next;
    }
    for (Key& key : g_keys)
        if (key.slot != TLS_OUT_OF_INDEXES) {
            TlsFree(key.slot);
            key = Key{};
        }
    __gnu_cxx::__freeres();
}

// Registered before every other static object of the image, so it runs after
// all their destructors when the DLL is freed.
__attribute__((constructor(101))) void RegisterRelease() { atexit(ReleaseEverything); }

void NTAPI ThreadCallback(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH)
        EndThreadValues();
}

struct ThreadStart {
    void* (*run)(void*);
    void* arg;
    void* result;
    HANDLE handle;
    LONG refs; // the thread and its owner
};

void DropStart(ThreadStart* s) {
    if (InterlockedDecrement(&s->refs) == 0)
        delete s;
}

unsigned __stdcall ThreadMain(void* p) {
    // the image stays loaded while the thread runs
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadMain), &self);
    auto* s = static_cast<ThreadStart*>(p);
    s->result = s->run(s->arg);
    DropStart(s);
    if (self)
        FreeLibraryAndExitThread(self, 0);
    return 0;
}

// the precise clock where the system has one (Windows 8 on)
using FileTimeClock = VOID(WINAPI*)(LPFILETIME);
FileTimeClock PreciseTime() {
    static FileTimeClock clock = nullptr; // set once; every thread finds the same
    FileTimeClock c = __atomic_load_n(&clock, __ATOMIC_ACQUIRE);
    if (!c) {
        c = reinterpret_cast<FileTimeClock>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
        if (!c)
            c = GetSystemTimeAsFileTime;
        __atomic_store_n(&clock, c, __ATOMIC_RELEASE);
    }
    return c;
}

} // namespace

// the callback the system calls when a thread of the process ends
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK zl_thread_runtime_callback =
    ThreadCallback;

extern "C" {

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* attr) {
    *m = attr && (*attr & 3) == PTHREAD_MUTEX_RECURSIVE ? NewRecursive() : 0;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* m) {
    const intptr_t v = *m;
    if (IsRecursive(v))
        FreeRecursive(v);
    *m = kStaticNormal;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    const intptr_t v = Settle(m);
    if (!IsRecursive(v)) {
        AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(m));
        return 0;
    }
    auto* r = reinterpret_cast<RecursiveMutex*>(v);
    const DWORD self = GetCurrentThreadId();
    if (__atomic_load_n(&r->owner, __ATOMIC_RELAXED) != self) {
        AcquireSRWLockExclusive(&r->lock);
        __atomic_store_n(&r->owner, self, __ATOMIC_RELAXED);
    }
    ++r->depth;
    return 0;
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
    const intptr_t v = Settle(m);
    if (!IsRecursive(v))
        return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(m)) ? 0 : EBUSY;
    auto* r = reinterpret_cast<RecursiveMutex*>(v);
    const DWORD self = GetCurrentThreadId();
    if (__atomic_load_n(&r->owner, __ATOMIC_RELAXED) != self) {
        if (!TryAcquireSRWLockExclusive(&r->lock))
            return EBUSY;
        __atomic_store_n(&r->owner, self, __ATOMIC_RELAXED);
    }
    ++r->depth;
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* m) {
    const intptr_t v = *m;
    if (!IsRecursive(v)) {
        ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(m));
        return 0;
    }
    auto* r = reinterpret_cast<RecursiveMutex*>(v);
    if (--r->depth == 0) {
        __atomic_store_n(&r->owner, DWORD(0), __ATOMIC_RELAXED);
        ReleaseSRWLockExclusive(&r->lock);
    }
    return 0;
}

int pthread_cond_destroy(pthread_cond_t* c) {
    *c = kStaticNormal;
    return 0;
}

int pthread_cond_signal(pthread_cond_t* c) {
    WakeConditionVariable(SettleCond(c));
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t* c) {
    WakeAllConditionVariable(SettleCond(c));
    return 0;
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    PCONDITION_VARIABLE cv = SettleCond(c);
    const intptr_t v = Settle(m);
    if (!IsRecursive(v))
        return SleepConditionVariableSRW(cv, reinterpret_cast<PSRWLOCK>(m), INFINITE, 0) ? 0 : EINVAL;
    // the wait gives up every level the thread holds and takes them back
    auto* r = reinterpret_cast<RecursiveMutex*>(v);
    const LONG depth = r->depth;
    r->depth = 0;
    __atomic_store_n(&r->owner, DWORD(0), __ATOMIC_RELAXED);
    const BOOL ok = SleepConditionVariableSRW(cv, &r->lock, INFINITE, 0);
    __atomic_store_n(&r->owner, GetCurrentThreadId(), __ATOMIC_RELAXED);
    r->depth = depth;
    return ok ? 0 : EINVAL;
}

// 0: not run, 1: running, 2: done
int pthread_once(pthread_once_t* once, void (*run)(void)) {
    for (;;) {
        long state = __atomic_load_n(once, __ATOMIC_ACQUIRE);
        if (state == 2)
            return 0;
        if (state == 0 && __atomic_compare_exchange_n(once, &state, 1L, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
        SwitchToThread();
    }
    try {
        run();
    } catch (...) {
        // an initialiser that throws leaves the flag for the next caller
        __atomic_store_n(once, 0L, __ATOMIC_RELEASE);
        throw;
    }
    __atomic_store_n(once, 2L, __ATOMIC_RELEASE);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES)
        return EAGAIN;
    AcquireSRWLockExclusive(&g_tableLock);
    int result = EAGAIN;
    for (pthread_key_t k = 0; k < kMaxKeys && !g_closed; ++k)
        if (g_keys[k].slot == TLS_OUT_OF_INDEXES) {
            g_keys[k].slot = slot;
            g_keys[k].destructor = destructor;
            *key = k;
            result = 0;
            break;
        }
    ReleaseSRWLockExclusive(&g_tableLock);
    if (result)
        TlsFree(slot);
    return result;
}

int pthread_key_delete(pthread_key_t key) {
    if (key >= kMaxKeys)
        return EINVAL;
    AcquireSRWLockExclusive(&g_tableLock);
    const DWORD slot = g_keys[key].slot;
    g_keys[key] = Key{};
    for (HeldValue** p = &g_held; *p;) {
        if ((*p)->key == key) {
            HeldValue* gone = *p;
            *p = gone->next;
            HeapFree(GetProcessHeap(), 0, gone);
        } else {
            p = &(*p)->next;
        }
    }
    ReleaseSRWLockExclusive(&g_tableLock);
    if (slot != TLS_OUT_OF_INDEXES)
        TlsFree(slot);
    return 0;
}

void* pthread_getspecific(pthread_key_t key) {
    if (key >= kMaxKeys || g_keys[key].slot == TLS_OUT_OF_INDEXES)
        return nullptr;
    // callers may look at the last error after this
    const DWORD error = GetLastError();
    void* v = TlsGetValue(g_keys[key].slot);
    SetLastError(error);
    return v;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    if (key >= kMaxKeys || g_keys[key].slot == TLS_OUT_OF_INDEXES)
        return EINVAL;
    void* v = const_cast<void*>(value);
    if (!TlsSetValue(g_keys[key].slot, v))
        return ENOMEM;
    if (g_keys[key].destructor)
        Hold(key, v);
    return 0;
}

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*run)(void*), void* arg) {
    auto* s = new (std::nothrow) ThreadStart{run, arg, nullptr, nullptr, 2};
    if (!s)
        return EAGAIN;
    s->handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, s, 0, nullptr));
    if (!s->handle) {
        delete s;
        return EAGAIN;
    }
    *thread = reinterpret_cast<pthread_t>(s);
    return 0;
}

int pthread_join(pthread_t thread, void** result) {
    auto* s = reinterpret_cast<ThreadStart*>(thread);
    if (!s)
        return ESRCH;
    WaitForSingleObject(s->handle, INFINITE);
    CloseHandle(s->handle);
    if (result)
        *result = s->result;
    DropStart(s);
    return 0;
}

int pthread_detach(pthread_t thread) {
    auto* s = reinterpret_cast<ThreadStart*>(thread);
    if (!s)
        return ESRCH;
    CloseHandle(s->handle);
    DropStart(s);
    return 0;
}

int pthread_num_processors_np(void) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return int(si.dwNumberOfProcessors);
}

int nanosleep(const struct timespec* request, struct timespec* remain) {
    if (!request || request->tv_sec < 0 || request->tv_nsec < 0 || request->tv_nsec >= 1000000000L) {
        errno = EINVAL;
        return -1;
    }
    // whole milliseconds, rounded up
    const uint64_t ms = uint64_t(request->tv_sec) * 1000u + uint64_t(request->tv_nsec + 999999L) / 1000000u;
    for (uint64_t left = ms; left;) {
        const DWORD step = left > 0x7FFFFFFFu ? 0x7FFFFFFFu : DWORD(left);
        Sleep(step);
        left -= step;
    }
    if (remain)
        remain->tv_sec = 0, remain->tv_nsec = 0;
    return 0;
}

int clock_gettime(clockid_t clock, struct timespec* tp) {
    if (!tp) {
        errno = EINVAL;
        return -1;
    }
    if (clock == CLOCK_REALTIME) {
        FILETIME ft;
        PreciseTime()(&ft);
        // 100 ns units since 1601
        const uint64_t t = (uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - 116444736000000000ull;
        tp->tv_sec = time_t(t / 10000000u);
        tp->tv_nsec = long(t % 10000000u) * 100;
        return 0;
    }
    if (clock == CLOCK_MONOTONIC) {
        LARGE_INTEGER count, frequency;
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        const uint64_t c = uint64_t(count.QuadPart), f = uint64_t(frequency.QuadPart);
        tp->tv_sec = time_t(c / f);
        tp->tv_nsec = long((c % f) * 1000000000u / f);
        return 0;
    }
    errno = EINVAL;
    return -1;
}

} // extern "C"
