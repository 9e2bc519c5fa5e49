// The Premiere plug-ins' log lines. Every line is composed here once; what
// reaches the log file is always finished text. Each deliverable defines
//   extern const char* const kPremiereLogModule = "zephlane_pr_importer";
// (or "zephlane_pr_exporter"), the name of its log files.
#ifndef ZEPHLANE_PREMIERE_LOG_H
#define ZEPHLANE_PREMIERE_LOG_H

#include <string>

#if defined(__GNUC__)
#define PR_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define PR_PRINTF(a, b)
#endif

// A printf-style line; the format is always a literal of the plug-in.
void PrLog(const char* format, ...) PR_PRINTF(1, 2);
// A finished line, written verbatim.
void PrLogText(const std::string& text);

bool PrLogEnabled();
void SetPrLogEnabled(bool enabled);

// Tests watch the lines through an observer; it sees every line, whether or
// not the log file is switched on.
using PrLogObserver = void (*)(const std::string& line);
void SetPrLogObserver(PrLogObserver observer);

#endif
