#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "engine/ThreadPool.h"

using zl::ThreadPool;

namespace {

// Runs a loop of `count` indices and checks each ran once on a valid thread.
void CheckLoop(ThreadPool& pool, int32_t count) {
    std::vector<std::atomic<int>> hits(size_t(count > 0 ? count : 1));
    std::atomic<int> badThread{0};
    const int32_t threads = pool.GetThreadCount();
    pool.ParallelFor(count, [&](int32_t i, int32_t t) {
        hits[size_t(i)].fetch_add(1);
        if (t < 0 || t >= threads)
            badThread.fetch_add(1);
    });
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(hits[size_t(i)].load(), 1) << "index " << i;
    EXPECT_EQ(badThread.load(), 0);
}

} // namespace

TEST(ThreadPool, EveryIndexRunsOnceAtEveryThreadCount) {
    for (int32_t threads : {1, 2, 3, 64}) {
        ThreadPool pool;
        pool.SetThreadCount(threads);
        for (int32_t count : {0, 1, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, count " << count);
            CheckLoop(pool, count);
        }
        EXPECT_EQ(pool.WorkerCount(), threads - 1);
    }
}

TEST(ThreadPool, SingleThreadRunsOnCaller) {
    ThreadPool pool;
    pool.SetThreadCount(1);
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    std::vector<int32_t> order;
    pool.ParallelFor(5, [&](int32_t i, int32_t t) {
        order.push_back(i);
        elsewhere |= std::this_thread::get_id() != caller || t != 0;
    });
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(pool.WorkerCount(), 0);
}

TEST(ThreadPool, ThreadCountClamps) {
    ThreadPool pool;
    const int32_t cpus = ThreadPool::GetProcessorCount();
    const int32_t expect = cpus < 1 ? 1 : (cpus > 64 ? 64 : cpus);
    EXPECT_EQ(pool.GetThreadCount(), expect);
    pool.SetThreadCount(0);
    EXPECT_EQ(pool.GetThreadCount(), expect);
    pool.SetThreadCount(-5);
    EXPECT_EQ(pool.GetThreadCount(), expect);
    pool.SetThreadCount(100);
    EXPECT_EQ(pool.GetThreadCount(), 64);
}

TEST(ThreadPool, ChangingCountRestartsWorkers) {
    ThreadPool pool;
    pool.SetThreadCount(8);
    CheckLoop(pool, 100);
    EXPECT_EQ(pool.WorkerCount(), 7);
    pool.SetThreadCount(3);
    std::atomic<int> maxThread{0};
    pool.ParallelFor(200, [&](int32_t, int32_t t) {
        int m = maxThread.load();
        while (t > m && !maxThread.compare_exchange_weak(m, t)) {
        }
    });
    EXPECT_LT(maxThread.load(), 3);
    EXPECT_EQ(pool.WorkerCount(), 2);
}

TEST(ThreadPool, ManyLoopsAndPerThreadData) {
    ThreadPool pool;
    pool.SetThreadCount(4);
    std::vector<int64_t> perThread(4, 0);
    int64_t expected = 0;
    for (int loop = 0; loop < 300; ++loop) {
        pool.ParallelFor(17, [&](int32_t i, int32_t t) { perThread[size_t(t)] += i; });
        expected += 17 * 16 / 2;
    }
    int64_t sum = 0;
    for (int64_t v : perThread)
        sum += v;
    EXPECT_EQ(sum, expected);
}

TEST(ThreadPool, DestroyWithoutLoopAndAfterStart) {
    { ThreadPool idle; }
    ThreadPool started;
    started.SetThreadCount(5);
    started.EnsureWorkers();
    EXPECT_EQ(started.WorkerCount(), 4);
    started.StopWorkers();
    EXPECT_EQ(started.WorkerCount(), 0);
    CheckLoop(started, 10); // restarts lazily
}

// Workers that have gone to sleep all come back for a loop that needs every
// thread at once: each item waits until every thread has taken one.
TEST(ThreadPool, SleepingWorkersAllWake) {
    ThreadPool pool;
    pool.SetThreadCount(8);
    CheckLoop(pool, 8);
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the spin time
        std::atomic<int> arrived{0};
        std::atomic<int> timedOut{0};
        pool.ParallelFor(8, [&](int32_t, int32_t) {
            arrived.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (arrived.load() < 8) {
                if (std::chrono::steady_clock::now() > until) {
                    timedOut.fetch_add(1);
                    return;
                }
                std::this_thread::yield();
            }
        });
        EXPECT_EQ(timedOut.load(), 0) << "round " << round;
    }
}

// A prelude's tasks run once each, and no item goes on before all are done.
TEST(ThreadPool, PreludeRunsOnceBeforeEveryItem) {
    for (int32_t threads : {1, 4, 15}) {
        ThreadPool pool;
        pool.SetThreadCount(threads);
        for (int32_t tasks : {0, 1, 3, 40}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << tasks << " tasks");
            zl::threading::Prelude prelude(tasks);
            std::vector<std::atomic<int>> runs(size_t(std::max(tasks, 1)));
            std::atomic<int> early{0};
            pool.ParallelFor(64, [&](int32_t, int32_t) {
                prelude.Run([&](int32_t i) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    runs[size_t(i)].fetch_add(1);
                });
                for (int32_t i = 0; i < tasks; ++i)
                    if (runs[size_t(i)].load() != 1)
                        early.fetch_add(1);
            });
            for (int32_t i = 0; i < tasks; ++i)
                EXPECT_EQ(runs[size_t(i)].load(), 1) << "task " << i;
            EXPECT_EQ(early.load(), 0);
        }
    }
}

// Workers of one pool stop spinning when another pool's loop starts; loops
// alternating between two pools, and two pools run from two threads at once,
// still run every index once.
TEST(ThreadPool, TwoPoolsAlternateAndOverlap) {
    ThreadPool a, b;
    a.SetThreadCount(4);
    b.SetThreadCount(4);
    for (int loop = 0; loop < 200; ++loop) {
        CheckLoop(loop % 2 ? a : b, 9);
        if (HasFatalFailure())
            return;
    }
    std::atomic<int64_t> sum{0};
    auto run = [&sum](ThreadPool& pool) {
        for (int loop = 0; loop < 200; ++loop)
            pool.ParallelFor(13, [&](int32_t i, int32_t) { sum.fetch_add(i); });
    };
    std::thread other([&] { run(b); });
    run(a);
    other.join();
    EXPECT_EQ(sum.load(), int64_t(2) * 200 * (13 * 12 / 2));
}

// An index that throws (on the owner or on a worker, in an item or in a
// prelude task) ends the loop: ParallelFor waits for every thread, rethrows
// the first exception on the owner, and the next loop runs normally.
TEST(ThreadPool, ExceptionReachesOwnerAndPoolGoesOn) {
    for (int32_t threads : {1, 2, 8}) {
        ThreadPool pool;
        pool.SetThreadCount(threads);
        for (int32_t thrower = 0; thrower < threads; ++thrower) {
            for (bool inPrelude : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, thrower " << thrower << " prelude "
                                                << inPrelude);
                zl::threading::Prelude prelude(inPrelude ? 64 : 0);
                std::atomic<int> inside{0}, after{0};
                std::atomic<bool> thrown{false};
                bool caught = false;
                try {
                    pool.ParallelFor(400, [&](int32_t, int32_t t) {
                        inside.fetch_add(1);
                        prelude.Run([&](int32_t) {
                            // one thread throws once; the others wait on the prelude
                            if (t == thrower && !thrown.exchange(true))
                                throw std::bad_alloc();
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                        });
                        if (!inPrelude && t == thrower && !thrown.exchange(true))
                            throw std::bad_alloc();
                        std::this_thread::sleep_for(std::chrono::microseconds(20));
                        inside.fetch_sub(1);
                        after.fetch_add(1);
                    });
                } catch (const std::bad_alloc&) {
                    caught = true;
                } catch (...) {
                    ADD_FAILURE() << "the exception thrown is the one rethrown";
                }
                // a thrower that never ran an item (its loop ended first) throws nothing
                EXPECT_EQ(caught, thrown.load());
                const int left = inside.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                EXPECT_EQ(inside.load(), left) << "a thread was still in the loop";
                if (thrown) {
                    EXPECT_LT(after.load(), 400);
                }
                CheckLoop(pool, 100);
            }
        }
    }
}
