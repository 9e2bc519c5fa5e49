// The fake host built for Windows: loads ImporterZephlane.prm as Premiere
// does, checks its export and its resource, and imports a clip through it.
#include <windows.h>

#include "FakeHost.h"
#include "TestMedia.h"
#include "WindowsCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Goes through unsigned char so that a byte above 127 would not be sign-extended into a different
// code unit.
std::u16string Wide(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s)
        w.push_back(char16_t(c));   // the test's paths are ASCII
    return w;
}

} // namespace

using namespace wincheck;

// Walks through the importer's life in the order a host would: load, init, open, describe, fetch a
// frame, close, then a read-write open with an asynchronous reader, and shutdown. A failed Expect
// is only counted, so one run reports as much as it can; the early returns are for a missing
// module or entry point, without which nothing further can be called.
int main() {
    HMODULE module = LoadBesideProgram(L"ImporterZephlane.prm");
    Expect(module != nullptr, "the plug-in loads");
    if (!module)
        return 1;
    // The step through void* keeps compilers from warning about a cast between unlike function
    // types.
    auto entry = reinterpret_cast<ImportEntryFunc>(reinterpret_cast<void*>(GetProcAddress(module, "xImportEntry")));
    Expect(entry != nullptr, "xImportEntry is exported by name");

    HRSRC found = FindResourceExW(module, L"IMPT", MAKEINTRESOURCEW(1000), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    Expect(found != nullptr, "IMPT resource 1000, language neutral");
    if (found) {
        const DWORD size = SizeofResource(module, found);
        const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        const uint8_t want[6] = {0, 0, 'N', 'L', 'P', 'Z'};
        // The size is tested first, so memcmp never reads past a shorter resource.
        Expect(size == 6 && bytes && std::memcmp(bytes, want, 6) == 0, "IMPT bytes: 00 00 N L P Z");
    }
    // Tested only here, so that the resource is still checked when the export is missing.
    if (!entry)
        return 1;

    FakeHost host;
    imImportInfoRec info{};
    Expect(entry(imInit, host.stdParms(), &info, nullptr) == imNoErr && info.priority == 200, "imInit");
    Expect(entry(imGetSupports8, host.stdParms(), nullptr, nullptr) == malSupports8, "imGetSupports8");
    // A selector the importer doesn't know has to be declined with imUnsupported, not with success
    // or another error.
    Expect(entry(70, host.stdParms(), nullptr, nullptr) == imUnsupported, "unknown selector");

    const CompressedClip clip = Compress(LoadFrames(64, 32, 2), ZEPHLANE_FORMAT_COMP_RGBA);
    ClipLayout layout;
    // Two chunks of 480 sample frames, which must add up to the audDuration of 960 checked below.
    layout.audio = {MakeAudio(1, 2, 48000, 16, {480, 480})};
    const std::string path = TempPath("windows_host.avi");
    WriteClip(path, clip, layout);

    imFileOpenRec8 open{};
    // filepath points into this string's buffer, and the read-write open further down uses it too,
    // so it must outlive both records.
    const std::u16string wide = Wide(path);
    open.fileinfo.filepath = wide.c_str();
    imFileRef ref = nullptr;
    Expect(entry(imOpenFile8, host.stdParms(), &ref, &open) == imNoErr && open.privatedata, "imOpenFile8");
    Expect(ref != nullptr && ref != INVALID_HANDLE_VALUE, "the file's Windows handle");
    imFileInfoRec8 rec{};
    // The private data from the open identifies the clip in the later calls; each new record has
    // to be given it by hand.
    rec.privatedata = open.privatedata;
    imFileAccessRec8 access{};
    Expect(entry(imGetInfo8, host.stdParms(), &access, &rec) == imNoErr, "imGetInfo8");
    Expect(rec.hasVideo && rec.vidInfo.imageWidth == 64 && rec.vidInfo.depth == 32 && rec.hasAudio &&
               rec.audDuration == 960 && rec.audInfo.sampleType == kPrAudioSampleType_16BitInt,
           "video and audio descriptions");

    imFrameFormat format{0, 0, PrPixelFormat_BGRA_4444_8u};
    PPixHand frame = nullptr;
    imSourceVideoRec source{};
    source.inPrivateData = open.privatedata;
    source.inFrameTime = 0;
    source.inNumFrameFormats = 1;
    source.inFrameFormats = &format;
    source.outFrame = &frame;
    Expect(entry(imGetSourceVideo, host.stdParms(), ref, &source) == imNoErr && frame, "imGetSourceVideo");
    if (frame) {
        FakePPix& p = *host.frame(frame);
        ZephlaneFrameTypeEx type{0, 0, 254, 1, ZEPHLANE_FORMAT_BGRA, 0, 2, 2, 0};
        // The reference is decoded with the PPix's own row stride, so the two buffers have the
        // same layout and can be compared whole. The clip is still in memory as it went into the
        // file, which makes any difference an error of the import path.
        Expect(ReferenceDecode(clip, 0, type, p.rowBytes) == p.pixels, "the frame is bit-exact");
        // Handed back here because the importer leaves the frame to its caller; the count of
        // created and disposed PPix at the end depends on it.
        host.dispose(frame);
    }
    Expect(entry(imCloseFile, host.stdParms(), &ref, open.privatedata) == imNoErr, "imCloseFile");

    // a clip the host opens for reading and writing still gets its
    // asynchronous reader, which opens the file again beside it
    imFileOpenRec8 rw{};
    rw.fileinfo.filepath = wide.c_str();
    rw.inReadWrite = 1;
    Expect(entry(imOpenFile8, host.stdParms(), &ref, &rw) == imNoErr, "imOpenFile8 read-write");
    imFileInfoRec8 rwInfo{};
    rwInfo.privatedata = rw.privatedata;
    Expect(entry(imGetInfo8, host.stdParms(), &access, &rwInfo) == imNoErr, "imGetInfo8 read-write");
    imAsyncImporterCreationRec create{};
    create.inPrivateData = rw.privatedata;
    Expect(entry(imCreateAsyncImporter, host.stdParms(), &create, nullptr) == imNoErr && create.outAsyncEntry,
           "imCreateAsyncImporter beside a read-write open");
    // the host quiets and reopens its own handle while the reader lives
    Expect(entry(imQuietFile, host.stdParms(), &ref, rw.privatedata) == imNoErr, "imQuietFile");
    // Uses the same record again, with the private data of the first open still in it, so this is
    // a reopening of the quieted clip and not a new one.
    Expect(entry(imOpenFile8, host.stdParms(), &ref, &rw) == imNoErr, "imOpenFile8 again, read-write");
    if (create.outAsyncEntry) {
        PPixHand got = nullptr;
        // The copy keeps the list of frame formats and its count. The private data must be
        // replaced, because the reader has its own, separate from the file's.
        imSourceVideoRec asyncSource = source;
        asyncSource.inPrivateData = create.outAsyncPrivateData;
        asyncSource.inFrameTime = 0;
        asyncSource.outFrame = &got;
        Expect(create.outAsyncEntry(aiGetFrame, &asyncSource) == aiNoError && got, "aiGetFrame");
        if (got)
            host.dispose(got);
        // The reader is closed before the file and before imShutdown, while the module holding its
        // entry point is still loaded.
        Expect(create.outAsyncEntry(aiClose, create.outAsyncPrivateData) == aiNoError, "aiClose");
    }
    Expect(entry(imCloseFile, host.stdParms(), &ref, rw.privatedata) == imNoErr, "imCloseFile read-write");
    Expect(entry(imShutdown, host.stdParms(), nullptr, nullptr) == imNoErr, "imShutdown");
    // Compared after shutdown, so a frame the importer gives back only while closing still counts
    // as disposed.
    Expect(host.ppixCreated == host.ppixDisposed, "every PPix disposed of");
    // The addresses in entry and outAsyncEntry are no longer valid after this, so the last call
    // has to come before it.
    FreeLibrary(module);
    std::remove(path.c_str());
    // The exit code is how a calling script learns the result: 1 as soon as one check has failed.
    return failures == 0 ? 0 : 1;
}
