/*
 * Turns numeric codes exchanged with the host into the text of their constants. Each table pairs a
 * value with a string, and every public function is a linear search of its own table through Find,
 * so the caller must choose the function that matches the kind of code it holds. The tables are
 * constant and the returned pointers refer to string literals, so there is nothing to initialise,
 * free or lock.
 */
#include "ImporterNames.h"

#include "host/PremiereHost.h"

#include <utility>

namespace {

using NameEntry = std::pair<int32_t, const char*>;

// Scans in table order and returns the text of the first match, so if two constants share a value
// the earlier entry names both. N is deduced from the array, which lets the tables grow without a
// separate length. A value that is not listed yields the fallback, not null.
template <size_t N>
const char* Find(const NameEntry (&table)[N], int32_t value, const char* fallback) {
    for (const NameEntry& e : table)
        if (e.first == value)
            return e.second;
    return fallback;
}

// Writes value and text from one token, so they cannot drift apart: N(imNoErr) expands to
// {imNoErr, "imNoErr"}. It is undefined again after the last table, which keeps so short a name
// out of later code.
#define N(x) {x, #x}

const NameEntry kSelectors[] = {
    N(imInit), N(imShutdown), N(imImportImage), N(imQuietFile), N(imCloseFile), N(imAnalysis),
    N(imDataRateAnalysis), N(imGetIndFormat), N(imGetMetaData), N(imSetMetaData), N(imImportAudio7),
    N(imGetIndPixelFormat), N(imGetSupports7), N(imResetSequentialAudio), N(imGetSequentialAudio),
    N(imGetRollCrawlInfo), N(imRollCrawlRenderPage), N(imGetSupports8), N(imGetInfo8), N(imGetPrefs8),
    N(imOpenFile8), N(imSaveFile8), N(imDeleteFile8), N(imCalcSize8), N(imCheckTrim8), N(imTrimFile8),
    N(imGetPreferredFrameSize), N(imCreateAsyncImporter), N(imGetSourceVideo), N(imDeferredProcessing),
    N(imGetPeakAudio), N(imRetargetAccelerator), N(imCopyFile), N(imGetTimeInfo8), N(imSetTimeInfo8),
    N(imGetSubTypeNames), N(imGetFileAttributes), N(imQueryDestinationPath), N(imQueryContentState),
    N(imGetIndColorProfile), N(imQueryInputFileList), N(imQueryStreamLabel),
    N(imInitiateAsyncClosedCaptionScan), N(imGetNextClosedCaption), N(imCompleteAsyncClosedCaptionScan),
    N(imGetAudioChannelLayout), N(imSelectClipFrameDescriptor), N(imPerformSourceSettingsCommand),
};

const NameEntry kResults[] = {
    N(imNoErr), N(imTooWide), N(imBadFile), N(imUnsupported), N(imMemErr), N(imOtherErr), N(imNoContent),
    N(imBadRate), N(imBadCompression), N(imBadCodec), N(imNotFlat), N(imBadSndComp), N(imNoTimecode),
    N(imMissingComponent), N(imSaveErr), N(imDeleteErr), N(imNotFoundErr), N(imSetFile), N(imIterateStreams),
    N(imBadStreamIndex), N(imCantTrim), N(imDiskFull), N(imDiskErr), N(imFileShareViolation),
    N(imIterateFrameSizes), N(imMediaPending), N(imDRMControlled), N(imActivationFailed), N(imFrameNotFound),
    N(imBadHeader), N(imUnsupportedCompression), N(imFileOpenFailed), N(imFileHasNoImportableStreams),
    N(imFileReadFailed), N(imUnsupportedAudioFormat), N(imUnsupportedVideoBitDepth), N(imDecompressionError),
    N(imInvalidPreferences), N(inFileNotAvailable), N(imRequiresProtectedContent), N(imNoCaptions),
    N(malSupports8), N(imDelegate), N(imCancel), N(imBadFormatIndex), N(imIsCacheable),
};

// Kept apart from the importer's own selectors because the lookup sees only a number, and the same
// number may stand for something else in the other set.
const NameEntry kAsyncSelectors[] = {
    N(aiInitiateAsyncRead), N(aiCancelAsyncRead), N(aiFlush), N(aiGetFrame), N(aiClose),
    N(aiContinueToWaitForAsyncIO), N(aiSelectEfficientRenderTime),
};

const NameEntry kAsyncResults[] = {N(aiNoError), N(aiUnsupported), N(aiUnknownError), N(aiFrameNotFound)};

// The entries from 118 on give number and text by hand instead of through N, so the compiler ties
// neither to a named constant and both must be kept in step. For 131 the search returns
// kPrAudioChannelLabel_LFE2.
const NameEntry kChannelLabels[] = {
    N(kPrAudioChannelLabel_Discrete), N(kPrAudioChannelLabel_FrontLeft), N(kPrAudioChannelLabel_FrontRight),
    N(kPrAudioChannelLabel_FrontCenter), N(kPrAudioChannelLabel_LowFrequency), N(kPrAudioChannelLabel_BackLeft),
    N(kPrAudioChannelLabel_BackRight), N(kPrAudioChannelLabel_BackCenter),
    N(kPrAudioChannelLabel_FrontLeftOfCenter), N(kPrAudioChannelLabel_FrontRightOfCenter),
    N(kPrAudioChannelLabel_SideLeft), N(kPrAudioChannelLabel_SideRight), N(kPrAudioChannelLabel_TopCenter),
    N(kPrAudioChannelLabel_TopFrontLeft), N(kPrAudioChannelLabel_TopFrontRight),
    N(kPrAudioChannelLabel_TopFrontCenter), N(kPrAudioChannelLabel_TopBackLeft),
    N(kPrAudioChannelLabel_TopBackRight), N(kPrAudioChannelLabel_TopBackCenter),
    {118, "kPrAudioChannelLabel_FrontLeftWide"}, {119, "kPrAudioChannelLabel_FrontRightWide"},
    {127, "kPrAudioChannelLabel_LeftHeight"}, {128, "kPrAudioChannelLabel_RightHeight"},
    {129, "kPrAudioChannelLabel_RearSurroundLeft"}, {130, "kPrAudioChannelLabel_RearSurroundRight"},
    {131, "kPrAudioChannelLabel_LFE2"}, {132, "kPrAudioChannelLabel_LeftTotal"},
    {133, "kPrAudioChannelLabel_RightTotal"}, {134, "kPrAudioChannelLabel_Ambisonic_W"},
    {135, "kPrAudioChannelLabel_Ambisonic_X"}, {136, "kPrAudioChannelLabel_Ambisonic_Y"},
    {137, "kPrAudioChannelLabel_Ambisonic_Z"},
};

#undef N

} // namespace

const char* ImporterSelectorName(int32_t selector) { return Find(kSelectors, selector, "????"); }
const char* ImporterResultName(int32_t result) { return Find(kResults, result, "????"); }
const char* AsyncSelectorName(int32_t selector) { return Find(kAsyncSelectors, selector, "????"); }
const char* AsyncResultName(int32_t result) { return Find(kAsyncResults, result, "????"); }
const char* ChannelLabelName(int32_t label) { return Find(kChannelLabels, label, "Unknown_Channel_Label"); }
