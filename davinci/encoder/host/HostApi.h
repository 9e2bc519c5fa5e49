// Wrappers over the host's objects and the bases of the plug-in's own
// objects. Each wrapper holds one host object: it takes a reference when it
// wraps one, adopts the reference of an object it created, and releases it
// when destroyed.
#pragma once

#include "ResolveHost.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace resolve {

// The host entry kept by pluginInit; null before it.
void SetHostEntry(uint32_t version, EntryFunction entry);
EntryFunction HostEntry();

} // namespace resolve

// Formats as vsnprintf does into at most 4094 characters and sends the text
// to the host's log.
void HostLog(int32_t level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

namespace IOPlugin {

using resolve::HostObject;

class HostObjectRef {
public:
    HostObjectRef() = default;
    // Wraps an object of the caller, taking a reference on it.
    explicit HostObjectRef(HostObject object);
    HostObjectRef(const HostObjectRef&) = delete;
    HostObjectRef& operator=(const HostObjectRef&) = delete;
    HostObjectRef(HostObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    HostObjectRef& operator=(HostObjectRef&& other) noexcept;
    ~HostObjectRef() { reset(); }

    HostObject handle() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset();

protected:
    // Creates a host object of a kind; logs refusedText and is empty when
    // the host refuses.
    static HostObject create(const resolve::Uuid& kind, const char* refusedText);
    void adopt(HostObject object) { reset(); m_object = object; }
    HostObject m_object = nullptr;
};

class HostPropertyCollectionRef : public HostObjectRef {
public:
    using HostObjectRef::HostObjectRef;
    // Logs "Plugin Failed to create a property bag" when the host refuses.
    static HostPropertyCollectionRef Create();

    int32_t set(const char* key, int32_t type, const void* value, int32_t count) const;
    int32_t setText(const char* key, const char* text, int32_t count) const;
    int32_t setUInt32(const char* key, uint32_t value) const;
    int32_t setInt64(const char* key, int64_t value) const;
    int32_t setUInt8(const char* key, uint8_t value) const;
    int32_t get(const char* key, int32_t& type, const void*& value, int32_t& count) const;

    // Typed reads: true only when the get succeeds with the expected type
    // and count; the output is left alone otherwise. The 32-bit reads take
    // the signed and the unsigned type alike (their bits unchanged): the
    // host's own objects are not known to use one or the other.
    bool getInt32s(const char* key, int32_t* values, int32_t count) const;
    bool getInt32(const char* key, int32_t& value) const { return getInt32s(key, &value, 1); }
    bool getUInt32(const char* key, uint32_t& value) const;
    bool getInt64(const char* key, int64_t& value) const;
    bool getUInt8(const char* key, uint8_t& value) const;
    bool getText(const char* key, std::string& text) const;
    // Any type; the count is taken as the byte count.
    bool getBytes(const char* key, const void*& value, int32_t& count) const;
    // A frame rate as two 32-bit integers (numerator, denominator) or as one
    // double, which becomes n/1 or n*1000/1001 when it is that close to one,
    // else a fraction over 1000.
    bool getFrameRate(const char* key, int32_t& numerator, int32_t& denominator) const;
};

class HostListRef : public HostObjectRef {
public:
    using HostObjectRef::HostObjectRef;
    // 0 when appended; -1 when the host refuses or there is no list.
    int32_t append(const HostObjectRef& item) const;
};

class HostBufferRef : public HostPropertyCollectionRef {
public:
    using HostPropertyCollectionRef::HostPropertyCollectionRef;
    // Logs "Plugin Failed to create a buffer" when the host refuses.
    static HostBufferRef Create();

    int32_t resize(size_t size) const;
    int32_t lock(void*& data, size_t& size) const;
    int32_t unlock() const;
};

class HostCodecCallbackRef : public HostObjectRef {
public:
    using HostObjectRef::HostObjectRef;
    int32_t send(const HostBufferRef& packet) const;
};

// Base of every object handed to the host: an atomic reference count that
// starts at 1 and a message handler.
class IPluginObjRef {
public:
    virtual int32_t addRef();
    virtual int32_t release();
    // args: the message's own arguments (after the object).
    virtual int32_t handleMessage(uint32_t message, va_list* args) = 0;
    virtual ~IPluginObjRef() = default;

protected:
    IPluginObjRef() = default;
    IPluginObjRef(const IPluginObjRef&) = delete;
    IPluginObjRef& operator=(const IPluginObjRef&) = delete;

private:
    std::atomic<int32_t> m_refs{1};
};

class IPluginCodecRef : public IPluginObjRef {
public:
    int32_t handleMessage(uint32_t message, va_list* args) override;

protected:
    virtual int32_t init(const HostPropertyCollectionRef& properties) = 0;
    // job: a buffer object that carries the job's properties
    virtual int32_t open(const HostBufferRef& job) = 0;
    virtual int32_t encode(const HostBufferRef& frame) = 0;
    HostCodecCallbackRef m_callback;
};

class IPluginTrackWriter {
public:
    virtual int32_t writeSample(const HostBufferRef& buffer) = 0;

protected:
    ~IPluginTrackWriter() = default;
};

class IPluginContainerRef : public IPluginObjRef {
public:
    int32_t handleMessage(uint32_t message, va_list* args) override;

protected:
    virtual int32_t init(const HostPropertyCollectionRef& properties) = 0;
    virtual int32_t openOutput(const HostPropertyCollectionRef& properties) = 0;
    // On 0, track is the new track writer with one reference for the host.
    virtual int32_t addTrack(const HostPropertyCollectionRef& track, const HostPropertyCollectionRef& codec,
                             IPluginObjRef*& out) = 0;
    virtual int32_t finalize() = 0;
};

// A track holds its container with a reference for its whole life.
class IPluginTrackBase : public IPluginObjRef {
public:
    explicit IPluginTrackBase(IPluginObjRef* container) : m_container(container) { m_container->addRef(); }
    ~IPluginTrackBase() override { m_container->release(); }

protected:
    IPluginObjRef* m_container;
};

} // namespace IOPlugin
