#pragma once
// Logging front end: messages with a level go to the installed sinks, each of which turns them into
// text with its own formatter. By default one console sink with a plain formatter is installed.
//
//   ZT_LOG_INFO("loaded " << count << " rows");

#include "Clock.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace zt {

// Ordered by importance; the values are flags, as the frame's formatter expects.
enum class LogLevel { Error = 1, Warn = 2, Info = 4, Debug = 8, Verbose = 16 };

struct LogMessage {
    LogLevel level;
    std::string text;
    std::string function;
    std::string file;
    unsigned line = 0;
    WallTime time;
};

using LogFormatter = std::function<std::string(const LogMessage&)>;

// "ERROR  message" and so on: the level name, padded, then the text.
std::string plainLogFormat(const LogMessage& message);

class LogSink {
public:
    virtual ~LogSink() = default;
    // Formats and writes one message; called with the log's lock held, so one at a time.
    void log(const LogMessage& message);
    void setFormatter(LogFormatter formatter);

protected:
    virtual void write(const LogMessage& message, const std::string& formatted) = 0;

private:
    std::mutex formatterMutex_;
    LogFormatter formatter_ = plainLogFormat;
};

// Writes each message as one line to a terminal stream, coloured by level: errors red, warnings
// orange, info blue, debug and verbose in the terminal's own colour.
class ConsoleSink : public LogSink {
public:
    enum class Colors { Auto, Always, Never };
    // Auto colours only when `stream` is a terminal.
    explicit ConsoleSink(std::FILE* stream = stderr, Colors colors = Colors::Auto);

    // The escape sequence that starts a message of `level`, or "" for the default colour.
    static const char* colorOf(LogLevel level);

protected:
    void write(const LogMessage& message, const std::string& formatted) override;

private:
    std::FILE* stream_;
    bool colored_;
};

class Log {
public:
    // Messages less important than `level` are dropped; the default is Info.
    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool isEnabled(LogLevel level);

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
    // Removes every sink, the default console sink included.
    static void removeAllSinks();

    static void write(LogLevel level, std::string text, const char* function = "",
                      const char* file = "", unsigned line = 0);
};

// The platform's console, apart from the logging sinks: `line` is written at once, with a newline,
// to standard error (or to the stream a test installs; nullptr restores standard error).
void writeToConsole(const std::string& line);
void setConsoleStream(std::FILE* stream);

}  // namespace zt

#define ZT_LOG_AT(lvl, stream_expr)                                                            \
    do {                                                                                       \
        if (::zt::Log::isEnabled(lvl)) {                                                       \
            std::ostringstream zt_log_stream_;                                                 \
            zt_log_stream_ << stream_expr;                                                     \
            ::zt::Log::write(lvl, std::move(zt_log_stream_).str(), __func__, __FILE__, __LINE__); \
        }                                                                                      \
    } while (false)

#define ZT_LOG_ERROR(stream_expr) ZT_LOG_AT(::zt::LogLevel::Error, stream_expr)
#define ZT_LOG_WARN(stream_expr) ZT_LOG_AT(::zt::LogLevel::Warn, stream_expr)
#define ZT_LOG_INFO(stream_expr) ZT_LOG_AT(::zt::LogLevel::Info, stream_expr)
#define ZT_LOG_DEBUG(stream_expr) ZT_LOG_AT(::zt::LogLevel::Debug, stream_expr)
#define ZT_LOG_VERBOSE(stream_expr) ZT_LOG_AT(::zt::LogLevel::Verbose, stream_expr)
