// The version check: the comparison, the reply reader, and the update alert against the server.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "services/JSONParser.h"
#include "app/MainViewController.h"
#include "app/VersionViewModel.h"
#include "app/ZTLogFormatter.h"
#include "foundation/MainLoop.h"
#include "services/ServiceCatalogue.h"
#include "services/VersionService.h"

namespace zt::test {
namespace {

TEST(VersionComparison, ReadsRunsOfDigitsAsNumbersAndMissingPartsAsZero) {
    struct Case {
        const char* current;
        const char* latest;
        bool older;
    } cases[] = {
        {"1.9", "1.10", true},   {"2.0", "2.0.1", true},  {"2.10", "2.9", false}, {"2.0", "2.0", false},
        {"2.0", "2.0.0", false}, {"2.0.0", "2.0", false}, {"1.0.0", "1.0.1", true}, {"1.0.0", "", false},
        {"1.0.0", "abc", false}, {"", "0.1", true},        {"3", "2.99.99", false},
        {"1.0.0", "99999999999999999999999.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionViewModel::version(c.current, c.latest), c.older) << c.current << " vs " << c.latest;
    }
}

// Only a reply whose result is 0 and whose value is a string holding a JSON object gives a map. A
// nonzero result, an object in place of the string, a string holding an array, text that is not
// JSON and a top-level array each give an empty optional.
TEST(VersionReply, OnlyResultZeroWithAnObjectValueGivesInformation) {
    auto info = JSONParser::parseAPPVersionInfo(
        R"({"result":0,"value":"{\"latestVer\":\"2.1.0\",\"url\":\"https://x/y\",\"appid\":7,\"updateMsg\":\"新\"}"})");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["latestVer"], "2.1.0");
    EXPECT_EQ((*info)["url"], "https://x/y");
    EXPECT_EQ((*info)["appid"], 7);
    // The reply's updateMsg field is expected in the map under the key updateMsgs.
    EXPECT_EQ((*info)["updateMsgs"], "新");
    for (const char* reply : {R"({"result":1,"value":"{}"})", R"({"result":0,"value":{}})", R"({"result":0,"value":"[1]"})",
                              "not json", R"([0])"}) {
        EXPECT_FALSE(JSONParser::parseAPPVersionInfo(reply)) << reply;
    }
}

// "result" is read by its integer value: a number or a numeric text; missing or junk is 0.
TEST(VersionReply, ResultCountsByItsIntegerValue) {
    // Worked cases: the number 0.5 truncates to 0 and passes, " 2x" reads as 2 and fails, and
    // null, "ok" or a missing field read as 0 and pass.
    const std::pair<const char*, bool> cases[] = {
        {R"("result":0,)", true},       {R"("result":"0",)", true},    {R"("result":1,)", false},
        {R"("result":"1",)", false},    {"", true},                    {R"("result":"ok",)", true},
        {R"("result":null,)", true},    {R"("result":" 2x",)", false}, {R"("result":0.5,)", true},
    };
    for (const auto& [result, accepted] : cases) {
        // Each case splices its result field in front of the same acceptable value, so only the
        // result decides.
        std::string reply = std::string("{") + result + R"("value":"{\"latestVer\":\"2.1.0\"}"})";
        EXPECT_EQ(JSONParser::parseAPPVersionInfo(reply).has_value(), accepted) << reply;
    }
}

// Each level's prefix is padded to the same width. The formatted line joins the prefix,
// [function], [line N] and the text; the file name is left out.
TEST(LogFormatter, PrefixesEachLevelAndJoinsFunctionLineAndText) {
    ZTLogFormatter formatter;
    LogMessage message{LogLevel::Info, "ready", "launch", "AppDelegate.cpp", 42, {}};
    EXPECT_EQ(formatter.formatLogMessage(message), "[INFO]  >  [launch][line 42] ready");
    EXPECT_STREQ(ZTLogFormatter::prefix(1), "[ERROR] >  ");
    EXPECT_STREQ(ZTLogFormatter::prefix(2), "[WARN]  >  ");
    EXPECT_STREQ(ZTLogFormatter::prefix(8), "[DEBUG] >  ");
    EXPECT_STREQ(ZTLogFormatter::prefix(16), "[VBOSE] >  ");
}

class VersionCheckTest : public AppTest {
protected:
    // Registers the version service on the test server, offering `latest` at `url`. The tests call
    // it before launchAndCheck.
    void offer(const std::string& latest, const std::string& url = "https://apps.example.com/zentar") {
        server::VersionOffer version;
        version.latestVer = latest;
        version.url = url;
        server_->services().add(kServiceAppVersion, server::makeVersionService(version));
    }
    // Launches, waits for the main tab bar and for the version reply.
    MainViewController& launchAndCheck() {
        launch();
        EXPECT_TRUE(waitForMainTabBar());
        auto& main = *delegate_->mainViewController();
        // First waits up to 10 s for the server's journal to record a version request, then up to
        // 1.5 s for the alert. The alert may still be null, so the no-alert tests pass only after
        // the full 1.5 s.
        MainLoop::shared().runUntil([&] { return !server_->journal().entriesFor(kServiceAppVersion).empty(); },
                                    std::chrono::seconds(10));
        MainLoop::shared().runUntil([&] { return main.updateAlert() != nullptr; }, std::chrono::milliseconds(1500));
        return main;
    }
};

TEST_F(VersionCheckTest, NewerVersionShowsTheAlertAndOpensTheDownloadPage) {
    startServer();
    offer("1.0.1");
    auto& main = launchAndCheck();
    ASSERT_TRUE(main.updateAlert());
    EXPECT_TRUE(main.updateAlert()->isVisible());
    EXPECT_EQ(main.updateAlert()->message(), "应用有新版本，是否需要更新");
    // The update title sits at the cancel-button index, so that button opens the download page.
    // Clicking it must open the offered address once and nothing else.
    EXPECT_EQ(main.updateAlert()->buttonTitleAtIndex(main.updateAlert()->cancelButtonIndex()), "前往更新");
    main.updateAlert()->clickButton(main.updateAlert()->cancelButtonIndex());
    EXPECT_EQ(Application::sharedApplication().openedURLs(), std::vector<std::string>{"https://apps.example.com/zentar"});
}

// The update alert's texts come from the string table.
TEST_F(VersionCheckTest, TheUpdateAlertsTextsGoThroughTheStringTable) {
    // Every text the alert shows, its message and each button title, must be marked as coming from
    // the string table. Unmarked texts found in the alert's on-screen views join the same list, so
    // one failure names them all.
    StringTableMarking marking;
    startServer();
    offer("1.0.1");
    auto& main = launchAndCheck();
    ASSERT_TRUE(main.updateAlert());
    auto& alert = *main.updateAlert();
    std::vector<std::string> texts{alert.message()};
    for (int i = 0; i < alert.numberOfButtons(); ++i) texts.push_back(alert.buttonTitleAtIndex(i));
    auto unmarked = marking.unmarked(texts, "alert");
    for (auto& text : marking.unmarkedIn(alert, "alert on screen")) unmarked.push_back(text);
    EXPECT_TRUE(unmarked.empty()) << StringTableMarking::join(unmarked);
}

TEST_F(VersionCheckTest, SameVersionWrittenShorterShowsNoAlert) {
    startServer();
    // 1.0.1 brings the alert and 1.0 does not, so the running version compares no lower than 1.0
    // once missing parts read as zero.
    offer("1.0");
    auto& main = launchAndCheck();
    // Exactly one request reaches the server, so the check runs once per launch.
    EXPECT_EQ(server_->journal().entriesFor(kServiceAppVersion).size(), 1u);
    EXPECT_FALSE(main.updateAlert());
}

TEST_F(VersionCheckTest, LaterCloseTheAlertAndAnAddressThatIsNoWebPageIsNotOpened) {
    startServer();
    // 9.0 is newer, so the alert appears, but the offered address is a script, not a web page.
    offer("9.0", "javascript:alert(1)");
    auto& main = launchAndCheck();
    ASSERT_TRUE(main.updateAlert());
    main.updateAlert()->clickButton(1);  // "稍后再说"
    EXPECT_FALSE(main.updateAlert()->isVisible());
    EXPECT_TRUE(Application::sharedApplication().openedURLs().empty());

    // Calling the delegate directly with the update button's index still opens nothing, because
    // the offered address is not a web page.
    main.clickedButtonAtIndex(*main.updateAlert(), main.updateAlert()->cancelButtonIndex());
    EXPECT_TRUE(Application::sharedApplication().openedURLs().empty());
}

}  // namespace
}  // namespace zt::test
