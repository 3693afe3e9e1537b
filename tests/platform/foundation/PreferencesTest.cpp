/*
 * Checks Preferences, a key-value store kept as one JSON file. Every change writes the whole
 * dictionary into a new file that takes the old one's place, so a second Preferences opened on the
 * same path sees exactly what the first holds in memory. The inode is used to detect a write: a
 * new inode means a new file was put in place. Tests cover reloads, removal, batches, skipped
 * writes, failed writes leaving file and memory unchanged, concurrent writers and updates, and the
 * standard store's location.
 */
#include "ScratchDir.h"

#include "foundation/AppDirectories.h"
#include "foundation/AtomicFile.h"
#include "foundation/Json.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zt;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratchDir();
        // The prefs folder is not created here, so the first setValue must put the file into a
        // folder that does not exist yet.
        file = dir / "prefs" / "Preferences.json";
    }
    fs::path dir, file;
};

// Makes every write past `bytes` fail with EFBIG, for the lifetime of the object.
class FileSizeLimit {
public:
    // SIGXFSZ would end the process when a write passes the limit, so it is ignored first and the
    // write fails with EFBIG instead. Only the soft limit changes; the hard limit is kept from
    // previous_.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order, lifting the limit before the handler returns, so no
    // write in between can raise an unhandled SIGXFSZ.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

}  // namespace

TEST_F(PreferencesTest, EveryKindOfValueSurvivesAReload) {
    // The negative integer has magnitude 2^53 + 1, which a double cannot hold exactly, so it comes
    // back equal only if integers are stored as integers.
    const Value values = {
        {"text", "行情"},
        {"integer", 32767},
        {"negative", -9007199254740993LL},
        {"real", 12.5},
        {"bool", false},
        {"array", {5, 4, 3}},
        {"dictionary", {{"ip", "127.0.0.1"}, {"port", 8080}}},
    };
    {
        Preferences prefs(file);
        // Each setValue writes the file at once, and the inner scope ends prefs before the reload.
        for (auto& [key, value] : values.items()) ASSERT_TRUE(prefs.setValue(key, value)) << key;
    }
    Preferences reloaded(file);
    EXPECT_EQ(reloaded.dictionary(), values);
    EXPECT_EQ(reloaded.value("integer")->get<long long>(), 32767);
    EXPECT_TRUE(reloaded.value("integer")->is_number_integer());
    EXPECT_TRUE(reloaded.value("bool")->is_boolean());
    EXPECT_FALSE(reloaded.value("absent").has_value());

    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PreferencesTest, RemovingAKeyOrEverythingIsWrittenAtOnce) {
    Preferences prefs(file);
    ASSERT_TRUE(prefs.setValue("bs", Value{{"ip", "1.2.3.4"}}));
    ASSERT_TRUE(prefs.setValue("isFirst", false));
    ASSERT_TRUE(prefs.setValue("news", Value::array({"a"})));

    ASSERT_TRUE(prefs.removeValue("bs"));
    ASSERT_TRUE(prefs.setValue("news", nullptr));  // null removes too
    EXPECT_EQ(Preferences(file).dictionary(), (Value{{"isFirst", false}}));

    ASSERT_TRUE(prefs.removeAll());
    EXPECT_EQ(Preferences(file).dictionary(), Value::object());
    EXPECT_FALSE(prefs.contains("isFirst"));
}

TEST_F(PreferencesTest, TheFileIsTheWholeDictionaryAfterEveryKindOfChange) {
    // More keys than one system call writes pieces, changed at the start, middle and end.
    Value expected = Value::object();
    // i % 7 varies the text length from 0 to 6. The file is written with indent 2, the same layout
    // Preferences writes, so later text comparisons are byte for byte.
    for (int i = 0; i < 700; ++i) expected["k" + std::to_string(i)] = Value{{"n", i}, {"text", std::string(i % 7, 'x')}};
    ASSERT_TRUE(writeFileAtomically(file, *toJsonString(expected, 2)));
    Preferences prefs(file);
    const struct {
        const char* key;
        Value value;  // null removes
    } changes[] = {
        {"k350", "changed"}, {"a", Value::array({1, 2})}, {"zz", 1.5}, {"k0", nullptr}, {"k99", nullptr}, {"zz", nullptr},
    };
    for (const auto& change : changes) {
        ASSERT_TRUE(prefs.setValue(change.key, change.value)) << change.key;
        if (change.value.is_null()) expected.erase(change.key);
        else expected[change.key] = change.value;
        // The text on disk is checked after each single change, so every write must be the whole
        // dictionary in that layout and never a partial file.
        EXPECT_EQ(readFile(file), toJsonString(expected, 2)) << change.key;
    }
    EXPECT_EQ(Preferences(file).dictionary(), expected);
}

TEST_F(PreferencesTest, SeveralKeysAreStoredInOneWriteOrNotAtAll) {
    Value expected = Value::object();
    for (int i = 0; i < 50; ++i) expected["k" + std::to_string(i)] = i;
    ASSERT_TRUE(writeFileAtomically(file, *toJsonString(expected, 2)));
    Preferences prefs(file);
    // A failed stat gives inode 0.
    auto inode = [&] {
        struct stat st{};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t before = inode();
    // Before the first key, between kept ones, replacing one, removing one, after the last; a key
    // given twice keeps its last value.
    ASSERT_TRUE(prefs.setValues({{"a", "first"}, {"k25", Value::array({1, 2})}, {"k3", nullptr}, {"k250", true},
                                 {"zz", 1}, {"zz", 2.5}}));
    // A new inode shows that the batch replaced the file.
    EXPECT_NE(inode(), before);
    expected["a"] = "first";
    expected["k25"] = Value::array({1, 2});
    expected.erase("k3");
    expected["k250"] = true;
    expected["zz"] = 2.5;
    EXPECT_EQ(readFile(file), toJsonString(expected, 2));
    EXPECT_EQ(prefs.dictionary(), expected);

    // Nothing new: no write. One value JSON cannot carry: nothing stored, in memory or on disk.
    const ino_t written = inode();
    // Both entries already match what is stored, with a equal to first and k3 absent, so nothing
    // is written.
    ASSERT_TRUE(prefs.setValues({{"a", "first"}, {"k3", nullptr}}));
    EXPECT_EQ(inode(), written);
    // The invalid UTF-8 in c cannot be written as JSON, so the valid b is dropped as well: a batch
    // is stored whole or not at all.
    EXPECT_FALSE(prefs.setValues({{"b", "fine"}, {"c", std::string("\xff\xfe")}}));
    EXPECT_FALSE(prefs.contains("b"));
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(Preferences(file).dictionary(), expected);
}

TEST_F(PreferencesTest, StoringTheSameValueAgainLeavesTheFileAlone) {
    Preferences prefs(file);
    ASSERT_TRUE(prefs.setValue("bs", Value{{"ip", "1.2.3.4"}, {"port", 8080}}));
    auto inode = [&] {
        struct stat st{};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t written = inode();
    // Every write replaces the file, so an unchanged file is one nothing was written to.
    ASSERT_TRUE(prefs.setValue("bs", Value{{"ip", "1.2.3.4"}, {"port", 8080}}));
    // An update that returns the stored value unchanged is not a change either; *stored relies on
    // bs being present.
    ASSERT_TRUE(prefs.update("bs", [](std::optional<Value> stored) { return *stored; }));
    EXPECT_EQ(inode(), written);
    // A value that differs only in its type is a change.
    ASSERT_TRUE(prefs.setValue("bs", Value{{"ip", "1.2.3.4"}, {"port", "8080"}}));
    EXPECT_NE(inode(), written);
    EXPECT_EQ(Preferences(file).value("bs"), (Value{{"ip", "1.2.3.4"}, {"port", "8080"}}));
}

TEST_F(PreferencesTest, FailedWriteLeavesThePreviousFileWholeAndIsReported) {
    Preferences prefs(file);
    ASSERT_TRUE(prefs.setValue("account", "{\"userName\":\"li\"}"));
    auto before = readFile(file);
    ASSERT_TRUE(before);

    {
        // The limit allows only 16 bytes beyond the current file, too few for the 4096-byte value,
        // so writing the replacement fails and the real file is left untouched.
        FileSizeLimit limit(before->size() + 16);
        Error error;
        EXPECT_FALSE(prefs.setValue("big", std::string(4096, 'x'), &error));
        EXPECT_EQ(error.domain(), kFileErrorDomain);
        EXPECT_FALSE(error.message().empty());
    }
    // A text that JSON cannot carry is refused the same way.
    Error error;
    EXPECT_FALSE(prefs.setValue("bad", std::string("\xff\xfe"), &error));
    EXPECT_FALSE(error.message().empty());

    // readFile's optional result is compared whole with the earlier read.
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(prefs.contains("big"));  // memory agrees with the disk
    EXPECT_FALSE(prefs.contains("bad"));
    // Only one file remains in the folder, so neither failed write left anything behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(Preferences(file).dictionary(), (Value{{"account", "{\"userName\":\"li\"}"}}));
    // And the store keeps working afterwards.
    EXPECT_TRUE(prefs.setValue("big", "small now"));
}

TEST_F(PreferencesTest, ConcurrentWritersLoseNoUpdate) {
    Preferences prefs(file);
    constexpr int kThreads = 8, kKeysEach = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int k = 0; k < kKeysEach; ++k) {
                EXPECT_TRUE(prefs.setValue("t" + std::to_string(t) + "k" + std::to_string(k), t * 100 + k));
                prefs.value("t0k0");  // readers interleave
            }
        });
    for (auto& w : writers) w.join();

    Value stored = Preferences(file).dictionary();
    // All 160 keys must be on disk, 8 threads with 20 keys each.
    ASSERT_EQ(stored.size(), size_t(kThreads * kKeysEach));
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeysEach; ++k)
            EXPECT_EQ(stored["t" + std::to_string(t) + "k" + std::to_string(k)], t * 100 + k);
}

TEST_F(PreferencesTest, ReadChangeWritesOfOneKeyNeverDropEachOther) {
    // Two kinds of change to one dictionary entry at once: one marks it viewed, the other raises its
    // counter. Each must see the other's write.
    Preferences prefs(file);
    constexpr int kRounds = 50;
    auto viewer = std::thread([&] {
        for (int i = 0; i < kRounds; ++i)
            prefs.update("alarm", [i](std::optional<Value> entry) {
                Value next = entry && entry->is_object() ? *entry : Value::object();
                next["views"] = next.value("views", 0) + 1;
                next["last"] = i;
                return next;
            });
    });
    for (int i = 0; i < kRounds; ++i)
        prefs.update("alarm", [](std::optional<Value> entry) {
            Value next = entry && entry->is_object() ? *entry : Value::object();
            next["maxid"] = next.value("maxid", 0) + 1;
            return next;
        });
    viewer.join();
    Value stored = Preferences(file).dictionary()["alarm"];
    EXPECT_EQ(stored["views"], kRounds);
    EXPECT_EQ(stored["maxid"], kRounds);
    // Returning a null Value removes the key, as setValue with null does.
    EXPECT_TRUE(prefs.update("alarm", [](std::optional<Value>) { return Value(); }));
    EXPECT_FALSE(Preferences(file).contains("alarm"));
}

TEST_F(PreferencesTest, UnreadableFileStartsEmptyAndIsReplacedOnTheNextWrite) {
    fs::create_directories(file.parent_path());
    // Text that is not JSON is written directly, without going through Preferences.
    ASSERT_TRUE(writeFileAtomically(file, "{ not json"));
    Preferences prefs(file);
    // A file that does not parse loads as an empty dictionary instead of failing.
    EXPECT_EQ(prefs.dictionary(), Value::object());
    ASSERT_TRUE(prefs.setValue("isFirst", false));
    EXPECT_EQ(Preferences(file).dictionary(), (Value{{"isFirst", false}}));
}

TEST_F(PreferencesTest, StandardPreferencesLiveInTheDataDirectory) {
    // setDataDirectory moves the process-wide data folder, and reopenStandard makes the shared
    // store use it. resetToDefaults at the end undoes the folder change for later tests.
    AppDirectories::setDataDirectory(dir / "data");
    Preferences::reopenStandard();
    auto& prefs = Preferences::standard();
    EXPECT_EQ(prefs.file(), dir / "data" / "Preferences.json");
    ASSERT_TRUE(prefs.setValue("updateTimeInterval", Value{{"wifi", 12}, {"noWifi", 30}}));
    EXPECT_TRUE(fs::exists(dir / "data" / "Preferences.json"));
    AppDirectories::resetToDefaults();
}
