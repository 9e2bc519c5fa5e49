/*
 * Carries calls between the plug-in and the host in both directions. Outgoing calls go through one
 * entry function, stored by SetHostEntry(), with a message number and that message's arguments;
 * the reference classes wrap host objects, count their references and answer with an error when
 * empty. Incoming messages reach the codec and container bases, which take the arguments from the
 * va_list and call the virtual methods. The entry has to be stored before a host object is used,
 * since only logging checks for it.
 */
#include "HostApi.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace resolve {

namespace {
std::atomic<EntryFunction> g_entry{nullptr};
std::atomic<uint32_t> g_version{0};
}

// The version is stored first, so a thread that sees the new entry sees its version as well.
void SetHostEntry(uint32_t version, EntryFunction entry)
{
    g_version = version;
    g_entry = entry;
}

EntryFunction HostEntry() { return g_entry.load(); }

} // namespace resolve

using resolve::HostEntry;
namespace HostMsg = resolve::HostMsg;
namespace PropType = resolve::PropType;

void HostLog(int32_t level, const char* format, ...)
{
    // Holds 4094 characters and the terminating zero; vsnprintf cuts longer text.
    char text[4095];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // After a formatting error the content cannot be relied on, so an empty line is sent.
    if (n < 0)
        text[0] = '\0';
    if (auto entry = HostEntry())
        entry(HostMsg::Log, level, static_cast<const char*>(text));
}

namespace IOPlugin {

// Takes a reference of its own, as for handles that come in with a message. Objects just created
// go through adopt() instead, since this would count them twice.
HostObjectRef::HostObjectRef(HostObject object) : m_object(object)
{
    if (m_object) {
        int32_t count = 0;
        HostEntry()(HostMsg::AddRef, m_object, &count);
    }
}

HostObjectRef& HostObjectRef::operator=(HostObjectRef&& other) noexcept
{
    if (this != &other)
        adopt(std::exchange(other.m_object, nullptr));
    return *this;
}

void HostObjectRef::reset()
{
    if (m_object) {
        int32_t count = 0;
        // The member is null before the host is called, so a second reset() releases nothing.
        HostEntry()(HostMsg::Release, std::exchange(m_object, nullptr), &count);
    }
}

HostObject HostObjectRef::create(const resolve::Uuid& kind, const char* refusedText)
{
    HostObject object = nullptr;
    // The text goes through %s so that a percent sign in it is not read as a format. A refusal is
    // only logged here; callers test the reference they get.
    if (HostEntry()(HostMsg::Create, kind.bytes, &object) != resolve::kHostOk)
        HostLog(0, "%s", refusedText);
    return object;
}

HostPropertyCollectionRef HostPropertyCollectionRef::Create()
{
    HostPropertyCollectionRef ref;
    ref.adopt(create(resolve::kPropertyCollectionKind, "Plugin Failed to create a property bag"));
    return ref;
}

// count is in elements of the type: 16 for a UUID as UInt8, 1 for a single number, the characters
// for text.
int32_t HostPropertyCollectionRef::set(const char* key, int32_t type, const void* value, int32_t count) const
{
    if (!m_object)
        return resolve::Result::Failed;
    return HostEntry()(HostMsg::SetProperty, m_object, key, type, value, count);
}

int32_t HostPropertyCollectionRef::setText(const char* key, const char* text, int32_t count) const
{
    return set(key, PropType::Text, text, count);
}

int32_t HostPropertyCollectionRef::setUInt32(const char* key, uint32_t value) const
{
    return set(key, PropType::UInt32, &value, 1);
}

int32_t HostPropertyCollectionRef::setInt64(const char* key, int64_t value) const
{
    return set(key, PropType::Int64, &value, 1);
}

int32_t HostPropertyCollectionRef::setUInt8(const char* key, uint8_t value) const
{
    return set(key, PropType::UInt8, &value, 1);
}

int32_t HostPropertyCollectionRef::get(const char* key, int32_t& type, const void*& value, int32_t& count) const
{
    type = 0;
    value = nullptr;
    count = 0;
    if (!m_object)
        return resolve::Result::Failed;
    return HostEntry()(HostMsg::GetProperty, m_object, key, &type, &value, &count);
}

namespace {
// The property's value when the get succeeds with this type (or the other
// one, when given) and count.
const void* Typed(const HostPropertyCollectionRef& c, const char* key, int32_t wantType, int32_t wantCount,
                  int32_t otherType = -1)
{
    int32_t type, count;
    const void* value;
    if (c.get(key, type, value, count) != resolve::kHostOk || (type != wantType && type != otherType) ||
        count != wantCount || !value)
        return nullptr;
    return value;
}

// Nearest n/1 or n*1000/1001 within a thousandth of a frame, else n/1000.
bool RateFromDouble(double fps, int32_t& numerator, int32_t& denominator)
{
    // Written as a negation so that NaN fails too. The limit keeps the largest numerator, about
    // 1.001e9, within int32_t.
    if (!(fps > 0) || fps > 1e6)
        return false;
    const double whole = std::round(fps);
    const double ntsc = std::round(fps * 1.001);
    // 25.0 gives 25/1. The test for 1 keeps a rate near 0 from becoming 0/1.
    if (whole >= 1 && std::fabs(fps - whole) < 1e-3) {
        numerator = int32_t(whole);
        denominator = 1;
    } else if (ntsc >= 1 && std::fabs(fps - ntsc * 1000.0 / 1001.0) < 1e-3) {
        // For 23.976 the product with 1.001 rounds to 24, and 24000/1001 = 23.97602 is near
        // enough, so that pair is the result.
        numerator = int32_t(ntsc * 1000);
        denominator = 1001;
    } else {
        // 12.5 fits neither form and gives 12500/1000. Rates below 0.0005 round to 0 and are
        // refused.
        const double scaled = std::round(fps * 1000);
        if (scaled < 1)
            return false;
        numerator = int32_t(scaled);
        denominator = 1000;
    }
    return true;
}
}

bool HostPropertyCollectionRef::getInt32s(const char* key, int32_t* values, int32_t count) const
{
    // Signed and unsigned have the same width, so either is taken and the bits are copied. On
    // failure values stays untouched, and callers rely on this for their defaults.
    const void* v = Typed(*this, key, PropType::Int32, count, PropType::UInt32);
    if (v)
        std::memcpy(values, v, sizeof(int32_t) * size_t(count));
    return v != nullptr;
}

bool HostPropertyCollectionRef::getFrameRate(const char* key, int32_t& numerator, int32_t& denominator) const
{
    int32_t rate[2];
    // A numerator and denominator pair is passed on as it is, and addTrack() checks its range; a
    // single double is converted.
    if (getInt32s(key, rate, 2)) {
        numerator = rate[0];
        denominator = rate[1];
        return true;
    }
    const void* v = Typed(*this, key, PropType::Double, 1);
    double fps = 0;
    if (!v)
        return false;
    std::memcpy(&fps, v, sizeof fps);
    return RateFromDouble(fps, numerator, denominator);
}

bool HostPropertyCollectionRef::getUInt32(const char* key, uint32_t& value) const
{
    const void* v = Typed(*this, key, PropType::UInt32, 1, PropType::Int32);
    if (v)
        std::memcpy(&value, v, sizeof value);
    return v != nullptr;
}

bool HostPropertyCollectionRef::getInt64(const char* key, int64_t& value) const
{
    const void* v = Typed(*this, key, PropType::Int64, 1);
    if (v)
        std::memcpy(&value, v, sizeof value);
    return v != nullptr;
}

bool HostPropertyCollectionRef::getUInt8(const char* key, uint8_t& value) const
{
    const void* v = Typed(*this, key, PropType::UInt8, 1);
    if (v)
        std::memcpy(&value, v, sizeof value);
    return v != nullptr;
}

bool HostPropertyCollectionRef::getText(const char* key, std::string& text) const
{
    int32_t type, count;
    const void* value;
    // A text property with no characters succeeds with an empty string; a missing or differently
    // typed one returns false and leaves text alone.
    if (get(key, type, value, count) != resolve::kHostOk || type != PropType::Text)
        return false;
    const auto* bytes = static_cast<const char*>(value);
    text.assign(bytes && count > 0 ? bytes : "", bytes && count > 0 ? size_t(count) : 0);
    // a terminating zero that the count includes is not part of the text
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return true;
}

// Accepts any type and copies nothing: value is the pointer the host gave. Null with count 0 is a
// valid empty value.
bool HostPropertyCollectionRef::getBytes(const char* key, const void*& value, int32_t& count) const
{
    int32_t type;
    if (get(key, type, value, count) != resolve::kHostOk || count < 0 || (!value && count > 0)) {
        value = nullptr;
        count = 0;
        return false;
    }
    return true;
}

int32_t HostListRef::append(const HostObjectRef& item) const
{
    if (!m_object || !item)
        return resolve::Result::Failed;
    return HostEntry()(HostMsg::ListAppend, m_object, item.handle()) == resolve::kHostOk ? 0 : resolve::Result::Failed;
}

HostBufferRef HostBufferRef::Create()
{
    HostBufferRef ref;
    ref.adopt(create(resolve::kBufferKind, "Plugin Failed to create a buffer"));
    return ref;
}

int32_t HostBufferRef::resize(size_t size) const
{
    if (!m_object)
        return resolve::Result::Failed;
    return HostEntry()(HostMsg::BufferResize, m_object, size);
}

int32_t HostBufferRef::lock(void*& data, size_t& size) const
{
    data = nullptr;
    size = 0;
    if (!m_object)
        return resolve::Result::Failed;
    uint8_t* bytes = nullptr;
    int32_t r = HostEntry()(HostMsg::BufferLock, m_object, &bytes, &size);
    // A failed lock shows as null and 0 whatever the host wrote, and callers do not unlock after
    // it.
    if (r != resolve::kHostOk) {
        bytes = nullptr;
        size = 0;
    }
    data = bytes;
    return r;
}

int32_t HostBufferRef::unlock() const
{
    if (!m_object)
        return resolve::Result::Failed;
    return HostEntry()(HostMsg::BufferUnlock, m_object);
}

int32_t HostCodecCallbackRef::send(const HostBufferRef& packet) const
{
    if (!m_object)
        return resolve::Result::NoCallback;
    return HostEntry()(HostMsg::SendPacket, m_object, packet.handle());
}

int32_t IPluginObjRef::addRef()
{
    // Relaxed is enough, because a new reference is taken through one that already keeps the
    // object alive.
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t IPluginObjRef::release()
{
    // Each release publishes its thread's writes, and the last one sees them before the delete.
    // The count is kept in a local because the member is gone by then.
    int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int32_t IPluginCodecRef::handleMessage(uint32_t message, va_list* args)
{
    namespace M = resolve::PluginMsg;
    switch (message) {
    case M::CodecInit: {
        HostPropertyCollectionRef properties(va_arg(*args, HostObject));
        return init(properties);
    }
    case M::CodecFlush:
        return 0;
    case M::CodecOpen: {
        HostBufferRef job(va_arg(*args, HostObject));
        return open(job);
    }
    case M::CodecSetCallback: {
        HostObject callback = va_arg(*args, HostObject);
        // The first callback is kept and later ones are ignored.
        if (!m_callback)
            m_callback = HostCodecCallbackRef(callback);
        return 0;
    }
    case M::CodecEncode: {
        HostBufferRef frame(va_arg(*args, HostObject));
        return encode(frame);
    }
    // The time stamp is not used but has to be taken from the list to reach the pointer behind it.
    case M::CodecAcceptFramePts: {
        (void)va_arg(*args, int64_t);
        if (auto* out = va_arg(*args, uint8_t*))
            *out = 1; // every frame, in the one pass
        return 0;
    }
    case M::CodecNeedNextPass:
        if (auto* out = va_arg(*args, uint8_t*))
            *out = 0;
        return 0;
    default:
        return resolve::Result::Unsupported;
    }
}

int32_t IPluginContainerRef::handleMessage(uint32_t message, va_list* args)
{
    namespace M = resolve::PluginMsg;
    switch (message) {
    case M::ContainerInit:
    case M::ContainerOpen: {
        HostObject object = va_arg(*args, HostObject);
        if (!object)
            return resolve::Result::MissingArgument;
        HostPropertyCollectionRef properties(object);
        return message == M::ContainerInit ? init(properties) : openOutput(properties);
    }
    case M::ContainerAddTrack: {
        HostObject track = va_arg(*args, HostObject);
        HostObject codec = va_arg(*args, HostObject);
        void** out = va_arg(*args, void**);
        // Cleared before a check can fail, so the host finds no stale pointer after an error.
        if (out)
            *out = nullptr;
        if (!track)
            return resolve::Result::MissingArgument;
        // A null codec is allowed; reading from its empty reference fails and the defaults stay.
        HostPropertyCollectionRef trackProperties(track), codecProperties(codec);
        IPluginObjRef* writer = nullptr;
        int32_t r = addTrack(trackProperties, codecProperties, writer);
        if (r == 0) {
            // addTrack() returned with a reference meant for the host; with nowhere to put it, it
            // is given back at once.
            if (out)
                *out = writer;
            else
                writer->release();
        }
        return r;
    }
    case M::ContainerFinalize:
        return finalize();
    default:
        return resolve::Result::Unsupported;
    }
}

} // namespace IOPlugin
