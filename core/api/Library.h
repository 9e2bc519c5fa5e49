#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/Platform.h"
#include "engine/Engine.h"
#include "zephlane.h"

namespace zl {

// One open handle: its engine, frame context and stream header copy.
struct CodecHandle {
    explicit CodecHandle(int32_t i) : id(i), engine(true, true) {}
    int32_t id;
    platform::Lock lock;
    Zephlane engine;
    CompressInfo frameContext;
    uint32_t state = 0; // 0 idle, 1 compressing, 2 decompressing
    std::vector<uint8_t> streamHeader;
};

struct LibraryState {
    int32_t refCount = 1;
    int32_t lastId = 0;
    std::map<int32_t, std::unique_ptr<CodecHandle>> handles;
};

enum HandleState : uint32_t { HANDLE_IDLE = 0, HANDLE_COMPRESSING = 1, HANDLE_DECOMPRESSING = 2 };

// Finds the handle under the library lock, then runs op(handle) under the
// handle's own lock. Exceptions become ZEPHLANE_ERROR.
template <typename Op>
int32_t WithHandle(int32_t id, Op&& op);

platform::Lock& LibraryLock();
LibraryState*& LibraryPointer();

template <typename Op>
int32_t WithHandle(int32_t id, Op&& op) {
    CodecHandle* h = nullptr;
    {
        platform::LockGuard g(LibraryLock());
        LibraryState* lib = LibraryPointer();
        if (!lib)
            return ZEPHLANE_LIBRARY_NOT_INITIALIZED;
        auto it = lib->handles.find(id);
        if (it == lib->handles.end())
            return ZEPHLANE_INVALID_HANDLE;
        h = it->second.get();
    }
    platform::LockGuard g(h->lock);
    try {
        return op(*h);
    } catch (...) {
        return ZEPHLANE_ERROR;
    }
}

} // namespace zl
