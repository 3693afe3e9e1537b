// The alert store's model and its server form: percentages as fractions on the wire and percent in
// the model, absent and empty fields kept apart, the change key, and the last-alert times.

#include "alerts/WarnSettingManager.h"
#include "alerts/WarningDetailModel.h"
#include "foundation/AppDirectories.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Each case sets one field from typed text, writes the server item, checks it, then reads it back.
// fp keeps two decimals ("10.5" to "10.50"). zf and df go out as fractions with four decimals and
// come back as percent with two: "5" gives "0.0500", then "5.00". An empty hsl goes out as
// "0.0000", and a lone "." as "0.00".
TEST(WarningDetailModelTest, ServerItemsAndTheModelConvertBothWays) {
    struct Case {
        const char* field;
        const char* typed;   // as the user typed it
        const char* wire;    // as written to the server
        const char* loaded;  // as read back
    } cases[] = {
        {"fp", "10.5", "10.50", "10.50"},
        {"zf", "5", "0.0500", "5.00"},
        {"df", "12.34", "0.1234", "12.34"},
        {"hsl", "", "0.0000", "0.00"},
        {"fp", ".", "0.00", "0.00"},
    };
    for (const auto& each : cases) {
        WarningDetailModel model;
        model.goodsId = 600000;
        std::string field = each.field;
        // Binds a reference to the field named by the case. Any name other than fp, zf or df falls
        // through to hsl.
        auto& target = field == "fp" ? model.fp : field == "zf" ? model.zf : field == "df" ? model.df : model.hsl;
        target = each.typed;
        Value item = model.toItem();
        EXPECT_EQ(item[field], each.wire) << field << " " << each.typed;
        // toItem leaves the model's own text as typed; only the item carries the converted form.
        EXPECT_EQ(target, each.typed) << "the stored model keeps its display form";
        EXPECT_EQ(item["id"], "600000");
        WarningDetailModel loaded = WarningDetailModel::fromItem(item);
        // Picks the same field on the model read back, by the same rule as the first selection.
        auto& read = field == "fp" ? loaded.fp : field == "zf" ? loaded.zf : field == "df" ? loaded.df : loaded.hsl;
        EXPECT_EQ(read, each.loaded) << field;
        EXPECT_EQ(loaded.goodsId, 600000u);
    }
}

TEST(WarningDetailModelTest, AbsentAndEmptyServerTextStayApart) {
    WarningDetailModel fresh;
    // A fresh model writes refp as an empty string, whereas a model read from an item lacking refp
    // writes no refp at all.
    EXPECT_EQ(fresh.toItem()["refp"], "") << "a new model writes refp empty";
    Value withoutRefp{{"id", "1000001"}, {"fp", "9.00"}, {"bp", "1"}};
    EXPECT_FALSE(WarningDetailModel::fromItem(withoutRefp).toItem().contains("refp"));
    // b_60 follows the same rule: absent on the way in, absent on the way out.
    EXPECT_FALSE(WarningDetailModel::fromItem(withoutRefp).toItem().contains("b_60"));
    // Server text goes back as it came, quotes and all.
    Value quoted{{"id", "600000"}, {"refp", "a \"b\" \\ c"}};
    EXPECT_EQ(WarningDetailModel::fromItem(quoted).toItem()["refp"], "a \"b\" \\ c");
}

// The change key compares values, not spellings: "5" and "5.00" give one key. An emptied zf with
// bzf "0" gives the same key as a new model.
TEST(WarningDetailModelTest, ChangeKeyIgnoresHowANumberIsWritten) {
    WarningDetailModel typed, loaded, fresh;
    typed.zf = "5";
    typed.bzf = "1";
    loaded.zf = "5.00";
    loaded.bzf = "1";
    EXPECT_EQ(typed.identiferString(), loaded.identiferString());
    EXPECT_NE(typed.identiferString(), fresh.identiferString());
    WarningDetailModel cleared = typed;
    cleared.zf = "";
    cleared.bzf = "0";
    EXPECT_EQ(cleared.identiferString(), fresh.identiferString());
}

class WarnTimeTest : public ::testing::Test {
protected:
    // Points the data root at a per-fixture directory under ZT_TEST_TMPDIR or /tmp and deletes it.
    // It then reopens the preferences and resets the manager, so each test starts with no recorded
    // times.
    void SetUp() override {
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        AppDirectories::setRoot(std::filesystem::path(tmp ? tmp : "/tmp") / "alerts" / "warn-time");
        std::filesystem::remove_all(AppDirectories::dataDirectory());
        Preferences::reopenStandard();
        WarnSettingManager::sharedManager().resetWarnData();
    }
};

// Times are yyyyMMddHHmmss text. After 20260302093005, an earlier 20260301150000 and an equal
// 20260302093005 both leave the record unchanged; only 20260302100000 replaces it.
TEST_F(WarnTimeTest, OnlyALaterTimeReplacesTheRecordedOne) {
    auto& store = WarnSettingManager::sharedManager();
    struct Case {
        const char* time;
        const char* recorded;
    } cases[] = {
        {"20260302093005", "20260302093005"},
        {"20260301150000", "20260302093005"},  // earlier: kept
        {"20260302093005", "20260302093005"},  // equal: kept
        {"20260302100000", "20260302100000"},
    };
    for (const auto& each : cases) {
        store.setTime(each.time, 600000);
        EXPECT_EQ(store.warnTimeDic()["600000"], each.recorded);
        // Each recorded time is also written to the preferences under WarnTimeKey, keyed by the id
        // as text.
        EXPECT_EQ((*Preferences::standard().value("WarnTimeKey"))["600000"], each.recorded);
    }
    EXPECT_EQ(store.warnModel(600000), nullptr) << "a time alone makes no settings";
    // The reset removes WarnTimeKey from the preferences and leaves no settings models.
    store.resetWarnData();
    EXPECT_FALSE(Preferences::standard().contains("WarnTimeKey"));
    EXPECT_TRUE(store.warnModelArray().empty());
}

}  // namespace
}  // namespace zt
