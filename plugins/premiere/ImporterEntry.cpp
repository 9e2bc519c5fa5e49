// The importer's exported entry and its selector dispatcher.
#include "ImporterNames.h"
#include "PremiereFormats.h"
#include "PremiereLog.h"
#include "PremiereShared.h"
#include "ZephlaneImporter.h"

#include <cstring>
#include <exception>

// Receives the host's importer calls and routes them by selector. xImportEntry is the outer
// boundary that turns exceptions into a result code, ImportEntryDispatch logs the selector and
// result around the call, and Work unpacks the two untyped parameters for the matching handler.
// The instance comes from a parameter or from a record's private data, depending on the selector.
// Small requests are answered here, while file opening, video, audio and analysis go to functions
// defined elsewhere. This constant supplies the module name for the log.
extern const char* const kPremiereLogModule = "zephlane_pr_importer";

namespace {

// Set by the first dispatched call, whatever its selector, so that settings are loaded before the
// first log line.
bool g_logSettingsLoaded = false;

// The format table is initialised before it is logged. The error suite holder installed here is
// removed again on imShutdown.
int32_t OnInit(imStdParms* stdParms, imImportInfoRec* info) {
    SPBasicSuite* basic = stdParms->piSuites->utilFuncs->getSPBasicSuite();
    InstallErrorSuiteHolder(basic);
    InitFormatInfos(basic);
    LogFormatInfos(basic);
    info->priority = 200;
    info->avoidAudioConform = 1;
    return imNoErr;
}

// The host counts the index up until it gets imBadFormatIndex, so accepting just index 0 announces
// a single format.
int32_t OnGetIndFormat(uint32_t index, imIndFormatRec* rec) {
    if (index != 0) {
        PrLog("index %u: imBadFormatIndex", index);
        return imBadFormatIndex;
    }
    const uint32_t fileType = PrFourCC('A', 'V', 'I', 'V');
    rec->filetype = int32_t(fileType);
    rec->canWriteTimecode = 0;
    // Clearing the whole fields leaves zeros after the short strings copied in below.
    std::memset(rec->FormatName, 0, sizeof rec->FormatName);
    std::memset(rec->FormatShortName, 0, sizeof rec->FormatShortName);
    std::memset(rec->PlatformExtension, 0, sizeof rec->PlatformExtension);
    std::strcpy(rec->FormatName, "Zephlane AVI");
    std::strcpy(rec->FormatShortName, "Zephlane AVI");
    // The extension list ends with an empty entry, hence two zero bytes after the name. strcpy
    // would stop at the first of them.
    std::memcpy(rec->PlatformExtension, "avi\0\0", 5);
    PrLog("index %u: %s", index, CodeText(fileType).c_str());
    return imNoErr;
}

// Offers the decode formats of the opened clip in their stored order, and the first index past the
// end finishes the enumeration.
int32_t OnGetIndPixelFormat(uint32_t index, imIndPixelFormatRec* rec) {
    auto* importer = static_cast<ZephlaneImporter*>(rec->privatedata);
    VideoInfo& video = RequireVideoInfo(importer);
    if (index >= video.decodeFormats.size())
        return imBadFormatIndex;
    PrPixelFormat pf = video.decodeFormats[index].pixelFormat;
    rec->outPixelFormat = pf;
    PrLog("Adding pixel format: %s [%s]", PixelFormatName(pf), PixelFormatText(pf).c_str());
    return imNoErr;
}

int32_t OnGetSubTypeNames(imStdParms* stdParms, uint32_t fileType, imSubTypeDescriptionRec** out) {
    PrLog("filetype: %s", CodeText(fileType).c_str());
    const size_t n = SubTypeInfos.size();
    // Allocated with the host's own allocator because the array is handed over to the host and is
    // not freed here.
    auto* records = reinterpret_cast<imSubTypeDescriptionRec*>(
        stdParms->piSuites->memFuncs->newPtr(uint32_t(n * sizeof(imSubTypeDescriptionRec))));
    *out = records;
    // The output pointer has been set by now, so on failure the host finds null there along with
    // the error.
    if (!records)
        return imMemErr;
    for (size_t i = 0; i < n; ++i) {
        const SubTypeInfo& s = SubTypeInfos[i];
        PrLog("Adding subtype: '%s' : '%s'", CodeText(s.subType).c_str(), WideToUtf8(s.subTypeName).c_str());
        records[i].subType = s.subType;
        CopyWideString(s.subTypeName, records[i].subTypeName);
    }
    return imNoErr;
}

void LogFileLines(const ZephlaneImporter& importer) {
    PrLog("m_filePathUtf8: '%s'", importer.m_filePathUtf8.c_str());
    PrLog("m_streamIndex:  %d", importer.m_streamIndex);
}

// Closes the file but keeps the importer object, so the instance survives. Either pointer may be
// null.
int32_t OnQuietFile(imFileRef* fileRef, ZephlaneImporter* importer) {
    if (importer) {
        LogFileLines(*importer);
        importer->CloseFile();
    }
    // The value -1 is the invalid handle on Windows, so the host no longer holds a reference to a
    // closed file.
    if (fileRef)
        *fileRef = reinterpret_cast<imFileRef>(intptr_t(-1));
    return imNoErr;
}

// Quieting comes first because it still uses the object. Deleting a null importer does nothing.
int32_t OnCloseFile(imFileRef* fileRef, ZephlaneImporter* importer) {
    OnQuietFile(fileRef, importer);
    delete importer;
    return imNoErr;
}

// Each case must cast to the type its selector implies, as nothing checks the pointers. Quiet and
// close pass the importer directly in param2, while the analysis, audio and source video requests
// carry it inside their record.
int32_t Work(int32_t selector, imStdParms* stdParms, void* param1, void* param2) {
    switch (selector) {
    case imInit:
        return OnInit(stdParms, static_cast<imImportInfoRec*>(param1));
    case imShutdown:
        RemoveErrorSuiteHolder();
        return imNoErr;
    case imQuietFile:
        return OnQuietFile(static_cast<imFileRef*>(param1), static_cast<ZephlaneImporter*>(param2));
    case imCloseFile:
        return OnCloseFile(static_cast<imFileRef*>(param1), static_cast<ZephlaneImporter*>(param2));
    case imAnalysis: {
        auto* rec = static_cast<imAnalysisRec*>(param2);
        return BuildAnalysisText(*static_cast<ZephlaneImporter*>(rec->privatedata), rec);
    }
    case imDataRateAnalysis: {
        auto* rec = static_cast<imDataRateAnalysisRec*>(param2);
        return DataRateAnalysis(*static_cast<ZephlaneImporter*>(rec->privatedata), rec);
    }
    // The index is the pointer value itself and must not be dereferenced. The pixel format and
    // subtype name requests pass their number the same way.
    case imGetIndFormat:
        return OnGetIndFormat(uint32_t(reinterpret_cast<uintptr_t>(param1)), static_cast<imIndFormatRec*>(param2));
    case imImportAudio7: {
        auto* rec = static_cast<imImportAudioRec7*>(param2);
        return importAudio(RequireAudioInfo(static_cast<ZephlaneImporter*>(rec->privateData)), rec);
    }
    case imGetIndPixelFormat:
        return OnGetIndPixelFormat(uint32_t(reinterpret_cast<uintptr_t>(param1)),
                                   static_cast<imIndPixelFormatRec*>(param2));
    // The result is the answer here, not an error code.
    case imGetSupports8:
        return malSupports8;
    case imGetInfo8:
        return GetInfo8(static_cast<imFileAccessRec8*>(param1), static_cast<imFileInfoRec8*>(param2));
    case imOpenFile8:
        return OpenFile8(stdParms, static_cast<imFileRef*>(param1), static_cast<imFileOpenRec8*>(param2));
    case imCreateAsyncImporter:
        return CreateAsyncImporter(static_cast<imAsyncImporterCreationRec*>(param1), stdParms);
    case imGetSourceVideo: {
        auto* rec = static_cast<imSourceVideoRec*>(param2);
        return GetSourceVideo(*static_cast<ZephlaneImporter*>(rec->inPrivateData), param1, rec);
    }
    case imGetSubTypeNames:
        return OnGetSubTypeNames(stdParms, uint32_t(reinterpret_cast<uintptr_t>(param1)),
                                 static_cast<imSubTypeDescriptionRec**>(param2));
    case imGetAudioChannelLayout:
        return GetAudioChannelLayout(static_cast<imGetAudioChannelLayoutRec*>(param2));
    default:
        return imUnsupported;
    }
}

} // namespace

int32_t ImportEntryDispatch(int32_t selector, imStdParms* stdParms, void* param1, void* param2) {
    if (!g_logSettingsLoaded) {
        LoadLogSettings();
        g_logSettingsLoaded = true;
    }
    PrLog("----------------------");
    PrLog("[%s] (%d)", ImporterSelectorName(selector), selector);
    // Selectors numbered above the last known one are answered at once and never reach Work.
    int32_t result = selector > imGetAudioChannelLayout ? int32_t(imUnsupported)
                                                         : Work(selector, stdParms, param1, param2);
    PrLog("    [%s] (%d)", ImporterResultName(result), result);
    return result;
}

// An exception derived from std::exception is written to the log, shown as an error event and
// replaced by kPrEntryExceptionResult, so the host gets an ordinary return value.
PR_EXPORT int32_t xImportEntry(int32_t selector, imStdParms* stdParms, void* param1, void* param2) {
    try {
        return ImportEntryDispatch(selector, stdParms, param1, param2);
    } catch (const std::exception& e) {
        std::string text = FormatStdString("FATAL: Unhandled exception during [%s] (%d): %s",
                                           ImporterSelectorName(selector), selector, e.what());
        PrLogText(text);
        ReportErrorEvent("ZephlaneImporter: Internal error", text);
        return kPrEntryExceptionResult;
    }
}
