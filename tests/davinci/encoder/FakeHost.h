// A stand-in for the Resolve host: loads the plug-in through pluginInit,
// implements the host messages on objects of its own, records every
// property call and log text, and can refuse any service on demand.
#pragma once

#include "host/ResolveHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fakehost {

enum class Kind { Collection, Buffer, List, Callback };

struct Property {
    int32_t type = 0;
    int32_t count = 0;
    std::vector<uint8_t> bytes;
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    Kind kind;
    int32_t refs = 1;
    bool byPlugin = false; // made by the plug-in's create message
    int32_t testRefs = 0;  // references the test holds
    std::map<std::string, Property> props;
    std::vector<uint8_t> storage; // buffer bytes; only grows, reused after release
    size_t size = 0;              // buffer size
    uint8_t* bytes() { return storage.data(); }
    bool locked = false;
    std::vector<Object*> items; // list entries, one reference each
};

struct PropertyCall {
    bool set;
    Object* object;
    std::string key;
    int32_t type;
    int32_t count;
    std::vector<uint8_t> value; // set only
};

struct Packet {
    std::vector<uint8_t> data;
    int64_t pts = -1, dts = -1;
    int isKeyFrame = -1;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the plug-in file and calls pluginInit with the given version.
    bool load(const std::string& path, uint32_t hostVersion, int32_t* initResult = nullptr);
    resolve::EntryFunction dispatch() const { return m_dispatch; }
    resolve::PluginInfo info() const { return m_info; }
    void* symbol(const char* name) const;

    // Objects of the test (one reference held by the test).
    Object* make(Kind kind);
    void setInt32(Object* o, const std::string& key, std::vector<int32_t> values);
    void setUInt32(Object* o, const std::string& key, std::vector<uint32_t> values);
    void setDouble(Object* o, const std::string& key, double value);
    void setInt64(Object* o, const std::string& key, int64_t value);
    void setUInt8(Object* o, const std::string& key, std::vector<uint8_t> values);
    void setText(Object* o, const std::string& key, const std::string& text);
    void setRaw(Object* o, const std::string& key, int32_t type, int32_t count, std::vector<uint8_t> bytes);
    void release(Object* o);
    // Buffer bytes of a test object.
    void fill(Object* o, const void* data, size_t size);

    // The entry function of the host, for the current host.
    static int32_t Entry(uint32_t message, ...);

    // Records.
    std::vector<PropertyCall> calls;
    std::vector<std::string> logs;
    std::vector<Packet> packets;
    bool recordPackets = true;
    std::vector<Object*> all;

    // Faults on demand.
    bool refuseCreateCollection = false;
    bool refuseCreateBuffer = false;
    bool refuseAppend = false;
    bool refuseResize = false;
    // Whether a resize keeps a buffer's bytes; by default it does not, so a
    // buffer written before its resize reaches the host spoiled.
    bool resizeKeepsBytes = false;
    int refuseLockAfter = -1; // lock calls before one is refused; -1 never
    int64_t shortLock = 0;    // bytes the next output lock reports too few
    int32_t sendResult = 0;
    // Receives each packet before the host lets go of it.
    std::function<void(Object* buffer)> onPacket;

    // Objects still referenced beyond what the host's lists and the test
    // hold: a leak or a missing release on the plug-in's side.
    std::vector<std::string> unbalanced(bool buffersOnly = false) const;
    int locks = 0, unlocks = 0;

private:
    int32_t handle(uint32_t message, va_list* args);
    void dropped(Object* o);
    std::vector<std::vector<uint8_t>> m_pool; // storage of released buffers
    std::recursive_mutex m_lock;
    void* m_module = nullptr;
    resolve::EntryFunction m_dispatch = nullptr;
    resolve::PluginInfo m_info{};
};

// True on a thread while the host handles one of the plug-in's messages.
bool InHost();

} // namespace fakehost
