// Host audio format records and their WAVE counterparts.
#pragma once

#include <cstdint>

#include "AviStream.h"
#include "host/VegasHost.h"

namespace vegas {

uint32_t WaveToHostSampleType(uint32_t tag, uint32_t bits);
uint16_t HostSampleTypeToWaveTag(uint32_t code);
uint16_t HostSampleTypeBits(uint32_t code);

// Returns the block align.
uint32_t FillAudioFormat(SfAudioFormatRecord& record, uint16_t tag, uint32_t sampleRate, uint16_t bits,
                         uint16_t channels);
// header: the 40 bytes of the stream format (zero-filled when shorter).
void WaveToAudioFormatRecord(SfAudioFormatRecord& record, const AviWaveFormatExtensible& header);
bool AudioFormatMatches(const SfAudioFormatRecord& record, const AviWaveFormatExtensible& header);

} // namespace vegas
