// Render templates: the static table, the list of those the installed core
// supports, and the host template records built from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/VegasHost.h"

namespace vegas {

struct RenderTemplate {
    SfGuid guid;
    std::u16string name;
    int32_t format;
    bool includeAudio;
    int32_t sampleRate;
    uint16_t bitsPerSample;
    uint16_t channels;
    uint8_t privateBytes[16];
};

extern const SfGuid RenderClassGuid;

const std::vector<RenderTemplate>& TemplateTable();
extern std::vector<RenderTemplate> TemplateList;
// The table rows whose format survived the probe.
void BuildTemplateList();

// Records are zero-filled from the task allocator; the host frees them.
SfResult AllocateTemplateRecord(SfTemplateRecord** out, uint32_t privateSize, const char16_t* name,
                                const char16_t* description);
SfResult BuildTemplateRecord(SfTemplateRecord** out, const RenderTemplate& entry, int32_t index);
SfResult GetProjectTemplate(SfTemplateRecord** out, const SfTemplateRecord* project, int32_t mode);
SfResult FitTemplateToProject(SfTemplateRecord** out, const SfTemplateRecord* source, const SfTemplateRecord* project,
                              int32_t mode);
void WriteTemplateStrings(SfTemplateRecord& record, std::u16string_view name, std::u16string_view description);
// Bytes of one row of a layout, a multiple of 4.
uint32_t RowBytes(uint32_t fourcc, uint16_t bitCount, int32_t width);

} // namespace vegas
