/*
 * Writes diagnostic lines to a numbered file and, if switched on, to a console. An Environment
 * supplies time, thread id, folder and console, and CreateNumberedLog turns the folder and a base
 * name into a Sink that the log owns. PluginLog must be configured and opened before its print has
 * anywhere to write, while PremiereLog opens itself on the first print that finds it enabled. In
 * both, one mutex guards the sinks and the path, and exceptions thrown while opening or writing
 * are swallowed.
 */
#include "PluginLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace pluginlog {
namespace {

#ifdef _WIN32
// Unbuffered text-mode file: line feeds go out as CR LF.
class FileSink : public Sink {
public:
    explicit FileSink(HANDLE h) : h_(h) {}
    ~FileSink() override { CloseHandle(h_); }
    void write(std::string_view text) override {
        std::string out;
        out.reserve(text.size() + 8);
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        DWORD done = 0;
        if (!out.empty())
            WriteFile(h_, out.data(), DWORD(out.size()), &done, nullptr);
    }

private:
    HANDLE h_;
};

class ConsoleSink : public Sink {
public:
    void write(std::string_view text) override {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD done = 0;
        if (out && out != INVALID_HANDLE_VALUE && !text.empty())
            WriteFile(out, text.data(), DWORD(text.size()), &done, nullptr);
    }
};

// 1 created, 0 exists, -1 other failure
int CreateExclusive(const std::filesystem::path& p, std::unique_ptr<Sink>* sink) {
    // CREATE_NEW makes the existence test and the creation one step, so two processes cannot end
    // up writing to the same file.
    HANDLE h = CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) ? 0 : -1;
    }
    *sink = std::make_unique<FileSink>(h);
    return 1;
}
#else
class FileSink : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    ~FileSink() override { ::close(fd_); }
    void write(std::string_view text) override {
        const char* p = text.data();
        size_t n = text.size();
        // A write may take only part of the text, so the loop goes on from the first byte not yet
        // taken. An interrupted call is repeated; another error, or a result of zero, drops the
        // rest.
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return;
            p += w;
            n -= size_t(w);
        }
    }

private:
    int fd_;
};

class ConsoleSink : public Sink {
public:
    void write(std::string_view text) override { fwrite(text.data(), 1, text.size(), stderr); }
};

int CreateExclusive(const std::filesystem::path& p, std::unique_ptr<Sink>* sink) {
    // O_EXCL makes a taken name fail with EEXIST, which becomes 0 and sends the caller on to the
    // next number.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    *sink = std::make_unique<FileSink>(fd);
    return 1;
}
#endif

// Takes views, so temporaries that callers build with Two or std::to_string must outlive the call;
// they last until the full expression containing it ends.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts)
        s.append(p);
    return s;
}

// Pads to at least two digits and never cuts: 7 gives "07", 42 stays "42", and 100 stays "100", so
// file numbers above 99 get longer.
std::string Two(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2)
        s.insert(s.begin(), '0');
    return s;
}

std::string RightAligned(std::string s, size_t width) {
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s;
}

} // namespace

// std::tm counts years from 1900 and months from 0: tm_year 100 gives "2000" and tm_mon 0 gives
// "01".
std::string FileStamp(const std::tm& t) {
    return Join({std::to_string(t.tm_year + 1900), Two(t.tm_mon + 1), Two(t.tm_mday), "_", Two(t.tm_hour),
                 Two(t.tm_min), Two(t.tm_sec)});
}

std::string LineTime(const std::tm& t) {
    return Join({std::to_string(t.tm_year + 1900), "-", Two(t.tm_mon + 1), "-", Two(t.tm_mday), " ", Two(t.tm_hour),
                 ":", Two(t.tm_min), ":", Two(t.tm_sec)});
}

std::unique_ptr<Sink> CreateNumberedLog(const std::filesystem::path& profile, const std::string& subfolder,
                                        const std::string& base, std::filesystem::path* path) {
    if (profile.empty())
        return nullptr;
    std::error_code ec;
    std::filesystem::path folder = profile / "zephlane";
    // create_directory makes one level at a time, hence two calls, and the profile folder must
    // already exist. Errors are ignored here because a missing folder shows when the file cannot
    // be created.
    std::filesystem::create_directory(folder, ec);
    folder /= subfolder;
    std::filesystem::create_directory(folder, ec);
    for (int n = 0; n <= 999; ++n) {
        std::filesystem::path p = folder / Join({base, "_", Two(n), ".log"});
        std::unique_ptr<Sink> sink;
        int r = CreateExclusive(p, &sink);
        if (r > 0) {
            if (path)
                *path = p;
            return sink;
        }
        if (r < 0)
            return nullptr;
    }
    return nullptr;
}

Environment Environment::System() {
    Environment e;
    e.localTime = [] {
        std::time_t now = std::time(nullptr);
        std::tm t{};
#ifdef _WIN32
        localtime_s(&t, &now);
#else
        localtime_r(&now, &t);
#endif
        return t;
    };
    e.threadId = []() -> uint64_t {
#ifdef _WIN32
        return GetCurrentThreadId();
#else
        return uint64_t(syscall(SYS_gettid));
#endif
    };
    e.profileFolder = []() -> std::filesystem::path {
#ifdef _WIN32
        wchar_t buf[MAX_PATH] = {};
        if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, buf) != S_OK)
            return {};
        return std::filesystem::path(buf);
#else
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        return std::filesystem::path(home);
#endif
    };
    e.openConsole = []() -> std::unique_ptr<Sink> {
#ifdef _WIN32
        if (!AllocConsole())
            return nullptr;
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        COORD size = {120, 500};
        SetConsoleScreenBufferSize(out, size);
#endif
        return std::make_unique<ConsoleSink>();
    };
    e.applicationPath = []() -> std::string {
#ifdef _WIN32
        wchar_t buf[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
        if (n == 0 || n > MAX_PATH)
            return {};
        int len = WideCharToMultiByte(CP_UTF8, 0, buf, int(n), nullptr, 0, nullptr, nullptr);
        std::string s(size_t(len > 0 ? len : 0), '\0');
        if (len > 0)
            WideCharToMultiByte(CP_UTF8, 0, buf, int(n), s.data(), len, nullptr, nullptr);
        return s;
#else
        char buf[261] = {};
        // readlink adds no terminating zero, so the string is built from the returned count; a
        // path longer than 260 bytes comes out cut.
        ssize_t n = readlink("/proc/self/exe", buf, 260);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
#endif
    };
    return e;
}

} // namespace pluginlog

using namespace pluginlog;

PluginLog::PluginLog(Environment env) : env_(std::move(env)) {}

PluginLog::~PluginLog() {
    // print locks the mutex itself and std::mutex is not recursive, so the closing line has to be
    // written before the guard below is taken.
    try {
        if (file_)
            print("Log closed");
        std::lock_guard<std::mutex> g(lock_);
        file_.reset();
        console_.reset();
    } catch (...) {
    }
}

PluginLog& PluginLog::instance() {
    // Built on the first call and destroyed in reverse order of construction, which
    // PluginLogModule depends on.
    static PluginLog log;
    return log;
}

void PluginLog::configure(bool enabled, bool console, std::string folder, std::string base) {
    std::lock_guard<std::mutex> g(lock_);
    enabled_ = enabled;
    console_switch_ = console;
    folder_ = std::move(folder);
    base_ = std::move(base);
}

void PluginLog::open() {
    if (!enabled_)
        return;
    try {
        {
            // This scope ends before the prints below, since they lock the same mutex.
            std::lock_guard<std::mutex> g(lock_);
            if (console_switch_ && !consoleOpen_) {
                console_ = env_.openConsole ? env_.openConsole() : nullptr;
                consoleOpen_ = console_ != nullptr;
            }
            if (!file_) {
                std::string base = Join({base_, "_", FileStamp(env_.localTime())});
                std::filesystem::path profile = env_.profileFolder ? env_.profileFolder() : std::filesystem::path();
                if (profile.empty())
                    return;
                file_ = CreateNumberedLog(profile, folder_, base, &path_);
            }
        }
        print("Log opened");
        print("Application: ", env_.applicationPath ? env_.applicationPath() : std::string());
    } catch (...) {
    }
}

void PluginLog::print(std::string_view text) {
    if (!enabled_)
        return;
    try {
        std::lock_guard<std::mutex> g(lock_);
        if (!file_ && !console_)
            return;
        // Padding keeps the columns aligned but never cuts: thread 42 gets three spaces in front,
        // and a six-digit id widens its field.
        std::string prefix = Join({"[", LineTime(env_.localTime()), "] [", RightAligned(std::to_string(env_.threadId()), 5),
                                   "] [", RightAligned("0", 10), "] "});
        size_t start = 0;
        // Each line of the text gets the prefix, and a piece keeps its line feed: "a\nb" goes out
        // as prefix and "a\n", then prefix and "b". Testing at the end of the loop lets an empty
        // text still produce one prefixed line.
        do {
            size_t end = text.find('\n', start);
            end = end == std::string_view::npos ? text.size() : end + 1;
            std::string line = prefix;
            line.append(text.substr(start, end - start));
            if (console_)
                console_->write(line);
            if (file_)
                file_->write(line);
            start = end;
        } while (start < text.size());
        // Ends the last line if the text did not: "b" gets its line feed here, "b\n" has already
        // written its own.
        if (text.empty() || text.back() != '\n') {
            if (console_)
                console_->write("\n");
            if (file_)
                file_->write("\n");
        }
    } catch (...) {
    }
}

std::filesystem::path PluginLog::filePath() const {
    std::lock_guard<std::mutex> g(lock_);
    return path_;
}

PluginLogModule::PluginLogModule(bool enabled, bool console, std::string folder, std::string base) {
    // Calling instance() here completes the log before this constructor returns, so a static
    // module object is destroyed first and can still print "Module destroy" into an open log.
    PluginLog& log = PluginLog::instance();
    log.configure(enabled, console, std::move(folder), std::move(base));
    log.open();
    log.print("Module init");
}

PluginLogModule::~PluginLogModule() { PluginLog::instance().print("Module destroy"); }

PremiereLog::PremiereLog(std::string module, Environment env) : env_(std::move(env)), module_(std::move(module)) {}

PremiereLog::~PremiereLog() {
    try {
        // Must come before the guard, as print locks too. If nothing was printed so far, this
        // message itself creates the log.
        if (enabled_)
            print("Module destroy");
        std::lock_guard<std::mutex> g(lock_);
        if (file_ || console_)
            writeLineLocked("Log closed");
        file_.reset();
        console_.reset();
    } catch (...) {
    }
}

void PremiereLog::openLocked() {
    // Set before the attempt, so a failure or exception further down is not retried on each
    // message; later prints use whichever sinks were opened.
    created_ = true;
    std::string base = Join({module_, "_", FileStamp(env_.localTime())});
    std::filesystem::path profile = env_.profileFolder ? env_.profileFolder() : std::filesystem::path();
    if (profile.empty())
        return;
    file_ = CreateNumberedLog(profile, "adobe", base, &path_);
    if (console_switch_)
        console_ = env_.openConsole ? env_.openConsole() : nullptr;
    writeLineLocked("Log opened");
    writeLineLocked(Join({"Application: ", env_.applicationPath ? env_.applicationPath() : std::string()}));
}

// The caller holds lock_. The whole line goes to each sink in one write, and unlike in
// PluginLog::print, line feeds inside the text get no prefix of their own.
void PremiereLog::writeLineLocked(std::string_view text) {
    if (!file_ && !console_)
        return;
    std::string line = Join({"[", LineTime(env_.localTime()), "] [", std::to_string(env_.threadId()), "] "});
    line.append(text);
    line += '\n';
    if (console_)
        console_->write(line);
    if (file_)
        file_->write(line);
}

void PremiereLog::print(std::string_view text) {
    if (!enabled_)
        return;
    try {
        // The lock covers both the test of created_ and the opening, so two threads printing first
        // create a single log.
        std::lock_guard<std::mutex> g(lock_);
        if (!created_)
            openLocked();
        writeLineLocked(text);
    } catch (...) {
    }
}

std::filesystem::path PremiereLog::filePath() const {
    std::lock_guard<std::mutex> g(lock_);
    return path_;
}
