// One imported file: its open file, the parsed AVI, the video state and the
// audio state, and the selector work on them.
#ifndef ZEPHLANE_IMPORTER_H
#define ZEPHLANE_IMPORTER_H

#include "PremiereFormats.h"
#include "PremiereShared.h"
#include "host/PremiereHost.h"

#include "AviReader.h"
#include "FileIO.h"
#include "ZephlaneCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZephlaneImporter;

using ImporterFile = fileio::NativeFile;

// The open file's system handle as the host sees it (no handle outside Windows:
// the file object stands for it).
imFileRef NativeFileRef(ImporterFile& file);

// The six host suites of one importer, acquired at once; released in reverse.
struct ImporterSuites {
    explicit ImporterSuites(SPBasicSuite* basic);
    SuiteHolder ppixCreator;
    SuiteHolder ppixCache;
    SuiteHolder ppix;
    SuiteHolder time;
    SuiteHolder imageProcessing;
    SuiteHolder audio;
};

// One frame asked for by the host, and its data on the way to a PPix.
struct FrameRequest {
    PrTime frameTime = 0;
    std::vector<imFrameFormat> frameFormats;
    uint32_t frameIndex = 0;
    int32_t dataSize = 0;
    std::vector<uint8_t> data;
    PPixHand ppix = nullptr;
    const PrSDKPPixSuite* ppixSuite = nullptr;

    FrameRequest() = default;
    FrameRequest(const FrameRequest&) = delete;
    FrameRequest& operator=(const FrameRequest&) = delete;
    ~FrameRequest() { DisposePPix(); }
    // Starts a new request, keeping the buffers' room.
    void Reset(const imSourceVideoRec& source, const PrSDKPPixSuite* suite);
    void DisposePPix();
    // Gives the PPix to the caller; the request no longer holds it.
    PPixHand TakePPix();
};

class VideoInfo {
public:
    explicit VideoInfo(ZephlaneImporter& owner);
    ~VideoInfo();
    VideoInfo(const VideoInfo&) = delete;
    VideoInfo& operator=(const VideoInfo&) = delete;

    const std::vector<AviFrameEntry>& frameIndex() const;

    ZephlaneImporter& owner;
    PrTime m_ticksPerSecond = 0;
    ZephlaneCodec codec;
    ZephlaneFrameTypeEx m_compressedType{};
    std::vector<uint8_t> m_header;
    ZephlaneFrameTypeEx m_decodeType{};
    ZephlaneFrameTypeEx m_beginCompressedType{};   // as the running decompression's begin filled it
    bool m_decoding = false;
    PrPixelFormat m_currentPixelFormat = PrPixelFormat_Invalid;
    uint32_t subType = 0;
    const char16_t* subTypeName = u"";
    bool hasAlpha = false;
    std::vector<FormatInfo> decodeFormats;
    const AviStream* stream = nullptr;
    uint64_t m_numFrames = 0;
    int32_t m_fpsNum = 0;
    int32_t m_fpsDen = 1;
    // the synchronous path's request, kept so frames reuse its buffers
    FrameRequest syncRequest;
};

struct AudioGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

// The first 40 bytes of a WAVE format block, read as WAVEFORMATEXTENSIBLE.
struct WaveFormat {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
    uint16_t validBits = 0;
    uint32_t dwChannelMask = 0;
    AudioGuid subFormat;
};

class AudioInfo {
public:
    explicit AudioInfo(ZephlaneImporter& owner);
    ~AudioInfo();
    AudioInfo(const AudioInfo&) = delete;
    AudioInfo& operator=(const AudioInfo&) = delete;

    ZephlaneImporter& owner;
    bool valid = false;
    const AviStream* stream = nullptr;
    int64_t m_numAudioSampleFrames = 0;
    int32_t sampleType = kPrAudioSampleType_Other;
    WaveFormat format;
    AudioGuid guid;
    int64_t m_audioPosition = 0;
    std::vector<uint8_t> buffer;
};

class ZephlaneImporter {
public:
    explicit ZephlaneImporter(imStdParms* stdParms);
    virtual ~ZephlaneImporter();
    ZephlaneImporter(const ZephlaneImporter&) = delete;
    ZephlaneImporter& operator=(const ZephlaneImporter&) = delete;

    ImporterSuites& EnsureImporterSuites();
    bool OpenFile(const std::u16string& path, int32_t streamIndex, int32_t mode);
    void CloseFile();
    int32_t ParseFile(int32_t streamIndex);
    int32_t SetupVideoInfo(VideoInfo& video, const AviStream& stream);

    SPBasicSuite* m_basicSuite = nullptr;
    std::unique_ptr<ImporterSuites> m_suites;
    ImporterFile m_file;
    AviReader m_aviReader;
    std::unique_ptr<VideoInfo> m_videoInfo;
    std::unique_ptr<AudioInfo> m_audioInfo;
    uint32_t m_numAudioStreams = 0;
    std::u16string m_filePath;
    std::string m_filePathUtf8;
    int32_t m_streamIndex = -1;
    int32_t m_openMode = 0;

protected:
    // the asynchronous importer's file: read-only, letting the host's open
    // of the same clip read and write
    bool m_readOnlySharing = false;
};

// Throw std::logic_error when the state is missing.
VideoInfo& RequireVideoInfo(ZephlaneImporter* importer);
AudioInfo& RequireAudioInfo(ZephlaneImporter* importer);

// Frame rate as given to the host, from the stream's rate and frame count.
void AdjustFrameRate(int32_t& num, int32_t& den, uint64_t numFrames);

// Selector work.
int32_t OpenFile8(imStdParms* stdParms, imFileRef* fileRef, imFileOpenRec8* rec);
int32_t GetInfo8(imFileAccessRec8* access, imFileInfoRec8* rec);

// Audio.
int32_t WaveToSampleType(int32_t tag, int32_t bits);
int32_t SpeakerToChannelLabel(uint32_t bit);
std::string GuidToText(const AudioGuid& guid);
void DeinterleaveFloat(const uint32_t* source, float** destinations, uint32_t channels, uint32_t frames);
int32_t SetupAudioInfo(AudioInfo& audio, const AviStream& stream);
void FillAudioFileInfo(AudioInfo& audio, imFileInfoRec8* rec);
int32_t importAudio(AudioInfo& audio, imImportAudioRec7* rec);
int32_t GetAudioChannelLayout(imGetAudioChannelLayoutRec* rec);
// Largest audio request, in bytes, that a read accepts.
constexpr uint64_t kMaxAudioRequestBytes = uint64_t(1) << 30;

// Analysis texts.
std::string DescribeVideo(VideoInfo& video);
std::string DescribeAudio(AudioInfo& audio);
int32_t BuildAnalysisText(ZephlaneImporter& importer, imAnalysisRec* rec);
int32_t DataRateAnalysis(ZephlaneImporter& importer, imDataRateAnalysisRec* rec);

// Video frames.
int64_t TimeToFrameIndex(const VideoInfo& video, PrTime time);
int32_t FindFrameIndex(VideoInfo& video, FrameRequest& request);
// buffer: where the chunk goes (the request's own data when null)
int32_t ReadFrameData(VideoInfo& video, FrameRequest& request);
int32_t DecodeFrameToPPix(VideoInfo& video, FrameRequest& request);
int32_t GetSourceVideo(ZephlaneImporter& importer, void* fileRef, imSourceVideoRec* rec);

// Asynchronous importer.
int32_t CreateAsyncImporter(imAsyncImporterCreationRec* rec, imStdParms* stdParms);

int32_t ImportEntryDispatch(int32_t selector, imStdParms* stdParms, void* param1, void* param2);
PR_EXPORT int32_t xImportEntry(int32_t selector, imStdParms* stdParms, void* param1, void* param2);

#endif
