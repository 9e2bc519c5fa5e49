/*
 * Supplies repeatable pseudo-random test content and a buffer whose surroundings reveal stray
 * writes; a test lets code work inside the buffer and asks afterwards whether the bytes around it
 * changed.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zltest {

// Small deterministic generator (xorshift64*), the same on every platform.
class Rng {
public:
    // A zero state would stay zero through every shift and xor, so seed 0 becomes 1.
    explicit Rng(uint64_t seed = 0x9E3779B97F4A7C15ull) : s_(seed ? seed : 1) {}
    uint64_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    uint32_t Below(uint32_t n) { return n ? uint32_t(Next() % n) : 0; }
    uint8_t Byte() { return uint8_t(Next() >> 56); }
    void Fill(void* p, size_t n) {
        auto* b = static_cast<uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            b[i] = Byte();
    }

private:
    uint64_t s_;
};

// A buffer whose usable bytes start at a chosen offset from a 64-byte
// boundary, surrounded by canary bytes that Intact() checks.
class GuardedBuffer {
public:
    static constexpr uint8_t kCanary = 0xA5;
    static constexpr size_t kGuard = 64;

    GuardedBuffer(size_t size, size_t offset = 0) : size_(size), offset_(offset) {
        // Rounding up moves the start by at most 63 bytes, which the extra space covers. With size
        // 100 and offset 16, raw_ has 372 bytes, data_ begins at 143 at the latest, and 129 or
        // more canaries follow.
        raw_.assign(kGuard * 2 + offset + size + kGuard + 64, kCanary);
        uintptr_t base = reinterpret_cast<uintptr_t>(raw_.data()) + kGuard;
        base = (base + 63) & ~uintptr_t(63);
        data_ = reinterpret_cast<uint8_t*>(base) + offset;
    }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Checks the alignment and offset padding too, not just kGuard bytes per side.
    bool Intact() const {
        const uint8_t* begin = raw_.data();
        const uint8_t* end = raw_.data() + raw_.size();
        for (const uint8_t* p = begin; p < data_; ++p)
            if (*p != kCanary)
                return false;
        for (const uint8_t* p = data_ + size_; p < end; ++p)
            if (*p != kCanary)
                return false;
        return true;
    }

private:
    size_t size_, offset_;
    std::vector<uint8_t> raw_;
    uint8_t* data_ = nullptr;
};

} // namespace zltest
