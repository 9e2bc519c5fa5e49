/*
 * Implements the host calls a component makes in plain heap memory, so that a test can script
 * their answers and inspect their effects. The functions share one Host object: a test sets result
 * codes, resources and dialog hits in its state, the host calls read them, and counters there
 * record opens, calls and live objects. Opaque references point to the records defined below, and
 * handles to blocks that are tracked until disposed. A test usually creates an instance, runs
 * handlers through CallComponentFunctionWithStorage, then compares counters and disposes what it
 * made.
 */
#include "FakeHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#endif

// Opaque records of the declarations, as this host keeps them.
struct ComponentInstanceRecord {
    ComponentDescription desc;
    // Null until SetComponentInstanceStorage is called, so FakeStorage shows whether an instance
    // holds storage.
    Handle storage;
    ComponentInstance target;
};

// Holds copies of emitted data, so frames stay readable after the encoded frame they came from is
// released.
struct ICMCompressorSessionRecord {
    std::vector<FakeEmittedFrame> frames;
};
// The count starts at 1 for the creator; the release that brings it to 0 deletes the record.
struct ICMCompressionSessionOptionsRecord {
    int refs;
};
struct CVPixelBufferRecord {
    size_t width, height, bytesPerRow;
    OSType pixelFormat;
    void* base;
    // Lock calls minus unlock calls. The base address is given out only while this is above 0.
    int locks;
};
// The pixel buffer is embedded, so a reference to it is valid just as long as the source frame and
// isn't released on its own.
struct ICMCompressorSourceFrameRecord {
    CVPixelBufferRecord buffer;
};
// data keeps the full capacity asked for at creation, while size is the used part: 0 until set,
// and at most data.size().
struct ICMEncodedFrameRecord {
    std::vector<uint8_t> data;
    uint32_t size;
    uint32_t flags;
};

struct ControlRecord {
    int16_t value;
    int16_t hilite;
};
struct DialogRecord {
    ControlRecord check;
    // Supplies the second level of indirection: the address of this field serves as the
    // ControlHandle, and following it twice reaches check.
    ControlRecord* checkPtr;
};

// The create functions below ignore the callback tables they are given. Containers here retain
// what is added and release it when they die, whichever table is passed.
struct CFDictionaryKeyCallBacks {
    int tag;
};
struct CFDictionaryValueCallBacks {
    int tag;
};
struct CFArrayCallBacks {
    int tag;
};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{1};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{2};
const CFArrayCallBacks kCFTypeArrayCallBacks{3};

namespace {

struct Block {
    Ptr data; // first: a Handle points here
    int32_t size;
};

enum class CFKind { String, Number, Array, Dictionary };
// One record serves all four kinds: text for String, number for Number, items for Array, entries
// for Dictionary. The fields of other kinds stay empty, which lets CFRelease walk both lists
// without checking the kind.
struct CFObject {
    explicit CFObject(CFKind k, int r = 1, std::string t = {}) : kind(k), refs(r), text(std::move(t)) {}
    CFKind kind;
    int refs;
    int32_t number = 0;
    std::string text;
    std::vector<const void*> items;
    std::vector<std::pair<const void*, const void*>> entries;
};

struct Extension {
    OSType type;
    std::vector<uint8_t> bytes;
};

// blocks and cf hold what is still alive and give the leak counts. constants owns its strings and
// is separate from cf, so they don't count as live. extensions is keyed by the description's
// handle, because the description memory itself doesn't contain them.
struct Host {
    FakeHostState state;
    std::set<Block*> blocks;
    std::set<CFObject*> cf;
    std::map<std::string, std::unique_ptr<CFObject>> constants;
    std::map<ImageDescriptionHandle, std::vector<Extension>> extensions;
};

// Built on the first call, so it is ready even when another static initialiser uses the host.
Host& H() {
    static Host host;
    return host;
}

// Valid only for handles made by NewHandle, whose address is that of Block's first member. The
// control handle from GetDialogItem points into a DialogRecord and must not come here.
Block* BlockOf(Handle h) {
    return reinterpret_cast<Block*>(h);
}

// Drops const because retaining and releasing change the count through const references.
CFObject* Obj(const void* p) {
    return const_cast<CFObject*>(static_cast<const CFObject*>(p));
}

void Retain(const void* p) {
    if (p)
        ++Obj(p)->refs;
}

#if defined(_WIN32)
// Must equal the number OpenAComponentResFile hands out, or GetNewDialog refuses the component's
// dialog.
constexpr int16_t kComponentResFile = 77;

// Item ids of an extended dialog template, and whether item 3 is an
// automatic check box.
bool ReadDialogTemplate(const uint8_t* p, size_t size, std::vector<int32_t>* ids, bool* autoCheck3) {
    const uint8_t* end = p + size;
    // Reads past the end give 0 but still advance q, so a truncated template ends up beyond end
    // and fails the closing check.
    auto word = [&](const uint8_t*& q) {
        uint16_t v = 0;
        if (q + 2 <= end)
            std::memcpy(&v, q, 2);
        q += 2;
        return v;
    };
    // Skips a field that is a zero word (empty), 0xFFFF plus one ordinal word, or a
    // zero-terminated UTF-16 string. For example, FFFF 0080 takes 4 bytes.
    auto skipSzOrOrd = [&](const uint8_t*& q) {
        const uint16_t first = word(q);
        if (first == 0xFFFF)
            q += 2;
        else if (first != 0)
            while (q < end && word(q) != 0) {
            }
    };
    // Alignment counts from the start of the template, not from the memory address: offset 26
    // becomes 28, and 28 stays.
    auto align4 = [&](const uint8_t*& q) { q = p + ((q - p + 3) & ~size_t(3)); };
    const uint8_t* q = p;
    // 26 bytes is the fixed header. The two word calls run in order and each moves q, so version 1
    // is tested first and the 0xFFFF signature second.
    if (size < 26 || word(q) != 1 || word(q) != 0xFFFF)
        return false;
    q += 4 + 4; // help id, extended style
    uint32_t style;
    std::memcpy(&style, q, 4);
    q += 4;
    const uint16_t count = word(q);
    // Passes over x, y, width and height, four words.
    q += 8;
    skipSzOrOrd(q); // menu
    skipSzOrOrd(q); // class
    skipSzOrOrd(q); // title
    // Font data is present only with these style bits: 6 bytes of size, weight, italic and
    // character set, then the face name.
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        q += 6;
        skipSzOrOrd(q);
    }
    for (uint16_t i = 0; i < count; ++i) {
        // Items start on 4-byte boundaries. The fixed part is 24 bytes, with the style at offset 8
        // and the id at offset 20.
        align4(q);
        if (q + 24 > end)
            return false;
        uint32_t itemStyle, id;
        std::memcpy(&itemStyle, q + 8, 4);
        std::memcpy(&id, q + 20, 4);
        q += 24;
        const uint8_t* cls = q;
        skipSzOrOrd(q);
        uint16_t c0 = 0, c1 = 0;
        std::memcpy(&c0, cls, 2);
        std::memcpy(&c1, cls + 2, 2);
        ids->push_back(int32_t(id));
        // 0xFFFF followed by 0x0080 is the predefined button class. The low four style bits select
        // the button type, so other style bits don't affect the comparison.
        if (id == 3)
            *autoCheck3 = c0 == 0xFFFF && c1 == 0x0080 && (itemStyle & 0xF) == BS_AUTOCHECKBOX;
        skipSzOrOrd(q); // title
        // A count of creation data bytes follows the title; they are skipped to reach the next
        // item.
        const uint16_t extra = word(q);
        q += extra;
    }
    return q <= end;
}

// The component DLL's own dialog 700, as QuickTime would find it in the
// current resource file: items 1, 2 and a check box 3.
bool ComponentHasSettingsDialog() {
    // Finds the DLL only if it is already loaded, and takes no reference, so there is nothing to
    // free. Resource type 5 is a dialog.
    HMODULE module = GetModuleHandleW(L"zephlane_qt.dll");
    HRSRC res = module ? FindResourceW(module, MAKEINTRESOURCEW(700), MAKEINTRESOURCEW(5)) : nullptr;
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    if (!data)
        return false;
    std::vector<int32_t> ids;
    bool autoCheck3 = false;
    if (!ReadDialogTemplate(static_cast<const uint8_t*>(LockResource(data)), SizeofResource(module, res), &ids,
                            &autoCheck3))
        return false;
    auto has = [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    return has(1) && has(2) && has(3) && autoCheck3;
}
#endif

} // namespace

// Test-side calls.

FakeHostState& FakeHost() {
    return H().state;
}

// Resets the scripted state and its counters only. Live handles, CF objects, constants and
// extensions survive, so leaks from before still show. The state is assigned in place, which keeps
// references from FakeHost() valid.
void FakeHostReset() {
    H().state = FakeHostState{};
}

int FakeLiveHandles() {
    return int(H().blocks.size());
}

// Storage and target start null. OpenADefaultComponent builds its base instances here too.
ComponentInstance FakeNewComponent(OSType type, OSType subtype) {
    auto* c = new ComponentInstanceRecord{};
    c->desc.componentType = type;
    c->desc.componentSubType = subtype;
    c->desc.componentManufacturer = QtFourCC("Zpln");
    return c;
}

void FakeDisposeComponent(ComponentInstance c) {
    delete c;
}

Handle FakeStorage(ComponentInstance c) {
    return c->storage;
}

Handle FakeNewHandleWith(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(int32_t(bytes.size()));
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> FakeHandleBytes(Handle h) {
    if (!h || !*h)
        return {};
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
}

// The cleared handle leaves all other fields 0. idSize stays at the size of the plain structure,
// since extensions are kept in the host's map.
ImageDescriptionHandle FakeNewImageDescription(int16_t width, int16_t height, int16_t depth) {
    auto desc = reinterpret_cast<ImageDescriptionHandle>(NewHandleClear(sizeof(ImageDescription)));
    (*desc)->idSize = int32_t(sizeof(ImageDescription));
    (*desc)->width = width;
    (*desc)->height = height;
    (*desc)->depth = depth;
    return desc;
}

void FakeDisposeImageDescription(ImageDescriptionHandle desc) {
    // The map key is the handle's address. Without this, a later description allocated at the same
    // address would inherit these extensions.
    H().extensions.erase(desc);
    DisposeHandle(reinterpret_cast<Handle>(desc));
}

void FakeAddExtension(ImageDescriptionHandle desc, OSType type, const std::vector<uint8_t>& bytes) {
    H().extensions[desc].push_back({type, bytes});
}

// Only entries of the wanted type are counted, from 1: in the order A, B, A, index 2 of A is the
// third entry.
std::vector<uint8_t> FakeExtension(ImageDescriptionHandle desc, OSType type, int index) {
    int n = 0;
    for (const Extension& e : H().extensions[desc])
        if (e.type == type && ++n == index)
            return e.bytes;
    return {};
}

int FakeExtensionCount(ImageDescriptionHandle desc, OSType type) {
    int n = 0;
    for (const Extension& e : H().extensions[desc])
        n += e.type == type;
    return n;
}

ICMCompressorSessionRef FakeNewSession() {
    return new ICMCompressorSessionRecord{};
}

const std::vector<FakeEmittedFrame>& FakeSessionFrames(ICMCompressorSessionRef s) {
    return s->frames;
}

void FakeDisposeSession(ICMCompressorSessionRef s) {
    delete s;
}

ICMCompressionSessionOptionsRef FakeNewOptions() {
    return new ICMCompressionSessionOptionsRecord{1};
}

// Readable only while a reference remains, because the last release deletes the record.
int FakeOptionsRefs(ICMCompressionSessionOptionsRef o) {
    return o->refs;
}

// Gives up the creator's reference; the record lives on if somebody else still retains it.
void FakeDisposeOptions(ICMCompressionSessionOptionsRef o) {
    ICMCompressionSessionOptionsRelease(o);
}

// The pixels at base stay the caller's: they aren't copied or freed here and must outlive the
// frame's use.
ICMCompressorSourceFrameRef FakeNewSourceFrame(int width, int height, OSType pixelFormat, int bytesPerRow,
                                               void* base) {
    return new ICMCompressorSourceFrameRecord{
        {size_t(width), size_t(height), size_t(bytesPerRow), pixelFormat, base, 0}};
}

// A non-zero result after a call means that locks and unlocks weren't paired.
int FakeSourceFrameLocks(ICMCompressorSourceFrameRef f) {
    return f->buffer.locks;
}

void FakeDisposeSourceFrame(ICMCompressorSourceFrameRef f) {
    delete f;
}

int FakeCFLiveObjects() {
    return int(H().cf.size());
}

// Compares keys by text, not by pointer, and returns a borrowed value. Setting a key again appends
// an entry, so the first value set is the one found.
CFTypeRef FakeCFDictionaryValue(CFDictionaryRef d, const char* key) {
    for (const auto& [k, v] : Obj(d)->entries)
        if (Obj(k)->text == key)
            return v;
    return nullptr;
}

int FakeCFDictionaryCount(CFDictionaryRef d) {
    return int(Obj(d)->entries.size());
}

// A number gives one element and an array one per item; null gives an empty list. Array items are
// read as numbers without checking their kind.
std::vector<int32_t> FakeCFNumbers(CFTypeRef p) {
    std::vector<int32_t> out;
    if (!p)
        return out;
    if (Obj(p)->kind == CFKind::Number)
        return {Obj(p)->number};
    for (const void* item : Obj(p)->items)
        out.push_back(Obj(item)->number);
    return out;
}

// Component Manager.

void QTAPI SetComponentInstanceStorage(ComponentInstance self, Handle storage) {
    self->storage = storage;
}

OSErr QTAPI GetComponentInfo(ComponentInstance component, ComponentDescription* desc, Handle, Handle, Handle) {
    *desc = component->desc;
    return noErr;
}

OSErr QTAPI OpenADefaultComponent(OSType type, OSType subType, ComponentInstance* instance) {
    *instance = nullptr;
    // A wrong type or subtype is refused before the scripted result is considered, and the out
    // pointer is already null on either failure.
    if (type != QtFourCC("imdc") || subType != QtFourCC("base"))
        return -9999;
    if (H().state.openBaseResult != noErr)
        return H().state.openBaseResult;
    *instance = FakeNewComponent(type, subType);
    ++H().state.baseOpen;
    return noErr;
}

OSErr QTAPI CloseComponent(ComponentInstance instance) {
    // For instances from OpenADefaultComponent only. A test's own instance goes to
    // FakeDisposeComponent, otherwise the open count would drop below the truth.
    --H().state.baseOpen;
    delete instance;
    return noErr;
}

ComponentResult QTAPI ComponentSetTarget(ComponentInstance instance, ComponentInstance target) {
    instance->target = target;
    // Kept in the state as well, so a test can check the target without holding the base instance.
    H().state.baseTarget = target;
    return noErr;
}

ComponentResult QTAPI DelegateComponentCall(ComponentParameters* params, ComponentInstance) {
    // Nothing is carried out: the selector is logged, and the fixed answer tells a test that the
    // call was delegated.
    H().state.delegated.push_back(params->what);
    return kFakeDelegateAnswer;
}

ComponentResult QTAPI ComponentFunctionImplemented(ComponentInstance, int16_t selector) {
    const auto& v = H().state.baseImplements;
    return std::find(v.begin(), v.end(), selector) != v.end() ? 1 : 0;
}

// As a cdecl host does: the storage, then the parameter slots in order
// (paramSize bytes, one slot per argument), whatever the handler's C type.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
ComponentResult QTAPI CallComponentFunctionWithStorage(Handle storage, ComponentParameters* params,
                                                       ComponentFunctionUPP func) {
    using S = Handle;
    using P = intptr_t;
    const intptr_t* a = params->params;
    // Recorded before the handler runs, so if a handler makes a nested call here, the inner call's
    // values are the ones left.
    ++H().state.calls;
    H().state.lastHandler = func;
    H().state.lastParamSize = params->paramSize;
    // The function pointer is cast to a type with one intptr_t per slot. On a 64-bit build a
    // paramSize of 24 gives 3 arguments after the storage.
    const auto f = reinterpret_cast<void (*)()>(func);
    switch (params->paramSize / sizeof(intptr_t)) {
    case 0: return reinterpret_cast<ComponentResult(QTAPI*)(S)>(f)(storage);
    case 1: return reinterpret_cast<ComponentResult(QTAPI*)(S, P)>(f)(storage, a[0]);
    case 2: return reinterpret_cast<ComponentResult(QTAPI*)(S, P, P)>(f)(storage, a[0], a[1]);
    case 3: return reinterpret_cast<ComponentResult(QTAPI*)(S, P, P, P)>(f)(storage, a[0], a[1], a[2]);
    case 4: return reinterpret_cast<ComponentResult(QTAPI*)(S, P, P, P, P)>(f)(storage, a[0], a[1], a[2], a[3]);
    case 5:
        return reinterpret_cast<ComponentResult(QTAPI*)(S, P, P, P, P, P)>(f)(storage, a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return reinterpret_cast<ComponentResult(QTAPI*)(S, P, P, P, P, P, P)>(f)(storage, a[0], a[1], a[2], a[3],
                                                                                  a[4], a[5]);
    // More than six slots gives paramErr and runs no handler, though the call has been counted.
    default: return paramErr;
    }
}

OSErr QTAPI GetComponentPublicResource(ComponentInstance, OSType resType, int16_t resId, Handle* resource) {
    *resource = nullptr;
    // A hit returns a fresh copy that the caller must dispose of; until then it counts as a live
    // handle.
    auto it = H().state.resources.find({resType, resId});
    if (it == H().state.resources.end())
        return kFakeResNotFound;
    *resource = FakeNewHandleWith(it->second);
    return noErr;
}

OSErr QTAPI OpenAComponentResFile(ComponentInstance, int16_t* refNum) {
    if (H().state.openResFileResult != noErr)
        return H().state.openResFileResult;
    // Opening doesn't make the file current. The caller has to do that with UseResFile before
    // GetNewDialog.
    ++H().state.resFilesOpen;
    *refNum = 77;
    return noErr;
}

OSErr QTAPI CloseComponentResFile(int16_t refNum) {
    if (refNum == 77)
        --H().state.resFilesOpen;
    return noErr;
}

int16_t QTAPI CurResFile(void) {
    return H().state.curResFile;
}

void QTAPI UseResFile(int16_t refNum) {
    H().state.curResFile = refNum;
}

// Memory Manager.

Handle QTAPI NewHandle(Size size) {
    if (size < 0) {
        H().state.memError = memFullErr;
        return nullptr;
    }
    // The extra byte keeps the data pointer non-null for size 0, where malloc may return null.
    // size holds the requested value without it.
    auto* b = new Block{static_cast<Ptr>(std::malloc(size_t(size) + 1)), size};
    H().blocks.insert(b);
    H().state.memError = noErr;
    return &b->data;
}

Handle QTAPI NewHandleClear(Size size) {
    Handle h = NewHandle(size);
    // A negative size gives a null handle, which must not be cleared.
    if (h)
        std::memset(*h, 0, size_t(size));
    return h;
}

void QTAPI DisposeHandle(Handle h) {
    if (!h)
        return;
    // The handle points into the Block, so it is dead once the block is deleted. Null is ignored
    // above and leaves memError alone.
    Block* b = BlockOf(h);
    H().blocks.erase(b);
    std::free(b->data);
    delete b;
}

Size QTAPI GetHandleSize(Handle h) {
    return h ? BlockOf(h)->size : 0;
}

void QTAPI SetHandleSize(Handle h, Size size) {
    if (!h || size < 0) {
        H().state.memError = memFullErr;
        return;
    }
    Block* b = BlockOf(h);
    // realloc may move the data: the handle stays valid, but pointers taken from it earlier don't.
    // Bytes gained by growing are not cleared.
    b->data = static_cast<Ptr>(std::realloc(b->data, size_t(size) + 1));
    b->size = size;
    H().state.memError = noErr;
}

OSErr QTAPI MemError(void) {
    return H().state.memError;
}

// Image Compression Manager.

OSErr QTAPI GetImageDescriptionExtension(ImageDescriptionHandle desc, Handle* extension, int32_t idType,
                                         int32_t index) {
    *extension = nullptr;
    int n = 0;
    // The count rises only on a type match, so index is 1-based within the type. The caller owns
    // the returned copy.
    for (const Extension& e : H().extensions[desc])
        if (e.type == OSType(idType) && ++n == index) {
            *extension = FakeNewHandleWith(e.bytes);
            return noErr;
        }
    return kFakeExtensionNotFound;
}

OSErr QTAPI AddImageDescriptionExtension(ImageDescriptionHandle desc, Handle extension, int32_t idType) {
    if (H().state.addExtensionResult != noErr)
        return H().state.addExtensionResult;
    // Stores a copy of the bytes, so the handle remains the caller's to dispose of.
    FakeAddExtension(desc, OSType(idType), FakeHandleBytes(extension));
    return noErr;
}

OSErr QTAPI RemoveImageDescriptionExtension(ImageDescriptionHandle desc, int32_t idType, int32_t index) {
    auto& v = H().extensions[desc];
    int n = 0;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->type == OSType(idType) && ++n == index) {
            // Later extensions of the type move down one: after removing index 1, the former index
            // 2 answers to 1. Erasing invalidates the iterator, hence the immediate return.
            v.erase(it);
            return noErr;
        }
    return kFakeExtensionNotFound;
}

// The two top bits of a pixel map's row bytes are flags.
int32_t QTAPI QTGetPixMapPtrRowBytes(PixMapPtr pixMap) {
    // Keeps the low 14 bits: 0x8100 gives 0x0100, which is 256 bytes per row.
    return pixMap->rowBytes & 0x3FFF;
}

// Compression sessions and pixel buffers.

ICMCompressionSessionOptionsRef QTAPI ICMCompressionSessionOptionsRetain(ICMCompressionSessionOptionsRef o) {
    ++o->refs;
    // Counts retains only and doesn't fall on release, so a test can tell that a retain happened
    // even after it was balanced.
    ++H().state.optionsRetains;
    return o;
}

void QTAPI ICMCompressionSessionOptionsRelease(ICMCompressionSessionOptionsRef o) {
    if (--o->refs == 0)
        delete o;
}

CVPixelBufferRef QTAPI ICMCompressorSourceFrameGetPixelBuffer(ICMCompressorSourceFrameRef frame) {
    return frame ? &frame->buffer : nullptr;
}

OSStatus QTAPI ICMEncodedFrameCreateMutable(ICMCompressorSessionRef, ICMCompressorSourceFrameRef, ByteCount bufferSize,
                                            ICMMutableEncodedFrameRef* encoded) {
    *encoded = nullptr;
    // A scripted failure returns with a null frame and leaves the live count unchanged. On success
    // the buffer is zero-filled and its used size is 0.
    if (H().state.createFrameResult != noErr)
        return H().state.createFrameResult;
    *encoded = new ICMEncodedFrameRecord{std::vector<uint8_t>(bufferSize), 0, 0};
    ++H().state.encodedFramesLive;
    return noErr;
}

uint8_t* QTAPI ICMEncodedFrameGetDataPtr(ICMMutableEncodedFrameRef encoded) {
    return encoded->data.data();
}

OSStatus QTAPI ICMEncodedFrameSetDataSize(ICMMutableEncodedFrameRef encoded, ByteCount size) {
    // A size above the capacity is refused and the previous size kept; exactly the capacity is
    // accepted.
    if (size > encoded->data.size())
        return paramErr;
    encoded->size = size;
    return noErr;
}

OSStatus QTAPI ICMEncodedFrameSetMediaSampleFlags(ICMMutableEncodedFrameRef encoded, MediaSampleFlags flags) {
    encoded->flags = flags;
    return noErr;
}

OSStatus QTAPI ICMCompressorSessionEmitEncodedFrame(ICMCompressorSessionRef session, ICMMutableEncodedFrameRef encoded,
                                                    int32_t frameCount, ICMCompressorSourceFrameRef*) {
    // Copies just the used part: with a 1000-byte buffer and size 300, 300 bytes are stored. The
    // caller still has to release the encoded frame.
    session->frames.push_back(
        {std::vector<uint8_t>(encoded->data.begin(), encoded->data.begin() + encoded->size), encoded->flags,
         frameCount});
    return noErr;
}

void QTAPI ICMEncodedFrameRelease(ICMEncodedFrameRef encoded) {
    // Encoded frames have no reference count, so one release deletes the frame.
    --H().state.encodedFramesLive;
    delete encoded;
}

size_t QTAPI CVPixelBufferGetWidth(CVPixelBufferRef b) {
    return b->width;
}
size_t QTAPI CVPixelBufferGetHeight(CVPixelBufferRef b) {
    return b->height;
}
size_t QTAPI CVPixelBufferGetBytesPerRow(CVPixelBufferRef b) {
    return b->bytesPerRow;
}
OSType QTAPI CVPixelBufferGetPixelFormatType(CVPixelBufferRef b) {
    return b->pixelFormat;
}
CVReturn QTAPI CVPixelBufferLockBaseAddress(CVPixelBufferRef b, CVOptionFlags) {
    ++b->locks;
    return 0;
}
CVReturn QTAPI CVPixelBufferUnlockBaseAddress(CVPixelBufferRef b, CVOptionFlags) {
    --b->locks;
    return 0;
}
void* QTAPI CVPixelBufferGetBaseAddress(CVPixelBufferRef b) {
    // Null without a lock, so code that forgets to lock first can't reach the pixels.
    return b->locks > 0 ? b->base : nullptr;
}

// CoreFoundation.

CFStringRef QTAPI __CFStringMakeConstantString(const char* text) {
    // The same text gives the same object. The map owns it, so CFRelease must not delete it; the
    // count of 1 << 30 keeps ordinary releases far from 0.
    auto& slot = H().constants[text];
    if (!slot)
        slot.reset(new CFObject(CFKind::String, 1 << 30, text));
    return reinterpret_cast<CFStringRef>(slot.get());
}

CFMutableDictionaryRef QTAPI CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                       const CFDictionaryValueCallBacks*) {
    // The new object's single reference belongs to the caller, and it counts as live until that is
    // released.
    auto* o = new CFObject(CFKind::Dictionary);
    H().cf.insert(o);
    return reinterpret_cast<CFMutableDictionaryRef>(o);
}

void QTAPI CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    // The dictionary takes references of its own, so the caller still releases the key and value
    // it created.
    Retain(key);
    Retain(value);
    Obj(dict)->entries.push_back({key, value});
}

CFMutableArrayRef QTAPI CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) {
    auto* o = new CFObject(CFKind::Array);
    H().cf.insert(o);
    return reinterpret_cast<CFMutableArrayRef>(o);
}

void QTAPI CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    Retain(value);
    Obj(array)->items.push_back(value);
}

CFNumberRef QTAPI CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    auto* o = new CFObject(CFKind::Number);
    // Other number types aren't converted and leave the value at 0.
    if (type == kCFNumberSInt32Type)
        std::memcpy(&o->number, value, 4);
    H().cf.insert(o);
    return reinterpret_cast<CFNumberRef>(o);
}

void QTAPI CFRelease(CFTypeRef object) {
    CFObject* o = Obj(object);
    // Only the last release goes on to the contents. A number created (1), appended (2) and
    // released by its creator (1) is deleted when its array dies.
    if (--o->refs > 0)
        return;
    for (const void* item : o->items)
        CFRelease(item);
    for (const auto& [k, v] : o->entries) {
        CFRelease(k);
        CFRelease(v);
    }
    H().cf.erase(o);
    delete o;
}

// Dialog Manager.

DialogPtr QTAPI GetNewDialog(int16_t dialogId, void*, WindowPtr behind) {
    FakeHostState& s = H().state;
    // The scripted failure, a wrong id and a wrong window position all give null, and no state is
    // changed.
    if (s.dialogFails || dialogId != 700 || behind != kQtInFrontOfAllWindows())
        return nullptr;
#if defined(_WIN32)
    // On Windows the component must have made its own resource file current, and its DLL must
    // really contain the dialog.
    if (s.curResFile != kComponentResFile || !ComponentHasSettingsDialog())
        return nullptr;
#endif
    auto* d = new DialogRecord{{0, 0}, nullptr};
    // Needs the record's final address, so it can't be part of the initialiser.
    d->checkPtr = &d->check;
    ++s.dialogsOpen;
    s.dialogResFile = s.curResFile;
    // -1 means that no value has been set yet; SetControlValue replaces it with the first one.
    s.checkValueShown = -1;
    s.checkHilite = 0;
    return d;
}

void QTAPI DisposeDialog(DialogPtr dialog) {
    --H().state.dialogsOpen;
    delete dialog;
}

OSErr QTAPI SetDialogDefaultItem(DialogPtr, int16_t item) {
    H().state.dialogDefaultItem = item;
    return noErr;
}

OSErr QTAPI SetDialogCancelItem(DialogPtr, int16_t item) {
    H().state.dialogCancelItem = item;
    return noErr;
}

// Only item 3 has a handle. It points to checkPtr inside the dialog, so it is invalid after
// DisposeDialog.
void QTAPI GetDialogItem(DialogPtr dialog, int16_t item, int16_t* itemType, Handle* itemHandle, Rect* box) {
    *itemType = item == 3 ? 5 : 4;
    *itemHandle = item == 3 ? reinterpret_cast<Handle>(&dialog->checkPtr) : nullptr;
    *box = Rect{0, 0, 0, 0};
}

void QTAPI ModalDialog(ModalFilterUPP filter, int16_t* itemHit) {
    FakeHostState& s = H().state;
    s.dialogFilter = filter;
    // With no scripted hits left, item 2 is answered, so a loop that ends on that item can't run
    // forever.
    if (s.dialogHits.empty()) {
        *itemHit = 2;
        return;
    }
    *itemHit = s.dialogHits.front();
    s.dialogHits.pop_front();
}

int16_t QTAPI GetControlValue(ControlHandle control) {
    return (*control)->value;
}

void QTAPI SetControlValue(ControlHandle control, int16_t value) {
    // Only the first value set is kept as the one shown. Setting 1 and then 0 leaves
    // checkValueShown at 1 and the control at 0.
    if (H().state.checkValueShown < 0)
        H().state.checkValueShown = value;
    (*control)->value = value;
}

void QTAPI HiliteControl(ControlHandle control, int16_t state) {
    (*control)->hilite = state;
    H().state.checkHilite = state;
}
