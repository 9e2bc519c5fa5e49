/*
 * Builds the template records that describe each output choice to the host. A fixed table gives
 * names, formats and GUIDs; BuildTemplateList keeps the entries whose codec can be looked up, and
 * BuildTemplateRecord turns one into a record. FitTemplateToProject then copies such a record and
 * fills in the project's size and rate, while GetProjectTemplate makes one from the project's own
 * settings. A record is a single block of task memory, with fixed fields, private bytes and two
 * texts in that order, and it belongs to the caller.
 */
#include "RenderTemplates.h"

#include <cstring>
#include <exception>

#include "Riff.h"
#include "VegasAudio.h"
#include "VegasFormats.h"
#include "VegasPlatform.h"

namespace vegas {

// {5A1E7C43-3B9D-4F61-9E27-0C8D4B6A1F04}
const SfGuid RenderClassGuid = {0x5A1E7C43, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x04}};

// Empty until BuildTemplateList runs. Positions here are the template indices the host sees.
std::vector<RenderTemplate> TemplateList;

// Built on the first call and unchanged afterwards.
const std::vector<RenderTemplate>& TemplateTable() {
    static const std::vector<RenderTemplate> table = [] {
        struct Row {
            const char16_t* name;
            int32_t format;
        };
        // The row number goes into the template's GUID. A row inserted in the middle would change
        // the GUIDs of all rows behind it, and FindTemplate would then match other templates.
        static const Row rows[18] = {
            {u"Project default", 101},
            {u"Zephlane 8-bit RGB", 101},
            {u"Zephlane 8-bit RGBA", 102},
            {u"Zephlane 8-bit YUV 4:4:4", 103},
            {u"Zephlane 8-bit YUV 4:2:2", 104},
            {u"Zephlane 8-bit YUV 4:2:0", 105},
            {u"Zephlane 8-bit YUV 4:0:0 (greyscale)", 107},
            {u"Zephlane 8-bit YUVA 4:4:4:4", 106},
            {u"Zephlane 10-bit RGB", 109},
            {u"Zephlane 10-bit RGBA", 110},
            {u"Zephlane 10-bit YUV 4:4:4", 118},
            {u"Zephlane 10-bit YUV 4:2:2", 108},
            {u"Zephlane 10-bit YUV 4:2:0", 123},
            {u"Zephlane 10-bit YUV 4:0:0 (greyscale)", 115},
            {u"Zephlane 12-bit RGB", 111},
            {u"Zephlane 12-bit RGBA", 112},
            {u"Zephlane 14-bit RGB", 113},
            {u"Zephlane 14-bit RGBA", 114},
        };
        std::vector<RenderTemplate> t;
        // Row 3 gets a GUID that starts with 5A1E7D03 and ends in 2003. Each template also starts
        // with audio on: 48000 Hz, 16 bits, 2 channels.
        for (uint8_t i = 0; i < 18; ++i) {
            // {5A1E7D00+i-3B9D-4F61-9E27-0C8D4B6A2000+i}
            RenderTemplate r{{0x5A1E7D00u + i, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x20, i}},
                             rows[i].name, rows[i].format, true, 48000, 16, 2, {}};
            t.push_back(r);
        }
        return t;
    }();
    return table;
}

// Starts afresh, so it can be called again. Skipped entries close up, so an index here can be
// lower than the row number in the table.
void BuildTemplateList() {
    TemplateList.clear();
    for (const RenderTemplate& t : TemplateTable()) {
        try {
            // Only the exception matters: a format without a codec throws, and its template is
            // left out.
            CodecInfos.Lookup_by_zepType(t.format);
            TemplateList.push_back(t);
        } catch (const std::exception&) {
        }
    }
}

namespace {
size_t Length(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// The texts begin behind the private bytes, rounded up to 4: 16 private bytes put them at 552, 5
// put them at 544. privateSize must be set already.
char16_t* StringArea(SfTemplateRecord& r) {
    uint32_t skip = (r.privateSize + 3) & ~3u;
    return reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(&r) + 536 + skip);
}

// The tag bits in flags tell which of the two fields names the format, so only that one is tested.
bool EmptyAudio(const SfAudioFormatRecord& a) {
    return (a.flags & kSfAudioTagBits) ? a.waveTag == 0 : a.sampleType == 0;
}
} // namespace

// The texts only determine how much room is reserved; WriteTemplateStrings puts them in. A null
// text takes no room, an empty one takes its terminator.
SfResult AllocateTemplateRecord(SfTemplateRecord** out, uint32_t privateSize, const char16_t* name,
                                const char16_t* description) {
    if (!out)
        return SF_E_INVALIDARG;
    *out = nullptr;
    if (privateSize > 0x100000)
        return SF_E_INVALIDARG;
    // Counts include the terminators: "Project Settings" and "Render Audio and Video" need 17 + 23
    // = 40 characters, or 80 bytes.
    uint64_t chars = (name ? Length(name) + 1 : 0) + (description ? Length(description) + 1 : 0);
    // the texts start at a multiple of 4 behind the private bytes
    uint64_t size = kSfTemplateFixedSize + uint64_t(privateSize) + 2 * chars;
    uint64_t room = 536 + ((uint64_t(privateSize) + 3) & ~uint64_t(3)) + 2 * chars;
    if (size > 0x7FFFFFFF)
        return SF_E_OUTOFMEMORY;
    // totalSize leaves out the padding before the texts, so the larger of the two sums is
    // allocated and the texts fit in either case.
    void* block = AllocTaskMem(size_t(std::max(size, room)));
    if (!block)
        return SF_E_OUTOFMEMORY;
    auto* r = static_cast<SfTemplateRecord*>(block);
    r->totalSize = uint32_t(size);
    r->version = 0x02030000;
    r->privateSize = privateSize;
    r->stringChars = uint32_t(chars);
    *out = r;
    return SF_S_OK;
}

// Each text is cut to the room left and always ended with a zero. With 5 characters of room,
// "abcdef" is stored as "abcd" and the second text is skipped. stringChars must be set before the
// call.
void WriteTemplateStrings(SfTemplateRecord& r, std::u16string_view name, std::u16string_view description) {
    char16_t* area = StringArea(r);
    uint32_t room = r.stringChars;
    for (std::u16string_view text : {name, description}) {
        if (room == 0)
            return;
        size_t n = std::min<size_t>(text.size(), room - 1);
        std::memcpy(area, text.data(), n * sizeof(char16_t));
        area[n] = 0;
        area += n + 1;
        room -= uint32_t(n + 1);
    }
}

SfResult BuildTemplateRecord(SfTemplateRecord** out, const RenderTemplate& entry, int32_t index) {
    const CodecInfo* codec = nullptr;
    const FormatInfo* format = nullptr;
    try {
        // Two steps: the template's format finds the codec, and the codec names the format the
        // host is to render into. Both come before the allocation, so a failure leaves nothing to
        // free.
        codec = &CodecInfos.Lookup_by_zepType(entry.format);
        format = &FormatInfos.Lookup_by_zepType(codec->renderFormat);
    } catch (const std::exception&) {
        if (out)
            *out = nullptr;
        return SF_E_FAIL;
    }
    SfResult res = AllocateTemplateRecord(out, 16, entry.name.c_str(), u"");
    if (res != SF_S_OK)
        return res;
    SfTemplateRecord& r = **out;
    r.templateIndex = uint32_t(index);
    r.classGuid = RenderClassGuid;
    r.templateGuid = entry.guid;
    r.value56 = 200;
    if (entry.includeAudio) {
        r.includeAudio = 1;
        FillAudioFormat(r.audio, 1, uint32_t(entry.sampleRate), entry.bitsPerSample, entry.channels);
        FillAudioFormat(r.audio2, 1, uint32_t(entry.sampleRate), entry.bitsPerSample, entry.channels);
    }
    r.value256 = 200;
    r.value260 = 1;
    r.renderBitmap.biSize = 40;
    r.renderBitmap.biPlanes = 1;
    r.renderBitmap.biBitCount = format->bitCount;
    r.renderBitmap.biCompression = format->fourcc;
    r.video.size = 64;
    r.video.colorCode = -1;
    r.video.pixelAspect = 1.0;
    r.video.alpha = uint32_t(codec->kind & 1);
    // Copied once renderBitmap is filled, then given the codec's own depth and fourcc. The render
    // later finds its codec by this fourcc.
    r.compressedBitmap = r.renderBitmap;
    r.compressedBitmap.biBitCount = codec->bitCount;
    r.compressedBitmap.biCompression = codec->fourcc;
    r.value432 = 1;
    std::memcpy(r.privateBytes, entry.privateBytes, 16);
    WriteTemplateStrings(r, entry.name, u"");
    return SF_S_OK;
}

// Answers only mode 2, the mode for which FitTemplateToProject returns SF_S_FALSE.
SfResult GetProjectTemplate(SfTemplateRecord** out, const SfTemplateRecord* project, int32_t mode) {
    if (!out)
        return SF_E_POINTER;
    *out = nullptr;
    if (mode != 2 || !project)
        return SF_E_INVALIDARG;
    SfResult res = AllocateTemplateRecord(out, 16, u"Project Settings", u"Render Audio and Video");
    if (res != SF_S_OK)
        return res;
    SfTemplateRecord& r = **out;
    r.templateIndex = project->templateIndex;
    r.includeAudio = project->includeAudio;
    r.audio = project->audio;
    // An empty second audio format falls back to the first one.
    r.audio2 = EmptyAudio(project->audio2) ? project->audio : project->audio2;
    r.renderBitmap = project->renderBitmap;
    r.video = project->video;
    // A height of 0 marks the compressed format as not filled in, and the render format takes its
    // place.
    r.compressedBitmap = project->compressedBitmap.biHeight == 0 ? project->renderBitmap : project->compressedBitmap;
    // Private bytes are copied only when there are exactly 16 and the project record is long
    // enough to hold them, 552 bytes.
    if (project->privateSize == 16 && project->totalSize >= 536 + 16)
        std::memcpy(r.privateBytes, project->privateBytes, 16);
    r.classGuid = RenderClassGuid;
    r.value56 = 200;
    r.value256 = 200;
    r.value260 = 1;
    WriteTemplateStrings(r, u"Project Settings", u"Render Audio and Video");
    return SF_S_OK;
}

// Row length in bytes, rounded up to a multiple of 4: 5 pixels of 24 bits make 15 bytes and give
// 16. v210 packs 6 pixels into 16 bytes, so a width of 1920 gives 320 groups and 5120 bytes. A
// negative width counts as 0.
uint32_t RowBytes(uint32_t fourcc, uint16_t bitCount, int32_t width) {
    uint64_t bits = bitCount, group = 1;
    if (fourcc == FourCC("v210")) {
        bits = 128;
        group = 6;
    } else if (fourcc == FourCC("P210")) {
        bits = 32;
    } else if (fourcc == FourCC("P410")) {
        bits = 48;
    }
    uint64_t w = width > 0 ? uint64_t(width) : 0;
    uint64_t bytes = (bits * ((w + group - 1) / group) + 7) / 8;
    return uint32_t((bytes + 3) & ~uint64_t(3));
}

SfResult FitTemplateToProject(SfTemplateRecord** out, const SfTemplateRecord* source, const SfTemplateRecord* project,
                              int32_t mode) {
    // Comes before the pointer checks and leaves *out unchanged, so a caller must not take every
    // success code for a new record.
    if (mode == 2)
        return SF_S_FALSE;
    if (!out || !source || !project)
        return SF_E_INVALIDARG;
    *out = nullptr;
    // totalSize is the number of bytes read from the source, so it has to cover at least the fixed
    // part.
    if (source->totalSize < kSfTemplateFixedSize || source->totalSize > 0x7FFFFFFF)
        return SF_E_INVALIDARG;
    void* block = AllocTaskMem(source->totalSize);
    if (!block)
        return SF_E_OUTOFMEMORY;
    // The whole record is copied, which keeps the GUIDs, private bytes and texts; only size, rate
    // and field order are changed below.
    std::memcpy(block, source, source->totalSize);
    auto& r = *static_cast<SfTemplateRecord*>(block);
    int32_t width = project->renderBitmap.biWidth;
    int32_t height = project->renderBitmap.biHeight;
    // Non-square pixels are stretched into square ones by the width alone: 1440 with an aspect of
    // 1.3333 becomes 1920.
    if (project->video.pixelAspect != 1.0) {
        width = int32_t(width * project->video.pixelAspect + 0.5);
        r.video.pixelAspect = 1.0;
    }
    r.renderBitmap.biWidth = width;
    r.renderBitmap.biHeight = height;
    // A bitmap height may be negative for top-down rows. The sign stays in biHeight, but the image
    // size needs the amount. Widening first lets even the lowest 32-bit value be negated.
    uint64_t h = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    r.renderBitmap.biSizeImage =
        uint32_t(uint64_t(RowBytes(r.renderBitmap.biCompression, r.renderBitmap.biBitCount, width)) * h);
    r.video.frameRate = project->video.frameRate;
    r.video.fieldOrder = project->video.fieldOrder;
    r.compressedBitmap.biWidth = width;
    r.compressedBitmap.biHeight = height;
    r.compressedBitmap.biSizeImage =
        uint32_t(uint64_t(RowBytes(r.compressedBitmap.biCompression, r.compressedBitmap.biBitCount, width)) * h);
    *out = &r;
    return SF_S_OK;
}

} // namespace vegas
