// Instance records of the two components and the handlers of their selectors.
#ifndef ZEPHLANE_QT_CODEC_INSTANCE_H
#define ZEPHLANE_QT_CODEC_INSTANCE_H

#include <cstdint>
#include <vector>

#include "QtFormats.h"
#include "host/QtHost.h"
#include "zephlane.h"

// The 12-byte settings record as exchanged in settings handles: signature
// "zeps", version (little-endian, 0..5, 5 when written here) and value
// (non-zero: full-range YUV).
struct CompressorSettings {
    static constexpr int32_t kSize = 12;
    static constexpr int32_t kVersion = 5;
    int32_t version = kVersion;
    int32_t value = 0;

    void Store(uint8_t out[kSize]) const;
    // False for a record that is too short, signed otherwise or of a newer version.
    static bool Load(Handle h, CompressorSettings* out);
};

class QtCodecInstance {
public:
    explicit QtCodecInstance(ComponentInstance self);
    ~QtCodecInstance();
    QtCodecInstance(const QtCodecInstance&) = delete;
    QtCodecInstance& operator=(const QtCodecInstance&) = delete;

    int32_t openError = 0;
    ComponentInstance self = nullptr;
    ComponentInstance delegate = nullptr; // base image decompressor
    ComponentInstance target = nullptr;
    int32_t handle = 0;
    CompressorSettings settings;
    int32_t compressedId = 0;
    int32_t depth = 24;
    OSType subtype = 0;
};

// Per-frame record of the decompressor, allocated by the host.
struct DecodeBandRecord {
    int32_t dataSize;
    ZephlaneFrameType target;
    ZephlaneFrameType alternate;
};
static_assert(sizeof(DecodeBandRecord) == 28);

class QtDecoderInstance : public QtCodecInstance {
public:
    static constexpr int32_t kWantedTypesBytes = 400;
    explicit QtDecoderInstance(ComponentInstance self);
    ~QtDecoderInstance();

    Handle wantedTypes = nullptr;
    Handle extension = nullptr;
    const uint8_t* header = nullptr;
    int32_t headerSize = 0;
    ZephlaneFrameType current{0, 0, 0};
    bool begun = false;
    DecoderOutputPreferences preferences;
};

class QtEncoderInstance : public QtCodecInstance {
public:
    explicit QtEncoderInstance(ComponentInstance self);
    ~QtEncoderInstance();

    ICMCompressorSessionRef session = nullptr;
    ICMCompressionSessionOptionsRef options = nullptr;
    int32_t maxFrameSize = 0;
    ZephlaneFrameType current{0, 0, 0};
    bool begun = false;
    std::vector<uint8_t> glbl; // the stream header stored by the session interface
};

// Platform part: the component's registry key (Windows only).
void QtTouchRegistryKey();

// Handlers; the first argument is the instance storage.
ComponentResult QTAPI DecoderOpen(Handle storage, ComponentInstance self);
ComponentResult QTAPI DecoderClose(Handle storage, ComponentInstance self);
ComponentResult QTAPI DecoderCanDo(Handle storage, int16_t selector);
ComponentResult QTAPI DecoderVersion(Handle storage);
ComponentResult QTAPI DecoderTarget(Handle storage, ComponentInstance target);
ComponentResult QTAPI GetCodecInfo(Handle storage, CodecInfo* info);
ComponentResult QTAPI Preflight(Handle storage, CodecDecompressParams* params);
ComponentResult QTAPI DecoderInitialize(Handle storage, ImageSubCodecDecompressCapabilities* cap);
ComponentResult QTAPI BeginBand(Handle storage, CodecDecompressParams* params, ImageSubCodecDecompressRecord* drp,
                                int32_t flags);
ComponentResult QTAPI DrawBand(Handle storage, ImageSubCodecDecompressRecord* drp);
ComponentResult QTAPI EndBand(Handle storage, ImageSubCodecDecompressRecord* drp, int16_t result, int32_t flags);

ComponentResult QTAPI EncoderOpen(Handle storage, ComponentInstance self);
ComponentResult QTAPI EncoderClose(Handle storage, ComponentInstance self);
ComponentResult QTAPI EncoderCanDo(Handle storage, int16_t selector);
ComponentResult QTAPI EncoderVersion(Handle storage);
ComponentResult QTAPI EncoderTarget(Handle storage, ComponentInstance target);
ComponentResult QTAPI EncoderGetCodecInfo(Handle storage, CodecInfo* info);
ComponentResult QTAPI EncoderGetMaxCompressionSize(Handle storage, PixMapHandle src, const Rect* srcRect, int16_t depth,
                                                   CodecQ quality, int32_t* size);
ComponentResult QTAPI EncoderPreCompress(Handle storage, CodecCompressParams* params);
ComponentResult QTAPI EncoderBandCompress(Handle storage, CodecCompressParams* params);
ComponentResult QTAPI EncoderRequestSettings(Handle storage, Handle settings, Rect* rp, ModalFilterUPP filterProc);
ComponentResult QTAPI EncoderGetSettings(Handle storage, Handle settings);
ComponentResult QTAPI EncoderSetSettings(Handle storage, Handle settings);
ComponentResult QTAPI EncoderPrepareToCompressFrames(Handle storage, ICMCompressorSessionRef session,
                                                     ICMCompressionSessionOptionsRef options,
                                                     ImageDescriptionHandle desc, void* reserved,
                                                     CFDictionaryRef* attributes);
ComponentResult QTAPI EncoderEncodeFrame(Handle storage, ICMCompressorSourceFrameRef sourceFrame, uint32_t flags);
ComponentResult QTAPI EncoderCompleteFrame(Handle storage, ICMCompressorSourceFrameRef sourceFrame, uint32_t flags);

bool RunSettingsDialog(CompressorSettings* record, ModalFilterUPP filterProc, bool enabled);

// Table lookups used by the CanDo handlers: true when the selector has an
// entry that runs a handler or answers noErr.
bool DecoderImplements(int16_t selector);
bool EncoderImplements(int16_t selector);

#endif
