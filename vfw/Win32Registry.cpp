// The current user's registry through the ANSI registry calls.
#include "RegistryStore.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace vfw {

namespace {

// Owns an open key and closes it on destruction.
class Win32Key final : public RegistryKey {
public:
    explicit Win32Key(HKEY k) : key_(k) {}
    ~Win32Key() override { RegCloseKey(key_); }
    bool ReadInt32(const char* name, int32_t& value) override {
        BYTE buffer[4] = {};
        // On input the buffer's capacity, on output the value's length. A longer value makes the
        // query fail, a shorter one is caught by the length test. The type is not compared, so
        // four bytes of REG_BINARY are read as well.
        DWORD size = sizeof buffer, type = 0;
        // a value of any other length leaves the field alone
        if (RegQueryValueExA(key_, name, nullptr, &type, buffer, &size) != ERROR_SUCCESS || size != 4)
            return false;
        // Least significant byte first: 01 02 00 00 reads as 513.
        value = int32_t(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 |
                        uint32_t(buffer[3]) << 24);
        return true;
    }
    void WriteDword(const char* name, int32_t value) override {
        // The bits are kept, so -1 is stored as 0xFFFFFFFF and ReadInt32 returns -1 again.
        const DWORD v = DWORD(value);
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    void DeleteValue(const char* name) override { RegDeleteValueA(key_, name); }

private:
    HKEY key_;
};

class Win32Store final : public RegistryStore {
public:
    // Opens the key or creates it if absent; null means failure.
    std::unique_ptr<RegistryKey> CreateKey(const char* path) override {
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<Win32Key>(k);
    }
    // Does not create a missing key but returns null. The handle has query access only, so writing
    // or deleting values needs a key from CreateKey.
    std::unique_ptr<RegistryKey> OpenKeyForReading(const char* path) override {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<Win32Key>(k);
    }
};

} // namespace

RegistryStore& Win32Registry() {
    static Win32Store store;
    return store;
}

} // namespace vfw
