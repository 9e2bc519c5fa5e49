// Records what a module's entry tells its descriptor callback. Include after
// the VLC declarations (VLC's or ours) that name the properties.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace zlvlctest {

// Plays the host side while a module's entry describes itself: Callback turns the property calls
// into lines of text, and ExpectedDescriptor holds the lines wanted for a generation.
// CheckDescriptor compares the two, then runs the entry again for each call index with failAt set
// to it. Set generation before the entry runs, because it decides how the open and close arguments
// are read.
struct Descriptor {
    int generation = 30;
    std::vector<std::string> calls;
    void* open = nullptr;
    void* close = nullptr;
    int failAt = -1; // answer non-zero to this call (0-based)
    int count = 0;
    int result = 0; // the entry's answer
    // A copy of the Descriptor has other addresses, so these identify targets only while the entry
    // runs on this object.
    int module = 0, config = 0; // their addresses stand for the objects

    static int Callback(void* opaque, void* target, int property, ...)
    {
        Descriptor* self = static_cast<Descriptor*>(opaque);
        va_list ap;
        va_start(ap, property);
        std::string c;
        void* moduleTarget = &self->module;
        void* configTarget = &self->config;
        // A null target gets no prefix, so the creating calls read "create" and "config 6", while
        // a call on the config item reads "config.value 4". A pointer the callback did not hand
        // out shows as "?." and fails the comparison.
        std::string on = target == nullptr ? "" : target == moduleTarget ? "module." : target == configTarget ? "config." : "?.";
        switch (property) {
        case VLC_MODULE_CREATE:
            *va_arg(ap, void**) = moduleTarget;
            c = "create";
            break;
        case VLC_CONFIG_CREATE: {
            int type = va_arg(ap, int);
            *va_arg(ap, void**) = configTarget;
            c = "config " + std::to_string(type);
            break;
        }
        case VLC_CONFIG_VALUE:
            c = "value " + std::to_string(va_arg(ap, int64_t));
            break;
        case VLC_MODULE_NAME:
            c = std::string("name ") + va_arg(ap, const char*);
            break;
        case VLC_MODULE_DESCRIPTION:
            c = std::string("description ") + va_arg(ap, const char*);
            break;
        case VLC_MODULE_SHORTNAME:
            c = std::string("shortname ") + va_arg(ap, const char*);
            break;
        case VLC_MODULE_CAPABILITY:
            c = std::string("capability ") + va_arg(ap, const char*);
            break;
        case VLC_MODULE_SCORE:
            c = "score " + std::to_string(va_arg(ap, int));
            break;
        case VLC_MODULE_CB_OPEN:
        case VLC_MODULE_CB_CLOSE: {
            bool isOpen = property == VLC_MODULE_CB_OPEN;
            c = isOpen ? "open" : "close";
            // From 30 on the symbol name comes before the function pointer and has to be read
            // first. Before 30 the pointer comes at once, and reading a name would consume it.
            if (self->generation >= 30)
                c += std::string(" ") + va_arg(ap, const char*);
            (isOpen ? self->open : self->close) = va_arg(ap, void*);
            break;
        }
        default:
            c = "property " + std::to_string(property);
        }
        va_end(ap);
        self->calls.push_back(on + c);
        // The call is recorded before it is refused, so failAt 3 leaves four lines if the entry
        // stops there. count starts at 0, so -1 matches no call.
        return self->count++ == self->failAt ? -1 : 0;
    }
};

inline std::vector<std::string> ExpectedDescriptor(int generation)
{
    std::vector<std::string> v = {
        "create",
        "module.name Zephlane",
        "module.description Zephlane video decoder",
        "module.shortname Zephlane video decoder",
        generation >= 30 ? "module.capability video decoder" : "module.capability decoder",
        "module.score 100",
        "config 6",
        "config.value 4",
        "config 7",
        "config.value 404",
    };
    v.push_back(generation >= 30 ? "module.open OpenDecoder" : "module.open");
    v.push_back(generation >= 30 ? "module.close CloseDecoder" : "module.close");
    return v;
}

// Every property in order; a refused module property fails the entry, a
// refused category item does not.
inline void CheckDescriptor(Descriptor (*describe)(int failAt), int generation)
{
    const std::vector<std::string> expected = ExpectedDescriptor(generation);
    Descriptor d = describe(-1);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.calls, expected);
    EXPECT_NE(d.open, nullptr);
    EXPECT_NE(d.close, nullptr);
    for (int i = 0; i < int(expected.size()); ++i) {
        SCOPED_TRACE(expected[size_t(i)]);
        Descriptor f = describe(i);
        // Refusing index 6, "config 6", must still give result 0 and all 12 calls; refusing index
        // 10, the open callback, must give -1 and 11 calls.
        bool configItem = expected[size_t(i)].rfind("config", 0) == 0;
        EXPECT_EQ(f.result, configItem ? 0 : -1);
        EXPECT_EQ(f.calls.size(), configItem ? expected.size() : size_t(i + 1));
    }
}

} // namespace zlvlctest
