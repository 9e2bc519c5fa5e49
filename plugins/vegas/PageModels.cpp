/*
 * Translates between a template record and the combo boxes of the two pages. Each Fill turns a
 * record into items plus the index of the current one, and the data of the chosen items comes
 * back: a FourCC for Select, plain numbers for Apply. These two write the choice into the record
 * they are given, so the item data of Fill and the parameters of its counterpart must keep the
 * same meaning.
 */
#include "PageModels.h"

#include <exception>

#include "FileReader.h"
#include "VegasAudio.h"
#include "VegasFormats.h"

namespace vegas {

namespace VideoPage {

ComboState Fill(const SfTemplateRecord& record) {
    ComboState c;
    for (const CodecInfo& info : CodecInfos.rows) {
        if (info.fourcc == record.compressedBitmap.biCompression)
            c.selected = int(c.items.size());
        c.items.push_back({info.name, info.fourcc});
    }
    return c;
}

bool Select(SfTemplateRecord& record, uint32_t fourcc) {
    try {
        // Both lookups come before the first store, so a FourCC that makes either one throw leaves
        // the record as it was.
        const CodecInfo& codec = CodecInfos.Lookup_by_fcc(fourcc);
        const FormatInfo& format = FormatInfos.Lookup_by_zepType(codec.renderFormat);
        record.compressedBitmap.biCompression = codec.fourcc;
        record.compressedBitmap.biBitCount = codec.bitCount;
        record.renderBitmap.biBitCount = format.bitCount;
        record.renderBitmap.biCompression = format.fourcc;
        record.video.alpha = uint32_t(codec.kind & 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace VideoPage

namespace AudioPage {

namespace {
ComboState Numbers(std::initializer_list<uint32_t> values, uint32_t current) {
    ComboState c;
    for (uint32_t v : values) {
        // The size before the push is the index v will get: 44100 in the rate list is met at size
        // 2. Without a match the first item stays selected.
        if (v == current)
            c.selected = int(c.items.size());
        c.items.push_back({IntToText(v), v});
    }
    return c;
}
} // namespace

State Fill(const SfTemplateRecord& record) {
    State s;
    const SfAudioFormatRecord& a = record.audio2;
    s.include = record.includeAudio != 0;
    s.format.items.push_back({u"Uncompressed PCM", 1});
    s.rate = Numbers({22050, 32000, 44100, 48000}, a.sampleRate);
    s.bits = Numbers({16, 24}, HostSampleTypeBits(a.sampleType));
    s.channels = Numbers({1, 2}, a.channels);
    return s;
}

void Apply(SfTemplateRecord& record, bool include, uint32_t tag, uint32_t rate, uint32_t bits, uint32_t channels) {
    if (!include) {
        record.includeAudio = 0;
        return;
    }
    record.includeAudio = 1;
    FillAudioFormat(record.audio, uint16_t(tag), rate, uint16_t(bits), uint16_t(channels));
    FillAudioFormat(record.audio2, uint16_t(tag), rate, uint16_t(bits), uint16_t(channels));
}

} // namespace AudioPage

} // namespace vegas
