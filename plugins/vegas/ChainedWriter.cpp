/*
 * Hands writes to one worker thread through a ring of three jobs, with one mutex guarding the
 * ring, the slot flags and the first error. start() appends a job and returns, run() writes jobs
 * from the head, and the wait calls sleep until the worker signals.
 */
#include "ChainedWriter.h"

#include <stdexcept>

namespace vegas {

// thread_ is the last member declared, so run() never sees a half-built object.
ChainedWriter::ChainedWriter(AviWriter& writer) : writer_(writer), thread_([this] { run(); }) {}

ChainedWriter::~ChainedWriter() {
    {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return count_ == 0; });
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ChainedWriter::start(int slot, uint64_t stream, const void* data, uint32_t size, uint32_t duration, bool key) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (pending_[size_t(slot)] || count_ == kSlots)
            throw std::logic_error("ChainedWriter: slot busy");
        queue_[size_t((head_ + count_) % kSlots)] = Job{stream, data, size, duration, key, slot};
        ++count_;
        pending_[size_t(slot)] = true;
    }
    // Worker and waiters share one condition variable, so waking a single thread could pick the
    // wrong one.
    changed_.notify_all();
}

void ChainedWriter::wait(int slot) {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [&] { return !pending_[size_t(slot)]; });
    if (error_)
        std::rethrow_exception(error_);
}

void ChainedWriter::waitAll() {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [this] { return count_ == 0; });
    if (error_)
        std::rethrow_exception(error_);
}

void ChainedWriter::run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        changed_.wait(g, [this] { return stop_ || count_ > 0; });
        if (count_ == 0)
            return;
        // The job stays counted until its write ends, so a zero count means written, not merely
        // taken.
        Job job = queue_[size_t(head_)];
        bool failed = error_ != nullptr;
        g.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                writer_.writeChunk(job.stream, job.data, job.size, job.duration, job.key);
            } catch (...) {
                error = std::current_exception();
            }
        }
        g.lock();
        if (error && !error_)
            error_ = error;
        head_ = (head_ + 1) % kSlots;
        --count_;
        pending_[size_t(job.slot)] = false;
        changed_.notify_all();
    }
}

} // namespace vegas
