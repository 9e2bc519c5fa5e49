/*
 * Collects the lines given to the log observer while a LogRecorder exists, in one process-wide
 * vector that g_logLock guards for the observer and the readers alike.
 */
#include "FakeHost.h"

#include "PremiereLog.h"

namespace {
std::mutex g_logLock;
std::vector<std::string>* g_log = nullptr;
} // namespace

LogRecorder::LogRecorder() {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log = new std::vector<std::string>;
    SetPrLogObserver(Observe);
}

LogRecorder::~LogRecorder() {
    // Unhooked before the lock is taken and the vector deleted; a call to Observe still waiting
    // for the lock then finds null and drops its line.
    SetPrLogObserver(nullptr);
    std::lock_guard<std::mutex> lock(g_logLock);
    delete g_log;
    g_log = nullptr;
}

void LogRecorder::Observe(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_log)
        g_log->push_back(line);
}

std::vector<std::string> LogRecorder::lines() {
    std::lock_guard<std::mutex> lock(g_logLock);
    return *g_log;
}

bool LogRecorder::contains(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_logLock);
    for (const std::string& l : *g_log)
        if (l == line)
            return true;
    return false;
}

void LogRecorder::clear() {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log->clear();
}
