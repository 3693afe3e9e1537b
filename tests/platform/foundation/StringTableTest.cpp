/*
 * Tests localizedString, which looks a key up in Localizable.json from the resources folder and
 * otherwise returns the key itself. A table set in code replaces the file's entries. The fixture
 * points AppDirectories at a scratch folder and resets the table so the new file is what gets
 * read. TearDown undoes both, so later tests see no leftover resources.
 */
#include "ScratchDir.h"

#include "foundation/AppDirectories.h"
#include "foundation/StringTable.h"

#include <fstream>

using namespace zt;

namespace {

class StringTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        AppDirectories::setResourcesDirectory({});
        resetStringTable();
    }

    void useResources(const char* localizable) {
        auto dir = scratchDir();
        // A null argument writes no file, which covers the case of a missing resource.
        if (localizable) std::ofstream(dir / "Localizable.json") << localizable;
        AppDirectories::setResourcesDirectory(dir);
        // Resetting after the folder changes means the next lookup uses this folder's file, not a
        // table loaded earlier.
        resetStringTable();
    }
};

}  // namespace

TEST_F(StringTableTest, TranslatedFromTheResourceElseTheKeyItself) {
    useResources(R"({"推送设置": "Push settings", "关于我们": "", "提交": 3})");
    EXPECT_EQ(localizedString("推送设置"), "Push settings");
    // An empty or non-text entry counts as no translation, as does a missing one.
    EXPECT_EQ(localizedString("关于我们"), "关于我们");
    EXPECT_EQ(localizedString("提交"), "提交");
    EXPECT_EQ(localizedString("系统设置"), "系统设置");
    EXPECT_EQ(localizedString(""), "");
}

TEST_F(StringTableTest, MissingOrBrokenResourceShowsEveryTextAsItIs) {
    // Three resources that give no translations: no file, text that is not JSON, and a JSON array
    // instead of an object.
    for (const char* file : {static_cast<const char*>(nullptr), "not json", "[\"推送设置\"]"}) {
        useResources(file);
        EXPECT_EQ(localizedString("推送设置"), "推送设置") << (file ? file : "no file");
    }
}

TEST_F(StringTableTest, ATableSetInCodeReplacesTheResource) {
    useResources(R"({"推送设置": "Push settings"})");
    setStringTable({{"提交", "Submit"}});
    EXPECT_EQ(localizedString("提交"), "Submit");
    // A key found only in the file now comes back unchanged, because the table set in code took
    // its place.
    EXPECT_EQ(localizedString("推送设置"), "推送设置");
}
