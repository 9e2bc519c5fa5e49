#pragma once
#include <cstdint>

namespace zl {

// Default counterpart and native compressed id of every format id 0..255.
struct FormatTables {
    uint32_t defaultCounterpart[256];
    uint32_t native[256];
};

const FormatTables* GetFormatTables();

// Lookups of the format identities (engine/FormatIdentity.h).
bool IsHostFormat(int32_t id);        // 1..61
bool IsStreamFormat(int32_t id);      // a compressed format that a stream may carry
bool IsCompressedFormat(int32_t id);  // 101..126, stream formats and native-only ids
bool IsRgbFamily(int32_t compressedId);
bool IsYuvFamily(int32_t compressedId);
int32_t NativeFormat(int32_t hostId);      // 0 outside the table
int32_t DefaultCounterpart(int32_t id);    // 0 outside the table
// family of a host id is that of its native id; compressed ids answer directly
bool IsYuvFormat(int32_t id);
bool IsRgbFormat(int32_t id);

const char* FormatName(int32_t id);   // "????" for an unassigned id
const char* ResultName(int32_t code); // "UNKNOWN" when not a result code
const char* ColorSpaceName(int32_t v);
const char* ParamName(int32_t v);

} // namespace zl
