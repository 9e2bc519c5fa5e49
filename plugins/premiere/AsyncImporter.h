// The asynchronous importer: frames announced by the host decode on tasks of
// their own and are collected later. Three plain mutexes, never two held at
// once: the request list, the file read, the decode.
#ifndef ZEPHLANE_ASYNC_IMPORTER_H
#define ZEPHLANE_ASYNC_IMPORTER_H

#include "ZephlaneImporter.h"

#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class ZephlaneAsyncImporter;

struct AsyncFrameRequest {
    AsyncFrameRequest(ZephlaneAsyncImporter& owner, int64_t key) : owner(owner), key(key) {}
    // waits for a task whose result was not taken; the request then disposes
    // of a PPix it still holds
    ~AsyncFrameRequest() {
        if (task.valid())
            task.wait();
    }
    AsyncFrameRequest(const AsyncFrameRequest&) = delete;
    AsyncFrameRequest& operator=(const AsyncFrameRequest&) = delete;

    ZephlaneAsyncImporter& owner;
    FrameRequest request;
    int64_t key;   // the frame index of the announced time, all of it
    std::future<int32_t> task;
};

class ZephlaneAsyncImporter : public ZephlaneImporter {
public:
    explicit ZephlaneAsyncImporter(imStdParms* stdParms);
    ~ZephlaneAsyncImporter() override;

    std::mutex m_requestListLock;
    std::mutex m_fileReadLock;
    std::mutex m_decodeLock;
    std::list<std::unique_ptr<AsyncFrameRequest>> m_requests;   // oldest first
    // frame buffers of finished tasks, reused by the next reads (file-read lock)
    std::vector<std::vector<uint8_t>> m_bufferPool;
};

int32_t OpenAndParse(ZephlaneAsyncImporter& async, const std::u16string& path, int32_t streamIndex, int32_t mode);
int32_t AsyncImportEntryDispatch(int32_t selector, void* param);
int32_t xAsyncImportEntry(int32_t selector, void* param);
int32_t FrameTask(AsyncFrameRequest* request);

#endif
