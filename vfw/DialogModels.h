#pragma once
// The rules of the settings dialogs, with no window in them: what each control
// shows, which controls are enabled, and what the controls give back. The
// Win32 dialogs copy these states into their controls and out again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GlobalCodecSettings.h"

namespace vfw {

struct ComboItem {
    std::string text;
    int32_t data = 0;
};
struct ComboState {
    std::vector<ComboItem> items;
    int selected = -1; // none
    bool enabled = true;
    // item data of the selection, -1 without one
    int32_t SelectedData() const;
};
struct CheckState {
    bool checked = false;
    bool enabled = true;
};
// A thread-count edit with its "Auto-detect" box.
struct ThreadControls {
    uint32_t count = 0;
    bool editEnabled = true;
    CheckState autoDetect;
    // checked: the edit is disabled and shows the processor count
    void ApplyAutoDetect(int32_t processorCount);
};

// A variant as the dialogs edit it.
struct DialogVariant {
    int32_t id = 0;
    uint32_t fourcc = 0;
    std::string longName;
    EncodeState state;
};

// ---- compression settings (one variant or all encoder variants) ----

struct CompressionControls {
    ComboState variants;  // "Settings for:"
    ComboState formats;   // accepted formats
    ComboState colorSpace;
    bool colorLabelEnabled = true;
    CheckState interlaced, fullRange, interpolate;
    ThreadControls threads;
    ComboState method;
};

// What a variant offers in the dialog.
struct VariantOffer {
    int32_t id;
    std::vector<int32_t> categories;
    bool colorOptions, interpolation;
};
const VariantOffer* FindVariantOffer(int32_t id);
// combo text of an input category, empty when it has none
std::string_view CategoryText(int32_t category);
// the host program is one that keeps no codec settings of its own
bool ProgramNeedsSaveOnOk(std::string_view programPath);

class CompressionSettingsModel {
public:
    // Variants of id 0 are dropped, the first one is selected.
    CompressionSettingsModel(std::vector<DialogVariant> variants, bool oneInstance, std::string_view programPath,
                             int32_t processorCount);

    // the controls as they show the selected variant
    CompressionControls Fill() const;
    // the controls' values into the selected variant, clamped
    void ReadBack(const CompressionControls& c);
    // "Settings for:" changed: keep the edits, show the new variant
    CompressionControls SelectVariant(const CompressionControls& current, int index);
    // "Auto-detect" clicked
    void AutoDetectClicked(CompressionControls& c) const { c.threads.ApplyAutoDetect(processorCount_); }

    std::string Title(std::string_view bits) const; // one-instance mode's window title
    bool OneInstance() const { return oneInstance_; }
    bool SaveOnOk() const { return saveOnOk_; }
    bool ColorOptions() const { return colorOptions_; }
    bool Interpolation() const { return interpolation_; }
    int Selected() const { return selected_; }
    const std::vector<DialogVariant>& Variants() const { return variants_; }
    const DialogVariant& SelectedVariant() const { return variants_.at(size_t(selected_)); }
    bool Empty() const { return variants_.empty(); }

private:
    void TakeFlags();
    std::vector<DialogVariant> variants_;
    int selected_ = 0;
    bool oneInstance_;
    bool saveOnOk_;
    bool colorOptions_ = true, interpolation_ = true;
    int32_t processorCount_;
};

// ---- global settings (dialog 100) ----

struct ConfigControls {
    CheckState compressTray, compressBalloon, decompressTray, decompressBalloon;
    CheckState enableLog, ignoreClient;
};

class ConfigModel {
public:
    ConfigModel(const GlobalCodecSettings& s, std::vector<DialogVariant> variants)
        : settings(s), variants(std::move(variants)) {}
    ConfigControls Fill() const;
    // a "Tray icon" box clicked: its "Notification" box follows it
    void TrayClicked(ConfigControls& c);
    void ReadBack(const ConfigControls& c);

    GlobalCodecSettings settings;
    std::vector<DialogVariant> variants;
};

// ---- decompression settings (dialog 103) ----

struct DecompressionControls {
    ThreadControls threads;
    // the grid's boxes in the order of DecodeGridCells()
    std::vector<bool> grid;
    bool suggestRgb = false;
};

struct DecodeGridCell {
    int id;                                 // control id
    int32_t GlobalCodecSettings::*mask;     // the stream family's mask
    int32_t bit;                            // the output family's bit
};
const std::vector<DecodeGridCell>& DecodeGridCells();

class DecompressionSettingsModel {
public:
    DecompressionSettingsModel(const GlobalCodecSettings& s, int32_t processorCount)
        : settings(s), processorCount_(processorCount) {}
    DecompressionControls Fill() const;
    void AutoDetectClicked(DecompressionControls& c) const { c.threads.ApplyAutoDetect(processorCount_); }
    // "Set defaults (Avisynth compatible)"
    static void SetDefaults(DecompressionControls& c);
    // masks rebuilt from the boxes alone
    void ReadBack(const DecompressionControls& c);

    GlobalCodecSettings settings;

private:
    int32_t processorCount_;
};

} // namespace vfw
