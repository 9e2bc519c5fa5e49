// Rendering: the render-file class (templates, pages, renderers) and the
// renderer of one output file with its render job.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FileIO.h"
#include "SfObject.h"
#include "host/VegasHost.h"

namespace vegas {

// Pairs a failure text with the exact result code for the host. CRenderFile::render returns the
// code and keeps the text.
class HResultException : public std::exception {
public:
    HResultException(SfResult result, std::string text) : result_(result), text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    SfResult result() const noexcept { return result_; }

private:
    SfResult result_;
    std::string text_;
};

// The host read streams attached to a renderer; each entry holds a reference.
class SfReadStreams {
public:
    SfReadStreams() = default;
    virtual ~SfReadStreams();
    // Copying is barred because two lists over the same array would each release its streams and
    // free it.
    SfReadStreams(const SfReadStreams&) = delete;
    SfReadStreams& operator=(const SfReadStreams&) = delete;

    // In the find methods position may be null when the slot number is not wanted; stream must not
    // be.
    virtual SfResult findFirst(void** stream, const SfGuid& iid, uint32_t* position);
    virtual SfResult get(SfUnknown** stream, uint32_t position);
    virtual SfResult set(SfUnknown* stream, uint32_t position);
    virtual SfResult findFirstOther(void** stream, uint32_t* position);
    virtual SfResult findFirstAudio(ISfReadAudioStream** stream, uint32_t* position);
    virtual SfResult GetFirstReadVideoRenderStream(SfVideoRenderStream** stream, uint32_t* position);
    virtual SfResult count(int32_t* n);
    virtual void reserve(uint32_t n);

private:
    // An array from new[]. Entries may be null, and those from used_ up to capacity_ are null.
    SfUnknown** entries_ = nullptr;
    // One past the highest position ever set, not the number of streams: emptying a slot does not
    // lower it. It never exceeds capacity_.
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};

class CRenderFileClass;

// Holds a reference on its class.
class CRenderFile final : public SfObject<CRenderFile, ISfRenderFile> {
public:
    // The class gets a reference, but the record is only pointed to. It must stay valid for as
    // long as the renderer may read it.
    CRenderFile(CRenderFileClass* owner, SfTemplateRecord* record);

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfRenderFile);
    }

    SfResult SF_CALL GetRenderFileClass(ISfRenderFileClass** out) override;
    // The numbered slots do no work in this class. Their answers differ, though: some report
    // success and others SF_E_NOTIMPL.
    SfResult SF_CALL Slot4() override { return SF_S_OK; }
    SfResult SF_CALL Slot5() override { return SF_S_OK; }
    SfResult SF_CALL Slot6() override { return SF_S_OK; }
    SfResult SF_CALL SetOutputFileName(const char16_t* name) override;
    SfResult SF_CALL GetOutputFileName(char16_t* name, int32_t length) override;
    SfResult SF_CALL GetStreamTotal(int32_t* total) override;
    SfResult SF_CALL Slot10() override { return SF_S_OK; }
    SfResult SF_CALL Slot11() override { return SF_S_OK; }
    SfResult SF_CALL AttachReadStream(SfUnknown* stream, int32_t position) override;
    SfResult SF_CALL Slot13() override { return SF_S_OK; }
    SfResult SF_CALL Slot14() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot15() override { return SF_E_NOTIMPL; }
    // Runs the entire job before it returns. Name and streams have to be set by then, as the
    // render reads them once at its start.
    SfResult SF_CALL Render(SfRenderProgress* progress, void* arg1, void* arg2) override;
    SfResult SF_CALL Slot17() override { return SF_E_NOTIMPL; }

    // The text of the last failed render.
    const std::string& lastError() const { return lastError_; }

private:
    // The destructor is private so that the object ends through the reference count in SfObject,
    // not by a delete elsewhere or as a local variable.
    friend SfObject;
    ~CRenderFile();
    // Wraps RenderToAviFile, which throws, and returns a result code instead.
    SfResult render(SfRenderProgress* progress);
    void RenderToAviFile(SfRenderProgress* progress);

    CRenderFileClass* class_;
    // UTF-16 as the host gave it; the default opener converts it to UTF-8.
    std::u16string name_;
    SfReadStreams streams_;
    // Borrowed and possibly null, which makes GetStreamTotal and the render fail. The render takes
    // only the codec from it: size and rate come from the video stream, and audio depends on the
    // attached streams.
    SfTemplateRecord* template_;
    std::string lastError_;
};

// Hands out templates, pages and renderers. Template indices refer to TemplateList and hold until
// that list is built again, while a template's GUID comes from its row in the fixed table.
class CRenderFileClass final : public SfFileClass<CRenderFileClass, ISfRenderFileClass> {
public:
    CRenderFileClass();

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfRenderFileClass);
    }

    SfResult SF_CALL CreateCompanionClass(ISfReadFileClass** out) override;
    SfResult SF_CALL Slot12() override { return SF_S_OK; }
    // A new renderer keeps this class alive through its reference. The record is passed on without
    // a copy.
    SfResult SF_CALL CreateRenderer(ISfRenderFile** out, const char16_t* name, int32_t streamCount,
                                    SfUnknown** streams, SfTemplateRecord* record) override;
    SfResult SF_CALL GetTemplateCount(uint32_t* count) override;
    SfResult SF_CALL GetTemplate(SfTemplateRecord** out, int32_t index) override;
    SfResult SF_CALL FindTemplate(const SfGuid* guid, int32_t* index) override;
    SfResult SF_CALL Slot17() override { return SF_S_OK; }
    SfResult SF_CALL GetProjectTemplate(SfTemplateRecord** out, const SfTemplateRecord* project, int32_t mode) override;
    SfResult SF_CALL FitTemplateToProject(SfTemplateRecord** out, const SfTemplateRecord* source,
                                          const SfTemplateRecord* project, int32_t mode) override;
    SfResult SF_CALL Slot20() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL GetPageCount(int32_t* pages, int32_t* other) override;
    // Page numbers other than 0 and 1 are refused before a page is made.
    SfResult SF_CALL CreatePropertyPage(int32_t page, SfUnknown** out) override;
    SfResult SF_CALL Slot23() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL Slot24() override { return SF_S_OK; }
    SfResult SF_CALL ShowAbout(void* window) override;
    SfResult SF_CALL Slot26() override { return SF_E_NOTIMPL; }
    SfResult SF_CALL AllocateTemplateRecord(SfTemplateRecord** out, uint32_t privateSize, const char16_t* name,
                                            const char16_t* description) override;
    // The untyped entry is read as a RenderTemplate.
    SfResult SF_CALL BuildTemplateRecord(SfTemplateRecord** out, const void* entry, int32_t index) override;

private:
    friend SfObject;
    ~CRenderFileClass() = default;
};

// Stream rate and scale of a frame rate.
void RenderStreamRate(double frameRate, uint32_t& rate, uint32_t& scale);

// How a render opens its output (tests put other files in its place).
using RenderFileOpener = std::unique_ptr<fileio::File> (*)(const std::u16string& name);
// Null brings back the default opener. The setting is one unlocked global shared by all renderers,
// so it is to be changed only while none is rendering.
void SetRenderFileOpener(RenderFileOpener opener);

// Makes a property page: 0 video, 1 audio; the page has one reference.
SfResult CreatePageObject(int32_t page, SfUnknown** out);

} // namespace vegas
