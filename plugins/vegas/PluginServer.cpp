/*
 * Hands the host its entry objects in COM fashion. GetClassObject runs the one-time setup and
 * returns a factory that remembers the requested class id. CreateInstance then picks the object by
 * that id: a render or read file class for the filter, or the object that describes the plug-in.
 * The setup state and the module handle live for the whole process, and the handle must be stored
 * before a dialog is created from it, which DllMain does on process attach.
 */
#include "PluginServer.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "PluginLog.h"
#include "ReadFile.h"
#include "RenderTemplates.h"
#include "SfObject.h"
#include "VegasFormats.h"
#include "VegasPlatform.h"

namespace vegas {

namespace {

void* moduleHandle = nullptr;
std::atomic<int32_t> lockCount{0};
bool initialised = false;
int initCount = 0;

constexpr char16_t kPluginName[] = u"Zephlane Import/Export Filter";

#ifndef ZL_VEGAS_LOG
#define ZL_VEGAS_LOG 0
#endif
// the process's log, switched by the build
PluginLogModule logModule(ZL_VEGAS_LOG != 0, false, "vegas", "zephlane_vegas");

void FirstCallInit() {
    if (initialised)
        return;
    // Set before the work, so a failed setup is not tried again and initCount stays at 1.
    initialised = true;
    ++initCount;
    try {
        InitInfos();
        BuildTemplateList();
    } catch (...) {
        // A list that failed halfway is emptied, so no partly built set of templates is offered.
        TemplateList.clear();
    }
}

class CClassFactory final : public SfObject<CClassFactory, SfClassFactory> {
public:
    // The 1 given to the base is the creator's own reference, which GetClassObject gives up with
    // its Release.
    explicit CClassFactory(const SfGuid& classId) : SfObject(1), classId_(classId) {}

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_SfClassFactory);
    }

    SfResult SF_CALL CreateInstance(SfUnknown*, const SfGuid& iid, void** out) override;
    SfResult SF_CALL LockServer(int32_t lock) override {
        if (lock)
            ++lockCount;
        else
            --lockCount;
        return SF_S_OK;
    }

private:
    friend SfObject;
    ~CClassFactory() = default;
    SfGuid classId_;
};

class UnsharedFIOPluginInfo final : public SfObject<UnsharedFIOPluginInfo, ISfUnsharedFIOPluginInfo> {
public:
    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfUnsharedFIOPluginInfo);
    }

    SfResult SF_CALL Init(const char16_t*, uint32_t, int32_t) override { return SF_S_OK; }
    SfResult SF_CALL GetPluginCount(int32_t* count) override {
        if (!count)
            return SF_E_INVALIDARG;
        *count = 1;
        return SF_S_OK;
    }
    SfResult SF_CALL GetPluginInfo(int32_t index, SfGuid* classId, char16_t* name, int32_t nameLength, int32_t* v1,
                                   int32_t* v2, int32_t* v3, int32_t* v4, int32_t* v5, int32_t* v6, void*,
                                   int32_t* v7) override {
        if (index != 0)
            return SF_E_INVALIDARG;
        if (classId)
            *classId = FilterClassId;
        if (name)
            CopyText(name, nameLength, kPluginName);
        // Paired by index with outs: v1 gets 48, v2 gets 3 and v7 gets 1. The void pointer between
        // v6 and v7 is not written, and null outputs are skipped.
        const int32_t values[7] = {48, 3, -1, -1, -1, -1, 1};
        int32_t* outs[7] = {v1, v2, v3, v4, v5, v6, v7};
        for (int i = 0; i < 7; ++i)
            if (outs[i])
                *outs[i] = values[i];
        return SF_S_OK;
    }

private:
    friend SfObject;
    ~UnsharedFIOPluginInfo() = default;
};

SfResult CClassFactory::CreateInstance(SfUnknown*, const SfGuid& iid, void** out) {
    if (!out)
        return SF_E_POINTER;
    *out = nullptr;
    try {
        if (classId_ == FilterClassId) {
            // The interface id decides which of the two objects is made, so the filter class
            // refuses even IID_SfUnknown.
            if (iid == IID_ISfRenderFileClass)
                return CreateRenderFileClass(nullptr, reinterpret_cast<ISfRenderFileClass**>(out));
            if (iid == IID_ISfReadFileClass)
                return (new CReadFileClass())->QueryInterface(iid, out);
            return SF_E_NOINTERFACE;
        }
        // the host asks for the information object under its own class id
        if (classId_ == PluginInfoClassId || classId_ == CLSID_SfPluginDiscovery) {
            if (!(iid == IID_ISfUnsharedFIOPluginInfo) && !(iid == IID_SfUnknown))
                return SF_E_NOINTERFACE;
            auto* info = new UnsharedFIOPluginInfo();
            // This temporary reference keeps info alive through the query. The Release then leaves
            // the caller's reference, or deletes the object if the query failed.
            info->AddRef();
            SfResult r = info->QueryInterface(iid, out);
            info->Release();
            return r;
        }
        return SF_E_NOINTERFACE;
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
}

} // namespace

SfResult SF_CALL GetClassObject(const SfGuid& classId, const SfGuid& iid, void** out) {
    if (!out)
        return SF_E_INVALIDARG;
    *out = nullptr;
    // The class id is not checked here: an unknown one still gets a factory, and CreateInstance
    // refuses it.
    if (!(iid == IID_SfClassFactory) && !(iid == IID_SfUnknown))
        return SF_E_NOINTERFACE;
    CClassFactory* factory = nullptr;
    try {
        factory = new CClassFactory(classId);
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
    // Placed after the allocation, so a call that fails there leaves the setup to the next one.
    FirstCallInit();
    SfResult r = factory->QueryInterface(iid, out);
    factory->Release();
    return r;
}

SfBstr GetPluginInfoString(int32_t key) {
    static constexpr std::u16string_view texts[9] = {
        u"Zephlane",
        u"Zephlane Lossless Video",
        u"",
        u"*.avi",
        u"Zephlane ",
        u"Zephlane Lossless Video",
        u"Copyright (c) The Zephlane developers",
        u"https://zephlane.invalid/",
        u"Zephlane home page",
    };
    if (key < 1 || key > 9)
        return nullptr;
    // Keys start at 1: key 4 gives texts[3], the file pattern.
    std::u16string_view t = texts[key - 1];
    return AllocBstr(t.data(), uint32_t(t.size()));
}

int InitCount() { return initCount; }
void SetModuleHandle(void* module) { moduleHandle = module; }
void* ModuleHandle() { return moduleHandle; }

} // namespace vegas
