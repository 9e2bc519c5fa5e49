// The plug-in as the host sees it: loaded through pluginInit, registered,
// and driven by messages from a fake host that records every property call.
#include "TestSupport.h"

#include "zephlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

using namespace fakehost;
namespace M = resolve::PluginMsg;

namespace {

// Drives the plug-in's dispatcher and checks status codes, property writes, log text, packets and
// the AVI files read back. PluginTest loads and registers the plug-in; EncoderTest adds an opened
// encoder with a callback, ContainerTest an initialised container, and RenderTest builds on the
// latter to put coded frames and sound into one file. The fake host's records and fault switches
// are shared within a test, so they are cleared or reset around the step under test. Order
// matters: callback and open come before encoding, tracks before the container's open, and
// finalize before the file is read.
void* P(Object* o) { return o; }

// The environment variable is read at run time and wins over the path compiled in under the same
// name, so a built test can write elsewhere. Returning a std::string copies the text out of the
// environment.
std::string AviDir()
{
    const char* d = std::getenv("ZL_RESOLVE_AVI_DIR");
    return d ? d : ZL_RESOLVE_AVI_DIR;
}

// Takes the bytes exactly as recorded. No terminator is expected, so a zero sent along with the
// text would stay in the string and fail a comparison.
std::string Text(const Property& p) { return std::string(p.bytes.begin(), p.bytes.end()); }

// A loaded plug-in with its registration.
class PluginTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves this function but not the set-up of a derived fixture, which is why
    // those test HasFatalFailure() after calling it.
    void SetUp() override
    {
        ASSERT_TRUE(host.load(ZL_RESOLVE_PLUGIN, 1)) << "cannot load " << ZL_RESOLVE_PLUGIN;
        reg = Register(host);
        ASSERT_EQ(reg.codecsResult, 0);
        ASSERT_EQ(reg.containerResult, 0);
        // Registration has already recorded property calls. Dropping them lets tests index
        // host.calls from 0 and expect exact counts.
        host.calls.clear();
    }
    // The balance is checked after a clean run only: an ASSERT that returned early leaves objects
    // unreleased, and those would be reported as leaks on top of the real failure.
    void TearDown() override
    {
        if (!HasFailure()) {
            EXPECT_EQ(host.unbalanced(), std::vector<std::string>{});
        }
    }

    // Returns a reference, so the fallback is a static that outlives the call. A name that was not
    // registered records a failure and yields a zero-filled id; the caller goes on without
    // touching a null pointer.
    const resolve::Uuid& codec(const std::string& name)
    {
        const Registered* r = reg.byName(name);
        EXPECT_NE(r, nullptr) << name;
        static resolve::Uuid none{};
        return r ? r->id : none;
    }
    // The caller owns one reference and must hand it back through release(). If creation is
    // refused, the result is the null set here.
    void* create(const resolve::Uuid& id)
    {
        void* object = nullptr;
        EXPECT_EQ(Send(host, M::CreateObject, id.bytes, &object), 0);
        return object;
    }
    // Gives back one reference. The remaining count goes into a local and is not checked, so the
    // helper also serves where other references are still held.
    void release(void* object)
    {
        int32_t count = 99;
        EXPECT_EQ(Send(host, M::Release, object, &count), 0);
    }
    // A job for an encoder: an empty buffer that carries the properties.
    Object* job(uint32_t width, uint32_t height, uint8_t dataRange = 1, uint8_t fieldOrder = 1)
    {
        // The test owns the job and releases it itself. After CodecOpen the same object also
        // carries the stream header, as "magicCookie".
        Object* j = host.make(Kind::Buffer);
        host.setUInt32(j, "width", {width});
        host.setUInt32(j, "height", {height});
        host.setUInt8(j, "dataRange", {dataRange});
        host.setUInt8(j, "fieldOrder", {fieldOrder});
        host.setUInt32(j, "frameRate", {30, 1});
        return j;
    }
    // The byte count comes from the vector and is independent of width and height, which lets
    // tests hand over an empty buffer or one that is a byte short. The caller releases the buffer.
    Object* frameBuffer(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, int64_t pts)
    {
        Object* b = host.make(Kind::Buffer);
        host.fill(b, bytes.data(), bytes.size());
        host.setUInt32(b, "width", {uint32_t(width)});
        host.setUInt32(b, "height", {uint32_t(height)});
        host.setInt64(b, "pts", pts);
        return b;
    }
    std::vector<std::string> logsSince(size_t from) const
    {
        return std::vector<std::string>(host.logs.begin() + long(from), host.logs.end());
    }

    // Declared before reg: members are destroyed in reverse order, so the registration, which
    // points to host objects, goes first.
    Host host;
    Registration reg;
};

} // namespace

// ---------------------------------------------------------------- entry

TEST(Entry, PluginInitChecksTheHostVersion)
{
    Host host;
    int32_t r = 0;
    // Version 0 is below the interface version. The call must fail with -2, yet still report the
    // plug-in's own version while leaving the dispatcher null.
    EXPECT_FALSE(host.load(ZL_RESOLVE_PLUGIN, 0, &r));
    EXPECT_EQ(r, -2);
    resolve::PluginInfo info = host.info();
    // The fields are copied to locals first. PluginInfo is packed to one byte, and the EXPECT
    // macros take their arguments by reference, which must not bind to a misaligned field.
    uint32_t version = info.version;
    resolve::EntryFunction dispatch = info.dispatch;
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(dispatch, nullptr);
    // 1 is the exact version and 7 a later one; both must be accepted, so the check is a lower
    // bound and not an equality.
    for (uint32_t hostVersion : {1u, 7u}) {
        EXPECT_TRUE(host.load(ZL_RESOLVE_PLUGIN, hostVersion, &r));
        EXPECT_EQ(r, 0);
        info = host.info();
        version = info.version;
        dispatch = info.dispatch;
        EXPECT_EQ(version, 1u);
        EXPECT_NE(dispatch, nullptr);
    }
    using Init = int32_t (*)(const resolve::HostInfo*, resolve::PluginInfo*);
    // Calls the exported function directly, since load() always supplies a HostInfo and could not
    // show the null case.
    auto init = reinterpret_cast<Init>(host.symbol("pluginInit"));
    EXPECT_EQ(init(nullptr, &info), -3);
}

TEST_F(PluginTest, DispatcherAnswersEveryMessage)
{
    Object* c = host.make(Kind::Collection);
    Object* list = host.make(Kind::List);
    // The remaining 13 bytes are zero. The value stands for an id that was not registered.
    resolve::Uuid unknown{{1, 2, 3}};
    // A non-null marker: a refused create must leave the caller's pointer alone, which a null
    // start value could not show.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(Send(host, M::CreateObject, unknown.bytes, &object), -7);
    EXPECT_EQ(object, reinterpret_cast<void*>(1));
    int32_t count = 0;
    EXPECT_EQ(Send(host, M::AddRef, static_cast<void*>(nullptr), &count), -3);
    EXPECT_EQ(Send(host, M::Release, static_cast<void*>(nullptr), &count), -3);
    void* encoder = create(codec("8-bit RGB"));
    // A null count pointer is refused before any reference is added. The next AddRef proves it by
    // answering 2, one from creation and one of its own; a stray reference would make it 3.
    EXPECT_EQ(Send(host, M::AddRef, encoder, static_cast<int32_t*>(nullptr)), -3);
    EXPECT_EQ(Send(host, M::AddRef, encoder, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Send(host, M::Release, encoder, &count), 0);
    EXPECT_EQ(count, 1);

    // An unknown codec answers -5 here, while creating an object from the same id answers -7.
    EXPECT_EQ(Send(host, M::GetEncoderSettings, unknown.bytes, P(c), P(list)), -5);
    EXPECT_EQ(Send(host, M::GetEncoderSettings, codec("10-bit RGB").bytes, P(c), P(list)), 0);
    EXPECT_EQ(Send(host, M::GetEncoderSettings, codec("10-bit RGB").bytes, static_cast<void*>(nullptr), P(list)), -3);
    EXPECT_TRUE(list->items.empty());

    EXPECT_EQ(Send(host, M::Start), 0);
    EXPECT_EQ(Send(host, M::Stop), 0);
    // 0x10000006 is one past GetInfo, the highest plug-in message of its group, and 5 is one past
    // GetEncoderSettings. Both lie just outside the known ranges.
    EXPECT_EQ(Send(host, 0x10000006u), -7);
    EXPECT_EQ(Send(host, 5u), -7);
    EXPECT_EQ(Send(host, M::GetInfo, static_cast<void*>(nullptr)), -3);
    EXPECT_EQ(Send(host, M::CodecFlush, static_cast<void*>(nullptr)), -3);
    EXPECT_EQ(Send(host, M::ContainerFinalize, static_cast<void*>(nullptr)), -3);
    // Must stay ahead of the CodecInit below, which writes properties to the same collection.
    EXPECT_TRUE(host.calls.empty());

    // the codec answers its own messages and no container's
    // every frame is wanted, at any time stamp, in one pass; each answer is
    // one byte, the bytes around it untouched
    for (int64_t pts : {int64_t(0), int64_t(-1), int64_t(1) << 40}) {
        // The answer goes to the middle byte. A write of 2 or 4 bytes would spill into answer[2]
        // and replace its 0xEE.
        uint8_t answer[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(Send(host, M::CodecAcceptFramePts, encoder, pts, &answer[1]), 0);
        EXPECT_EQ(answer[0], 0xEE);
        EXPECT_EQ(answer[1], 1);
        EXPECT_EQ(answer[2], 0xEE);
    }
    // The same guard as above, here with an answer of 0: one pass is enough.
    uint8_t pass[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Send(host, M::CodecNeedNextPass, encoder, &pass[1]), 0);
    EXPECT_EQ(pass[0], 0xEE);
    EXPECT_EQ(pass[1], 0);
    EXPECT_EQ(pass[2], 0xEE);
    EXPECT_EQ(Send(host, M::CodecInit, encoder, P(c)), 0);
    EXPECT_EQ(Send(host, M::CodecFlush, encoder), 0);
    // Objects share one set of messages, so a message for another kind of object must answer -7
    // instead of being run on the wrong type. The container is asked an encoder's message in turn
    // below.
    EXPECT_EQ(Send(host, M::ContainerFinalize, encoder), -7);
    EXPECT_EQ(Send(host, M::TrackWrite, encoder, P(c)), -7);
    void* container = create(reg.container);
    EXPECT_EQ(Send(host, M::CodecFlush, container), -7);
    release(container);
    release(encoder);
    host.release(c);
    host.release(list);
}

TEST_F(PluginTest, DescribesItself)
{
    Object* c = host.make(Kind::Collection);
    EXPECT_EQ(Send(host, M::GetInfo, P(c)), 0);
    // An ASSERT, because the lines below index two entries.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].key, "uuid");
    EXPECT_EQ(host.calls[0].type, 2u);
    EXPECT_EQ(host.calls[0].count, 16u);
    EXPECT_EQ(host.calls[1].key, "name");
    EXPECT_EQ(host.calls[1].type, 10u);
    // 8 is the number of letters in the name, without a terminating zero.
    EXPECT_EQ(host.calls[1].count, 8u);
    EXPECT_EQ(Text(c->props["name"]), "Zephlane");
    // the plug-in's own identifier is neither a codec's nor the container's
    EXPECT_NE(std::memcmp(c->props["uuid"].bytes.data(), reg.container.bytes, 16), 0);
    for (const auto& r : reg.codecs)
        EXPECT_NE(std::memcmp(c->props["uuid"].bytes.data(), r.id.bytes, 16), 0);
    host.release(c);
}

// The prefix has 47 characters and the path 16 + 5000, 5063 in all. The log must keep the first
// 4094, so 969 of the trailing x are lost and the prefix survives.
TEST_F(PluginTest, LogTextIsCutTo4094Characters)
{
    void* container = create(reg.container);
    Object* out = host.make(Kind::Collection);
    const std::string path = "/no/such/folder/" + std::string(5000, 'x');
    host.setText(out, "path", path);
    EXPECT_EQ(Send(host, M::ContainerOpen, container, P(out)), -1);
    ASSERT_EQ(host.logs.size(), 1u);
    const std::string full = "Zephlane Plugin :: Failed to open output file: " + path;
    EXPECT_EQ(host.logs[0], full.substr(0, 4094));
    // a format sign in the host's text is printed, not read
    host.setText(out, "path", "/no/such/folder/%s%n%d.avi");
    EXPECT_EQ(Send(host, M::ContainerOpen, container, P(out)), -1);
    EXPECT_EQ(host.logs.back(), "Zephlane Plugin :: Failed to open output file: /no/such/folder/%s%n%d.avi");
    // Finalize on a container whose opens all failed has no header to complete and still answers
    // 0.
    EXPECT_EQ(Send(host, M::ContainerFinalize, container), 0);
    release(container);
    host.release(out);
}

// ---------------------------------------------------------------- registration

namespace {

// One row of the registration table as the host must see it. bitDepth is the width of a stored
// sample and not the coded precision: the 10-, 12- and 14-bit codecs all say 16, and the same
// number is expected again for "sampleBits".
struct ExpectedCodec {
    const char* name;
    const char* fourCC;
    int32_t colorModel;
    // The length is checked as the property's count: the RGB codecs list one range, the YUV and
    // Y-only codecs two.
    std::vector<uint8_t> dataRanges;
    uint8_t h, v;
    int32_t bitDepth;
};

// The order is part of the check. Row n is compared with the n-th list entry and with its block of
// 15 property calls, so a codec inserted in the middle must go to the same place here.
const std::vector<ExpectedCodec> kCodecs = {
    {"8-bit RGB", "Z8RG", 1, {1}, 1, 1, 8},          {"8-bit RGBA", "Z8RA", 3, {1}, 1, 1, 8},
    {"8-bit YUV 444", "Z8Y4", 7, {0, 1}, 1, 1, 8},   {"8-bit YUV 422", "Z8Y2", 8, {0, 1}, 2, 1, 8},
    {"8-bit YUV 420", "Z8Y0", 7, {0, 1}, 2, 2, 8},   {"8-bit Y Only", "Z8G0", 7, {0, 1}, 2, 2, 8},
    {"10-bit RGB", "Z0RG", 1, {1}, 1, 1, 16},        {"10-bit RGBA", "Z0RA", 3, {1}, 1, 1, 16},
    {"10-bit YUV 444", "Z0Y4", 7, {0, 1}, 1, 1, 16}, {"10-bit YUV 422", "Z0Y2", 7, {0, 1}, 2, 1, 16},
    {"10-bit YUV 420", "Z0Y0", 7, {0, 1}, 2, 1, 16}, {"10-bit Y Only", "Z0G0", 7, {0, 1}, 2, 1, 16},
    {"12-bit RGB", "Z2RG", 1, {1}, 1, 1, 16},        {"12-bit RGBA", "Z2RA", 3, {1}, 1, 1, 16},
    {"14-bit RGB", "Z4RG", 1, {1}, 1, 1, 16},        {"14-bit RGBA", "Z4RA", 3, {1}, 1, 1, 16},
};

// Copies the value in the machine's own byte order, as a property stores it: 3 becomes 03 00 00 00
// on a little-endian machine.
std::vector<uint8_t> I32(int32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Same text form as the "codecContainers" property: 16 bytes give 32 lowercase digits, without
// dashes.
std::string Hex(const uint8_t* b, size_t n)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += {d[b[i] >> 4], d[b[i] & 15]};
    return s;
}

// What a recorded property call should contain. The object and the set flag are checked apart, as
// they are the same for a whole block of calls.
struct Call {
    std::string key;
    uint32_t type;
    uint32_t count;
    std::vector<uint8_t> value;
};

} // namespace

TEST(Registration, SixteenCodecsWithTheirPropertiesInOrder)
{
    Host host;
    ASSERT_TRUE(host.load(ZL_RESOLVE_PLUGIN, 1));
    Object* list = host.make(Kind::List);
    Object* containers = host.make(Kind::List);
    // The container goes first because the codecs name it: their expected "codecContainers" text
    // is built from the id recorded here.
    ASSERT_EQ(Send(host, M::RegisterContainers, P(containers)), 0);
    ASSERT_EQ(containers->items.size(), 1u);
    Object* container = containers->items[0];
    // A copy, since host.calls is cleared before the codecs register.
    const auto containerCalls = host.calls;
    ASSERT_EQ(containerCalls.size(), 4u);
    // The id's own bytes are taken from the record, so that row pins its key, type, count and
    // place but not its value. Media type 3 is audio 1 plus video 2.
    const std::vector<Call> wantContainer = {{"uuid", 2, 16, container->props["uuid"].bytes},
                                             {"name", 10, 12, Bytes("Zephlane AVI")},
                                             {"mediaType", 6, 1, I32(3)},
                                             {"contExt", 10, 3, Bytes("avi")}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(containerCalls[i].set && containerCalls[i].object == container);
        EXPECT_EQ(containerCalls[i].key, wantContainer[i].key);
        EXPECT_EQ(containerCalls[i].type, wantContainer[i].type);
        EXPECT_EQ(containerCalls[i].count, wantContainer[i].count);
        EXPECT_EQ(containerCalls[i].value, wantContainer[i].value) << wantContainer[i].key;
    }
    // one entry, without a zero after it
    const std::string containerText = Hex(container->props["uuid"].bytes.data(), 16);

    host.calls.clear();
    ASSERT_EQ(Send(host, M::RegisterCodecs, P(list)), 0);
    ASSERT_EQ(list->items.size(), kCodecs.size());
    // 16 codecs with 15 properties each give 240 calls; the indexing below depends on this exact
    // number.
    ASSERT_EQ(host.calls.size(), 15 * kCodecs.size());
    std::vector<std::vector<uint8_t>> ids;
    for (size_t row = 0; row < kCodecs.size(); ++row) {
        const ExpectedCodec& e = kCodecs[row];
        Object* c = list->items[row];
        ids.push_back(c->props["uuid"].bytes);
        const char* f = e.fourCC;
        // The first character goes to the top byte: "Z8RG" becomes 0x5A385247. The casts through
        // uint8_t keep a character above 127 from spreading its sign, and shifting as unsigned
        // avoids signed overflow.
        int32_t fourCC = int32_t(uint32_t(uint8_t(f[0])) << 24 | uint32_t(uint8_t(f[1])) << 16 |
                                 uint32_t(uint8_t(f[2])) << 8 | uint32_t(uint8_t(f[3])));
        // In call order. "fieldOrder" 7 is 1 + 2 + 4, that is progressive, top and bottom field
        // first together.
        const std::vector<Call> want = {
            {"uuid", 2, 16, ids.back()},
            {"group", 10, 8, Bytes("Zephlane")},
            {"name", 10, uint32_t(std::strlen(e.name)), Bytes(e.name)},
            {"4cc", 6, 1, I32(fourCC)},
            {"mediaType", 6, 1, I32(2)},
            {"codecDirection", 6, 1, I32(2)},
            {"colorModel", 6, 1, I32(e.colorModel)},
            {"dataRange", 2, uint32_t(e.dataRanges.size()), e.dataRanges},
            {"hSubsampling", 2, 1, {e.h}},
            {"vSubsampling", 2, 1, {e.v}},
            {"bitDepth", 6, 1, I32(e.bitDepth)},
            {"sampleBits", 6, 1, I32(e.bitDepth)},
            {"fieldOrder", 2, 1, {7}},
            {"codecContainers", 10, 32, Bytes(containerText)},
            {"isThreadSafe", 2, 1, {1}},
        };
        for (size_t i = 0; i < want.size(); ++i) {
            // Calls lie in blocks of 15: row 2 and i 3 give call 33, the "4cc" of "8-bit YUV 444".
            const PropertyCall& got = host.calls[row * 15 + i];
            SCOPED_TRACE(std::string(e.name) + " " + want[i].key);
            EXPECT_TRUE(got.set);
            EXPECT_EQ(got.object, c);
            EXPECT_EQ(got.key, want[i].key);
            EXPECT_EQ(got.type, want[i].type);
            EXPECT_EQ(got.count, want[i].count);
            EXPECT_EQ(got.value, want[i].value);
        }
    }
    // Codecs are created by id, so two equal ids would make one of them unreachable. A set drops
    // duplicates, and the sizes then differ.
    std::set<std::string> distinct;
    for (const auto& id : ids)
        distinct.insert(Hex(id.data(), id.size()));
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_TRUE(host.logs.empty());
    host.release(list);
    host.release(containers);
    // Checked by hand, because a plain TEST has no fixture TearDown to do it.
    EXPECT_EQ(host.unbalanced(), std::vector<std::string>{});
}

// Registration stops at its first failure, hands back that failure's code and leaves no object
// behind.
TEST(Registration, HostFailuresEndIt)
{
    struct Case {
        const char* name;
        bool refuseCreate, refuseAppend, nullList;
        int32_t want;
        // Property calls expected from RegisterCodecs. 15 means one codec was fully described
        // before its append failed and no second one was begun; 0 means that not even a collection
        // existed.
        size_t sets;
        std::vector<std::string> logs;
    };
    const std::vector<Case> cases = {
        {"no collection", true, false, false, -4, 0, {"Plugin Failed to create a property bag"}},
        {"append refused", false, true, false, -1, 15, {}},
        {"no list", false, false, true, -1, 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t message : {M::RegisterCodecs, M::RegisterContainers}) {
            // A new host and a new load for each message, so records and refusals of one run
            // cannot reach the next.
            Host host;
            ASSERT_TRUE(host.load(ZL_RESOLVE_PLUGIN, 1));
            Object* list = host.make(Kind::List);
            host.refuseCreateCollection = c.refuseCreate;
            host.refuseAppend = c.refuseAppend;
            EXPECT_EQ(Send(host, message, c.nullList ? nullptr : P(list)), c.want);
            // The container has 4 properties where a codec has 15, so the expected number is
            // translated for that message. It stays 0 when no collection was made.
            EXPECT_EQ(host.calls.size(), message == M::RegisterCodecs ? c.sets : c.sets ? 4 : 0);
            EXPECT_EQ(host.logs, c.logs);
            EXPECT_TRUE(list->items.empty());
            host.release(list);
            EXPECT_EQ(host.unbalanced(), std::vector<std::string>{});
        }
    }
}

// ---------------------------------------------------------------- encoder

namespace {

class EncoderTest : public PluginTest {
protected:
    // Both are even, as the codecs with subsampled colour need. One size serves the job, the
    // frames and the decoder.
    static constexpr int W = 64, H = 48;
    void SetUp() override
    {
        PluginTest::SetUp();
        // Without this return the code below would send messages to a plug-in that did not load.
        if (HasFatalFailure())
            return;
        encoder = create(codec("8-bit RGB"));
        callback = host.make(Kind::Callback);
        // The callback is set before the job is opened. A frame encoded without one ends in -8.
        ASSERT_EQ(Send(host, M::CodecSetCallback, encoder, P(callback)), 0);
        jobObject = job(W, H);
        ASSERT_EQ(Send(host, M::CodecOpen, encoder, P(jobObject)), 0);
        rgb = LoadFrames(W, H, 1).frames[0];
        host.logs.clear();
    }
    // The encoder goes before the objects it was given, and the base class comes last because it
    // counts what is still referenced.
    void TearDown() override
    {
        release(encoder);
        host.release(callback);
        host.release(jobObject);
        PluginTest::TearDown();
    }
    // The answer is the plug-in's own failure code, or what the host returned for the packet; the
    // failure test uses 5 for the latter.
    int32_t encode(Object* frame) { return Send(host, M::CodecEncode, encoder, P(frame)); }

    void* encoder = nullptr;
    Object* callback = nullptr;
    Object* jobObject = nullptr;
    std::vector<uint8_t> rgb;
};

// Decodes one packet into the host layout through the core's C interface.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& header, const std::vector<uint8_t>& frame, int32_t width,
                            int32_t height, int32_t format, size_t size)
{
    // The plug-in is not involved here: the packet and the stream header alone must be enough to
    // restore the frame.
    int32_t h = 0;
    std::vector<uint8_t> out(size);
    EXPECT_EQ(zephlane_library_init(), 0);
    EXPECT_EQ(zephlane_open(&h), 0);
    // Describes the wanted output layout. The coded format is not passed; the decoder takes it
    // from the header.
    ZephlaneFrameType type{width, height, format};
    EXPECT_EQ(zephlane_decompress_begin(h, header.data(), int32_t(header.size()), &type, nullptr), 0);
    ZephlanePlanes planes{};
    // The planes point into out, so out must not be resized until decompression is done. The core
    // gets no length for it either: the caller's size must cover the whole layout.
    EXPECT_EQ(zephlane_init_planes_common(h, &type, &planes, out.data()), 0);
    EXPECT_EQ(zephlane_decompress(h, frame.data(), int32_t(frame.size()), &planes), 0);
    zephlane_close(h);
    zephlane_library_close();
    return out;
}

} // namespace

TEST_F(EncoderTest, FrameReachesTheHostAsAKeyFramePacket)
{
    // CodecOpen left this on the job in SetUp. The reference stays valid because the test does not
    // touch the job's properties again.
    const auto& cookie = jobObject->props["magicCookie"];
    EXPECT_EQ(cookie.type, 2);
    ASSERT_EQ(cookie.count, 32);
    EXPECT_EQ(std::string(cookie.bytes.begin(), cookie.bytes.begin() + 4), "ZPLN");

    // whether or not the host's resize keeps a buffer's bytes
    for (bool keeps : {false, true})
    for (int64_t pts : {int64_t(0), int64_t(1), int64_t(1234567890123)}) {
        SCOPED_TRACE(keeps ? "resize keeps the bytes" : "resize drops the bytes");
        // Off, a packet written before its last resize would arrive spoiled; on, the same mistake
        // would go unnoticed. Both settings must give a frame that decodes.
        host.resizeKeepsBytes = keeps;
        Object* f = frameBuffer(rgb, W, H, pts);
        EXPECT_EQ(encode(f), 0);
        host.release(f);
        ASSERT_FALSE(host.packets.empty());
        const Packet& p = host.packets.back();
        EXPECT_EQ(p.pts, pts);
        // Each packet is a key frame, so nothing is reordered and decode time equals presentation
        // time. The third stamp needs more than 32 bits and shows a truncated one.
        EXPECT_EQ(p.dts, pts);
        EXPECT_EQ(p.isKeyFrame, 1);
        // Loose bounds: more than the 32 bytes a stream header takes, and at most slightly above
        // the raw size. The exact proof is the comparison after decoding.
        EXPECT_GT(p.data.size(), 32u);
        EXPECT_LT(p.data.size(), rgb.size() + 4096);
        EXPECT_EQ(Decode(cookie.bytes, p.data, W, H, 22, rgb.size()), rgb);
    }
    EXPECT_TRUE(host.logs.empty());
}

TEST_F(EncoderTest, EveryFailedFrameAnswersItsCodeAndLogsItsText)
{
    // The frame and the fault are functions, so they run one case at a time and not while the
    // table is built.
    struct Case {
        const char* name;
        std::function<Object*()> frame;
        std::function<void()> fault;
        int32_t want;
        std::vector<std::string> logs;
    };
    const std::string pre = "Zephlane Plugin :: ";
    // Faults hit a chosen call: refuseLockAfter 0 refuses the first lock, the input's, while 1
    // lets that pass and refuses the output's. A missing frame answers 1, which asks for more data
    // and is no error, so nothing is logged. A packet refused by the host passes its code through,
    // also without a log line.
    const std::vector<Case> cases = {
        {"no host buffer", [] { return nullptr; }, [] {}, 1, {}},
        {"empty buffer", [&] { return frameBuffer({}, W, H, 0); }, [] {}, -7, {pre + "No data to encode"}},
        {"no width",
         [&] {
             Object* f = frameBuffer(rgb, W, H, 0);
             f->props.erase("width");
             return f;
         },
         [] {}, -6, {pre + "Width/Height not set when encoding the frame"}},
        {"height of another type",
         [&] {
             Object* f = frameBuffer(rgb, W, H, 0);
             // The number is right but its type is 64-bit, so it counts as not set.
             host.setInt64(f, "height", H);
             return f;
         },
         [] {}, -6, {pre + "Width/Height not set when encoding the frame"}},
        {"no pts",
         [&] {
             Object* f = frameBuffer(rgb, W, H, 0);
             f->props.erase("pts");
             return f;
         },
         [] {}, -6, {pre + "PTS not set when encoding the frame"}},
        {"input lock refused", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.refuseLockAfter = 0; }, -1,
         {pre + "Failed to lock the input buffer"}},
        {"no output buffer", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.refuseCreateBuffer = true; }, -4,
         {"Plugin Failed to create a buffer", pre + "Failed to allocate the output buffer"}},
        {"output allocation refused", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.refuseResize = true; },
         -4, {pre + "Failed to allocate the output buffer"}},
        {"output lock refused", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.refuseLockAfter = 1; }, -4,
         {pre + "Failed to lock the output buffer"}},
        {"output lock short", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.shortLock = 1; }, -4,
         {pre + "Output buffer smaller than the compressed frame size"}},
        {"input too short",
         [&] { return frameBuffer(std::vector<uint8_t>(rgb.begin(), rgb.end() - 1), W, H, 0); }, [] {}, -1,
         {pre + "compress failed: rawSizeExpected(" + std::to_string(rgb.size()) + ") > inBufSize(" +
          std::to_string(rgb.size() - 1) + ")"}},
        {"host refuses the packet", [&] { return frameBuffer(rgb, W, H, 0); }, [&] { host.sendResult = 5; }, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* f = c.frame();
        // Armed after the frame is built, so that preparing the frame cannot use up the refusal.
        c.fault();
        host.logs.clear();
        EXPECT_EQ(encode(f), c.want);
        EXPECT_EQ(host.logs, c.logs);
        // Holds on the failing paths too: an early return that skipped its unlock would leave the
        // two counts apart.
        EXPECT_EQ(host.locks, host.unlocks);
        // Reset here because the frame that follows must pass on the same encoder.
        host.refuseCreateBuffer = host.refuseResize = false;
        host.refuseLockAfter = -1;
        host.shortLock = 0;
        host.sendResult = 0;
        if (f)
            host.release(f);
        // Buffers only, as the fixture's encoder is still alive and may hold objects of other
        // kinds. An output buffer left behind by the failed frame would show up.
        EXPECT_EQ(host.unbalanced(true), std::vector<std::string>{});
        // the encoder goes on with the next frame
        Object* good = frameBuffer(rgb, W, H, 7);
        EXPECT_EQ(encode(good), 0);
        host.release(good);
    }
}

// Compression runs first and the missing callback is met when the packet is due, giving -8. The
// output buffer then has no taker, and the balance check in TearDown shows whether the plug-in let
// it go.
TEST_F(EncoderTest, WithoutCallbackThePacketIsReleased)
{
    void* other = create(codec("8-bit RGB"));
    Object* j = job(W, H);
    ASSERT_EQ(Send(host, M::CodecOpen, other, P(j)), 0);
    Object* f = frameBuffer(rgb, W, H, 0);
    EXPECT_EQ(Send(host, M::CodecEncode, other, P(f)), -8);
    EXPECT_TRUE(host.packets.empty());
    host.release(f);
    host.release(j);
    release(other);
}

TEST_F(EncoderTest, FailedSetUpRefusesEveryFrameQuietly)
{
    struct Case {
        const char* name;
        int32_t width, height;
    };
    // 4:2:2 shares one colour sample between two pixels in a row, so a width of 63 leaves one
    // pixel without a partner. The width also picks the codec two lines further on.
    for (const Case& c : {Case{"width 0", 0, H}, Case{"height 0", W, 0}, Case{"odd width for 4:2:2", 63, H}}) {
        SCOPED_TRACE(c.name);
        void* e = create(codec(c.width == 63 ? "8-bit YUV 422" : "8-bit RGB"));
        Object* j = job(c.width, c.height);
        host.logs.clear();
        EXPECT_EQ(Send(host, M::CodecOpen, e, P(j)), -1);
        ASSERT_EQ(host.logs.size(), 1u);
        // rfind with position 0 tests for a prefix: the core's own number and text after the
        // bracket are not pinned.
        EXPECT_EQ(host.logs[0].rfind("Zephlane Plugin :: compressBegin failed: Zephlane error (", 0), 0u)
            << host.logs[0];
        // A job that failed to open must not carry a stream header, as a container could otherwise
        // write it to a file.
        EXPECT_EQ(j->props.count("magicCookie"), 0u);
        Object* f = frameBuffer(rgb, W, H, 0);
        EXPECT_EQ(Send(host, M::CodecEncode, e, P(f)), -1);
        // Still the one line from open. A long render would otherwise repeat the message for each
        // frame.
        EXPECT_EQ(host.logs.size(), 1u);
        host.release(f);
        host.release(j);
        release(e);
    }
    // a frame before open
    void* e = create(codec("8-bit RGB"));
    Object* f = frameBuffer(rgb, W, H, 0);
    EXPECT_EQ(Send(host, M::CodecEncode, e, P(f)), -1);
    host.release(f);
    release(e);
}

TEST_F(EncoderTest, EncodersRunSideBySide)
{
    // separate encoders share nothing but the table; the host serialises its
    // own calls
    std::vector<void*> encoders;
    std::vector<Object*> jobs;
    for (int i = 0; i < 2; ++i) {
        encoders.push_back(create(codec("8-bit RGB")));
        jobs.push_back(job(W, H));
        ASSERT_EQ(Send(host, M::CodecSetCallback, encoders[i], P(callback)), 0);
        ASSERT_EQ(Send(host, M::CodecOpen, encoders[i], P(jobs[i])), 0);
    }
    std::vector<Object*> frames;
    // The frames are made before the threads start, so that the threads themselves only send
    // messages.
    for (int i = 0; i < 8; ++i)
        frames.push_back(frameBuffer(rgb, W, H, i));
    std::vector<std::thread> threads;
    // Thread t takes frames t, t + 2 and so on: thread 0 has 0, 2, 4, 6 and thread 1 the odd ones.
    // An encoder is thus used by one thread, while both share the host and the dispatcher.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 8; i += 2) {
                EXPECT_EQ(Send(host, M::CodecEncode, encoders[size_t(t)], P(frames[size_t(i)])), 0);
                // Exercises reference counting while the other thread is busy. The pair leaves the
                // count as it was, so the value is not looked at.
                int32_t count;
                Send(host, M::AddRef, encoders[size_t(t)], &count);
                Send(host, M::Release, encoders[size_t(t)], &count);
            }
        });
    // The join must come before host.packets is read, as the threads add to it.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(host.packets.size(), 8u);
    // Packets arrive in no fixed order, but the eight frames have the same pixels. Equal data
    // therefore proves that neither encoder disturbed the other, whatever the order.
    for (size_t i = 1; i < host.packets.size(); ++i)
        EXPECT_EQ(host.packets[i].data, host.packets[0].data);
    for (Object* f : frames)
        host.release(f);
    for (int i = 0; i < 2; ++i) {
        release(encoders[size_t(i)]);
        host.release(jobs[size_t(i)]);
    }
}

// ---------------------------------------------------------------- container

namespace {

class ContainerTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        if (HasFatalFailure())
            return;
        container = create(reg.container);
        init = host.make(Kind::Collection);
        ASSERT_EQ(Send(host, M::ContainerInit, container, P(init)), 0);
        // The output folder may not exist yet, and opening a file in a missing folder fails. An
        // existing folder is accepted.
        std::filesystem::create_directories(AviDir());
    }
    // Tracks first, then their container, then the collections and buffers handed to them. The
    // base class counts references and must run after all of these.
    void TearDown() override
    {
        for (void* t : tracks)
            release(t);
        release(container);
        for (Object* o : owned)
            host.release(o);
        host.release(init);
        PluginTest::TearDown();
    }
    // Keeps the object for TearDown, so tests build records inline without releasing them. The
    // vector holds pointers, so growing it leaves earlier results valid.
    Object* collection()
    {
        owned.push_back(host.make(Kind::Collection));
        return owned.back();
    }
    // The frame rate is one property with two values, numerator then denominator: 30 and 1, or
    // 24000 and 1001.
    Object* videoTrack(uint32_t num = 30, uint32_t den = 1, uint32_t w = 64, uint32_t h = 48)
    {
        Object* t = collection();
        host.setUInt32(t, "mediaType", {2});
        host.setUInt32(t, "frameRate", {num, den});
        host.setUInt32(t, "width", {w});
        host.setUInt32(t, "height", {h});
        return t;
    }
    // negative values come as the host's signed type
    Object* audioTrack(int32_t channels = 2, int32_t layout = 2, uint8_t isFloat = 1, int32_t bits = 32)
    {
        Object* t = collection();
        // Media type 1 marks audio. A frame rate or a picture size is not needed for such a track.
        host.setUInt32(t, "mediaType", {1});
        host.setUInt32(t, "samplingRate", {48000});
        host.setInt32(t, "numChannels", {channels});
        host.setInt32(t, "sampleBits", {bits});
        host.setUInt8(t, "isFloat", {isFloat});
        host.setInt32(t, "audLayout", {layout});
        return t;
    }
    Object* codecProperties(const std::string& fourCC, size_t cookieSize = 32)
    {
        Object* c = collection();
        const char* f = fourCC.c_str();
        // Same packing as at registration, first character on top. It reads four characters, so
        // the name must have at least that many.
        host.setUInt32(c, "4cc", {uint32_t(uint32_t(uint8_t(f[0])) << 24 | uint32_t(uint8_t(f[1])) << 16 |
                                         uint32_t(uint8_t(f[2])) << 8 | uint32_t(uint8_t(f[3])))});
        std::vector<uint8_t> cookie(cookieSize);
        // A pattern that differs from byte to byte: 1, 8, 15 and on to 218 at index 31. A shifted
        // or partly copied cookie shows at once; the header test looks at the first two values.
        for (size_t i = 0; i < cookieSize; ++i)
            cookie[i] = uint8_t(i * 7 + 1);
        host.setUInt8(c, "magicCookie", cookie);
        return c;
    }
    int32_t addTrack(Object* track, Object* codecProps, void** out = nullptr)
    {
        // The marker 1 shows whether the plug-in wrote to the pointer. A refused track must set it
        // to null, unlike CreateObject, which leaves it untouched.
        void* t = reinterpret_cast<void*>(1);
        int32_t r = Send(host, M::ContainerAddTrack, container, P(track), P(codecProps), &t);
        // Accepted tracks are kept for TearDown even after finalize has ended their use, since the
        // test still owns a reference to each.
        if (r == 0)
            tracks.push_back(t);
        else
            EXPECT_EQ(t, nullptr);
        if (out)
            *out = t;
        return r;
    }
    int32_t open(const std::string& path)
    {
        Object* o = collection();
        host.setText(o, "path", path);
        return Send(host, M::ContainerOpen, container, P(o));
    }
    // A negative duration leaves the property off the buffer, which is also the default for video
    // samples.
    Object* sample(const std::vector<uint8_t>& bytes, int64_t duration = -1)
    {
        Object* b = host.make(Kind::Buffer);
        owned.push_back(b);
        host.fill(b, bytes.data(), bytes.size());
        if (duration >= 0)
            host.setInt64(b, "duration", duration);
        return b;
    }
    int32_t write(void* track, Object* buffer) { return Send(host, M::TrackWrite, track, P(buffer)); }
    int32_t finalize() { return Send(host, M::ContainerFinalize, container); }
    std::string file(const std::string& name) { return AviDir() + "/" + name; }

    void* container = nullptr;
    Object* init = nullptr;
    std::vector<Object*> owned;
    std::vector<void*> tracks;
};

} // namespace

TEST_F(ContainerTest, TrackRulesAndMendedChecks)
{
    Object* noType = collection();
    Object* other = collection();
    host.setUInt32(other, "mediaType", {3});
    Object* wrongType = collection();
    // 2 would mean video, but in a 64-bit property it is not accepted as a media type.
    host.setInt64(wrongType, "mediaType", 2);
    EXPECT_EQ(addTrack(noType, nullptr), -3);
    EXPECT_EQ(addTrack(other, nullptr), -3);
    EXPECT_EQ(addTrack(wrongType, nullptr), -3);
    EXPECT_EQ(Send(host, M::ContainerAddTrack, container, static_cast<void*>(nullptr), static_cast<void*>(nullptr),
                   static_cast<void**>(nullptr)),
              -3);
    // a frame rate of 0 would divide by 0
    host.logs.clear();
    // Numerator and denominator are tried one at a time, because either zero breaks a division:
    // frame duration or rate. Each refusal writes one log line.
    EXPECT_EQ(addTrack(videoTrack(0, 1), nullptr), -3);
    EXPECT_EQ(addTrack(videoTrack(30, 0), nullptr), -3);
    EXPECT_EQ(host.logs.size(), 2u);
    EXPECT_EQ(addTrack(videoTrack(), codecProperties("Z8RG")), 0);
    // One video track per file, so the second is refused with -7. Audio has no such limit here:
    // three tracks follow.
    EXPECT_EQ(addTrack(videoTrack(), codecProperties("Z8RG")), -7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(addTrack(audioTrack(), nullptr), 0);
    ASSERT_EQ(open(file("tracks.avi")), 0);
    // the header is written: it could not list a new track
    host.logs.clear();
    // The same kind of track passed three times before the open, so the -7 is due to the order
    // alone.
    EXPECT_EQ(addTrack(audioTrack(), nullptr), -7);
    EXPECT_EQ(host.logs, std::vector<std::string>{"Zephlane Plugin :: Cannot add a track after the output was opened"});
    EXPECT_EQ(finalize(), 0);
    AviFile avi = ReadAvi(file("tracks.avi"));
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(avi.streams.size(), 4u);
    // The stream count in the main header must agree with the lists found: 1 video + 3 audio = 4.
    EXPECT_EQ(Le32(avi.avih, 24), 4u);
}

TEST_F(ContainerTest, VideoHeadersFollowTheTrackAndCodec)
{
    struct Case {
        const char* name;
        int32_t num, den;
        const char* fourCC; // null: no codec properties
        uint16_t bits;
        // Microseconds per frame, rounded down: 1000000 x 1001 / 24000 = 41708.33 gives 41708.
        uint32_t usPerFrame;
    };
    // Bits per pixel follow the FourCC: 24 for 8-bit RGB and 15 for 10-bit 4:2:0, which averages
    // one and a half samples per pixel. An unknown or absent FourCC falls back to 32.
    const std::vector<Case> cases = {
        {"24000/1001 RGB", 24000, 1001, "Z8RG", 24, 41708},
        {"30 fps 10-bit YUV 420", 30, 1, "Z0Y0", 15, 33333},
        {"unknown FourCC", 25, 1, "ABCD", 32, 40000},
        {"no codec", 60000, 1001, nullptr, 32, 16683},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same container is used for each case. A second video track would be refused, so this
        // works because finalize let the previous one go.
        ASSERT_EQ(Send(host, M::ContainerInit, container, P(init)), 0);
        ASSERT_EQ(addTrack(videoTrack(c.num, c.den, 640, 360), c.fourCC ? codecProperties(c.fourCC) : nullptr), 0);
        ASSERT_EQ(open(file("video-headers.avi")), 0);
        EXPECT_EQ(write(tracks.back(), sample({1, 2, 3})), 0);
        EXPECT_EQ(finalize(), 0);
        AviFile avi = ReadAvi(file("video-headers.avi"));
        ASSERT_TRUE(avi.ok) << avi.error;
        ASSERT_EQ(avi.streams.size(), 1u);
        EXPECT_EQ(Le32(avi.avih, 0), c.usPerFrame);
        EXPECT_EQ(Le32(avi.avih, 32), 640u);
        EXPECT_EQ(Le32(avi.avih, 36), 360u);
        const auto& strh = avi.streams[0].strh;
        const auto& strf = avi.streams[0].strf;
        EXPECT_EQ(std::string(strh.begin(), strh.begin() + 4), "vids");
        // AVI stores the rate as rate / scale, so the denominator comes first in the stream header
        // and the numerator after it.
        EXPECT_EQ(Le32(strh, 20), uint32_t(c.den)); // scale
        EXPECT_EQ(Le32(strh, 24), uint32_t(c.num)); // rate
        // The cookie follows the 40-byte bitmap header and is counted in its size field: 72 with a
        // codec, 40 without.
        const uint32_t extra = c.fourCC ? 32 : 0;
        ASSERT_EQ(strf.size(), 40 + extra);
        EXPECT_EQ(Le32(strf, 0), 40 + extra);
        EXPECT_EQ(Le16(strf, 14), c.bits);
        EXPECT_EQ(std::string(strf.begin() + 16, strf.begin() + 20), c.fourCC ? c.fourCC : std::string(4, '\0'));
        // Image size in bytes: 24 x 640 x 360 / 8 = 691200 for the first case.
        EXPECT_EQ(Le32(strf, 20), uint32_t(c.bits) * 640 * 360 / 8);
        if (extra) {
            EXPECT_EQ(strf[40], 1);
            EXPECT_EQ(strf[41], 8);
        }
        ASSERT_EQ(avi.chunks.size(), 1u);
        EXPECT_EQ(avi.chunks[0].id, "00dc");
        // Offset 4 is the flags field of the first index entry, after the four-character chunk id.
        EXPECT_EQ(Le32(avi.idx1, 4), 0x10u); // key frame
    }
}

TEST_F(ContainerTest, OversizedVideoTrackSaturates)
{
    // 56 bits x 65535 x 65535 / 8 does not fit 32 bits; nor 1e6 x den / 1
    ASSERT_EQ(addTrack(videoTrack(1, 0x7FFFFFFF, 65535, 65535), codecProperties("Z4RA")), 0);
    ASSERT_EQ(open(file("saturated.avi")), 0);
    EXPECT_EQ(finalize(), 0);
    AviFile avi = ReadAvi(file("saturated.avi"));
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(Le32(avi.avih, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(avi.streams[0].strf, 20), 0x7FFFFFFFu);
}

TEST_F(ContainerTest, AudioFormatsFollowTheLayout)
{
    struct Case {
        int32_t channels, layout;
        uint8_t isFloat;
        int32_t bits;
        uint16_t tag;     // as written: 0xFFFE for the extensible form
        uint32_t mask;    // extensible form only
        uint16_t subTag;
    };
    // Mono and stereo with a matching layout use the short form, tag 3 for float and 1 for integer
    // samples. Two channels with layout 0 go to the extensible form with an empty mask. The masks
    // have one bit per speaker: 0x3F has six and 0x63F has eight.
    const std::vector<Case> cases = {
        {2, 2, 1, 32, 3, 0, 0},         {2, 0, 0, 16, 0xFFFE, 0, 1}, {6, 3, 1, 32, 0xFFFE, 0x3F, 3},
        {8, 4, 0, 24, 0xFFFE, 0x63F, 1}, {1, 1, 0, 16, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels * 100 + c.layout);
        ASSERT_EQ(Send(host, M::ContainerInit, container, P(init)), 0);
        ASSERT_EQ(addTrack(audioTrack(c.channels, c.layout, c.isFloat, c.bits), nullptr), 0);
        ASSERT_EQ(open(file("audio.avi")), 0);
        // Bytes in one sample frame: 6 channels x 4 bytes = 24, and 8 channels x 3 bytes = 24.
        const uint32_t align = uint32_t(c.channels) * uint32_t(c.bits / 8);
        EXPECT_EQ(write(tracks.back(), sample(std::vector<uint8_t>(align * 100), 100)), 0);
        EXPECT_EQ(write(tracks.back(), sample(std::vector<uint8_t>(align * 50), 50)), 0);
        EXPECT_EQ(finalize(), 0);
        AviFile avi = ReadAvi(file("audio.avi"));
        ASSERT_TRUE(avi.ok) << avi.error;
        const auto& strf = avi.streams[0].strf;
        EXPECT_EQ(Le16(strf, 0), c.tag);
        EXPECT_EQ(Le16(strf, 2), uint16_t(c.channels));
        EXPECT_EQ(Le32(strf, 4), 48000u);
        if (c.tag == 0xFFFE) {
            ASSERT_EQ(strf.size(), 40u);
            // In the extensible form the tag says just "extensible"; the speaker mask stands at
            // offset 20, and the real format opens the sub-format id at 24.
            EXPECT_EQ(Le32(strf, 20), c.mask);
            EXPECT_EQ(Le16(strf, 24), c.subTag);
        } else {
            EXPECT_EQ(strf.size(), 16u);
        }
        // The two writes add up, 100 + 50. The unit is sample frames and neither bytes nor chunks.
        EXPECT_EQ(Le32(avi.streams[0].strh, 32), 150u); // length in sample frames
        EXPECT_EQ(avi.chunks.size(), 2u);
        EXPECT_EQ(Le32(avi.idx1, 4), 0u); // not a key frame
    }
}

TEST_F(ContainerTest, FailuresAreLoggedAndAnswered)
{
    void* video = nullptr;
    ASSERT_EQ(addTrack(videoTrack(), codecProperties("Z8RG"), &video), 0);
    const std::string pre = "Zephlane Plugin :: ";
    // chunks before the output is open
    host.logs.clear();
    // The track exists but the container has no output yet, so the writer refuses the chunk.
    EXPECT_EQ(write(video, sample({1, 2})), -1);
    ASSERT_EQ(host.logs.size(), 1u);
    EXPECT_EQ(host.logs[0], pre + "Failed to write AVI video chunk: AviWriter::writeChunk: header is not written, "
                                  "writeHeader() must be called first");
    // a folder that does not exist
    host.logs.clear();
    const std::string missing = file("no-such-folder/x.avi");
    EXPECT_EQ(open(missing), -1);
    EXPECT_EQ(host.logs, std::vector<std::string>{pre + "Failed to open output file: " + missing});
    // opening twice
    ASSERT_EQ(open(file("first.avi")), 0);
    host.logs.clear();
    EXPECT_EQ(open(file("second.avi")), -1);
    EXPECT_EQ(host.logs, std::vector<std::string>{pre + "Failed to write AVI header: AviWriter::writeHeader: already "
                                                        "called, header is already written"});
    // The file is created before the writer notices that its header is already written. The failed
    // second open therefore leaves a file behind.
    EXPECT_TRUE(std::filesystem::exists(file("second.avi")));
    // a track writer that is not told a buffer, or cannot lock it
    finalize();
    ASSERT_EQ(addTrack(videoTrack(), codecProperties("Z8RG"), &video), 0);
    ASSERT_EQ(open(file("locks.avi")), 0);
    host.logs.clear();
    // No buffer means nothing to write and counts as success, without a chunk in the file.
    EXPECT_EQ(write(video, nullptr), 0);
    // Refuses the next lock and then lets locks pass again: the write of {4, 5} succeeds without a
    // reset.
    host.refuseLockAfter = 0;
    EXPECT_EQ(write(video, sample({1, 2, 3})), -1);
    EXPECT_EQ(host.logs, std::vector<std::string>{pre + "Failed to lock the video buffer"});
    EXPECT_EQ(write(video, sample({4, 5})), 0);
    EXPECT_EQ(Send(host, M::CodecEncode, video, P(init)), -7);
    EXPECT_EQ(finalize(), 0);
    EXPECT_EQ(finalize(), 0); // a fresh writer with no header
    AviFile avi = ReadAvi(file("locks.avi"));
    ASSERT_TRUE(avi.ok) << avi.error;
    // One chunk: neither the missing buffer nor the failed lock left an empty one in the file.
    ASSERT_EQ(avi.chunks.size(), 1u);
    EXPECT_EQ(avi.chunks[0].data, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(host.locks, host.unlocks);
    // the file lost under a written header: finalize fails, and still lets
    // the tracks go
    ASSERT_EQ(addTrack(videoTrack(), codecProperties("Z8RG"), &video), 0);
    ASSERT_EQ(open(file("lost.avi")), 0);
    EXPECT_EQ(write(video, sample({1, 2})), 0);
    // The failed open takes the earlier output away while the header still counts as written.
    // Finalize then has a file to complete and nowhere to write, hence the -1 below.
    EXPECT_EQ(open(missing), -1);
    host.logs.clear();
    EXPECT_EQ(finalize(), -1);
    EXPECT_EQ(host.logs, std::vector<std::string>{pre + "Failed to finalize AVI: AviWriter::finalize: failed to "
                                                        "correctly finalize avi"});
    // Accepted, so the failing finalize did drop its tracks and reset the writer; otherwise this
    // would be a second video track and answer -7.
    EXPECT_EQ(addTrack(videoTrack(), codecProperties("Z8RG")), 0);
    EXPECT_EQ(finalize(), 0);
#ifndef _WIN32
    // a device that takes no byte: the header write fails, and so do chunks
    ASSERT_EQ(addTrack(videoTrack(), codecProperties("Z8RG"), &video), 0);
    host.logs.clear();
    // On Linux this device can be opened but refuses each write with a "no space" error, which
    // separates a failed write from a failed open.
    EXPECT_EQ(open("/dev/full"), -1);
    ASSERT_EQ(host.logs.size(), 1u);
    EXPECT_EQ(host.logs[0].rfind(pre + "Failed to write AVI header: Write error: size: ", 0), 0u) << host.logs[0];
    EXPECT_EQ(write(video, sample({1})), -1);
    // One line from the open and one from the chunk.
    EXPECT_EQ(host.logs.size(), 2u);
    finalize();
#endif
    // a null collection
    EXPECT_EQ(Send(host, M::ContainerOpen, container, static_cast<void*>(nullptr)), -3);
    EXPECT_EQ(Send(host, M::ContainerInit, container, static_cast<void*>(nullptr)), -3);
}

// ---------------------------------------------------------------- render

namespace {

// One parameter set: the codec to create and the host layout that goes in and must come out again
// after decoding.
struct RenderCase {
    const char* file;
    const char* codec;
    int32_t hostFormat;
    size_t bytesPerPixel;
    // Largest difference allowed per 16-bit sample, 0 meaning bit-exact. Going from 16 to 10 bits
    // drops 6 bits, so one coded step is 64.
    uint32_t tolerance; // on 16-bit samples that the format codes at 10 bits
};

// Takes the parameter through WithParamInterface, because ContainerTest already brings
// ::testing::Test; TestWithParam would add a second one.
class RenderTest : public ContainerTest, public ::testing::WithParamInterface<RenderCase> {};

} // namespace

TEST_P(RenderTest, ThirtyFramesAndStereoAudioIntoAnAvi)
{
    const RenderCase& c = GetParam();
    // 1600 sample frames are the sound of one picture: 48000 / 30. Thirty pictures make one
    // second.
    constexpr int W = 640, H = 360, N = 30, kAudioFrames = 1600;
    RgbFrames frames = LoadFrames(W, H, N);
    if (!frames.natural)
        std::fprintf(stderr, "no photographs in ZL_NATURAL_DIR: a synthetic scene\n");

    void* encoder = create(codec(c.codec));
    Object* cb = collection();
    // Made as a collection and then relabelled, so that the owned list releases it at the end. The
    // job below is made the same way.
    cb->kind = Kind::Callback;
    ASSERT_EQ(Send(host, M::CodecSetCallback, encoder, P(cb)), 0);
    Object* j = collection();
    j->kind = Kind::Buffer; // the job's properties come on a buffer
    host.setUInt32(j, "width", {W});
    host.setUInt32(j, "height", {H});
    host.setUInt8(j, "dataRange", {1});
    host.setUInt8(j, "fieldOrder", {1});
    ASSERT_EQ(Send(host, M::CodecOpen, encoder, P(j)), 0);

    // what the host hands the container: the job with the codec's FourCC
    host.setRaw(j, "4cc", resolve::PropType::UInt32, 1, reg.byName(c.codec)->properties->props["4cc"].bytes);
    void* video = nullptr;
    void* audio = nullptr;
    ASSERT_EQ(addTrack(videoTrack(30, 1, W, H), j, &video), 0);
    ASSERT_EQ(addTrack(audioTrack(2, 2, 1, 32), nullptr, &audio), 0);
    const std::string path = file(c.file);
    // Must come before the first frame: packets go straight to the video track, and a chunk before
    // the open is refused.
    ASSERT_EQ(open(path), 0);
    // Runs inside the encode call, while the host still holds the packet, so the container is
    // entered before the encoder has returned. It captures local variables by reference and is
    // removed before they go.
    host.onPacket = [&](Object* packet) { EXPECT_EQ(write(video, packet), 0); };

    std::vector<std::vector<uint8_t>> inputs, sound;
    for (int i = 0; i < N; ++i) {
        inputs.push_back(ToHostLayout(c.hostFormat, frames.frames[size_t(i)], W, H));
        // Guards the table's bytesPerPixel and the layout conversion before the plug-in sees the
        // data.
        ASSERT_EQ(inputs.back().size(), size_t(W) * H * c.bytesPerPixel);
        Object* f = frameBuffer(inputs.back(), W, H, i);
        ASSERT_EQ(Send(host, M::CodecEncode, encoder, P(f)), 0);
        host.release(f);
        // Left and right alternate, 2 x 1600 floats for each picture. Different tones and levels
        // on the two channels would reveal a swap.
        std::vector<float> samples(2 * kAudioFrames);
        for (int s = 0; s < kAudioFrames; ++s) {
            // Counts from the start of the file, so the tones run on across chunk borders: i 1 and
            // s 0 is sample 1600.
            float t = float(i * kAudioFrames + s) / 48000.0f;
            samples[size_t(s) * 2] = 0.5f * std::sin(2 * 3.14159265f * 440 * t);
            samples[size_t(s) * 2 + 1] = 0.25f * std::sin(2 * 3.14159265f * 660 * t);
        }
        // Copies the floats out as bytes, because samples ends with the loop pass and the bytes
        // are compared with the file later.
        sound.emplace_back(reinterpret_cast<uint8_t*>(samples.data()),
                           reinterpret_cast<uint8_t*>(samples.data() + samples.size()));
        ASSERT_EQ(write(audio, sample(sound.back(), kAudioFrames)), 0);
    }
    // Dropped before finalize, so that no later packet could reach a finished track.
    host.onPacket = nullptr;
    ASSERT_EQ(finalize(), 0);
    EXPECT_TRUE(host.logs.empty()) << host.logs[0];

    AviFile avi = ReadAvi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(Le32(avi.avih, 0), 33333u);
    // The frame total stands in two places, the main header and the extended one, and both must be
    // filled in at finalize.
    EXPECT_EQ(Le32(avi.avih, 16), uint32_t(N));
    EXPECT_EQ(Le32(avi.dmlh, 0), uint32_t(N));
    ASSERT_EQ(avi.streams.size(), 2u);
    const auto& strf = avi.streams[0].strf;
    const auto& cookie = j->props["magicCookie"].bytes;
    ASSERT_EQ(strf.size(), 40 + cookie.size());
    EXPECT_TRUE(std::equal(cookie.begin(), cookie.end(), strf.begin() + 40));
    EXPECT_EQ(Le32(avi.streams[0].strh, 32), uint32_t(N));
    EXPECT_EQ(Le16(avi.streams[1].strf, 0), 3); // IEEE float
    // 30 x 1600 = 48000 sample frames, one second.
    EXPECT_EQ(Le32(avi.streams[1].strh, 32), uint32_t(N * kAudioFrames));

    std::vector<const AviChunk*> v, a;
    // Video chunks carry the id 00dc; whatever else is in the file counts as sound, so a stray
    // chunk would break the size check below.
    for (const auto& ch : avi.chunks)
        (ch.id == "00dc" ? v : a).push_back(&ch);
    ASSERT_EQ(v.size(), size_t(N));
    ASSERT_EQ(a.size(), size_t(N));
    ASSERT_EQ(host.packets.size(), size_t(N));
    for (int i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        // File against packet first, then packet against picture: a failure here points to the
        // container, one in the decoded data to the codec.
        EXPECT_EQ(v[size_t(i)]->data, host.packets[size_t(i)].data);
        EXPECT_EQ(a[size_t(i)]->data, sound[size_t(i)]);
        // The cookie is the copy on the job, already shown to equal the one in the file, so the
        // file alone would be enough to decode.
        std::vector<uint8_t> decoded = Decode(cookie, v[size_t(i)]->data, W, H, c.hostFormat, inputs[size_t(i)].size());
        if (c.tolerance == 0) {
            // Compared as a plain bool: on a mismatch nothing dumps two buffers of several hundred
            // thousand bytes.
            EXPECT_TRUE(decoded == inputs[size_t(i)]);
        } else {
            uint32_t worst = 0;
            // Samples are 16 bits, low byte first. The bound k + 1 keeps the pair inside the
            // buffer.
            for (size_t k = 0; k + 1 < decoded.size(); k += 2) {
                int d = int(decoded[k] | decoded[k + 1] << 8) - int(inputs[size_t(i)][k] | inputs[size_t(i)][k + 1] << 8);
                worst = std::max(worst, uint32_t(std::abs(d)));
            }
            EXPECT_LE(worst, c.tolerance);
        }
    }
    // Not part of the container fixture, so the test gives it back itself.
    release(encoder);
}

INSTANTIATE_TEST_SUITE_P(Render, RenderTest,
                         ::testing::Values(RenderCase{"rgb8.avi", "8-bit RGB", 22, 3, 0},
                                           RenderCase{"yuv422.avi", "8-bit YUV 422", 5, 2, 0},
                                           RenderCase{"rgb10.avi", "10-bit RGB", 28, 6, 64},
                                           RenderCase{"rgba8.avi", "8-bit RGBA", 20, 4, 0}),
                         [](const auto& info) {
                             // Cuts the file name at the dot, "rgb8.avi" to "rgb8", as a
                             // parameterised test name may hold just letters, digits and
                             // underscores.
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

TEST_F(EncoderTest, JobRangeAndFieldOrderReachTheStreamHeader)
{
    struct Case {
        uint8_t dataRange, fieldOrder;
        bool fullRange, interlaced;
    };
    // A range of 1 means full, and anything else, such as 5, does not. Field orders 2 and 4, top
    // or bottom first, mean interlaced; 1 and the combined value 7 count as progressive.
    const std::vector<Case> cases = {
        {1, 1, true, false}, {0, 1, false, false}, {5, 7, false, false},
        {1, 2, true, true},  {0, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dataRange) * 10 + c.fieldOrder);
        // A YUV codec, as those register both data ranges while the RGB ones list full range
        // alone.
        void* e = create(codec("8-bit YUV 422"));
        Object* j = job(W, H, c.dataRange, c.fieldOrder);
        ASSERT_EQ(Send(host, M::CodecOpen, e, P(j)), 0);
        const auto& cookie = j->props["magicCookie"].bytes;
        ASSERT_EQ(cookie.size(), 32u);
        // Flags stand at offset 12 of the stream header: the bit of value 4 marks full range and
        // the bit of value 2 interlaced.
        const uint32_t flags = Le32(cookie, 12);
        EXPECT_EQ((flags & 4) != 0, c.fullRange);
        EXPECT_EQ((flags & 2) != 0, c.interlaced);
        EXPECT_EQ(Le32(cookie, 16), uint32_t(W));
        EXPECT_EQ(Le32(cookie, 20), uint32_t(H));
        host.release(j);
        release(e);
    }
}

TEST_F(ContainerTest, HostileTrackRecordsGiveAnswersNotCrashes)
{
    struct Case {
        const char* name;
        // Receives a valid pair of records and damages one detail, so the answer can be put down
        // to that detail.
        std::function<void(Object* track, Object* codecProps)> spoil;
        int32_t want;
    };
    // A frame rate that cannot be read is refused, since the file's timing depends on it. Bad
    // sizes, cookies and FourCCs are accepted, and the file must still parse afterwards.
    const std::vector<Case> cases = {
        {"frame rate of one value", [&](Object* t, Object*) { host.setUInt32(t, "frameRate", {30}); }, -3},
        {"frame rate as text", [&](Object* t, Object*) { host.setText(t, "frameRate", "30/1"); }, -3},
        {"negative frame rate", [&](Object* t, Object*) { host.setInt32(t, "frameRate", {-30, 1}); }, -3},
        {"width of another type", [&](Object* t, Object*) { host.setInt64(t, "width", 1 << 20); }, 0},
        {"huge size", [&](Object* t, Object*) { host.setUInt32(t, "width", {0x7FFFFFFF}); host.setUInt32(t, "height", {0x7FFFFFFF}); }, 0},
        {"negative size", [&](Object* t, Object*) { host.setInt32(t, "width", {-640}); host.setInt32(t, "height", {-360}); }, 0},
        {"no cookie", [&](Object*, Object* c) { c->props.erase("magicCookie"); }, 0},
        {"large cookie", [&](Object*, Object* c) { host.setUInt8(c, "magicCookie", std::vector<uint8_t>(100000, 7)); }, 0},
        {"4cc of two values", [&](Object*, Object* c) { host.setUInt32(c, "4cc", {1, 2}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the video track of the previous pass; without it the next one would be refused as
        // a second video track.
        ASSERT_EQ(finalize(), 0);
        Object* track = videoTrack();
        Object* codecProps = codecProperties("Z8RG");
        c.spoil(track, codecProps);
        EXPECT_EQ(addTrack(track, codecProps), c.want);
        if (c.want != 0)
            continue;
        ASSERT_EQ(open(file("hostile.avi")), 0);
        EXPECT_EQ(write(tracks.back(), sample({1, 2, 3, 4})), 0);
        EXPECT_EQ(finalize(), 0);
        AviFile avi = ReadAvi(file("hostile.avi"));
        EXPECT_TRUE(avi.ok) << avi.error;
        // The damaged record must not cost the sample: it is written and found again.
        EXPECT_EQ(avi.chunks.size(), 1u);
    }
    // audio records out of range
    ASSERT_EQ(finalize(), 0);
    // Channel count, layout and sample width are all out of range, and the track is still
    // accepted. The second track goes to the other end, where channels x bits no longer fits 32
    // bits.
    Object* audio = audioTrack(-2, 99, 1, -8);
    EXPECT_EQ(addTrack(audio, nullptr), 0);
    Object* many = audioTrack(0x7FFFFFFF, 2, 0, 0x7FFFFFFF);
    host.setInt32(many, "samplingRate", {-1});
    EXPECT_EQ(addTrack(many, nullptr), 0);
    ASSERT_EQ(open(file("hostile-audio.avi")), 0);
    // The helper leaves a negative duration off, so this is a 2-byte sample without one on a track
    // whose sample frame is far larger.
    EXPECT_EQ(write(tracks.back(), sample({1, 2}, -5)), 0);
    EXPECT_EQ(finalize(), 0);
}

TEST_F(PluginTest, CodecInitAnnouncesTheHostLayout)
{
    // as at registration: colour model and subsampling of each codec's buffer
    for (const ExpectedCodec& e : kCodecs) {
        SCOPED_TRACE(e.name);
        void* encoder = create(codec(e.name));
        Object* init = host.make(Kind::Collection);
        // Cleared in each pass, so that the count of 3 belongs to this codec alone.
        host.calls.clear();
        EXPECT_EQ(Send(host, M::CodecInit, encoder, P(init)), 0);
        ASSERT_EQ(host.calls.size(), 3u);
        const std::vector<Call> want = {{"colorModel", 6, 1, I32(e.colorModel)},
                                        {"hSubsampling", 2, 1, {e.h}},
                                        {"vSubsampling", 2, 1, {e.v}}};
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(host.calls[i].set && host.calls[i].object == init);
            EXPECT_EQ(host.calls[i].key, want[i].key);
            EXPECT_EQ(host.calls[i].type, want[i].type);
            EXPECT_EQ(host.calls[i].count, want[i].count);
            EXPECT_EQ(host.calls[i].value, want[i].value) << want[i].key;
        }
        // A null collection is no error for an encoder, which answers 0 and writes nothing; a
        // container answers -3 to the same.
        EXPECT_EQ(Send(host, M::CodecInit, encoder, static_cast<void*>(nullptr)), 0);
        EXPECT_EQ(host.calls.size(), 3u);
        host.release(init);
        release(encoder);
    }
}

TEST_F(EncoderTest, JobSizeInEitherThirtyTwoBitType)
{
    struct Case {
        const char* name;
        std::function<void(Object*)> size;
        int32_t want;
    };
    // The two 32-bit types are read alike. A 64-bit number or a pair counts as no size at all, so
    // the failure comes from the core, which is started with a size of 0.
    const std::vector<Case> cases = {
        {"unsigned", [&](Object* j) { host.setUInt32(j, "width", {W}); host.setUInt32(j, "height", {H}); }, 0},
        {"signed", [&](Object* j) { host.setInt32(j, "width", {W}); host.setInt32(j, "height", {H}); }, 0},
        {"64-bit", [&](Object* j) { host.setInt64(j, "width", W); host.setInt64(j, "height", H); }, -1},
        {"two values", [&](Object* j) { host.setUInt32(j, "width", {W, W}); host.setUInt32(j, "height", {H}); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* e = create(codec("8-bit RGB"));
        // Built by hand instead of with job(), which would already have set a valid unsigned size.
        Object* j = host.make(Kind::Buffer);
        c.size(j);
        host.logs.clear();
        host.setUInt8(j, "dataRange", {1});
        EXPECT_EQ(Send(host, M::CodecOpen, e, P(j)), c.want) << (host.logs.empty() ? "" : host.logs[0]);
        if (c.want == 0) {
            const auto& cookie = j->props["magicCookie"].bytes;
            ASSERT_EQ(cookie.size(), 32u);
            EXPECT_EQ(Le32(cookie, 16), uint32_t(W));
            EXPECT_EQ(Le32(cookie, 20), uint32_t(H));
            EXPECT_TRUE(host.logs.empty());
        } else {
            EXPECT_EQ(host.logs.size(), 1u); // compressBegin refuses a size of 0
        }
        host.release(j);
        release(e);
    }
}

TEST_F(ContainerTest, TrackRecordsInEitherThirtyTwoBitTypeAndRatesAsDoubles)
{
    struct Case {
        const char* name;
        std::function<void(Object*)> rate;
        int32_t want;
        uint32_t num, den, usPerFrame;
    };
    // A double is turned back into a pair: values near a known NTSC rate become n/1001, so 23.976
    // gives 24000/1001, and 25.0 becomes 25/1. Others are scaled by 1000, 12.5 giving 12500/1000
    // and 80000 microseconds. Zero, negative, not-a-number and huge values are refused, as are two
    // doubles.
    const std::vector<Case> cases = {
        {"unsigned pair", [&](Object* t) { host.setUInt32(t, "frameRate", {24000, 1001}); }, 0, 24000, 1001, 41708},
        {"signed pair", [&](Object* t) { host.setInt32(t, "frameRate", {30, 1}); }, 0, 30, 1, 33333},
        {"29.97", [&](Object* t) { host.setDouble(t, "frameRate", 30000.0 / 1001.0); }, 0, 30000, 1001, 33366},
        {"23.976", [&](Object* t) { host.setDouble(t, "frameRate", 23.976); }, 0, 24000, 1001, 41708},
        {"25.0", [&](Object* t) { host.setDouble(t, "frameRate", 25.0); }, 0, 25, 1, 40000},
        {"12.5", [&](Object* t) { host.setDouble(t, "frameRate", 12.5); }, 0, 12500, 1000, 80000},
        {"0.0", [&](Object* t) { host.setDouble(t, "frameRate", 0.0); }, -3, 0, 0, 0},
        {"negative", [&](Object* t) { host.setDouble(t, "frameRate", -25.0); }, -3, 0, 0, 0},
        {"not a number", [&](Object* t) { host.setDouble(t, "frameRate", std::nan("")); }, -3, 0, 0, 0},
        {"huge", [&](Object* t) { host.setDouble(t, "frameRate", 1e300); }, -3, 0, 0, 0},
        {"two doubles", [&](Object* t) { host.setRaw(t, "frameRate", resolve::PropType::Double, 2, std::vector<uint8_t>(16)); }, -3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(finalize(), 0);
        // Built by hand, since videoTrack() sets its values unsigned and this test wants the
        // signed type.
        Object* track = collection();
        host.setInt32(track, "mediaType", {2});
        host.setInt32(track, "width", {640});
        host.setInt32(track, "height", {360});
        c.rate(track);
        EXPECT_EQ(addTrack(track, codecProperties("Z8RG")), c.want);
        if (c.want != 0)
            continue;
        ASSERT_EQ(open(file("rates.avi")), 0);
        EXPECT_EQ(write(tracks.back(), sample({1, 2, 3})), 0);
        EXPECT_EQ(finalize(), 0);
        AviFile avi = ReadAvi(file("rates.avi"));
        ASSERT_TRUE(avi.ok) << avi.error;
        EXPECT_EQ(Le32(avi.avih, 0), c.usPerFrame);
        EXPECT_EQ(Le32(avi.avih, 32), 640u);
        EXPECT_EQ(Le32(avi.avih, 36), 360u);
        EXPECT_EQ(Le32(avi.streams[0].strh, 20), c.den);
        EXPECT_EQ(Le32(avi.streams[0].strh, 24), c.num);
    }
    // an audio track in signed types throughout
    ASSERT_EQ(finalize(), 0);
    // Sample type and layout are left out on purpose: a track without them must be accepted too.
    Object* audio = collection();
    host.setInt32(audio, "mediaType", {1});
    host.setInt32(audio, "samplingRate", {44100});
    host.setInt32(audio, "numChannels", {2});
    host.setInt32(audio, "sampleBits", {16});
    EXPECT_EQ(addTrack(audio, nullptr), 0);
    ASSERT_EQ(open(file("rates.avi")), 0);
    EXPECT_EQ(finalize(), 0);
    AviFile avi = ReadAvi(file("rates.avi"));
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(Le32(avi.streams[0].strf, 4), 44100u);
    EXPECT_EQ(Le16(avi.streams[0].strf, 2), 2);
}

// ---------------------------------------------------------------- a failing core

// Run with the stand-in core library (ZL_STUB_CORE names its failure).
TEST(StubCore, RegistrationWithAFailingCore)
{
    const char* mode = std::getenv("ZL_STUB_CORE");
    if (!mode)
        GTEST_SKIP() << "needs the stand-in core";
    // No fixture: PluginTest requires registration to succeed, which a failing core prevents.
    Host host;
    ASSERT_TRUE(host.load(ZL_RESOLVE_PLUGIN, 1));
    Object* list = host.make(Kind::List);
    const std::string m = mode;
    // A core that refuses a format just leaves that codec out, and registration succeeds with an
    // empty list. A core that cannot be opened at all ends registration with -1 and one log line.
    if (m == "refuse") {
        // every row left out, silently
        EXPECT_EQ(Send(host, M::RegisterCodecs, P(list)), 0);
        EXPECT_TRUE(host.logs.empty());
    } else {
        EXPECT_EQ(Send(host, M::RegisterCodecs, P(list)), -1);
        ASSERT_EQ(host.logs.size(), 1u);
        EXPECT_EQ(host.logs[0].rfind("Zephlane Plugin :: Failed to open the codec: Zephlane error (", 0), 0u)
            << host.logs[0];
    }
    EXPECT_TRUE(list->items.empty());
    EXPECT_TRUE(host.calls.empty());
    host.release(list);
    EXPECT_EQ(host.unbalanced(), std::vector<std::string>{});
}

TEST_F(EncoderTest, EveryRegisteredCodecEncodesItsHostLayout)
{
    struct Row {
        const char* name;
        int32_t hostFormat, compressed;
    };
    // Host formats repeat: 28 serves RGB at 10, 12 and 14 bits. The compressed number tells the
    // rows apart, here 109, 111 and 113, so it catches a codec wired to the wrong precision.
    const std::vector<Row> rows = {
        {"8-bit RGB", 22, 101},      {"8-bit RGBA", 20, 102},      {"8-bit YUV 444", 29, 103},
        {"8-bit YUV 422", 5, 104},   {"8-bit YUV 420", 10, 105},   {"8-bit Y Only", 10, 107},
        {"10-bit RGB", 28, 109},     {"10-bit RGBA", 26, 110},     {"10-bit YUV 444", 51, 118},
        {"10-bit YUV 422", 59, 108}, {"10-bit YUV 420", 59, 123},  {"10-bit Y Only", 59, 115},
        {"12-bit RGB", 28, 111},     {"12-bit RGBA", 26, 112},     {"14-bit RGB", 28, 113},
        {"14-bit RGBA", 26, 114},
    };
    // A codec added to the plug-in without a row here fails the test at once.
    ASSERT_EQ(reg.codecs.size(), rows.size());
    int32_t h = 0;
    ASSERT_EQ(zephlane_library_init(), 0);
    ASSERT_EQ(zephlane_open(&h), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // a host buffer of the row's layout, its size from the core
        ZephlaneFrameType type{W, H, r.hostFormat};
        ZephlanePlanes sizes{};
        // Without a buffer the call just fills in the plane sizes. Planes that a layout does not
        // use stay at the zero they were initialised with and add nothing to the sum.
        ASSERT_EQ(zephlane_init_planes_common(h, &type, &sizes, nullptr), 0);
        size_t total = 0;
        for (const auto& p : sizes.plane)
            total += size_t(p.size);
        std::vector<uint8_t> bytes(total);
        // A fixed seed per row gives the same noise in each run. Unsigned arithmetic wraps at 32
        // bits by definition, and the top byte is taken because the low bits of such a generator
        // repeat quickly.
        uint32_t seed = uint32_t(r.compressed);
        for (auto& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        void* e = create(codec(r.name));
        Object* j = job(W, H);
        ASSERT_EQ(Send(host, M::CodecSetCallback, e, P(callback)), 0);
        ASSERT_EQ(Send(host, M::CodecOpen, e, P(j)), 0);
        Object* f = frameBuffer(bytes, W, H, 3);
        ASSERT_EQ(Send(host, M::CodecEncode, e, P(f)), 0);
        const auto& cookie = j->props["magicCookie"].bytes;
        EXPECT_EQ(cookie[9], r.compressed); // the stream header's format
        // the same frame through the C interface gives the same bytes
        ZephlaneFrameTypeEx in{W, H, ZEPHLANE_FORMAT_EXTENDED, 1, r.hostFormat, 0, 0, ZEPHLANE_RANGE_FULL, 0};
        ZephlaneFrameTypeEx out{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, r.compressed, 0, 0, 0, 0};
        // A handle of its own for each row, so no compression state carries over from the codec
        // before.
        int32_t c = 0;
        ASSERT_EQ(zephlane_open(&c), 0);
        const void* header = nullptr;
        int32_t headerSize = 0, maxSize = 0;
        ASSERT_EQ(zephlane_compress_begin(c, reinterpret_cast<ZephlaneFrameType*>(&in),
                                          reinterpret_cast<ZephlaneFrameType*>(&out), &header, &headerSize, &maxSize),
                  0);
        // Sized for the worst case reported by compress_begin, since compress is not told how much
        // room there is.
        std::vector<uint8_t> dest(static_cast<size_t>(maxSize));
        ZephlanePlanes planes{};
        int32_t size = 0;
        ASSERT_EQ(zephlane_init_planes_common(c, reinterpret_cast<ZephlaneFrameType*>(&in), &planes, bytes.data()), 0);
        ASSERT_EQ(zephlane_compress(c, &planes, dest.data(), &size), 0);
        // Cut to the size really written; the unused tail would otherwise make the comparison
        // fail.
        dest.resize(static_cast<size_t>(size));
        // Byte equality shows that the plug-in passes layout, range and coded format to the core
        // exactly as given here, which a decode within a tolerance could not show.
        EXPECT_EQ(host.packets.back().data, dest);
        zephlane_close(c);
        host.release(f);
        host.release(j);
        release(e);
    }
    zephlane_close(h);
    zephlane_library_close();
}
