// A Premiere host of our own for the importer's tests: the basic suite, the
// suites the importer acquires, PPix frames in memory and a log recorder.
#pragma once

#include "host/PremiereHost.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakePPix {
    PrPixelFormat format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> pixels;
};

struct ErrorEvent {
    uint32_t type;
    std::u16string title;
    std::u16string text;
};

// Bytes of one row of a host frame in a pixel format (0: not a frame format).
int32_t HostRowBytes(PrPixelFormat format, int32_t width);

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
    static FakeHost& current();

    imStdParms* stdParms() { return &std_; }
    SPBasicSuite* basic() { return &basic_; }

    // Suites the host refuses (by name), and whether the image suite says
    // formats are stored top-down.
    std::set<std::string> refused;
    bool topLeft = true;
    int32_t extraRowBytes = 0;      // padding the host adds to every PPix row
    PrTime ticksPerSecond = 254016000000;
    int32_t createPPixResult = 0;
    int createDelayMs = 0;          // a slow host frame allocation
    bool recyclePPix = false;       // frames come from a cache of disposed ones, as in the host

    std::atomic<int> ppixCreated{0};
    std::atomic<int> ppixDisposed{0};
    std::atomic<int> acquired{0};
    std::atomic<int> released{0};
    std::vector<ErrorEvent> events;
    // frames handed to the host by a selector; the test disposes of them
    FakePPix* frame(PPixHand h) { return reinterpret_cast<FakePPix*>(h); }
    void dispose(PPixHand h);

    // the audio suite's input, as received
    std::vector<int> audioBits;

    std::mutex cacheLock;
    std::vector<FakePPix*> cache;

private:
    SPBasicSuite basic_{};
    piUtilFuncs util_{};
    piMemFuncs mem_{};
    piSuitesRec suites_{};
    imStdParms std_{};
};

// Records the log lines while it lives.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    std::vector<std::string> lines();
    bool contains(const std::string& line);
    // lines since the last clear
    void clear();

private:
    static void Observe(const std::string& line);
};
