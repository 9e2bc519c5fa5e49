// The host interface declarations against the values of Resolve's published
// IO plug-in SDK: one row per size, offset, id and value, every failing row
// listed. Built for each platform the plug-in is built for.
#include "host/ResolveHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares the interface's sizes, offsets, ids and constants with literal numbers at run time and
// turns the result into the exit status. Two tables feed it: numeric rows hold a pair of integers,
// and object kinds are compared as hex text. Both loops run to their end and add to one failure
// count, so a single run lists each mismatch of both tables. A declaration is covered once a row
// for it is added by hand; nothing here finds new ones.
struct Row {
    // Label printed when the row fails; it takes no part in the comparison.
    const char* item;
    // One signed 64-bit type holds sizes, message ids such as 0x10010005 and negative status codes
    // such as -8 without a change of value. Rows are brace-initialised, which rejects narrowing,
    // so a size_t entry compiles because it is a constant that fits.
    long long actual;
    long long expected;
};

// Writes two lowercase digits per byte, high half first and in memory order: a byte 0x35 gives
// "35", and a 16-byte id gives 32 characters. No integer is formed from the bytes, so the text
// does not depend on the machine's byte order.
std::string Hex(const resolve::Uuid& id)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : id.bytes)
        s += {digits[b >> 4], digits[b & 15]};
    return s;
}

// Owns the actual text because Hex returns a temporary. The expected side stays a literal, and
// comparing the two goes through std::string, so contents are compared and not pointers.
struct TextRow {
    const char* item;
    std::string actual;
    const char* expected;
};

} // namespace

int main()
{
    using namespace resolve;
    // The first rows pin the packing: a 4-byte version followed at once by an 8-byte pointer gives
    // offset 4 and size 12. With natural alignment on a 64-bit target the pointer would move to
    // offset 8 and the record would grow to 16.
    const std::vector<Row> rows = {
        // pluginInit's records, packed to one byte
        {"sizeof HostInfo", sizeof(HostInfo), 12},
        {"offsetof HostInfo.version", offsetof(HostInfo, version), 0},
        {"sizeof HostInfo.version", sizeof(HostInfo::version), 4},
        {"offsetof HostInfo.entry", offsetof(HostInfo, entry), 4},
        {"sizeof HostInfo.entry", sizeof(HostInfo::entry), 8},
        {"sizeof PluginInfo", sizeof(PluginInfo), 12},
        {"offsetof PluginInfo.version", offsetof(PluginInfo, version), 0},
        {"sizeof PluginInfo.version", sizeof(PluginInfo::version), 4},
        {"offsetof PluginInfo.dispatch", offsetof(PluginInfo, dispatch), 4},
        {"sizeof PluginInfo.dispatch", sizeof(PluginInfo::dispatch), 8},
        {"interface version", kInterfaceVersion, 1},
        // argument widths: status, message id, counts, types, sizes, pts
        {"sizeof status", sizeof(int32_t), sizeof(int)},
        {"sizeof message id", sizeof(uint32_t), sizeof(unsigned int)},
        {"sizeof object handle", sizeof(HostObject), 8},
        {"sizeof buffer size", sizeof(size_t), 8},
        {"sizeof time stamp", sizeof(int64_t), 8},
        {"sizeof Uuid", sizeof(Uuid), 16},
        // status codes
        {"errNone", Result::Ok, 0},
        {"errMoreData", Result::MoreData, 1},
        {"errFail", Result::Failed, -1},
        {"errVersion", Result::HostTooOld, -2},
        {"errInvalidParam", Result::MissingArgument, -3},
        {"errAlloc", Result::NoHostObject, -4},
        {"errNoCodec", Result::UnknownCodec, -5},
        {"errNoParam", Result::MissingFrameInfo, -6},
        {"errUnsupported", Result::Unsupported, -7},
        {"errInvalidOperation", Result::NoCallback, -8},
        {"host ok", kHostOk, 0},
        // log levels
        {"logLevelError", LogLevel::Error, 0},
        {"logLevelWarn", LogLevel::Warning, 1},
        {"logLevelInfo", LogLevel::Info, 2},
        // messages to the host
        {"host msgCreate", HostMsg::Create, 0x00000001},
        {"host msgRetain", HostMsg::AddRef, 0x00000002},
        {"host msgRelease", HostMsg::Release, 0x00000003},
        {"host msgResolveLog", HostMsg::Log, 0x00010001},
        {"host msgPropSet", HostMsg::SetProperty, 0x00020001},
        {"host msgPropGet", HostMsg::GetProperty, 0x00020002},
        {"host msgPropClear", HostMsg::ClearProperties, 0x00020003},
        {"host msgListAppend", HostMsg::ListAppend, 0x00030001},
        {"host msgBufferResize", HostMsg::BufferResize, 0x00040001},
        {"host msgBufferLock", HostMsg::BufferLock, 0x00040002},
        {"host msgBufferUnlock", HostMsg::BufferUnlock, 0x00040003},
        {"host msgCodecProcessData", HostMsg::SendPacket, 0x10010005},
        {"host msgCodecAcceptFramePTS", HostMsg::AcceptFramePts, 0x10010006},
        // messages to the plug-in
        {"plug-in msgCreate", PluginMsg::CreateObject, 0x00000001},
        {"plug-in msgRetain", PluginMsg::AddRef, 0x00000002},
        {"plug-in msgRelease", PluginMsg::Release, 0x00000003},
        {"plug-in msgCodecSettings", PluginMsg::GetEncoderSettings, 0x00000004},
        {"msgPluginStart", PluginMsg::Start, 0x10000001},
        {"msgPluginTerminate", PluginMsg::Stop, 0x10000002},
        {"msgPluginListCodecs", PluginMsg::RegisterCodecs, 0x10000003},
        {"msgPluginListContainers", PluginMsg::RegisterContainers, 0x10000004},
        {"msgPluginGetInfo", PluginMsg::GetInfo, 0x10000005},
        {"msgCodecInit", PluginMsg::CodecInit, 0x10010001},
        {"msgCodecOpen", PluginMsg::CodecOpen, 0x10010002},
        {"msgCodecFlush", PluginMsg::CodecFlush, 0x10010003},
        {"msgCodecSetCallback", PluginMsg::CodecSetCallback, 0x10010004},
        {"msgCodecProcessData", PluginMsg::CodecEncode, 0x10010005},
        {"msgCodecAcceptFramePTS", PluginMsg::CodecAcceptFramePts, 0x10010006},
        {"msgCodecNeedNextPass", PluginMsg::CodecNeedNextPass, 0x10010007},
        {"msgContainerInit", PluginMsg::ContainerInit, 0x10020001},
        {"msgContainerOpen", PluginMsg::ContainerOpen, 0x10020002},
        {"msgContainerAddTrack", PluginMsg::ContainerAddTrack, 0x100200A1},
        {"msgContainerClose", PluginMsg::ContainerFinalize, 0x100200F1},
        {"msgTrackWrite", PluginMsg::TrackWrite, 0x10021001},
        // property types
        {"propTypeNull", PropType::Null, 0},
        {"propTypeInt8", PropType::Int8, 1},
        {"propTypeUInt8", PropType::UInt8, 2},
        {"propTypeInt16", PropType::Int16, 3},
        {"propTypeUInt16", PropType::UInt16, 4},
        {"propTypeInt32", PropType::Int32, 5},
        {"propTypeUInt32", PropType::UInt32, 6},
        {"propTypeInt64", PropType::Int64, 7},
        {"propTypeUInt64", PropType::UInt64, 8},
        {"propTypeDouble", PropType::Double, 9},
        {"propTypeString", PropType::Text, 10},
        // property values
        {"mediaAudio", MediaType::Audio, 1},
        {"mediaVideo", MediaType::Video, 2},
        {"dirEncode", CodecDirection::Encode, 2},
        {"fieldProgressive", FieldOrder::Progressive, 1},
        {"fieldTop", FieldOrder::Top, 2},
        {"fieldBottom", FieldOrder::Bottom, 4},
        {"clrRGB", ColorModel::Rgb, 1},
        {"clrRGBA", ColorModel::Rgba, 3},
        {"clrYUVp", ColorModel::YuvPlanar, 7},
        {"clrUYVY", ColorModel::Uyvy, 8},
        {"audLayoutStereo", AudioLayout::Stereo, 2},
        {"audLayoutGeneric5_1", AudioLayout::Surround51, 3},
        {"audLayoutGeneric7_1", AudioLayout::Surround71, 4},
    };
    // object kinds, bytes in memory order
    const std::vector<TextRow> kinds = {
        {"UUID_PropertyCollection", Hex(kPropertyCollectionKind), "35973526" "5c1b4177" "ac79e5ca" "72e080d3"},
        {"UUID_UnpinnedBuffer", Hex(kBufferKind), "54cfc086" "5fe211e7" "8c3f9a21" "4cf093ae"},
        {"UUID_PinnedBuffer", Hex(kPinnedBufferKind), "6ddf9084" "ab934a2c" "8580b53e" "59d6bd15"},
    };

    // Shared by both loops, so the summary and the exit status cover both tables.
    int failures = 0;
    // No early exit: one changed declaration often shifts several rows, and seeing them together
    // shows which came first.
    for (const Row& r : rows)
        if (r.actual != r.expected) {
            // Values print in decimal, also for rows written in hex: a message id of 0x10010005
            // shows as 268500997.
            std::printf("FAIL %s: %lld, expected %lld\n", r.item, r.actual, r.expected);
            ++failures;
        }
    // The expected text of a kind is four adjacent literals of eight digits, which the language
    // joins into one string of 32.
    for (const TextRow& r : kinds)
        if (r.actual != r.expected) {
            // The actual value is a std::string and must go through c_str(), as %s reads a plain
            // character pointer.
            std::printf("FAIL %s: %s, expected %s\n", r.item, r.actual.c_str(), r.expected);
            ++failures;
        }
    // Printed on success as well, so a log shows how many rows were compared. The total is a
    // size_t, hence %zu.
    std::printf("%zu rows, %d failed\n", rows.size() + kinds.size(), failures);
    // The status is 0 or 1 and not the count, because some platforms keep just the low 8 bits of
    // an exit status and 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
