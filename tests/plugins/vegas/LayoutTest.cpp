// Our declarations of the host's binary interface against what is known of
// the host: the class it asks for first, the records it fills or reads, and
// the vtable slots seen in use on the real host (plus the COM standard
// ones they build on). One row per fact; every row that differs is listed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host/VegasHost.h"

namespace {

// Slot of a virtual method: GCC and Clang (Linux and MinGW) keep one plus the
// slot's byte offset in the vtable in a pointer to a virtual member.
template <typename F>
uint64_t Slot(F method) {
    // The two words such a pointer is made of. Copying them out with memcpy avoids a cast the
    // language does not allow; adjust is there for the size and is not read.
    struct Rep {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } rep;
    static_assert(sizeof(F) == sizeof(Rep), "pointer to member of two words");
    std::memcpy(&rep, &method, sizeof rep);
    // The low bit tells the two kinds apart: a virtual method stores an odd number, a plain one
    // its even code address. The value returned for a plain method matches no wanted slot, so its
    // row fails instead of passing by chance.
    if ((rep.ptr & 1) == 0)
        return UINT64_MAX;  // not virtual
    // With 8-byte pointers, a stored 33 gives (33 - 1) / 8 = slot 4.
    return (rep.ptr - 1) / sizeof(void*);
}

// Size of parameter N, counted from 0 without the object itself. The parameter types are deduced
// from the method pointer's type, so nothing is called and no object is needed.
template <size_t N, typename C, typename R, typename... A>
uint64_t ParamSize(R (SF_CALL C::*)(A...)) {
    return sizeof(std::tuple_element_t<N, std::tuple<A...>>);
}
// Size of what parameter N points at, for results the callee writes through a pointer. One pointer
// level is removed: for a uint64_t* the answer is 8, while ParamSize would give the size of the
// pointer.
template <size_t N, typename C, typename R, typename... A>
uint64_t PointeeSize(R (SF_CALL C::*)(A...)) {
    return sizeof(std::remove_pointer_t<std::tuple_element_t<N, std::tuple<A...>>>);
}

// Uppercase text in the usual 8-4-4-4-12 grouping, the last two groups taken byte by byte from
// data4. That is 36 characters and a terminator, which fits the 40 bytes. The cast makes data1
// match %X even where its type is a long.
std::string GuidText(const SfGuid& g) {
    char s[40];
    std::snprintf(s, sizeof s, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(g.data1), g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return s;
}

// The wanted id is kept as text, so a row can be compared by eye with a printed id and does not
// depend on how SfGuid orders its fields.
struct IdRow {
    const char* what;
    const char* want;
    SfGuid got;
};

// The wanted text has to be uppercase and without braces, because the comparison is on the exact
// string GuidText produces.
const IdRow kIds[] = {
    {"class asked for first (plug-in information)", "F6E48972-515B-4A5E-B316-A46A03C9C3C0", CLSID_SfPluginDiscovery},
    {"plug-in information", "404E18A7-C288-4499-8E42-33FECFA1642C", IID_ISfUnsharedFIOPluginInfo},
    {"read stream", "60FD1C41-7825-11D3-A483-00105A24AA37", IID_ISfReadStream},
    {"audio stream", "6E362EA8-F473-4167-B85F-074EAB3290CE", IID_ISfReadAudioStream},
    {"video render stream", "68EFE083-5F0C-4415-9334-F6CE84487829", IID_SfVideoRenderStream},
    {"file-I/O property page", "9A518D06-4ABD-4860-B790-7C7F80DF80AD", IID_ISfFileIOPropertyPage},
    {"template site", "2F5F5809-AE7E-44DF-83A7-76E60CE44EC5", IID_SfTemplateSite},
    {"IPropertyPage", "B196B28D-BAB4-101A-B69C-00AA00341D07", IID_SfPropertyPage},
};

// One fact as two numbers. Offsets, sizes and slots share the 64-bit type, which also has room for
// the UINT64_MAX that Slot returns for a method that is not virtual.
struct Row {
    const char* what;
    uint64_t want;
    uint64_t got;
};

// Builds a row whose label comes from the type and field names, so a renamed field stops the build
// instead of leaving a stale label.
#define FIELD(T, f, off) {#T "::" #f " offset", off, offsetof(T, f)}
// The same for a method. The name must not be overloaded in the interface, or Slot could not
// deduce which method is meant.
#define SLOT(I, m, n) {#I "::" #m " slot", n, Slot(&I::m)}

const std::vector<Row>& Rows() {
    // Built on the first call and kept, so the loop and the count in the closing message see the
    // same rows. Fields inside a nested block are checked as sums: the frame rate lies 0x10 into
    // SfVideoFormatBlock, giving 0x20 + 0x10 = 0x30 in the frame record and 0x18 + 0x10 = 0x28 in
    // the stream record. Six 4-byte plane words from 0x88 end at 0xA0. Slots 0 to 2 belong to
    // SfUnknown, so an interface derived directly from it starts its own methods at 3.
    static const std::vector<Row> rows = {
        // frame record filled by GetRenderFrame
        {"SfFrameRecord size", 0xB0, sizeof(SfFrameRecord)},
        FIELD(SfFrameRecord, frameIndex, 0x00),
        {"SfFrameRecord::frameIndex bytes", 8, sizeof(SfFrameRecord::frameIndex)},
        FIELD(SfFrameRecord, dataSize, 0x18),
        {"SfFrameRecord::dataSize bytes", 8, sizeof(SfFrameRecord::dataSize)},
        FIELD(SfFrameRecord, video, 0x20),
        {"SfFrameRecord frame rate offset", 0x30, offsetof(SfFrameRecord, video) + offsetof(SfVideoFormatBlock, frameRate)},
        {"SfFrameRecord pixel aspect offset", 0x38,
         offsetof(SfFrameRecord, video) + offsetof(SfVideoFormatBlock, pixelAspect)},
        FIELD(SfFrameRecord, bitmap, 0x60),
        {"SfFrameRecord::bitmap bytes", 40, sizeof(SfFrameRecord::bitmap)},
        FIELD(SfFrameRecord, stride0, 0x88),
        {"SfFrameRecord six plane words end", 0xA0, offsetof(SfFrameRecord, reserved160)},

        // memory token
        {"SfMemoryToken size", 40, sizeof(SfMemoryToken)},
        {"SfMemoryToken alignment", 8, alignof(SfMemoryToken)},
        FIELD(SfMemoryToken, mapping, 0),
        FIELD(SfMemoryToken, base, 8),
        FIELD(SfMemoryToken, dataSize, 16),
        FIELD(SfMemoryToken, dataSize2, 20),
        FIELD(SfMemoryToken, offset, 24),
        FIELD(SfMemoryToken, reserved28, 28),
        FIELD(SfMemoryToken, kind, 32),
        FIELD(SfMemoryToken, processId, 36),

        // stream-format record
        {"SfStreamRecord size", 0xB8, sizeof(SfStreamRecord)},
        FIELD(SfStreamRecord, size, 0),
        FIELD(SfStreamRecord, kind, 4),
        FIELD(SfStreamRecord, length, 8),
        FIELD(SfStreamRecord, block, 0x18),
        {"SfStreamRecord frame rate offset", 0x28, offsetof(SfStreamRecord, block) + offsetof(SfVideoFormatBlock, frameRate)},
        {"SfStreamRecord pixel aspect offset", 0x30,
         offsetof(SfStreamRecord, block) + offsetof(SfVideoFormatBlock, pixelAspect)},
        FIELD(SfStreamRecord, format, 0x58),

        // template record
        FIELD(SfTemplateRecord, totalSize, 0x000),
        FIELD(SfTemplateRecord, version, 0x004),
        FIELD(SfTemplateRecord, templateIndex, 0x00C),
        FIELD(SfTemplateRecord, classGuid, 0x018),
        FIELD(SfTemplateRecord, templateGuid, 0x028),
        FIELD(SfTemplateRecord, value56, 0x038),
        FIELD(SfTemplateRecord, includeAudio, 0x03C),
        FIELD(SfTemplateRecord, audio, 0x048),
        FIELD(SfTemplateRecord, audio2, 0x090),
        FIELD(SfTemplateRecord, value256, 0x100),
        FIELD(SfTemplateRecord, value260, 0x104),
        FIELD(SfTemplateRecord, renderBitmap, 0x108),
        FIELD(SfTemplateRecord, video, 0x130),
        FIELD(SfTemplateRecord, compressedBitmap, 0x170),
        FIELD(SfTemplateRecord, stringChars, 0x210),
        FIELD(SfTemplateRecord, privateSize, 0x214),
        FIELD(SfTemplateRecord, privateBytes, 0x218),

        // COM
        SLOT(SfUnknown, QueryInterface, 0),
        SLOT(SfUnknown, AddRef, 1),
        SLOT(SfUnknown, Release, 2),
        SLOT(SfClassFactory, CreateInstance, 3),
        SLOT(SfClassFactory, LockServer, 4),

        // plug-in information
        SLOT(ISfUnsharedFIOPluginInfo, Init, 3),
        SLOT(ISfUnsharedFIOPluginInfo, GetPluginCount, 4),
        SLOT(ISfUnsharedFIOPluginInfo, GetPluginInfo, 5),

        // read stream and the streams on it
        SLOT(ISfReadStream, GetStreamFlags, 4),
        {"ISfReadStream::GetStreamFlags out bytes", 4, PointeeSize<0>(&ISfReadStream::GetStreamFlags)},
        SLOT(ISfReadStream, GetDuration, 6),
        {"ISfReadStream::GetDuration out bytes", 8, PointeeSize<0>(&ISfReadStream::GetDuration)},
        SLOT(ISfReadStream, GetStartTime, 7),
        {"ISfReadStream::GetStartTime out bytes", 8, PointeeSize<0>(&ISfReadStream::GetStartTime)},
        SLOT(ISfReadAudioStream, GetSampleTotal, 9),
        SLOT(ISfReadAudioStream, GetBlockAlign, 10),
        SLOT(ISfReadAudioStream, GetDecodedRecord, 11),
        SLOT(ISfReadAudioStream, GetStoredRecord, 12),
        SLOT(ISfReadAudioStream, ReadSamples, 14),
        {"ISfReadAudioStream::ReadSamples first bytes", 8, ParamSize<0>(&ISfReadAudioStream::ReadSamples)},
        {"ISfReadAudioStream::ReadSamples count bytes", 4, ParamSize<2>(&ISfReadAudioStream::ReadSamples)},
        {"ISfReadAudioStream::ReadSamples frames read bytes", 4, PointeeSize<3>(&ISfReadAudioStream::ReadSamples)},
        SLOT(SfVideoRenderStream, GetStreamFlags, 4),
        SLOT(SfVideoRenderStream, GetDuration, 6),
        SLOT(SfVideoRenderStream, GetStartTime, 7),
        SLOT(SfVideoRenderStream, GetFrameCount, 9),
        SLOT(SfVideoRenderStream, Slot10, 10),
        SLOT(SfVideoRenderStream, GetReadVideoFormat, 11),
        SLOT(SfVideoRenderStream, GetRenderFrame, 14),
        {"SfVideoRenderStream::GetRenderFrame frame bytes", 8, ParamSize<0>(&SfVideoRenderStream::GetRenderFrame)},
        {"SfVideoRenderStream::GetRenderFrame cookie bytes", 8, PointeeSize<2>(&SfVideoRenderStream::GetRenderFrame)},
        {"SfVideoRenderStream::GetRenderFrame record bytes", 0xB0,
         PointeeSize<3>(&SfVideoRenderStream::GetRenderFrame)},
        {"SfVideoRenderStream::GetRenderFrame size bytes", 4, PointeeSize<4>(&SfVideoRenderStream::GetRenderFrame)},
        SLOT(SfVideoRenderStream, ReleaseRenderFrame, 15),
        {"SfVideoRenderStream::ReleaseRenderFrame cookie bytes", 8,
         ParamSize<0>(&SfVideoRenderStream::ReleaseRenderFrame)},

        // render progress
        SLOT(SfRenderProgress, SetTotal, 5),
        SLOT(SfRenderProgress, SetCompleted, 6),
        SLOT(SfRenderProgress, TestCancel, 7),

        // property page and template site
        SLOT(ISfFileIOPropertyPage, SetPageSite, 3),
        SLOT(ISfFileIOPropertyPage, Activate, 4),
        SLOT(ISfFileIOPropertyPage, Deactivate, 5),
        SLOT(ISfFileIOPropertyPage, GetPageInfo, 6),
        SLOT(ISfFileIOPropertyPage, SetObjects, 7),
        SLOT(ISfFileIOPropertyPage, Show, 8),
        SLOT(ISfFileIOPropertyPage, Move, 9),
        SLOT(ISfFileIOPropertyPage, IsPageDirty, 10),
        SLOT(ISfFileIOPropertyPage, Apply, 11),
        SLOT(ISfFileIOPropertyPage, Help, 12),
        SLOT(ISfFileIOPropertyPage, TranslateAccelerator, 13),
        SLOT(ISfFileIOPropertyPage, SetTemplateCopy, 14),
        SLOT(SfTemplateSite, GetTemplate, 3),
        SLOT(SfTemplateSite, SetTemplate, 4),
    };
    return rows;
}

// Expectations rather than assertions, so one wrong id does not hide the ones after it; the last
// line then gives the total.
TEST(VegasLayout, ClassAndInterfaceIds) {
    int failed = 0;
    for (const IdRow& r : kIds) {
        EXPECT_EQ(GuidText(r.got), r.want) << r.what;
        // The comparison adds 1 for a mismatch and 0 for a match.
        failed += GuidText(r.got) != r.want;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << std::size(kIds) << " ids differ";
}

// Works through the whole table in the same way. Inserting, removing or reordering a virtual
// method shifts the slots behind it, so a single edit to an interface can show up here as several
// failed rows. The numbers are printed in decimal: a record wanted at 0xB0 bytes is reported as
// 176.
TEST(VegasLayout, RecordsAndSlots) {
    int failed = 0;
    for (const Row& r : Rows()) {
        EXPECT_EQ(r.got, r.want) << r.what;
        failed += r.got != r.want;
    }
    // Fails along with the rows above and adds how widespread the difference is, which helps to
    // tell one moved field from a shifted record.
    EXPECT_EQ(failed, 0) << failed << " of " << Rows().size() << " rows differ";
}

} // namespace
