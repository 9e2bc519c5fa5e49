/*
 * Delivers log lines first to an optional observer, then to one PremiereLog built on first use.
 * PrLog formats its arguments and PrLogText passes finished text on; both return early when
 * neither receiver wants the line, which saves the formatting work.
 */
#include "PremiereLog.h"

#include "PluginLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Each deliverable names its log ("zephlane_pr_importer", "zephlane_pr_exporter").
extern const char* const kPremiereLogModule;

namespace {

PremiereLog& ModuleLog() {
    static PremiereLog log(kPremiereLogModule);
    return log;
}

std::atomic<PrLogObserver> g_observer{nullptr};

void Emit(const std::string& line) {
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    if (PrLogObserver observer = g_observer.load())
        observer(line);
    PremiereLog& log = ModuleLog();
    if (log.enabled())
        log.print(std::string_view(line));
}

} // namespace

void PrLog(const char* format, ...) {
    if (!g_observer.load() && !ModuleLog().enabled())
        return;
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return;
    // n excludes the terminator: 511 characters still fit, 512 take the heap path.
    if (size_t(n) < sizeof small) {
        Emit(std::string(small, size_t(n)));
        return;
    }
    std::vector<char> big(size_t(n) + 1);
    // The first vsnprintf used up args, so the list is started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    Emit(std::string(big.data(), size_t(n)));
}

void PrLogText(const std::string& text) {
    if (!g_observer.load() && !ModuleLog().enabled())
        return;
    Emit(text);
}

bool PrLogEnabled() { return ModuleLog().enabled(); }
void SetPrLogEnabled(bool enabled) { ModuleLog().setEnabled(enabled); }
void SetPrLogObserver(PrLogObserver observer) { g_observer.store(observer); }
