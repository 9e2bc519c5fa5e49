#pragma once
// The registry as the settings code sees it: keys under the current user,
// read as 4-byte integers and written as REG_DWORD. A Win32 store serves the
// driver; an in-memory one serves the tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vfw {

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // True only when the value exists and holds exactly 4 bytes, whatever its type.
    virtual bool ReadInt32(const char* name, int32_t& value) = 0;
    virtual void WriteDword(const char* name, int32_t value) = 0;
    virtual void DeleteValue(const char* name) = 0;
};

class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // Opens the key below the current user's root, creating it when missing;
    // null when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> CreateKey(const char* path) = 0;
    // Opens an existing key for reading only; null when it does not exist.
    virtual std::unique_ptr<RegistryKey> OpenKeyForReading(const char* path) = 0;
};

// The current user's registry (Windows builds only).
RegistryStore& Win32Registry();

// A registry held in memory, for tests.
class MemoryRegistry final : public RegistryStore {
public:
    struct Value {
        uint32_t type = 4; // REG_DWORD
        std::vector<uint8_t> bytes;
    };
    using Key = std::map<std::string, Value>;

    std::unique_ptr<RegistryKey> CreateKey(const char* path) override;
    std::unique_ptr<RegistryKey> OpenKeyForReading(const char* path) override;

    void SetRaw(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> bytes);
    void SetDword(const std::string& path, const std::string& name, int32_t v);
    std::map<std::string, Key> keys;
    bool failOpen = false; // every open fails
};

} // namespace vfw
