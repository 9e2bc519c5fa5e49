#pragma once
#include <cstdint>
#include <initializer_list>

namespace zl {

// Vectors are used only when no two row starts lie within one vector of
// each other, so an in-place update never reads what it just wrote.
// Addresses compare as unsigned integers: rows may lie any distance apart.
inline bool FarApart(std::initializer_list<const void*> rows) {
    for (auto i = rows.begin(); i != rows.end(); ++i)
        for (auto j = i + 1; j != rows.end(); ++j) {
            const uintptr_t a = reinterpret_cast<uintptr_t>(*i), b = reinterpret_cast<uintptr_t>(*j);
            if ((a > b ? a - b : b - a) < 16)
                return false;
        }
    return true;
}

} // namespace zl
