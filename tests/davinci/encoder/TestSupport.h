// Test frames, a small AVI structure reader and render helpers for the
// plug-in tests.
#pragma once

#include "FakeHost.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fakehost {

// Frames of natural photographs (PPM files in ZL_NATURAL_DIR) as packed RGB,
// or a synthetic scene when none are there.
struct RgbFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames; // width * height * 3 each
    bool natural = false;
};
RgbFrames LoadFrames(int width, int height, int count);

// A frame in the host layout a codec row asks for.
std::vector<uint8_t> ToHostLayout(int32_t hostFormat, const std::vector<uint8_t>& rgb, int width, int height);

struct AviChunk {
    std::string id;
    std::vector<uint8_t> data;
};
struct AviStreamInfo {
    std::vector<uint8_t> strh, strf;
};
struct AviFile {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> avih, dmlh;
    std::vector<AviStreamInfo> streams;
    std::vector<AviChunk> chunks; // every movi list, in file order
    std::vector<uint8_t> idx1;
};
AviFile ReadAvi(const std::string& path);

uint32_t Le32(const std::vector<uint8_t>& b, size_t at);
uint16_t Le16(const std::vector<uint8_t>& b, size_t at);

// What the plug-in registered, as the host sees it.
struct Registered {
    std::string name;
    resolve::Uuid id;
    uint32_t fourCC;
    Object* properties;
};
struct Registration {
    int32_t codecsResult = 0, containerResult = 0;
    std::vector<Registered> codecs;
    resolve::Uuid container{};
    const Registered* byName(const std::string& name) const;
};
Registration Register(Host& host);

// Calls the plug-in's dispatcher.
template <typename... A>
int32_t Send(Host& host, uint32_t message, A... args)
{
    return host.dispatch()(message, args...);
}

} // namespace fakehost
