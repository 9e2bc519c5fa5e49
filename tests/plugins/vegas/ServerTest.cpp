// The COM server as the host meets it: DllGetClassObject, the factory, the
// plug-in information object and the string table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PluginServer.h"
#include "ReadFile.h"
#include "VegasPlatform.h"

namespace {

using vegas::FilterClassId;
using vegas::PluginInfoClassId;

// Taking the entry point through an SfDllGetClassObject pointer makes the build fail if the
// signature of GetClassObject drifts from that type. A wrong class id does not fail here: the
// tests below get a factory even for ids the server does not know, and the refusal comes later
// from CreateInstance. The caller owns the one reference returned and has to release it.
SfClassFactory* Factory(const SfGuid& classId) {
    SfDllGetClassObject entry = &vegas::GetClassObject;
    void* out = nullptr;
    EXPECT_EQ(entry(classId, IID_SfClassFactory, &out), SF_S_OK);
    return static_cast<SfClassFactory*>(out);
}

TEST(VegasServer, ClassObjectAnswers) {
    // A non-null start value shows that a refused call writes null to the out pointer instead of
    // leaving it as it was.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(vegas::GetClassObject(FilterClassId, IID_ISfReadFileClass, &out), SF_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A null out pointer is answered with SF_E_INVALIDARG here, but CreateInstance answers the
    // same mistake with SF_E_POINTER.
    EXPECT_EQ(vegas::GetClassObject(FilterClassId, IID_SfUnknown, nullptr), SF_E_INVALIDARG);
    ASSERT_EQ(vegas::GetClassObject(FilterClassId, IID_SfUnknown, &out), SF_S_OK);
    auto* unknown = static_cast<SfUnknown*>(out);
    // the factory starts at 1
    EXPECT_EQ(unknown->AddRef(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    // This gives back the reference GetClassObject handed out (1, 2, 1, 0), so the pointer must
    // not be used afterwards.
    EXPECT_EQ(unknown->Release(), 0u);
    // the tables are built once
    EXPECT_EQ(vegas::InitCount(), 1);
}

TEST(VegasServer, FactoryCreatesByClassAndInterface) {
    SfClassFactory* f = Factory(FilterClassId);
    void* out = reinterpret_cast<void*>(1);
    // The filter's factory refuses plain IID_SfUnknown, while the one for PluginInfoClassId
    // accepts it, so a caller of this one has to name the interface it wants.
    EXPECT_EQ(f->CreateInstance(nullptr, IID_SfUnknown, &out), SF_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(f->CreateInstance(nullptr, IID_ISfReadFileClass, nullptr), SF_E_POINTER);
    ASSERT_EQ(f->CreateInstance(nullptr, IID_ISfReadFileClass, &out), SF_S_OK);
    auto* rc = static_cast<ISfReadFileClass*>(out);
    // objects start at 0; the query that handed it out added one
    EXPECT_EQ(rc->AddRef(), 2u);
    EXPECT_EQ(rc->Release(), 1u);
    void* again = nullptr;
    EXPECT_EQ(rc->QueryInterface(IID_ISfReadFile, &again), SF_E_NOINTERFACE);
    EXPECT_EQ(rc->QueryInterface(IID_SfUnknown, &again), SF_S_OK);
    // The successful query for IID_SfUnknown raised the count from 1 to 2 and this takes it back.
    // Reaching 1 also proves that the refused query for IID_ISfReadFile added nothing.
    EXPECT_EQ(rc->Release(), 1u);
    // The start values differ from the expected -1, 3 and 0, so a getter that returned SF_S_OK
    // without writing would be noticed.
    int32_t index = 0, kind = 0, flags = 7;
    EXPECT_EQ(rc->GetIndex(&index), SF_S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(rc->GetIndex(nullptr), SF_E_INVALIDARG);
    EXPECT_EQ(rc->GetClassKind(&kind), SF_S_OK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(rc->GetClassFlags(&flags), SF_S_OK);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(rc->Slot14(), SF_E_NOTIMPL);
    EXPECT_EQ(rc->Slot16(), SF_S_OK);
    EXPECT_EQ(rc->Slot18(), SF_E_NOTIMPL);
    EXPECT_EQ(rc->Release(), 0u);
    EXPECT_EQ(f->LockServer(1), SF_S_OK);
    EXPECT_EQ(f->LockServer(0), SF_S_OK);
    // Neither LockServer nor the object created above changes the factory's own count, so one
    // Release ends it.
    EXPECT_EQ(f->Release(), 0u);

    // a class id that differs in any one byte
    for (size_t b = 0; b < 16; ++b) {
        SfGuid other = FilterClassId;
        // Flipping a single bit in byte b gives sixteen ids, each wrong in one place. A comparison
        // that skipped part of the id would accept one of them, and the printed b tells which byte
        // it was.
        reinterpret_cast<uint8_t*>(&other)[b] ^= 0x40;
        SfClassFactory* g = Factory(other);
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(g->CreateInstance(nullptr, IID_ISfReadFileClass, &none), SF_E_NOINTERFACE) << b;
        EXPECT_EQ(none, nullptr);
        g->Release();
    }
}

TEST(VegasServer, PluginInformation) {
    SfClassFactory* f = Factory(PluginInfoClassId);
    void* out = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, IID_SfUnknown, &out), SF_S_OK);
    // The object is used after its factory is gone, so it must not depend on the factory staying
    // alive.
    f->Release();
    // The pointer was handed out for IID_SfUnknown, so this cast relies on both interfaces having
    // the same address inside the object.
    auto* info = static_cast<ISfUnsharedFIOPluginInfo*>(out);
    EXPECT_EQ(info->Init(u"key", 0, 0), SF_S_OK);
    int32_t count = 0;
    EXPECT_EQ(info->GetPluginCount(&count), SF_S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(info->GetPluginCount(nullptr), SF_E_INVALIDARG);
    // With a count of 1 the valid index is 0; these two lie just past the end and just before the
    // start. The null outputs are not the reason for the refusal, since the call for the full name
    // passes nulls with index 0 and succeeds.
    for (int32_t bad : {1, -1})
        EXPECT_EQ(info->GetPluginInfo(bad, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr),
                  SF_E_INVALIDARG);
    SfGuid id{};
    char16_t name[8];
    // The filler makes a write past the capacity of 5 visible: four characters and a terminator
    // fit, and the sixth unit must still be '#'.
    std::fill(std::begin(name), std::end(name), u'#');
    int32_t v[7] = {};
    // This output is left untouched even on success, so 77 has to survive the call.
    int further = 77;
    EXPECT_EQ(info->GetPluginInfo(0, &id, name, 5, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &further, &v[6]), SF_S_OK);
    EXPECT_TRUE(id == FilterClassId);
    // cut to the buffer and terminated
    EXPECT_EQ(std::u16string(name, 6), std::u16string(u"Zeph\0#", 6));
    // The order is that of v, not of the parameters: v[6] is the last argument and comes after
    // further.
    const int32_t want[7] = {48, 3, -1, -1, -1, -1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(v[i], want[i]);
    EXPECT_EQ(further, 77);
    char16_t full[64];
    EXPECT_EQ(info->GetPluginInfo(0, nullptr, full, 64, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
              SF_S_OK);
    EXPECT_EQ(std::u16string(full), u"Zephlane Import/Export Filter");
    EXPECT_EQ(info->Release(), 0u);
}

// The host asks every file-I/O module for its information object under a
// class id of its own before anything else.
TEST(VegasServer, InformationUnderTheHostsClassId) {
    struct Case {
        const SfGuid& classId;
        const SfGuid& iid;
        SfResult result;
    } cases[] = {
        {CLSID_SfPluginDiscovery, IID_ISfUnsharedFIOPluginInfo, SF_S_OK},
        {CLSID_SfPluginDiscovery, IID_SfUnknown, SF_S_OK},
        {CLSID_SfPluginDiscovery, IID_ISfReadFileClass, SF_E_NOINTERFACE},
        {CLSID_SfPluginDiscovery, IID_ISfRenderFileClass, SF_E_NOINTERFACE},
        {PluginInfoClassId, IID_ISfUnsharedFIOPluginInfo, SF_S_OK},
        {FilterClassId, IID_ISfUnsharedFIOPluginInfo, SF_E_NOINTERFACE},
    };
    // Class id and interface decide together: IID_ISfUnsharedFIOPluginInfo works under the
    // discovery and information ids but not under FilterClassId, and the discovery id does not
    // open the read or render classes.
    for (const Case& c : cases) {
        SfClassFactory* f = Factory(c.classId);
        ASSERT_NE(f, nullptr);
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(f->CreateInstance(nullptr, c.iid, &out), c.result);
        // The factory's count reaches 0 whether or not an object was created, so a failed creation
        // leaves no reference behind.
        EXPECT_EQ(f->Release(), 0u);
        if (c.result != SF_S_OK) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        auto* info = static_cast<ISfUnsharedFIOPluginInfo*>(out);
        int32_t count = 0, access = 0, streams = 0;
        SfGuid id{};
        EXPECT_EQ(info->GetPluginCount(&count), SF_S_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(info->GetPluginInfo(0, &id, nullptr, 0, &access, &streams, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr),
                  SF_S_OK);
        // Whichever class id led to the object, the plug-in it reports is the filter.
        EXPECT_TRUE(id == FilterClassId);
        EXPECT_EQ(access, 0x30);
        EXPECT_EQ(streams, 3);
        EXPECT_EQ(info->Release(), 0u);
    }
}

TEST(VegasServer, StringTable) {
    void* out = nullptr;
    SfClassFactory* f = Factory(FilterClassId);
    ASSERT_EQ(f->CreateInstance(nullptr, IID_ISfReadFileClass, &out), SF_S_OK);
    f->Release();
    auto* rc = static_cast<ISfReadFileClass*>(out);
    // Keys 10 and 0 have no string. They leave null in their own slots while the call as a whole
    // still succeeds, so a caller must check slots and not just the result.
    const int32_t keys[] = {1, 2, 3, 4, 5, 6, 10, 0};
    SfBstr texts[8] = {};
    EXPECT_EQ(rc->GetStrings(keys, 8, texts), SF_S_OK);
    const char16_t* want[] = {u"Zephlane", u"Zephlane Lossless Video", u"", u"*.avi", u"Zephlane ",
                              u"Zephlane Lossless Video"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(texts[i], nullptr) << i;
        EXPECT_EQ(std::u16string(texts[i], vegas::BstrLength(texts[i])), want[i]);
        // The terminator lies just after the counted length, so the text can also be read as a
        // plain null-terminated string.
        EXPECT_EQ(texts[i][vegas::BstrLength(texts[i])], 0);
    }
    EXPECT_EQ(texts[6], nullptr);
    EXPECT_EQ(texts[7], nullptr);
    // The two null slots are passed as well, so FreeBstr has to accept null.
    for (SfBstr t : texts)
        vegas::FreeBstr(t);
    // For these keys the test asks for some text without fixing its wording.
    for (int32_t k = 7; k <= 9; ++k) {
        SfBstr t = vegas::GetPluginInfoString(k);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(vegas::BstrLength(t), 0u);
        vegas::FreeBstr(t);
    }
    rc->Release();
}

} // namespace
