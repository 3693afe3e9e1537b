/*
 * Each kind of line gets its own budget. serverLog keeps a map from kind to its current span under
 * one mutex, lets kLinesPerSpan lines through per kLogSpan, and counts the rest. That count is
 * said ahead of the kind's first line in the next span. logLibraryMessages installs, once, a
 * protobuf log handler that sends the library's messages through serverLog, with the library's
 * file:line as their kind.
 */
#include "ServerLog.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>
#include <unordered_map>

namespace zt::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What one kind of line has said in its current span.
struct Span {
    SteadyClock::time_point began;
    size_t said = 0;
    size_t unsaid = 0;
};

std::mutex spansMutex;
// By kind: the places in the code that speak, so a few dozen at most.
std::unordered_map<std::string, Span> spans;

LogLevel levelOf(google::protobuf::LogLevel level) {
    switch (level) {
    case google::protobuf::LOGLEVEL_INFO: return LogLevel::Info;
    case google::protobuf::LOGLEVEL_WARNING: return LogLevel::Warn;
    // Error, fatal and any other level become Error.
    default: return LogLevel::Error;
    }
}

void fromLibrary(google::protobuf::LogLevel level, const char* file, int line, const std::string& message) {
    serverLog(levelOf(level), std::string(file ? file : "") + ":" + std::to_string(line), "protobuf: " + message);
}

}  // namespace

void serverLog(LogLevel level, std::string_view kind, const std::string& text) {
    if (!Log::isEnabled(level)) return;
    const auto now = SteadyClock::now();
    size_t unsaid = 0;
    {
        std::lock_guard lock(spansMutex);
        // try_emplace makes a fresh span only for a kind not yet seen; a known kind keeps its
        // counts.
        auto [found, added] = spans.try_emplace(std::string(kind), Span{now});
        Span& span = found->second;
        // A span ends only when its kind speaks again: with 10 said and 3 unsaid, the first line
        // after 60 s starts a new span and carries 3 out to be said before it.
        if (now - span.began >= kLogSpan) {
            unsaid = span.unsaid;
            span = Span{now};
        }
        // The eleventh line of a span is only counted, never written.
        if (span.said == kLinesPerSpan) {
            ++span.unsaid;
            return;
        }
        ++span.said;
    }
    // Writing happens after the lock is released, so one kind's writing does not hold up the
    // counting of others.
    if (unsaid > 0)
        Log::write(level, std::to_string(unsaid) + " more lines like the next one left unsaid");
    Log::write(level, text);
}

void logLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(fromLibrary); });
}

}  // namespace zt::server
