// pluginInit and the dispatcher of the host's messages.
#include "CoreLibrary.h"
#include "ResolveCodecInfos.h"
#include "ZephlaneAviContainer.h"
#include "ZephlaneEncoder.h"
#include "host/HostApi.h"

#include "PluginLog.h"

#include <cstring>
#include <new>

using namespace resolve;
using IOPlugin::HostListRef;
using IOPlugin::HostPropertyCollectionRef;
using IOPlugin::IPluginObjRef;

namespace {

// The diagnostic log is switched off in this plug-in.
constexpr bool kLogEnabled = false;
constexpr bool kLogConsole = false;
PluginLogModule g_log(kLogEnabled, kLogConsole, "resolve", "zephlane_resolve");

int32_t CreatePluginObject(const uint8_t* id, void** out)
{
    if (!id || !out)
        return Result::MissingArgument;
    IPluginObjRef* object = nullptr;
    try {
        if (const ResolveCodecInfo* row = FindCodecById(id))
            object = new ZephlaneEncoder(*row);
        else if (std::memcmp(id, kZephlaneContainerId.bytes, 16) == 0)
            object = new ZephlaneAviContainer();
        else
            return Result::Unsupported;
    } catch (const std::exception& e) {
        HostLog(0, "Zephlane Plugin :: Failed to create an object: %s", e.what());
        return Result::Failed;
    }
    *out = object;
    return 0;
}

int32_t GetEncoderSettings(const uint8_t* id, HostObject collection, HostObject list)
{
    if (!collection)
        return Result::MissingArgument;
    HostPropertyCollectionRef settings(collection);
    HostListRef entries(list);
    // the codecs offer no settings of their own
    return FindCodecById(id) ? 0 : Result::UnknownCodec;
}

int32_t GetPluginInfo(HostObject collection)
{
    if (!collection)
        return Result::MissingArgument;
    HostPropertyCollectionRef info(collection);
    if (int32_t r = info.set("uuid", PropType::UInt8, kZephlanePluginId.bytes, 16))
        return r;
    return info.setText("name", "Zephlane", 8);
}

bool IsObjectMessage(uint32_t message)
{
    return (message >= PluginMsg::CodecInit && message <= PluginMsg::CodecNeedNextPass) ||
           message == PluginMsg::ContainerInit || message == PluginMsg::ContainerOpen ||
           message == PluginMsg::ContainerAddTrack || message == PluginMsg::ContainerFinalize ||
           message == PluginMsg::TrackWrite;
}

int32_t Dispatch(uint32_t message, va_list* args)
{
    switch (message) {
    case PluginMsg::CreateObject: {
        const auto* id = va_arg(*args, const uint8_t*);
        return CreatePluginObject(id, va_arg(*args, void**));
    }
    case PluginMsg::AddRef:
    case PluginMsg::Release: {
        auto* object = static_cast<IPluginObjRef*>(va_arg(*args, void*));
        auto* count = va_arg(*args, int32_t*);
        if (!object || !count)
            return Result::MissingArgument;
        *count = message == PluginMsg::AddRef ? object->addRef() : object->release();
        return 0;
    }
    case PluginMsg::GetEncoderSettings: {
        const auto* id = va_arg(*args, const uint8_t*);
        HostObject collection = va_arg(*args, HostObject);
        return GetEncoderSettings(id, collection, va_arg(*args, HostObject));
    }
    case PluginMsg::Start:
    case PluginMsg::Stop:
        return 0;
    case PluginMsg::RegisterCodecs: {
        HostListRef list(va_arg(*args, HostObject));
        return RegisterCodecs(list);
    }
    case PluginMsg::RegisterContainers: {
        HostListRef list(va_arg(*args, HostObject));
        return RegisterContainer(list);
    }
    case PluginMsg::GetInfo:
        return GetPluginInfo(va_arg(*args, HostObject));
    default:
        if (!IsObjectMessage(message))
            return Result::Unsupported;
        auto* object = static_cast<IPluginObjRef*>(va_arg(*args, void*));
        if (!object)
            return Result::MissingArgument;
        return object->handleMessage(message, args);
    }
}

} // namespace

extern "C" int32_t PluginEntryDispatch(uint32_t message, ...)
{
    va_list args;
    va_start(args, message);
    int32_t r;
    try {
        r = Dispatch(message, &args);
    } catch (...) {
        // the operations catch their own; nothing may reach the host
        r = Result::Failed;
    }
    va_end(args);
    return r;
}

ZL_RESOLVE_EXPORT int32_t pluginInit(const HostInfo* host, PluginInfo* plugin)
{
    if (!host || !plugin)
        return Result::MissingArgument;
    plugin->version = kInterfaceVersion;
    if (host->version < kInterfaceVersion)
        return Result::HostTooOld;
    if (!host->entry)
        return Result::MissingArgument;
    SetHostEntry(host->version, host->entry);
    // no call may reach a core library that is not there
    if (!LoadCoreLibrary()) {
        HostLog(0, "Zephlane Plugin :: Failed to load %s", CoreLibraryName());
        return Result::Failed;
    }
    plugin->dispatch = &PluginEntryDispatch;
    return 0;
}
