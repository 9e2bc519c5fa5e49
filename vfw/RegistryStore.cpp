/*
 * Keeps registry keys as nested maps, path to name to typed bytes. Opening a path yields a
 * MemoryKey that works directly on the stored map, so a write is visible at once to other handles
 * on that path.
 */
#include "RegistryStore.h"

#include <cstring>

namespace vfw {

namespace {

class MemoryKey final : public RegistryKey {
public:
    // Holds a reference into the registry's map: adding other paths leaves it valid, but the
    // registry must outlive it.
    explicit MemoryKey(MemoryRegistry::Key& k) : key_(k) {}
    bool ReadInt32(const char* name, int32_t& value) override {
        auto it = key_.find(name);
        if (it == key_.end() || it->second.bytes.size() != 4)
            return false;
        const uint8_t* b = it->second.bytes.data();
        // Little-endian: bytes 1, 2, 0, 0 read as 513.
        value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    void WriteDword(const char* name, int32_t value) override {
        const uint32_t v = uint32_t(value);
        key_[name] = {4, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
    }
    void DeleteValue(const char* name) override { key_.erase(name); }

private:
    MemoryRegistry::Key& key_;
};

} // namespace

std::unique_ptr<RegistryKey> MemoryRegistry::CreateKey(const char* path) {
    if (failOpen)
        return nullptr;
    // Indexing creates the path when it is missing, whereas reading looks it up with find and adds
    // nothing.
    return std::make_unique<MemoryKey>(keys[path]);
}

std::unique_ptr<RegistryKey> MemoryRegistry::OpenKeyForReading(const char* path) {
    auto it = keys.find(path);
    if (failOpen || it == keys.end())
        return nullptr;
    return std::make_unique<MemoryKey>(it->second);
}

void MemoryRegistry::SetRaw(const std::string& path, const std::string& name, uint32_t type,
                            std::vector<uint8_t> bytes) {
    keys[path][name] = {type, std::move(bytes)};
}

void MemoryRegistry::SetDword(const std::string& path, const std::string& name, int32_t v) {
    // Bypasses CreateKey, so it works even while failOpen is set.
    MemoryKey(keys[path]).WriteDword(name.c_str(), v);
}

} // namespace vfw
