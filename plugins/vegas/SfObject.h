// Reference counting and interface lookup of the plug-in's host objects.
// Derived implements Interface and is deleted by its last Release; its
// destructor is its own (no virtual destructor in a host vtable).
#pragma once

#include <atomic>
#include <mutex>

#include "PluginServer.h"
#include "host/VegasHost.h"

namespace vegas {

template <typename Derived, typename Interface>
class SfObject : public Interface {
public:
    uint32_t SF_CALL AddRef() override { return ++refs_; }
    uint32_t SF_CALL Release() override {
        uint32_t n = --refs_;
        if (n == 0)
            delete static_cast<Derived*>(this);
        return n;
    }
    // One more reference, unless the last one is gone and the object is on
    // its way out.
    bool addRefUnlessZero() {
        uint32_t n = refs_.load();
        while (n != 0)
            if (refs_.compare_exchange_weak(n, n + 1))
                return true;
        return false;
    }

protected:
    explicit SfObject(uint32_t refs = 0) : refs_(refs) {}
    ~SfObject() = default;

    // The object for SfUnknown and for the ids it owns; SF_E_POINTER
    // without out.
    template <typename... Ids>
    SfResult query(const SfGuid& iid, void** out, const Ids&... own) {
        if (!out)
            return SF_E_POINTER;
        if (iid == IID_SfUnknown || ((iid == own) || ...)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return SF_S_OK;
        }
        *out = nullptr;
        return SF_E_NOINTERFACE;
    }

    std::atomic<uint32_t> refs_;
};

// An object's way back to the object that made it and holds it, without a
// reference (which would be a cycle): the owner clears it as it goes.
template <typename Owner>
class OwnerLink {
public:
    explicit OwnerLink(Owner* owner) : owner_(owner) {}
    // The owner with one more reference, or null once it is gone.
    Owner* acquire() {
        std::lock_guard<std::mutex> g(lock_);
        return owner_ && owner_->addRefUnlessZero() ? owner_ : nullptr;
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        owner_ = nullptr;
    }

private:
    std::mutex lock_;
    Owner* owner_;
};

// What the read-file class and the render-file class share: their index,
// the host they hold, their class id, kind, flags and plug-in texts.
template <typename Derived, typename Interface>
class SfFileClass : public SfObject<Derived, Interface> {
public:
    SfResult SF_CALL SetIndex(int32_t index) override {
        index_ = index;
        return SF_S_OK;
    }
    SfResult SF_CALL GetIndex(int32_t* index) override {
        if (!index)
            return SF_E_INVALIDARG;
        *index = index_;
        return SF_S_OK;
    }
    SfResult SF_CALL SetHost(SfUnknown* host) override {
        if (host)
            host->AddRef();
        if (host_)
            host_->Release();
        host_ = host;
        return SF_S_OK;
    }
    SfResult SF_CALL GetHostService(void** service) override {
        if (!service)
            return SF_E_INVALIDARG;
        if (!host_) {
            *service = nullptr;
            return SF_E_NOINTERFACE;
        }
        return host_->QueryInterface(IID_SfHostService, service);
    }
    SfResult SF_CALL GetClassGuid(SfGuid* guid) override {
        if (!guid)
            return SF_E_INVALIDARG;
        *guid = classGuid_;
        return SF_S_OK;
    }
    SfResult SF_CALL GetClassKind(int32_t* kind) override {
        if (!kind)
            return SF_E_INVALIDARG;
        *kind = 3;
        return SF_S_OK;
    }
    SfResult SF_CALL GetClassFlags(int32_t* flags) override {
        if (!flags)
            return SF_E_INVALIDARG;
        *flags = 0;
        return SF_S_OK;
    }
    SfResult SF_CALL GetStrings(const int32_t* keys, int32_t count, SfBstr* texts) override {
        if (count > 0 && (!keys || !texts))
            return SF_E_INVALIDARG;
        for (int32_t i = 0; i < count; ++i)
            texts[i] = GetPluginInfoString(keys[i]);
        return SF_S_OK;
    }

protected:
    explicit SfFileClass(const SfGuid& classGuid) : classGuid_(classGuid) {}
    ~SfFileClass() {
        if (host_)
            host_->Release();
    }

    const SfGuid& classGuid_;
    int32_t index_ = -1;
    SfUnknown* host_ = nullptr;
};

} // namespace vegas
