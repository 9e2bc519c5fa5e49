// Component subtypes and the pixel formats shared by QuickTime and the core.
#ifndef ZEPHLANE_QT_FORMATS_H
#define ZEPHLANE_QT_FORMATS_H

#include <cstdint>
#include <map>
#include <vector>

#include "host/QtHost.h"

struct QtSubtypeInfo {
    OSType subtype;
    int32_t compressedId; // 0: the core picks the input's default counterpart
    int32_t depth;        // 32 for the formats with alpha, else 24
};

// Compressed id and depth of a component subtype; unknown subtypes give {0, 24}.
QtSubtypeInfo QtLookupSubtype(OSType subtype);

// The subtypes of the table above, in table order: those the component registers.
std::vector<QtSubtypeInfo> QtRegisteredSubtypes();

// Every pixel format QtToZephlaneFormat takes, in table order.
std::vector<OSType> QtSourcePixelFormats();

// True for the compressed ids of the high-bit-depth family.
bool QtIsHighBitDepthId(int32_t compressedId);

// Core host format of a QuickTime pixel format (an OSType, or 24 or 32) at a
// depth; false for pixel formats the core does not take.
bool QtToZephlaneFormat(OSType pixelFormat, int32_t depth, int32_t* format);

// Pixel formats (at most two) of a core host format, written in order into
// out; answers how many.
int ZephlaneToQtFormats(int32_t format, OSType out[2]);

// Output formats offered first for a compressed id, in order; 0 stands for
// the compressed format's native output.
using DecoderOutputPreferences = std::map<int32_t, std::vector<int32_t>>;
void FillDecoderOutputPreferences(DecoderOutputPreferences& prefs);

#endif
