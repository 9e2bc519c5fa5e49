// The plug-in's codecs: one row per compressed format offered to the host,
// with the uncompressed buffer layout the host delivers for it.
#pragma once

#include "host/HostApi.h"

#include <cstdint>
#include <string>
#include <vector>

struct ResolveCodecInfo {
    int32_t id;         // compressed format
    uint32_t fourCC;    // first character in the most significant byte
    uint16_t bits;      // bits per pixel for the AVI bitmap header
    int32_t hostFormat; // core layout of the host's buffer
    uint32_t colorModel;
    std::vector<uint8_t> dataRanges;
    uint8_t hSubsampling;
    uint8_t vSubsampling;
    uint32_t bitDepth;
    uint32_t sampleBits;
    std::string name;
    resolve::Uuid codecId;
};

extern const std::vector<ResolveCodecInfo> ResolveCodecInfos;

extern const resolve::Uuid kZephlanePluginId;
extern const resolve::Uuid kZephlaneContainerId;

// The container identifier as 32 lower-case hexadecimal digits.
std::string ContainerIdText();

const ResolveCodecInfo* FindCodecById(const uint8_t* id);
const ResolveCodecInfo* FindCodecByFourCC(uint32_t fourCC);

int32_t RegisterCodecs(const IOPlugin::HostListRef& list);
int32_t SetCodecProperties(const ResolveCodecInfo& row, const IOPlugin::HostListRef& list);
