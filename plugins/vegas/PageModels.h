// The rules of the two property pages, on the template record, with no
// window in them; the dialogs are a thin shell over these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/VegasHost.h"

namespace vegas {

struct PageItem {
    std::u16string text;
    uint32_t data;
};

struct ComboState {
    std::vector<PageItem> items;
    int selected = 0;
};

// Dialog 791: the compressed format.
namespace VideoPage {
constexpr int kDialog = 791;
constexpr int kFormatLabel = 1000;
constexpr int kFormat = 1001;
// one item per compressed format, the record's selected
ComboState Fill(const SfTemplateRecord& record);
// stores the format of the item data (a FourCC); false when it is unknown
bool Select(SfTemplateRecord& record, uint32_t fourcc);
} // namespace VideoPage

// Dialog 792: include audio, format, rate, depth, channels.
namespace AudioPage {
constexpr int kDialog = 792;
constexpr int kInclude = 1014;
constexpr int kFormat = 1003;
constexpr int kRate = 1009;
constexpr int kBits = 1011;
constexpr int kChannels = 1013;
struct State {
    bool include = false;
    ComboState format, rate, bits, channels;
};
State Fill(const SfTemplateRecord& record);
// With include set, both audio records are rewritten from the selections'
// item data; without it only the include flag changes.
void Apply(SfTemplateRecord& record, bool include, uint32_t tag, uint32_t rate, uint32_t bits, uint32_t channels);
} // namespace AudioPage

} // namespace vegas
