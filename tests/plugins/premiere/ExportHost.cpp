/*
 * Plays the Premiere host to an exporter: it fills the SDK's suites with functions that record
 * what the plug-in does and answer from values the test has set. The plug-in gets the suites by
 * name and version through Acquire, while the test sends selectors through the ExportHost methods,
 * which go to the plug-in's entry. The suite functions carry no host pointer, so they share one
 * global host, set by the constructor and cleared by the destructor. Hence one host at a time,
 * alive for as long as suites are called. Instance calls go between beginInstance, which stores
 * the private data, and endInstance.
 */
#include "ExportHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

ExportHost* g_host = nullptr;
ExportHost& H() { return *g_host; }

std::u16string Widen(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s)
        w.push_back(char16_t(c));   // the test's paths are ASCII
    return w;
}

// --- Error suite, memory manager, time, image processing -------------------

prSuiteError SetEventStringUnicode(uint32_t type, prUTF16Char* title, prUTF16Char* text) {
    H().errorEvents.push_back({type, title, text});
    return 0;
}

// Frees with std::free, so memory given to the plug-in has to come from malloc or calloc, as in
// GetExportSourceInfo. The count lets a test compare the blocks returned with those handed out.
void DisposePtr(PrMemoryPtr p) {
    ++H().disposed;
    std::free(p);
}

prSuiteError GetTicksPerSecond(PrTime* t) {
    *t = H().ticksPerSecond;
    return 0;
}

prSuiteError GetTicksPerAudioSample(float rate, PrTime* t) {
    // Written as a negation so that NaN is refused along with zero and negative rates. A valid
    // rate is cut to a whole number before the division: 254016000000 ticks at 48000 give 5292000.
    if (!(rate > 0)) {
        *t = 0;
        return 1;
    }
    *t = H().ticksPerSecond / PrTime(rate);
    return 0;
}

prSuiteError IsCompressed(PrPixelFormat, int32_t* answer) {
    *answer = 0;
    return 0;
}

prSuiteError HasAlpha(PrPixelFormat, int32_t* answer) {
    *answer = 0;
    return 0;
}

prSuiteError IsTopLeft(PrPixelFormat, int32_t* answer) {
    *answer = H().topLeft ? 1 : 0;
    return 0;
}

prSuiteError SizeForBuffer(PrPixelFormat, int32_t, int32_t, int32_t* size) {
    *size = 0;
    return 0;
}

// --- Export Param Suite ------------------------------------------------------

void SetParamsVersion(uint32_t, int32_t version) { H().paramsVersion = version; }

prSuiteError AddMultiGroup(uint32_t, int32_t* index) {
    *index = H().multiGroups++;
    return 0;
}

prSuiteError AddParamGroup(uint32_t, int32_t, const char* parent, const char* id, const prUTF16Char*, int32_t,
                           int32_t, int32_t) {
    // Kept as one text, "parent/id", so a test can check the nesting and the order together.
    H().groups.push_back(std::string(parent) + "/" + id);
    return 0;
}

prSuiteError AddParam(uint32_t, int32_t, const char* parent, const exNewParamInfo* info) {
    HostParam p;
    p.group = parent;
    p.type = info->paramType;
    p.values = info->paramValues;
    // Adding an identifier again replaces the whole record, with its name, choices and change
    // count, while order gets a second entry. Names and choices therefore have to be set after the
    // parameter is added.
    H().params[info->identifier] = p;
    H().order.push_back(info->identifier);
    return 0;
}

// Looks up without creating, so a query for an unknown identifier leaves the map as it was.
HostParam* Find(const char* id) {
    auto it = H().params.find(id);
    return it == H().params.end() ? nullptr : &it->second;
}

// An unknown identifier gets a new record here, though not an entry in order. From then on Find
// succeeds for it, so GetParamValue on a named group returns default values instead of an error.
prSuiteError SetParamName(uint32_t, int32_t, const char* id, const prUTF16Char* name) {
    if (HostParam* p = Find(id))
        p->name = name;
    else
        H().params[id].name = name;   // groups get names too
    return 0;
}

prSuiteError SetParamDescription(uint32_t, int32_t, const char* id, const prUTF16Char* text) {
    if (HostParam* p = Find(id))
        p->description = text;
    return 0;
}

prSuiteError GetParamValue(uint32_t, int32_t, const char* id, exParamValues* values) {
    if (HostParam* p = Find(id)) {
        *values = p->values;
        return 0;
    }
    return 1;
}

prSuiteError ChangeParam(uint32_t, int32_t, const char* id, const exParamValues* values) {
    if (HostParam* p = Find(id)) {
        p->values = *values;
        // Counts each call, even when the new value equals the old one.
        ++p->changes;
        return 0;
    }
    return 1;
}

prSuiteError ClearConstrainedValues(uint32_t, int32_t, const char* id) {
    if (HostParam* p = Find(id))
        p->choices.clear();
    return 0;
}

prSuiteError AddConstrainedValuePair(uint32_t, int32_t, const char* id, const exOneParamValueRec* value,
                                     const prUTF16Char* name) {
    // Choices keep the order of the calls, which is the order intChoices and choiceNames return. A
    // pair for an unknown identifier is dropped and still reported as success.
    if (HostParam* p = Find(id))
        p->choices.push_back({*value, name});
    return 0;
}

// --- Export Info Suite -------------------------------------------------------

prSuiteError GetExportSourceInfo(uint32_t, int32_t key, PrParam* out) {
    // Keys that neither the test nor the branches below know yield a zeroed value and success, not
    // an error. The three branches overwrite the pointer even if the test has set that key.
    std::memset(out, 0, sizeof *out);
    auto it = H().source.find(key);
    if (it != H().source.end())
        *out = it->second;
    if (key == 17) {   // the host allocates the session path
        // A fresh block is made for each request, and the plug-in owns it until it calls
        // PrDisposePtr. sizeof counts the terminating zero, so that is copied too.
        static const char16_t path[] = u"C:\\Projects\\clip.prproj";
        void* p = std::malloc(sizeof path);
        std::memcpy(p, path, sizeof path);
        out->value.mMemoryPtr = static_cast<PrMemoryPtr>(p);
    } else if (key == 19) {
        auto* tc = static_cast<PrTimecodeRec*>(std::calloc(1, sizeof(PrTimecodeRec)));
        // One 25th of a second: the session's time code runs at 25 frames per second.
        tc->mTicksPerFrame = H().ticksPerSecond / 25;
        out->value.mMemoryPtr = reinterpret_cast<PrMemoryPtr>(tc);
    } else if (key == 22) {
        static const PrPixelFormat formats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_VUYA_4444_8u};
        auto* rec = static_cast<PrPixelFormatRec*>(std::calloc(1, sizeof(PrPixelFormatRec)));
        rec->mPixelFormatArrayCount = 2;
        // The array is static and just the record is allocated, so the plug-in gives back one
        // block, not two.
        rec->mPixelFormatArray = formats;
        out->value.mMemoryPtr = reinterpret_cast<PrMemoryPtr>(rec);
    }
    return 0;
}

// --- Export File Suite -------------------------------------------------------

prSuiteError FileOpen(uint32_t) {
    ExportHost& h = H();
    // Counted before the result is decided, so failed attempts show up as well. A non-zero
    // openResult makes the open fail without touching the disk.
    ++h.opens;
    if (h.openResult != 0)
        return h.openResult;
    h.file = std::fopen(h.outputPath.c_str(), "wb");
    h.fileOpen = h.file != nullptr;
    return h.file ? 0 : 1;
}

prSuiteError FileWrite(uint32_t, void* data, int32_t size) {
    ExportHost& h = H();
    // The budget imitates a full disk. A write that does not fit is refused whole and costs
    // nothing: with 100 bytes left, 60 are accepted, then 50 are refused and 40 remain.
    if (!h.file || size < 0 || int64_t(size) > h.writeBudget)
        return 1;
    h.writeBudget -= size;
    return std::fwrite(data, 1, size_t(size), h.file) == size_t(size) ? 0 : 1;
}

// newPosition is set on success alone; after a failure the caller's value is unchanged.
prSuiteError FileSeek(uint32_t, int64_t position, int64_t& newPosition, int32_t mode) {
    ExportHost& h = H();
    if (!h.file)
        return -1;
    const int whence = mode == fileSeekMode_Begin ? SEEK_SET : mode == fileSeekMode_End ? SEEK_END : SEEK_CUR;
    if (fseeko(h.file, off_t(position), whence) != 0)
        return -1;
    newPosition = int64_t(ftello(h.file));
    return 0;
}

prSuiteError FileClose(uint32_t) {
    ExportHost& h = H();
    // A second close is counted too, and then fails because the file is already gone.
    ++h.closes;
    if (!h.file)
        return 1;
    std::fclose(h.file);
    h.file = nullptr;
    h.fileOpen = false;
    return 0;
}

prSuiteError GetPlatformPath(uint32_t, int32_t* length, prUTF16Char* path) {
    ExportHost& h = H();
    if (h.pathResult != 0)
        return h.pathResult;
    // The plug-in calls twice: with a null path for the length, then with a buffer. A 10-character
    // path is reported as 11 units plus pathLengthExtra, which lets a test report a length that
    // differs from the real one. The second call sets the length to the units copied, without the
    // terminator: 10.
    const std::u16string text = h.platformPath.empty() ? Widen(h.outputPath) : h.platformPath;
    if (!path) {
        *length = int32_t(text.size()) + 1 + h.pathLengthExtra;
        return 0;
    }
    // writes at most *length units; the terminator only when it fits
    const size_t room = size_t(std::max(*length, 0));
    const size_t n = std::min(room, text.size());
    // The count is doubled because each UTF-16 unit takes two bytes.
    std::memcpy(path, text.data(), n * 2);
    if (n < room)
        path[n] = 0;
    *length = int32_t(n);
    return 0;
}

// --- PPix Suite --------------------------------------------------------------

HostFrame& Frame(PPixHand h) { return *reinterpret_cast<HostFrame*>(h); }

// Nothing to free: the frames belong to the host's own list, and a handle is just the address of
// one of them.
prSuiteError PPixDispose(PPixHand) { return 0; }

prSuiteError GetPixels(PPixHand p, PrPPixBufferAccess, char** pixels) {
    *pixels = reinterpret_cast<char*>(Frame(p).pixels.data());
    return 0;
}

prSuiteError GetBounds(PPixHand, prRect* bounds) {
    *bounds = prRect{};
    return 0;
}

prSuiteError GetRowBytes(PPixHand p, int32_t* rowBytes) {
    *rowBytes = Frame(p).rowBytes;
    return 0;
}

prSuiteError GetPixelFormat(PPixHand p, PrPixelFormat* format) {
    *format = Frame(p).format;
    return 0;
}

// --- Exporter Utility Suite --------------------------------------------------

prSuiteError DoMultiPassExportLoop(uint32_t, const ExportLoopRenderParams* params, uint32_t,
                                   PrSDKMultipassExportLoopFrameCompletionFunction callback, void* data) {
    ExportHost& h = H();
    // Kept for the test to inspect. The loop itself goes by the runs the test has listed, not by
    // these parameters.
    h.loopParams = *params;
    // A run delivers one frame that stands for several output frames, so the number advances by
    // its repeat count: repeats of 1, 3 and 2 are announced as frames 0, 1 and 4.
    uint32_t frameNumber = 0;
    for (const HostRun& run : h.runs) {
        // This must stay a reference, since its address becomes the handle and has to point into
        // the host's list. An index outside the list throws.
        HostFrame& f = h.frames.at(run.frame);
        const prSuiteError r = callback(0, frameNumber, run.repeat, reinterpret_cast<PPixHand>(&f), data);
        // Recorded before it is tested, so the result that stops the loop is the last one in the
        // list.
        h.callbackResults.push_back(r);
        if (r != 0)
            return r;
        frameNumber += run.repeat;
    }
    // Lets a test make the loop fail even though each callback succeeded.
    return h.loopResult;
}

prSuiteError ReportRepeat(uint32_t, uint32_t count) {
    H().repeatProgress.push_back(count);
    return 0;
}

prSuiteError ReportEvent(uint32_t, uint32_t type, const prUTF16Char* title, const prUTF16Char* text) {
    H().reportedEvents.push_back({type, title, text});
    return 0;
}

// --- Sequence Audio Suite and Audio Suite --------------------------------------

prSuiteError MakeAudioRenderer(uint32_t, PrTime, PrAudioChannelType channelType, PrAudioSampleType, float,
                               uint32_t* id) {
    ExportHost& h = H();
    ++h.renderers;
    h.rendererChannelType = channelType;
    // A new renderer starts again at sample 0. The position is shared by the whole host, so two
    // renderers in use at once would advance each other.
    h.samplesRendered = 0;
    *id = 40 + h.renderers;
    return 0;
}

prSuiteError ReleaseAudioRenderer(uint32_t, uint32_t) {
    ++H().renderersReleased;
    return 0;
}

prSuiteError GetAudio(uint32_t, uint32_t frames, float** buffers, char) {
    ExportHost& h = H();
    // The size is noted even when the call is about to fail.
    h.getAudioSizes.push_back(frames);
    if (h.getAudioResult != 0)
        return h.getAudioResult;
    // The buffers are planar, one per channel. Values depend on the absolute position, so asking
    // for 100 and then 50 frames gives samples 0 to 99 and 100 to 149, the same as one request for
    // 150.
    for (int c = 0; c < h.audioChannels; ++c)
        for (uint32_t f = 0; f < frames; ++f)
            buffers[c][f] = ExportHost::SampleValue(h.samplesRendered + f, uint32_t(c));
    h.samplesRendered += frames;
    return 0;
}

prSuiteError GetMaxBlip(uint32_t, PrTime, int32_t* maxBlip) {
    *maxBlip = H().maxBlip;
    return 0;
}

// Turns one buffer per channel into interleaved integers. Rounding comes before the limits, and
// the upper limit is needed: at 16 bits, 1.0 becomes 32768 and is cut to 32767, while -1.0 fits
// exactly as -32768. The work is done in double because a float cannot hold 2147483647.
template <typename T>
prSuiteError Interleave(float** in, T* out, uint32_t channels, uint32_t frames, double scale, double lo, double hi) {
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            out[f * channels + c] = T(std::clamp(std::round(double(in[c][f]) * scale), lo, hi));
    return 0;
}

prSuiteError To8(float** in, char* out, uint32_t channels, uint32_t frames) {
    // The 8-bit output is signed, so silence is 0 and not 128.
    return Interleave(in, reinterpret_cast<int8_t*>(out), channels, frames, 128, -128, 127);
}

prSuiteError To16(float** in, int16_t* out, uint32_t channels, uint32_t frames) {
    return Interleave(in, out, channels, frames, 32768, -32768, 32767);
}

prSuiteError To24(float** in, char* out, uint32_t channels, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            // There is no 24-bit integer type for Interleave to use, so the bytes are stored one
            // by one, lowest first: 0.5 becomes 4194304, written as 00 00 40.
            const auto v = int32_t(std::clamp(std::round(double(in[c][f]) * 8388608), -8388608.0, 8388607.0));
            // The sample index is computed first and then multiplied by 3, since each sample takes
            // three bytes.
            char* d = out + (size_t(f) * channels + c) * 3;
            d[0] = char(v & 0xFF);
            d[1] = char(v >> 8 & 0xFF);
            d[2] = char(v >> 16 & 0xFF);
        }
    return 0;
}

prSuiteError To32(float** in, int32_t* out, uint32_t channels, uint32_t frames) {
    return Interleave(in, out, channels, frames, 2147483648.0, -2147483648.0, 2147483647.0);
}

const PrSDKErrorSuite3 kErrorSuite{SetEventStringUnicode};
// Zeroed first and filled by name, so a member not set here stays null, and a plug-in that calls
// it crashes instead of getting a made-up answer.
const PrSDKMemoryManagerSuite kMemorySuite = [] {
    PrSDKMemoryManagerSuite s{};
    s.PrDisposePtr = DisposePtr;
    return s;
}();
const PrSDKTimeSuite kTimeSuite = [] {
    PrSDKTimeSuite s{};
    s.GetTicksPerSecond = GetTicksPerSecond;
    s.GetTicksPerAudioSample = GetTicksPerAudioSample;
    return s;
}();
const PrSDKImageProcessingSuite kImageSuite = [] {
    PrSDKImageProcessingSuite s{};
    s.FormatIsCompressed = IsCompressed;
    s.FormatHasAlpha = HasAlpha;
    s.FormatIsOriginTopLeft = IsTopLeft;
    s.GetSizeForPixelBuffer = SizeForBuffer;
    return s;
}();
const PrSDKExportParamSuite kParamSuite = [] {
    PrSDKExportParamSuite s{};
    s.SetParamsVersion = SetParamsVersion;
    s.AddMultiGroup = AddMultiGroup;
    s.AddParam = AddParam;
    s.AddParamGroup = AddParamGroup;
    s.ChangeParam = ChangeParam;
    s.GetParamValue = GetParamValue;
    s.SetParamName = SetParamName;
    s.AddConstrainedValuePair = AddConstrainedValuePair;
    s.ClearConstrainedValues = ClearConstrainedValues;
    s.SetParamDescription = SetParamDescription;
    return s;
}();
// This suite and the next are filled by position, so the functions must follow the order of the
// SDK structure.
const PrSDKExportInfoSuite kInfoSuite{GetExportSourceInfo};
const PrSDKExportFileSuite kFileSuite{FileOpen, FileWrite, FileSeek, FileClose, GetPlatformPath};
const PrSDKPPixSuite kPPixSuite = [] {
    PrSDKPPixSuite s{};
    s.Dispose = PPixDispose;
    s.GetPixels = GetPixels;
    s.GetBounds = GetBounds;
    s.GetRowBytes = GetRowBytes;
    s.GetPixelFormat = GetPixelFormat;
    return s;
}();
const PrSDKExporterUtilitySuite kUtilitySuite{DoMultiPassExportLoop, ReportRepeat, ReportEvent};
const PrSDKSequenceAudioSuite kSequenceAudioSuite = [] {
    PrSDKSequenceAudioSuite s{};
    s.MakeAudioRenderer = MakeAudioRenderer;
    s.ReleaseAudioRenderer = ReleaseAudioRenderer;
    s.GetAudio = GetAudio;
    s.GetMaxBlip = GetMaxBlip;
    return s;
}();
const PrSDKAudioSuite kAudioSuite{To8, To16, To24, To32, nullptr, nullptr, nullptr, nullptr};
// Suites that share this address can be acquired, but have no functions behind them. The plug-in
// gets a non-null pointer and must not call through it.
const int kUnusedSuite = 0;

int32_t Acquire(const char* name, int32_t version, const void** suite) {
    ExportHost& h = H();
    *suite = nullptr;
    const std::string n = name;
    // Lets a test withhold a suite by name, whatever version is asked for, to see how the plug-in
    // copes.
    if (h.refused.count(n))
        return 1;
    struct Entry {
        const char* name;
        int32_t version;
        const void* suite;
    };
    // Name and version must both match exactly: a newer or older version of a listed suite is
    // refused and the pointer stays null.
    static const Entry table[] = {
        {kPrSDKErrorSuite, 3, &kErrorSuite},
        {kPrSDKMemoryManagerSuite, 4, &kMemorySuite},
        {kPrSDKExportParamSuite, 5, &kParamSuite},
        {kPrSDKExportProgressSuite, 2, &kUnusedSuite},
        {kPrSDKExportInfoSuite, 1, &kInfoSuite},
        {kPrSDKExportFileSuite, 2, &kFileSuite},
        {kPrSDKExporterUtilitySuite, 1, &kUtilitySuite},
        {kPrSDKClipRenderSuite, 3, &kUnusedSuite},
        {kPrSDKMarkerSuite, 3, &kUnusedSuite},
        {kPrSDKPPixSuite, 1, &kPPixSuite},
        {kPrSDKTimeSuite, 1, &kTimeSuite},
        {kPrSDKAudioSuite, 1, &kAudioSuite},
        {kPrSDKSequenceAudioSuite, 1, &kSequenceAudioSuite},
        {kPrSDKSequenceRenderSuite, 4, &kUnusedSuite},
        {kPrSDKWindowSuite, 1, &kUnusedSuite},
        {kPrSDKImageProcessingSuite, 2, &kImageSuite},
    };
    for (const Entry& e : table)
        if (n == e.name && version == e.version) {
            *suite = e.suite;
            // Successful requests alone are listed, so a test can compare this list with
            // releasedNames to find suites that were not given back.
            h.acquiredNames.push_back(n);
            return 0;
        }
    return 1;
}

int32_t Release(const char* name, int32_t) {
    if (g_host)   // a holder left at process exit outlives the test's host
        g_host->releasedNames.push_back(name);
    return 0;
}

SPBasicSuite* GetBasic() { return g_host->basic(); }

} // namespace

float ExportHost::SampleValue(uint64_t sample, uint32_t channel) {
    // The values are multiples of 1/32768 from -1 to 32767/32768, so they are exact in a float and
    // come through To16 unchanged. Sample 0 is -32768/32768 on channel 0 and -32755/32768 on
    // channel 1, which makes swapped channels visible.
    return float(int32_t((sample * 7 + channel * 13) % 65536) - 32768) / 32768.0f;
}

ExportHost::ExportHost() {
    basic_.AcquireSuite = Acquire;
    basic_.ReleaseSuite = Release;
    std_.interfaceVer = 6;
    std_.getSPBasicSuite = GetBasic;
    // From here on the suite functions work on this object; a second host would take over from the
    // first.
    g_host = this;
}

ExportHost::~ExportHost() {
    // Closes a file that the plug-in left open, for example after a failed export.
    if (file)
        std::fclose(file);
    g_host = nullptr;
}

ExportHost& ExportHost::current() { return *g_host; }

std::vector<int32_t> ExportHost::intChoices(const std::string& id) {
    std::vector<int32_t> v;
    // at throws for an unknown identifier, so a misspelt name does not pass for an empty list.
    for (const auto& c : params.at(id).choices)
        v.push_back(c.first.intValue);
    return v;
}

std::vector<std::u16string> ExportHost::choiceNames(const std::string& id) {
    std::vector<std::u16string> v;
    for (const auto& c : params.at(id).choices)
        v.push_back(c.second);
    return v;
}

// The selectors used here need one parameter at most, so the second is null.
int32_t ExportHost::call(int32_t selector, void* param1) { return entry(selector, &std_, param1, nullptr); }

int32_t ExportHost::startup() {
    exExporterInfoRec info{};
    return call(exSelStartup, &info);
}

int32_t ExportHost::beginInstance() {
    exExporterInstanceRec rec{exporterID, 0, nullptr};
    const int32_t r = call(exSelBeginInstance, &rec);
    // The plug-in puts its instance data into the record. It is stored whatever the result, and
    // later calls pass it back.
    instance = rec.privateData;
    return r;
}

int32_t ExportHost::generateDefaults() {
    exGenerateDefaultParamRec rec{exporterID, instance, 0};
    return call(exSelGenerateDefaultParams, &rec);
}

int32_t ExportHost::postProcess() {
    exPostProcessParamsRec rec{exporterID, instance, 0, 1, 1, 0};
    return call(exSelPostProcessParams, &rec);
}

int32_t ExportHost::changed(const std::string& id) {
    exParamChangedRec rec{};
    rec.exporterPluginID = exporterID;
    rec.privateData = instance;
    // The record was zeroed and the last byte is left out of the copy, so the identifier stays
    // terminated; one that is too long is cut.
    std::strncpy(rec.changedParamIdentifier, id.c_str(), sizeof rec.changedParamIdentifier - 1);
    return call(exSelValidateParamChanged, &rec);
}

int32_t ExportHost::endInstance() {
    exExporterInstanceRec rec{exporterID, 0, instance};
    const int32_t r = call(exSelEndInstance, &rec);
    // Read back from the record, so a test can see whether the plug-in cleared its pointer.
    instance = rec.privateData;
    return r;
}

int32_t ExportHost::shutdown() { return call(exSelShutdown, nullptr); }

int32_t ExportHost::exportFile(PrTime start, PrTime end, bool audio) {
    exDoExportRec rec{};
    rec.exporterPluginID = exporterID;
    rec.privateData = instance;
    rec.fileType = PrFourCC('A', 'V', 'I', 'V');
    rec.exportAudio = audio ? 1 : 0;
    rec.exportVideo = 1;
    rec.startTime = start;
    rec.endTime = end;
    // The file functions ignore this number and work on outputPath, so its value does not choose
    // the file.
    rec.fileObject = 3;
    rec.maximumRenderQuality = 1;
    return call(exSelExport, &rec);
}
