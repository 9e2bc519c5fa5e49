/*
 * Holds host suites, reports errors to the host, converts text and reads the log switch. A
 * SuiteHolder asks the basic suite for its suite at construction or on first use, and gives it
 * back once. The process-wide error slot is built on such a holder: once one is installed,
 * ReportErrorEvent converts its UTF-8 texts to UTF-16 and sends them through it, and without one
 * it does nothing. The conversions replace bad input instead of failing.
 */
#include "PremiereShared.h"

#include "PremiereLog.h"

#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

// Only the name pointer is kept, so the text must outlive the holder; a string literal does.
SuiteHolder::SuiteHolder(SPBasicSuite* basicSuite, const char* name, int32_t version, bool acquireNow)
    : basicSuite_(basicSuite), name_(name), version_(version) {
    if (acquireNow)
        Ask();
}

SuiteHolder::~SuiteHolder() { ReleaseSuite(); }

void SuiteHolder::Ask() {
    const void* suite = nullptr;
    // Stays -1 in the log when there is no basic suite to ask.
    int32_t r = -1;
    if (basicSuite_ && basicSuite_->AcquireSuite)
        r = basicSuite_->AcquireSuite(name_, version_, &suite);
    // On failure, whatever the host wrote to the pointer is dropped, so a non-null suite_ means a
    // successful acquire that still has to be released.
    if (r != 0)
        suite = nullptr;
    suite_ = suite;
    PrLog("Acquiring suite: r: %d, v: %d, n: '%s', ptr: %p", r, version_, name_, suite_);
}

const void* SuiteHolder::AcquireSuite() {
    // A refusal is not remembered: a later call asks the host again, so a suite that becomes
    // available afterwards is still found.
    if (!suite_)
        Ask();
    if (!suite_)
        throw std::runtime_error("Could not acquire suite: '" + std::string(name_) +
                                 "', ver: " + std::to_string(version_));
    return suite_;
}

void SuiteHolder::ReleaseSuite() {
    if (!suite_)
        return;
    int32_t r = -1;
    if (basicSuite_ && basicSuite_->ReleaseSuite)
        r = basicSuite_->ReleaseSuite(name_, version_);
    PrLog("Releasing suite: r: %d, v: %d, n: '%s'", r, version_, name_);
    // Cleared whatever the host answered, so a second call or the destructor does not release the
    // same acquisition twice.
    suite_ = nullptr;
}

// ---------------------------------------------------------------------------

namespace {

struct ErrorSuiteSlot {
    std::unique_ptr<SuiteHolder> holder;
    ~ErrorSuiteSlot() { holder.reset(); }
};

ErrorSuiteSlot& ErrorSlot() {
    static ErrorSuiteSlot slot;
    return slot;
}

} // namespace

void InstallErrorSuiteHolder(SPBasicSuite* basic) {
    // The new holder acquires before the earlier one releases, so a reinstall leaves no gap in
    // which the suite is not held. If the host refuses, the empty holder is installed all the same
    // and asks again at the next report.
    auto holder = std::make_unique<SuiteHolder>(basic, kPrSDKErrorSuite, kPrSDKErrorSuiteVersion, true);
    ErrorSlot().holder.reset();   // the earlier holder releases its suite
    ErrorSlot().holder = std::move(holder);
}

void RemoveErrorSuiteHolder() {
    // Moved out first, so the slot is already empty while the release and its log line run.
    std::unique_ptr<SuiteHolder> holder = std::move(ErrorSlot().holder);
    holder.reset();
}

// Tells that a holder is installed, not that it has obtained its suite.
bool HasErrorSuiteHolder() { return ErrorSlot().holder != nullptr; }

void ReportErrorEvent(const std::string& title, const std::string& text) {
    SuiteHolder* holder = ErrorSlot().holder.get();
    if (!holder)
        return;
    // called from the entry's handler: nothing may escape from here
    try {
        std::u16string wideTitle = Utf8ToWide(title);
        std::u16string wideText = Utf8ToWide(text);
        const auto* suite = holder->Get<PrSDKErrorSuite3>();
        suite->SetEventStringUnicode(kEventTypeError, wideTitle.data(), wideText.data());
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------
const char* SampleTypeName(int32_t sampleType) {
    switch (sampleType) {
    case kPrAudioSampleType_8BitInt: return "8 bit";
    case kPrAudioSampleType_16BitInt: return "16 bit";
    case kPrAudioSampleType_24BitInt: return "24 bit";
    case kPrAudioSampleType_32BitInt: return "32 bit";
    case kPrAudioSampleType_32BitFloat: return "32 bit float";
    default: return "Unknown sample type";
    }
}

// UTF-8 <-> UTF-16; malformed input becomes U+FFFD as with the system's
// conversion without flags.

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    if (text.empty())
        return out;
    out.reserve(text.size());
    // Read as unsigned, since the range tests below would fail for bytes from 0x80 up if char were
    // signed.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong
            // forms, and by F5 to FF, which lie beyond Unicode.
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        // Each continuation byte adds six bits: E2 82 AC starts with cp 0x2, then gives 0x82 and
        // finally 0x20AC, the euro sign.
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (cc & 0x3F);
        }
        // Well-formed bytes can still be invalid: E0 80 80 is an overlong zero, ED A0 80 a
        // surrogate, and F4 90 80 80 lies above U+10FFFF. Two-byte overlongs need no test here
        // because leads below C2 were refused.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out.push_back(u'\xFFFD');
            // Only the lead byte is skipped, so a valid character right after a broken sequence is
            // kept. ED A0 80 therefore yields three U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    if (text.empty())
        return out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i passes over the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | cp >> 6));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | cp >> 12));
            out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | cp >> 18));
            out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string WideToUtf8(const char16_t* text) { return WideToUtf8(std::u16string(text ? text : u"")); }

void CopyWideString(const char16_t* source, char16_t* destination, size_t capacity) {
    if (!destination || capacity == 0)
        return;
    // One unit is kept back for the terminator: "abcd" with capacity 3 becomes "ab" and a zero. A
    // null source gives an empty text.
    size_t i = 0;
    if (source)
        for (; i + 1 < capacity && source[i]; ++i)
            destination[i] = source[i];
    destination[i] = 0;
}

// ---------------------------------------------------------------------------

bool EnableAdobeLogFromValue(bool readOk, const uint8_t* data, size_t size) {
    if (!readOk || size > 4 || size == 0 || !data)
        return false;
    // Starts at zero because a shorter value fills only some of the bytes; the zero test then
    // works for any size from 1 to 4.
    uint32_t value = 0;
    std::memcpy(&value, data, size);
    return value != 0;
}

void LoadLogSettings() {
    uint8_t data[4] = {0, 0, 0, 0};
    size_t size = sizeof data;
    bool ok = false;
#if defined(_WIN32)
    struct RegistryKeyHolder {
        HKEY root = HKEY_CURRENT_USER;
        std::string subKey = "Software\\Zephlane";
        HKEY key = nullptr;
        ~RegistryKeyHolder() { RegCloseKey(key); }
    } holder;
    if (RegOpenKeyExA(holder.root, holder.subKey.c_str(), 0, KEY_QUERY_VALUE, &holder.key) != ERROR_SUCCESS)
        holder.key = nullptr;
    if (holder.key) {
        DWORD type = 0;
        DWORD bytes = sizeof data;
        ok = RegQueryValueExA(holder.key, "EnableAdobeLog", nullptr, &type, data, &bytes) == ERROR_SUCCESS;
        // The size the registry reports replaces the buffer size, so the rule below judges the
        // stored value's real length.
        size = bytes;
    }
#else
    // Linux builds (tests): the value comes from the environment, in decimal;
    // a number beyond 32 bits stands for a value longer than 4 bytes.
    if (const char* text = std::getenv("ZEPHLANE_ENABLE_ADOBE_LOG")) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(text, &end, 10);
        // When no digits were read, strtoull leaves end at text, and the setting counts as absent.
        if (end != text) {
            ok = true;
            if (v > 0xFFFFFFFFull) {
                size = 8;
            } else {
                uint32_t v32 = uint32_t(v);
                std::memcpy(data, &v32, 4);
            }
        }
    }
#endif
    // Only ever switches the log on; a missing or zero value leaves the present state alone.
    if (EnableAdobeLogFromValue(ok, data, size))
        SetPrLogEnabled(true);
}
