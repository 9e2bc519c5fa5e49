// A Premiere host of our own for the exporter's tests: the basic suite and
// the exporter's suites, a parameter store that keeps what the dialog would
// show, a file object on a real file, an export loop that renders given
// frames with runs of repeats, and an audio renderer that numbers its
// samples.
#pragma once

#include "host/PremiereHost.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

struct HostParam {
    std::string group;
    int32_t type = 0;
    exParamValues values{};
    std::u16string name;
    std::u16string description;
    std::vector<std::pair<exOneParamValueRec, std::u16string>> choices;
    int changes = 0;
};

struct HostFrame {
    PrPixelFormat format = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> pixels;
};

// One callback of the export loop: a frame and how often it repeats.
struct HostRun {
    size_t frame;
    uint32_t repeat;
};

struct HostEvent {
    uint32_t type;
    std::u16string title;
    std::u16string text;
};

class ExportHost {
public:
    ExportHost();
    ~ExportHost();
    ExportHost(const ExportHost&) = delete;
    ExportHost& operator=(const ExportHost&) = delete;
    static ExportHost& current();

    exportStdParms* stdParms() { return &std_; }
    SPBasicSuite* basic() { return &basic_; }
    uint32_t exporterID = 7;

    std::set<std::string> refused;
    std::vector<std::string> acquiredNames;
    std::vector<std::string> releasedNames;
    bool topLeft = true;
    PrTime ticksPerSecond = 254016000000;

    // parameters, by identifier
    std::map<std::string, HostParam> params;
    std::vector<std::string> order;         // identifiers in the order added
    std::vector<std::string> groups;
    int32_t paramsVersion = 0;
    int32_t multiGroups = 0;
    HostParam& param(const std::string& id) { return params.at(id); }
    void setInt(const std::string& id, int32_t v) { params.at(id).values.value.intValue = v; }
    void setTime(const std::string& id, int64_t v) { params.at(id).values.value.timeValue = v; }
    void setFloat(const std::string& id, double v) { params.at(id).values.value.floatValue = v; }
    void setRatio(const std::string& id, int32_t n, int32_t d) { params.at(id).values.value.ratioValue = {n, d}; }
    std::vector<int32_t> intChoices(const std::string& id);
    std::vector<std::u16string> choiceNames(const std::string& id);

    // source information, by key
    std::map<int32_t, PrParam> source;
    int disposed = 0;

    // the output file object
    std::string outputPath;
    std::u16string platformPath;   // empty: outputPath
    int32_t openResult = 0;
    int64_t writeBudget = INT64_MAX;  // bytes the file accepts; later writes fail
    int32_t pathResult = 0;
    int32_t pathLengthExtra = 0;      // the host reports a longer length than its text
    bool fileOpen = false;
    int opens = 0;
    int closes = 0;

    // the export loop
    std::vector<HostFrame> frames;
    std::vector<HostRun> runs;
    PrPixelFormat renderFormat = 0;   // 0: the requested format
    int32_t loopResult = 0;           // returned when every callback succeeded
    std::vector<prSuiteError> callbackResults;
    ExportLoopRenderParams loopParams{};
    std::vector<uint32_t> repeatProgress;

    // audio
    int32_t maxBlip = 4000;
    prSuiteError getAudioResult = 0;
    std::vector<uint32_t> getAudioSizes;
    uint64_t samplesRendered = 0;
    uint32_t renderers = 0;
    uint32_t renderersReleased = 0;
    int32_t rendererChannelType = 0;
    int audioChannels = 2;            // channels the renderer fills
    static float SampleValue(uint64_t sample, uint32_t channel);

    std::vector<HostEvent> errorEvents;
    std::vector<HostEvent> reportedEvents;

    // runs the exporter's own life: startup, instance, defaults and
    // post-processing
    int32_t (*entry)(int32_t, exportStdParms*, void*, void*) = nullptr;
    int32_t call(int32_t selector, void* param1);
    void* instance = nullptr;
    int32_t startup();
    int32_t beginInstance();
    int32_t generateDefaults();
    int32_t postProcess();
    int32_t changed(const std::string& id);
    int32_t endInstance();
    int32_t shutdown();
    int32_t exportFile(PrTime start, PrTime end, bool audio);

    FILE* file = nullptr;

private:
    SPBasicSuite basic_{};
    exportStdParms std_{};
};
