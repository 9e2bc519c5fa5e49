// The two exported dispatchers and their selector tables.
#include "QtDispatch.h"

#include "QtCodecInstance.h"

namespace {

enum class Kind : uint8_t {
    BadSelector, // badComponentSelector without a call
    NoErr,       // noErr without a call
    Handler,
};

struct Entry {
    Kind kind;
    ProcPtr handler;
    ProcInfoType procInfo;
};

template <class F> Entry Call(F f, ProcInfoType procInfo) {
    return {Kind::Handler, reinterpret_cast<ProcPtr>(f), procInfo};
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
    const Entry* negative;
    const Range* ranges;
    int rangeCount;
};

const Entry* Find(const Table& t, int16_t selector) {
    if (selector < 0)
        return selector >= -8 ? &t.negative[selector + 8] : nullptr;
    const int range = selector >> 8, index = selector & 0xFF;
    if (range >= t.rangeCount || index >= t.ranges[range].count)
        return nullptr;
    return &t.ranges[range].entries[index];
}

bool Implements(const Entry* e) {
    return e && (e->kind == Kind::Handler || e->kind == Kind::NoErr);
}

const Entry kDecoderNegative[8] = {
    kBad,                              // -8 GetMPWorkFunction
    kBad,                              // -7 Unregister
    Call(DecoderTarget, 0x3F0),        // -6
    kBad,                              // -5 Register
    Call(DecoderVersion, 0xF0),        // -4
    Call(DecoderCanDo, 0x2F0),         // -3
    Call(DecoderClose, 0x3F0),         // -2
    Call(DecoderOpen, 0x3F0),          // -1
};
const Entry kDecoderRange0[] = {Call(GetCodecInfo, 0x3F0)};
const Entry kDecoderRange2[] = {
    Call(Preflight, 0x3F0), Call(DecoderInitialize, 0x3F0), Call(BeginBand, 0x3FF0), Call(DrawBand, 0x3F0),
    Call(EndBand, 0x3BF0),  kNoErr /* QueueStarting */,     kNoErr /* QueueStopping */,
};
const Range kDecoderRanges[] = {{kDecoderRange0, 1}, {nullptr, 0}, {kDecoderRange2, 7}};
const Table kDecoderTable{kDecoderNegative, kDecoderRanges, 3};

const Entry kEncoderNegative[8] = {
    kBad, kBad, Call(EncoderTarget, 0x3F0), kBad, Call(EncoderVersion, 0xF0), Call(EncoderCanDo, 0x2F0),
    Call(EncoderClose, 0x3F0), Call(EncoderOpen, 0x3F0),
};

struct EncoderRange0 {
    Entry e[0x3D];
    EncoderRange0() : e{} {
        for (Entry& x : e)
            x = kBad;
        e[0x00] = Call(EncoderGetCodecInfo, 0x3F0);
        e[0x02] = Call(EncoderGetMaxCompressionSize, 0x3EFF0);
        e[0x03] = Call(EncoderPreCompress, 0x3F0);
        e[0x04] = Call(EncoderBandCompress, 0x3F0);
        e[0x0B] = Call(EncoderRequestSettings, 0x3FF0);
        e[0x0C] = Call(EncoderGetSettings, 0x3F0);
        e[0x0D] = Call(EncoderSetSettings, 0x3F0);
        e[0x37] = Call(EncoderPrepareToCompressFrames, 0x3FFF0);
        e[0x38] = Call(EncoderEncodeFrame, 0xFF0);
        e[0x39] = Call(EncoderCompleteFrame, 0xFF0);
    }
};
const EncoderRange0 kEncoderRange0;
const Range kEncoderRanges[] = {{kEncoderRange0.e, 0x3D}};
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
    if (e && e->kind == Kind::BadSelector)
        return badComponentSelector;
    if (e && e->kind == Kind::NoErr)
        return noErr;
    if (e && e->kind == Kind::Handler) {
        if (!storage && !NeedsNoInstance(selector))
            return badComponentSelector;
        if (!storage && selector == kComponentCloseSelect)
            return noErr;
        return CallComponentFunctionWithStorageProcInfo(storage, params, e->handler, e->procInfo);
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
    if (!e || e->kind == Kind::BadSelector)
        return badComponentSelector;
    if (e->kind == Kind::NoErr)
        return noErr;
    if (!storage && !NeedsNoInstance(selector))
        return badComponentSelector;
    if (!storage && selector == kComponentCloseSelect)
        return noErr;
    return CallComponentFunctionWithStorageProcInfo(storage, params, e->handler, e->procInfo);
}
