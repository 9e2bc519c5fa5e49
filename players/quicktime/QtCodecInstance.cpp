/*
 * Creates, identifies and destroys the instance records behind the decompressor and compressor
 * components, and converts the 12-byte settings record. An open handler builds an instance whose
 * constructor registers its own address as the component's storage; later handlers cast that
 * storage back. The shared base opens the core codec, and the decoder adds a base decompressor as
 * delegate and a handle for its pixel type list. A failed decoder open undoes this itself and
 * leaves null storage behind.
 */
#include "QtCodecInstance.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kSignature[4] = {'z', 'e', 'p', 's'};
constexpr int32_t kComponentVersion = kQtCodecInterfaceVersion << 16 | 0x0401;

// Bytes are widened to unsigned first, because a top byte of 0x80 or more shifted by 24 would
// overflow a signed int. FF FF FF FF gives -1, which Load refuses as a version.
int32_t LoadLE32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void StoreLE32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

ComponentResult CopyCodecInfo(QtCodecInstance* inst, CodecInfo* info) {
    if (!info)
        return paramErr;
    Handle res = nullptr;
    const OSErr err = GetComponentPublicResource(inst->self, kQtCodecInfoResourceType, 1, &res);
    if (err != noErr)
        return err;
    if (!res)
        return codecErr;
    // the resource comes from a file: a short one is refused, not over-read
    if (!*res || GetHandleSize(res) < int32_t(sizeof(CodecInfo))) {
        DisposeHandle(res);
        return codecErr;
    }
    // Copied before the handle is disposed of, since *res points into its block.
    std::memcpy(info, *res, sizeof(CodecInfo));
    DisposeHandle(res);
    return noErr;
}

} // namespace

void CompressorSettings::Store(uint8_t out[kSize]) const {
    std::memcpy(out, kSignature, 4);
    StoreLE32(out + 4, version);
    StoreLE32(out + 8, value);
}

// out is written only after every check has passed, so a refused record leaves the caller's
// settings as they were.
bool CompressorSettings::Load(Handle h, CompressorSettings* out) {
    if (!h || !*h || GetHandleSize(h) < kSize)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    const int32_t version = LoadLE32(p + 4);
    if (std::memcmp(p, kSignature, 4) != 0 || version < 0 || version > kVersion)
        return false;
    out->version = version;
    out->value = LoadLE32(p + 8);
    return true;
}

QtCodecInstance::QtCodecInstance(ComponentInstance s) : self(s), target(s) {
    // This stores the base pointer, yet handlers cast it to the derived type. That relies on the
    // base lying at offset 0, which a virtual method added to a derived class could change.
    SetComponentInstanceStorage(self, reinterpret_cast<Handle>(this));
    ComponentDescription desc{};
    if (GetComponentInfo(self, &desc, nullptr, nullptr, nullptr) == noErr)
        subtype = desc.componentSubType;
    const QtSubtypeInfo info = QtLookupSubtype(subtype);
    compressedId = info.compressedId;
    depth = info.depth;
    // failures show up later as failed core calls on handle 0
    zephlane_library_init();
    zephlane_open(&handle);
    // One instance serves one class of bit depth: a high bit depth id turns the 8-bit formats off,
    // any other id turns the high bit depth formats off.
    if (QtIsHighBitDepthId(compressedId))
        zephlane_set_param_value(handle, ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS, 0);
    else
        zephlane_set_param_value(handle, ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS, 0);
    QtTouchRegistryKey();
}

QtCodecInstance::~QtCodecInstance() {
    zephlane_close(handle);
    handle = 0;
    zephlane_library_close();
    if (delegate)
        CloseComponent(delegate);
}

QtDecoderInstance::QtDecoderInstance(ComponentInstance s) : QtCodecInstance(s) {
    FillDecoderOutputPreferences(preferences);
    openError = OpenADefaultComponent(QtFourCC("imdc"), QtFourCC("base"), &delegate);
    if (openError != noErr) {
        // Null keeps the base destructor from closing a component that did not open.
        delegate = nullptr;
        return;
    }
    // Calls the delegate makes to its target then reach this component's own handlers first.
    ComponentSetTarget(delegate, self);
    // 400 bytes hold 100 four-byte pixel types: at most 99 entries and the terminating 0 that
    // Preflight writes.
    wantedTypes = NewHandleClear(kWantedTypesBytes);
    if (!wantedTypes)
        openError = memFullErr;
}

QtDecoderInstance::~QtDecoderInstance() {
    if (wantedTypes)
        DisposeHandle(wantedTypes);
    if (extension)
        DisposeHandle(extension);
}

QtEncoderInstance::QtEncoderInstance(ComponentInstance s) : QtCodecInstance(s) {}

QtEncoderInstance::~QtEncoderInstance() {
    if (options)
        ICMCompressionSessionOptionsRelease(options);
}

// Open and close.

ComponentResult QTAPI DecoderOpen(Handle, ComponentInstance self) {
    auto* inst = new (std::nothrow) QtDecoderInstance(self);
    if (!inst)
        return memFullErr;
    if (const int32_t err = inst->openError) {
        delete inst;
        // The constructor had already registered the deleted address. With null storage, a later
        // DecoderClose deletes a null pointer, which does nothing.
        SetComponentInstanceStorage(self, nullptr);
        return err;
    }
    return noErr;
}

ComponentResult QTAPI EncoderOpen(Handle, ComponentInstance self) {
    auto* inst = new (std::nothrow) QtEncoderInstance(self);
    return inst ? noErr : memFullErr;
}

ComponentResult QTAPI DecoderClose(Handle storage, ComponentInstance) {
    delete reinterpret_cast<QtDecoderInstance*>(storage);
    return noErr;
}

ComponentResult QTAPI EncoderClose(Handle storage, ComponentInstance) {
    delete reinterpret_cast<QtEncoderInstance*>(storage);
    return noErr;
}

// Selectors both components share.

ComponentResult QTAPI DecoderCanDo(Handle storage, int16_t selector) {
    if (DecoderImplements(selector))
        return 1;
    // A selector without an own entry still counts as supported when the delegate implements it.
    auto* inst = reinterpret_cast<QtDecoderInstance*>(storage);
    return inst->delegate ? ComponentFunctionImplemented(inst->delegate, selector) : 0;
}

ComponentResult QTAPI EncoderCanDo(Handle, int16_t selector) {
    return EncoderImplements(selector) ? 1 : 0;
}

ComponentResult QTAPI DecoderVersion(Handle) {
    return kComponentVersion;
}

ComponentResult QTAPI EncoderVersion(Handle) {
    return kComponentVersion;
}

ComponentResult QTAPI DecoderTarget(Handle storage, ComponentInstance target) {
    reinterpret_cast<QtDecoderInstance*>(storage)->target = target;
    return noErr;
}

ComponentResult QTAPI EncoderTarget(Handle storage, ComponentInstance target) {
    reinterpret_cast<QtEncoderInstance*>(storage)->target = target;
    return noErr;
}

ComponentResult QTAPI GetCodecInfo(Handle storage, CodecInfo* info) {
    return CopyCodecInfo(reinterpret_cast<QtDecoderInstance*>(storage), info);
}

ComponentResult QTAPI EncoderGetCodecInfo(Handle storage, CodecInfo* info) {
    return CopyCodecInfo(reinterpret_cast<QtEncoderInstance*>(storage), info);
}
