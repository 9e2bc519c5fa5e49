#include "api/Library.h"

#include <new>

#include "engine/FormatTables.h"

namespace zl {

namespace {

// On Linux, destroys any library state still alive when the module unloads,
// joining the pool workers before their code goes away. Windows workers pin
// the module themselves, and at process exit they are gone already.
struct LibraryGlobals {
    platform::Lock lock;
    LibraryState* state = nullptr;
    ~LibraryGlobals() {
#if !defined(_WIN32)
        delete state;
        state = nullptr;
#endif
    }
};

LibraryGlobals& Globals() {
    static LibraryGlobals g;
    return g;
}

// created by static initialisation, before any export runs
[[maybe_unused]] LibraryGlobals& g_init = Globals();

} // namespace

platform::Lock& LibraryLock() { return Globals().lock; }
LibraryState*& LibraryPointer() { return Globals().state; }

} // namespace zl

using namespace zl;

extern "C" {

ZL_API int32_t ZL_CALL zephlane_library_init(void) {
    try {
        platform::LockGuard g(LibraryLock());
        if (LibraryPointer())
            ++LibraryPointer()->refCount;
        else
            LibraryPointer() = new LibraryState();
        return ZEPHLANE_OK;
    } catch (...) {
        return ZEPHLANE_ERROR;
    }
}

ZL_API int32_t ZL_CALL zephlane_library_ref_count(void) {
    platform::LockGuard g(LibraryLock());
    return LibraryPointer() ? LibraryPointer()->refCount : 0;
}

ZL_API void ZL_CALL zephlane_library_close(void) {
    try {
        platform::LockGuard g(LibraryLock());
        LibraryState* lib = LibraryPointer();
        if (!lib)
            return;
        if (--lib->refCount == 0) {
            // map order is ascending id order
            for (auto& [id, h] : lib->handles)
                h.reset();
            lib->handles.clear();
            delete lib;
            LibraryPointer() = nullptr;
        }
    } catch (...) {
    }
}

ZL_API int32_t ZL_CALL zephlane_open(int32_t* handle) {
    if (!handle)
        return ZEPHLANE_INVALID_ARGUMENT;
    *handle = 0;
    try {
        platform::LockGuard g(LibraryLock());
        LibraryState* lib = LibraryPointer();
        if (!lib)
            return ZEPHLANE_LIBRARY_NOT_INITIALIZED;
        int32_t id = lib->lastId + 1;
        auto h = std::make_unique<CodecHandle>(id);
        lib->handles.emplace(id, std::move(h));
        lib->lastId = id;
        *handle = id;
        return ZEPHLANE_OK;
    } catch (...) {
        // no memory for the handle: nothing was added, the id is not used
        *handle = 0;
        return ZEPHLANE_ERROR;
    }
}

ZL_API int32_t ZL_CALL zephlane_close(int32_t handle) {
    try {
        platform::LockGuard g(LibraryLock());
        LibraryState* lib = LibraryPointer();
        if (!lib)
            return ZEPHLANE_LIBRARY_NOT_INITIALIZED;
        auto it = lib->handles.find(handle);
        if (it == lib->handles.end())
            return ZEPHLANE_INVALID_HANDLE;
        lib->handles.erase(it);
        return ZEPHLANE_OK;
    } catch (...) {
        return ZEPHLANE_ERROR;
    }
}

ZL_API const char* ZL_CALL zephlane_get_string(int32_t category, int32_t value) {
    switch (category) {
    case ZEPHLANE_STRING_FORMAT:
        return FormatName(value);
    case ZEPHLANE_STRING_RESULT:
        return ResultName(value);
    case ZEPHLANE_STRING_COLOR_SPACE:
        return ColorSpaceName(value);
    case ZEPHLANE_STRING_PARAM:
        return ParamName(value);
    default:
        return "";
    }
}

ZL_API ZephlaneFrameType ZL_CALL ZephlaneFrameTypeAny(void) {
    ZephlaneFrameType t;
    t.width = 0;
    t.height = 0;
    t.format = ZEPHLANE_FORMAT_ANY;
    return t;
}

} // extern "C"
