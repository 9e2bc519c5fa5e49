// The importer object, opening and parsing the file, and the stream set-up.
#include "ZephlaneImporter.h"

#include "PremiereLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

// Opens an AVI clip for the host, parses it and reports its video and audio properties. OpenFile8
// creates the importer or reuses the one in privatedata, and GetInfo8 takes it from there and runs
// ParseFile for the stream the host asks about. ParseFile rebuilds the video state for stream 0
// and the audio state for the requested audio stream; GetInfo8 then copies both into the host's
// record. The suites are acquired on first need, through the basic suite pointer saved when the
// importer is constructed.
ImporterSuites::ImporterSuites(SPBasicSuite* basic)
    : ppixCreator(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, true),
      ppixCache(basic, kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, true),
      ppix(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, true),
      time(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, true),
      imageProcessing(basic, kPrSDKImageProcessingSuite, kPrSDKImageProcessingSuiteVersion, true),
      audio(basic, kPrSDKAudioSuite, kPrSDKAudioSuiteVersion, true) {}

// ---------------------------------------------------------------------------

VideoInfo::VideoInfo(ZephlaneImporter& importer) : owner(importer) {
    PrLog("VideoInfo::VideoInfo()");
    PrTime ticks = 0;
    importer.EnsureImporterSuites().time.Get<PrSDKTimeSuite>()->GetTicksPerSecond(&ticks);
    m_ticksPerSecond = ticks;
}

VideoInfo::~VideoInfo() { PrLog("VideoInfo::~VideoInfo()"); }

// Picks the index anew on each call from the stream's flag and returns a reference into that
// stream, so the stream pointer must be set first and the reference dies with the parsed data.
const std::vector<AviFrameEntry>& VideoInfo::frameIndex() const {
    return stream->useOpenDmlIndex ? stream->openDmlIndex : stream->idx1Index;
}

AudioInfo::AudioInfo(ZephlaneImporter& importer) : owner(importer) { PrLog("AudioInfo::AudioInfo()"); }
AudioInfo::~AudioInfo() { PrLog("AudioInfo::~AudioInfo()"); }

// ---------------------------------------------------------------------------

ZephlaneImporter::ZephlaneImporter(imStdParms* stdParms) {
    PrLog("ZephlaneImporter::ZephlaneImporter()");
    // Kept as a member because EnsureImporterSuites needs it later, when no stdParms is at hand.
    m_basicSuite = stdParms->piSuites->utilFuncs->getSPBasicSuite();
}

ZephlaneImporter::~ZephlaneImporter() { PrLog("ZephlaneImporter::~ZephlaneImporter()"); }

ImporterSuites& ZephlaneImporter::EnsureImporterSuites() {
    if (!m_suites)
        m_suites = std::make_unique<ImporterSuites>(m_basicSuite);
    return *m_suites;
}

bool ZephlaneImporter::OpenFile(const std::u16string& path, int32_t streamIndex, int32_t mode) {
    std::string utf8 = WideToUtf8(path);
    PrLog("Open: '%s', stream: %d", utf8.c_str(), streamIndex);
    // The importer may be reused for a second open, so an earlier handle is given up before
    // another is requested.
    m_file.close();
    bool ok = false;
    if (m_readOnlySharing && (mode == 0 || mode == 1))
        // only reads, beside the host's own open of the clip, read-write or not
        ok = m_file.open(utf8, fileio::kOpenRead | fileio::kOpenShareRead | fileio::kOpenShareWrite);
    else if (mode == 0)
        ok = m_file.open(utf8, fileio::kOpenRead | fileio::kOpenShareRead);
    else if (mode == 1)   // never creates or truncates the user's clip
        ok = m_file.open(utf8, fileio::kOpenRead | fileio::kOpenExisting | fileio::kOpenShareRead);
    // A mode other than 0 or 1 also ends here, without an open attempt. The path, stream and mode
    // members change only after a successful open.
    if (!ok)
        return false;
    m_filePath = path;
    m_filePathUtf8 = utf8;
    m_streamIndex = streamIndex;
    m_openMode = mode;
    return true;
}

void ZephlaneImporter::CloseFile() { m_file.close(); }

imFileRef NativeFileRef(ImporterFile& file) {
#if defined(_WIN32)
    return reinterpret_cast<imFileRef>(file.handle());
#else
    // The address of the member stays the same when the file is closed and reopened, and is valid
    // as long as the importer lives.
    return reinterpret_cast<imFileRef>(&file);
#endif
}

// Returns imIterateStreams while more audio streams follow. With three audio streams, index 0
// gives 3 > 1 and index 1 gives 3 > 2, so both iterate; index 2 gives 3 > 3, which is false, and
// returns imBadStreamIndex, although its audio has been set up.
int32_t ZephlaneImporter::ParseFile(int32_t streamIndex) {
    // VideoInfo points into the reader's streams, so the old state must go before the next parse
    // replaces them.
    m_videoInfo.reset();
    m_audioInfo.reset();
    m_numAudioStreams = 0;

    if (!m_file.seek(0) || !m_aviReader.parse(m_file, false)) {
        PrLogText("Failed to parse avi: " + m_aviReader.messages());
        return imBadFile;
    }
    std::vector<size_t> audio = m_aviReader.findStreams(FourCC("auds"));
    m_numAudioStreams = uint32_t(audio.size());

    // Video is reported with stream 0 alone, and from the first video stream; higher indexes stand
    // for further audio streams.
    if (streamIndex == 0) {
        std::vector<size_t> video = m_aviReader.findStreams(FourCC("vids"));
        if (video.empty()) {
            PrLog("Avi has no video stream");
            return imBadFile;
        }
        // Built in a local, so a failed set-up leaves m_videoInfo null and no half-filled state
        // for RequireVideoInfo to hand out.
        auto info = std::make_unique<VideoInfo>(*this);
        int32_t r = SetupVideoInfo(*info, *m_aviReader.streams()[video[0]]);
        if (r != imNoErr)
            return r;
        m_videoInfo = std::move(info);
    }

    m_audioInfo = std::make_unique<AudioInfo>(*this);
    if (audio.empty())
        PrLog("Avi has no audio stream");
    else if (streamIndex >= 0 && uint32_t(streamIndex) < m_numAudioStreams)
        SetupAudioInfo(*m_audioInfo, *m_aviReader.streams()[audio[size_t(streamIndex)]]);
    else
        PrLog("Avi invalid audio stream index: %d", streamIndex);

    // GetInfo8 reports audio whenever this object exists, so it is dropped when the clip has at
    // most one audio stream and that one is unusable.
    if (!m_audioInfo->valid && streamIndex == 0 && m_numAudioStreams <= 1)
        m_audioInfo.reset();

    // Widened to 64 bits so that adding 1 cannot overflow and the signed index compares correctly
    // with the unsigned count.
    if (int64_t(m_numAudioStreams) > int64_t(streamIndex) + 1)
        return imIterateStreams;
    if (streamIndex >= 1)
        return imBadStreamIndex;
    return imNoErr;
}

int32_t ZephlaneImporter::SetupVideoInfo(VideoInfo& video, const AviStream& stream) {
    video.stream = &stream;
    video.m_header = stream.formatExtra();
    if (video.m_header.empty()) {
        PrLog("Compressed format size is invalid");
        return imBadFile;
    }
    // The codec call takes a signed 32-bit size, so the vector's size is capped before the cast.
    const int32_t headerSize = int32_t(std::min<size_t>(video.m_header.size(), INT32_MAX));
    ZephlaneFrameTypeEx compressed{};
    compressed.marker = ZEPHLANE_FORMAT_EXTENDED;
    compressed.version = 1;
    try {
        video.codec.decompressQuery(video.m_header.data(), headerSize, nullptr,
                                    reinterpret_cast<ZephlaneFrameType*>(&compressed));
    } catch (const ZephlaneError& e) {
        PrLog("Decompress query failed: %s", e.what());
        return imBadFile;
    }
    // Stored once the query has succeeded; GetInfo8 later reads width, height and interlace from
    // it.
    video.m_compressedType = compressed;
    PrLog("Compressed format info: %d x %d, %s (%d), %s (%d), range: %d", compressed.width, compressed.height,
          zephlane_get_string(ZEPHLANE_STRING_FORMAT, compressed.format), compressed.format,
          zephlane_get_string(ZEPHLANE_STRING_COLOR_SPACE, compressed.colorSpace), compressed.colorSpace,
          compressed.range);

    const SubTypeInfo* sub = nullptr;
    try {
        // A pointer, because a reference could not be declared before the try block and bound
        // inside it.
        sub = &GetSubTypeInfo_by_zepTypeComp(compressed.format);
    } catch (const std::runtime_error&) {
        PrLogText(std::string("Unknown compressed type: ") +
                  zephlane_get_string(ZEPHLANE_STRING_FORMAT, compressed.format) + " (" +
                  std::to_string(compressed.format) + ")");
        return imOtherErr;
    }
    video.subType = sub->subType;
    video.subTypeName = sub->subTypeName;
    video.hasAlpha = sub->hasAlpha();

    video.decodeFormats = BuildDecodeFormatList(video.m_header.data(), headerSize);
    PrLog("Decode formats:");
    for (const FormatInfo& f : video.decodeFormats)
        PrLog("    %s [%s]", PixelFormatName(f.pixelFormat), PixelFormatText(f.pixelFormat).c_str());
    if (video.decodeFormats.empty()) {
        PrLog("No formats to decode into: decodeFormats is empty");
        return imBadFile;
    }

    // Relies on video.stream, set at the top of this method. The count must be known before
    // AdjustFrameRate, which uses it to limit the duration.
    video.m_numFrames = video.frameIndex().size();
    const int32_t rate = int32_t(stream.header.dwRate);
    const int32_t scale = int32_t(stream.header.dwScale);
    video.m_fpsNum = rate;
    video.m_fpsDen = scale;
    AdjustFrameRate(video.m_fpsNum, video.m_fpsDen, video.m_numFrames);
    PrLog("NumFrames: %d", int(video.m_numFrames));
    PrLog("AVI FPS: %d / %d (%.3f)", rate, scale, scale ? double(rate) / double(scale) : 0.0);
    PrLog("Adjusted FPS: %d / %d (%.3f)", video.m_fpsNum, video.m_fpsDen,
          double(video.m_fpsNum) / double(video.m_fpsDen));
    return imNoErr;
}

void AdjustFrameRate(int32_t& num, int32_t& den, uint64_t numFrames) {
    // a rate the file stores above 2^31 reads negative: as invalid as 0
    if (num <= 0 || den <= 0) {
        PrLog("Invalid FPS: %d/%d", num, den);
        num = 30;
        den = 1;
    }
    const double x = double(num) / double(den);
    const double r = std::round(x);
    // Snaps near-misses to exact rates. 2997/100 is 29.97: it lies 0.03 from 30, too far for the
    // first test, but 30000/1001 is 29.97003, so the second test gives 30000/1001. A rate of
    // 25.005 becomes 25/1.
    if (std::fabs(r - x) < 0.01) {
        num = int32_t(r);
        den = 1;
    } else if (std::fabs(r * 1000.0 / 1001.0 - x) < 0.01) {
        num = int32_t(r * 1000.0);
        den = 1001;
    }
    // Euclid's algorithm for the greatest common divisor. 250/20 fits neither snap; the loop finds
    // 10 and the rate becomes 25/2.
    int64_t a = num;
    int64_t b = den;
    while (b != 0) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    int64_t g = a < 0 ? -a : a;
    if (g == 0)
        g = 1;
    num = int32_t(num / g);
    den = int32_t(den / g);

    // This product is the duration GetInfo8 stores in 32 bits. A 31-bit denominator times a 64-bit
    // count can exceed 64 bits, hence the wider type.
    const unsigned __int128 d = static_cast<unsigned __int128>(uint64_t(den)) * numFrames;
    if (d > 2147483647u) {
        PrLog("Video duration overflow detected, adjusting FPS");
        // Shrinks both parts by the same factor. For 30000/1001 and 3000000 frames, d is
        // 3003000000 and f about 0.7151, giving 21453/715 and a duration of 2145000000, which
        // fits. Truncation shifts the rate slightly.
        const double f = 2147483647.0 / double(d);
        const double n = std::trunc(double(num) * f);
        const double e = std::trunc(double(den) * f);
        num = n < 1.0 ? 1 : int32_t(n);
        den = e < 2.0 ? 1 : int32_t(e);
    }
}

VideoInfo& RequireVideoInfo(ZephlaneImporter* importer) {
    if (!importer || !importer->m_videoInfo)
        throw std::logic_error("m_videoInfo is NULL");
    return *importer->m_videoInfo;
}

AudioInfo& RequireAudioInfo(ZephlaneImporter* importer) {
    if (!importer || !importer->m_audioInfo)
        throw std::logic_error("m_audioInfo is NULL");
    return *importer->m_audioInfo;
}

// ---------------------------------------------------------------------------

int32_t OpenFile8(imStdParms* stdParms, imFileRef* fileRef, imFileOpenRec8* rec) {
    auto* importer = static_cast<ZephlaneImporter*>(rec->privatedata);
    // Owns a new importer until the open has succeeded, so each early return deletes it and leaves
    // privatedata null.
    std::unique_ptr<ZephlaneImporter> created;
    if (!importer) {
        created = std::make_unique<ZephlaneImporter>(stdParms);
        importer = created.get();
    }
    // the host's path: zero-terminated within the longest Windows path
    const prUTF16Char* text = rec->fileinfo.filepath;
    size_t length = 0;
    while (text && length < size_t(kMaxPathUnits) && text[length])
        ++length;
    // Reaching the limit means that no terminating zero was found, so the text is refused rather
    // than cut.
    if (!text || length == size_t(kMaxPathUnits)) {
        PrLog("Open: no usable file path");
        return imBadFile;
    }
    std::u16string path(text, length);
    if (!importer->OpenFile(path, rec->inStreamIdx, rec->inReadWrite))
        return imBadFile;
    imFileRef handle = NativeFileRef(importer->m_file);
    if (fileRef)
        *fileRef = handle;
    rec->fileinfo.fileref = handle;
    rec->fileinfo.filetype = int32_t(PrFourCC('A', 'V', 'I', 'V'));
    if (created)
        rec->privatedata = created.release();
    return imNoErr;
}

int32_t GetInfo8(imFileAccessRec8*, imFileInfoRec8* rec) {
    auto* importer = static_cast<ZephlaneImporter*>(rec->privatedata);
    if (!importer)
        throw std::logic_error("privatedata is NULL");
    PrLog("m_filePathUtf8: '%s'", importer->m_filePathUtf8.c_str());
    PrLog("m_streamIndex:  %d", importer->m_streamIndex);
    PrLog("fileInfoRec8P->streamIdx: %d", rec->streamIdx);
    const int32_t r = importer->ParseFile(rec->streamIdx);
    // These two codes also go back to the host, but with a filled record, since the requested
    // stream has been processed.
    if (r != imNoErr && r != imIterateStreams && r != imBadStreamIndex)
        return r;
    // Streams above 0 build no VideoInfo, whose constructor would otherwise have acquired the
    // suites.
    importer->EnsureImporterSuites();
    // random access only: the sequential-audio selectors are not served
    rec->accessModes = kRandomAccessImport;
    rec->hasDataRate = 1;
    rec->hasVideo = importer->m_videoInfo ? 1 : 0;
    if (VideoInfo* video = importer->m_videoInfo.get()) {
        imImageInfoRec& v = rec->vidInfo;
        v.imageWidth = video->m_compressedType.width;
        v.imageHeight = video->m_compressedType.height;
        v.depth = video->hasAlpha ? 32 : 24;
        v.subType = int32_t(video->subType);
        v.fieldType = char(video->m_compressedType.interlace & 0xFF);
        v.alphaType = video->hasAlpha ? 1 : 5;
        v.pixelAspectNum = 1;
        v.pixelAspectDen = 1;
        v.supportsAsyncIO = 1;
        v.supportsGetSourceVideo = 1;
        rec->vidScale = video->m_fpsNum;
        rec->vidSampleSize = video->m_fpsDen;
        // Counted in units of 1/vidScale second: 300 frames at 30000/1001 give 300300, or 10.01
        // seconds.
        rec->vidDuration = int32_t(uint32_t(video->m_numFrames * uint64_t(video->m_fpsDen)));
    }
    rec->hasAudio = importer->m_audioInfo ? 1 : 0;
    if (importer->m_audioInfo)
        FillAudioFileInfo(*importer->m_audioInfo, rec);
    return r;
}
