// The exporter's exported entry and its selector dispatcher.
#include "ExporterNames.h"
#include "ExporterParams.h"
#include "ExporterSuites.h"
#include "PremiereFormats.h"
#include "PremiereLog.h"
#include "PremiereShared.h"
#include "ZephlaneExporter.h"

#include <exception>
#include <memory>

// A const at namespace scope is local to its source file by default; extern makes this name
// visible to the linker.
extern const char* const kPremiereLogModule = "zephlane_pr_exporter";

namespace {

bool g_logSettingsLoaded = false;

int32_t OnStartup(exportStdParms* stdParms, exExporterInfoRec* info) {
    SPBasicSuite* basic = stdParms->getSPBasicSuite();
    // Stays installed until exSelShutdown removes it again.
    InstallErrorSuiteHolder(basic);
    InitFormatInfos(basic);
    LogFormatInfos(basic);
    info->fileType = PrFourCC('A', 'V', 'I', 'V');
    CopyWideString(u"Zephlane AVI", info->fileTypeName);
    CopyWideString(u"avi", info->fileTypeDefaultExtension);
    info->classID = PrFourCC('Z', 'P', 'L', 'N');
    info->exportReqIndex = 0;
    info->wantsNoProgressBar = 0;
    info->hideInUI = 0;
    // Together with canExportAudio below this means that sound is exported beside the picture, but
    // not without it.
    info->doesNotSupportAudioOnly = 1;
    info->canExportVideo = 1;
    info->canExportAudio = 1;
    info->interfaceVersion = 6;
    return exportReturn_ErrNone;
}

// The instance is stored even when there is no basic suite and exportReturn_ErrMemory is returned;
// OnEndInstance is what deletes it.
int32_t OnBeginInstance(exportStdParms* stdParms, exExporterInstanceRec* rec) {
    SPBasicSuite* basic = stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    rec->privateData = new ExporterSuites(basic);
    return basic ? exportReturn_ErrNone : exportReturn_ErrMemory;
}

int32_t OnEndInstance(exExporterInstanceRec* rec) {
    delete static_cast<ExporterSuites*>(rec->privateData);
    // Cleared so that a later selector with this record fails in Suites() instead of using the
    // deleted object.
    rec->privateData = nullptr;
    return exportReturn_ErrNone;
}

// Turns a missing instance into an exception, which xSDKExport logs and reports to the host, so
// handlers can use the reference without a test of their own.
ExporterSuites& Suites(void* privateData) {
    if (!privateData)
        throw std::runtime_error("No exporter instance");
    return *static_cast<ExporterSuites*>(privateData);
}

// Each export gets its own job object, destroyed even if RunExport throws. The suites are only
// borrowed and stay with the instance.
int32_t OnExport(exDoExportRec* rec) {
    auto job = std::make_unique<ZephlaneExporter>(&Suites(rec->privateData), rec);
    return job->RunExport();
}

// The selector alone decides which record param1 points to. The casts from void* are not checked
// by the compiler, so a new case must name the record that belongs to its selector.
int32_t Work(int32_t selector, exportStdParms* stdParms, void* param1) {
    switch (selector) {
    case exSelStartup:
        return OnStartup(stdParms, static_cast<exExporterInfoRec*>(param1));
    case exSelShutdown:
        RemoveErrorSuiteHolder();
        return exportReturn_ErrNone;
    case exSelBeginInstance:
        return OnBeginInstance(stdParms, static_cast<exExporterInstanceRec*>(param1));
    case exSelGenerateDefaultParams: {
        auto* rec = static_cast<exGenerateDefaultParamRec*>(param1);
        return GenerateDefaultParams(Suites(rec->privateData), rec);
    }
    case exSelPostProcessParams: {
        auto* rec = static_cast<exPostProcessParamsRec*>(param1);
        return PostProcessParams(Suites(rec->privateData), rec);
    }
    case exSelValidateParamChanged: {
        auto* rec = static_cast<exParamChangedRec*>(param1);
        return ValidateParamChanged(Suites(rec->privateData), rec);
    }
    case exSelGetParamSummary: {
        auto* rec = static_cast<exParamSummaryRec*>(param1);
        return GetParamSummary(Suites(rec->privateData), rec);
    }
    // Accepted without doing anything, unlike the selectors that end in the default case and are
    // answered as unsupported.
    case exSelParamButton:
        return exportReturn_ErrNone;
    case exSelEndInstance:
        return OnEndInstance(static_cast<exExporterInstanceRec*>(param1));
    case exSelExport:
        return OnExport(static_cast<exDoExportRec*>(param1));
    case exSelQueryExportFileExtension:
        CopyWideString(u"avi", static_cast<exQueryExportFileExtensionRec*>(param1)->outFileExtension);
        return exportReturn_ErrNone;
    case exSelQueryOutputSettings: {
        auto* rec = static_cast<exQueryOutputSettingsRec*>(param1);
        return QueryOutputSettings(Suites(rec->privateData), rec);
    }
    case exSelValidateOutputSettings:
        return exportReturn_ErrNone;
    default:   // exSelQueryOutputFileList, exSelQueryStillSequence and unknown selectors
        return exportReturn_Unsupported;
    }
}

} // namespace

int32_t ExportEntryDispatch(int32_t selector, exportStdParms* stdParms, void* param1) {
    // Runs on the first call, whichever selector it brings, and ahead of the first log line so
    // that the settings already apply to it.
    if (!g_logSettingsLoaded) {
        LoadLogSettings();
        g_logSettingsLoaded = true;
    }
    PrLog("----------------------");
    PrLog("[%s] (%d)", ExportSelectorName(selector), selector);
    // If this throws, the result line below is skipped and xSDKExport writes the failure to the
    // log instead.
    const int32_t result = Work(selector, stdParms, param1);
    PrLog("    [%s] (%d)", ExportResultName(result), result);
    return result;
}

// The boundary to the host: an exception derived from std::exception ends here and becomes
// kPrEntryExceptionResult. The same text goes to the log and to the host's error event, with the
// selector's name and number to show which call failed.
PR_EXPORT int32_t xSDKExport(int32_t selector, exportStdParms* stdParms, void* param1, void* param2) {
    (void)param2;
    try {
        return ExportEntryDispatch(selector, stdParms, param1);
    } catch (const std::exception& e) {
        const std::string text = FormatStdString("FATAL: Unhandled exception during [%s] (%d): %s",
                                                 ExportSelectorName(selector), selector, e.what());
        PrLogText(text);
        ReportErrorEvent("ZephlaneExporter: Internal error", text);
        return kPrEntryExceptionResult;
    }
}
