// Configure, ConfigureAdobe and ICM_CONFIGURE around a dialog host that
// plays the user.
#include <gtest/gtest.h>

#include <functional>

#include "ConfigureDialog.h"
#include "RegistrySettings.h"
#include "SessionLog.h"
#include "VfwCodecInstance.h"

using namespace vfw;

namespace {

// A callback left unset acts like a cancelled dialog, because the run method then returns false.
// The counters let a test tell whether a dialog or a warning came up at all.
struct FakeHost : DialogHost {
    std::function<bool(ConfigModel&)> config;
    std::function<bool(CompressionSettingsModel&)> compression;
    int warnings = 0, compressionRuns = 0;
    std::string program = "C:\\apps\\host.exe";
    bool RunConfig(ConfigModel& m, Lparam) override { return config ? config(m) : false; }
    bool RunCompression(CompressionSettingsModel& m, Lparam) override {
        ++compressionRuns;
        return compression ? compression(m) : false;
    }
    bool RunAdobe(Lparam) override { return false; }
    void WarnIgnoredSettings(Lparam) override { ++warnings; }
    std::string ProgramPath() override { return program; }
};

// Each file created here appends to the one text member through a pointer, so a test can still
// read what was logged after the codec has released its file.
struct Captured : LogEnvironment {
    struct File : LogFile {
        std::string* d;
        explicit File(std::string* x) : d(x) {}
        void Write(std::string_view t) override { d->append(t); }
    };
    std::string text;
    LocalTime Now() override { return {2024, 1, 2, 3, 4, 5}; }
    bool ProfileFolder(std::u16string& p) override {
        p.assign(1, u'P');
        return true;
    }
    void CreateFolder(const std::u16string&) override {}
    // Reports the name as unused, so the first name tried succeeds.
    std::unique_ptr<LogFile> CreateNew(const std::u16string&, bool* e) override {
        *e = false;
        return std::make_unique<File>(&text);
    }
    std::string ProgramPath() override { return "x"; }
};

// The hooks receive pointers to the fixture's own members. TearDown() resets them to null before
// those members are destroyed; an instance opened in a test body is a local and is gone by then.
class Configure : public ::testing::Test {
protected:
    void SetUp() override {
        UseSettingsRegistry(&reg);
        UseDialogHost(&host);
        UseSessionLogEnvironment(&log);
    }
    void TearDown() override {
        UseSettingsRegistry(nullptr);
        UseDialogHost(nullptr);
        UseSessionLogEnvironment(nullptr);
    }
    // The caller owns the result. Fields other than the type and handler stay zero.
    std::unique_ptr<VfwCodecInstance> Open(const char* f) {
        IcOpen open{};
        open.fccType = kFccVidc;
        open.fccHandler = MakeFourCC(f[0], f[1], f[2], f[3]);
        return std::unique_ptr<VfwCodecInstance>(OpenInstance(&open));
    }
    MemoryRegistry reg;
    FakeHost host;
    Captured log;
};

TEST_F(Configure, InstanceDialogOkAppliesAndLogs) {
    // Stored before Open(), so that the setting is in place when the instance is created.
    reg.SetDword(kSettingsKey, "EnableCodecLog", 1);
    auto in = Open("Z8Y0");
    host.compression = [](CompressionSettingsModel& m) {
        EXPECT_TRUE(m.OneInstance());
        EXPECT_EQ(m.Variants().size(), 1u);
        // A user's edit is played in three steps: Fill() gives the controls, one of them is
        // changed, and ReadBack() stores them in the model. List entry 0 is method 2, hence the
        // value 2 expected below.
        CompressionControls c = m.Fill();
        c.method.selected = 0;
        m.ReadBack(c);
        return true;
    };
    EXPECT_EQ(ConfigureInstance(*in, 0), kIcerrOk);
    EXPECT_EQ(in->variant.state.CompMethod, 2);
    // The accepted setting has to reach the running engine as well as the instance's stored
    // variant.
    EXPECT_EQ(in->engine.GetEncodeState().CompMethod, 2);
    EXPECT_NE(log.text.find("] Setting codec preferences (from client dialog):\n"), std::string::npos);
    EXPECT_EQ(host.warnings, 0);
    EXPECT_FALSE(reg.keys[VariantKeyPath(in->variant.fourcc)].count("CompMethod")); // nothing saved

    // The model is edited here too, to method 3, but the false result must discard that.
    // Cancelling still returns kIcerrOk, so the unchanged method 2 is the only sign.
    host.compression = [](CompressionSettingsModel& m) {
        CompressionControls c = m.Fill();
        c.method.selected = 1;
        m.ReadBack(c);
        return false; // cancelled
    };
    EXPECT_EQ(ConfigureInstance(*in, 0), kIcerrOk);
    EXPECT_EQ(in->variant.state.CompMethod, 2);
}

TEST_F(Configure, IgnoredClientConfigWarnsAndKeepsTheInstance) {
    reg.SetDword(kSettingsKey, "IgnoreClientConfig", 1);
    auto in = Open("Z8Y2");
    // A copy, since a reference would follow any change and the last comparison would hold
    // trivially.
    const EncodeState before = in->variant.state;
    host.compression = [](CompressionSettingsModel& m) {
        CompressionControls c = m.Fill();
        c.method.selected = 0;
        m.ReadBack(c);
        return true;
    };
    EXPECT_EQ(ConfigureInstance(*in, 0), kIcerrOk);
    EXPECT_EQ(host.warnings, 1);
    EXPECT_EQ(host.compressionRuns, 1); // the dialog follows the warning
    EXPECT_EQ(in->variant.state.CompMethod, before.CompMethod);
}

// Opening without an IcOpen yields the generic decoder, which is refused before the dialog host is
// asked.
TEST_F(Configure, GenericDecoderHasNoDialog) {
    auto in = std::unique_ptr<VfwCodecInstance>(OpenInstance(nullptr));
    EXPECT_EQ(ConfigureInstance(*in, 0), kIcerrUnsupported);
    EXPECT_EQ(host.compressionRuns, 0);
}

TEST_F(Configure, ExportSavesOnlyOnOk) {
    reg.SetDword(VariantKeyPath(MakeFourCC('Z', '8', 'R', 'A')), "CompMethod", 3);
    host.config = [](ConfigModel& m) {
        EXPECT_EQ(m.variants.size(), 18u);
        // The value stored under Z8RA shows up at index 2; the list holds 18 variants, the generic
        // decoder included.
        EXPECT_EQ(m.variants[2].state.CompMethod, 3); // loaded before the dialog
        m.settings.EnableCodecLog = 1;
        return false;
    };
    RunConfigure(0);
    // Looks through every key, so a value saved in the wrong place would be found too.
    for (auto& [key, values] : reg.keys)
        EXPECT_FALSE(values.count("EnableCodecLog")) << key;
    host.config = [](ConfigModel& m) {
        m.settings.EnableCodecLog = 1;
        // Index 5 is Z8Y2, whose key is read back at the end.
        m.variants[5].state.Interlaced = 1;
        return true;
    };
    RunConfigure(0);
    // One changed setting still writes the full set: 11 global values, and 9 for each variant.
    EXPECT_EQ(reg.keys[kSettingsKey].size(), 11u);
    int32_t v = 0;
    ASSERT_TRUE(reg.CreateKey(kSettingsKey)->ReadInt32("EnableCodecLog", v));
    EXPECT_EQ(v, 1);
    size_t variantKeys = 0;
    for (auto& [key, values] : reg.keys)
        if (key != kSettingsKey) {
            ++variantKeys;
            EXPECT_EQ(values.size(), 9u) << key;
        }
    EXPECT_EQ(variantKeys, 17u); // every variant but the generic decoder
    ASSERT_TRUE(reg.CreateKey(VariantKeyPath(MakeFourCC('Z', '8', 'Y', '2')).c_str())->ReadInt32("Interlaced", v));
    EXPECT_EQ(v, 1);
}

} // namespace
