// The read-file class (is a file ours, make readers) and the reader of one
// file, which describes its streams and hands out stream objects.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FileReader.h"
#include "ReadStreams.h"
#include "SfObject.h"
#include "host/VegasHost.h"

namespace vegas {

// The plug-in's own class ids.
extern const SfGuid FilterClassId;
extern const SfGuid PluginInfoClassId;
// Identifies CReadFileClass; its constructor passes this id to SfFileClass.
extern const SfGuid ReadClassGuid;

// S_OK when the file (at any position; it is restored) is an AVI whose first
// video stream the plug-in decodes, E_FAIL otherwise.
SfResult ProbeFile(fileio::File& file, const uint8_t* firstBytes, int32_t count);

// The factory side of the reader: it judges files by content and creates CReadFile objects, each
// of which holds a reference that keeps this object alive.
class CReadFileClass final : public SfFileClass<CReadFileClass, ISfReadFileClass> {
public:
    CReadFileClass() : SfFileClass(ReadClassGuid) {}

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfReadFileClass);
    }

    SfResult SF_CALL CreateCompanionClass(ISfRenderFileClass** out) override;
    SfResult SF_CALL ProbeOpenFile(void* file, const uint8_t* firstBytes, int32_t count) override;
    SfResult SF_CALL ProbeFileName(const char16_t* name) override;
    // The numbered slots have fixed answers and touch no state. They have to stay in place because
    // the class must override every pure virtual method of its interface.
    SfResult SF_CALL Slot14() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL CreateReaderForFile(ISfReadFile** reader, void* arg1, void* arg2, const char16_t* name,
                                         int32_t flags) override;
    SfResult SF_CALL Slot16() override { return SF_S_OK; }
    SfResult SF_CALL ShowAbout(void* window) override;
    SfResult SF_CALL Slot18() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL CreateReader(ISfReadFile** reader, void* arg1, void* arg2) override;

private:
    // The destructor is private, so outside code can neither delete the object nor place it on the
    // stack; the friend declaration lets the reference-counting base reach it.
    friend SfObject;
    ~CReadFileClass() = default;
};

// Holds a reference on its class; its streams reach it through its link.
class CReadFile final : public SfObject<CReadFile, ISfReadFile> {
public:
    // Takes a reference on owner if there is one. A null owner is tolerated, but GetReadFileClass
    // and Clone then answer SF_E_UNEXPECTED.
    explicit CReadFile(CReadFileClass* owner);

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfReadFile);
    }

    SfResult SF_CALL GetReadFileClass(ISfReadFileClass** out) override;
    SfResult SF_CALL GetFileSummary(char16_t* text, int32_t length, int32_t kind) override;
    SfResult SF_CALL GetStreamSummary(char16_t* text, int32_t length, int32_t position, int32_t kind) override;
    SfResult SF_CALL GetFileValue(uint64_t* value, int32_t size, int32_t kind) override;
    SfResult SF_CALL GetStreamValue(void* value, int32_t size, int32_t position, int32_t kind) override;
    SfResult SF_CALL Clone(ISfReadFile** out) override;
    SfResult SF_CALL CloseFile() override;
    SfResult SF_CALL IsOpen() override;
    SfResult SF_CALL Open() override;
    SfResult SF_CALL SetFileName(const char16_t* name) override;
    SfResult SF_CALL GetFileName(char16_t* name, int32_t capacity) override;
    SfResult SF_CALL GetDuration(int64_t* duration) override;
    SfResult SF_CALL GetStreamCount(int32_t* count) override;
    SfResult SF_CALL GetStreamKinds(int32_t* kinds) override;
    SfResult SF_CALL GetStreamRecords(SfStreamRecord* records, int32_t first, int32_t count) override;
    SfResult SF_CALL GetStreamIdentity(int32_t position, int32_t* kind, int32_t* ordinal) override;
    SfResult SF_CALL FindStream(int32_t ordinal, int32_t kind, int32_t* position) override;
    SfResult SF_CALL OpenStream(ISfReadStream** stream, int32_t kind, int32_t ordinalOrPosition, void* unused,
                                SfStreamRecord* record) override;
    SfResult SF_CALL Slot21() override { return SF_S_OK; }
    SfResult SF_CALL Slot22() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot23() override { return SF_E_NOTIMPL; }

    // Each stream object is constructed with this link instead of a plain pointer, so it can
    // outlive the reader and find out that it is gone.
    const std::shared_ptr<FileLink>& link() const { return link_; }

private:
    friend SfObject;
    ~CReadFile();
    // False as well when no file has been parsed, so callers may use reader_ without a further
    // null check once it returns true.
    bool validPosition(int32_t position) const {
        return reader_ && position >= 0 && size_t(position) < reader_->streams.size();
    }

    // A raw pointer, but counted: the constructor adds the reference and the destructor releases
    // it.
    CReadFileClass* class_;
    // Shared with the streams and cleared in the destructor, after which they can no longer
    // acquire this reader.
    std::shared_ptr<FileLink> link_;
    // Used by Open and also by OpenStream, since each stream opens the file for itself.
    std::u16string name_;
    // Tracks Open and CloseFile separately from reader_, which stays filled after CloseFile.
    bool open_ = false;
    // The parsed file, empty until Open succeeds and again after a failed Open.
    std::unique_ptr<FileReader> reader_;
    // Runs parallel to reader_->streams, with null for a stream not opened so far. Being declared
    // after reader_, it is destroyed first.
    std::vector<std::unique_ptr<StreamWrapper>> wrappers_;
};

} // namespace vegas
