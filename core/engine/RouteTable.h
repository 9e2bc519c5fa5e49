#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "coding/ImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

enum RouteKind : int32_t { ROUTE_NONE = 0, ROUTE_ENCODE = 1, ROUTE_DECODE = 2 };

// One chain: frontend, optional chroma converter, and the coded plane set.
struct RouteEntry {
    int32_t kind = ROUTE_NONE;
    ImgProcFrontend* frontend = nullptr;
    ImgProcConverter* converter = nullptr;
    const ImgProcBackend* backend = nullptr;
};

// Encode entries are keyed (host, compressed), decode entries (compressed,
// host), the default copies (format, ANY).
using RouteKey = std::pair<int32_t, int32_t>;
using RouteMap = std::map<RouteKey, RouteEntry>;

constexpr int32_t kFormatAny = 255;
constexpr int32_t kFormatExtended = 254;

// Matrix forms of the RGB <-> YUV frontends, chosen from colour space and range.
enum MatrixIndex : int32_t { MATRIX_601_FULL = 0, MATRIX_601_LIMITED = 1, MATRIX_709_FULL = 2, MATRIX_709_LIMITED = 3 };

inline MatrixIndex ChooseMatrix(int32_t colourSpace, bool fullRange) {
    if (colourSpace == 1)
        return fullRange ? MATRIX_601_FULL : MATRIX_601_LIMITED;
    return fullRange ? MATRIX_709_FULL : MATRIX_709_LIMITED;
}

struct GlobalCodecSettings;
struct ProcessingObjects;

// The route table: every chain of one engine, built over the frontend and
// converter objects it owns (built once, never replaced).
class RouteTable {
public:
    RouteTable();
    ~RouteTable();
    RouteTable(const RouteTable&) = delete;
    RouteTable& operator=(const RouteTable&) = delete;

    // Rebuilds the chains for a colour space and range: the RGB <-> YUV
    // frontends of that matrix, the decode masks of the settings, only the
    // families switched on. Built aside: a failure leaves the table whole.
    void Build(int32_t colourSpace, bool fullRange, const GlobalCodecSettings& settings, bool enable8Bit,
               bool enableHighBitDepth);
    const RouteEntry* Find(int32_t first, int32_t second) const;
    size_t size() const { return map_.size(); }
    const RouteMap& Entries() const { return map_; }

private:
    std::unique_ptr<ProcessingObjects> objects_;
    RouteMap map_;
};

} // namespace zl
