// Image compressor: the band and the session interfaces and the settings.
#include <climits>
#include <cstring>

#include "QtCodecInstance.h"

namespace {

// Compresses pictures for QuickTime through one core handle, e->handle, by two routes. On the band
// route EncoderPreCompress begins the core and stores its stream header in the image description,
// then EncoderBandCompress compresses the whole picture as one band. On the session route
// EncoderPrepareToCompressFrames stores the header and lists the pixel formats, and
// EncoderEncodeFrame begins the core for the first frame or a new size or format, then emits the
// result. Because the routes share the handle, e->begun records whether the core is ready for
// e->current. The settings choose the range that Begin passes to the core.
constexpr int16_t kSettingsDialog = 700;
constexpr int16_t kItemOk = 1;
constexpr int16_t kItemCancel = 2;
constexpr int16_t kItemFullRange = 3;

// The storage value is itself the instance pointer, not a handle to be dereferenced. The
// dispatcher refuses null storage before it calls the handlers here, so they use the result
// unchecked.
QtEncoderInstance* Encoder(Handle storage) {
    return reinterpret_cast<QtEncoderInstance*>(storage);
}

// A PixMap without a pixel format is identified by its bit depth: pixelSize 32 gives 32, which has
// its own row in the pixel format table.
OSType SourcePixelFormat(const PixMap& pm) {
    return pm.pixelFormat ? pm.pixelFormat : OSType(uint16_t(pm.pixelSize));
}

bool IsYuvFormat(int32_t format) {
    // The same variable carries the format in and the answer out.
    int32_t v = format;
    return zephlane_get_param(0, ZEPHLANE_PARAM_IS_YUV_FORMAT, &v, 4) == ZEPHLANE_OK && v == 1;
}

// The full-range setting is the compressed side's range, and the input's
// range only for YUV inputs, so every input gives the same stream header.
ZephlaneFrameTypeEx InputType(const QtEncoderInstance& e, int32_t w, int32_t h, int32_t format) {
    // With the setting on, a UYVY input is marked full range and a BGRA input default, while
    // CompressedType says full range for both.
    const int32_t range = e.settings.value != 0 && IsYuvFormat(format) ? ZEPHLANE_RANGE_FULL : ZEPHLANE_RANGE_DEFAULT;
    return {w, h, ZEPHLANE_FORMAT_EXTENDED, 1, format, 0, ZEPHLANE_COLOR_SPACE_DEFAULT, range, 0};
}

ZephlaneFrameTypeEx CompressedType(const QtEncoderInstance& e, int32_t w, int32_t h) {
    const int32_t range = e.settings.value != 0 ? ZEPHLANE_RANGE_FULL : ZEPHLANE_RANGE_DEFAULT;
    return {w, h, ZEPHLANE_FORMAT_EXTENDED, 1, e.compressedId, 0, ZEPHLANE_COLOR_SPACE_DEFAULT, range, 0};
}

// The caller must end any earlier compression on the handle first. On success the core stays
// begun, ready for zephlane_compress with this size and format. maxFrameSize may be null when the
// caller has no use for it.
int32_t Begin(QtEncoderInstance& e, int32_t w, int32_t h, int32_t format, const void** header, int32_t* headerSize,
              int32_t* maxFrameSize) {
    const ZephlaneFrameTypeEx in = InputType(e, w, h, format);
    ZephlaneFrameTypeEx comp = CompressedType(e, w, h);
    return zephlane_compress_begin(e.handle, reinterpret_cast<const ZephlaneFrameType*>(&in),
                                   reinterpret_cast<ZephlaneFrameType*>(&comp), header, headerSize, maxFrameSize);
}

bool StoreHeader(ImageDescriptionHandle desc, const void* header, int32_t size) {
    // The first existing extension of this type is removed before the new one is added, so
    // preparing the same description again does not pile up headers.
    RemoveImageDescriptionExtension(desc, int32_t(QtFourCC("glbl")), 1);
    Handle h = NewHandle(size);
    if (!h || !*h || GetHandleSize(h) != size) {
        if (h)
            DisposeHandle(h);
        return false;
    }
    std::memcpy(*h, header, size_t(size));
    const OSErr err = AddImageDescriptionExtension(desc, h, int32_t(QtFourCC("glbl")));
    // The description keeps its own copy of the data, so the temporary handle is freed whether or
    // not the add succeeded.
    DisposeHandle(h);
    return err == noErr;
}

bool WriteSettings(Handle h, const CompressorSettings& s) {
    if (!h)
        return false;
    SetHandleSize(h, CompressorSettings::kSize);
    // MemError reports on the latest Memory Manager call, so it has to be read directly after
    // SetHandleSize.
    if (MemError() != noErr || !*h || GetHandleSize(h) != CompressorSettings::kSize)
        return false;
    s.Store(reinterpret_cast<uint8_t*>(*h));
    return true;
}

// One host plane of rows bytes each; false when the host's sizes do not fit.
bool PackedPlane(void* base, int64_t rowBytes, int64_t rows, ZephlanePlanes* planes) {
    // The product is formed in 64 bits and then checked, because the core's plane takes 32-bit
    // sizes. Rows of 7680 bytes times 1080 give 8294400 and pass; 65536 times 32768 gives
    // 2147483648, one above INT32_MAX, and is refused.
    const int64_t bytes = rowBytes * rows;
    if (!base || rowBytes <= 0 || rowBytes > INT32_MAX || rows <= 0 || bytes > INT32_MAX)
        return false;
    *planes = ZephlanePlanes{};
    planes->plane[0] = {base, int32_t(rowBytes), int32_t(bytes)};
    return true;
}

} // namespace

// Band interface.

ComponentResult QTAPI EncoderGetMaxCompressionSize(Handle storage, PixMapHandle src, const Rect* srcRect, int16_t,
                                                   CodecQ, int32_t* size) {
    QtEncoderInstance* e = Encoder(storage);
    if (!srcRect || !size)
        return paramErr;
    const int32_t w = srcRect->right, h = srcRect->bottom;
    // ARGB stands in when the host passes no pixel map. With one, its format must be in the table
    // or the call fails.
    int32_t format = ZEPHLANE_FORMAT_ARGB;
    if (src && *src && !QtToZephlaneFormat(SourcePixelFormat(**src), e->depth, &format))
        return paramErr;
    const ZephlaneFrameType in{w, h, format};
    ZephlaneFrameType comp{w, h, e->compressedId};
    int32_t maxSize = 0;
    // Only a query, so no compression is begun and the result is just the size bound.
    if (zephlane_compress_query(e->handle, &in, &comp, nullptr, &maxSize) != ZEPHLANE_OK)
        return paramErr;
    *size = maxSize;
    return noErr;
}

ComponentResult QTAPI EncoderPreCompress(Handle storage, CodecCompressParams* params) {
    QtEncoderInstance* e = Encoder(storage);
    if (!params || !params->imageDescription || !*params->imageDescription)
        return paramErr;
    ImageDescription& desc = **params->imageDescription;
    if (CodecCapabilities* cap = params->capabilities) {
        cap->wantedPixelSize = 0;
        // Minimum and increment both equal the picture height, so the host delivers a single band.
        // EncoderBandCompress depends on this, as it compresses desc.height rows in one call.
        cap->bandMin = desc.height;
        cap->bandInc = desc.height;
    }
    desc.depth = int16_t(e->depth);
    const OSType pf = SourcePixelFormat(params->srcPixMap);
    int32_t format = 0;
    if (!QtToZephlaneFormat(pf, e->depth, &format))
        return codecConditionErr;
    // A compression left over from either route is ended before the new one begins. The core then
    // stays begun for EncoderBandCompress.
    zephlane_compress_end(e->handle);
    e->begun = false; // the session interface begins again on its next frame
    const void* header = nullptr;
    int32_t headerSize = 0;
    if (Begin(*e, desc.width, desc.height, format, &header, &headerSize, nullptr) != ZEPHLANE_OK)
        return codecConditionErr;
    if (!StoreHeader(params->imageDescription, header, headerSize))
        return codecConditionErr;
    // Asks for the format the source already has, which is the one the core was just begun with.
    params->wantedSourcePixelType = pf;
    return noErr;
}

// Needs a successful EncoderPreCompress first, since it compresses with whatever size and format
// the core was begun with. The size the core reports goes into both the parameters and the
// description.
ComponentResult QTAPI EncoderBandCompress(Handle storage, CodecCompressParams* params) {
    QtEncoderInstance* e = Encoder(storage);
    if (!params || !params->imageDescription || !*params->imageDescription)
        return paramErr;
    ImageDescription& desc = **params->imageDescription;
    ZephlanePlanes planes;
    if (!PackedPlane(params->srcPixMap.baseAddr, QTGetPixMapPtrRowBytes(&params->srcPixMap), desc.height, &planes))
        return codecConditionErr;
    int32_t size = 0;
    if (zephlane_compress(e->handle, &planes, params->data, &size) != ZEPHLANE_OK)
        return codecConditionErr;
    params->bufferSize = size;
    params->compressedDataSize = size;
    desc.dataSize = size;
    return noErr;
}

// Settings.

ComponentResult QTAPI EncoderGetSettings(Handle storage, Handle settings) {
    WriteSettings(settings, Encoder(storage)->settings);
    return noErr;
}

ComponentResult QTAPI EncoderSetSettings(Handle storage, Handle settings) {
    QtEncoderInstance* e = Encoder(storage);
    CompressorSettings s;
    if (CompressorSettings::Load(settings, &s)) {
        e->settings = s;
        return noErr;
    }
    // A null or empty handle means no stored settings: the current ones stay and the call
    // succeeds. Other data that Load rejects is an error.
    return !settings || GetHandleSize(settings) == 0 ? noErr : codecBadDataErr;
}

// Edits a copy, starting from the host's record if it loads and from the instance's settings
// otherwise. OK writes the result to the host's handle only; e->settings changes when the host
// passes the record to EncoderSetSettings. Cancel leaves the handle untouched.
ComponentResult QTAPI EncoderRequestSettings(Handle storage, Handle settings, Rect*, ModalFilterUPP filterProc) {
    QtEncoderInstance* e = Encoder(storage);
    CompressorSettings record = e->settings;
    CompressorSettings fromHost;
    if (CompressorSettings::Load(settings, &fromHost))
        record = fromHost;
    const int16_t previous = CurResFile();
    int16_t resFile = 0;
    if (OpenAComponentResFile(e->self, &resFile) != noErr)
        return codecErr;
    // The dialog is looked up in the current resource file, so the component's file is made
    // current for the dialog and the host's is restored before closing it.
    UseResFile(resFile);
    // Ids 103 to 107 are the subtype rows Z8Y4 to Z8G0; for other ids the check box is shown
    // inactive.
    const bool enabled = e->compressedId >= 103 && e->compressedId <= 107;
    if (RunSettingsDialog(&record, filterProc, enabled))
        WriteSettings(settings, record);
    UseResFile(previous);
    CloseComponentResFile(resFile);
    return noErr;
}

// Returns true only for OK, and changes the record only then. The value is reduced to 0 or 1: a
// record holding 5 shows a checked box and comes back as 1 if it is left checked.
bool RunSettingsDialog(CompressorSettings* record, ModalFilterUPP filterProc, bool enabled) {
    DialogPtr dialog = GetNewDialog(kSettingsDialog, nullptr, kQtInFrontOfAllWindows());
    if (!dialog)
        return false;
    SetDialogDefaultItem(dialog, kItemOk);
    SetDialogCancelItem(dialog, kItemCancel);
    int16_t type = 0;
    Handle item = nullptr;
    Rect box{};
    GetDialogItem(dialog, kItemFullRange, &type, &item, &box);
    auto check = reinterpret_cast<ControlHandle>(item);
    if (!check) {
        DisposeDialog(dialog);
        return false;
    }
    SetControlValue(check, record->value != 0 ? 1 : 0);
    if (!enabled)
        HiliteControl(check, kQtControlInactive);
    int16_t hit = 0;
    do {
        ModalDialog(filterProc, &hit);
        // The Dialog Manager reports the hit but does not flip the check box, so the loop does it.
        if (hit == kItemFullRange)
            SetControlValue(check, GetControlValue(check) ? 0 : 1);
    } while (hit != kItemOk && hit != kItemCancel);
    // Read before DisposeDialog, which destroys the control.
    if (hit == kItemOk)
        record->value = GetControlValue(check);
    DisposeDialog(dialog);
    return hit == kItemOk;
}

// Session interface.

ComponentResult QTAPI EncoderPrepareToCompressFrames(Handle storage, ICMCompressorSessionRef session,
                                                     ICMCompressionSessionOptionsRef options,
                                                     ImageDescriptionHandle descHandle, void*,
                                                     CFDictionaryRef* attributes) {
    QtEncoderInstance* e = Encoder(storage);
    e->session = session;
    // The new options are retained before the old ones are released. If both are the same object,
    // the reverse order could free it in between.
    if (options)
        ICMCompressionSessionOptionsRetain(options);
    if (e->options)
        ICMCompressionSessionOptionsRelease(e->options);
    e->options = options;
    if (!descHandle || !*descHandle || !attributes)
        return paramErr;
    ImageDescription& desc = **descHandle;
    const int32_t w = desc.width, h = desc.height;

    Handle cpix = nullptr;
    if (GetComponentPublicResource(e->self, kQtPixelFormatsResourceType, 1, &cpix) != noErr || !cpix)
        return codecConditionErr;
    // The resource is a packed array of OSType values; trailing bytes too few for a whole value
    // are ignored.
    const int32_t count = *cpix ? GetHandleSize(cpix) / int32_t(sizeof(OSType)) : 0;
    auto pixelFormat = [&](int32_t i) {
        OSType t;
        // The handle is dereferenced on each call because its block may move between calls, and
        // memcpy avoids relying on alignment.
        std::memcpy(&t, *cpix + size_t(i) * sizeof(OSType), sizeof t);
        return t;
    };

    // The header comes from the input EncodeFrame will see: the first listed
    // pixel format the core takes, else the compressed id's counterpart.
    int32_t input = 0;
    // Zero marks that nothing has been found, so the loop stops at the first format the core
    // accepts. Listed formats missing from the table are skipped.
    for (int32_t i = 0; i < count && input == 0; ++i) {
        int32_t f = 0;
        if (!QtToZephlaneFormat(pixelFormat(i), e->depth, &f))
            continue;
        const ZephlaneFrameTypeEx in = InputType(*e, w, h, f);
        ZephlaneFrameTypeEx comp = CompressedType(*e, w, h);
        if (zephlane_compress_query(e->handle, reinterpret_cast<const ZephlaneFrameType*>(&in),
                                    reinterpret_cast<ZephlaneFrameType*>(&comp), nullptr, nullptr) == ZEPHLANE_OK)
            input = f;
    }
    if (input == 0) {
        input = e->compressedId;
        // The compressed id goes in through input and the counterpart format comes back in it.
        zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &input, 4);
    }

    e->begun = false;
    // Cleared before anything can fail, so an old header is not compared with frames of the new
    // session.
    e->glbl.clear();
    zephlane_compress_end(e->handle);
    const void* header = nullptr;
    int32_t headerSize = 0;
    if (Begin(*e, w, h, input, &header, &headerSize, nullptr) != ZEPHLANE_OK) {
        DisposeHandle(cpix);
        return codecConditionErr;
    }
    const bool stored = StoreHeader(descHandle, header, headerSize);
    // Kept so that EncoderEncodeFrame can compare its own header with the stored one. The copy is
    // made before the compression is ended.
    if (stored)
        e->glbl.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
    // This compression served only to produce the header; begun stays false, so the first frame
    // begins its own.
    zephlane_compress_end(e->handle);
    if (!stored) {
        DisposeHandle(cpix);
        return codecConditionErr;
    }

    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableArrayRef formats = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = int32_t(pixelFormat(i));
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
        CFArrayAppendValue(formats, n);
        // The array retains the number, so the local reference is dropped. The same holds below
        // for the array, width and height put into the dictionary.
        CFRelease(n);
    }
    DisposeHandle(cpix);
    CFDictionarySetValue(dict, __CFStringMakeConstantString("PixelFormatType"), formats);
    CFRelease(formats);
    const int32_t wv = w, hv = h;
    CFNumberRef width = CFNumberCreate(nullptr, kCFNumberSInt32Type, &wv);
    CFNumberRef height = CFNumberCreate(nullptr, kCFNumberSInt32Type, &hv);
    CFDictionarySetValue(dict, __CFStringMakeConstantString("Width"), width);
    CFDictionarySetValue(dict, __CFStringMakeConstantString("Height"), height);
    CFRelease(width);
    CFRelease(height);
    *attributes = dict;

    desc.cType = e->subtype;
    desc.depth = int16_t(e->depth);
    return noErr;
}

ComponentResult QTAPI EncoderEncodeFrame(Handle storage, ICMCompressorSourceFrameRef sourceFrame, uint32_t) {
    QtEncoderInstance* e = Encoder(storage);
    CVPixelBufferRef buffer = ICMCompressorSourceFrameGetPixelBuffer(sourceFrame);
    if (!buffer)
        return paramErr;
    const size_t w = CVPixelBufferGetWidth(buffer), h = CVPixelBufferGetHeight(buffer);
    int32_t format = 0;
    // The sizes are checked before they are narrowed to 32 bits.
    if (w > INT32_MAX || h > INT32_MAX || !QtToZephlaneFormat(CVPixelBufferGetPixelFormatType(buffer), e->depth, &format))
        return paramErr;
    const ZephlaneFrameType type{int32_t(w), int32_t(h), format};
    // Frames of unchanged size and format reuse the running compression. A change ends it and
    // begins another, which also updates maxFrameSize.
    if (!e->begun || type.width != e->current.width || type.height != e->current.height ||
        type.format != e->current.format) {
        zephlane_compress_end(e->handle);
        // Cleared before Begin, so a failure here or a header mismatch makes the next frame begin
        // again.
        e->begun = false;
        const void* header = nullptr;
        int32_t headerSize = 0;
        if (Begin(*e, type.width, type.height, format, &header, &headerSize, &e->maxFrameSize) != ZEPHLANE_OK)
            return codecConditionErr;
        // frames must match the stream header stored in the description
        if (!e->glbl.empty() && (size_t(headerSize) != e->glbl.size() ||
                                 std::memcmp(header, e->glbl.data(), e->glbl.size()) != 0)) {
            zephlane_compress_end(e->handle);
            return codecConditionErr;
        }
        e->begun = true;
        e->current = type;
    }
    ICMMutableEncodedFrameRef encoded = nullptr;
    if (e->maxFrameSize <= 0 ||
        ICMEncodedFrameCreateMutable(e->session, sourceFrame, ByteCount(e->maxFrameSize), &encoded) != noErr || !encoded)
        return codecConditionErr;

    // The base address may be read only while the buffer is locked. Both steps that can fail feed
    // one result, so the unlock below runs either way.
    CVPixelBufferLockBaseAddress(buffer, 0);
    ZephlanePlanes planes;
    int32_t size = 0;
    const bool ok = PackedPlane(CVPixelBufferGetBaseAddress(buffer), int64_t(CVPixelBufferGetBytesPerRow(buffer)),
                                e->current.height, &planes) &&
                    zephlane_compress(e->handle, &planes, ICMEncodedFrameGetDataPtr(encoded), &size) == ZEPHLANE_OK;
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    if (!ok) {
        ICMEncodedFrameRelease(encoded);
        return codecBadDataErr;
    }
    // Cuts the frame from its allocated bound down to the bytes written.
    ICMEncodedFrameSetDataSize(encoded, ByteCount(size));
    // the frame depends on no other sample and no other sample depends on it
    ICMEncodedFrameSetMediaSampleFlags(encoded, mediaSampleDoesNotDependOnOthers | mediaSampleIsNotDependedOnByOthers);
    ICMCompressorSessionEmitEncodedFrame(e->session, encoded, 1, &sourceFrame);
    // Drops this function's own reference after the session has been given the frame.
    ICMEncodedFrameRelease(encoded);
    return noErr;
}

// Nothing is left pending, because EncoderEncodeFrame emits its frame before returning.
ComponentResult QTAPI EncoderCompleteFrame(Handle, ICMCompressorSourceFrameRef, uint32_t) {
    return noErr;
}
