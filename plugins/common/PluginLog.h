#pragma once
// Diagnostic logs of the editing-host plug-ins: text lines with the local
// time and the calling thread's id, written to a numbered file under the
// user's profile folder (zephlane/<folder>/<base>_<stamp>_NN.log) and, when
// asked, to a console. Every failure of the log is silent. Texts are written
// as given, never read as formats.
//
// PluginLog: the VEGAS and Resolve form, one per process, switched by the
// plug-in's build settings (PluginLogModule). PremiereLog: the Premiere form,
// switched on at run time.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace pluginlog {

// Receives written text: a log file, a console, or a test's buffer.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view text) = 0;
};

// What the log takes from the system; tests replace any of it.
struct Environment {
    std::function<std::tm()> localTime;
    std::function<uint64_t()> threadId;
    // the user's profile folder; empty when there is none
    std::function<std::filesystem::path()> profileFolder;
    // opens a console; null when there is none
    std::function<std::unique_ptr<Sink>()> openConsole;
    // full path of the host's executable
    std::function<std::string()> applicationPath;

    static Environment System();
};

// "%Y%m%d_%H%M%S" and "%Y-%m-%d %H:%M:%S" of a local time.
std::string FileStamp(const std::tm& t);
std::string LineTime(const std::tm& t);

// Creates <folder>/zephlane/<subfolder>/<base>_NN.log with exclusive creation,
// NN from 00 up to 999, taking the next number while a name exists. Fills
// path with the name created. Null when no file could be made.
std::unique_ptr<Sink> CreateNumberedLog(const std::filesystem::path& profile, const std::string& subfolder,
                                        const std::string& base, std::filesystem::path* path);

// Concatenates its arguments as text.
template <typename... T>
std::string Text(const T&... parts) {
    std::ostringstream s;
    (s << ... << parts);
    return s.str();
}

} // namespace pluginlog

class PluginLog {
public:
    explicit PluginLog(pluginlog::Environment env = pluginlog::Environment::System());
    ~PluginLog(); // writes "Log closed" when a file is open
    PluginLog(const PluginLog&) = delete;
    PluginLog& operator=(const PluginLog&) = delete;

    // The process's log, created on first use.
    static PluginLog& instance();

    // folder: "vegas" or "resolve"; base: "zephlane_vegas" or "zephlane_resolve".
    void configure(bool enabled, bool console, std::string folder, std::string base);
    void open();
    void print(std::string_view text);
    template <typename A, typename B, typename... T>
    void print(const A& a, const B& b, const T&... rest) {
        if (enabled_)
            print(std::string_view(pluginlog::Text(a, b, rest...)));
    }

    bool enabled() const { return enabled_; }
    std::filesystem::path filePath() const;

private:
    pluginlog::Environment env_;
    mutable std::mutex lock_;
    std::unique_ptr<pluginlog::Sink> file_;
    std::unique_ptr<pluginlog::Sink> console_;
    std::filesystem::path path_;
    bool consoleOpen_ = false;
    bool console_switch_ = false;
    std::atomic<bool> enabled_{false};
    std::string folder_ = "vegas";
    std::string base_ = "zephlane_vegas";
};

// Module start and unload of a VEGAS or Resolve plug-in: one static object
// built with the plug-in's two switches configures and opens the process's
// log and prints "Module init"; it prints "Module destroy" when the module
// unloads, before the log writes "Log closed".
class PluginLogModule {
public:
    PluginLogModule(bool enabled, bool console, std::string folder, std::string base);
    ~PluginLogModule();
};

// The Premiere form: off until setEnabled(true); the first message while on
// creates and opens the log; lines are "[time] [thread] text".
class PremiereLog {
public:
    // module: "zephlane_pr_importer" or "zephlane_pr_exporter"
    explicit PremiereLog(std::string module, pluginlog::Environment env = pluginlog::Environment::System());
    ~PremiereLog(); // "Module destroy", then "Log closed"
    PremiereLog(const PremiereLog&) = delete;
    PremiereLog& operator=(const PremiereLog&) = delete;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setConsole(bool console) { console_switch_ = console; }
    bool enabled() const { return enabled_; }

    void print(std::string_view text);
    template <typename A, typename B, typename... T>
    void print(const A& a, const B& b, const T&... rest) {
        if (enabled_)
            print(std::string_view(pluginlog::Text(a, b, rest...)));
    }
    std::filesystem::path filePath() const;

private:
    void openLocked();
    void writeLineLocked(std::string_view text);

    pluginlog::Environment env_;
    std::string module_;
    std::atomic<bool> enabled_{false};
    bool console_switch_ = false;
    mutable std::mutex lock_;
    bool created_ = false;
    std::unique_ptr<pluginlog::Sink> file_;
    std::unique_ptr<pluginlog::Sink> console_;
    std::filesystem::path path_;
};
