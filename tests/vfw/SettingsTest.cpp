// Registry settings: loading over defaults, legacy fallbacks, clamps, saving.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "SettingsStore.h"

using namespace vfw;

namespace {

// Runs the settings load, save and clamp functions against a MemoryRegistry, which keeps keys and
// raw value bytes in memory, and compares whole records with expected ones. The two load tables
// seed raw values, load over a default record, flatten it to eleven integers and compare. The save
// test looks at which value names remain and loads them back. A fresh MemoryRegistry for each load
// case keeps the cases independent, and a placeholder in the tables stands in for thread counts
// that depend on the machine.
constexpr uint32_t FourCC(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
constexpr int32_t P = -999; // stands for the processor count

// One registry value to seed before a load. The type is the registry's own number: 4 is REG_DWORD,
// 3 REG_BINARY, 11 REG_QWORD and 1 REG_SZ. The bytes may have any length, so a case can store a
// value of the wrong size.
struct Raw {
    bool variantKey;
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
};
// Stores the low byte first, as the registry does for a REG_DWORD. Going through unsigned makes -1
// come out as FF FF FF FF.
Raw Dw(bool v, const char* name, int32_t x) {
    const uint32_t u = uint32_t(x);
    return {v, name, 4, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
}
constexpr bool G = false, V = true;

// Copies the record as raw memory, so it depends on EncodeState being eleven packed 32-bit
// integers, 44 bytes in all. A field added to the struct needs both numbers changed.
std::vector<int32_t> Fields(const EncodeState& s) {
    std::vector<int32_t> f(11);
    std::memcpy(f.data(), &s, 44);
    return f;
}
std::vector<int32_t> Fields(const GlobalCodecSettings& s) {
    std::vector<int32_t> f(11);
    std::memcpy(f.data(), &s, 44);
    return f;
}
// Swaps each -999 for the processor count, so {202, P, 1, ...} becomes {202, 8, 1, ...} on a
// machine with eight. It works on a copy and leaves the table as it is.
std::vector<int32_t> WithProcs(std::vector<int32_t> f) {
    for (auto& x : f)
        if (x == P)
            x = int32_t(ProcessorCount());
    return f;
}

struct VariantCase {
    const char* what;
    std::vector<Raw> values;
    EncodeState expected;
};

// The expected numbers follow the field order of EncodeState. In "legacy only" the NumThreads of 9
// is ignored, while AutoThreads is taken. In "variant only" the stored Version of 5 gives way to
// 202. A value of the wrong size counts as absent, so a one-byte CompMethod under the variant key
// leaves the legacy 2 in force.
TEST(VfwRegistry, VariantLoadTable) {
    //                                   ver nThr auto meth cm  in   il mat full intp res
    const VariantCase cases[] = {
        {"empty registry", {}, {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"legacy only",
         {Dw(G, "AutoThreads", 0), Dw(G, "CompMethod", 2), Dw(G, "InputColorSpace", 8), Dw(G, "Interlaced", 1),
          Dw(G, "ColorMatrix", 1), Dw(G, "FullRangeYUV", 1), Dw(G, "InterpolateDownscale", 0),
          Dw(G, "NumThreads", 9)},
         {202, P, 0, 2, 2, 8, 1, 1, 1, 0, 0}},
        {"variant only",
         {Dw(V, "NumEncodeThreads", 7), Dw(V, "AutoEncodeThreads", 0), Dw(V, "CompMethod", 3),
          Dw(V, "InputColorSpace", 1), Dw(V, "Interlaced", 1), Dw(V, "ColorMatrix", 1), Dw(V, "FullRangeYUV", 1),
          Dw(V, "InterpolateDownscale", 0), Dw(V, "Version", 5)},
         {202, 7, 0, 3, 2, 1, 1, 1, 1, 0, 0}},
        {"variant wins over legacy",
         {Dw(G, "CompMethod", 2), Dw(G, "Interlaced", 1), Dw(V, "CompMethod", 3)},
         {202, P, 1, 3, 2, -1, 1, 2, 0, 1, 0}},
        {"method 1 clamps", {Dw(V, "CompMethod", 1)}, {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"method 5 clamps", {Dw(V, "CompMethod", 5)}, {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"method -1 clamps", {Dw(G, "CompMethod", -1)}, {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"method 0 stays", {Dw(V, "CompMethod", 0)}, {202, P, 1, 0, 2, -1, 0, 2, 0, 1, 0}},
        {"matrix 0 and 3 clamp", {Dw(G, "ColorMatrix", 0), Dw(V, "ColorMatrix", 3)},
         {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"2-byte binary ignored", {{V, "CompMethod", 3, {3, 0}}}, {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"1-byte binary keeps legacy", {Dw(G, "CompMethod", 2), {V, "CompMethod", 3, {3}}},
         {202, P, 1, 2, 2, -1, 0, 2, 0, 1, 0}},
        {"8-byte value ignored", {{V, "NumEncodeThreads", 11, {3, 0, 0, 0, 0, 0, 0, 0}}},
         {202, P, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"4-byte binary taken", {{V, "NumEncodeThreads", 3, {5, 0, 0, 0}}}, {202, 5, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryRegistry reg;
        const std::string vkey = VariantKeyPath(FourCC("Z8Y2"));
        for (const Raw& r : c.values)
            reg.SetRaw(r.variantKey ? vkey : kSettingsKey, r.name, r.type, r.bytes);
        EncodeState s = DefaultEncodeState();
        s.CoderMode = 0; // a load always sets 2
        LoadVariantSettings(reg, FourCC("Z8Y2"), s);
        EXPECT_EQ(Fields(s), WithProcs(Fields(c.expected)));
        // Both keys exist even in the case that seeds nothing, so the load itself creates them.
        EXPECT_TRUE(reg.keys.count(kSettingsKey));
        EXPECT_TRUE(reg.keys.count(vkey));
    }
}

// A value is taken when it has four bytes, otherwise the default stays. Version is the exception:
// a stored 7 still loads as 101. The REG_SZ case covers a value with no bytes at all.
TEST(VfwRegistry, GlobalLoadTable) {
    struct Case {
        const char* what;
        std::vector<Raw> values;
        GlobalCodecSettings expected;
    } const cases[] = {
        {"empty registry", {}, {101, P, 1, 25, 9, 1, 1, 0, 5, 0, 0}},
        {"every value",
         {Dw(G, "Version", 7), Dw(G, "NumDecodeThreads", 3), Dw(G, "AutoDecodeThreads", 0),
          Dw(G, "DecompSettings_YUV400", 1), Dw(G, "DecompSettings_YUV420", 2), Dw(G, "DecompSettings_YUV422", 4),
          Dw(G, "DecompSettings_YUV444", 0), Dw(G, "SuggestRGB", 1), Dw(G, "NotificationSettings", 15),
          Dw(G, "EnableCodecLog", 1), Dw(G, "IgnoreClientConfig", 1)},
         {101, 3, 0, 1, 2, 4, 0, 1, 15, 1, 1}},
        {"wrong sizes keep defaults",
         {{G, "NumDecodeThreads", 3, {2, 0}}, {G, "DecompSettings_YUV420", 3, {1, 2, 3, 4, 5}},
          {G, "EnableCodecLog", 1, {}}},
         {101, P, 1, 25, 9, 1, 1, 0, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryRegistry reg;
        for (const Raw& r : c.values)
            reg.SetRaw(kSettingsKey, r.name, r.type, r.bytes);
        GlobalCodecSettings s = DefaultGlobalSettings();
        LoadGlobalSettings(reg, s);
        EXPECT_EQ(Fields(s), WithProcs(Fields(c.expected)));
    }
}

// Even when no key can be opened, both loads put in the processor count instead of leaving the
// thread count unset.
TEST(VfwRegistry, UnopenableRegistryGivesDefaults) {
    MemoryRegistry reg;
    reg.failOpen = true;
    GlobalCodecSettings g = DefaultGlobalSettings();
    LoadGlobalSettings(reg, g);
    EncodeState e = DefaultEncodeState();
    LoadVariantSettings(reg, FourCC("Z8RG"), e);
    EXPECT_EQ(g.NumDecodeThreads, int32_t(ProcessorCount()));
    EXPECT_EQ(e.NumEncodeThreads, int32_t(ProcessorCount()));
    SaveGlobalSettings(reg, g); // nothing to write to, nothing fails
    EXPECT_TRUE(reg.keys.empty());
}

// Checks the type and size of each value while collecting the names, so a comparison of names
// covers the stored format too.
std::set<std::string> Names(const MemoryRegistry::Key& k) {
    std::set<std::string> n;
    for (const auto& [name, v] : k) {
        EXPECT_EQ(v.type, 4u) << name;
        EXPECT_EQ(v.bytes.size(), 4u) << name;
        n.insert(name);
    }
    return n;
}

TEST(VfwRegistry, SaveWritesExactlyTheRecordAndDropsLegacy) {
    MemoryRegistry reg;
    for (const char* legacy : {"AdaptiveCoding", "NumThreads", "AutoThreads", "CompressMode", "EnableRGBA",
                               "CompMethod", "CoderType", "InputColorSpace", "Interlaced", "ColorMatrix",
                               "FullRangeYUV", "InterpolateDownscale"})
        reg.SetDword(kSettingsKey, legacy, 1);
    // Shares the key with the global record without being part of it, so it must survive the
    // global save, unlike the twelve legacy names seeded above.
    reg.SetDword(kSettingsKey, "EnableAdobeLog", 1);
    GlobalCodecSettings g = DefaultGlobalSettings();
    // Differs from the default of 5, so the round trip below cannot pass on defaults alone.
    g.NotificationSettings = 3;
    SaveGlobalSettings(reg, g);
    EXPECT_EQ(Names(reg.keys[kSettingsKey]),
              (std::set<std::string>{"Version", "NumDecodeThreads", "AutoDecodeThreads", "DecompSettings_YUV400",
                                     "DecompSettings_YUV420", "DecompSettings_YUV422", "DecompSettings_YUV444",
                                     "SuggestRGB", "NotificationSettings", "EnableCodecLog", "IgnoreClientConfig",
                                     "EnableAdobeLog"}));
    GlobalCodecSettings back = DefaultGlobalSettings();
    LoadGlobalSettings(reg, back);
    EXPECT_EQ(Fields(back), Fields(g));

    // Apart from the version and perhaps the thread count, these values differ from what a load
    // gives by default, so a field lost in saving shows up.
    EncodeState e{202, 6, 0, 3, 1, 16, 1, 1, 1, 0, 77};
    SaveVariantSettings(reg, FourCC("Z0Y2"), e);
    const std::string vkey = VariantKeyPath(FourCC("Z0Y2"));
    EXPECT_EQ(vkey, "Software\\Zephlane\\Z0Y2");
    EXPECT_EQ(Names(reg.keys[vkey]),
              (std::set<std::string>{"Version", "NumEncodeThreads", "AutoEncodeThreads", "CompMethod",
                                     "InputColorSpace", "Interlaced", "ColorMatrix", "FullRangeYUV",
                                     "InterpolateDownscale"}));
    EncodeState r = DefaultEncodeState();
    LoadVariantSettings(reg, FourCC("Z0Y2"), r);
    e.CoderMode = 2; // neither coder mode nor reserved are stored
    e.reserved = 0;
    EXPECT_EQ(Fields(r), Fields(e));
}

TEST(VfwRegistry, AdobeLogSwitch) {
    MemoryRegistry reg;
    EXPECT_FALSE(ReadAdobeLogEnabled(reg));
    EXPECT_TRUE(reg.keys.empty()); // reading does not create the key
    WriteAdobeLogEnabled(reg, false);
    EXPECT_FALSE(ReadAdobeLogEnabled(reg));
    WriteAdobeLogEnabled(reg, true);
    EXPECT_TRUE(ReadAdobeLogEnabled(reg));
    // Two bytes are too short, so the switch reads as off although the first byte is 1 and the
    // value it replaces was on.
    reg.SetRaw(kSettingsKey, "EnableAdobeLog", 3, {1, 0});
    EXPECT_FALSE(ReadAdobeLogEnabled(reg));
}

// A value out of range goes to the default, not to the nearest limit: method 1 becomes 4, matrix 0
// becomes 2, and coder mode 4 becomes 2 rather than 3. A row can test three fields at once because
// each is clamped on its own.
TEST(VfwRegistry, Clamps) {
    struct {
        int32_t method, matrix, coder, wantMethod, wantMatrix, wantCoder;
    } const cases[] = {{0, 1, 0, 0, 1, 0},   {1, 2, 3, 4, 2, 3},    {2, 0, 4, 2, 2, 2},
                       {3, 3, -1, 3, 2, 2},  {4, -1, 1, 4, 2, 1},   {5, 2, 2, 4, 2, 2},
                       {-1, 1, 2, 4, 1, 2}};
    for (const auto& c : cases) {
        EncodeState s = DefaultEncodeState();
        s.CompMethod = c.method;
        s.ColorMatrix = c.matrix;
        s.CoderMode = c.coder;
        ClampEncodeState(s);
        EXPECT_EQ(s.CompMethod, c.wantMethod) << c.method;
        EXPECT_EQ(s.ColorMatrix, c.wantMatrix) << c.matrix;
        EXPECT_EQ(s.CoderMode, c.wantCoder) << c.coder;
    }
}

} // namespace
