#pragma once

namespace zl {

// The core's trace entry: accepts printf-style arguments and writes nothing.
template <typename... Args>
inline void LogMessage(const char*, Args&&...) {}

} // namespace zl
