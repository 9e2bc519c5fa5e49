// A DLL built like the ones we ship, whose one export uses every part of the
// compiler's runtime that needs the thread functions: thread locals with
// destructors on several threads, exceptions, function-local statics,
// std::call_once (with a first call that throws), std::mutex and
// std::recursive_mutex, condition variables, std::thread and std::async.
// 0 when every part behaved, else the number of the first that did not.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_liveLocals{0};

struct Counted {
    std::string text = std::string(100, 'x'); // on the heap, freed by the destructor
    Counted() { ++g_liveLocals; }
    ~Counted() { --g_liveLocals; }
};

thread_local Counted t_local;
thread_local int t_plain = 0;

int Parts() {
    // A plain thread local of the calling thread, left for the unload to
    // free. (One with a destructor would hold the DLL loaded until the
    // thread ends: the runtime keeps a reference for it.)
    if (t_plain++ < 0)
        return 1;

    // exceptions
    try {
        throw std::runtime_error("thrown");
    } catch (const std::exception& e) {
        if (std::string(e.what()) != "thrown")
            return 2;
    }

    // a function-local static built once by many threads
    static std::atomic<int> builds{0};
    auto build = [] {
        static const int value = ++builds;
        return value;
    };

    // threads with their own locals, a shared count under a mutex
    std::mutex m;
    int shared = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            t_plain = i;
            for (int k = 0; k < 1000; ++k) {
                std::lock_guard<std::mutex> g(m);
                ++shared;
            }
            if (t_local.text.size() != 100 || t_plain != i || build() != 1) {
                std::lock_guard<std::mutex> g(m);
                shared = -100000;
            }
        });
    for (std::thread& t : threads)
        t.join();
    if (shared != 4000 || builds != 1)
        return 3;
    // the threads' locals are destroyed at their end
    if (g_liveLocals != 0)
        return 4;

    // a hand-off through a condition variable
    std::condition_variable cv;
    bool ready = false, seen = false;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return ready; });
        seen = true;
    });
    {
        std::lock_guard<std::mutex> g(m);
        ready = true;
    }
    cv.notify_all();
    waiter.join();
    if (!seen)
        return 5;

    // call_once: a first call that throws leaves the flag for the next one
    std::once_flag once;
    int calls = 0;
    try {
        std::call_once(once, [&] {
            ++calls;
            throw std::runtime_error("first");
        });
    } catch (const std::runtime_error&) {
    }
    std::call_once(once, [&] { ++calls; });
    std::call_once(once, [&] { ++calls; });
    if (calls != 2)
        return 6;

    // a recursive mutex taken twice by its owner
    std::recursive_mutex r;
    {
        std::lock_guard<std::recursive_mutex> a(r);
        std::lock_guard<std::recursive_mutex> b(r);
    }
    if (!r.try_lock())
        return 7;
    r.unlock();

    // std::async on its own thread, its result and its exception
    auto value = std::async(std::launch::async, [] { return 42; });
    auto failure = std::async(std::launch::async, []() -> int { throw std::logic_error("async"); });
    if (value.get() != 42)
        return 8;
    try {
        failure.get();
        return 9;
    } catch (const std::logic_error&) {
    }
    return 0;
}

} // namespace

extern "C" __declspec(dllexport) int zl_runtime_parts() {
    try {
        return Parts();
    } catch (...) {
        return 99;
    }
}
