// Drives the importer's entry the way Premiere does, on one file.
#pragma once

#include "FakeHost.h"
#include "PremiereShared.h"
#include "ZephlaneImporter.h"

#include <cstring>
#include <string>

struct ImporterSession {
    explicit ImporterSession(FakeHost& h) : host(h) {}
    // The file is closed before shutdown, because closing still needs the importer to be
    // initialised.
    ~ImporterSession() {
        if (priv)
            Close();
        if (initialised)
            Call(imShutdown, nullptr, nullptr);
    }

    int32_t Call(int32_t selector, void* p1, void* p2) { return xImportEntry(selector, host.stdParms(), p1, p2); }

    int32_t Init() {
        imImportInfoRec info{};
        // Set before the call, so the destructor sends imShutdown even when imInit reports an
        // error.
        initialised = true;
        int32_t r = Call(imInit, &info, nullptr);
        priority = info.priority;
        avoidAudioConform = info.avoidAudioConform;
        return r;
    }

    int32_t Open(const std::string& path, int32_t stream = 0, int32_t mode = 0) {
        imFileOpenRec8 rec{};
        // The record keeps only a pointer into this string, so it has to stay alive until the call
        // returns.
        const std::u16string wide = Utf8ToWide(path);
        rec.fileinfo.filepath = wide.c_str();
        // Null creates a new importer; after Quiet the old pointer is handed back so that the same
        // one reopens the file.
        rec.privatedata = priv;
        rec.inStreamIdx = stream;
        rec.inReadWrite = mode;
        int32_t r = Call(imOpenFile8, &ref, &rec);
        priv = rec.privatedata;
        fileType = uint32_t(rec.fileinfo.filetype);
        return r;
    }

    int32_t Info(int32_t stream, imFileInfoRec8& rec) {
        // Clearing the record first ensures that the values checked later come from this call.
        rec = imFileInfoRec8{};
        rec.privatedata = priv;
        rec.streamIdx = stream;
        imFileAccessRec8 access{};
        return Call(imGetInfo8, &access, &rec);
    }

    int32_t Quiet() { return Call(imQuietFile, &ref, priv); }
    int32_t Close() {
        int32_t r = Call(imCloseFile, &ref, priv);
        // Forgetting the pointer keeps the destructor from closing the same importer twice.
        priv = nullptr;
        return r;
    }

    // the frame at this time in one pixel format, asked for as the host does
    int32_t SourceVideo(PrTime time, PrPixelFormat pf, PPixHand& out) {
        // A width and height of 0 ask for the clip's own frame size.
        imFrameFormat format{0, 0, pf};
        imSourceVideoRec src{};
        src.inPrivateData = priv;
        src.inFrameTime = time;
        src.inNumFrameFormats = 1;
        src.inFrameFormats = &format;
        src.outFrame = &out;
        return Call(imGetSourceVideo, ref, &src);
    }
    // frame n of the open file's video
    int32_t SourceFrame(size_t n, PrPixelFormat pf, PPixHand& out) {
        const VideoInfo& v = *importer().m_videoInfo;
        // The ticks per frame are rounded down before multiplying, so Info must have filled the
        // video description first. At 25/1 with 1000 ticks a second, a frame takes 40 ticks and
        // frame 2 starts at 80.
        return SourceVideo(PrTime(n) * (v.m_fpsDen * v.m_ticksPerSecond / v.m_fpsNum), pf, out);
    }

    ZephlaneImporter& importer() { return *static_cast<ZephlaneImporter*>(priv); }

    // Held by reference, so the host must outlive the session.
    FakeHost& host;
    void* priv = nullptr;
    imFileRef ref = nullptr;
    uint32_t fileType = 0;
    bool initialised = false;
    int32_t priority = 0;
    int32_t avoidAudioConform = 0;
};
