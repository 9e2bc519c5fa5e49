#pragma once
// Composing log and status texts without format strings.
#include <cstdint>
#include <string>
#include <string_view>

namespace vfw {

inline void Append(std::string& s, std::string_view t) { s.append(t); }
inline void AppendInt(std::string& s, int64_t v) { s += std::to_string(v); }
inline void AppendUInt(std::string& s, uint64_t v) { s += std::to_string(v); }

template <typename... T>
std::string Cat(const T&... parts) {
    std::string s;
    (Append(s, std::string_view(parts)), ...);
    return s;
}

// a FourCC byte by byte: letters, digits and spaces as themselves, any other
// byte as "[" its decimal value "]"
std::string FourCCText(uint32_t fourcc);
// copies into a fixed field, cut to fit, always terminated
void CopyText(char* out, size_t capacity, std::string_view text);

} // namespace vfw
