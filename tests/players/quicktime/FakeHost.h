// A fake QuickTime host over our declarations: handles, component instances,
// image descriptions with extensions, public resources, a scripted dialog,
// compression sessions, pixel buffers and a small CoreFoundation. On Windows
// it is the DLL the component imports its host calls from, so the test
// program and the component share one host.
#ifndef ZEPHLANE_QT_FAKE_HOST_H
#define ZEPHLANE_QT_FAKE_HOST_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/QtHost.h"

constexpr OSErr kFakeResNotFound = -192;
constexpr OSErr kFakeExtensionNotFound = -2026;
constexpr ComponentResult kFakeDelegateAnswer = 0x7777;

struct FakeEmittedFrame {
    std::vector<uint8_t> data;
    uint32_t flags;
    int32_t frameCount;
};

struct FakeHostState {
    // base image decompressor
    OSErr openBaseResult = noErr;
    int baseOpen = 0;              // open base instances
    std::vector<int16_t> delegated; // selectors passed on to it
    std::vector<int16_t> baseImplements;
    ComponentInstance baseTarget = nullptr;
    // calls through CallComponentFunctionWithStorage: the last handler and its parameter bytes
    int calls = 0;
    ComponentFunctionUPP lastHandler = nullptr;
    int lastParamSize = -1;
    // public resources by (type, id)
    std::map<std::pair<OSType, int16_t>, std::vector<uint8_t>> resources;
    // resource files
    OSErr openResFileResult = noErr;
    int16_t curResFile = 1;
    int resFilesOpen = 0;
    // image descriptions
    OSErr addExtensionResult = noErr;
    // dialog
    bool dialogFails = false;
    std::deque<int16_t> dialogHits; // items hit, in order; Cancel when empty
    int dialogsOpen = 0;
    int16_t dialogDefaultItem = 0, dialogCancelItem = 0;
    int16_t checkValueShown = -1; // check box value when the loop started
    int16_t checkHilite = 0;
    ModalFilterUPP dialogFilter = nullptr;
    int16_t dialogResFile = 0; // current resource file when the dialog was made
    // sessions
    OSErr createFrameResult = noErr;
    int encodedFramesLive = 0;
    int optionsRetains = 0;
    OSErr memError = noErr;
};

#if defined(_WIN32)
#if defined(QT_HOST_IMPLEMENTATION)
#define FAKE_HOST_API __declspec(dllexport)
#else
#define FAKE_HOST_API __declspec(dllimport)
#endif
#else
#define FAKE_HOST_API
#endif

FAKE_HOST_API FakeHostState& FakeHost();
FAKE_HOST_API void FakeHostReset();
FAKE_HOST_API int FakeLiveHandles();

FAKE_HOST_API ComponentInstance FakeNewComponent(OSType type, OSType subtype);
FAKE_HOST_API void FakeDisposeComponent(ComponentInstance c);
FAKE_HOST_API Handle FakeStorage(ComponentInstance c);

FAKE_HOST_API Handle FakeNewHandleWith(const std::vector<uint8_t>& bytes);
FAKE_HOST_API std::vector<uint8_t> FakeHandleBytes(Handle h);

FAKE_HOST_API ImageDescriptionHandle FakeNewImageDescription(int16_t width, int16_t height, int16_t depth);
FAKE_HOST_API void FakeDisposeImageDescription(ImageDescriptionHandle desc);
FAKE_HOST_API void FakeAddExtension(ImageDescriptionHandle desc, OSType type, const std::vector<uint8_t>& bytes);
// the bytes of the index-th (1-based) extension of a type; empty when missing
FAKE_HOST_API std::vector<uint8_t> FakeExtension(ImageDescriptionHandle desc, OSType type, int index = 1);
FAKE_HOST_API int FakeExtensionCount(ImageDescriptionHandle desc, OSType type);

FAKE_HOST_API ICMCompressorSessionRef FakeNewSession();
FAKE_HOST_API const std::vector<FakeEmittedFrame>& FakeSessionFrames(ICMCompressorSessionRef s);
FAKE_HOST_API void FakeDisposeSession(ICMCompressorSessionRef s);
FAKE_HOST_API ICMCompressionSessionOptionsRef FakeNewOptions();
FAKE_HOST_API int FakeOptionsRefs(ICMCompressionSessionOptionsRef o);
FAKE_HOST_API void FakeDisposeOptions(ICMCompressionSessionOptionsRef o);
FAKE_HOST_API ICMCompressorSourceFrameRef FakeNewSourceFrame(int width, int height, OSType pixelFormat,
                                                              int bytesPerRow, void* base);
FAKE_HOST_API int FakeSourceFrameLocks(ICMCompressorSourceFrameRef f);
FAKE_HOST_API void FakeDisposeSourceFrame(ICMCompressorSourceFrameRef f);

FAKE_HOST_API int FakeCFLiveObjects();
FAKE_HOST_API CFTypeRef FakeCFDictionaryValue(CFDictionaryRef d, const char* key);
FAKE_HOST_API int FakeCFDictionaryCount(CFDictionaryRef d);
FAKE_HOST_API std::vector<int32_t> FakeCFNumbers(CFTypeRef arrayOrNumber);

#endif
