// Drives the component the way QuickTime does: selector calls with packed
// arguments, image descriptions, band records and session frames; streams
// and reference decodes come from the core's C interface.
#ifndef ZEPHLANE_QT_TEST_HOST_H
#define ZEPHLANE_QT_TEST_HOST_H

#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "QtDispatch.h"
#include "zephlane.h"

namespace qttest {

using Dispatch = ComponentResult(QTAPI*)(ComponentParameters*, Handle);

struct PackedParams {
    uint8_t flags;
    uint8_t paramSize;
    int16_t what;
    intptr_t params[8];
};
static_assert(offsetof(PackedParams, params) == offsetof(ComponentParameters, params));

template <class T> intptr_t Slot(T v) {
    if constexpr (std::is_same_v<T, std::nullptr_t>)
        return 0;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<intptr_t>(v);
    else
        return static_cast<intptr_t>(v);
}

template <class... A> ComponentResult Invoke(Dispatch d, ComponentInstance c, int16_t what, A... a) {
    PackedParams p{0, uint8_t(sizeof...(A) * sizeof(intptr_t)), what, {Slot(a)...}};
    return d(reinterpret_cast<ComponentParameters*>(&p), c ? FakeStorage(c) : nullptr);
}

constexpr OSType kDecoderType = QtFourCC("imdc");
constexpr OSType kEncoderType = QtFourCC("imco");

// One opened component instance.
struct Instance {
    ComponentInstance c = nullptr;
    Dispatch d = nullptr;
    ComponentResult openResult = 0;

    template <class... A> ComponentResult operator()(int16_t what, A... a) const { return Invoke(d, c, what, a...); }
};

Instance OpenDecoder(OSType subtype);
Instance OpenEncoder(OSType subtype);
void Close(Instance& i);

// A frame of host pixels in one packed plane.
struct Picture {
    int32_t width = 0, height = 0, format = 0, rowBytes = 0;
    std::vector<uint8_t> bytes;
};

Picture MakePicture(int32_t format, int32_t w, int32_t h, uint32_t seed);
Picture BlankPicture(int32_t format, int32_t w, int32_t h);

struct CoreStream {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> frames;
};

// Compresses pictures with the core directly (8-bit or high-bit-depth family by id).
CoreStream CoreEncode(const std::vector<const Picture*>& pictures, int32_t compressedId);
// Decodes one frame with the core into a host format.
Picture CoreDecode(const std::vector<uint8_t>& header, const std::vector<uint8_t>& frame, int32_t format);

std::vector<uint8_t> Glbl(const std::vector<uint8_t>& header);
std::vector<uint8_t> Strf(const std::vector<uint8_t>& header);

// Resets the host, gives the component its public resources and checks
// that every handle, CF object and base decompressor is gone at the end.
class QtFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Instance& Keep(Instance i) {
        opened.push_back(i);
        return opened.back();
    }
    std::deque<Instance> opened; // references stay valid
    int refsBefore = 0;
};

// The 'cpix' list this host's component resource file carries.
std::vector<OSType> DefaultCpix();
void SetCpix(const std::vector<OSType>& list);

// the OSType of a table row's four characters
inline OSType Subtype(const char* s) {
    const char name[5] = {s[0], s[1], s[2], s[3], 0};
    return QtFourCC(name);
}

} // namespace qttest

#endif
