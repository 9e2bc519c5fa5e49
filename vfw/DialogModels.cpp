/*
 * Translates between stored settings and plain structs that describe dialog controls. In each
 * model Fill builds the controls from the settings, the click handlers adjust those controls, and
 * ReadBack writes them into the model's own copy, which the caller then saves or drops. The
 * compression model also keeps a selected index, and edits must be read back before that index
 * moves. What a variant offers comes from the tables here, which decide both what is shown and
 * which fields ReadBack may touch.
 */
#include "DialogModels.h"

#include <algorithm>
#include <cctype>

namespace vfw {

// The sign is tested before the cast, since a negative index would turn into a huge size_t. In the
// formats combo -1 is also the data of "All supported", so no selection reads the same as that
// item.
int32_t ComboState::SelectedData() const {
    if (selected < 0 || size_t(selected) >= items.size())
        return -1;
    return items[size_t(selected)].data;
}

// Unticking the box enables the edit but leaves the processor count in it; the earlier number is
// not brought back.
void ThreadControls::ApplyAutoDetect(int32_t processorCount) {
    editEnabled = !autoDetect.checked;
    if (autoDetect.checked)
        count = uint32_t(processorCount);
}

namespace {

struct CategoryName {
    int32_t category;
    const char* text;
};
constexpr CategoryName kCategoryTexts[] = {
    {101, "RGB - (RGB32,RGB24)"},
    {102, "RGBA - (RGB32 with alpha)"},
    {103, "YUV 4:4:4 - (YV24,I444,v408,v308)"},
    {104, "YUV 4:2:2 - (YUY2,YUYV,UYVY,2vuy,HDYC)"},
    {105, "YUV 4:2:0 - (YV12,I420,IYUV)"},
    {106, "YUVA 4:4:4:4 - (AYUV,v408)"},
    {107, "YUV 4:0:0 - (Y8,Y800,GREY)"},
    {108, "YUV 10-bit 4:2:2 - (v210,P210,I2AL,Y3[10][10])"},
    {109, "RGB 10-bit - (r210,R10k,G3[0][10],GBAL)"},
    {110, "RGBA 10-bit - (G4[0][10])"},
    {111, "RGB 12-bit - (G3[0][12])"},
    {112, "RGBA 12-bit - (G4[0][12])"},
    {113, "RGB 14-bit - (G3[0][14])"},
    {114, "RGBA 14-bit - (G4[0][14])"},
    {116, "RGB 16-bit - (b48r,b64a,BGR[48],BRA[64],G3[0][16],GBFL)"},
    {117, "RGBA 16-bit - (b64a,G4[0][16])"},
    {118, "YUV 10-bit 4:4:4 - (v410,I4AL,Y3[0][10])"},
    {123, "YUV 10-bit 4:2:0 - (P010,I0AL,Y3[11][10])"},
};

// the order categories are listed in
constexpr int32_t kCategoryOrder[] = {101, 103, 104, 105, 107, 102, 106, 118, 108, 123,
                                      115, 109, 110, 111, 112, 113, 114, 116, 117};

// Each row gives a variant id, the input categories it accepts, then whether it has colour options
// and interpolation. Variant 104, for example, takes 101, 103 and 104 and has both. An id without
// a row, such as 0, makes FindVariantOffer return null, which callers treat as offering nothing.
const std::vector<VariantOffer> kOffers = {
    {101, {101}, false, false},
    {102, {102}, false, false},
    {103, {101, 103}, true, false},
    {104, {101, 103, 104}, true, true},
    {105, {101, 103, 104, 105}, true, true},
    {106, {102, 106}, true, false},
    {107, {101, 103, 104, 105, 107}, true, false},
    {108, {108}, true, false},
    {109, {109, 111, 113, 116}, false, false},
    {110, {110, 112, 114, 117}, false, false},
    {111, {111, 113, 116}, false, false},
    {112, {112, 114, 117}, false, false},
    {113, {113, 116}, false, false},
    {114, {114, 117}, false, false},
    {115, {108, 115, 118}, true, false},
    {118, {118}, true, false},
    {123, {108, 123}, true, false},
};

// Entry i stands for CompMethod i + 2, so the order of these texts is tied to the stored values.
const char* const kMethodTexts[] = {"Gradient (faster decode)", "Median (fast encode - good compression)",
                                    "Dynamic (max. compression)"};

std::string Lower(std::string_view s) {
    std::string l(s);
    // The cast to uint8_t matters because tolower is undefined for negative values, which a signed
    // char gives for bytes above 127.
    for (char& c : l)
        c = char(std::tolower(uint8_t(c)));
    return l;
}

} // namespace

const VariantOffer* FindVariantOffer(int32_t id) {
    for (const VariantOffer& o : kOffers)
        if (o.id == id)
            return &o;
    return nullptr;
}

std::string_view CategoryText(int32_t category) {
    for (const CategoryName& c : kCategoryTexts)
        if (c.category == category)
            return c.text;
    return {};
}

// Both fragments must occur, in any case and anywhere in the path, so folder names count as well
// as the file name.
bool ProgramNeedsSaveOnOk(std::string_view programPath) {
    const std::string p = Lower(programPath);
    return p.find("msi") != std::string::npos && p.find("afterburner") != std::string::npos;
}

// The list is taken by value, so its entries can be moved out. It may end up empty when only id 0
// was passed, and the other methods have to allow for that.
CompressionSettingsModel::CompressionSettingsModel(std::vector<DialogVariant> variants, bool oneInstance,
                                                   std::string_view programPath, int32_t processorCount)
    : oneInstance_(oneInstance), saveOnOk_(ProgramNeedsSaveOnOk(programPath)), processorCount_(processorCount) {
    for (DialogVariant& v : variants)
        if (v.id != 0)
            variants_.push_back(std::move(v));
}

void CompressionSettingsModel::TakeFlags() {
    const VariantOffer* o = Empty() ? nullptr : FindVariantOffer(SelectedVariant().id);
    colorOptions_ = o && o->colorOptions;
    interpolation_ = o && o->interpolation;
}

// With no variants, only the variant combo is set and the rest keeps its defaults. That early
// return has to precede SelectedVariant, which would throw.
CompressionControls CompressionSettingsModel::Fill() const {
    CompressionControls c;
    for (const DialogVariant& v : variants_)
        c.variants.items.push_back({v.longName, v.id});
    c.variants.selected = Empty() ? -1 : selected_;
    c.variants.enabled = !oneInstance_;
    if (Empty())
        return c;

    const DialogVariant& v = SelectedVariant();
    const EncodeState& s = v.state;
    const VariantOffer* offer = FindVariantOffer(v.id);
    const bool colour = offer && offer->colorOptions, interp = offer && offer->interpolation;

    c.formats.items.push_back({"All supported", -1});
    for (int32_t cat : kCategoryOrder) {
        const bool offered =
            offer && std::find(offer->categories.begin(), offer->categories.end(), cat) != offer->categories.end();
        // The item data is one bit per category counted from 101, so 104 gives 1 << 3, or 8. A
        // category without a text is left out: variant 115 lists 118 and 108 but not 115 itself.
        if (offered && !CategoryText(cat).empty())
            c.formats.items.push_back({std::string(CategoryText(cat)), int32_t(1u << (cat - 101))});
    }
    c.formats.selected = 0;
    // -1 has every bit set and would match the first category, so it is kept out of the search.
    // The loop starts at 1 because item 0 holds -1 and would match any nonzero mask. The first
    // match wins: for variant 104 a mask of 12 (4 + 8) selects category 103.
    if (s.InputColorSpace != -1)
        for (size_t i = 1; i < c.formats.items.size(); ++i)
            if (c.formats.items[i].data & s.InputColorSpace) {
                c.formats.selected = int(i);
                break;
            }

    c.colorSpace.enabled = colour;
    c.colorLabelEnabled = colour;
    // Without colour options the combo stays empty and unselected. ReadBack then skips the matrix
    // and range, so the stored values survive.
    if (colour) {
        c.colorSpace.items = {{"Rec.601 (SD video standard, older)", 1}, {"Rec.709 (HD video standard, newer)", 2}};
        for (size_t i = 0; i < c.colorSpace.items.size(); ++i)
            if (c.colorSpace.items[i].data == s.ColorMatrix)
                c.colorSpace.selected = int(i);
    }
    c.interlaced = {s.Interlaced != 0, true};
    c.fullRange = {colour && s.FullRangeYUV != 0, colour};
    c.interpolate = {interp && s.InterpolateDownscale != 0, interp};
    c.threads.count = uint32_t(s.NumEncodeThreads);
    c.threads.autoDetect = {s.AutoEncodeThreads != 0, true};
    for (int i = 0; i < 3; ++i)
        c.method.items.push_back({kMethodTexts[i], i + 2});
    // Dynamic is the preset for a CompMethod that has no item, such as 0, which the clamp lets
    // through.
    c.method.selected = 2;
    for (size_t i = 0; i < c.method.items.size(); ++i)
        if (c.method.items[i].data == s.CompMethod)
            c.method.selected = int(i);
    // Runs last because it replaces the stored count: with auto-detect on and 8 processors, a
    // stored 1 is shown as 8, and ReadBack would store 8.
    c.threads.ApplyAutoDetect(processorCount_);
    return c;
}

void CompressionSettingsModel::ReadBack(const CompressionControls& c) {
    if (Empty())
        return;
    // Refreshed first so that the two flags belong to the variant being written, not to the values
    // set at construction.
    TakeFlags();
    EncodeState& s = variants_[size_t(selected_)].state;
    s.NumEncodeThreads = int32_t(c.threads.count);
    s.AutoEncodeThreads = c.threads.autoDetect.checked ? 1 : 0;
    s.CompMethod = c.method.SelectedData();
    s.InputColorSpace = c.formats.SelectedData();
    s.Interlaced = c.interlaced.checked ? 1 : 0;
    if (colorOptions_) {
        s.ColorMatrix = c.colorSpace.SelectedData();
        s.FullRangeYUV = c.fullRange.checked ? 1 : 0;
    }
    if (interpolation_)
        s.InterpolateDownscale = c.interpolate.checked ? 1 : 0;
    // Also repairs a combo without a selection: its -1 becomes 4 for the method and 2 for the
    // colour matrix.
    ClampEncodeState(s);
}

CompressionControls CompressionSettingsModel::SelectVariant(const CompressionControls& current, int index) {
    // Must run before selected_ changes, or the edits would land in the newly chosen variant. An
    // index out of range keeps the current variant and simply shows it again.
    ReadBack(current);
    if (index >= 0 && size_t(index) < variants_.size())
        selected_ = index;
    TakeFlags();
    return Fill();
}

// Variant 101 with "(64 bit)" gives "Zephlane - RGB (64 bit) compression settings".
std::string CompressionSettingsModel::Title(std::string_view bits) const {
    std::string t = Empty() ? std::string() : SelectedVariant().longName;
    t += ' ';
    t += bits;
    t += " compression settings";
    return t;
}

// ---- dialog 100 ----

ConfigControls ConfigModel::Fill() const {
    const int32_t n = settings.NotificationSettings;
    ConfigControls c;
    c.compressTray.checked = n & kNotifyCompressIcon;
    c.compressBalloon.checked = n & kNotifyCompressBalloon;
    c.decompressTray.checked = n & kNotifyDecompressIcon;
    c.decompressBalloon.checked = n & kNotifyDecompressBalloon;
    c.enableLog.checked = settings.EnableCodecLog != 0;
    c.ignoreClient.checked = settings.IgnoreClientConfig != 0;
    // A notification box can be used only while its tray box is ticked, so these lines need the
    // checks above to be set already.
    c.compressBalloon.enabled = c.compressTray.checked;
    c.decompressBalloon.enabled = c.decompressTray.checked;
    return c;
}

// The pairs hold references into c, so the loop changes the caller's controls. Both pairs are
// processed whichever box was clicked, which does nothing to a pair already in step.
void ConfigModel::TrayClicked(ConfigControls& c) {
    struct {
        CheckState& tray;
        CheckState& balloon;
        int32_t bit;
    } pairs[] = {{c.compressTray, c.compressBalloon, kNotifyCompressBalloon},
                 {c.decompressTray, c.decompressBalloon, kNotifyDecompressBalloon}};
    for (auto& p : pairs) {
        p.balloon.enabled = p.tray.checked;
        if (!p.tray.checked) {
            p.balloon.checked = false;
            // The bit goes from the settings too, so ticking the tray box again enables the
            // notification box but leaves it unticked.
            settings.NotificationSettings &= ~p.bit;
        }
    }
}

void ConfigModel::ReadBack(const ConfigControls& c) {
    // The value is rebuilt from the four boxes alone, so any other bit it held is dropped.
    settings.NotificationSettings = (c.compressTray.checked ? kNotifyCompressIcon : 0) |
                                    (c.compressBalloon.checked ? kNotifyCompressBalloon : 0) |
                                    (c.decompressTray.checked ? kNotifyDecompressIcon : 0) |
                                    (c.decompressBalloon.checked ? kNotifyDecompressBalloon : 0);
    settings.EnableCodecLog = c.enableLog.checked ? 1 : 0;
    settings.IgnoreClientConfig = c.ignoreClient.checked ? 1 : 0;
}

// ---- dialog 103 ----

const std::vector<DecodeGridCell>& DecodeGridCells() {
    using S = GlobalCodecSettings;
    // The order of the cells is the index order of DecompressionControls::grid, which Fill,
    // SetDefaults and ReadBack share. Several cells use one mask with different bits.
    static const std::vector<DecodeGridCell> cells = {
        {40100, &S::DecompSettings_YUV400, kMaskYuv420}, {40101, &S::DecompSettings_YUV400, kMaskYuv422},
        {40102, &S::DecompSettings_YUV400, kMaskYuv444}, {40103, &S::DecompSettings_YUV400, kMaskRgb},
        {40104, &S::DecompSettings_YUV420, kMaskYuv422}, {40107, &S::DecompSettings_YUV420, kMaskYuv444},
        {40108, &S::DecompSettings_YUV420, kMaskRgb},    {40105, &S::DecompSettings_YUV422, kMaskYuv444},
        {40106, &S::DecompSettings_YUV422, kMaskRgb},    {40109, &S::DecompSettings_YUV444, kMaskRgb},
    };
    return cells;
}

DecompressionControls DecompressionSettingsModel::Fill() const {
    DecompressionControls c;
    c.threads.count = uint32_t(settings.NumDecodeThreads);
    c.threads.autoDetect = {settings.AutoDecodeThreads != 0, true};
    for (const DecodeGridCell& cell : DecodeGridCells())
        c.grid.push_back((settings.*cell.mask & cell.bit) != 0);
    c.suggestRgb = settings.SuggestRGB != 0;
    c.threads.ApplyAutoDetect(processorCount_);
    return c;
}

// Changes only the controls; the settings follow at the next ReadBack. The thread controls are
// left alone.
void DecompressionSettingsModel::SetDefaults(DecompressionControls& c) {
    static const int kChecked[] = {40100, 40101, 40103, 40104, 40108, 40106, 40109};
    const auto& cells = DecodeGridCells();
    c.grid.assign(cells.size(), false);
    // Matches by control id, not position, so the table can be reordered without changing the
    // defaults. Cell 40102, for one, ends up unticked.
    for (size_t i = 0; i < cells.size(); ++i)
        c.grid[i] = std::find(std::begin(kChecked), std::end(kChecked), cells[i].id) != std::end(kChecked);
    c.suggestRgb = false;
}

void DecompressionSettingsModel::ReadBack(const DecompressionControls& c) {
    settings.NumDecodeThreads = int32_t(c.threads.count);
    settings.AutoDecodeThreads = c.threads.autoDetect.checked ? 1 : 0;
    const auto& cells = DecodeGridCells();
    // All masks are cleared before any bit is set, because cells share them and clearing inside
    // the second loop would lose bits just written.
    for (const DecodeGridCell& cell : cells)
        settings.*cell.mask = 0;
    // The second bound covers a grid shorter than the table, whose absent boxes count as unticked.
    for (size_t i = 0; i < cells.size() && i < c.grid.size(); ++i)
        if (c.grid[i])
            settings.*cells[i].mask |= cells[i].bit;
    settings.SuggestRGB = c.suggestRgb ? 1 : 0;
}

} // namespace vfw
