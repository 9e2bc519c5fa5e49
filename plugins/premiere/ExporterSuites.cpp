/*
 * Gathers the host suites that the exporter works with in one object, so other code needs just a
 * reference to it and calls Get on the member it wants. Each holder receives the host's basic
 * suite along with the name and version of its own suite, and the holders' destructors do the
 * releasing.
 */
#include "ExporterSuites.h"

// Members are initialised in the order the class declares them, whatever the order here, so a new
// suite's place in the class also sets when it is released.
ExporterSuites::ExporterSuites(SPBasicSuite* basic)
    : basicSuite(basic),
      memoryManager(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, false),
      exportParam(basic, kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, false),
      exportProgress(basic, kPrSDKExportProgressSuite, kPrSDKExportProgressSuiteVersion, false),
      exportInfo(basic, kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, false),
      exportFile(basic, kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, false),
      exporterUtility(basic, kPrSDKExporterUtilitySuite, kPrSDKExporterUtilitySuiteVersion, false),
      error(basic, kPrSDKErrorSuite, kPrSDKErrorSuiteVersion, false),
      clipRender(basic, kPrSDKClipRenderSuite, kPrSDKClipRenderSuiteVersion, false),
      marker(basic, kPrSDKMarkerSuite, kPrSDKMarkerSuiteVersion, false),
      ppix(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, false),
      time(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, false),
      audio(basic, kPrSDKAudioSuite, kPrSDKAudioSuiteVersion, false),
      sequenceAudio(basic, kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion, false),
      sequenceRender(basic, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, false),
      window(basic, kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, false) {}

// Members are destroyed in reverse order of declaration: the Window Suite is
// released first, the Memory Manager Suite last.
ExporterSuites::~ExporterSuites() = default;
