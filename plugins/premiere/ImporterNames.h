// Names of the importer's selectors, results and channel labels, for the log.
#ifndef ZEPHLANE_IMPORTER_NAMES_H
#define ZEPHLANE_IMPORTER_NAMES_H

#include <cstdint>

const char* ImporterSelectorName(int32_t selector);
const char* ImporterResultName(int32_t result);
const char* AsyncSelectorName(int32_t selector);
const char* AsyncResultName(int32_t result);
const char* ChannelLabelName(int32_t label);

#endif
