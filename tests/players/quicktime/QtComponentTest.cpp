// Exports, selector tables, open and close, and the selectors both
// components share.
#include <map>

#include "QtTestHost.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace qttest;

namespace {

constexpr ComponentResult kNoCall = 0x55555555; // the row expects no handler call

struct SelectorRow {
    int16_t selector;
    ComponentResult answer;      // with all-zero arguments
    ProcInfoType procInfo;       // layout of the handler that runs; 0: none runs
    bool delegated;              // passed on to the base decompressor
    ComponentResult canDo;
};

// Calls every row's selector with zero arguments and checks the answer, whether a handler ran,
// whether the call was delegated, and the can-do reply. Rows run in order on one instance, so a
// row that changes the instance affects those after it. Of procInfo, only zero or non-zero matters
// here.
void CheckTable(const Instance& inst, const std::vector<SelectorRow>& rows) {
    std::map<ComponentFunctionUPP, int16_t> handlers; // every selector runs a handler of its own
    for (const SelectorRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "selector " << r.selector);
        // Cleared per row so that its size counts this selector alone. The call counter keeps
        // running, so it is compared with a saved value.
        FakeHost().delegated.clear();
        const int callsBefore = FakeHost().calls;
        EXPECT_EQ(inst(r.selector, 0, 0, 0, 0, 0, 0), r.answer);
        if (r.procInfo) {
            EXPECT_EQ(FakeHost().calls, callsBefore + 1);
            // emplace doesn't insert a handler that is already present; the iterator then names
            // the selector that ran it earlier, for the failure message.
            const auto [it, fresh] = handlers.emplace(FakeHost().lastHandler, r.selector);
            EXPECT_TRUE(fresh) << "runs the handler of selector " << it->second;
        } else {
            EXPECT_EQ(FakeHost().calls, callsBefore);
        }
        EXPECT_EQ(FakeHost().delegated.size(), r.delegated ? 1u : 0u);
        // Asked last, because this is a component call too and would disturb the counts compared
        // above.
        EXPECT_EQ(inst(kComponentCanDoSelect, r.selector), r.canDo);
    }
}

class QtComponent : public QtFixture {};

TEST_F(QtComponent, DecoderSelectorTable) {
    // The base claims only selectors 1 and 0x300. Both are delegated with can-do 1, while 0x100 is
    // delegated as well but reports 0: for delegated selectors, can-do follows the base's answer.
    FakeHost().baseImplements = {1, 0x300};
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    ASSERT_EQ(d.openResult, noErr);
    const ComponentResult bad = badComponentSelector;
    CheckTable(d, {
                      {-3, 1, 0x2F0, false, 1},
                      {-4, 0x00020401, 0xF0, false, 1},
                      {-5, bad, 0, false, 0},
                      {-7, bad, 0, false, 0},
                      {-8, bad, 0, false, 0},
                      {-9, kFakeDelegateAnswer, 0, true, 0},
                      {0, paramErr, 0x3F0, false, 1},
                      {1, kFakeDelegateAnswer, 0, true, 1},
                      {0x100, kFakeDelegateAnswer, 0, true, 0},
                      {0x200, codecConditionErr, 0x3F0, false, 1},
                      {0x201, paramErr, 0x3F0, false, 1},
                      {0x202, paramErr, 0x3FF0, false, 1},
                      {0x203, paramErr, 0x3F0, false, 1},
                      {0x204, noErr, 0x3BF0, false, 1},
                      {0x205, noErr, 0, false, 1},
                      {0x206, noErr, 0, false, 1},
                      {0x207, kFakeDelegateAnswer, 0, true, 0},
                      {0x300, kFakeDelegateAnswer, 0, true, 1},
                      {-6, noErr, 0x3F0, false, 1}, // Target last: it sets a null target
                  });
}

TEST_F(QtComponent, EncoderSelectorTable) {
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RG")));
    ASSERT_EQ(e.openResult, noErr);
    const ComponentResult bad = badComponentSelector;
    // There is no base to pass calls to, so selectors the decoder delegates, such as 0x100, give
    // badComponentSelector here and the delegated column is false throughout.
    std::vector<SelectorRow> rows = {
        {-3, 1, 0x2F0, false, 1},       {-4, 0x00020401, 0xF0, false, 1},
        {-5, bad, 0, false, 0},         {-7, bad, 0, false, 0},
        {-8, bad, 0, false, 0},         {-9, bad, 0, false, 0},
        {0, paramErr, 0x3F0, false, 1}, {2, paramErr, 0x3EFF0, false, 1},
        {3, paramErr, 0x3F0, false, 1}, {4, paramErr, 0x3F0, false, 1},
        {0x0B, noErr, 0x3FF0, false, 1}, {0x0C, noErr, 0x3F0, false, 1},
        {0x0D, noErr, 0x3F0, false, 1}, {0x37, paramErr, 0x3FFF0, false, 1},
        {0x38, paramErr, 0xFF0, false, 1}, {0x39, noErr, 0xFF0, false, 1},
        {0x3A, bad, 0, false, 0},       {0x3C, bad, 0, false, 0},
        {0x3D, bad, 0, false, 0},       {0x100, bad, 0, false, 0},
        {0x200, bad, 0, false, 0},      {-6, noErr, 0x3F0, false, 1},
    };
    // Inserted at the front so that -6, which sets a null target, stays the last row.
    for (int16_t s : {1, 5, 6, 7, 8, 9, 10, 0x0E, 0x20, 0x36})
        rows.insert(rows.begin(), {s, bad, 0, false, 0});
    CheckTable(e, rows);
}

// Each subtype is tried twice: as a decoder against an 8-bit and a 10-bit stream, of which exactly
// one must be accepted, and as an encoder whose prepared description must show the depth. The
// unknown XXXX has to behave like ZPLN.
TEST_F(QtComponent, OpenTakesFormatFromSubtype) {
    // the instance's family shows in which streams a decoder takes, its depth
    // in the description a compressor prepares
    struct Row {
        const char* subtype;
        int16_t depth;
        bool takes8bit, takesHigh;
    } rows[] = {
        {"ZPLN", 24, true, false}, {"Z0Y0", 24, true, false}, {"XXXX", 24, true, false},
        {"Z8RG", 24, true, false}, {"Z8RA", 32, true, false}, {"Z8YA", 32, true, false},
        {"Z0RG", 24, false, true}, {"Z0RA", 32, false, true}, {"Z4RA", 32, false, true},
        {"Z0Y4", 24, false, true},
    };
    const Picture rgb = MakePicture(ZEPHLANE_FORMAT_BGRX, 32, 16, 1);
    const Picture wide = MakePicture(ZEPHLANE_FORMAT_B64A, 32, 16, 2);
    const CoreStream s8 = CoreEncode({&rgb}, ZEPHLANE_FORMAT_COMP_RGB);
    const CoreStream s10 = CoreEncode({&wide}, ZEPHLANE_FORMAT_COMP_10_RGBA);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subtype);
        const OSType subtype = Subtype(r.subtype);
        Instance d = OpenDecoder(subtype);
        ASSERT_EQ(d.openResult, noErr);
        for (const auto& [stream, takes] : {std::pair{&s8, r.takes8bit}, std::pair{&s10, r.takesHigh}}) {
            ImageDescriptionHandle desc = FakeNewImageDescription(32, 16, 24);
            FakeAddExtension(desc, QtFourCC("glbl"), stream->header);
            CodecCapabilities cap{};
            CodecDecompressParams p{};
            p.imageDescription = desc;
            p.capabilities = &cap;
            // The stream header in the glbl extension is all that differs between the two rounds,
            // so it must decide the answer.
            EXPECT_EQ(d(0x200, &p), takes ? noErr : codecConditionErr);
            FakeDisposeImageDescription(desc);
        }
        Close(d);

        Instance e = OpenEncoder(subtype);
        // Depth starts at 0 and the type is cleared, so the values checked below can only come
        // from the prepare call.
        ImageDescriptionHandle desc = FakeNewImageDescription(32, 16, 0);
        ICMCompressorSessionRef session = FakeNewSession();
        CFDictionaryRef attributes = nullptr;
        // The high bit depth subtypes are prepared with b64a as the pixel format setting. The
        // default is put back straight after the call, so it doesn't leak into the next row.
        if (r.takesHigh)
            SetCpix({QtFourCC("b64a")});
        EXPECT_EQ(e(0x37, session, nullptr, desc, nullptr, &attributes), noErr);
        SetCpix(DefaultCpix());
        EXPECT_EQ((*desc)->depth, r.depth);
        EXPECT_EQ((*desc)->cType, subtype);
        // The attributes belong to the caller once returned, and stay null if the call provides
        // none.
        if (attributes)
            CFRelease(attributes);
        FakeDisposeSession(session);
        FakeDisposeImageDescription(desc);
        Close(e);
    }
}

TEST_F(QtComponent, DecoderOpenTakesBaseDecompressor) {
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    ASSERT_EQ(d.openResult, noErr);
    EXPECT_NE(FakeStorage(d.c), nullptr);
    EXPECT_EQ(FakeHost().baseOpen, 1);
    EXPECT_EQ(FakeHost().baseTarget, d.c); // the base decompressor calls back into this component
    // The count is compared with the one taken before the test, since other users of the library
    // may hold references.
    EXPECT_EQ(zephlane_library_ref_count(), refsBefore + 1);
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RG")));
    EXPECT_EQ(e.openResult, noErr);
    EXPECT_EQ(FakeHost().baseOpen, 1); // the compressor delegates nothing
}

// When the base can't be opened, its error must come back unchanged, with the storage and the
// library reference already given up.
TEST_F(QtComponent, FailedDecoderOpenIsUndone) {
    FakeHost().openBaseResult = -2003;
    Instance d = OpenDecoder(QtFourCC("Z8RG"));
    EXPECT_EQ(d.openResult, -2003);
    EXPECT_EQ(FakeStorage(d.c), nullptr);
    EXPECT_EQ(zephlane_library_ref_count(), refsBefore);
    // a close without storage answers noErr and touches nothing
    EXPECT_EQ(d(kComponentCloseSelect, d.c), noErr);
    // The version needs no storage, so it still answers after the failed open.
    EXPECT_EQ(d(kComponentVersionSelect), 0x00020401);
    // Only the instance record is left to free, as the open was undone.
    FakeDisposeComponent(d.c);
}

TEST_F(QtComponent, GetCodecInfoCopiesTheResource) {
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RG")));
    struct Row {
        int resourceBytes; // -1: no resource
        ComponentResult answer;
    } rows[] = {{72, noErr}, {100, noErr}, {71, codecErr}, {0, codecErr}, {-1, kFakeResNotFound}};
    // Runs for both components. A resource of 72 bytes or more is accepted and just its first 72
    // are copied; 71 or 0 bytes give codecErr, and a missing resource passes on the host's error.
    for (const Instance* inst : {&d, &e}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.resourceBytes);
            auto& res = FakeHost().resources;
            // Removes the previous row's resource, so that the -1 row really finds none.
            res.erase({QtFourCC("cdci"), 1});
            std::vector<uint8_t> bytes(size_t(r.resourceBytes > 0 ? r.resourceBytes : 0));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i + 1);
            if (r.resourceBytes >= 0)
                res[{QtFourCC("cdci"), 1}] = bytes;
            // Eight bytes larger than the 72 expected and filled with 0xEE, a value the resource
            // bytes (at most 100) don't reach. This exposes a write past the end, or any write on
            // failure.
            uint8_t out[80];
            std::memset(out, 0xEE, sizeof out);
            EXPECT_EQ((*inst)(0, reinterpret_cast<CodecInfo*>(out)), r.answer);
            for (size_t i = 0; i < sizeof out; ++i)
                EXPECT_EQ(out[i], r.answer == noErr && i < 72 ? uint8_t(i + 1) : 0xEE) << i;
        }
        EXPECT_EQ((*inst)(0, nullptr), paramErr);
    }
}

#if defined(_WIN32)
TEST_F(QtComponent, OpenCreatesRegistryKey) {
    // Removes a key left by an earlier run, so that finding it below proves the open created it.
    // The result is ignored, as the key may not exist.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zephlane\\ZephlaneQt");
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RG")));
    ASSERT_EQ(e.openResult, noErr);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zephlane\\ZephlaneQt", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    // Starts at a value other than the expected 0, so a query that wrote nothing would be noticed.
    DWORD values = 99;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u); // created empty
    RegCloseKey(key);
}
#endif

} // namespace
