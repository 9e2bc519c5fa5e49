/*
 * Decodes frames ahead of the moment the host collects them. An announcement queues a request and
 * starts FrameTask on a thread; a later fetch takes the request with the same frame index out of
 * the list and waits for its result. A task looks up its frame, reads it under the file-read lock
 * and decodes it under the decode lock, so one task can read while another decodes. Tasks never
 * take the request-list lock, which lets a flush or the destructor wait for them while holding it.
 */
#include "AsyncImporter.h"

#include "ImporterNames.h"
#include "PremiereLog.h"

#include <stdexcept>

ZephlaneAsyncImporter::ZephlaneAsyncImporter(imStdParms* stdParms) : ZephlaneImporter(stdParms) {
    // Set in the constructor so that it is in place before OpenAndParse calls OpenFile.
    m_readOnlySharing = true;
    PrLog("ZephlaneAsyncImporter::ZephlaneAsyncImporter()");
}

ZephlaneAsyncImporter::~ZephlaneAsyncImporter() {
    PrLog("ZephlaneAsyncImporter::~ZephlaneAsyncImporter()");
    std::lock_guard<std::mutex> lock(m_requestListLock);
    // Waits for the tasks still running, and has to happen in this body. Members are destroyed in
    // reverse order, so m_bufferPool would otherwise be gone while a task still returns its buffer
    // to it.
    m_requests.clear();
}

namespace {

// The caller must hold m_requestListLock. The returned position lets OnGetFrame take the new
// request out again at once.
std::list<std::unique_ptr<AsyncFrameRequest>>::iterator QueueFrameRequest(ZephlaneAsyncImporter& async,
                                                                          const imSourceVideoRec* source) {
    const int64_t key = TimeToFrameIndex(*async.m_videoInfo, source->inFrameTime);
    const auto* ppixSuite = async.EnsureImporterSuites().ppix.Get<PrSDKPPixSuite>();
    auto request = std::make_unique<AsyncFrameRequest>(async, key);
    request->request.Reset(*source, ppixSuite);
    // Moving the unique_ptr into the list does not move the request itself, so this pointer stays
    // good for the task.
    AsyncFrameRequest* raw = request.get();
    auto position = async.m_requests.insert(async.m_requests.end(), std::move(request));
    // The launch policy starts the work now; a deferred task would decode nothing until somebody
    // waited for it.
    raw->task = std::async(std::launch::async, FrameTask, raw);
    return position;
}

void RequireVideo(ZephlaneAsyncImporter& async) {
    if (!async.m_videoInfo)
        throw std::logic_error("m_videoInfo is NULL");
}

int32_t OnInitiateAsyncRead(aiAsyncRequest* request) {
    auto& async = *static_cast<ZephlaneAsyncImporter*>(request->inPrivateData);
    std::lock_guard<std::mutex> lock(async.m_requestListLock);
    PrLog("----------------------");
    PrLog("[%s]", "OnInitiateAsyncRead");
    RequireVideo(async);
    const imSourceVideoRec& source = request->inSourceRec;
    PrLog("REQUEST: Adding: %d, frameTime: %lld", int(TimeToFrameIndex(*async.m_videoInfo, source.inFrameTime)),
          (long long)source.inFrameTime);
    QueueFrameRequest(async, &source);
    PrLog("    %s: [%s] (%d)", "OnInitiateAsyncRead", AsyncResultName(aiNoError), aiNoError);
    return aiNoError;
}

int32_t OnGetFrame(imSourceVideoRec* rec) {
    auto& async = *static_cast<ZephlaneAsyncImporter*>(rec->inPrivateData);
    std::unique_ptr<AsyncFrameRequest> request;
    int64_t index = 0;
    {
        std::lock_guard<std::mutex> lock(async.m_requestListLock);
        PrLog("----------------------");
        PrLog("[%s]", "OnGetFrame");
        RequireVideo(async);
        index = TimeToFrameIndex(*async.m_videoInfo, rec->inFrameTime);
        PrLog("REQUEST: Requesting: %d, frameTime: %lld", int(index), (long long)rec->inFrameTime);
        auto it = async.m_requests.begin();
        // With several requests for one frame the oldest is taken; the others stay queued until
        // they are fetched or flushed.
        for (; it != async.m_requests.end(); ++it)
            if ((*it)->key == index)
                break;
        if (it == async.m_requests.end()) {
            PrLog("REQUEST: ERROR: Frame not found: %d, frameTime: %lld", int(index), (long long)rec->inFrameTime);
            // A frame that was not announced is still served: it is queued here, taken out again
            // just below and waited for like the others.
            it = QueueFrameRequest(async, rec);
        }
        // Ownership leaves the list before the lock is released, so a flush during the wait below
        // cannot destroy this request.
        request = std::move(*it);
        async.m_requests.erase(it);
    }
    // wait without the list lock: announcements and flushes go on meanwhile
    const int32_t result = request->task.get();
    if (result == imNoErr && rec->outFrame)
        *rec->outFrame = request->request.TakePPix();

    std::lock_guard<std::mutex> lock(async.m_requestListLock);
    // The host sees this one code for every failed task; the importer result itself goes to the
    // log only.
    int32_t ai = aiUnknownError;
    if (result == imNoErr) {
        PrLog("Decoded %d: %s", int(index), PixelFormatName(request->request.frameFormats.at(0).inPixelFormat));
        ai = aiNoError;
    }
    PrLog("    %s: [%s] (%d), [%s] (%d)", "OnGetFrame", AsyncResultName(ai), ai, ImporterResultName(result), result);
    // get() has left the future invalid, so this does not wait again. A picture that was not
    // handed over above is disposed of here.
    request.reset();
    return ai;
}

int32_t OnFlush(ZephlaneAsyncImporter& async) {
    std::lock_guard<std::mutex> lock(async.m_requestListLock);
    PrLog("----------------------");
    PrLog("[%s]", "OnFlush");
    RequireVideo(async);
    // each request waits for its task, which never takes this lock
    while (!async.m_requests.empty())
        async.m_requests.pop_front();
    PrLog("    %s: [%s] (%d)", "OnFlush", AsyncResultName(aiNoError), aiNoError);
    return aiNoError;
}

} // namespace

// Runs on its own thread and relies on the request outliving it, which the wait in the request's
// destructor ensures. An exception is kept in the future and rethrown by get() in OnGetFrame; a
// flush only waits, so there it is dropped.
int32_t FrameTask(AsyncFrameRequest* item) {
    ZephlaneAsyncImporter& async = item->owner;
    VideoInfo& video = *async.m_videoInfo;
    FrameRequest& request = item->request;
    int32_t r = FindFrameIndex(video, request);
    if (r != imNoErr)
        return r;

    // the frame buffer goes back to the pool however the task ends
    struct PooledBuffer {
        ZephlaneAsyncImporter& async;
        std::vector<uint8_t>& data;
        ~PooledBuffer() {
            std::lock_guard<std::mutex> lock(async.m_fileReadLock);
            async.m_bufferPool.push_back(std::move(data));
            // A moved-from vector has unspecified contents, so the request gets a fresh empty one.
            data = std::vector<uint8_t>();
        }
    };
    {
        std::lock_guard<std::mutex> lock(async.m_fileReadLock);
        if (!async.m_bufferPool.empty()) {
            // A buffer from the pool brings its capacity along, which can spare the read an
            // allocation.
            request.data = std::move(async.m_bufferPool.back());
            async.m_bufferPool.pop_back();
        }
    }
    // Declared ahead of the decode lock and therefore destroyed after it: the decode lock is free
    // again when the destructor takes the file-read lock. The read below has its own block for the
    // same reason, since locking that mutex twice on one thread would be undefined.
    PooledBuffer pooled{async, request.data};
    {
        std::lock_guard<std::mutex> lock(async.m_fileReadLock);
        r = ReadFrameData(video, request);
    }
    if (r != imNoErr)
        return r;
    std::lock_guard<std::mutex> lock(async.m_decodeLock);
    return DecodeFrameToPPix(video, request);
}

int32_t OpenAndParse(ZephlaneAsyncImporter& async, const std::u16string& path, int32_t streamIndex, int32_t mode) {
    if (!async.OpenFile(path, streamIndex, mode))
        return imBadFile;
    const int32_t r = async.ParseFile(streamIndex);
    // Two results besides imNoErr count as success here, because CreateAsyncImporter gives up the
    // importer on any other value than imNoErr.
    if (r == imNoErr || r == imIterateStreams || r == imBadStreamIndex) {
        async.EnsureImporterSuites();
        return imNoErr;
    }
    return r;
}

int32_t CreateAsyncImporter(imAsyncImporterCreationRec* rec, imStdParms* stdParms) {
    auto* importer = static_cast<ZephlaneImporter*>(rec->inPrivateData);
    if (!importer)
        throw std::logic_error("inPrivateData is NULL");
    auto async = std::make_unique<ZephlaneAsyncImporter>(stdParms);
    // The new importer opens the file for itself, with the path, stream and mode of the existing
    // one.
    const std::u16string path = importer->m_filePath;
    const int32_t r = OpenAndParse(*async, path, importer->m_streamIndex, importer->m_openMode);
    if (r != imNoErr)
        return r;
    rec->outAsyncEntry = xAsyncImportEntry;
    // Released only after everything succeeded; on the earlier returns the unique_ptr deletes the
    // importer. From here the host holds it until aiClose deletes it.
    rec->outAsyncPrivateData = async.release();
    return imNoErr;
}

// What param points to depends on the selector: a record with the importer in inPrivateData for
// announcing and fetching, the importer itself for flushing and closing.
int32_t AsyncImportEntryDispatch(int32_t selector, void* param) {
    switch (selector) {
    case aiInitiateAsyncRead:
        return OnInitiateAsyncRead(static_cast<aiAsyncRequest*>(param));
    case aiFlush:
        return OnFlush(*static_cast<ZephlaneAsyncImporter*>(param));
    case aiGetFrame:
        return OnGetFrame(static_cast<imSourceVideoRec*>(param));
    case aiClose:
        delete static_cast<ZephlaneAsyncImporter*>(param);
        return aiNoError;
    default:
        return aiUnsupported;
    }
}

// Keeps standard exceptions from reaching the host, including those thrown in a task and rethrown
// while its frame is fetched.
int32_t xAsyncImportEntry(int32_t selector, void* param) {
    try {
        return AsyncImportEntryDispatch(selector, param);
    } catch (const std::exception& e) {
        PrLog("xAsyncImportEntry: FATAL: Unhandled exception during %s (%d): %s", AsyncSelectorName(selector),
              selector, e.what());
        return kPrEntryExceptionResult;
    }
}
