/*
 * Turns numeric codes of the host's export interface into readable text for the logs. Two of the
 * three public functions treat the number as a direct table index and the third shifts it by one;
 * all of them go through one bounds-checked lookup that supplies a fallback text. Two values that
 * lie outside the tables are handled before the lookup. The returned pointers refer to string
 * literals, so callers must not free them.
 */
#include "ExporterNames.h"

#include <cstddef>

namespace {

// The position is the selector's number, starting at 0, so entries cannot be reordered or dropped.
const char* const kSelectorNames[] = {
    "exSelStartup",          "exSelShutdown",           "exSelBeginInstance",
    "exSelGenerateDefaultParams", "exSelPostProcessParams", "exSelValidateParamChanged",
    "exSelGetParamSummary",  "exSelParamButton",        "exSelEndInstance",
    "exSelExport",           "exSelQueryExportFileExtension", "exSelQueryOutputFileList",
    "exSelQueryStillSequence", "exSelQueryOutputSettings", "exSelValidateOutputSettings",
};

// Position equals result code, from 0 to 29.
const char* const kResultNames[] = {
    "exportReturn_ErrNone",
    "exportReturn_Abort",
    "exportReturn_Done",
    "exportReturn_InternalError",
    "exportReturn_OutOfDiskSpace",
    "exportReturn_BufferFull",
    "exportReturn_ErrOther",
    "exportReturn_ErrMemory",
    "exportReturn_ErrFileNotFound",
    "exportReturn_ErrTooManyOpenFiles",
    "exportReturn_ErrPermErr",
    "exportReturn_ErrOpenErr",
    "exportReturn_ErrInvalidDrive",
    "exportReturn_ErrDupFile",
    "exportReturn_ErrIo",
    "exportReturn_ErrInUse",
    "exportReturn_IterateExporter",
    "exportReturn_IterateExporterDone",
    "exportReturn_InternalErrorSilent",
    "exportReturn_ErrCodecBadInput",
    "exportReturn_ErrLastErrorSet",
    "exportReturn_ErrLastWarningSet",
    "exportReturn_ErrLastInfoSet",
    "exportReturn_ErrExceedsMaxFormatDuration",
    "exportReturn_VideoCodecNeedsActivation",
    "exportReturn_AudioCodecNeedsActivation",
    "exportReturn_IncompatibleAudioChannelType",
    "exportReturn_IncompatibleVideoCodec",
    "exportReturn_IncompatibleAudioCodec",
    "exportReturn_ParamButtonCancel",
};

// The first entry belongs to value 1, not 0; AudioSampleTypeName subtracts one, so 3 gives the
// 16-bit integer name.
const char* const kSampleTypeNames[] = {
    "kPrAudioSampleType_8BitInt",
    "kPrAudioSampleType_8BitTwosInt",
    "kPrAudioSampleType_16BitInt",
    "kPrAudioSampleType_24BitInt",
    "kPrAudioSampleType_32BitInt",
    "kPrAudioSampleType_32BitFloat",
    "kPrAudioSampleType_64BitFloat",
    "kPrAudioSampleType_16BitIntBigEndian",
    "kPrAudioSampleType_24BitIntBigEndian",
    "kPrAudioSampleType_32BitIntBigEndian",
    "kPrAudioSampleType_32BitFloatBigEndian",
    "kPrAudioSampleType_Compressed",
    "kPrAudioSampleType_Packed",
    "kPrAudioSampleType_Other",
    "kPrAudioSampleType_Any",
    "kPrAudioSampleType_AudioPeakData",
};

// N is deduced from the table, so the bound follows when entries are added. The 64-bit index keeps
// negative values negative in the comparison.
template <size_t N>
const char* Lookup(const char* const (&names)[N], int64_t index, const char* other) {
    return index >= 0 && index < int64_t(N) ? names[index] : other;
}

} // namespace

const char* ExportSelectorName(int32_t selector) { return Lookup(kSelectorNames, selector, "????"); }

const char* ExportResultName(int32_t result) {
    // Far outside the table, so it needs its own test.
    if (result == -100)
        return "exportReturn_Unsupported";
    return Lookup(kResultNames, result, "????");
}

const char* AudioSampleTypeName(int32_t sampleType) {
    // As a signed value this is -1, which the lookup would report as unknown.
    if (uint32_t(sampleType) == 0xFFFFFFFFu)
        return "kPrAudioSampleType_Max";
    // Widened before the subtraction so that the lowest int32_t cannot overflow; 0 becomes -1 and
    // gets the fallback.
    return Lookup(kSampleTypeNames, int64_t(sampleType) - 1, "Unknown_Sample_Type");
}
