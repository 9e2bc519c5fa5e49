// VEGAS Pro file-I/O host ABI as the Zephlane plug-in uses it: ids, the
// interfaces the plug-in implements and calls, and the records it fills.
// Our own declarations; slots and fields not used by the plug-in are named
// by their place only: SlotN is vtable slot N, counting IUnknown's three
// methods as slots 0 to 2.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// __stdcall makes the callee pop its arguments, so on 32-bit Windows a method declared without it
// would leave the stack wrong after a call across the host boundary. 64-bit Windows does not use
// this convention, so the macro is empty there and on other systems.
#define SF_CALL __stdcall
#else
#define SF_CALL
#endif

using SfResult = int32_t;  // HRESULT
using SfBstr = char16_t*;  // length-prefixed UTF-16 text owned by the receiver

// As with any HRESULT, zero and positive values are successes. SF_S_FALSE therefore passes a test
// for "not negative", and a caller that has to tell yes from no must compare with SF_S_OK itself.
constexpr SfResult SF_S_OK = 0;
constexpr SfResult SF_S_FALSE = 1;
// Failure codes have the top bit set and do not fit a positive int32_t, so they are written
// unsigned and cast: 0x80004001 becomes -2147467263. Without the cast the braces-free constant
// would still need a narrowing from unsigned.
constexpr SfResult SF_E_NOTIMPL = int32_t(0x80004001u);
constexpr SfResult SF_E_NOINTERFACE = int32_t(0x80004002u);
constexpr SfResult SF_E_POINTER = int32_t(0x80004003u);
constexpr SfResult SF_E_FAIL = int32_t(0x80004005u);
constexpr SfResult SF_E_UNEXPECTED = int32_t(0x8000FFFFu);
// Codes that begin with 0x8007 carry a Win32 error number in the low 16 bits: 0x57 is 87, invalid
// parameter, and 0x0E is 14, out of memory.
constexpr SfResult SF_E_INVALIDARG = int32_t(0x80070057u);
constexpr SfResult SF_E_OUTOFMEMORY = int32_t(0x8007000Eu);
// the plug-in's own codes
constexpr SfResult SF_E_OUTPUT_FILE = int32_t(0x8004E009u);   // output file cannot be created or written
// The 0x8004 prefix is the COM range for codes defined by an interface. The same number can mean
// something else elsewhere, so these are only meaningful to a caller that knows it is talking to
// this plug-in.
constexpr SfResult SF_E_INPUT_OPEN = int32_t(0x8004E00Au);    // input file cannot be opened
constexpr SfResult SF_E_INPUT_USE = int32_t(0x8004E00Bu);     // input file cannot be used
constexpr SfResult SF_E_FRAME_SIZE = int32_t(0x8004E03Eu);    // frame size not a multiple of the subsampling

// Same layout as the Windows GUID: 4 + 2 + 2 + 8 bytes with no padding. The first three parts are
// integers in native byte order and only data4 is a plain byte sequence, so a GUID written as text
// cannot simply be copied in as 16 bytes.
struct SfGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(SfGuid) == 16);

// Compares field by field, the integers first, because ids usually differ there and the byte loop
// is then skipped. All 16 bytes have to agree for a match.
inline bool operator==(const SfGuid& a, const SfGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Interface ids

constexpr SfGuid IID_SfUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// This and the id above are COM's standard values for IClassFactory and IUnknown, so ordinary COM
// callers can ask for them.
constexpr SfGuid IID_SfClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr SfGuid IID_ISfUnsharedFIOPluginInfo = {0x404E18A7, 0xC288, 0x4499, {0x8E, 0x42, 0x33, 0xFE, 0xCF, 0xA1, 0x64, 0x2C}};
constexpr SfGuid IID_ISfReadFileClass = {0xEEF647F1, 0x02AB, 0x4FCD, {0xB0, 0x6E, 0xA5, 0x01, 0xAE, 0xFF, 0x2D, 0x34}};
constexpr SfGuid IID_ISfReadFile = {0x08458FE3, 0x09B8, 0x4C25, {0x8B, 0x42, 0xFA, 0x7A, 0x46, 0x0D, 0xFC, 0x47}};
constexpr SfGuid IID_ISfReadStream = {0x60FD1C41, 0x7825, 0x11D3, {0xA4, 0x83, 0x00, 0x10, 0x5A, 0x24, 0xAA, 0x37}};
constexpr SfGuid IID_ISfReadVideoStream = {0xD8E86F3C, 0x4C2F, 0x403C, {0xAC, 0x5B, 0x43, 0xF0, 0x2A, 0xF1, 0xB4, 0x27}};
constexpr SfGuid IID_ISfReadAudioStream = {0x6E362EA8, 0xF473, 0x4167, {0xB8, 0x5F, 0x07, 0x4E, 0xAB, 0x32, 0x90, 0xCE}};
constexpr SfGuid IID_ISfRenderFileClass = {0x5F351064, 0x46AD, 0x47EE, {0x89, 0x99, 0x54, 0x87, 0x69, 0xE7, 0x36, 0x39}};
constexpr SfGuid IID_ISfRenderFile = {0xA69223F6, 0x6701, 0x4B79, {0x95, 0xE5, 0x86, 0x4C, 0x2B, 0x24, 0xDC, 0xD7}};
constexpr SfGuid IID_ISfFileIOPropertyPage = {0x9A518D06, 0x4ABD, 0x4860, {0xB7, 0x90, 0x7C, 0x7F, 0x80, 0xDF, 0x80, 0xAD}};
// the class the host asks every file-I/O module for first, for the
// plug-in information object
constexpr SfGuid CLSID_SfPluginDiscovery = {0xF6E48972, 0x515B, 0x4A5E, {0xB3, 0x16, 0xA4, 0x6A, 0x03, 0xC9, 0xC3, 0xC0}};
// asked of the host object by GetHostService
constexpr SfGuid IID_SfHostService = {0xD4FF4749, 0x8ACE, 0x457E, {0xA8, 0x78, 0xD4, 0xAD, 0x33, 0x21, 0x74, 0xBA}};

// ---------------------------------------------------------------------------
// Records

#pragma pack(push, 1)
struct SfBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    // In the Windows bitmap convention a positive height means rows stored bottom-up and a
    // negative one top-down, which is why width and height are signed.
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// The number in a reservedN name is the byte offset of that field. Keep it true when splitting a
// reserved area: here alpha ends at 44 and 20 more bytes complete the 64.
struct SfVideoFormatBlock {
    uint32_t size;  // 64
    // Signed, so that -1 can stand beside the two matrix codes.
    int32_t colorCode;  // 0x203 BT.601, 0x204 BT.709, -1
    uint32_t reserved8;
    uint32_t fieldOrder;  // 0 progressive, 1, 2
    double frameRate;
    double pixelAspect;
    uint8_t reserved32[8];
    uint32_t alpha;
    uint8_t reserved44[20];
};

// The fields add up to 32 bytes. For plain PCM they depend on each other: 2 channels of 16 bits
// give a blockAlign of 4, and at 48000 Hz bytesPerSecond is 192000. Change one and the others have
// to follow.
struct SfAudioFormatRecord {
    uint32_t size;  // 32
    uint32_t sampleType;
    uint32_t sampleRate;
    uint16_t channels;
    uint16_t blockAlign;
    uint32_t channelMask;
    uint32_t flags;  // kSfAudioTagBits, kSfAudioMask
    uint16_t waveTag;
    uint16_t bitsPerSample;
    uint32_t bytesPerSecond;
};

// A 24-byte head, a 64-byte block, a 40-byte format and a 56-byte tail make 184 bytes. The kind
// field decides which member of each union is valid, so read it before touching either.
struct SfStreamRecord {
    uint32_t size;  // 184
    uint32_t kind;  // kSfKindAudio, kSfKindVideo
    int64_t length;
    uint8_t reserved16[8];
    // Both members are 64 bytes, so the format after them starts at byte 88 for audio and video
    // alike.
    union {
        SfVideoFormatBlock video;
        uint32_t audioBlock[16];  // first field 32, rest zero
    } block;
    // The audio member fills only 32 of these 40 bytes. Writing it alone leaves bytes 120 to 127
    // of the record as they were, so clear the record before filling it.
    union {
        SfBitmapInfoHeader bitmap;
        SfAudioFormatRecord audio;
    } format;
    uint8_t reserved128[56];
};

// What the host's GetRenderFrame fills, and the reader's frames.
struct SfFrameRecord {
    // Head of 32 bytes, then the video block at 32, the bitmap header at 96 and the strides from
    // 136 on. The order differs from SfStreamRecord, so the two records cannot be copied over each
    // other as a whole.
    int64_t frameIndex;
    uint8_t reserved8[8];
    double one;
    // 64 bits wide here, while the token's dataSize is 32 bits unsigned and the size returned by
    // ReadFrame and GetRenderFrame is 32 bits signed. A size used in all three places must not
    // exceed 2147483647.
    int64_t dataSize;
    SfVideoFormatBlock video;
    SfBitmapInfoHeader bitmap;
    // Three strides but only two offsets: stride0 has no offset field beside it. The strides are
    // unsigned and cannot express a negative row step.
    uint32_t stride0;
    uint32_t offset1;
    uint32_t stride1;
    uint32_t offset2;
    uint32_t stride2;
    uint32_t reserved156;
    uint8_t reserved160[16];
};
#pragma pack(pop)

// Host or plug-in memory of one frame or sample block; 8-aligned.
struct SfMemoryToken {
    // This record lies outside the packed region. Two 8-byte fields followed by six 4-byte ones
    // give 40 bytes without padding, and the fixed 64-bit width of handle and address keeps the
    // layout equal in 32-bit and 64-bit processes.
    uint64_t mapping;   // file mapping handle in the owner process (kind 1)
    uint64_t base;      // base address in the owner process (kind 0)
    uint32_t dataSize;
    uint32_t dataSize2;
    uint32_t offset;
    uint32_t reserved28;
    uint32_t kind;      // 0 process memory, 1 file mapping
    // Handle and address above mean something only in this process. Any other process has to
    // duplicate the handle before mapping it, or copy the memory across; MemoryTokenMap hides that
    // difference and may work on a private copy that it writes back.
    uint32_t processId;
};

static_assert(sizeof(SfBitmapInfoHeader) == 40);
static_assert(sizeof(SfVideoFormatBlock) == 64 && offsetof(SfVideoFormatBlock, frameRate) == 16 &&
              offsetof(SfVideoFormatBlock, alpha) == 40);
static_assert(sizeof(SfAudioFormatRecord) == 32 && offsetof(SfAudioFormatRecord, bytesPerSecond) == 28);
static_assert(sizeof(SfStreamRecord) == 184 && offsetof(SfStreamRecord, block) == 24 &&
              offsetof(SfStreamRecord, format) == 88);
// An offset of 32 for kind proves that no padding crept in between the 8-byte and the 4-byte
// fields.
static_assert(sizeof(SfMemoryToken) == 40 && offsetof(SfMemoryToken, kind) == 32);
static_assert(sizeof(SfFrameRecord) == 176 && offsetof(SfFrameRecord, dataSize) == 24 &&
              offsetof(SfFrameRecord, video) == 32 && offsetof(SfFrameRecord, bitmap) == 96 &&
              offsetof(SfFrameRecord, stride0) == 136);

#pragma pack(push, 1)
// Render template record: fixed part, then private bytes and two texts.
struct SfTemplateRecord {
    // The record has variable length: privateBytes holds privateSize bytes and the two texts come
    // after them. Assigning the struct by value copies just the 540 declared bytes and loses the
    // rest, so copy by totalSize.
    uint32_t totalSize;
    uint32_t version;  // 0x02030000
    uint8_t reserved8[4];
    uint32_t templateIndex;
    uint8_t reserved16[8];
    SfGuid classGuid;
    SfGuid templateGuid;
    uint32_t value56;  // 200
    uint32_t includeAudio;
    uint8_t reserved64[8];
    SfAudioFormatRecord audio;
    uint8_t reserved104[40];
    SfAudioFormatRecord audio2;
    uint8_t reserved176[80];
    uint32_t value256;  // 200
    uint32_t value260;  // 1
    SfBitmapInfoHeader renderBitmap;
    SfVideoFormatBlock video;
    SfBitmapInfoHeader compressedBitmap;
    uint8_t reserved408[24];
    uint32_t value432;  // 1
    uint8_t reserved436[92];
    // The texts start at byte 536 + privateSize; with 20 private bytes that is 556. An odd
    // privateSize would put the UTF-16 texts at an odd offset.
    uint32_t stringChars;
    uint32_t privateSize;
    uint8_t privateBytes[4];  // privateSize bytes, then the texts
};
#pragma pack(pop)
// The valueN and reservedN names are byte offsets, and these checks pin the anchors between them,
// so a resized gap shows up at the next anchor.
static_assert(offsetof(SfTemplateRecord, classGuid) == 24 && offsetof(SfTemplateRecord, audio) == 72 &&
              offsetof(SfTemplateRecord, audio2) == 144 && offsetof(SfTemplateRecord, value256) == 256 &&
              offsetof(SfTemplateRecord, renderBitmap) == 264 && offsetof(SfTemplateRecord, video) == 304 &&
              offsetof(SfTemplateRecord, compressedBitmap) == 368 && offsetof(SfTemplateRecord, value432) == 432 &&
              offsetof(SfTemplateRecord, stringChars) == 528 && offsetof(SfTemplateRecord, privateBytes) == 536);
// Equal to sizeof the packed record: 536 plus the four declared private bytes. A length computed
// from this constant already contains four bytes of private data.
constexpr uint32_t kSfTemplateFixedSize = 540;

// COM's own id of IPropertyPage. ISfFileIOPropertyPage begins with the same methods in the same
// order, so one object can answer to both ids.
constexpr SfGuid IID_SfPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
constexpr SfGuid IID_SfVideoRenderStream = {0x68EFE083, 0x5F0C, 0x4415, {0x93, 0x34, 0xF6, 0xCE, 0x84, 0x48, 0x78, 0x29}};
constexpr SfGuid IID_SfReadStreamOther = {0xCBD3AD49, 0xB23D, 0x4E58, {0xB3, 0xF7, 0xBB, 0x13, 0x3E, 0x9B, 0x63, 0x6E}};
constexpr SfGuid IID_SfTemplateSite = {0x2F5F5809, 0xAE7E, 0x44DF, {0x83, 0xA7, 0x76, 0xE6, 0x0C, 0xE4, 0x4E, 0xC5}};

// Kinds start at 1, so a zeroed stream record has no valid kind.
constexpr uint32_t kSfKindAudio = 1;
constexpr uint32_t kSfKindVideo = 2;
// Separate bits of the flags field; both set give 24.
constexpr uint32_t kSfAudioTagBits = 8;
constexpr uint32_t kSfAudioMask = 16;
// Values to compare, not bits to test. Process memory is 0, so a zeroed token looks like process
// memory at address 0 rather than like an invalid token.
constexpr uint32_t kSfTokenProcessMemory = 0;
constexpr uint32_t kSfTokenFileMapping = 1;
// The same values as Win32's FILE_MAP_READ and FILE_MAP_WRITE; combined they give 6.
constexpr uint32_t kSfAccessRead = 4;
constexpr uint32_t kSfAccessWrite = 2;

// ---------------------------------------------------------------------------
// Interfaces. Plain vtables: no overloads, no virtual destructor.

struct SfUnknown {
    // The order of declaration is the ABI: each virtual method takes the next vtable slot. A
    // virtual destructor would take slots of its own, and overloads may be reordered by the
    // compiler, so either would make the host call the wrong method. By COM's rules a successful
    // QueryInterface adds a reference that the caller must release.
    virtual SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) = 0;
    virtual uint32_t SF_CALL AddRef() = 0;
    virtual uint32_t SF_CALL Release() = 0;
};

struct SfClassFactory : SfUnknown {
    // A non-null outer asks for COM aggregation; it is null in the plain case.
    virtual SfResult SF_CALL CreateInstance(SfUnknown* outer, const SfGuid& iid, void** out) = 0;
    virtual SfResult SF_CALL LockServer(int32_t lock) = 0;
};

struct ISfUnsharedFIOPluginInfo : SfUnknown {
    virtual SfResult SF_CALL Init(const char16_t* key, uint32_t grade, int32_t demo) = 0;
    virtual SfResult SF_CALL GetPluginCount(int32_t* count) = 0;
    // The v arguments share one type, so a swapped pair compiles without a warning. Keep them
    // strictly by place, with the untyped pointer between v6 and v7.
    virtual SfResult SF_CALL GetPluginInfo(int32_t index, SfGuid* classId, char16_t* name, int32_t nameLength,
                                           int32_t* v1, int32_t* v2, int32_t* v3, int32_t* v4, int32_t* v5,
                                           int32_t* v6, void* further, int32_t* v7) = 0;
};

// Needed ahead of the definitions because the reading and rendering classes name each other in
// CreateCompanionClass, and the reading class also creates readers.
struct ISfReadFile;
struct ISfRenderFileClass;

// Slots 3 to 11, SetIndex to GetStrings, match those of ISfRenderFileClass; from slot 12 on the
// two differ.
struct ISfReadFileClass : SfUnknown {
    virtual SfResult SF_CALL SetIndex(int32_t index) = 0;
    virtual SfResult SF_CALL GetIndex(int32_t* index) = 0;
    virtual SfResult SF_CALL SetHost(SfUnknown* host) = 0;
    virtual SfResult SF_CALL GetHostService(void** service) = 0;
    virtual SfResult SF_CALL GetClassGuid(SfGuid* guid) = 0;
    virtual SfResult SF_CALL GetClassKind(int32_t* kind) = 0;
    virtual SfResult SF_CALL GetClassFlags(int32_t* flags) = 0;
    virtual SfResult SF_CALL CreateCompanionClass(ISfRenderFileClass** out) = 0;
    // keys and texts are parallel arrays of count entries. The receiver owns an SfBstr and frees
    // it, so each entry needs its own allocation, as AllocBstr makes; a literal or a shared buffer
    // will not do.
    virtual SfResult SF_CALL GetStrings(const int32_t* keys, int32_t count, SfBstr* texts) = 0;
    // count limits what may be read from firstBytes, and a short file can give fewer bytes than a
    // signature needs, so check it before comparing.
    virtual SfResult SF_CALL ProbeOpenFile(void* file, const uint8_t* firstBytes, int32_t count) = 0;
    virtual SfResult SF_CALL ProbeFileName(const char16_t* name) = 0;
    virtual SfResult SF_CALL Slot14() = 0;
    virtual SfResult SF_CALL CreateReaderForFile(ISfReadFile** reader, void* arg1, void* arg2, const char16_t* name,
                                                 int32_t flags) = 0;
    virtual SfResult SF_CALL Slot16() = 0;
    virtual SfResult SF_CALL ShowAbout(void* window) = 0;
    virtual SfResult SF_CALL Slot18() = 0;
    virtual SfResult SF_CALL CreateReader(ISfReadFile** reader, void* arg1, void* arg2) = 0;
};

// A stream read from a file or rendered by the host: six methods, which
// every stream interface continues from slot 9.
struct ISfReadStream : SfUnknown {
    // These methods take slots 3 to 8, so a method added here would shift every interface derived
    // from this one.
    virtual SfResult SF_CALL GetReadFile(ISfReadFile** out) = 0;
    virtual SfResult SF_CALL GetStreamFlags(int32_t* flags) = 0;
    virtual SfResult SF_CALL GetStreamIdentity(int32_t* kind, int32_t* ordinal, int32_t* position) = 0;
    // One second is 10000000 units and a frame at 25 per second lasts 400000. At 30000/1001 frames
    // per second a frame lasts about 333666.7 units, so compute times from the frame number
    // instead of adding up rounded durations.
    virtual SfResult SF_CALL GetDuration(int64_t* duration) = 0;  // 100 ns units
    virtual SfResult SF_CALL GetStartTime(int64_t* start) = 0;
    virtual SfResult SF_CALL CloseStream() = 0;
};

// SfVideoRenderStream continues the same base with other methods: slot 14 is DescribeFrame here
// and GetRenderFrame there. A pointer to one must never be cast to the other.
struct ISfReadVideoStream : ISfReadStream {
    virtual SfResult SF_CALL GetFrameTotal(uint64_t* frames) = 0;
    virtual SfResult SF_CALL GetDecodedRecord(SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL GetStoredRecord(SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL CheckFormat(SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL GetFrameSize(int32_t* size) = 0;
    virtual SfResult SF_CALL DescribeFrame(int64_t frame, void* unused, SfFrameRecord* record) = 0;
    // The token is input and describes the memory for the frame data, while record and dataSize
    // return the description and the byte count directly.
    virtual SfResult SF_CALL ReadFrame(int64_t frame, void* unused, const SfMemoryToken* token, SfFrameRecord* record,
                                       int32_t* dataSize) = 0;
    virtual SfResult SF_CALL Slot16() = 0;
    virtual SfResult SF_CALL Slot17() = 0;
    virtual SfResult SF_CALL Slot18() = 0;
    virtual SfResult SF_CALL GetPixelAspect(double* aspect) = 0;
    virtual SfResult SF_CALL GetFrameRate(double* rate) = 0;
};

// GetDecodedRecord is slot 11 here but slot 10 in the video interface, so the shared method names
// do not make the two interchangeable.
struct ISfReadAudioStream : ISfReadStream {
    virtual SfResult SF_CALL GetSampleTotal(uint64_t* samples) = 0;
    virtual SfResult SF_CALL GetBlockAlign(int32_t* blockAlign) = 0;
    virtual SfResult SF_CALL GetDecodedRecord(SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL GetStoredRecord(SfStreamRecord* record) = 0;
    // The record is const here, while the video stream's CheckFormat takes a writable one.
    virtual SfResult SF_CALL CheckFormat(const SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL ReadSamples(int64_t first, const SfMemoryToken* token, int32_t count,
                                         int32_t* framesRead) = 0;
    virtual SfResult SF_CALL Slot15() = 0;
    virtual SfResult SF_CALL Slot16() = 0;
};

struct ISfReadFile : SfUnknown {
    virtual SfResult SF_CALL GetReadFileClass(ISfReadFileClass** out) = 0;
    virtual SfResult SF_CALL GetFileSummary(char16_t* text, int32_t length, int32_t kind) = 0;
    virtual SfResult SF_CALL GetStreamSummary(char16_t* text, int32_t length, int32_t position, int32_t kind) = 0;
    virtual SfResult SF_CALL GetFileValue(uint64_t* value, int32_t size, int32_t kind) = 0;
    virtual SfResult SF_CALL GetStreamValue(void* value, int32_t size, int32_t position, int32_t kind) = 0;
    virtual SfResult SF_CALL Clone(ISfReadFile** out) = 0;
    virtual SfResult SF_CALL CloseFile() = 0;
    virtual SfResult SF_CALL IsOpen() = 0;
    virtual SfResult SF_CALL Open() = 0;
    virtual SfResult SF_CALL SetFileName(const char16_t* name) = 0;
    virtual SfResult SF_CALL GetFileName(char16_t* name, int32_t capacity) = 0;
    virtual SfResult SF_CALL GetDuration(int64_t* duration) = 0;
    virtual SfResult SF_CALL GetStreamCount(int32_t* count) = 0;
    virtual SfResult SF_CALL GetStreamKinds(int32_t* kinds) = 0;
    virtual SfResult SF_CALL GetStreamRecords(SfStreamRecord* records, int32_t first, int32_t count) = 0;
    // Streams are addressed in two ways: by position in the whole file, or by ordinal within a
    // kind. Counting from 0, in a file of one video and two audio streams the second audio stream
    // has position 2 and ordinal 1. This method goes from position to ordinal, and FindStream goes
    // back.
    virtual SfResult SF_CALL GetStreamIdentity(int32_t position, int32_t* kind, int32_t* ordinal) = 0;
    virtual SfResult SF_CALL FindStream(int32_t ordinal, int32_t kind, int32_t* position) = 0;
    // Returns the base interface, which covers only slots 3 to 8; the frame and sample methods
    // belong to the interface of the stream's kind.
    virtual SfResult SF_CALL OpenStream(ISfReadStream** stream, int32_t kind, int32_t ordinalOrPosition,
                                        void* unused, SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL Slot21() = 0;
    virtual SfResult SF_CALL Slot22() = 0;
    virtual SfResult SF_CALL Slot23() = 0;
};

struct ISfRenderFile;

struct ISfRenderFileClass : SfUnknown {
    virtual SfResult SF_CALL SetIndex(int32_t index) = 0;
    virtual SfResult SF_CALL GetIndex(int32_t* index) = 0;
    virtual SfResult SF_CALL SetHost(SfUnknown* host) = 0;
    virtual SfResult SF_CALL GetHostService(void** service) = 0;
    virtual SfResult SF_CALL GetClassGuid(SfGuid* guid) = 0;
    virtual SfResult SF_CALL GetClassKind(int32_t* kind) = 0;
    virtual SfResult SF_CALL GetClassFlags(int32_t* flags) = 0;
    virtual SfResult SF_CALL CreateCompanionClass(ISfReadFileClass** out) = 0;
    virtual SfResult SF_CALL GetStrings(const int32_t* keys, int32_t count, SfBstr* texts) = 0;
    virtual SfResult SF_CALL Slot12() = 0;
    // streams holds streamCount plain SfUnknown pointers, so the stream interface wanted has to be
    // obtained through QueryInterface.
    virtual SfResult SF_CALL CreateRenderer(ISfRenderFile** out, const char16_t* name, int32_t streamCount,
                                            SfUnknown** streams, SfTemplateRecord* record) = 0;
    virtual SfResult SF_CALL GetTemplateCount(uint32_t* count) = 0;
    // Returned through a double pointer because the length of a record depends on its private
    // bytes and texts; a caller could not size a buffer beforehand.
    virtual SfResult SF_CALL GetTemplate(SfTemplateRecord** out, int32_t index) = 0;
    virtual SfResult SF_CALL FindTemplate(const SfGuid* guid, int32_t* index) = 0;
    virtual SfResult SF_CALL Slot17() = 0;
    virtual SfResult SF_CALL GetProjectTemplate(SfTemplateRecord** out, const SfTemplateRecord* project,
                                                int32_t mode) = 0;
    // Both inputs are const, so the fitted settings go into a separate record returned through
    // out.
    virtual SfResult SF_CALL FitTemplateToProject(SfTemplateRecord** out, const SfTemplateRecord* source,
                                                  const SfTemplateRecord* project, int32_t mode) = 0;
    virtual SfResult SF_CALL Slot20() = 0;
    virtual SfResult SF_CALL GetPageCount(int32_t* pages, int32_t* other) = 0;
    virtual SfResult SF_CALL CreatePropertyPage(int32_t page, SfUnknown** out) = 0;
    virtual SfResult SF_CALL Slot23() = 0;
    virtual SfResult SF_CALL Slot24() = 0;
    virtual SfResult SF_CALL ShowAbout(void* window) = 0;
    virtual SfResult SF_CALL Slot26() = 0;
    // privateSize and the lengths of both texts fix the size of the allocation, so all three must
    // be known before the record is made.
    virtual SfResult SF_CALL AllocateTemplateRecord(SfTemplateRecord** out, uint32_t privateSize,
                                                    const char16_t* name, const char16_t* description) = 0;
    virtual SfResult SF_CALL BuildTemplateRecord(SfTemplateRecord** out, const void* entry, int32_t index) = 0;
};

// Host progress of a render.
struct SfRenderProgress : SfUnknown {
    virtual SfResult SF_CALL Slot3() = 0;
    virtual SfResult SF_CALL Slot4() = 0;
    // Gives the scale against which SetCompleted is measured, so it belongs before the first
    // SetCompleted.
    virtual SfResult SF_CALL SetTotal(int64_t frames) = 0;
    virtual SfResult SF_CALL SetCompleted(int64_t frame) = 0;
    // There is no output argument: the answer is the result code itself.
    virtual SfResult SF_CALL TestCancel() = 0;
};

// The host's rendered video.
struct SfVideoRenderStream : ISfReadStream {
    virtual SfResult SF_CALL GetFrameCount(int64_t* frames) = 0;
    virtual SfResult SF_CALL Slot10() = 0;
    virtual SfResult SF_CALL GetReadVideoFormat(SfStreamRecord* record) = 0;
    virtual SfResult SF_CALL Slot12() = 0;
    virtual SfResult SF_CALL Slot13() = 0;
    // The host fills the token and hands out a cookie for the frame. Each successful call needs
    // one ReleaseRenderFrame with that cookie, and a mapping made from the token has to be
    // finished by then.
    virtual SfResult SF_CALL GetRenderFrame(int64_t frame, SfMemoryToken* token, uint64_t* cookie,
                                            SfFrameRecord* record, int32_t* dataSize) = 0;
    virtual SfResult SF_CALL ReleaseRenderFrame(uint64_t cookie) = 0;
    virtual SfResult SF_CALL Slot16() = 0;
};

struct ISfRenderFile : SfUnknown {
    virtual SfResult SF_CALL GetRenderFileClass(ISfRenderFileClass** out) = 0;
    virtual SfResult SF_CALL Slot4() = 0;
    virtual SfResult SF_CALL Slot5() = 0;
    virtual SfResult SF_CALL Slot6() = 0;
    virtual SfResult SF_CALL SetOutputFileName(const char16_t* name) = 0;
    virtual SfResult SF_CALL GetOutputFileName(char16_t* name, int32_t length) = 0;
    virtual SfResult SF_CALL GetStreamTotal(int32_t* total) = 0;
    virtual SfResult SF_CALL Slot10() = 0;
    virtual SfResult SF_CALL Slot11() = 0;
    // Takes a plain SfUnknown, as CreateRenderer does for its array; position says which stream of
    // the output it serves.
    virtual SfResult SF_CALL AttachReadStream(SfUnknown* stream, int32_t position) = 0;
    virtual SfResult SF_CALL Slot13() = 0;
    virtual SfResult SF_CALL Slot14() = 0;
    virtual SfResult SF_CALL Slot15() = 0;
    virtual SfResult SF_CALL Render(SfRenderProgress* progress, void* arg1, void* arg2) = 0;
    virtual SfResult SF_CALL Slot17() = 0;
};

// Laid out like the Win32 RECT, whose right and bottom edges are exclusive: the width is right -
// left, with no 1 added.
struct SfRect {
    int32_t left, top, right, bottom;
};
struct SfSize {
    int32_t cx, cy;
};
// PROPPAGEINFO
struct SfPageInfo {
    // Must stay outside the packed regions: in a 64-bit build four bytes of padding follow cb. By
    // the OLE convention the caller frees the returned texts with the COM task allocator, so they
    // have to come from memory such as AllocTaskMem gives.
    uint32_t cb;
    char16_t* title;
    SfSize size;
    char16_t* docString;
    char16_t* helpFile;
    uint32_t helpContext;
};

// IPropertyPage with the host's addition.
struct ISfFileIOPropertyPage : SfUnknown {
    // By the OLE convention a null site tells the page to drop the reference it holds to the
    // previous one.
    virtual SfResult SF_CALL SetPageSite(SfUnknown* site) = 0;
    virtual SfResult SF_CALL Activate(void* parent, const SfRect* rect, int32_t modal) = 0;
    virtual SfResult SF_CALL Deactivate() = 0;
    virtual SfResult SF_CALL GetPageInfo(SfPageInfo* info) = 0;
    virtual SfResult SF_CALL SetObjects(uint32_t count, SfUnknown** objects) = 0;
    virtual SfResult SF_CALL Show(uint32_t command) = 0;
    virtual SfResult SF_CALL Move(const SfRect* rect) = 0;
    // In IPropertyPage SF_S_OK means changed and SF_S_FALSE unchanged. Both are successes, so
    // testing only for failure would lose the answer.
    virtual SfResult SF_CALL IsPageDirty() = 0;
    virtual SfResult SF_CALL Apply() = 0;
    virtual SfResult SF_CALL Help(const char16_t* folder) = 0;
    virtual SfResult SF_CALL TranslateAccelerator(void* message) = 0;
    // The host's addition at slot 14, directly after the eleven methods of IPropertyPage in slots
    // 3 to 13.
    virtual SfResult SF_CALL SetTemplateCopy(const SfTemplateRecord* record, const void* block32) = 0;
    virtual SfResult SF_CALL Slot15() = 0;
};

// The host's template site of a page.
struct SfTemplateSite : SfUnknown {
    // param is an intptr_t and so changes width with the pointer size; a fixed 32-bit type would
    // break the 64-bit call.
    virtual SfResult SF_CALL GetTemplate(SfTemplateRecord** record, int32_t zero, intptr_t param) = 0;
    virtual SfResult SF_CALL SetTemplate(SfTemplateRecord* record) = 0;
};

// Exports of the module.
using SfDllGetClassObject = SfResult(SF_CALL*)(const SfGuid& classId, const SfGuid& iid, void** out);
