/*
 * Checks the logging front end: a level filter that skips even evaluating a message's stream
 * expression, formatters that see the calling function and line, the default plain layout, and
 * ConsoleSink's colouring. RecordingSink keeps each formatted line in memory. The fixture adds it
 * for one test and then removes it, restoring the level, because Log's sinks and level belong to
 * the whole process.
 */
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace zt;

namespace {

class RecordingSink : public LogSink {
public:
    std::vector<std::string> lines;

protected:
    // Receives the text after the sink's formatter has run, so lines holds exactly what a printing
    // sink would print.
    void write(const LogMessage&, const std::string& formatted) override { lines.push_back(formatted); }
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything changes the level, so TearDown can put it back.
        previousLevel = Log::level();
        Log::addSink(sink);
    }
    void TearDown() override {
        Log::removeSink(sink);
        Log::setLevel(previousLevel);
    }
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    LogLevel previousLevel{};
};

}  // namespace

TEST_F(LogTest, LevelFiltersAndTheFormatterSeesFunctionAndLine) {
    Log::setLevel(LogLevel::Info);
    sink->setFormatter([](const LogMessage& m) {
        // line > 0 prints as 1 or 0, so the expected lines need no source line numbers.
        return m.function + ":" + std::to_string(m.line > 0) + " " + m.text;
    });
    int evaluated = 0;
    ZT_LOG_ERROR("e" << 1);
    ZT_LOG_WARN("w");
    ZT_LOG_INFO("i");
    ZT_LOG_DEBUG("d" << ++evaluated);  // below the level: not even evaluated
    ZT_LOG_VERBOSE("v");
    EXPECT_EQ(evaluated, 0);
    // TEST_F puts the test body in a method named TestBody, which is the function the macros
    // record.
    const std::string fn = "TestBody";
    EXPECT_EQ(sink->lines, (std::vector<std::string>{fn + ":1 e1", fn + ":1 w", fn + ":1 i"}));

    Log::setLevel(LogLevel::Verbose);
    ZT_LOG_VERBOSE("v");
    EXPECT_EQ(sink->lines.back(), fn + ":1 v");
}

TEST_F(LogTest, PlainDefaultFormat) {
    Log::setLevel(LogLevel::Verbose);
    ZT_LOG_WARN("careful");
    ZT_LOG_VERBOSE("chatty");
    // The level name is padded so that every message text starts in the same column.
    EXPECT_EQ(sink->lines, (std::vector<std::string>{"WARN   careful", "VBOSE  chatty"}));
}

TEST(ConsoleSink, ColoursByLevelOnlyWhenAsked) {
    char buffer[256] = {};
    // fmemopen writes into the zeroed buffer, so after fclose it is a terminated string holding
    // everything both sinks wrote, in order.
    std::FILE* stream = fmemopen(buffer, sizeof buffer, "w");
    ASSERT_NE(stream, nullptr);
    auto colored = std::make_shared<ConsoleSink>(stream, ConsoleSink::Colors::Always);
    auto plain = std::make_shared<ConsoleSink>(stream, ConsoleSink::Colors::Never);
    colored->setFormatter([](const LogMessage& m) { return m.text; });
    plain->setFormatter([](const LogMessage& m) { return m.text; });
    // With Always, Error gets a colour code and a reset around it, but Debug is written without
    // one; the Never sink adds none even for Error.
    colored->log(LogMessage{LogLevel::Error, "red", "", "", 0, {}});
    colored->log(LogMessage{LogLevel::Debug, "default", "", "", 0, {}});
    plain->log(LogMessage{LogLevel::Error, "plain", "", "", 0, {}});
    std::fclose(stream);
    EXPECT_STREQ(buffer, "\033[31mred\033[0m\ndefault\nplain\n");
    EXPECT_STREQ(ConsoleSink::colorOf(LogLevel::Warn), "\033[38;5;208m");
    EXPECT_STREQ(ConsoleSink::colorOf(LogLevel::Info), "\033[34m");
}
