#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Runs the SDL smoke program on the display there is, or under a virtual X server.
TEST(SdlHost, OpensTheWindowTakesAClickAndShowsTheResult) {
    std::string program = ZT_SDL_SMOKE_PROGRAM;
    std::string command;
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        command = program;
    } else if (std::system("command -v xvfb-run > /dev/null 2>&1") == 0) {
        command = "xvfb-run -a -s '-screen 0 1024x768x24' " + program;
    } else {
        GTEST_SKIP() << "no display and no xvfb-run";
    }
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}
