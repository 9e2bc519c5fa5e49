/*
 * Stands in for the host application: it loads the plug-in library, hands it Entry as the single
 * way in, and answers its messages from objects kept in memory. Entry notes that the thread is
 * inside the host and passes the arguments to handle, which reads them by message number under
 * m_lock. Tests create and fill objects through the Host methods, turn on refusals to make chosen
 * messages fail, and read what happened from calls, logs and packets. Objects stay in the list
 * until the Host is destroyed, even at zero references, so late use gets an error code and
 * unbalanced can examine them.
 */
#include "FakeHost.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fakehost {

namespace {
// Entry is a plain function with no context argument, so it finds its Host here. Only one Host can
// be served at a time; a newer one takes the place of the older.
Host* g_host = nullptr;

bool SameKind(const uint8_t* kind, const resolve::Uuid& want)
{
    return kind && std::memcmp(kind, want.bytes, 16) == 0;
}

// Property collections and buffers carry properties; lists and callbacks do not.
bool HoldsProperties(const Object* o) { return o && (o->kind == Kind::Collection || o->kind == Kind::Buffer); }

// Bytes per element; 0 marks an unknown type, which SetProperty refuses.
size_t ElementSize(int32_t type)
{
    namespace T = resolve::PropType;
    switch (type) {
    case T::Int8: case T::UInt8: case T::Text: return 1;
    case T::Int16: case T::UInt16: return 2;
    case T::Int32: case T::UInt32: return 4;
    case T::Int64: case T::UInt64: case T::Double: return 8;
    default: return 0;
    }
}
}

// A depth and not a flag, so that returning from an inner call does not end an outer one.
thread_local int t_inHost = 0;
// A buffer must be unlocked on the thread that locked it, or the counts of both threads go wrong
// and SendPacket refuses.
thread_local int t_locked = 0; // buffers this thread holds locked
bool InHost() { return t_inHost > 0; }


Host::Host() { g_host = this; }

// Deletes the objects whatever their reference counts, so the plug-in must not use a handle
// afterwards. Later messages get -100 from Entry.
Host::~Host()
{
    for (Object* o : all)
        delete o;
#if defined(_WIN32)
    // the module stays loaded: the process holds the plug-in once
#else
    (void)m_module;
#endif
    g_host = nullptr;
}

// True only if the library loads, pluginInit exists and it returns 0. The code reaches initResult
// only when pluginInit was run; otherwise the caller's value stays.
bool Host::load(const std::string& path, uint32_t hostVersion, int32_t* initResult)
{
#if defined(_WIN32)
    m_module = LoadLibraryA(path.c_str());
#else
    // RTLD_NOW makes a missing dependency or symbol fail here and not at the first call.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!m_module)
        return false;
    using Init = int32_t (*)(const resolve::HostInfo*, resolve::PluginInfo*);
    auto init = reinterpret_cast<Init>(symbol("pluginInit"));
    if (!init)
        return false;
    // Lives only for this call, unlike m_info, so the plug-in has to copy what it needs from it
    // during pluginInit.
    resolve::HostInfo host{hostVersion, &Host::Entry};
    m_info = resolve::PluginInfo{0, nullptr};
    int32_t r = init(&host, &m_info);
    if (initResult)
        *initResult = r;
    m_dispatch = r == 0 ? m_info.dispatch : nullptr;
    return r == 0;
}

void* Host::symbol(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_module), name));
#else
    return dlsym(m_module, name);
#endif
}

Object* Host::make(Kind kind)
{
    std::lock_guard g(m_lock);
    all.push_back(new Object(kind));
    // Records the reference the test itself holds; release gives it back, and unbalanced counts it
    // as expected.
    all.back()->testRefs = 1;
    return all.back();
}

void Host::setRaw(Object* o, const std::string& key, int32_t type, int32_t count, std::vector<uint8_t> bytes)
{
    o->props[key] = Property{type, count, std::move(bytes)};
}

void Host::setInt32(Object* o, const std::string& key, std::vector<int32_t> values)
{
    // Property counts are in elements, not bytes: three values give 12 bytes and a count of 3.
    std::vector<uint8_t> b(values.size() * 4);
    std::memcpy(b.data(), values.data(), b.size());
    setRaw(o, key, resolve::PropType::Int32, int32_t(values.size()), std::move(b));
}

void Host::setUInt32(Object* o, const std::string& key, std::vector<uint32_t> values)
{
    std::vector<uint8_t> b(values.size() * 4);
    std::memcpy(b.data(), values.data(), b.size());
    setRaw(o, key, resolve::PropType::UInt32, int32_t(values.size()), std::move(b));
}

void Host::setDouble(Object* o, const std::string& key, double value)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &value, 8);
    setRaw(o, key, resolve::PropType::Double, 1, std::move(b));
}

void Host::setInt64(Object* o, const std::string& key, int64_t value)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &value, 8);
    setRaw(o, key, resolve::PropType::Int64, 1, std::move(b));
}

void Host::setUInt8(Object* o, const std::string& key, std::vector<uint8_t> values)
{
    // Read before the move, which leaves values empty.
    int32_t n = int32_t(values.size());
    setRaw(o, key, resolve::PropType::UInt8, n, std::move(values));
}

void Host::setText(Object* o, const std::string& key, const std::string& text)
{
    // The text is stored without a terminating zero; its length is the count.
    setRaw(o, key, resolve::PropType::Text, int32_t(text.size()), std::vector<uint8_t>(text.begin(), text.end()));
}

void Host::release(Object* o)
{
    std::lock_guard g(m_lock);
    o->testRefs--;
    if (--o->refs == 0)
        dropped(o);
}

// Runs when the last reference goes, with m_lock held by the caller. A list gives up its
// references to its items, which may drop them in turn. The object itself is not deleted.
void Host::dropped(Object* o)
{
    for (Object* item : o->items)
        if (--item->refs == 0)
            dropped(item);
    o->items.clear();
    if (o->kind == Kind::Buffer && !o->storage.empty()) {
        // The storage is kept for the next buffer the plug-in creates, so a steady stream of
        // packets reuses memory. The old bytes are still in it.
        m_pool.push_back(std::move(o->storage));
        o->storage.clear();
    }
}

void Host::fill(Object* o, const void* data, size_t size)
{
    // Storage only grows; size tells how much of it is valid.
    if (o->storage.size() < size)
        o->storage.resize(size);
    o->size = size;
    if (size)
        std::memcpy(o->storage.data(), data, size);
}

std::vector<std::string> Host::unbalanced(bool buffersOnly) const
{
    std::map<const Object*, int> held;
    for (const Object* o : all)
        for (const Object* item : o->items)
            held[item]++;
    std::vector<std::string> out;
    for (size_t i = 0; i < all.size(); ++i) {
        const Object* o = all[i];
        if (buffersOnly && o->kind != Kind::Buffer)
            continue;
        // The expected count is one for each place in a list plus the test's own. A buffer in one
        // list and held by the test should have 2; a count of 3 is reported as a leaked reference.
        int want = held[o] + o->testRefs;
        if (o->refs != want || o->locked)
            out.push_back("object " + std::to_string(i) + " refs " + std::to_string(o->refs) + " want " +
                          std::to_string(want) + (o->locked ? " locked" : ""));
    }
    return out;
}

int32_t Host::Entry(uint32_t message, ...)
{
    va_list args;
    va_start(args, message);
    ++t_inHost;
    // The list goes by pointer, so handle reads on from the same argument position.
    int32_t r = g_host ? g_host->handle(message, &args) : -100;
    --t_inHost;
    va_end(args);
    return r;
}

// Returns 0 on success and a different negative code for each kind of refusal. Each case must read
// its arguments in the order and types the plug-in passes them, since va_arg cannot check either.
// The lock is held for the whole message, onPacket included.
int32_t Host::handle(uint32_t message, va_list* args)
{
    namespace M = resolve::HostMsg;
    std::lock_guard g(m_lock);
    switch (message) {
    case M::Create: {
        const auto* kind = va_arg(*args, const uint8_t*);
        auto** out = va_arg(*args, void**);
        Kind k;
        if (SameKind(kind, resolve::kPropertyCollectionKind)) {
            if (refuseCreateCollection)
                return -20;
            k = Kind::Collection;
        } else if (SameKind(kind, resolve::kBufferKind)) {
            if (refuseCreateBuffer)
                return -20;
            k = Kind::Buffer;
        } else {
            return -21;
        }
        all.push_back(new Object(k));
        all.back()->byPlugin = true;
        if (k == Kind::Buffer && !m_pool.empty()) {
            all.back()->storage = std::move(m_pool.back());
            m_pool.pop_back();
        }
        *out = all.back();
        return 0;
    }
    case M::AddRef:
    case M::Release: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        auto* count = va_arg(*args, int32_t*);
        // An object at zero references is still in memory, so one release too many is answered
        // with an error.
        if (!o || o->refs <= 0)
            return -22;
        o->refs += message == M::AddRef ? 1 : -1;
        if (o->refs == 0)
            dropped(o);
        if (count)
            *count = o->refs;
        return 0;
    }
    case M::Log: {
        (void)va_arg(*args, int32_t);
        const char* text = va_arg(*args, const char*);
        logs.emplace_back(text ? text : "(null)");
        return 0;
    }
    case M::SetProperty: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        const char* key = va_arg(*args, const char*);
        int32_t type = va_arg(*args, int32_t);
        const auto* value = static_cast<const uint8_t*>(va_arg(*args, const void*));
        int32_t count = va_arg(*args, int32_t);
        // A null value is accepted only with a count of 0, which stores an empty property.
        if (!HoldsProperties(o) || !key || count < 0 || (!value && count > 0) || ElementSize(type) == 0)
            return -23;
        std::vector<uint8_t> bytes(value, value + ElementSize(type) * size_t(count));
        calls.push_back({true, o, key, type, count, bytes});
        o->props[key] = Property{type, count, std::move(bytes)};
        return 0;
    }
    // The value pointer leads into the stored property, not to a copy, and is good only until that
    // key is set again.
    case M::GetProperty: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        const char* key = va_arg(*args, const char*);
        auto* type = va_arg(*args, int32_t*);
        auto** value = va_arg(*args, const void**);
        auto* count = va_arg(*args, int32_t*);
        if (!HoldsProperties(o) || !key)
            return -23;
        auto it = o->props.find(key);
        // Failed lookups are recorded too, with type and count 0.
        calls.push_back({false, o, key, it == o->props.end() ? 0 : it->second.type,
                         it == o->props.end() ? 0 : it->second.count, {}});
        if (it == o->props.end())
            return -24;
        *type = it->second.type;
        *value = it->second.bytes.data();
        *count = it->second.count;
        return 0;
    }
    case M::ListAppend: {
        auto* list = static_cast<Object*>(va_arg(*args, void*));
        auto* item = static_cast<Object*>(va_arg(*args, void*));
        if (!list || !item || list->kind != Kind::List || refuseAppend)
            return -25;
        // The list takes a reference of its own; the caller still has to release the one it holds.
        item->refs++;
        list->items.push_back(item);
        return 0;
    }
    case M::BufferResize: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        size_t size = va_arg(*args, size_t);
        // Growing the storage could move it, so a locked buffer, whose address has been given out,
        // is refused.
        if (!o || o->kind != Kind::Buffer || refuseResize || o->locked)
            return -26;
        if (o->storage.size() < size)
            o->storage.resize(size);
        // Overwrites old contents, so a plug-in that relies on them after a resize reads 0xA5.
        if (!resizeKeepsBytes)
            std::fill(o->storage.begin(), o->storage.end(), uint8_t(0xA5));
        o->size = size;
        return 0;
    }
    case M::BufferLock: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        auto** data = va_arg(*args, uint8_t**);
        auto* size = va_arg(*args, size_t*);
        if (!o || o->kind != Kind::Buffer || o->locked)
            return -27;
        // Counts down to a single refusal: with 2, two locks succeed, the third fails and leaves
        // -1, and later ones succeed again.
        if (refuseLockAfter >= 0 && refuseLockAfter-- == 0)
            return -28;
        locks++;
        t_locked++;
        o->locked = true;
        *data = o->size == 0 ? nullptr : o->bytes();
        *size = o->size;
        // Reports a size too small by shortLock, once, and only for a buffer the plug-in created.
        if (o->byPlugin && shortLock > 0) {
            *size -= size_t(shortLock);
            shortLock = 0;
        }
        return 0;
    }
    case M::BufferUnlock: {
        auto* o = static_cast<Object*>(va_arg(*args, void*));
        if (!o || !o->locked)
            return -29;
        unlocks++;
        t_locked--;
        o->locked = false;
        return 0;
    }
    case M::SendPacket: {
        auto* callback = static_cast<Object*>(va_arg(*args, void*));
        auto* buffer = static_cast<Object*>(va_arg(*args, void*));
        // every buffer is unlocked before a packet goes out, the frame's too
        if (!callback || callback->kind != Kind::Callback || !buffer || buffer->refs <= 0 || t_locked != 0)
            return -30;
        // Without recording nothing is copied and packets stays as it was, but the callback still
        // runs.
        if (!recordPackets) {
            if (onPacket)
                onPacket(buffer);
            return sendResult;
        }
        // The bytes are copied because the buffer's storage may be reused once it is released.
        Packet p;
        p.data.assign(buffer->bytes(), buffer->bytes() + buffer->size);
        // A property that is missing or not Int64 leaves the field at its initial value.
        auto get = [&](const char* key, int64_t& v) {
            auto it = buffer->props.find(key);
            if (it != buffer->props.end() && it->second.type == resolve::PropType::Int64)
                std::memcpy(&v, it->second.bytes.data(), 8);
        };
        get("pts", p.pts);
        get("dts", p.dts);
        auto k = buffer->props.find("isKeyFrame");
        if (k != buffer->props.end() && k->second.type == resolve::PropType::UInt8)
            p.isKeyFrame = k->second.bytes[0];
        // Stored before onPacket runs, so the callback already finds this packet at the end of the
        // list.
        packets.push_back(std::move(p));
        if (onPacket)
            onPacket(buffer);
        return sendResult;
    }
    default:
        return -31;
    }
}

} // namespace fakehost
