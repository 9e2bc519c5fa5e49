// Rules of the settings dialogs, without windows.
#include <gtest/gtest.h>

#include "DialogModels.h"

using namespace vfw;

namespace {

// Passed to the models as the processor count. It differs from the thread counts the tests set by
// hand, so a count of 6 can only come from auto-detection.
constexpr int32_t kProcs = 6;

std::vector<std::string> Texts(const ComboState& c) {
    std::vector<std::string> t;
    for (const auto& i : c.items)
        t.push_back(i.text);
    return t;
}

// Starts from the default encode state, so each test changes just the fields it is about.
DialogVariant Variant(int32_t id, const char* name) {
    DialogVariant v;
    v.id = id;
    v.longName = name;
    v.state = DefaultEncodeState();
    return v;
}

// The compression model drops the generic decoder, which shifts the positions: model index 0 is id
// 101, 1 is 105, 2 is 108 and 3 is 115.
std::vector<DialogVariant> SomeVariants() {
    return {Variant(0, "Zephlane Decoder (Generic)"), Variant(101, "Zephlane - RGB"),
            Variant(105, "Zephlane - YUV 4:2:0"), Variant(108, "Zephlane 10-bit YUV 4:2:2"),
            Variant(115, "Zephlane 10-bit YUV 4:0:0 (Greyscale)")};
}

TEST(VfwDialogModel, CompressionFillPerVariant) {
    // colour tells whether the variant offers the matrix and full range controls, interp whether
    // it offers downscale interpolation. The format list differs per variant, but "All supported"
    // comes first in each.
    struct Case {
        int index;
        std::vector<std::string> formats;
        bool colour, interp;
    } const cases[] = {
        {0, {"All supported", "RGB - (RGB32,RGB24)"}, false, false},
        {1,
         {"All supported", "RGB - (RGB32,RGB24)", "YUV 4:4:4 - (YV24,I444,v408,v308)",
          "YUV 4:2:2 - (YUY2,YUYV,UYVY,2vuy,HDYC)", "YUV 4:2:0 - (YV12,I420,IYUV)"},
         true, true},
        {2, {"All supported", "YUV 10-bit 4:2:2 - (v210,P210,I2AL,Y3[10][10])"}, true, false},
        // 4:4:4 before 4:2:2, and category 115 has no text
        {3,
         {"All supported", "YUV 10-bit 4:4:4 - (v410,I4AL,Y3[0][10])",
          "YUV 10-bit 4:2:2 - (v210,P210,I2AL,Y3[10][10])"},
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<DialogVariant> vs = SomeVariants();
        // Switches the options on in all variants. Where a variant lacks an option, its box must
        // then show unchecked in spite of the stored 1, which default values alone might not
        // prove.
        for (auto& v : vs) {
            v.state.FullRangeYUV = 1;
            v.state.InterpolateDownscale = 1;
            v.state.ColorMatrix = 1;
        }
        CompressionSettingsModel m(vs, false, "C:\\x.exe", kProcs);
        ASSERT_EQ(m.Variants().size(), 4u); // the generic decoder is dropped
        CompressionControls ctl = m.Fill();
        // Index 0 is what Fill() shows at first. The others go through SelectVariant(), which also
        // takes the controls of the variant being left.
        if (c.index)
            ctl = m.SelectVariant(ctl, c.index);
        EXPECT_EQ(Texts(ctl.formats), c.formats);
        // The data value -1 stands for no restriction on the input format, and is what gets stored
        // when this entry is selected.
        EXPECT_EQ(ctl.formats.items[0].data, -1);
        EXPECT_EQ(ctl.formats.selected, 0);
        EXPECT_EQ(ctl.colorSpace.enabled, c.colour);
        EXPECT_EQ(ctl.colorLabelEnabled, c.colour);
        EXPECT_EQ(ctl.colorSpace.items.size(), c.colour ? 2u : 0u);
        // Matrix 1 is list entry 0. Without colour options the list is empty and -1 means no
        // selection.
        EXPECT_EQ(ctl.colorSpace.selected, c.colour ? 0 : -1);
        EXPECT_EQ(ctl.fullRange.checked, c.colour);
        EXPECT_EQ(ctl.fullRange.enabled, c.colour);
        EXPECT_EQ(ctl.interpolate.checked, c.interp);
        EXPECT_EQ(ctl.interpolate.enabled, c.interp);
        EXPECT_TRUE(ctl.interlaced.enabled);
        EXPECT_EQ(Texts(ctl.method), (std::vector<std::string>{"Gradient (faster decode)",
                                                                "Median (fast encode - good compression)",
                                                                "Dynamic (max. compression)"}));
        // The default method 4 is entry 2; entries 0 to 2 stand for methods 2 to 4.
        EXPECT_EQ(ctl.method.selected, 2);
        EXPECT_EQ(ctl.variants.selected, c.index);
        EXPECT_TRUE(ctl.variants.enabled);
        EXPECT_EQ(ctl.variants.items.size(), 4u);
    }
}

TEST(VfwDialogModel, CompressionSelectionsAndReadBack) {
    // Each row gives stored values, the selections they lead to, and the values after an unchanged
    // read back. For example, mask 8 | 16 matches entry 3 (4:2:2) before entry 4 (4:2:0), so 3 is
    // selected and only 8 is stored again. Method 0 shows entry 2 and returns as 4; matrix 7
    // matches nothing, leaves -1 selected and returns as 2.
    struct Case {
        const char* what;
        int32_t inputColorSpace, method, matrix;
        int wantFormat, wantMethod, wantMatrix;
        int32_t backInput, backMethod, backMatrix;
    } const cases[] = {
        {"4:2:2 category", 8, 3, 1, 3, 1, 0, 8, 3, 1},
        {"mask 0 shows all", 0, 2, 2, 0, 0, 1, -1, 2, 2},
        {"shared bit picks the first", 8 | 16, 4, 2, 3, 2, 1, 8, 4, 2},
        {"method 0 shows Dynamic", -1, 0, 2, 0, 2, 1, -1, 4, 2},
        {"unmatched matrix: no selection", -1, 4, 7, 0, 2, -1, -1, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DialogVariant> vs = {Variant(105, "Zephlane - YUV 4:2:0")};
        vs[0].state.InputColorSpace = c.inputColorSpace;
        vs[0].state.CompMethod = c.method;
        vs[0].state.ColorMatrix = c.matrix;
        // The second argument marks a dialog for a single instance, which disables the variant
        // list.
        CompressionSettingsModel m(vs, true, "", kProcs);
        const CompressionControls ctl = m.Fill();
        EXPECT_FALSE(ctl.variants.enabled);
        EXPECT_EQ(ctl.formats.selected, c.wantFormat);
        EXPECT_EQ(ctl.method.selected, c.wantMethod);
        EXPECT_EQ(ctl.colorSpace.selected, c.wantMatrix);
        // Nothing was edited in between, so any difference from the stored values comes from the
        // mapping itself.
        m.ReadBack(ctl);
        EXPECT_EQ(m.SelectedVariant().state.InputColorSpace, c.backInput);
        EXPECT_EQ(m.SelectedVariant().state.CompMethod, c.backMethod);
        EXPECT_EQ(m.SelectedVariant().state.ColorMatrix, c.backMatrix);
    }
}

TEST(VfwDialogModel, CompressionReadBackWithoutSelectionsAndFlags) {
    std::vector<DialogVariant> vs = {Variant(101, "Zephlane - RGB")};
    // The RGB variant has neither colour nor interpolation options, so these three values must
    // survive a read back even though the boxes are cleared below.
    vs[0].state.FullRangeYUV = 1;
    vs[0].state.ColorMatrix = 1;
    vs[0].state.InterpolateDownscale = 1;
    CompressionSettingsModel m(vs, false, "", kProcs);
    CompressionControls ctl = m.Fill();
    // A list without a selection has its own result: the format becomes -1, the same as "All
    // supported", and the method becomes 4.
    ctl.formats.selected = -1;
    ctl.method.selected = -1;
    ctl.fullRange.checked = false;
    ctl.interpolate.checked = false;
    ctl.interlaced.checked = true;
    ctl.threads.autoDetect.checked = false;
    // This count is above 2147483647, the largest int32_t, so the check below compares it after a
    // cast to uint32_t.
    ctl.threads.count = 4000000000u; // read as unsigned
    m.ReadBack(ctl);
    const EncodeState& s = m.SelectedVariant().state;
    EXPECT_EQ(s.InputColorSpace, -1);
    EXPECT_EQ(s.CompMethod, 4);     // -1 clamps
    EXPECT_EQ(s.ColorMatrix, 1);    // untouched without colour options
    EXPECT_EQ(s.FullRangeYUV, 1);
    EXPECT_EQ(s.InterpolateDownscale, 1);
    EXPECT_EQ(s.Interlaced, 1);
    EXPECT_EQ(s.AutoEncodeThreads, 0);
    EXPECT_EQ(uint32_t(s.NumEncodeThreads), 4000000000u);
}

// Ticking the box alone changes nothing else; AutoDetectClicked() has to run afterwards to apply
// the rule to the edit field.
TEST(VfwDialogModel, AutoDetectRule) {
    std::vector<DialogVariant> vs = {Variant(104, "Zephlane - YUV 4:2:2")};
    vs[0].state.NumEncodeThreads = 3;
    vs[0].state.AutoEncodeThreads = 0;
    CompressionSettingsModel m(vs, false, "", kProcs);
    CompressionControls ctl = m.Fill();
    EXPECT_TRUE(ctl.threads.editEnabled);
    EXPECT_EQ(ctl.threads.count, 3u);
    ctl.threads.autoDetect.checked = true;
    m.AutoDetectClicked(ctl);
    EXPECT_FALSE(ctl.threads.editEnabled);
    // The typed 3 is replaced by the processor count as soon as the box is ticked.
    EXPECT_EQ(ctl.threads.count, uint32_t(kProcs));
    ctl.threads.autoDetect.checked = false;
    m.AutoDetectClicked(ctl);
    EXPECT_TRUE(ctl.threads.editEnabled);
    // Clearing the box unlocks the field but does not bring the 3 back; the detected count stays
    // as the starting point for editing.
    EXPECT_EQ(ctl.threads.count, uint32_t(kProcs));
}

TEST(VfwDialogModel, SwitchingVariantsKeepsEdits) {
    CompressionSettingsModel m(SomeVariants(), false, "", kProcs);
    CompressionControls ctl = m.Fill();            // RGB
    ctl.method.selected = 0;                        // Gradient
    ctl.interlaced.checked = true;
    // SelectVariant() first reads the controls back into the variant being left, then returns
    // controls filled from the new one. The result has to replace ctl, or the next switch would
    // store the old variant's controls under the new one.
    ctl = m.SelectVariant(ctl, 1);                  // YUV 4:2:0
    // Still the default method: the Gradient choice belongs to the RGB variant only.
    EXPECT_EQ(ctl.method.selected, 2);
    // Entry 4 carries mask 16, the value expected in the stored state below.
    ctl.formats.selected = 4;                       // 4:2:0 input only
    ctl.colorSpace.selected = 0;
    ctl = m.SelectVariant(ctl, 0);
    EXPECT_EQ(ctl.method.selected, 0);
    EXPECT_TRUE(ctl.interlaced.checked);
    // Both edits are in the model although ReadBack() was never called directly.
    EXPECT_EQ(m.Variants()[0].state.CompMethod, 2);
    EXPECT_EQ(m.Variants()[1].state.InputColorSpace, 16);
    EXPECT_EQ(m.Variants()[1].state.ColorMatrix, 1);
    ctl = m.SelectVariant(ctl, 1);
    // The trip back maps mask 16 to entry 4 again.
    EXPECT_EQ(ctl.formats.selected, 4);
    EXPECT_EQ(m.Selected(), 1);
}

TEST(VfwDialogModel, SaveOnOkDetectionAndTitle) {
    // The rows fit a rule that needs both words of the first path, in either letter case. A path
    // with just one of them, or an empty path, gives false.
    struct {
        const char* path;
        bool save;
    } const cases[] = {{"C:\\Program Files (x86)\\MSI Afterburner\\MSIAfterburner.exe", true},
                       {"C:\\tools\\msi\\AFTERBURNER.EXE", true},
                       {"C:\\tools\\afterburner.exe", false},
                       {"C:\\msi\\recorder.exe", false},
                       {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CompressionSettingsModel({}, false, c.path, 1).SaveOnOk(), c.save) << c.path;
    // The title joins the variant's long name, the given suffix and a fixed ending.
    CompressionSettingsModel m({Variant(104, "Zephlane - YUV 4:2:2")}, true, "", 1);
    EXPECT_EQ(m.Title("(64 bit)"), "Zephlane - YUV 4:2:2 (64 bit) compression settings");
}

TEST(VfwDialogModel, ConfigEnablingAndNotificationBits) {
    GlobalCodecSettings s = DefaultGlobalSettings();
    // Sets all eight bits, though only the lowest four have boxes, to show what a read back does
    // with the rest.
    s.NotificationSettings = 0xFF;
    ConfigModel m(s, {});
    ConfigControls c = m.Fill();
    EXPECT_TRUE(c.compressBalloon.enabled && c.compressBalloon.checked);
    c.compressTray.checked = false;
    // Without a tray icon there can be no balloon, so the handler unticks and disables that box
    // and clears its bit in the settings at once, before any ReadBack(). The decompression pair is
    // not affected.
    m.TrayClicked(c);
    EXPECT_FALSE(c.compressBalloon.checked);
    EXPECT_FALSE(c.compressBalloon.enabled);
    EXPECT_TRUE(c.decompressBalloon.enabled);
    EXPECT_EQ(m.settings.NotificationSettings & kNotifyCompressBalloon, 0);
    c.enableLog.checked = true;
    c.ignoreClient.checked = true;
    m.ReadBack(c);
    // Both compression bits are gone and both decompression bits remain, so 0xFF becomes 12.
    EXPECT_EQ(m.settings.NotificationSettings, 4 | 8); // other bits cleared
    EXPECT_EQ(m.settings.EnableCodecLog, 1);
    EXPECT_EQ(m.settings.IgnoreClientConfig, 1);

    // A stored balloon bit without its icon bit is displayed as it is: ticked, but disabled.
    // Fill() does not correct the combination.
    m.settings.NotificationSettings = 2; // balloon without icon
    c = m.Fill();
    EXPECT_TRUE(c.compressBalloon.checked);
    EXPECT_FALSE(c.compressBalloon.enabled);
}

TEST(VfwDialogModel, DecodeGridMasks) {
    GlobalCodecSettings s = DefaultGlobalSettings();
    // Every bit is set, including those without a box, so that the read back shows which bits the
    // grid covers.
    s.DecompSettings_YUV400 = 0xFF;
    s.DecompSettings_YUV420 = 0xFF;
    s.DecompSettings_YUV422 = 0xFF;
    s.DecompSettings_YUV444 = 0xFF;
    s.SuggestRGB = 1;
    DecompressionSettingsModel m(s, kProcs);
    DecompressionControls c = m.Fill();
    // The ten boxes are 4 for 4:0:0, 3 for 4:2:0, 2 for 4:2:2 and 1 for 4:4:4. Each format can go
    // to RGB (1) and to formats with more colour detail: 4 for 4:4:4, 8 for 4:2:2, 16 for 4:2:0.
    EXPECT_EQ(c.grid, std::vector<bool>(10, true));
    m.ReadBack(c); // only the bits that have boxes remain
    EXPECT_EQ(m.settings.DecompSettings_YUV400, 1 | 4 | 8 | 16);
    EXPECT_EQ(m.settings.DecompSettings_YUV420, 1 | 4 | 8);
    EXPECT_EQ(m.settings.DecompSettings_YUV422, 1 | 4);
    EXPECT_EQ(m.settings.DecompSettings_YUV444, 1);
    EXPECT_EQ(m.settings.AutoDecodeThreads, 1);
    // With auto-detection on, the processor count is what gets stored.
    EXPECT_EQ(m.settings.NumDecodeThreads, kProcs);

    // Changes the controls only; the model follows with the ReadBack() below. The thread fields
    // are then set by hand to cover the manual case.
    DecompressionSettingsModel::SetDefaults(c);
    c.threads.autoDetect.checked = false;
    c.threads.count = 2;
    m.ReadBack(c);
    // 25 is 1 + 8 + 16, so the 4:4:4 target is off by default; for 4:2:0 the same choice gives 1 +
    // 8 = 9.
    EXPECT_EQ(m.settings.DecompSettings_YUV400, 25);
    EXPECT_EQ(m.settings.DecompSettings_YUV420, 9);
    EXPECT_EQ(m.settings.DecompSettings_YUV422, 1);
    EXPECT_EQ(m.settings.DecompSettings_YUV444, 1);
    EXPECT_EQ(m.settings.SuggestRGB, 0);
    EXPECT_EQ(m.settings.NumDecodeThreads, 2);
    EXPECT_EQ(m.settings.AutoDecodeThreads, 0);
    // the defaults' masks fill back into the same boxes
    const GlobalCodecSettings d = DefaultGlobalSettings();
    // Ties SetDefaults() to DefaultGlobalSettings(): if one is changed without the other, the
    // grids differ.
    EXPECT_EQ(DecompressionSettingsModel(d, 1).Fill().grid, c.grid);
}

} // namespace
