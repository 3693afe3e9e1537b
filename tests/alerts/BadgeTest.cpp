// Unread badges: each kind's entry against the replies' ids and the "viewed" marks.

#include "alerts/BadgeManager.h"
#include "foundation/AppDirectories.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

#include <thread>

namespace zt {
namespace {

class BadgeTest : public ::testing::Test {
protected:
    // Gives the badge tests their own data directory, emptied, and reopens the preferences so no
    // entry survives from earlier runs.
    void SetUp() override {
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        AppDirectories::setRoot(std::filesystem::path(tmp ? tmp : "/tmp") / "alerts" / "badges");
        std::filesystem::remove_all(AppDirectories::dataDirectory());
        Preferences::reopenStandard();
    }
    // Reads a kind's stored entry, or a null Value when the kind has none.
    static Value entry(const char* kind) { return Preferences::standard().value(kind).value_or(Value()); }
    // Uses a fresh manager per reply: entries live in the preferences, so state carries over
    // between managers.
    static void reply(Value rep) {
        BadgeManager badges;
        badges.setDic(std::move(rep));
        badges.updateBadge();
    }
};

// Each step applies a reply or a msg "viewed" mark, then checks all three entries. A first id sets
// maxid with isviewed 0, but id 0 is stored as viewed. The text "57" is stored as the number 57. A
// same or smaller id keeps the entry. A larger id (815 after 812) clears isviewed. An alarm id of
// 4294967296 leaves alarm's entry as it was.
TEST_F(BadgeTest, EntriesFollowRepliesAndViews) {
    BadgeManager badges;
    EXPECT_FALSE(badges.judgeBadge()) << "nothing stored";
    struct Step {
        const char* what;
        Value rep;                // a reply's "rep", or null for a "viewed" mark of msg
        Value msg, alarm, zuhe;   // the entries after it
        bool unread;
    } steps[] = {
        {"first reply", {{"msg", 812}, {"alarm", 0}, {"zuhe", "57"}},
         {{"maxid", 812}, {"isviewed", 0}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
        {"msg viewed", nullptr, {{"maxid", 812}, {"isviewed", 1}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
        {"same id", {{"msg", 812}}, {{"maxid", 812}, {"isviewed", 1}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
        {"smaller id", {{"msg", 700}, {"zuhe", 57}}, {{"maxid", 812}, {"isviewed", 1}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
        {"newer msg", {{"msg", 815}}, {{"maxid", 815}, {"isviewed", 0}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
        {"beyond 32 bits", {{"alarm", 4294967296LL}}, {{"maxid", 815}, {"isviewed", 0}}, {{"maxid", 0}, {"isviewed", 1}}, {{"maxid", 57}, {"isviewed", 0}}, true},
    };
    for (const auto& step : steps) {
        if (step.rep.is_null()) BadgeManager::markViewed("msg");
        else reply(step.rep);
        EXPECT_EQ(entry("msg"), step.msg) << step.what;
        EXPECT_EQ(entry("alarm"), step.alarm) << step.what;
        EXPECT_EQ(entry("zuhe"), step.zuhe) << step.what;
        // Stays true in every step, since zuhe is never viewed.
        EXPECT_EQ(badges.judgeBadge(), step.unread) << step.what;
    }
}

TEST_F(BadgeTest, AViewBeforeAnyReplyKeepsNoIdAndANewerIdMakesItUnread) {
    // A mark before any reply stores isviewed 1 with no maxid. The later alarm id 3 then counts as
    // newer and makes the entry unread.
    BadgeManager::markViewed("alarm");
    EXPECT_EQ(entry("alarm"), (Value{{"isviewed", 1}}));
    reply(Value{{"alarm", 3}});
    EXPECT_EQ(entry("alarm"), (Value{{"maxid", 3}, {"isviewed", 0}}));
    reply(Value());  // a reply without "rep": kinds without an entry become viewed with id 0
    EXPECT_EQ(entry("alarm"), (Value{{"maxid", 3}, {"isviewed", 0}}));
    EXPECT_EQ(entry("zuhe"), (Value{{"maxid", 0}, {"isviewed", 1}}));
}

TEST_F(BadgeTest, AViewAndAReplyAtOnceKeepBothChanges) {
    // Replies with rounds 2 to 39, each id larger than the last, while another thread marks alarm
    // viewed. Whatever the interleaving, maxid must equal the round afterwards.
    reply(Value{{"alarm", 1}});
    for (int round = 2; round < 40; ++round) {
        std::thread viewer([] { BadgeManager::markViewed("alarm"); });
        reply(Value{{"alarm", round}});
        viewer.join();
        EXPECT_EQ(entry("alarm")["maxid"], round) << "the reply's id is never lost to the mark";
    }
}

}  // namespace
}  // namespace zt
