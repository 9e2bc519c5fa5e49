#include "engine/FormatTables.h"

namespace zl {

namespace {

struct HostEntry {
    int32_t id;
    const char* name;
    int32_t native;
    int32_t def;
};

constexpr HostEntry kHosts[] = {
    {1, "BGRX", 101, 101},       {2, "BGRA", 102, 102},          {3, "BGR", 101, 101},
    {4, "YUY2", 104, 104},       {5, "UYVY", 104, 104},          {6, "YV12", 105, 105},
    {7, "YV24", 103, 103},       {8, "AYUV", 106, 106},          {9, "Y8", 107, 107},
    {10, "I420", 105, 105},      {11, "V210", 108, 108},         {12, "R210", 109, 109},
    {13, "R10K", 109, 109},      {14, "R210_LE", 109, 109},      {15, "R10K_LE", 109, 109},
    {16, "XRGB", 101, 101},      {17, "RGBX", 101, 101},         {18, "XBGR", 101, 101},
    {19, "ARGB", 102, 102},      {20, "RGBA", 102, 102},         {21, "ABGR", 102, 102},
    {22, "RGB", 101, 101},       {23, "B64A", 117, 110},         {24, "B64X", 116, 109},
    {25, "B48R", 116, 109},      {26, "RGBA64", 117, 110},       {27, "RGBX64", 116, 109},
    {28, "RGB48", 116, 109},     {29, "I444", 103, 103},         {30, "Y16_10", 115, 115},
    {31, "BGRA64", 117, 110},    {32, "BGRX64", 116, 109},       {33, "BGR48", 116, 109},
    {34, "P210", 108, 108},      {35, "YUV422P_10", 108, 108},   {36, "GBRP_10", 109, 109},
    {37, "GBRP_12", 111, 111},   {38, "GBRP_14", 113, 113},      {39, "GBRP_16", 116, 109},
    {40, "GBRAP_10", 110, 110},  {41, "GBRAP_12", 112, 112},     {42, "GBRAP_14", 114, 114},
    {43, "GBRAP_16", 117, 110},  {44, "V308", 103, 103},         {45, "V408X", 103, 103},
    {46, "V408A", 106, 106},     {47, "V410", 118, 118},         {48, "YUV444P_10", 118, 118},
    {49, "VUYX", 103, 103},      {50, "VUYA", 106, 106},         {51, "YUV444P_16", 119, 118},
    {52, "BGRA_32F", 121, 110},  {53, "BGRX_32F", 120, 109},     {54, "BAYER_12_PACKED_GBRG", 122, 122},
    {55, "BAYER_12_PACKED_GRBG", 122, 122}, {56, "BAYER_12_PACKED_BGGR", 122, 122},
    {57, "P010", 123, 123},      {58, "YUV420P_10", 123, 123},   {59, "YUV422P_16", 124, 108},
    {60, "YUV420P_16", 125, 123}, {61, "Y16", 126, 115},
};

struct CompressedEntry {
    int32_t id;
    const char* name;
    int32_t defaultOutput;
};

constexpr CompressedEntry kCompressed[] = {
    {101, "COMP_RGB", 1},       {102, "COMP_RGBA", 2},       {103, "COMP_YUV444", 7},
    {104, "COMP_YUV422", 4},    {105, "COMP_YUV420", 6},     {106, "COMP_YUV444A", 8},
    {107, "COMP_YUV400", 9},    {108, "COMP_10_YUV422", 11}, {109, "COMP_10_RGB", 25},
    {110, "COMP_10_RGBA", 23},  {111, "COMP_12_RGB", 25},    {112, "COMP_12_RGBA", 23},
    {113, "COMP_14_RGB", 25},   {114, "COMP_14_RGBA", 23},   {115, "COMP_10_YUV400", 30},
    {118, "COMP_10_YUV444", 47}, {122, "COMP_12_BAYER", 54}, {123, "COMP_10_YUV420", 57},
};

FormatTables BuildTables() {
    FormatTables t{};
    for (const auto& h : kHosts)
        t.native[h.id] = uint32_t(h.native);
    for (int i = 0; i < 256; ++i)
        t.defaultCounterpart[i] = t.native[i];
    // hosts whose native id is not a stream format, then the stream formats
    for (const auto& h : kHosts)
        if (h.def != h.native)
            t.defaultCounterpart[h.id] = uint32_t(h.def);
    for (const auto& c : kCompressed)
        t.defaultCounterpart[c.id] = uint32_t(c.defaultOutput);
    return t;
}

bool InTable(int32_t id) { return id >= 0 && id <= 255; }

} // namespace

const FormatTables* GetFormatTables() {
    static const FormatTables tables = BuildTables();
    return &tables;
}

bool IsHostFormat(int32_t id) { return id >= 1 && id <= 61; }

bool IsStreamFormat(int32_t id) {
    for (const auto& c : kCompressed)
        if (c.id == id)
            return true;
    return false;
}

bool IsRgbFamily(int32_t id) {
    switch (id) {
    case 101: case 102: case 109: case 110: case 111: case 112:
    case 113: case 114: case 116: case 117: case 120: case 121:
        return true;
    default:
        return false;
    }
}

bool IsYuvFamily(int32_t id) {
    switch (id) {
    case 103: case 104: case 105: case 106: case 107: case 108: case 115:
    case 118: case 119: case 123: case 124: case 125: case 126:
        return true;
    default:
        return false;
    }
}

int32_t NativeFormat(int32_t id) { return InTable(id) ? int32_t(GetFormatTables()->native[id]) : 0; }

int32_t DefaultCounterpart(int32_t id) {
    return InTable(id) ? int32_t(GetFormatTables()->defaultCounterpart[id]) : 0;
}

bool IsYuvFormat(int32_t id) {
    if (!InTable(id))
        return false;
    return IsYuvFamily(id) || IsYuvFamily(NativeFormat(id));
}

bool IsRgbFormat(int32_t id) {
    if (!InTable(id))
        return false;
    return IsRgbFamily(id) || IsRgbFamily(NativeFormat(id));
}

const char* FormatName(int32_t id) {
    if (id == 0)
        return "UNKNOWN";
    if (id == 254)
        return "EXTENDED";
    if (id == 255)
        return "ANY";
    for (const auto& h : kHosts)
        if (h.id == id)
            return h.name;
    for (const auto& c : kCompressed)
        if (c.id == id)
            return c.name;
    return "????";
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
