// Our own declarations of the QuickTime for Windows calls and records the
// component uses: component dispatch, image-compression records and
// callbacks, handles, pixel maps, the compression-session, pixel-buffer and
// CoreFoundation calls, and the dialog and resource calls. Field order and
// the values not fixed by the host's documented behaviour are ours: binary
// compatibility with a real QuickTime install is not claimed.
#ifndef ZEPHLANE_QT_HOST_H
#define ZEPHLANE_QT_HOST_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define QTAPI __cdecl
#else
#define QTAPI
#endif

// The host calls come from the client library QTMLClient.dll on Windows.
#if defined(_WIN32)
#if defined(QT_HOST_IMPLEMENTATION)
#define QT_HOST_API __declspec(dllexport)
#else
#define QT_HOST_API __declspec(dllimport)
#endif
#else
#define QT_HOST_API __attribute__((visibility("default")))
#endif

extern "C" {

typedef int16_t OSErr;
typedef int32_t ComponentResult;
typedef uint32_t OSType;
typedef uint8_t Boolean;
typedef char* Ptr;
typedef Ptr* Handle;
typedef uint32_t ProcInfoType;
typedef uint32_t CodecQ;
typedef void (QTAPI* ProcPtr)(void);

// OSTypes carry their first character in the most significant byte.
constexpr OSType QtFourCC(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

// Result codes.
constexpr ComponentResult noErr = 0;
constexpr ComponentResult paramErr = -50;
constexpr ComponentResult memFullErr = -108;
constexpr ComponentResult codecErr = -8960;
constexpr ComponentResult codecBadDataErr = -8969;
constexpr ComponentResult codecConditionErr = -8972;
constexpr ComponentResult badComponentSelector = ComponentResult(0x80008002u);

// Component Manager.
struct ComponentInstanceRecord;
typedef ComponentInstanceRecord* ComponentInstance;

struct ComponentParameters {
    uint8_t flags;
    uint8_t paramSize;
    int16_t what;       // selector
    intptr_t params[1]; // the call's arguments, laid out by the host
};

struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    uint32_t componentFlags;
    uint32_t componentFlagsMask;
};

// Selectors shared by every component.
constexpr int16_t kComponentOpenSelect = -1;
constexpr int16_t kComponentCloseSelect = -2;
constexpr int16_t kComponentCanDoSelect = -3;
constexpr int16_t kComponentVersionSelect = -4;
constexpr int16_t kComponentRegisterSelect = -5;
constexpr int16_t kComponentTargetSelect = -6;
constexpr int16_t kComponentUnregisterSelect = -7;
constexpr int16_t kComponentGetMPWorkFunctionSelect = -8;

QT_HOST_API void QTAPI SetComponentInstanceStorage(ComponentInstance self, Handle storage);
QT_HOST_API OSErr QTAPI GetComponentInfo(ComponentInstance component, ComponentDescription* desc, Handle name,
                                          Handle info, Handle icon);
QT_HOST_API OSErr QTAPI OpenADefaultComponent(OSType type, OSType subType, ComponentInstance* instance);
QT_HOST_API OSErr QTAPI CloseComponent(ComponentInstance instance);
QT_HOST_API ComponentResult QTAPI ComponentSetTarget(ComponentInstance instance, ComponentInstance target);
QT_HOST_API ComponentResult QTAPI DelegateComponentCall(ComponentParameters* params, ComponentInstance delegate);
QT_HOST_API ComponentResult QTAPI ComponentFunctionImplemented(ComponentInstance instance, int16_t selector);
QT_HOST_API ComponentResult QTAPI CallComponentFunctionWithStorageProcInfo(Handle storage, ComponentParameters* params,
                                                                           ProcPtr handler, ProcInfoType procInfo);
QT_HOST_API OSErr QTAPI GetComponentPublicResource(ComponentInstance component, OSType resType, int16_t resId,
                                                    Handle* resource);
QT_HOST_API OSErr QTAPI OpenAComponentResFile(ComponentInstance component, int16_t* refNum);
QT_HOST_API OSErr QTAPI CloseComponentResFile(int16_t refNum);

// Resource Manager.
QT_HOST_API int16_t QTAPI CurResFile(void);
QT_HOST_API void QTAPI UseResFile(int16_t refNum);

// Memory Manager.
QT_HOST_API Handle QTAPI NewHandle(int32_t size);
QT_HOST_API Handle QTAPI NewHandleClear(int32_t size);
QT_HOST_API void QTAPI DisposeHandle(Handle h);
QT_HOST_API int32_t QTAPI GetHandleSize(Handle h);
QT_HOST_API void QTAPI SetHandleSize(Handle h, int32_t size);
QT_HOST_API OSErr QTAPI MemError(void);

// Image records.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct PixMap {
    Ptr baseAddr;
    int32_t rowBytes;
    Rect bounds;
    int16_t pixelSize;
    OSType pixelFormat; // 0: pixelSize names the layout
};
typedef PixMap* PixMapPtr;
typedef PixMap** PixMapHandle;

struct ImageDescription {
    int32_t idSize;
    OSType cType;
    int16_t width;
    int16_t height;
    int32_t dataSize;
    int16_t depth;
};
typedef ImageDescription* ImageDescriptionPtr;
typedef ImageDescription** ImageDescriptionHandle;

struct CodecInfo {
    uint8_t bytes[72];
};

struct CodecCapabilities {
    int32_t flags;
    int16_t wantedPixelSize;
    int16_t bandMin;
    int16_t bandInc;
};

struct CodecDecompressParams {
    ImageDescriptionHandle imageDescription;
    int32_t bufferSize;
    CodecCapabilities* capabilities;
    PixMap dstPixMap;
    OSType** wantedDestinationPixelTypes;
};

struct CodecCompressParams {
    ImageDescriptionHandle imageDescription;
    Ptr data;
    int32_t bufferSize;
    int32_t compressedDataSize;
    CodecCapabilities* capabilities;
    PixMap srcPixMap;
    OSType wantedSourcePixelType;
};

// Data-loading procedure of a band: makes bytesNeeded bytes present at *data.
typedef OSErr(QTAPI* ICMDataProcPtr)(Ptr* data, int32_t bytesNeeded, intptr_t refCon);
struct ICMDataProcRecord {
    ICMDataProcPtr dataProc;
    intptr_t dataRefCon;
};

struct ImageSubCodecDecompressCapabilities {
    int32_t recordSize;
    int32_t decompressRecordSize;
    Boolean canAsync;
    uint8_t reserved[10];
    Boolean subCodecIsMultiBufferAware;
};
static_assert(offsetof(ImageSubCodecDecompressCapabilities, decompressRecordSize) == 4);
static_assert(offsetof(ImageSubCodecDecompressCapabilities, canAsync) == 8);
static_assert(offsetof(ImageSubCodecDecompressCapabilities, subCodecIsMultiBufferAware) == 19);

struct ImageSubCodecDecompressRecord {
    Ptr baseAddr;
    int32_t rowBytes;
    Ptr codecData;
    ICMDataProcRecord dataProcRecord; // dataProc null: the data is all present
    void* userDecompressRecord;
    uint8_t frameType; // 1: key frame
};

// Image Compression Manager.
QT_HOST_API OSErr QTAPI GetImageDescriptionExtension(ImageDescriptionHandle desc, Handle* extension, int32_t idType,
                                                      int32_t index);
QT_HOST_API OSErr QTAPI AddImageDescriptionExtension(ImageDescriptionHandle desc, Handle extension, int32_t idType);
QT_HOST_API OSErr QTAPI RemoveImageDescriptionExtension(ImageDescriptionHandle desc, int32_t idType, int32_t index);
QT_HOST_API int32_t QTAPI QTGetPixMapPtrRowBytes(PixMapPtr pixMap);

// Compression sessions and pixel buffers.
struct ICMCompressorSessionRecord;
struct ICMCompressionSessionOptionsRecord;
struct ICMCompressorSourceFrameRecord;
struct ICMEncodedFrameRecord;
struct CVPixelBufferRecord;
typedef ICMCompressorSessionRecord* ICMCompressorSessionRef;
typedef ICMCompressionSessionOptionsRecord* ICMCompressionSessionOptionsRef;
typedef ICMCompressorSourceFrameRecord* ICMCompressorSourceFrameRef;
typedef ICMEncodedFrameRecord* ICMMutableEncodedFrameRef;
typedef const ICMEncodedFrameRecord* ICMEncodedFrameRef;
typedef CVPixelBufferRecord* CVPixelBufferRef;

constexpr uint32_t kQtSampleIsIndependent = 0x28000000u; // depends on none, none depends on it

QT_HOST_API ICMCompressionSessionOptionsRef QTAPI ICMCompressionSessionOptionsRetain(
    ICMCompressionSessionOptionsRef options);
QT_HOST_API void QTAPI ICMCompressionSessionOptionsRelease(ICMCompressionSessionOptionsRef options);
QT_HOST_API CVPixelBufferRef QTAPI ICMCompressorSourceFrameGetPixelBuffer(ICMCompressorSourceFrameRef frame);
QT_HOST_API OSErr QTAPI ICMEncodedFrameCreateMutable(ICMCompressorSessionRef session, ICMCompressorSourceFrameRef frame,
                                                      uint32_t bufferSize, ICMMutableEncodedFrameRef* encoded);
QT_HOST_API uint8_t* QTAPI ICMEncodedFrameGetDataPtr(ICMMutableEncodedFrameRef encoded);
QT_HOST_API OSErr QTAPI ICMEncodedFrameSetDataSize(ICMMutableEncodedFrameRef encoded, uint32_t size);
QT_HOST_API OSErr QTAPI ICMEncodedFrameSetMediaSampleFlags(ICMMutableEncodedFrameRef encoded, uint32_t flags);
QT_HOST_API OSErr QTAPI ICMCompressorSessionEmitEncodedFrame(ICMCompressorSessionRef session,
                                                              ICMMutableEncodedFrameRef encoded, int32_t frameCount,
                                                              ICMCompressorSourceFrameRef* frames);
QT_HOST_API void QTAPI ICMEncodedFrameRelease(ICMEncodedFrameRef encoded);

QT_HOST_API size_t QTAPI CVPixelBufferGetWidth(CVPixelBufferRef buffer);
QT_HOST_API size_t QTAPI CVPixelBufferGetHeight(CVPixelBufferRef buffer);
QT_HOST_API size_t QTAPI CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
QT_HOST_API OSType QTAPI CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
QT_HOST_API int32_t QTAPI CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
QT_HOST_API int32_t QTAPI CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
QT_HOST_API void* QTAPI CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);

// CoreFoundation: dictionaries, arrays, numbers and constant strings.
typedef intptr_t CFIndex;
typedef const void* CFTypeRef;
struct CFAllocatorRecord;
struct CFStringRecord;
struct CFNumberRecord;
struct CFArrayRecord;
struct CFDictionaryRecord;
typedef const CFAllocatorRecord* CFAllocatorRef;
typedef const CFStringRecord* CFStringRef;
typedef const CFNumberRecord* CFNumberRef;
typedef CFArrayRecord* CFMutableArrayRef;
typedef const CFArrayRecord* CFArrayRef;
typedef CFDictionaryRecord* CFMutableDictionaryRef;
typedef const CFDictionaryRecord* CFDictionaryRef;
struct CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks;
struct CFArrayCallBacks;
enum CFNumberType : int32_t { kCFNumberSInt32Type = 3 };

QT_HOST_API extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
QT_HOST_API extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
QT_HOST_API extern const CFArrayCallBacks kCFTypeArrayCallBacks;

QT_HOST_API CFStringRef QTAPI CFStringMakeConstantString(const char* text);
QT_HOST_API CFMutableDictionaryRef QTAPI CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                                    const CFDictionaryKeyCallBacks* keyCallBacks,
                                                                    const CFDictionaryValueCallBacks* valueCallBacks);
QT_HOST_API void QTAPI CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
QT_HOST_API CFMutableArrayRef QTAPI CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                          const CFArrayCallBacks* callBacks);
QT_HOST_API void QTAPI CFArrayAppendValue(CFMutableArrayRef array, const void* value);
QT_HOST_API CFNumberRef QTAPI CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
QT_HOST_API void QTAPI CFRelease(CFTypeRef object);

// Dialog Manager.
struct WindowRecord;
struct DialogRecord;
struct ControlRecord;
struct EventRecord;
typedef WindowRecord* WindowPtr;
typedef DialogRecord* DialogPtr;
typedef ControlRecord** ControlHandle;
typedef Boolean(QTAPI* ModalFilterUPP)(DialogPtr dialog, EventRecord* event, int16_t* itemHit);

inline WindowPtr kQtInFrontOfAllWindows() { return reinterpret_cast<WindowPtr>(intptr_t(-1)); }
constexpr int16_t kQtControlInactive = 255;
constexpr int16_t kQtControlActive = 0;

QT_HOST_API DialogPtr QTAPI GetNewDialog(int16_t dialogId, void* storage, WindowPtr behind);
QT_HOST_API void QTAPI DisposeDialog(DialogPtr dialog);
QT_HOST_API OSErr QTAPI SetDialogDefaultItem(DialogPtr dialog, int16_t item);
QT_HOST_API OSErr QTAPI SetDialogCancelItem(DialogPtr dialog, int16_t item);
QT_HOST_API void QTAPI GetDialogItem(DialogPtr dialog, int16_t item, int16_t* itemType, Handle* itemHandle, Rect* box);
QT_HOST_API void QTAPI ModalDialog(ModalFilterUPP filter, int16_t* itemHit);
QT_HOST_API int16_t QTAPI GetControlValue(ControlHandle control);
QT_HOST_API void QTAPI SetControlValue(ControlHandle control, int16_t value);
QT_HOST_API void QTAPI HiliteControl(ControlHandle control, int16_t state);

} // extern "C"

#endif
