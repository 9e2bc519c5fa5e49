// Our own declarations of the QuickTime for Windows calls and records the
// component uses: component dispatch, image-compression records and
// callbacks, handles, pixel maps, the compression-session, pixel-buffer and
// CoreFoundation calls, and the dialog and resource calls. Records are laid
// out as the 32-bit host lays them out: 2-byte packing, 4-byte long and
// pointers; the host calls are plain cdecl functions without dllimport, the
// CoreFoundation ones are imported as CoreFoundation declares them.
#ifndef ZEPHLANE_QT_HOST_H
#define ZEPHLANE_QT_HOST_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// The macro stands in the function pointer types as well as in the declarations. If a callback
// lacked it in a build with another default convention, caller and callee would disagree about who
// clears the stack.
#define QTAPI __cdecl
#else
#define QTAPI
#endif

// QuickTime calls carry no import attribute; CoreFoundation's are dllimport.
#if defined(_WIN32)
#if defined(QT_HOST_IMPLEMENTATION)
#define QT_HOST_API __declspec(dllexport)
// Code that defines QT_HOST_IMPLEMENTATION supplies these functions itself, so both groups are
// exported instead of imported.
#define QT_CF_API __declspec(dllexport)
#else
#define QT_HOST_API
// The import attribute matters most for the kCFType callback constants: they are variables inside
// the library, and data is reached correctly only through the import table.
#define QT_CF_API __declspec(dllimport)
#endif
#else
// Keeps the symbols visible to other modules even when the build hides symbols by default.
#define QT_HOST_API __attribute__((visibility("default")))
#define QT_CF_API __attribute__((visibility("default")))
#endif

extern "C" {

// Only 16 bits wide. The codec errors fit, but the two 0x8000800x component errors don't and need
// a ComponentResult.
typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef int32_t ComponentResult;
typedef uint32_t OSType;
typedef uint8_t Boolean;
typedef char* Ptr;
// Points to a master pointer, not to the data. The block may move when it is resized, so
// dereference again after such a call instead of keeping the inner pointer.
typedef Ptr* Handle;
typedef int32_t Size;
// 16.16 fixed point: 72 dpi is 0x00480000.
typedef int32_t Fixed;
typedef uint32_t ProcInfoType;
typedef uint32_t CodecQ;
typedef uint16_t CodecFlags;
typedef int32_t ImageSequence;
typedef uint32_t ByteCount;
typedef uint32_t MediaSampleFlags;
// A carrier for procedures of differing signatures. Code that calls through it directly must first
// cast it back to the procedure's real type.
typedef int32_t (QTAPI* ProcPtr)(void);
typedef ProcPtr ComponentFunctionUPP;

// OSTypes carry their first character in the most significant byte.
constexpr OSType QtFourCC(const char (&s)[5]) {
    // The parameter type takes four characters plus the terminator, so a literal of another length
    // does not compile. The uint8_t casts keep characters above 0x7F from sign-extending over
    // their neighbours. "thng" gives 0x74686E67.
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
// The value exceeds the largest int32_t, so it is written unsigned and cast; as a signed number it
// is -2147450879. Cut to an OSErr it would become -32767.
constexpr ComponentResult badComponentInstance = ComponentResult(0x80008001u);
constexpr ComponentResult badComponentSelector = ComponentResult(0x80008002u);

// The host's records are 2-byte packed; builds with 8-byte pointers (the
// native test builds) have no host to match and keep natural alignment, so
// that no pointer field is misaligned.
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 2)
#else
#pragma pack(push)
#endif

// Component Manager.
struct ComponentInstanceRecord;
// The record is never defined here, so an instance can only be passed along, not looked into.
typedef ComponentInstanceRecord* ComponentInstance;

// The header of a variable-length record: params names the first slot and the others follow it in
// memory. sizeof already includes one slot, so it is not the size of a call with no arguments or
// with several.
struct ComponentParameters {
    uint8_t flags;
    uint8_t paramSize;  // bytes of parameters that follow
    int16_t what;       // selector
    intptr_t params[1]; // the call's arguments, one slot each
};

// Five 32-bit fields, in the same order as the first 20 bytes of a 'thng' resource.
struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    uint32_t componentFlags;
    uint32_t componentFlagsMask;
};

// Selectors shared by every component.
constexpr int16_t kComponentOpenSelect = -1;
// The selectors common to components are negative and the codec ones below start at zero, so the
// sign of what separates the two groups.
constexpr int16_t kComponentCloseSelect = -2;
constexpr int16_t kComponentCanDoSelect = -3;
constexpr int16_t kComponentVersionSelect = -4;
constexpr int16_t kComponentRegisterSelect = -5;
constexpr int16_t kComponentTargetSelect = -6;
constexpr int16_t kComponentUnregisterSelect = -7;
constexpr int16_t kComponentGetMPWorkFunctionSelect = -8;

// Image codec selectors.
constexpr int16_t kImageCodecGetCodecInfoSelect = 0x0000;
constexpr int16_t kImageCodecGetMaxCompressionSizeSelect = 0x0002;
constexpr int16_t kImageCodecPreCompressSelect = 0x0003;
constexpr int16_t kImageCodecBandCompressSelect = 0x0004;
constexpr int16_t kImageCodecRequestSettingsSelect = 0x000B;
constexpr int16_t kImageCodecGetSettingsSelect = 0x000C;
constexpr int16_t kImageCodecSetSettingsSelect = 0x000D;
constexpr int16_t kImageCodecPrepareToCompressFramesSelect = 0x0037;
constexpr int16_t kImageCodecEncodeFrameSelect = 0x0038;
constexpr int16_t kImageCodecCompleteFrameSelect = 0x0039;
constexpr int16_t kImageCodecProcessBetweenPassesSelect = 0x003C;
// From here on the selectors are the calls that the base decompressor makes on the codec it
// drives, with Initialize and Preflight before the band calls.
constexpr int16_t kImageCodecPreflightSelect = 0x0200;
constexpr int16_t kImageCodecInitializeSelect = 0x0201;
constexpr int16_t kImageCodecBeginBandSelect = 0x0202;
constexpr int16_t kImageCodecDrawBandSelect = 0x0203;
constexpr int16_t kImageCodecEndBandSelect = 0x0204;
constexpr int16_t kImageCodecQueueStartingSelect = 0x0205;
constexpr int16_t kImageCodecQueueStoppingSelect = 0x0206;

// Parameter layouts of the handlers (result, storage, then each argument);
// only PowerPC Mac OS reads them, the Windows call-with-storage takes none.
constexpr ProcInfoType kQtProcInfoStorage = 0xF0;               // Version, QueueStarting, QueueStopping
// After the low four bits, each pair of bits gives a size, 2 for two bytes and 3 for four: first
// the result, then the storage, then the arguments. 0x2F0 is thus a 4-byte result, 4-byte storage
// and one short.
constexpr ProcInfoType kQtProcInfoStorageShort = 0x2F0;         // CanDo
constexpr ProcInfoType kQtProcInfoStorageLong = 0x3F0;          // one 4-byte argument
constexpr ProcInfoType kQtProcInfoStorageLongLong = 0xFF0;      // EncodeFrame, CompleteFrame
constexpr ProcInfoType kQtProcInfoStorage3Long = 0x3FF0;        // BeginBand, RequestSettings
// Above the 0xF0 for result and storage, 0x3B reads from the low end as 3, 2, 3: four bytes, two
// bytes, four bytes.
constexpr ProcInfoType kQtProcInfoEndBand = 0x3BF0;             // pointer, short, long
// The five arguments read as 3, 3, 2, 3, 3, so the third is the short one.
constexpr ProcInfoType kQtProcInfoGetMaxCompressionSize = 0x3EFF0;
constexpr ProcInfoType kQtProcInfoPrepareToCompressFrames = 0x3FFF0;

// Version answered by image codecs: the interface version in the high word.
constexpr int32_t kQtCodecInterfaceVersion = 2;

// The host hands this handle back as the storage argument of later calls on the instance, which is
// how state survives from one call to the next.
QT_HOST_API void QTAPI SetComponentInstanceStorage(ComponentInstance self, Handle storage);
QT_HOST_API OSErr QTAPI GetComponentInfo(ComponentInstance component, ComponentDescription* desc, Handle name,
                                          Handle info, Handle icon);
QT_HOST_API OSErr QTAPI OpenADefaultComponent(OSType type, OSType subType, ComponentInstance* instance);
// Balances a successful OpenADefaultComponent; without it the opened instance leaks.
QT_HOST_API OSErr QTAPI CloseComponent(ComponentInstance instance);
// After this, instance sends the calls it would make on itself to target, so that an outer
// component can override them.
QT_HOST_API ComponentResult QTAPI ComponentSetTarget(ComponentInstance instance, ComponentInstance target);
// Forwards a call with its parameter record as received, which lets a component pass on selectors
// it doesn't handle without knowing their arguments.
QT_HOST_API ComponentResult QTAPI DelegateComponentCall(ComponentParameters* params, ComponentInstance delegate);
QT_HOST_API ComponentResult QTAPI ComponentFunctionImplemented(ComponentInstance instance, int16_t selector);
// Calls func with the storage and the parameters as laid out in params.
QT_HOST_API ComponentResult QTAPI CallComponentFunctionWithStorage(Handle storage, ComponentParameters* params,
                                                                   ComponentFunctionUPP func);
// resId is the public id, not the stored one: the 'thnr' map translates it, so a codec asks for
// 'cdci' 1 and gets the resource with id 128.
QT_HOST_API OSErr QTAPI GetComponentPublicResource(ComponentInstance component, OSType resType, int16_t resId,
                                                    Handle* resource);
QT_HOST_API OSErr QTAPI OpenAComponentResFile(ComponentInstance component, int16_t* refNum);
// Takes the reference number that OpenAComponentResFile stored, once the resources of that file
// are no longer needed.
QT_HOST_API OSErr QTAPI CloseComponentResFile(int16_t refNum);

// Resource Manager.
QT_HOST_API int16_t QTAPI CurResFile(void);
// The current resource file is shared state. Read it with CurResFile first and set it back
// afterwards, or later lookups by other code start in the wrong file.
QT_HOST_API void QTAPI UseResFile(int16_t refNum);

// Memory Manager.
QT_HOST_API Handle QTAPI NewHandle(Size size);
// Like NewHandle but with the block zeroed. Both return null when memory runs out.
QT_HOST_API Handle QTAPI NewHandleClear(Size size);
QT_HOST_API void QTAPI DisposeHandle(Handle h);
QT_HOST_API Size QTAPI GetHandleSize(Handle h);
// Returns nothing, so a failed resize shows only in MemError, which must be read before another
// Memory Manager call replaces the result.
QT_HOST_API void QTAPI SetHandleSize(Handle h, Size size);
QT_HOST_API OSErr QTAPI MemError(void);

// Image records.
struct Rect {
    // Vertical comes before horizontal, and bottom and right lie just outside the area: a 1920 by
    // 1080 picture at the origin is 0, 0, 1080, 1920.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Takes 50 bytes on the host. The packing puts packSize at offset 18, where natural alignment
// would move it to 20 and shift the fields after it.
struct PixMap {
    Ptr baseAddr;
    int16_t rowBytes; // the top bits are flags: read it with QTGetPixMapPtrRowBytes
    Rect bounds;
    int16_t pmVersion;
    int16_t packType;
    int32_t packSize;
    Fixed hRes;
    Fixed vRes;
    int16_t pixelType;
    int16_t pixelSize;
    int16_t cmpCount;
    int16_t cmpSize;
    OSType pixelFormat; // 0: pixelSize names the layout
    void* pmTable;
    void* pmExt;
};
typedef PixMap* PixMapPtr;
typedef PixMap** PixMapHandle;

// The fixed part is 86 bytes on the host. With natural alignment sizeof rounds up to 88, so it
// can't stand for the stored size in every build. idSize also counts the extensions that follow
// the fixed part.
struct ImageDescription {
    int32_t idSize;
    OSType cType;
    int32_t resvd1;
    int16_t resvd2;
    int16_t dataRefIndex;
    int16_t version;
    int16_t revisionLevel;
    int32_t vendor;
    CodecQ temporalQuality;
    CodecQ spatialQuality;
    int16_t width;
    int16_t height;
    Fixed hRes;
    Fixed vRes;
    int32_t dataSize;
    int16_t frameCount;
    // A length byte and up to 31 characters, the same form as the name at the start of the 'cdci'
    // record.
    uint8_t name[32];
    int16_t depth;
    int16_t clutID;
};
typedef ImageDescription* ImageDescriptionPtr;
typedef ImageDescription** ImageDescriptionHandle;

// The 'cdci' record; the component copies it whole from its resource.
struct CodecInfo {
    // As long as kQtCodecInfoSize and the record that CodecInfoResource writes. Plain bytes need
    // no alignment, so the copy has no padding to allow for.
    uint8_t bytes[72];
};

// The codec fills this in to tell its caller what it needs, such as the pixel depth it wants and
// the height of the bands it can take.
struct CodecCapabilities {
    int32_t flags;
    int16_t wantedPixelSize;
    int16_t extendWidth;
    int16_t extendHeight;
    int16_t bandMin;
    int16_t bandInc;
    int16_t pad;
    uint32_t time;
    int32_t flags2;
};

// Capability flags, frame type and sample flags.
constexpr int32_t codecCanAsync = 1 << 13;
constexpr int32_t codecCanAsyncWhen = 1 << 16;
constexpr int32_t codecWantsDestinationPixels = 1 << 22;
constexpr uint8_t kCodecFrameTypeKey = 1;
// The two sample flags are independent of each other. A frame that needs no other frame and that
// no other frame needs can carry both, together 0x28000000.
constexpr MediaSampleFlags mediaSampleIsNotDependedOnByOthers = 1u << 27;
constexpr MediaSampleFlags mediaSampleDoesNotDependOnOthers = 1u << 29;

// Callbacks of the image-compression records: a procedure and its reference value.
// (the reference values are a long: pointer-sized here, 4 bytes on the host)
typedef OSErr(QTAPI* ICMDataProcPtr)(Ptr* data, int32_t bytesNeeded, intptr_t refCon);
// The procedure gets the address of the data pointer and may change it, so the reader must go on
// from the updated pointer.
struct ICMDataProcRecord {
    ICMDataProcPtr dataProc; // null: the data is all present
    intptr_t dataRefCon;
};
// One layout serves the three callback kinds below. Their names are aliases of a single type, so
// the compiler won't notice if one kind is passed for another.
struct ICMProcRecord {
    ProcPtr proc;
    intptr_t refCon;
};
typedef ICMProcRecord ICMProgressProcRecord;
typedef ICMProcRecord ICMCompletionProcRecord;
typedef ICMProcRecord ICMFlushProcRecord;

// Fields that are held only as void* or marked reserved still have to stay, because removing one
// would shift those behind it away from where the host puts them.
struct CodecCompressParams {
    ImageSequence sequenceID;
    ImageDescriptionHandle imageDescription;
    Ptr data;
    int32_t bufferSize;
    int32_t frameNumber;
    int32_t startLine;
    int32_t stopLine;
    int32_t conditionFlags;
    CodecFlags callerFlags;
    // Lies at offset 34 on the host, just after the 16-bit callerFlags; without the 2-byte packing
    // it would move to 36.
    CodecCapabilities* capabilities;
    ICMProgressProcRecord progressProcRecord;
    ICMCompletionProcRecord completionProcRecord;
    ICMFlushProcRecord flushProcRecord;
    // Both pixel maps are embedded by value, so a change to PixMap also moves the fields that
    // follow here.
    PixMap srcPixMap;
    PixMap prevPixMap;
    CodecQ spatialQuality;
    CodecQ temporalQuality;
    Fixed similarity;
    void* dataRateParams;
    int32_t reserved;
    uint16_t majorSourceChangeSeed;
    uint16_t minorSourceChangeSeed;
    void* sourceData;
    int32_t preferredPacketSizeInBytes;
    int32_t requestedBufferWidth;
    int32_t requestedBufferHeight;
    OSType wantedSourcePixelType;
    int32_t compressedDataSize; // non-zero overrides dataSize
    uint32_t taskWeight;
    OSType taskName;
};

// Shares its first fields with CodecCompressParams up to the completion callback and differs from
// there on, so a pointer to one must not be used as the other.
struct CodecDecompressParams {
    ImageSequence sequenceID;
    ImageDescriptionHandle imageDescription;
    Ptr data;
    int32_t bufferSize;
    int32_t frameNumber;
    int32_t startLine;
    int32_t stopLine;
    int32_t conditionFlags;
    CodecFlags callerFlags;
    CodecCapabilities* capabilities;
    ICMProgressProcRecord progressProcRecord;
    ICMCompletionProcRecord completionProcRecord;
    ICMDataProcRecord dataProcRecord;
    void* port;
    PixMap dstPixMap;
    void* maskBits;
    void* mattePixMap;
    Rect srcRect;
    void* matrix;
    CodecQ accuracy;
    int16_t transferMode;
    void* frameTime;
    int32_t reserved[1];
    int8_t matrixFlags;
    int8_t matrixType;
    Rect dstRect;
    uint16_t majorSourceChangeSeed;
    uint16_t minorSourceChangeSeed;
    void* sourceData;
    void* maskRegion;
    // The outer level is a handle: dereferenced once, it gives the current address of the list.
    OSType** wantedDestinationPixelTypes; // 0-terminated
    int32_t screenFloodMethod;
    int32_t screenFloodValue;
    int16_t preferredOffscreenPixelSize;
    void* syncFrameTime;
    Boolean needUpdateOnTimeChange;
    Boolean enableBlackLining;
    Boolean needUpdateOnSourceChange;
    Boolean pad;
    int32_t unused;
    void* finalDestinationPort;
    int32_t requestedBufferWidth;
    int32_t requestedBufferHeight;
    Rect displayableAreaOfRequestedBuffer;
    Boolean requestedSingleField;
    Boolean needUpdateOnNextIdle;
    Boolean pad2[2];
    Fixed bufferGammaLevel;
    uint32_t taskWeight;
    OSType taskName;
    Boolean pad3;
    uint8_t destinationBufferMemoryPreference;
    uint8_t codecBufferMemoryPreference;
    Boolean onlyUseCodecIfItIsInUserPreferredCodecList;
    uint8_t mediaContextID[16];
    uint8_t deinterlaceRequest;
    uint8_t deinterlaceAnswer;
    uint8_t pad4[2];
    int32_t reserved2;
    uint32_t reserved3;
    uint32_t reserved4;
    void* reserved5;
    void* reserved6;
    void* reserved7;
    void* reserved8;
};

// Filled in by the codec when the base decompressor initializes it. The fields add up to 32 bytes,
// and the pads hold the places of bytes that have no name here.
struct ImageSubCodecDecompressCapabilities {
    int32_t recordSize;
    // Size of the codec's own per-frame record. The base decompressor allocates that much and
    // passes it as userDecompressRecord.
    int32_t decompressRecordSize;
    Boolean canAsync;
    uint8_t pad0;
    int16_t suggestedQueueSize;
    Boolean canProvideTrigger;
    Boolean subCodecFlushesScreen;
    Boolean subCodecCallsDrawBandComplete;
    uint8_t pad2;
    Boolean isChildCodec;
    uint8_t reserved1;
    uint8_t pad4;
    Boolean subCodecIsMultiBufferAware;
    Boolean subCodecSupportsOutOfOrderDisplayTimes;
    Boolean subCodecSupportsScheduledBackwardsPlaybackWithDifferenceFrames;
    Boolean subCodecNeedsHelpReportingNonDisplayableFrames;
    Boolean baseCodecShouldCallDecodeBandForAllFrames;
    uint8_t pad5[2];
    Boolean subCodecSupportsDrawInDecodeOrder;
    Boolean subCodecSupportsDecodeSmoothing;
    uint8_t pad6[4];
};

// Describes one frame while it goes through the begin, draw and end band calls. Several frames can
// be queued, so per-frame state belongs in userDecompressRecord and not in the codec's globals.
struct ImageSubCodecDecompressRecord {
    Ptr baseAddr;
    // A full 32-bit stride without the flag bits of PixMap::rowBytes.
    int32_t rowBytes;
    Ptr codecData;
    ICMProgressProcRecord progressProcRecord;
    ICMDataProcRecord dataProcRecord;
    void* userDecompressRecord;
    uint8_t frameType; // kCodecFrameTypeKey: key frame
    Boolean inhibitMP;
    uint8_t pad[2];
    int32_t priv[2];
    ProcPtr drawBandCompleteUPP;
    void* drawBandCompleteRefCon;
    void* reserved1;
    int32_t reserved2;
    int32_t reserved3;
};

#pragma pack(pop)

// Image Compression Manager.
QT_HOST_API OSErr QTAPI GetImageDescriptionExtension(ImageDescriptionHandle desc, Handle* extension, int32_t idType,
                                                      int32_t index);
// The description grows to take the extension and its block may move, so an ImageDescriptionPtr
// taken earlier has to be fetched again.
QT_HOST_API OSErr QTAPI AddImageDescriptionExtension(ImageDescriptionHandle desc, Handle extension, int32_t idType);
QT_HOST_API OSErr QTAPI RemoveImageDescriptionExtension(ImageDescriptionHandle desc, int32_t idType, int32_t index);
// Returns the stride with the flag bits removed; the raw field would give a wrong distance between
// rows.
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
// The mutable reference converts to this one implicitly, so a frame under construction can go
// straight to ICMEncodedFrameRelease.
typedef const ICMEncodedFrameRecord* ICMEncodedFrameRef;
typedef CVPixelBufferRecord* CVPixelBufferRef;
typedef int32_t CVReturn;
// 64 bits wide even on the 32-bit host, where it fills two stack slots; a narrower type would
// leave half of the argument undefined.
typedef uint64_t CVOptionFlags;

// Needed when the options are kept beyond the call that passed them in, with one release for each
// retain.
QT_HOST_API ICMCompressionSessionOptionsRef QTAPI ICMCompressionSessionOptionsRetain(
    ICMCompressionSessionOptionsRef options);
QT_HOST_API void QTAPI ICMCompressionSessionOptionsRelease(ICMCompressionSessionOptionsRef options);
QT_HOST_API CVPixelBufferRef QTAPI ICMCompressorSourceFrameGetPixelBuffer(ICMCompressorSourceFrameRef frame);
// Starts the path of an output frame: create it with room for the largest result, write through
// ICMEncodedFrameGetDataPtr, set the size actually used and the sample flags, emit it, then
// release it. Emitting does not give up the caller's reference.
QT_HOST_API OSStatus QTAPI ICMEncodedFrameCreateMutable(ICMCompressorSessionRef session,
                                                         ICMCompressorSourceFrameRef frame, ByteCount bufferSize,
                                                         ICMMutableEncodedFrameRef* encoded);
QT_HOST_API uint8_t* QTAPI ICMEncodedFrameGetDataPtr(ICMMutableEncodedFrameRef encoded);
QT_HOST_API OSStatus QTAPI ICMEncodedFrameSetDataSize(ICMMutableEncodedFrameRef encoded, ByteCount size);
QT_HOST_API OSStatus QTAPI ICMEncodedFrameSetMediaSampleFlags(ICMMutableEncodedFrameRef encoded,
                                                               MediaSampleFlags flags);
// frames is an array of frameCount source frames, so a codec that makes one output frame from each
// source passes 1 and the address of its reference.
QT_HOST_API OSStatus QTAPI ICMCompressorSessionEmitEncodedFrame(ICMCompressorSessionRef session,
                                                                 ICMMutableEncodedFrameRef encoded, int32_t frameCount,
                                                                 ICMCompressorSourceFrameRef* frames);
QT_HOST_API void QTAPI ICMEncodedFrameRelease(ICMEncodedFrameRef encoded);

QT_HOST_API size_t QTAPI CVPixelBufferGetWidth(CVPixelBufferRef buffer);
QT_HOST_API size_t QTAPI CVPixelBufferGetHeight(CVPixelBufferRef buffer);
// May be larger than the width times the pixel size, so step from row to row by this value.
QT_HOST_API size_t QTAPI CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
QT_HOST_API OSType QTAPI CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
// Must succeed before the base address is read. Unlock with the same flags once the pixels are no
// longer used.
QT_HOST_API CVReturn QTAPI CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags flags);
QT_HOST_API CVReturn QTAPI CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags flags);
QT_HOST_API void* QTAPI CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);

// CoreFoundation: dictionaries, arrays, numbers and constant strings.
typedef int32_t CFIndex;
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
// The callback tables stay incomplete types, since only their addresses are passed on.
struct CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks;
struct CFArrayCallBacks;
// The fixed underlying type makes the argument four bytes wide. With this value CFNumberCreate
// reads an int32_t through its pointer.
enum CFNumberType : int32_t { kCFNumberSInt32Type = 3 };

// Containers created with these tables retain what is put in and release it when they go, so the
// caller still releases its own reference after adding an object.
QT_CF_API extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
QT_CF_API extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
QT_CF_API extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// What a constant string names; the host keeps one object per text.
QT_CF_API CFStringRef QTAPI __CFStringMakeConstantString(const char* text);
QT_CF_API CFMutableDictionaryRef QTAPI CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                                  const CFDictionaryKeyCallBacks* keyCallBacks,
                                                                  const CFDictionaryValueCallBacks* valueCallBacks);
QT_CF_API void QTAPI CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
QT_CF_API CFMutableArrayRef QTAPI CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                        const CFArrayCallBacks* callBacks);
QT_CF_API void QTAPI CFArrayAppendValue(CFMutableArrayRef array, const void* value);
QT_CF_API CFNumberRef QTAPI CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// Gives back what a Create call returned. Null is not allowed, so test the result of a creation
// that may have failed.
QT_CF_API void QTAPI CFRelease(CFTypeRef object);

// Dialog Manager.
struct WindowRecord;
struct DialogRecord;
struct ControlRecord;
struct EventRecord;
typedef WindowRecord* WindowPtr;
typedef DialogRecord* DialogPtr;
typedef ControlRecord** ControlHandle;
typedef Boolean(QTAPI* ModalFilterUPP)(DialogPtr dialog, EventRecord* event, int16_t* itemHit);

// A pointer value of -1 means in front of the other windows. It is a function because
// reinterpret_cast can't appear in a constant expression.
inline WindowPtr kQtInFrontOfAllWindows() { return reinterpret_cast<WindowPtr>(intptr_t(-1)); }
constexpr int16_t kQtControlInactive = 255;
constexpr int16_t kQtControlActive = 0;

// The dialog template is looked up in the open resource files, so the component's file has to be
// opened first. A null result means the dialog could not be made.
QT_HOST_API DialogPtr QTAPI GetNewDialog(int16_t dialogId, void* storage, WindowPtr behind);
QT_HOST_API void QTAPI DisposeDialog(DialogPtr dialog);
QT_HOST_API OSErr QTAPI SetDialogDefaultItem(DialogPtr dialog, int16_t item);
QT_HOST_API OSErr QTAPI SetDialogCancelItem(DialogPtr dialog, int16_t item);
// The results come back through the pointers. For a control item the handle must be cast to
// ControlHandle before the control calls can use it.
QT_HOST_API void QTAPI GetDialogItem(DialogPtr dialog, int16_t item, int16_t* itemType, Handle* itemHandle, Rect* box);
// Returns after each hit on an enabled item, so it is called in a loop until the item is one that
// closes the dialog.
QT_HOST_API void QTAPI ModalDialog(ModalFilterUPP filter, int16_t* itemHit);
QT_HOST_API int16_t QTAPI GetControlValue(ControlHandle control);
QT_HOST_API void QTAPI SetControlValue(ControlHandle control, int16_t value);
QT_HOST_API void QTAPI HiliteControl(ControlHandle control, int16_t state);

// Registration resources (data big-endian, as in the component's resource file).
constexpr OSType kQtThingResourceType = QtFourCC("thng");
constexpr OSType kQtEntryPointResourceType = QtFourCC("dlle");
constexpr OSType kQtPublicResourceMapType = QtFourCC("thnr");
constexpr OSType kQtCodecInfoResourceType = QtFourCC("cdci");
constexpr OSType kQtPixelFormatsResourceType = QtFourCC("cpix");
// The trailing space is part of the type; without it the literal would be too short for QtFourCC.
constexpr OSType kQtStringResourceType = QtFourCC("STR ");
constexpr int16_t kQtPlatformWin32 = 4;
constexpr uint32_t kQtComponentHasMultiplePlatforms = 0x08;
// Counts the 4-byte number of platform entries as well, so the first entry starts exactly at byte
// 58.
constexpr int32_t kQtThingSize = 58;         // up to the platform entries
constexpr int32_t kQtPlatformEntrySize = 12;
// A map of two entries is therefore 32 bytes, with no count in front.
constexpr int32_t kQtPublicResourceEntrySize = 16;
constexpr int32_t kQtCodecInfoSize = 72;

} // extern "C"

#endif
