#pragma once
// One open of the driver: its engine, settings, encode state, frame context
// and session, and the handlers of the messages sent to it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "CodecVariants.h"
#include "EngineOps.h"
#include "SessionLog.h"
#include "TrayNotifier.h"
#include "VfwAbi.h"

namespace vfw {

struct NamedStage {
    const char* name;
    StageTimer timer;
};

class VfwCodecInstance {
public:
    explicit VfwCodecInstance(const CodecVariant& v);
    ~VfwCodecInstance();
    VfwCodecInstance(const VfwCodecInstance&) = delete;
    VfwCodecInstance& operator=(const VfwCodecInstance&) = delete;

    Lresult GetInfo(IcInfo* info, Lparam size) const;
    Lresult GetState(void* buffer, Lparam size) const;
    Lresult SetState(const void* buffer, Lparam size);

    // compression
    Lresult CompressQuery(const BitmapInfoHeader* in, const BitmapInfoHeader* out);
    Lresult CompressGetFormat(const BitmapInfoHeader* in, BitmapInfoHeader* out);
    Lresult CompressGetSize(const BitmapInfoHeader* in, const BitmapInfoHeader* out);
    Lresult CompressBegin(const BitmapInfoHeader* in, const BitmapInfoHeader* out);
    Lresult Compress(IcCompress* c);
    Lresult CompressEnd();

    // decompression
    Lresult DecompressQuery(const BitmapInfoHeader* in, const BitmapInfoHeader* out);
    Lresult DecompressGetFormat(const BitmapInfoHeader* in, BitmapInfoHeader* out);
    Lresult DecompressBegin(const BitmapInfoHeader* in, const BitmapInfoHeader* out);
    Lresult Decompress(IcDecompress* d);
    Lresult DecompressEnd();

    // ends a running session (of either direction) with the statistics block
    // of the given direction
    void EndSession(bool decompress);

    NamedStage compressStage{"compress", {}};
    NamedStage decompressStage{"decompress", {}};
    Engine engine{true, true};
    GlobalCodecSettings settings;
    CodecVariant variant;
    FrameContext frame;
    bool sessionActive = false;
    uint32_t decodedImageSize = 0;
    uint64_t rawBytes = 0;
    uint64_t compressedBytes = 0;
    TrayNotifier* tray = nullptr;
    TrayStatus status;
    SessionLog log; // base name from the creation time, file opened at the first entry

    // the largest compressed frame of a stream header, with the room the
    // stream's own tables may take; 0 without a route
    uint32_t MaxCompressedSize(int32_t rawFormat, const uint8_t* header) const;

private:
    void ShowTray(bool balloon);
    // the stream header is whole and valid and has a decode route to format
    bool Accepts(const StreamHeader& h, int32_t format) const;
    // the application's format as the log and the tray show it
    std::string FormatText(const BitmapInfoHeader* h, int32_t format) const;

    StreamHeader streamHeader;  // of the running session
    StreamHeader scratchHeader; // of a query
};

// the display name of a stream header's format
std::string StreamDisplayName(const StreamHeader& h);

// the text of ICM_ABOUT and the log's first line
const char* VersionText();
constexpr uint32_t kDriverVersion = 0x02040100;
constexpr uint32_t kIcmVersion = 0x104;
constexpr uint32_t kDefaultQuality = 7500;

// DRV_OPEN: null or a new instance; open may be null (the generic decoder)
VfwCodecInstance* OpenInstance(IcOpen* open);

// What the platform entry must do beyond the plain answer.
enum class DriverAction { Answer, DefaultProc, About };
struct DriverAnswer {
    DriverAction action = DriverAction::Answer;
    Lresult result = 0;
};
// every message but DRV_OPEN; instance may be null
DriverAnswer Dispatch(VfwCodecInstance* instance, uint32_t message, Lparam p1, Lparam p2);

} // namespace vfw
