// The two exported dispatchers and their selector tables.
#include "QtDispatch.h"

#include "QtCodecInstance.h"

namespace {

// Turns a component selector into a handler call for the decoder and the encoder. Each dispatcher
// reads params->what, looks it up with Find in its own constant table and acts on the Kind it
// gets: refuse, answer noErr, or call the handler with the storage. They differ for selectors
// without an entry: the decoder forwards them to the instance's delegate, the encoder refuses
// them. DecoderImplements and EncoderImplements read the same tables, so their answers follow what
// is dispatched. With null storage, handlers other than open, close and version are refused.
enum class Kind : uint8_t {
    BadSelector, // badComponentSelector without a call
    NoErr,       // noErr without a call
    Handler,
};

struct Entry {
    Kind kind;
    ComponentFunctionUPP handler;
    ProcInfoType procInfo; // the handler's parameter layout
};

template <class F> Entry Call(F f, ProcInfoType procInfo) {
    // the host calls each handler by the parameters it passes, not its C type
    return {Kind::Handler, reinterpret_cast<ComponentFunctionUPP>(reinterpret_cast<void (*)()>(f)), procInfo};
}
constexpr Entry kBad{Kind::BadSelector, nullptr, 0};
constexpr Entry kNoErr{Kind::NoErr, nullptr, 0};

struct Range {
    const Entry* entries;
    int count;
};

// Selectors below 0 index eight entries by selector + 8; selectors of 0 and
// above are a range (high byte) and an index (low byte).
struct Table {
    // Must point at eight entries: Find indexes it with 0 to 7 and has no count to check against.
    const Entry* negative;
    const Range* ranges;
    int rangeCount;
};

// Null means the table has no entry, which the decoder treats differently from a BadSelector
// entry. Selector -8 gives negative[0] and -1 gives negative[7]; 0x0203 gives range 2, index 3,
// which is DrawBand in the decoder table.
const Entry* Find(const Table& t, int16_t selector) {
    if (selector < 0)
        return selector >= -8 ? &t.negative[selector + 8] : nullptr;
    const int range = selector >> 8, index = selector & 0xFF;
    // The range is tested first so that ranges[range] stays inside the array. An empty range fails
    // the index test before its null pointer is used.
    if (range >= t.rangeCount || index >= t.ranges[range].count)
        return nullptr;
    return &t.ranges[range].entries[index];
}

// NoErr entries count as implemented because the call succeeds without a handler. A selector the
// decoder would forward to its delegate has no entry and gives false.
bool Implements(const Entry* e) {
    return e && (e->kind == Kind::Handler || e->kind == Kind::NoErr);
}

const Entry kDecoderNegative[8] = {
    kBad,                                              // -8 GetMPWorkFunction
    kBad,                                              // -7 Unregister
    Call(DecoderTarget, kQtProcInfoStorageLong),       // -6
    kBad,                                              // -5 Register
    Call(DecoderVersion, kQtProcInfoStorage),          // -4
    Call(DecoderCanDo, kQtProcInfoStorageShort),       // -3
    Call(DecoderClose, kQtProcInfoStorageLong),        // -2
    Call(DecoderOpen, kQtProcInfoStorageLong),         // -1
};
const Entry kDecoderRange0[] = {Call(GetCodecInfo, kQtProcInfoStorageLong)};
constexpr int kDecoderRange2Count = kImageCodecQueueStoppingSelect - kImageCodecPreflightSelect + 1;
// Entries stand in selector order from kImageCodecPreflightSelect, so inserting or dropping one
// shifts the later selectors to other handlers.
const Entry kDecoderRange2[kDecoderRange2Count] = {
    Call(Preflight, kQtProcInfoStorageLong),  Call(DecoderInitialize, kQtProcInfoStorageLong),
    Call(BeginBand, kQtProcInfoStorage3Long), Call(DrawBand, kQtProcInfoStorageLong),
    Call(EndBand, kQtProcInfoEndBand),        kNoErr /* QueueStarting */,
    kNoErr /* QueueStopping */,
};
// The position is the selector's high byte. The empty middle range leaves 0x0100 to 0x01FF without
// entries, so those selectors reach the delegate.
const Range kDecoderRanges[] = {{kDecoderRange0, 1}, {nullptr, 0}, {kDecoderRange2, kDecoderRange2Count}};
const Table kDecoderTable{kDecoderNegative, kDecoderRanges, 3};

const Entry kEncoderNegative[8] = {
    kBad,
    kBad,
    Call(EncoderTarget, kQtProcInfoStorageLong),
    kBad,
    Call(EncoderVersion, kQtProcInfoStorage),
    Call(EncoderCanDo, kQtProcInfoStorageShort),
    Call(EncoderClose, kQtProcInfoStorageLong),
    Call(EncoderOpen, kQtProcInfoStorageLong),
};

// The array ends at this selector. The constructor indexes by selector, so an assignment for a
// higher one needs a larger count.
constexpr int kEncoderRange0Count = kImageCodecProcessBetweenPassesSelect + 1;
struct EncoderRange0 {
    Entry e[kEncoderRange0Count];
    EncoderRange0() : e{} {
        // Selectors not assigned below stay refused, such as
        // kImageCodecProcessBetweenPassesSelect, which is in range but has no handler.
        for (Entry& x : e)
            x = kBad;
        e[kImageCodecGetCodecInfoSelect] = Call(EncoderGetCodecInfo, kQtProcInfoStorageLong);
        e[kImageCodecGetMaxCompressionSizeSelect] =
            Call(EncoderGetMaxCompressionSize, kQtProcInfoGetMaxCompressionSize);
        e[kImageCodecPreCompressSelect] = Call(EncoderPreCompress, kQtProcInfoStorageLong);
        e[kImageCodecBandCompressSelect] = Call(EncoderBandCompress, kQtProcInfoStorageLong);
        e[kImageCodecRequestSettingsSelect] = Call(EncoderRequestSettings, kQtProcInfoStorage3Long);
        e[kImageCodecGetSettingsSelect] = Call(EncoderGetSettings, kQtProcInfoStorageLong);
        e[kImageCodecSetSettingsSelect] = Call(EncoderSetSettings, kQtProcInfoStorageLong);
        e[kImageCodecPrepareToCompressFramesSelect] =
            Call(EncoderPrepareToCompressFrames, kQtProcInfoPrepareToCompressFrames);
        e[kImageCodecEncodeFrameSelect] = Call(EncoderEncodeFrame, kQtProcInfoStorageLongLong);
        e[kImageCodecCompleteFrameSelect] = Call(EncoderCompleteFrame, kQtProcInfoStorageLongLong);
    }
};
const EncoderRange0 kEncoderRange0;
const Range kEncoderRanges[] = {{kEncoderRange0.e, kEncoderRange0Count}};
const Table kEncoderTable{kEncoderNegative, kEncoderRanges, 1};

// Selectors that may run before an instance exists, or after its open failed.
bool NeedsNoInstance(int16_t selector) {
    return selector == kComponentOpenSelect || selector == kComponentCloseSelect ||
           selector == kComponentVersionSelect;
}

} // namespace

bool DecoderImplements(int16_t selector) {
    return Implements(Find(kDecoderTable, selector));
}

bool EncoderImplements(int16_t selector) {
    return Implements(Find(kEncoderTable, selector));
}

extern "C" ComponentResult QTAPI QtZephlaneDecoderComponentDispatch(ComponentParameters* params, Handle storage) {
    if (!params)
        return paramErr;
    const int16_t selector = params->what;
    const Entry* e = Find(kDecoderTable, selector);
    // A listed BadSelector ends here, so it is not forwarded to the delegate as an unknown
    // selector would be.
    if (e && e->kind == Kind::BadSelector)
        return badComponentSelector;
    if (e && e->kind == Kind::NoErr)
        return noErr;
    if (e && e->kind == Kind::Handler) {
        if (!storage && !NeedsNoInstance(selector))
            return badComponentSelector;
        // Closing without an instance has nothing to free, so it succeeds without calling the
        // handler.
        if (!storage && selector == kComponentCloseSelect)
            return noErr;
        return CallComponentFunctionWithStorage(storage, params, e->handler);
    }
    // unknown selectors go to the base image decompressor
    auto* inst = reinterpret_cast<QtDecoderInstance*>(storage);
    if (!inst || !inst->delegate)
        return badComponentSelector;
    return DelegateComponentCall(params, inst->delegate);
}

extern "C" ComponentResult QTAPI QtZephlaneEncoderComponentDispatch(ComponentParameters* params, Handle storage) {
    if (!params)
        return paramErr;
    const int16_t selector = params->what;
    const Entry* e = Find(kEncoderTable, selector);
    // No delegate is consulted here: a missing entry and a BadSelector entry get the same answer.
    if (!e || e->kind == Kind::BadSelector)
        return badComponentSelector;
    if (e->kind == Kind::NoErr)
        return noErr;
    if (!storage && !NeedsNoInstance(selector))
        return badComponentSelector;
    if (!storage && selector == kComponentCloseSelect)
        return noErr;
    return CallComponentFunctionWithStorage(storage, params, e->handler);
}
