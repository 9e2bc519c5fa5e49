// Video frames: host time to frame index, the chunk of a frame (empty chunks
// repeat the nearest stored frame), and the decode straight into a PPix.
#include "PremiereLog.h"
#include "ZephlaneImporter.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

// Prepares a reused request for the next call. The old PPix goes first, while ppixSuite still
// holds the suite it was stored with; only then is the pointer replaced. data keeps its previous
// contents, and a dataSize of 0 marks them as not valid for this frame.
void FrameRequest::Reset(const imSourceVideoRec& source, const PrSDKPPixSuite* suite) {
    DisposePPix();
    frameTime = source.inFrameTime;
    const int32_t count = source.inNumFrameFormats;   // a packed field: read, never referenced
    // A null list or a count of zero or less gives n = 0, so assign copies nothing and
    // FindFrameIndex later refuses the empty list.
    const int32_t n = source.inFrameFormats && count > 0 ? count : 0;
    frameFormats.assign(source.inFrameFormats, source.inFrameFormats + n);
    frameIndex = 0;
    dataSize = 0;
    ppixSuite = suite;
}

void FrameRequest::DisposePPix() {
    if (ppix && ppixSuite)
        ppixSuite->Dispose(ppix);
    ppix = nullptr;
}

// Passes ownership to the caller: the handle is cleared here, so a later DisposePPix leaves the
// frame alone.
PPixHand FrameRequest::TakePPix() {
    PPixHand p = ppix;
    ppix = nullptr;
    return p;
}

// Divides the time by the length of a frame in ticks, rounding towards zero. At 30000/1001 fps
// with 254016000000 ticks per second a frame lasts 8475667200 ticks, so time 16951334400 is frame
// 2 and one tick less is still frame 1.
int64_t TimeToFrameIndex(const VideoInfo& video, PrTime time) {
    // (den x ticks) can pass 64 bits for odd rates
    const __int128 product = static_cast<__int128>(video.m_fpsDen) * video.m_ticksPerSecond;
    __int128 ticksPerFrame = video.m_fpsNum > 0 ? product / video.m_fpsNum : 0;
    if (ticksPerFrame <= 0)
        ticksPerFrame = 1;   // a host that gives no ticks: one tick per frame
    // A frame longer than INT64_MAX ticks holds every time from zero upwards, hence index 0; the
    // check also keeps the cast below from truncating.
    if (ticksPerFrame > INT64_MAX)
        return 0;
    return time / int64_t(ticksPerFrame);
}

// Checks the request before file or decoder is touched and fills in what the host left open. It
// changes frameFormats[0] in place, and DecodeFrameToPPix reads the size and pixel format from
// that same entry.
int32_t FindFrameIndex(VideoInfo& video, FrameRequest& request) {
    const int64_t index = TimeToFrameIndex(video, request.frameTime);
    PrLog("inFrameTime: %lld", (long long)request.frameTime);
    PrLog("frameIndex:  %u (total: %u)", uint32_t(index), uint32_t(video.m_numFrames));
    // the whole index counts: a time 2^32 frames past the end is no frame
    if (index < 0 || uint64_t(index) >= video.m_numFrames) {
        PrLog("frameIndex out of bounds");
        return imFrameNotFound;
    }
    request.frameIndex = uint32_t(index);
    PrLog("inNumFrameFormats: %d", int(request.frameFormats.size()));
    for (size_t i = 0; i < request.frameFormats.size(); ++i) {
        const imFrameFormat& f = request.frameFormats[i];
        PrLog("inFrameFormats[%d]: %d %d %s [%s]", int(i), f.inFrameWidth, f.inFrameHeight,
              PixelFormatName(f.inPixelFormat), PixelFormatText(f.inPixelFormat).c_str());
    }
    if (request.frameFormats.empty()) {
        PrLog("ERROR: frameFormats is empty");
        return imOtherErr;
    }
    imFrameFormat& f = request.frameFormats[0];
    // Zero in either dimension takes the stored one, each by itself: 0 x 1080 for a 1920 x 1080
    // video becomes 1920 x 1080 and passes. There is no scaling, so any other size is refused.
    if (f.inFrameWidth == 0)
        f.inFrameWidth = video.m_compressedType.width;
    if (f.inFrameHeight == 0)
        f.inFrameHeight = video.m_compressedType.height;
    if (f.inFrameWidth != video.m_compressedType.width || f.inFrameHeight != video.m_compressedType.height) {
        PrLog("ERROR: frame size mismatch (%d, %d) != (%d, %d)", f.inFrameWidth, f.inFrameHeight,
              video.m_compressedType.width, video.m_compressedType.height);
        return imOtherErr;
    }
    return imNoErr;
}

// Loads the stored bytes of the frame; an empty chunk is replaced by the nearest earlier one with
// data, or failing that by the first later one. With chunk sizes 0, 0, 500, 0, frame 3 finds chunk
// 2 by looking back and frame 0 finds it by looking ahead. request.frameIndex keeps the frame
// asked for.
int32_t ReadFrameData(VideoInfo& video, FrameRequest& request) {
    const std::vector<AviFrameEntry>& index = video.frameIndex();
    // The frame count and the index may differ in length; the smaller one bounds both searches, so
    // index is not read past its end.
    const uint64_t count = std::min<uint64_t>(video.m_numFrames, index.size());
    uint64_t used = request.frameIndex;
    if (used >= count)
        return imFrameNotFound;
    if (index[used].size == 0) {
        bool found = false;
        for (uint64_t i = used; i-- > 0;)
            if (index[i].size != 0) {
                used = i;
                found = true;
                break;
            }
        // Starting at 1 is enough: the backward pass has already found every chunk from 0 up to
        // the requested one empty.
        for (uint64_t i = 1; !found && i < count; ++i)
            if (index[i].size != 0) {
                used = i;
                found = true;
            }
        if (!found)
            return imFrameNotFound;
    }
    if (used != request.frameIndex)
        PrLog("Empty frame: %u, frame read: %u", request.frameIndex, uint32_t(used));
    const AviFrameEntry& entry = index[used];
    try {
        if (entry.size > uint32_t(INT32_MAX))
            throw fileio::ReadError(entry.size, 0);
        AviReadChunk(video.owner.m_file, entry, request.data);
    } catch (const std::exception& e) {
        PrLog("Failed to read frame from AVI: %s", e.what());
        return imFileReadFailed;
    }
    request.dataSize = int32_t(entry.size);
    return imNoErr;
}

// Opens or reuses the decoder, makes a PPix and decodes request.data into it, so ReadFrameData
// must have run first. The decoder stays open between frames, and m_decoding with
// m_currentPixelFormat records what it is open for. On failure a PPix may remain in the request
// for its owner to dispose.
int32_t DecodeFrameToPPix(VideoInfo& video, FrameRequest& request) {
    const imFrameFormat& format = request.frameFormats.at(0);
    const PrPixelFormat pf = format.inPixelFormat;
    const FormatInfo& fi = GetFormatInfo_by_pixelFormat(pf);

    if (video.m_decoding && pf != video.m_currentPixelFormat) {
        PrLog("Pixel format changed, ending decompression");
        try {
            video.codec.decompressEnd();
        } catch (const ZephlaneError& e) {
            PrLog("Internal error: decompressEnd() failed: %s", e.what());
        }
        // Cleared even if the end failed, so that the begin below runs for the new format.
        video.m_decoding = false;
    }
    if (!video.m_decoding) {
        const ZephlaneFrameTypeEx& c = video.m_compressedType;
        PrLog("Starting decompression: %s [%s]%s -> %s [%s] (pr: %s [%s])%s%s",
              zephlane_get_string(ZEPHLANE_STRING_FORMAT, c.format),
              zephlane_get_string(ZEPHLANE_STRING_COLOR_SPACE, c.colorSpace),
              c.range == ZEPHLANE_RANGE_FULL ? " [FULL]" : " [LIMITED]",
              zephlane_get_string(ZEPHLANE_STRING_FORMAT, fi.zepType),
              zephlane_get_string(ZEPHLANE_STRING_COLOR_SPACE, fi.colorSpace), PixelFormatName(pf),
              PixelFormatText(pf).c_str(), fi.isTopLeft() ? "" : " [flipped]", fi.isAdobe16u() ? " [0-32768]" : "");
        video.m_decodeType = fi.frameType(0, 0);
        ZephlaneFrameTypeEx compressed{};
        compressed.marker = ZEPHLANE_FORMAT_EXTENDED;
        compressed.version = 1;
        const int32_t headerSize = int32_t(std::min<size_t>(video.m_header.size(), INT32_MAX));
        try {
            video.codec.decompressBegin(video.m_header.data(), headerSize,
                                        reinterpret_cast<ZephlaneFrameType*>(&video.m_decodeType),
                                        reinterpret_cast<ZephlaneFrameType*>(&compressed));
        } catch (const ZephlaneError& e) {
            PrLog("Decompress begin failed: %s", e.what());
            return imBadCompression;
        }
        // the begin's description stays apart from the set-up values that
        // frame lookups read without the decode lock
        video.m_beginCompressedType = compressed;
        // Set only after begin has succeeded, so a failure makes the next frame try again.
        video.m_decoding = true;
        video.m_currentPixelFormat = pf;
    }

    ImporterSuites& suites = video.owner.EnsureImporterSuites();
    const auto* creator = suites.ppixCreator.Get<PrSDKPPixCreatorSuite>();
    const prRect bounds{0, 0, format.inFrameWidth, format.inFrameHeight};   // left, top, right, bottom
    request.DisposePPix();
    const prSuiteError made = creator->CreatePPix(&request.ppix, PrPPixBufferAccess_WriteOnly, pf, &bounds);
    if (made != 0) {
        request.ppix = nullptr;
        PrLog("ERROR: CreatePPix() failed: %d", made);
        return imOtherErr;
    }
    const auto* ppixSuite = suites.ppix.Get<PrSDKPPixSuite>();
    // Null and 0 are refused by the test below, so a suite call that leaves its output unset ends
    // in an error, not a decode.
    char* pixels = nullptr;
    int32_t rowBytes = 0;
    ppixSuite->GetPixels(request.ppix, PrPPixBufferAccess_WriteOnly, &pixels);
    ppixSuite->GetRowBytes(request.ppix, &rowBytes);

    // the host's row size is outside input: the core checks the planes
    // against the frame, a product past 31 bits is refused here
    const int64_t planeSize = int64_t(rowBytes) * int64_t(video.m_compressedType.height);
    if (!pixels || rowBytes <= 0 || planeSize > INT32_MAX) {
        PrLog("Decompress failed: %s", "bad PPix buffer");
        return imBadCompression;
    }
    ZephlanePlanes planes{};
    planes.plane[0].data = pixels;
    planes.plane[0].stride = rowBytes;
    planes.plane[0].size = int32_t(planeSize);
    try {
        video.codec.decompress(request.data.data(), request.dataSize, &planes);
    } catch (const ZephlaneError& e) {
        PrLog("Decompress failed: %s", e.what());
        return imBadCompression;
    }
    return imNoErr;
}

// Runs lookup, read and decode in turn, stopping at the first result that is not imNoErr.
// syncRequest belongs to the VideoInfo and is reused, so two calls for one video must not overlap.
int32_t GetSourceVideo(ZephlaneImporter& importer, void*, imSourceVideoRec* rec) {
    PrLog("m_filePathUtf8: '%s'", importer.m_filePathUtf8.c_str());
    PrLog("m_streamIndex:  %d", importer.m_streamIndex);
    PrLog("outFrame: %p", static_cast<void*>(rec->outFrame));
    VideoInfo& video = RequireVideoInfo(&importer);
    const auto* ppixSuite = importer.EnsureImporterSuites().ppix.Get<PrSDKPPixSuite>();
    FrameRequest& request = video.syncRequest;
    request.Reset(*rec, ppixSuite);
    // a PPix made before a failure or an exception never outlives the call
    struct Release {
        FrameRequest& r;
        ~Release() { r.DisposePPix(); }
    } release{request};
    int32_t r = FindFrameIndex(video, request);
    if (r == imNoErr)
        r = ReadFrameData(video, request);
    if (r == imNoErr)
        r = DecodeFrameToPPix(video, request);
    // Without outFrame nothing takes the PPix, and release disposes it on return.
    if (r == imNoErr && rec->outFrame)
        *rec->outFrame = request.TakePPix();
    return r;
}
