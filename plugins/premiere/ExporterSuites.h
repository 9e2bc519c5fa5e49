// The host suites of one exporter instance, acquired on first use and
// released, in reverse order, when the instance ends.
#pragma once

#include "PremiereShared.h"

struct ExporterSuites {
    explicit ExporterSuites(SPBasicSuite* basic);
    ~ExporterSuites();
    ExporterSuites(const ExporterSuites&) = delete;
    ExporterSuites& operator=(const ExporterSuites&) = delete;

    SPBasicSuite* basicSuite;
    SuiteHolder memoryManager;
    SuiteHolder exportParam;
    SuiteHolder exportProgress;
    SuiteHolder exportInfo;
    SuiteHolder exportFile;
    SuiteHolder exporterUtility;
    SuiteHolder error;
    SuiteHolder clipRender;
    SuiteHolder marker;
    SuiteHolder ppix;
    SuiteHolder time;
    SuiteHolder audio;
    SuiteHolder sequenceAudio;
    SuiteHolder sequenceRender;
    SuiteHolder window;
};
