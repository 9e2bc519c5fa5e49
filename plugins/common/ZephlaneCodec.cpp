/*
 * Builds the texts that codec exceptions carry. The formatters turn the arguments of a failed core
 * call into readable strings, the throwing methods of ZephlaneCodec join them into a description,
 * and ZephlaneError puts the result code and the core's name for it in front. Names are looked up
 * in the core by category and value, with the number printed beside them, so an unnamed value can
 * still be identified. No state is kept between calls.
 */
#include "ZephlaneCodec.h"


namespace {

std::string Signed(int64_t v) { return std::to_string(v); }
// Reads the same bits as unsigned, so -1 prints as 4294967295.
std::string Unsigned(int32_t v) { return std::to_string(uint32_t(v)); }

// Fills the text from its last digit backwards, lowest four bits first, so unused places keep
// their zero: 0x1A2B gives 0000000000001A2B.
std::string Hex16(const void* p) {
    static const char digits[] = "0123456789ABCDEF";
    uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[size_t(i)] = digits[v & 15];
    return s;
}

// A null from the core becomes empty text, because a std::string must not be built from a null
// pointer.
std::string CoreString(int32_t category, int32_t value) {
    const char* s = zephlane_get_string(category, value);
    return s ? std::string(s) : std::string();
}

} // namespace

// The views must stay valid during the call. Temporaries written inside the braces do, as they
// live until the end of the full expression.
std::string JoinText(std::initializer_list<std::string_view> parts) {
    size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string s;
    s.reserve(n);
    for (std::string_view p : parts)
        s.append(p);
    return s;
}

ZephlaneError::ZephlaneError(const std::string& description, int32_t code)
    : std::runtime_error(JoinText({"Zephlane error (", Signed(code), "): ", CoreString(ZEPHLANE_STRING_RESULT, code),
                                   ": ", description})),
      code_(code) {}

std::string FormatIdName(int32_t format) { return CoreString(ZEPHLANE_STRING_FORMAT, format); }

std::string FormatNameWithId(int32_t format) { return JoinText({FormatIdName(format), "(", Unsigned(format), ")"}); }

std::string FrameTypeToString(const ZephlaneFrameType* type) {
    if (!type)
        return "null";
    // Only this marker says that the pointer leads to the larger structure, so the further fields
    // are read after this test alone.
    if (type->format != ZEPHLANE_FORMAT_EXTENDED)
        return JoinText({"{", Unsigned(type->width), ",", Unsigned(type->height), ",", FormatNameWithId(type->format),
                         "}"});
    const auto* ex = reinterpret_cast<const ZephlaneFrameTypeEx*>(type);
    return JoinText({"{{", Unsigned(ex->width), ",", Unsigned(ex->height), ",", FormatNameWithId(ex->marker), "},",
                     Unsigned(ex->version), ",", FormatNameWithId(ex->format), ",", Unsigned(int32_t(ex->flags)), ",",
                     CoreString(ZEPHLANE_STRING_COLOR_SPACE, ex->colorSpace), "(", Unsigned(ex->colorSpace), "),",
                     Unsigned(ex->range), ",", Unsigned(ex->interlace), "}"});
}

std::string PlanesToString(const ZephlanePlanes* planes) {
    if (!planes)
        return "null";
    std::string s = "{";
    for (int i = 0; i < 4; ++i) {
        const ZephlanePlane& p = planes->plane[i];
        s += JoinText({i ? "," : "", "{0x", Hex16(p.data), ",", Unsigned(p.stride), ",", Unsigned(p.size), "}"});
    }
    s += "}";
    return s;
}

std::string BufferToString(const void* data, int32_t size) {
    if (!data)
        return "null";
    return JoinText({"{0x", Hex16(data), ",", Unsigned(size), "}"});
}

std::string PointerToString(const void* pointer) {
    return pointer ? JoinText({"0x", Hex16(pointer)}) : std::string("null");
}

std::string OutValueToString(const int32_t* value) {
    if (!value)
        return "null";
    // Callers format this after the core call has failed, so the number is what the call left in
    // the variable.
    return JoinText({"{0x", Hex16(value), ",", Unsigned(*value), "}"});
}

std::string ParamToString(int32_t param) {
    return JoinText({CoreString(ZEPHLANE_STRING_PARAM, param), "(", Unsigned(param), ")"});
}
