/*
 * Opens and closes driver instances, holds their settings and encode state, and routes each
 * incoming message to its handler. OpenInstance looks up the codec variant and constructs an
 * instance from it; later messages enter through Dispatch, which turns exceptions into result
 * codes around DispatchMessage. Settings and encode state are members of the instance, and whoever
 * changes them here must call ApplySettingsToEngine afterwards, as the constructor and SetState
 * do. The compression and decompression handlers share the same session flag, which EndSession
 * clears.
 */
#include "VfwCodecInstance.h"

#include <cstring>
#include <new>

#include "ConfigureDialog.h"
#include "RegistrySettings.h"
#include "SessionLog.h"
#include "VfwFormatTable.h"

namespace vfw {

const char* VersionText() {
    return sizeof(void*) == 8 ? "Zephlane lossless video codec 2.4.1 (64 bit)"
                              : "Zephlane lossless video codec 2.4.1 (32 bit)";
}

// The variant is copied from the list entry, so encode state changed here stays with this
// instance.
VfwCodecInstance::VfwCodecInstance(const CodecVariant& v)
    : variant(v), log(SessionLogEnvironment(), settings, VersionText(), v.longName) {
    // Defaults go in before the stored values are loaded, so loading starts from a complete set. A
    // variant with id 0 keeps the default encode state.
    settings = DefaultGlobalSettings();
    LoadGlobalSettings(settings);
    variant.state = DefaultEncodeState();
    if (variant.id != 0)
        LoadVariantSettings(variant);
    ApplySettingsToEngine(*this, "init from global config");
    compressStage.timer = StageTimer::Create(false);
    decompressStage.timer = StageTimer::Create(false);
}

VfwCodecInstance::~VfwCodecInstance() {
    // The notifier's thread has ended when this returns, so it is gone before the members are
    // destroyed.
    StopTrayNotifier(*this);
    CloseSessionLog(*this); // "Log closed" when a file is open
}

void VfwCodecInstance::EndSession(bool decompress) {
    // Makes the call repeatable: an end message without a running session, or a second one, logs
    // no statistics.
    if (!sessionActive)
        return;
    if (decompress)
        LogDecompressStatistics(*this);
    else
        LogCompressStatistics(*this);
    sessionActive = false;
}

void VfwCodecInstance::ShowTray(bool balloon) {
    // The notifier is started at first need and kept for later sessions. If the start fails, tray
    // stays null and the next call tries again.
    if (!tray)
        tray = StartTrayNotifier();
    if (!TrayHasWindow(tray))
        return;
    // The status goes first, so the icon and balloon posted after it have this session's formats
    // and size to show.
    PostTrayStatus(tray, status);
    PostTrayShowIcon(tray);
    if (balloon)
        PostTrayShowBalloon(tray);
}

std::string StreamDisplayName(const StreamHeader& h) {
    int32_t colour = h.ColorByte();
    // Colour 0 is shown as 2 for every format, and an RGB format shows 2 for 1 as well. Colour 1
    // on a format outside the RGB family stays 1, and values above 2 pass unchanged.
    if (colour <= 2 && (colour == 0 || IsRgbFamily(h.Format())))
        colour = 2;
    return CompressedFormatDisplayName(h.Format(), h.FullRange(), h.Interlaced(), colour);
}

namespace {

// Capacity counts the terminator and must be at least 1: with 16, at most 15 characters are
// copied. The cast through uint8_t turns byte 0xE9 into 0x00E9 instead of 0xFFE9 where char is
// signed.
void WidenInto(char16_t* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text[i] && i + 1 < capacity; ++i)
        out[i] = char16_t(uint8_t(text[i]));
    out[i] = 0;
}

} // namespace

// A null record asks for the size needed; otherwise the answer is the number of bytes filled, or 0
// when the caller's record is too small. szDriver is left as the caller had it.
Lresult VfwCodecInstance::GetInfo(IcInfo* info, Lparam size) const {
    if (!info)
        return Lresult(sizeof(IcInfo));
    if (size < Lparam(sizeof(IcInfo)))
        return 0;
    info->dwSize = sizeof(IcInfo);
    info->fccType = kFccVidc;
    info->fccHandler = variant.fourcc;
    info->dwFlags = 0;
    info->dwVersion = kDriverVersion;
    info->dwVersionICM = kIcmVersion;
    WidenInto(info->szName, 16, variant.shortName);
    WidenInto(info->szDescription, 128, variant.longName);
    return Lresult(sizeof(IcInfo));
}

// A null buffer asks for the size, but a successful copy answers kIcerrOk, not a byte count as
// GetInfo does.
Lresult VfwCodecInstance::GetState(void* buffer, Lparam size) const {
    if (!buffer)
        return Lresult(sizeof(EncodeState));
    if (size < Lparam(sizeof(EncodeState)))
        return kIcerrBadSize;
    std::memcpy(buffer, &variant.state, sizeof(EncodeState));
    return kIcerrOk;
}

Lresult VfwCodecInstance::SetState(const void* buffer, Lparam size) {
    // With this setting the client's state is dropped, yet the answer is the one an accepted state
    // would get. It stands before the null test, so a reset request changes nothing either.
    if (settings.IgnoreClientConfig)
        return buffer ? Lresult(sizeof(EncodeState)) : 0;
    // A null buffer means reset: settings and encode state are rebuilt as in the constructor.
    if (!buffer) {
        settings = DefaultGlobalSettings();
        LoadGlobalSettings(settings);
        variant.state = DefaultEncodeState();
        if (variant.id != 0)
            LoadVariantSettings(variant);
        ApplySettingsToEngine(*this, "client app reset-request to global config");
        return 0;
    }
    int32_t version = 0;
    if (size >= 4)
        std::memcpy(&version, buffer, 4);
    // The first four bytes must hold version 202. Testing the size here also rejects negative
    // values before the conversion to size_t below, where they would become huge.
    if (size < 4 || version != 202)
        return 0;
    // A shorter state replaces just its leading bytes: with size 8 the first 8 change and the rest
    // keep their current values. Bytes beyond the structure are ignored.
    const size_t n = size_t(size) < sizeof(EncodeState) ? size_t(size) : sizeof(EncodeState);
    std::memcpy(&variant.state, buffer, n);
    // The bytes came from the application, so they are brought into range before the engine sees
    // them.
    ClampEncodeState(variant.state);
    ApplySettingsToEngine(*this, "from client app state");
    return Lresult(sizeof(EncodeState));
}

// Each path sets dwError when open is given, so the caller can tell a refused format from a failed
// construction. The caller owns the returned instance and frees it with kDrvClose.
VfwCodecInstance* OpenInstance(IcOpen* open) {
    uint32_t sought = kFccGeneric;
    if (open) {
        if (open->fccType != kFccVidc) {
            open->dwError = kIcerrBadFormat;
            return nullptr;
        }
        // Upper-casing lets an application ask for the handler in either case.
        sought = UpperFourCC(open->fccHandler);
    }
    VfwCodecInstance* instance = nullptr;
    try {
        const std::vector<CodecVariant> list = BuildCodecVariants();
        const CodecVariant* v = FindVariant(list, sought);
        if (!v) {
            if (open)
                open->dwError = kIcerrBadFormat;
            return nullptr;
        }
        instance = new VfwCodecInstance(*v);
    } catch (...) {
        // no memory for the engine or its threads: the open fails
        if (open)
            open->dwError = kIcerrMemory;
        return nullptr;
    }
    if (open)
        open->dwError = kIcerrOk;
    return instance;
}

namespace {

template <typename T>
T* P(Lparam v) {
    return reinterpret_cast<T*>(v);
}

} // namespace

namespace {

// Works in three steps: messages that need no instance, then the null check for those that do,
// then the handler calls. A new instance message must be added to both the second and the third
// switch.
DriverAnswer DispatchMessage(VfwCodecInstance* in, uint32_t message, Lparam p1, Lparam p2) {
    auto answer = [](Lresult r) { return DriverAnswer{DriverAction::Answer, r}; };
    switch (message) {
    case kDrvLoad: case kDrvEnable: case kDrvDisable: case kDrvFree: case kDrvConfigure: case kDrvInstall:
    case kDrvRemove:
        return answer(1);
    case kDrvQueryconfigure:
        return answer(0);
    case kDrvClose:
        // Deleting null does nothing, so a close without an instance also answers 1.
        delete in;
        return answer(1);
    case kIcmDecompressGetPalette:
        return answer(kIcerrBadFormat);
    case kIcmGetdefaultquality:
        if (!p1)
            return answer(kIcerrUnsupported);
        // Copied as four raw bytes, so the caller's address need not be aligned.
        std::memcpy(P<void>(p1), &kDefaultQuality, 4);
        return answer(kIcerrOk);
    default:
        break;
    }
    switch (message) {
    case kIcmCompressGetFormat: case kIcmCompressGetSize: case kIcmCompressQuery: case kIcmCompressBegin:
    case kIcmCompress: case kIcmCompressEnd: case kIcmDecompressGetFormat: case kIcmDecompressQuery:
    case kIcmDecompressBegin: case kIcmDecompress: case kIcmDecompressEnd: case kIcmGetstate: case kIcmSetstate:
    case kIcmGetinfo: case kIcmConfigure: case kIcmAbout:
        if (!in)
            return answer(0);
        break;
    default:
        // Unknown codes split at 0x4000: 0x3FFF goes to the default procedure, while 0x4000 is
        // answered as unsupported.
        return message <= 0x3FFF ? DriverAnswer{DriverAction::DefaultProc, 0} : answer(kIcerrUnsupported);
    }
    using B = BitmapInfoHeader;
    switch (message) {
    case kIcmCompressGetFormat:
        return answer(in->CompressGetFormat(P<const B>(p1), P<B>(p2)));
    case kIcmCompressGetSize:
        return answer(in->CompressGetSize(P<const B>(p1), P<const B>(p2)));
    case kIcmCompressQuery:
        return answer(in->CompressQuery(P<const B>(p1), P<const B>(p2)));
    case kIcmCompressBegin:
        return answer(in->CompressBegin(P<const B>(p1), P<const B>(p2)));
    case kIcmCompress:
        return answer(in->Compress(P<IcCompress>(p1)));
    case kIcmCompressEnd:
        return answer(in->CompressEnd());
    case kIcmDecompressGetFormat:
        return answer(in->DecompressGetFormat(P<const B>(p1), P<B>(p2)));
    case kIcmDecompressQuery:
        return answer(in->DecompressQuery(P<const B>(p1), P<const B>(p2)));
    case kIcmDecompressBegin:
        return answer(in->DecompressBegin(P<const B>(p1), P<const B>(p2)));
    case kIcmDecompress:
        return answer(in->Decompress(P<IcDecompress>(p1)));
    case kIcmDecompressEnd:
        return answer(in->DecompressEnd());
    case kIcmGetstate:
        return answer(in->GetState(P<void>(p1), p2));
    case kIcmSetstate:
        return answer(in->SetState(P<const void>(p1), p2));
    case kIcmGetinfo:
        return answer(in->GetInfo(P<IcInfo>(p1), p2));
    case kIcmConfigure:
        // -1 asks whether a configuration dialog exists, without opening it; the variant with id 0
        // has none.
        if (p1 == -1)
            return answer(in->variant.id == 0 ? kIcerrUnsupported : kIcerrOk);
        return answer(ConfigureInstance(*in, p1));
    case kIcmAbout:
        if (p1 == -1)
            return answer(0);
        // The box is left to the platform entry; this answer just asks for it.
        return DriverAnswer{DriverAction::About, 0};
    default:
        return answer(kIcerrUnsupported);
    }
}

} // namespace

// No exception leaves the driver into the application's Video Compression
// Manager: a message whose work cannot get its memory answers ICERR_MEMORY,
// any other failure ICERR_INTERNAL.
DriverAnswer Dispatch(VfwCodecInstance* in, uint32_t message, Lparam p1, Lparam p2) {
    try {
        return DispatchMessage(in, message, p1, p2);
    } catch (const std::bad_alloc&) {
        return DriverAnswer{DriverAction::Answer, kIcerrMemory};
    } catch (...) {
        return DriverAnswer{DriverAction::Answer, kIcerrInternal};
    }
}

} // namespace vfw
