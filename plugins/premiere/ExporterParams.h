// The exporter's parameters in the host's export dialog: the tree with its
// defaults, names and value lists, the reactions to a change, the summaries
// and the output settings.
#pragma once

#include "ExporterSuites.h"

#include <string>
#include <vector>

#define ZL_PARAM_TOP_GROUP "ADBETopParamGroup"
#define ZL_PARAM_VIDEO_TAB "ADBEVideoTabGroup"
#define ZL_PARAM_VIDEO_CODEC_GROUP "ADBEVideoCodecGroup"
#define ZL_PARAM_BASIC_VIDEO_GROUP "ADBEBasicVideoGroup"
#define ZL_PARAM_AUDIO_TAB "ADBEAudioTabGroup"
#define ZL_PARAM_BASIC_AUDIO_GROUP "ADBEBasicAudioGroup"
#define ZL_PARAM_CODEC "ADBEVideoCodec"
#define ZL_PARAM_COLOR_SPACE "ColorSpace"
#define ZL_PARAM_RENDER_FORMAT "RenderPixelFormat"
#define ZL_PARAM_RESTRICTIONS "FormatRestrictions"
#define ZL_PARAM_WIDTH "ADBEVideoWidth"
#define ZL_PARAM_HEIGHT "ADBEVideoHeight"
#define ZL_PARAM_FPS "ADBEVideoFPS"
#define ZL_PARAM_FIELD_TYPE "ADBEVideoFieldType"
#define ZL_PARAM_ASPECT "ADBEVideoAspect"
#define ZL_PARAM_EXPORT_LOG "ExportLog"
#define ZL_PARAM_AUDIO_RATE "ADBEAudioRatePerSecond"
#define ZL_PARAM_AUDIO_CHANNELS "ADBEAudioNumChannels"
#define ZL_PARAM_AUDIO_SAMPLE_TYPE "ADBEAudioSampleType"

struct IntChoice {
    int32_t value;
    std::u16string name;
};

struct ParamContext {
    const PrSDKExportParamSuite* suite;
    uint32_t exporterID;
    int32_t group;

    exParamValues get(const char* id) const;
};

void SetIntValueList(const ParamContext& context, const char* id, const std::vector<IntChoice>& list,
                     int32_t defaultValue, bool hide);
void UpdateColorSpaceList(const ParamContext& context);
void UpdateRenderPixelFormatList(const ParamContext& context);
void UpdateFormatRestrictions(const ParamContext& context);
// Euclid's greatest common divisor, positive; 1 when it is 0.
int64_t GreatestCommonDivisor(int64_t a, int64_t b);
// The restriction text of a codec row and field order.
std::string FormatRestrictionText(int32_t xSubsampling, int32_t ySubsampling, int32_t fieldType);

int32_t GenerateDefaultParams(ExporterSuites& suites, const exGenerateDefaultParamRec* rec);
int32_t PostProcessParams(ExporterSuites& suites, const exPostProcessParamsRec* rec);
int32_t ValidateParamChanged(ExporterSuites& suites, const exParamChangedRec* rec);
int32_t GetParamSummary(ExporterSuites& suites, exParamSummaryRec* rec);
int32_t QueryOutputSettings(ExporterSuites& suites, exQueryOutputSettingsRec* rec);
