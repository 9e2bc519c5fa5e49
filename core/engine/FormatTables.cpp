#include "engine/FormatTables.h"

#include "engine/FormatIdentity.h"

namespace zl {

namespace {

// Zero initialisation matters: an id without an identity keeps 0 in both arrays, matching what
// NativeFormat and DefaultCounterpart answer. The identity's id indexes 256 entries unchecked, so
// it must stay within 0..255.
FormatTables BuildTables() {
    FormatTables t{};
    for (const auto& f : FormatIdentities()) {
        t.native[f.id] = uint32_t(f.native);
        t.defaultCounterpart[f.id] = uint32_t(f.counterpart);
    }
    return t;
}

// a compressed id of the family; hosts answer false
bool IsCompressedOf(int32_t id, FormatFamily family) {
    const FormatIdentity* f = FindFormat(id);
    return f && IsCompressedKind(f->kind) && f->family == family;
}

} // namespace

const FormatTables* GetFormatTables() {
    // Built on the first call, which C++ guards against concurrent callers; the returned pointer
    // stays valid until static destruction.
    static const FormatTables tables = BuildTables();
    return &tables;
}

bool IsHostFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f && f->kind == FormatKind::Host;
}

bool IsStreamFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f && f->kind == FormatKind::Stream;
}

bool IsCompressedFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f && IsCompressedKind(f->kind);
}

// False for host ids, even RGB ones; IsRgbFormat accepts both.
bool IsRgbFamily(int32_t id) { return IsCompressedOf(id, FormatFamily::Rgb); }

bool IsYuvFamily(int32_t id) { return IsCompressedOf(id, FormatFamily::Yuv); }

int32_t NativeFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f ? f->native : 0;
}

int32_t DefaultCounterpart(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f ? f->counterpart : 0;
}

// a host's family is that of its native id, which the table keeps equal
bool IsYuvFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f && f->family == FormatFamily::Yuv;
}

bool IsRgbFormat(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    return f && f->family == FormatFamily::Rgb;
}

const char* FormatName(int32_t id) {
    const FormatIdentity* f = FindFormat(id);
    // An identity may exist without a name, hence the second test.
    return f && f->name ? f->name : "????";
}

const char* ResultName(int32_t code) {
    switch (code) {
    case 0: return "OK";
    case -1: return "ERROR";
    case -2: return "LIBRARY_NOT_INITIALIZED";
    case -3: return "INVALID_ARGUMENT";
    case -4: return "INVALID_HANDLE";
    case -5: return "INVALID_FORMAT";
    case -6: return "INVALID_STATE";
    case -7: return "INVALID_FRAME_DATA";
    case -8: return "INVALID_PARAM";
    case -9: return "INVALID_PARAM_SIZE";
    case -10: return "INVALID_PARAM_DATA";
    case -11: return "INVALID_COMPRESSED_FORMAT";
    case -12: return "FRAME_TYPE_MISMATCH";
    case -13: return "CORRUPT_FRAME";
    case -14: return "FLIP_NOT_SUPPORTED";
    case -15: return "16U_MAX_32768_NOT_SUPPORTED";
    case -16: return "COLOR_SPACE_NOT_SUPPORTED";
    case -17: return "INVALID_EX_FORMAT_VERSION";
    case -18: return "RANGE_NOT_SUPPORTED";
    case -99: return "NOT_IMPLEMENTED";
    default: return "UNKNOWN";
    }
}

const char* ColorSpaceName(int32_t v) {
    switch (v) {
    case 1: return "BT601";
    case 2: return "BT709";
    default: return "UNKNOWN";
    }
}

const char* ParamName(int32_t v) {
    switch (v) {
    case 1: return "NUM_THREADS";
    case 7: return "SUPPORTS_FLIP";
    case 9: return "SUPPORTS_16U_MAX_32768";
    default: return "UNKNOWN";
    }
}

} // namespace zl
