// Names of the exporter's selectors, results and audio sample types, for the
// logs.
#pragma once

#include <cstdint>

const char* ExportSelectorName(int32_t selector);
const char* ExportResultName(int32_t result);
const char* AudioSampleTypeName(int32_t sampleType);
