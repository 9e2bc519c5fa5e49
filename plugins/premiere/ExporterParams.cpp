/*
 * Builds the exporter's settings in the host's dialog and keeps them consistent.
 * GenerateDefaultParams creates the tree from the source's properties, and PostProcessParams adds
 * names and value lists and replaces values that are not on offer. ValidateParamChanged rebuilds
 * just the lists that depend on the changed parameter, while GetParamSummary and
 * QueryOutputSettings read the values back. The settings live in the host and are reached through
 * a ParamContext. The codec determines the color spaces, and both together determine the render
 * formats, so updates must run in that order.
 */
#include "ExporterParams.h"

#include "PremiereFormats.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Frames per second as an exact fraction: 30000/1001 stands for 29.97, which a whole number could
// not express.
struct FrameRate {
    int64_t numerator;
    int64_t denominator;
    const char16_t* name;
};

// Offered in this order. The 30/1 entry must stay, because PostProcessParams starts its search
// from that duration.
const FrameRate kFrameRates[] = {
    {10, 1, u"10"},           {15, 1, u"15"},  {24000, 1001, u"23.976"}, {24, 1, u"24"},
    {25, 1, u"25 (PAL)"},     {30000, 1001, u"29.97 (NTSC)"},            {30, 1, u"30"},
    {50, 1, u"50"},           {60000, 1001, u"59.94"},                   {60, 1, u"60"},
    {120, 1, u"120"},
};

struct SampleRate {
    double rate;
    const char16_t* name;
};

// 48000 has to remain in the table, as it replaces a rate that is not listed.
const SampleRate kSampleRates[] = {
    {8000, u"8000 Hz"},   {11025, u"11025 Hz"}, {16000, u"16000 Hz"}, {22050, u"22050 Hz"}, {32000, u"32000 Hz"},
    {44100, u"44100 Hz"}, {48000, u"48000 Hz"}, {88200, u"88200 Hz"}, {96000, u"96000 Hz"},
};

// The numbers are the stored parameter values and must agree with the cases in FieldText.
const std::vector<IntChoice>& FieldChoices() {
    static const std::vector<IntChoice> list{{0, u"Progressive"}, {1, u"Upper First"}, {2, u"Lower First"}};
    return list;
}

const std::vector<IntChoice>& ChannelChoices() {
    static const std::vector<IntChoice> list{{1, u"Mono"}, {2, u"Stereo"}, {3, u"5.1"}};
    return list;
}

// The values follow the numbering of AudioSampleTypeName, so gaps are intended: 3 is 16-bit
// integer and 2 is not offered.
const std::vector<IntChoice>& SampleTypeChoices() {
    static const std::vector<IntChoice> list{
        {1, u"8 bit"}, {3, u"16 bit"}, {4, u"24 bit"}, {5, u"32 bit"}, {6, u"32 bit float"}};
    return list;
}

// Values outside the list still give a text, so the summary line stays complete.
const char* FieldText(int32_t field) {
    switch (field) {
    case 0: return "Progressive";
    case 1: return "Upper First";
    case 2: return "Lower First";
    default: return "Unknown field type";
    }
}

const char* ChannelText(int32_t type) {
    switch (type) {
    case 1: return "Mono";
    case 2: return "Stereo";
    case 3: return "5.1";
    default: return "Unknown channel type";
    }
}

// The caller picks the multi-group: PostProcessParams and GetParamSummary use 0, the other callers
// pass the index from the host's record.
ParamContext MakeContext(ExporterSuites& suites, uint32_t exporterID, int32_t group) {
    return ParamContext{suites.exportParam.Get<PrSDKExportParamSuite>(), exporterID, group};
}

// The time base for frame rates here, which are stored as ticks per frame: this number divided by
// the frames per second.
PrTime TicksPerSecond(ExporterSuites& suites) {
    PrTime t = 0;
    suites.time.Get<PrSDKTimeSuite>()->GetTicksPerSecond(&t);
    return t;
}

void AddParam(const ParamContext& c, const char* group, const char* id, int32_t type, exOneParamValueRec value,
              exOneParamValueRec minimum = {}, exOneParamValueRec maximum = {}) {
    exNewParamInfo info{};
    info.structVersion = 1;
    // Copies at most one byte less than the field holds; info was zeroed, so the identifier stays
    // terminated even when it is cut.
    std::strncpy(info.identifier, id, sizeof info.identifier - 1);
    info.paramType = type;
    info.flags = 0;
    info.paramValues.rangeMin = minimum;
    info.paramValues.rangeMax = maximum;
    info.paramValues.value = value;
    c.suite->AddParam(c.exporterID, c.group, group, &info);
}

// This and the next three helpers wrap one number for AddParam and AddChoice. The helper used has
// to suit the parameter's type, for example Time for a frame rate.
exOneParamValueRec Int(int32_t v) {
    exOneParamValueRec p{};
    p.intValue = v;
    return p;
}

exOneParamValueRec Time(int64_t v) {
    exOneParamValueRec p{};
    p.timeValue = v;
    return p;
}

exOneParamValueRec Float(double v) {
    exOneParamValueRec p{};
    p.floatValue = v;
    return p;
}

exOneParamValueRec Ratio(int32_t n, int32_t d) {
    exOneParamValueRec p{};
    p.ratioValue = {n, d};
    return p;
}

void AddChoice(const ParamContext& c, const char* id, exOneParamValueRec value, const char16_t* name) {
    char16_t text[256];
    CopyWideString(name, text);
    // constrained values always go to the first multi-group
    c.suite->AddConstrainedValuePair(c.exporterID, 0, id, &value, text);
}

void SetName(const ParamContext& c, const char* id, const char16_t* name) {
    char16_t text[256];
    CopyWideString(name, text);
    c.suite->SetParamName(c.exporterID, c.group, id, text);
}

// The codec's four-character code is stored in a signed int parameter, so it is cast back to
// unsigned for the lookup. It reads the host's current value, so the codec must be settled before
// any of the lists that depend on it are built.
const SubTypeInfo& CurrentCodec(const ParamContext& c) {
    return GetSubTypeInfo_by_subType(uint32_t(c.get(ZL_PARAM_CODEC).value.intValue));
}

} // namespace

// Replaces the pair by the divisor and the remainder until the remainder is 0: 48 and 18 become 18
// and 12, then 12 and 6, then 6 and 0, giving 6.
int64_t GreatestCommonDivisor(int64_t a, int64_t b) {
    a = std::llabs(a);
    b = std::llabs(b);
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    // Callers divide by the result, so two zeros must not yield 0.
    return a == 0 ? 1 : a;
}

exParamValues ParamContext::get(const char* id) const {
    // The call's result is not checked; if the host writes nothing, the parameter reads as zero
    // and not hidden.
    exParamValues values{};
    suite->GetParamValue(exporterID, group, id, &values);
    return values;
}

// Replaces the choices of an integer parameter and keeps the current value if the new list still
// has it. Otherwise the value becomes defaultValue, which is not checked against the list, so the
// caller must pick a fitting one.
void SetIntValueList(const ParamContext& c, const char* id, const std::vector<IntChoice>& list, int32_t defaultValue,
                     bool hide) {
    // Fetched before the list is cleared, so the user's choice can be looked for among the new
    // entries.
    exParamValues values = c.get(id);
    c.suite->ClearConstrainedValues(c.exporterID, c.group, id);
    bool found = false;
    for (const IntChoice& choice : list) {
        AddChoice(c, id, Int(choice.value), choice.name.c_str());
        if (choice.value == values.value.intValue)
            found = true;
    }
    if (found) {
        // Value and visibility are both right already, so the host is not told of a change. If
        // only the visibility differs, the value is kept and written back with the new flag.
        if ((values.hidden != 0) == hide)
            return;
    } else {
        // An empty list also ends up here, since nothing can match.
        values.value.intValue = defaultValue;
    }
    values.hidden = hide ? 1 : 0;
    c.suite->ChangeParam(c.exporterID, c.group, id, &values);
}

// A YUV codec gets two color spaces to choose from. For other codecs the list stays empty, which
// resets the value to 2 and hides the parameter.
void UpdateColorSpaceList(const ParamContext& c) {
    const SubTypeInfo& codec = CurrentCodec(c);
    std::vector<IntChoice> list;
    if (codec.isYUV())
        list = {{1, Utf8ToWide(ColorSpaceName(1))}, {2, Utf8ToWide(ColorSpaceName(2))}};
    SetIntValueList(c, ZL_PARAM_COLOR_SPACE, list, 2, list.empty());
}

// Offers the pixel formats that can be compressed to the chosen codec. It reads the color space
// parameter, so it must run after UpdateColorSpaceList, which may have just changed that value.
void UpdateRenderPixelFormatList(const ParamContext& c) {
    const SubTypeInfo& codec = CurrentCodec(c);
    const int32_t cs = c.get(ZL_PARAM_COLOR_SPACE).value.intValue;
    const ZephlaneFrameTypeEx compressed{0, 0, 254, 1, codec.zepTypeComp, 0, cs, codec.isYUV() ? 1 : 2, 0};
    const std::vector<FormatInfo> formats = BuildCompressFormatList(compressed);
    std::vector<IntChoice> list;
    // Auto, stored as 0, is offered only when there are several formats to pick from.
    if (formats.size() > 1)
        list.push_back({0, u"Auto"});
    for (const FormatInfo& f : formats)
        list.push_back({f.pixelFormat, Utf8ToWide(f.name)});
    SetIntValueList(c, ZL_PARAM_RENDER_FORMAT, list, 0, false);
}

// Subsampling alone limits the frame size; with a field order set, each field holds half the lines
// and must meet the limit itself, so the height step doubles. For 2, 2 and field 1 the text is
// "Width mod 2 , Height mod 4"; for 1, 1 and field 0 it is "None".
std::string FormatRestrictionText(int32_t modX, int32_t ySubsampling, int32_t field) {
    const int32_t modY = field != 0 ? ySubsampling * 2 : ySubsampling;
    std::string text;
    if (modX != 1)
        text = FormatStdString("Width mod %u", unsigned(modX));
    if (modY != 1) {
        if (!text.empty())
            text += " , ";
        text += FormatStdString("Height mod %u", unsigned(modY));
    }
    return text.empty() ? "None" : text;
}

void UpdateFormatRestrictions(const ParamContext& c) {
    const SubTypeInfo& codec = CurrentCodec(c);
    const int32_t field = c.get(ZL_PARAM_FIELD_TYPE).value.intValue;
    const std::u16string text = Utf8ToWide(FormatRestrictionText(codec.xSubsampling, codec.ySubsampling, field));
    c.suite->ClearConstrainedValues(c.exporterID, c.group, ZL_PARAM_RESTRICTIONS);
    // The parameter serves only to show text: its one choice has the value 0 it was created with,
    // and the name carries the message.
    AddChoice(c, ZL_PARAM_RESTRICTIONS, Int(0), text.c_str());
}

// Creates groups before the parameters placed in them, as each one names its parent. Source values
// are mostly stored as they come; PostProcessParams later replaces those that its lists do not
// offer.
int32_t GenerateDefaultParams(ExporterSuites& suites, const exGenerateDefaultParamRec* rec) {
    const uint32_t id = rec->exporterPluginID;
    const auto* info = suites.exportInfo.Get<PrSDKExportInfoSuite>();
    auto source = [&](int32_t key) {
        // Zeroed first, so a property the source cannot supply reads as 0.
        PrParam p{};
        info->GetExportSourceInfo(id, key, &p);
        return p;
    };
    int32_t width = source(0).value.mInt32;
    int32_t height = source(1).value.mInt32;
    // Ticks per frame, not frames per second; it goes unchanged into the frame rate parameter.
    const int64_t duration = source(2).value.mInt64;
    int32_t field = source(3).value.mInt32;
    const int32_t channels = source(8).value.mInt32;
    const double rate = source(9).value.mFloat64;
    // A size of 0 means that the source gave none, and it would also fall below the minimum of 16
    // set further down.
    if (width == 0)
        width = 720;
    if (height == 0)
        height = 480;
    // FieldChoices has no entry 3, so it is stored as 1, Upper First.
    if (field == 3)
        field = 1;

    const auto* suite = suites.exportParam.Get<PrSDKExportParamSuite>();
    int32_t group = 0;
    // The host writes the index of the new multi-group, which all later calls need.
    suite->AddMultiGroup(id, &group);
    const ParamContext c{suite, id, group};
    suite->AddParamGroup(id, group, ZL_PARAM_TOP_GROUP, ZL_PARAM_VIDEO_TAB, u"Video tab group", 0, 0, 0);
    suite->AddParamGroup(id, group, ZL_PARAM_VIDEO_TAB, ZL_PARAM_VIDEO_CODEC_GROUP, u"Video Codec", 0, 0, 0);
    // The same code is the fallback in PostProcessParams; the two should be changed together.
    const int32_t z8rg = int32_t(PrFourCC('Z', '8', 'R', 'G'));
    AddParam(c, ZL_PARAM_VIDEO_CODEC_GROUP, ZL_PARAM_CODEC, exParamType_int, Int(z8rg));
    AddParam(c, ZL_PARAM_VIDEO_CODEC_GROUP, ZL_PARAM_COLOR_SPACE, exParamType_int, Int(2));
    AddParam(c, ZL_PARAM_VIDEO_CODEC_GROUP, ZL_PARAM_RENDER_FORMAT, exParamType_int, Int(0));
    AddParam(c, ZL_PARAM_VIDEO_CODEC_GROUP, ZL_PARAM_RESTRICTIONS, exParamType_int, Int(0));

    suite->AddParamGroup(id, group, ZL_PARAM_VIDEO_TAB, ZL_PARAM_BASIC_VIDEO_GROUP, u"Basic Video Settings", 0, 0, 0);
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_WIDTH, exParamType_int, Int(width), Int(16), Int(16384));
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_HEIGHT, exParamType_int, Int(height), Int(16), Int(16384));
    // The range is in ticks per frame, so the upper limit of one second's ticks means 1 fps, the
    // slowest rate accepted.
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_FPS, exParamType_ticksFrameRate, Time(duration), Time(1),
             Time(TicksPerSecond(suites)));
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_FIELD_TYPE, exParamType_int, Int(field));
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_ASPECT, exParamType_ratio, Ratio(1, 1), Ratio(1, 1),
             Ratio(20, 20));
    AddParam(c, ZL_PARAM_BASIC_VIDEO_GROUP, ZL_PARAM_EXPORT_LOG, exParamType_bool, Int(0));

    suite->AddParamGroup(id, group, ZL_PARAM_TOP_GROUP, ZL_PARAM_AUDIO_TAB, u"Audio tab group", 0, 0, 0);
    suite->AddParamGroup(id, group, ZL_PARAM_AUDIO_TAB, ZL_PARAM_BASIC_AUDIO_GROUP, u"Basic Audio Settings", 0, 0, 0);
    AddParam(c, ZL_PARAM_BASIC_AUDIO_GROUP, ZL_PARAM_AUDIO_RATE, exParamType_float, Float(rate));
    // Stored unchecked: a source without audio that reports 0 channels is turned into stereo by
    // PostProcessParams.
    AddParam(c, ZL_PARAM_BASIC_AUDIO_GROUP, ZL_PARAM_AUDIO_CHANNELS, exParamType_int, Int(channels));
    AddParam(c, ZL_PARAM_BASIC_AUDIO_GROUP, ZL_PARAM_AUDIO_SAMPLE_TYPE, exParamType_int,
             Int(kPrAudioSampleType_16BitInt));
    suite->SetParamsVersion(id, 2);
    return exportReturn_ErrNone;
}

// Fills in what the dialog shows and brings each listed parameter to a value on offer. The codec
// comes first because the color space, render format and restriction updates all read it.
int32_t PostProcessParams(ExporterSuites& suites, const exPostProcessParamsRec* rec) {
    const ParamContext c = MakeContext(suites, rec->exporterPluginID, 0);
    static const std::pair<const char*, const char16_t*> names[] = {
        {ZL_PARAM_VIDEO_CODEC_GROUP, u"Video Codec"},
        {ZL_PARAM_CODEC, u"Codec"},
        {ZL_PARAM_RENDER_FORMAT, u"Render pixel format"},
        {ZL_PARAM_COLOR_SPACE, u"Color space"},
        {ZL_PARAM_RESTRICTIONS, u"Restrictions"},
        {ZL_PARAM_BASIC_VIDEO_GROUP, u"Basic Video Settings"},
        {ZL_PARAM_WIDTH, u"Width"},
        {ZL_PARAM_HEIGHT, u"Height"},
        {ZL_PARAM_FPS, u"Frame Rate"},
        {ZL_PARAM_FIELD_TYPE, u"Field Order"},
        {ZL_PARAM_ASPECT, u"Aspect"},
        {ZL_PARAM_EXPORT_LOG, u"Write debug log"},
        {ZL_PARAM_BASIC_AUDIO_GROUP, u"Basic Audio Settings"},
        {ZL_PARAM_AUDIO_RATE, u"Sample Rate"},
        {ZL_PARAM_AUDIO_CHANNELS, u"Channels"},
        {ZL_PARAM_AUDIO_SAMPLE_TYPE, u"Sample Size"},
    };
    for (const auto& [id, name] : names)
        SetName(c, id, name);
    char16_t text[256];
    CopyWideString(u"The video codec to be used for encode.", text);
    c.suite->SetParamDescription(c.exporterID, c.group, ZL_PARAM_CODEC, text);
    CopyWideString(u"Write a log file next to the exported avi (output.avi.log) with details of the export process. "
                   u"Enable if you encounter export errors, then send the log to us.",
                   text);
    c.suite->SetParamDescription(c.exporterID, c.group, ZL_PARAM_EXPORT_LOG, text);

    std::vector<IntChoice> codecs;
    for (const SubTypeInfo& s : SubTypeInfos) {
        const ZephlaneFrameTypeEx compressed{0, 0, 254, 1, s.zepTypeComp, 0, 0, 0, 0};
        // Codecs for which no input format can be compressed are left out of the list.
        if (!BuildCompressFormatList(compressed).empty())
            codecs.push_back({int32_t(s.subType), s.subTypeName});
    }
    SetIntValueList(c, ZL_PARAM_CODEC, codecs, int32_t(PrFourCC('Z', '8', 'R', 'G')), false);
    UpdateColorSpaceList(c);
    UpdateRenderPixelFormatList(c);

    // frame rates: the nearest listed one, the 30 fps duration on a tie
    const PrTime t = TicksPerSecond(suites);
    exParamValues fps = c.get(ZL_PARAM_FPS);
    const int64_t current = fps.value.timeValue;
    int64_t best = t / 30;
    c.suite->ClearConstrainedValues(c.exporterID, c.group, ZL_PARAM_FPS);
    for (const FrameRate& r : kFrameRates) {
        // Multiplying before dividing keeps the precision, with one truncation at the end: at
        // 24000000 ticks per second, 23.976 fps gives 1001 * 24000000 / 24000 = 1001000 ticks.
        const int64_t duration = r.denominator * t / r.numerator;
        AddChoice(c, ZL_PARAM_FPS, Time(duration), r.name);
        // The strict comparison lets the earlier candidate win when two are equally near.
        if (std::llabs(duration - current) < std::llabs(best - current))
            best = duration;
    }
    // Snaps a source rate that is not listed to the nearest choice; an exact match leaves the
    // host's value alone.
    if (best != current) {
        fps.value.timeValue = best;
        c.suite->ChangeParam(c.exporterID, c.group, ZL_PARAM_FPS, &fps);
    }

    SetIntValueList(c, ZL_PARAM_FIELD_TYPE, FieldChoices(), 0, false);

    exParamValues aspect = c.get(ZL_PARAM_ASPECT);
    c.suite->ClearConstrainedValues(c.exporterID, c.group, ZL_PARAM_ASPECT);
    AddChoice(c, ZL_PARAM_ASPECT, Ratio(1, 1), u"Square pixels (1.0)");
    {
        const exRatioValue r = aspect.value.ratioValue;
        const int64_t g = GreatestCommonDivisor(r.numerator, r.denominator);
        // Compares the reduced ratio, so 5:5 counts as square and is kept as it is. For 0:0 the
        // divisor is 1, the test fails and 1:1 is stored.
        const bool match = r.numerator / g == 1 && r.denominator / g == 1;
        if (!match || aspect.hidden != 0) {
            if (!match)
                aspect.value.ratioValue = {1, 1};
            aspect.hidden = 0;
            c.suite->ChangeParam(c.exporterID, c.group, ZL_PARAM_ASPECT, &aspect);
        }
    }

    exParamValues rate = c.get(ZL_PARAM_AUDIO_RATE);
    c.suite->ClearConstrainedValues(c.exporterID, c.group, ZL_PARAM_AUDIO_RATE);
    bool rateFound = false;
    for (const SampleRate& r : kSampleRates) {
        AddChoice(c, ZL_PARAM_AUDIO_RATE, Float(r.rate), r.name);
        // Exact comparison of doubles works here because the listed rates are whole numbers, which
        // a double holds exactly.
        if (r.rate == rate.value.floatValue)
            rateFound = true;
    }
    // Written back only for an unlisted rate or a hidden parameter, and shown in both cases.
    if (!rateFound || rate.hidden != 0) {
        if (!rateFound)
            rate.value.floatValue = 48000;
        rate.hidden = 0;
        c.suite->ChangeParam(c.exporterID, c.group, ZL_PARAM_AUDIO_RATE, &rate);
    }

    SetIntValueList(c, ZL_PARAM_AUDIO_CHANNELS, ChannelChoices(), 2, false);
    SetIntValueList(c, ZL_PARAM_AUDIO_SAMPLE_TYPE, SampleTypeChoices(), 3, false);
    // Comes after the codec and field order lists, since the text is derived from both of those
    // values.
    UpdateFormatRestrictions(c);
    return exportReturn_ErrNone;
}

// Refreshes what depends on the changed parameter; a change to one not named here needs no update.
int32_t ValidateParamChanged(ExporterSuites& suites, const exParamChangedRec* rec) {
    const ParamContext c = MakeContext(suites, rec->exporterPluginID, rec->multiGroupIndex);
    // The identifier is a fixed array, so the scan stops at its end even without a terminator.
    const size_t n = strnlen(rec->changedParamIdentifier, sizeof rec->changedParamIdentifier);
    const std::string id(rec->changedParamIdentifier, n);
    if (id == ZL_PARAM_CODEC) {
        // The color space must be settled before the render formats are listed, because a switch
        // from YUV to RGB can reset it.
        UpdateColorSpaceList(c);
        UpdateRenderPixelFormatList(c);
        UpdateFormatRestrictions(c);
    } else if (id == ZL_PARAM_COLOR_SPACE) {
        UpdateRenderPixelFormatList(c);
    } else if (id == ZL_PARAM_FIELD_TYPE) {
        UpdateFormatRestrictions(c);
    }
    return exportReturn_ErrNone;
}

// Reads the parameters without changing them and formats one video and one audio line, such as
// "1920x1080 (1.0), 29.97 fps, Progressive".
int32_t GetParamSummary(ExporterSuites& suites, exParamSummaryRec* rec) {
    const ParamContext c = MakeContext(suites, rec->exporterPluginID, 0);
    const int32_t codecValue = c.get(ZL_PARAM_CODEC).value.intValue;
    const int32_t width = c.get(ZL_PARAM_WIDTH).value.intValue;
    const int32_t height = c.get(ZL_PARAM_HEIGHT).value.intValue;
    const exRatioValue aspect = c.get(ZL_PARAM_ASPECT).value.ratioValue;
    const int64_t duration = c.get(ZL_PARAM_FPS).value.timeValue;
    const int32_t field = c.get(ZL_PARAM_FIELD_TYPE).value.intValue;
    const double rate = c.get(ZL_PARAM_AUDIO_RATE).value.floatValue;
    const int32_t channels = c.get(ZL_PARAM_AUDIO_CHANNELS).value.intValue;
    const int32_t sampleType = c.get(ZL_PARAM_AUDIO_SAMPLE_TYPE).value.intValue;
    const int32_t colorSpace = c.get(ZL_PARAM_COLOR_SPACE).value.intValue;
    const PrTime t = TicksPerSecond(suites);
    const SubTypeInfo& codec = GetSubTypeInfo_by_subType(uint32_t(codecValue));

    const double x = double(aspect.numerator) / double(aspect.denominator);
    // Whole ratios keep one decimal, so 1:1 shows as "1.0"; others get five significant digits, so
    // 40:33 shows as "1.2121".
    const std::string aspectText =
        std::floor(x) == x ? FormatStdString("%.1f", x) : FormatStdString("%.5g", x);
    // The comma belongs to this text, so nothing is left dangling when a codec has no color space.
    const std::string colorText = codec.isYUV() ? ", " + ColorSpaceName(colorSpace) : std::string();
    const std::string video = FormatStdString("%ix%i (%s), %.5g fps, %s%s", width, height, aspectText.c_str(),
                                              double(t) / double(duration), FieldText(field), colorText.c_str());
    const std::string audio = FormatStdString("%.0f Hz, %s, %s", rate, ChannelText(channels), SampleTypeName(sampleType));
    CopyWideString(Utf8ToWide(video).c_str(), rec->videoSummary);
    CopyWideString(Utf8ToWide(audio).c_str(), rec->audioSummary);
    return exportReturn_ErrNone;
}

// Tells the host what the export will produce, filling the video and audio parts only when the
// host asks for them.
int32_t QueryOutputSettings(ExporterSuites& suites, exQueryOutputSettingsRec* rec) {
    const ParamContext c = MakeContext(suites, rec->exporterPluginID, rec->inMultiGroupIndex);
    if (rec->inExportVideo) {
        rec->outVideoWidth = c.get(ZL_PARAM_WIDTH).value.intValue;
        rec->outVideoHeight = c.get(ZL_PARAM_HEIGHT).value.intValue;
        // Passed on in ticks per frame, the unit the parameter is stored in.
        rec->outVideoFrameRate = c.get(ZL_PARAM_FPS).value.timeValue;
        const exRatioValue aspect = c.get(ZL_PARAM_ASPECT).value.ratioValue;
        rec->outVideoAspectNum = aspect.numerator;
        rec->outVideoAspectDen = aspect.denominator;
        rec->outVideoFieldType = c.get(ZL_PARAM_FIELD_TYPE).value.intValue;
    }
    if (rec->inExportAudio) {
        rec->outAudioSampleRate = c.get(ZL_PARAM_AUDIO_RATE).value.floatValue;
        // Fixed at 32-bit float whatever sample size the user picked, so that choice is not
        // visible in this answer.
        rec->outAudioSampleType = kPrAudioSampleType_32BitFloat;
        rec->outAudioChannelType = c.get(ZL_PARAM_AUDIO_CHANNELS).value.intValue;
    }
    rec->outBitratePerSecond = 0;
    return exportReturn_ErrNone;
}
