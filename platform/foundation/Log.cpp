/*
 * Keeps the process-wide log state (sink list, level threshold) in a lazily built static. Each
 * message is filtered against the level and handed to every sink in turn under one mutex. Each
 * sink copies its formatter under its own lock, formats, then writes; ConsoleSink decides at
 * construction whether to colour. A separate console writer has its own lock and stream, apart
 * from the sinks.
 */
#include "Log.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace zt {

namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN ";
    case LogLevel::Info: return "INFO ";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Verbose: return "VBOSE";
    }
    // Covers values outside the enum, which the switch does not.
    return "VBOSE";
}

struct LogState {
    std::mutex mutex;
    // Starts with one console sink, so messages print before any setup.
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleSink>()};
    // Atomic so isEnabled reads it without taking the sink mutex.
    std::atomic<int> level{static_cast<int>(LogLevel::Info)};
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

std::string plainLogFormat(const LogMessage& message) {
    return std::string(levelName(message.level)) + "  " + message.text;
}

void LogSink::log(const LogMessage& message) {
    LogFormatter formatter;
    {
        std::lock_guard lock(formatterMutex_);
        // The copy lets formatting run without formatterMutex_ held, so setFormatter does not wait
        // on it.
        formatter = formatter_;
    }
    // An empty formatter, set explicitly, writes the bare text.
    write(message, formatter ? formatter(message) : message.text);
}

void LogSink::setFormatter(LogFormatter formatter) {
    std::lock_guard lock(formatterMutex_);
    formatter_ = std::move(formatter);
}

ConsoleSink::ConsoleSink(std::FILE* stream, Colors colors)
    : stream_(stream),
      colored_(colors == Colors::Always || (colors == Colors::Auto && ::isatty(::fileno(stream)))) {}

const char* ConsoleSink::colorOf(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "\033[31m";
    case LogLevel::Warn: return "\033[38;5;208m";
    case LogLevel::Info: return "\033[34m";
    default: return "";
    }
}

void ConsoleSink::write(const LogMessage& message, const std::string& formatted) {
    const char* color = colored_ ? colorOf(message.level) : "";
    // Only a non-empty escape gets the reset sequence, so uncoloured levels print no escapes at
    // all.
    if (*color)
        std::fprintf(stream_, "%s%s\033[0m\n", color, formatted.c_str());
    else
        std::fprintf(stream_, "%s\n", formatted.c_str());
    // Flushes each line so it appears at once rather than sitting in the stream's buffer.
    std::fflush(stream_);
}

void Log::setLevel(LogLevel level) { state().level = static_cast<int>(level); }
LogLevel Log::level() { return static_cast<LogLevel>(state().level.load()); }
// Compares flag values numerically, e.g. threshold Info (4) admits Error 1, Warn 2 and Info 4 but
// drops Debug 8.
bool Log::isEnabled(LogLevel level) { return static_cast<int>(level) <= state().level.load(); }

void Log::addSink(std::shared_ptr<LogSink> sink) {
    if (!sink) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Removes every entry pointing to the same sink; a sink not in the list leaves it unchanged.
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Log::removeAllSinks() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

void Log::write(LogLevel level, std::string text, const char* function, const char* file,
                unsigned line) {
    // Checked again here because write can be called directly, not only through the macros.
    if (!isEnabled(level)) return;
    // Null function or file names become empty strings; the time stamp comes from Clock::wallNow,
    // so it is virtual under a TestClock.
    LogMessage message{level, std::move(text), function ? function : "", file ? file : "", line,
                       Clock::wallNow()};
    auto& s = state();
    // Sinks run in insertion order with this mutex held, so a sink must not log from its own
    // write.
    std::lock_guard lock(s.mutex);
    for (const auto& sink : s.sinks) sink->log(message);
}

namespace {
std::mutex consoleMutex;
std::FILE* consoleStream = nullptr;
}  // namespace

void writeToConsole(const std::string& line) {
    std::lock_guard lock(consoleMutex);
    // Falls back to standard error whenever no stream is installed.
    std::FILE* out = consoleStream ? consoleStream : stderr;
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

void setConsoleStream(std::FILE* stream) {
    std::lock_guard lock(consoleMutex);
    consoleStream = stream;
}

}  // namespace zt
