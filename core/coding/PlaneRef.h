#pragma once
#include <cstdint>

namespace zl {

// One plane as the engine hands it to frontends, converters and backends.
// Row r starts at data + r * stride; the stride is in bytes and negative when
// rows are walked towards lower addresses. Plane routines read data and
// stride only.
struct PlaneRef {
    uint8_t* data = nullptr;
    int32_t stride = 0;
    int32_t size = 0;
};

// The engine's own record of a plane: a PlaneRef plus whether it lies in the
// caller's frame buffer.
struct PlaneRecord : PlaneRef {
    bool inHostMemory = false;
};

} // namespace zl
