/*
 * Checks the table of pinyin initials and PinyinUtil's turning of security names into initials
 * strings. The table tests pin the table's size, its letters and a set of known rows, and look
 * characters up through initialOf. The PinyinUtil tests cover blank and null names, spaces,
 * full-width forms, characters with two readings, and text outside the table. They also check that
 * the appending form writes the same text after what the buffer already holds.
 */
#include "services/PinyinUtil.h"

#include "services/PinyinInitialsTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace zt;

namespace {

// Indexes by the character's offset from kPinyinFirstCharacter, with no range check, so callers
// pass only characters inside the table.
char initialOf(char16_t c) { return kPinyinInitials[c - kPinyinFirstCharacter]; }

}  // namespace

TEST(PinyinInitialsTable, CoversTheRangeWithCapitalLettersOnly) {
    EXPECT_EQ(kPinyinInitialsCount, 20902u);
    EXPECT_EQ(std::strlen(kPinyinInitials), 20902u);
    std::set<char> letters(kPinyinInitials, kPinyinInitials + kPinyinInitialsCount);
    for (char letter : letters) EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << letter;
    EXPECT_FALSE(letters.count('I'));
    EXPECT_FALSE(letters.count('V'));
}

// For characters with two readings, the table holds the first one, e.g. 行 gives H and 重 gives Z.
TEST(PinyinInitialsTable, TellingRowsAndFirstReadingsOfTheTwoReadingCharacters) {
    const std::pair<char16_t, char> rows[] = {
        {u'一', 'Y'}, {u'丁', 'D'}, {u'七', 'Q'}, {u'万', 'W'}, {u'上', 'S'}, {u'下', 'X'}, {u'中', 'Z'},
        {u'国', 'G'}, {u'龥', 'Y'}, {u'行', 'H'}, {u'藏', 'C'}, {u'圳', 'Z'}, {u'重', 'Z'}, {u'厦', 'S'},
        {u'调', 'T'}, {u'长', 'Z'},
    };
    for (const auto& [character, initial] : rows)
        EXPECT_EQ(initialOf(character), initial) << "U+" << std::hex << static_cast<int>(character);
    EXPECT_EQ(kPinyinInitials[0], 'Y');
    EXPECT_EQ(kPinyinInitials[20901], 'Y');
}

// Alternatives are joined by ",". The second alternative switches only the first two-reading
// character: "N 行 行" gives "nhh,nxh", not a third form. Spaces of either width are dropped. Latin
// letters, full-width ones included, come out lower-case, and digits and "*" pass through.
TEST(PinyinUtil, NamesGiveTheirInitialsAndTheSecondReading) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"   ", ""},
        {"\u3000 \u3000", ""},
        {"平安银行", "payh,payx"},
        {"招商银行", "zsyh,zsyx"},
        {"中国重工", "zgzg,zgcg"},
        {"重庆银行", "zqyh,cqyh"},
        {"长江证券", "zjzq,cjzq"},
        {"厦门钨业", "smwy,xmwy"},
        {"调味品", "twp,dwp"},
        {"西藏天路", "xctl,xztl"},
        {"深圳能源", "szny,scny"},
        {"N 行 行", "nhh,nxh"},
        {"宝钢股份", "bggf"},
        {"万科\uFF21", "wka"},
        {"\uFF53\uFF54 平\u3000安", "stpa"},
        {"PAYH", "payh"},
        {"600000", "600000"},
        {"*ST长油", "*stzy,*stcy"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(PinyinUtil::getAllMultiFirstPinyinString(name), expected) << name.value_or("(none)");
        // Appended after what the text holds already, as the securities table makes its rows.
        std::string appended = "x,";
        if (name) PinyinUtil::appendMultiFirstPinyin(*name, appended);
        if (name) { EXPECT_EQ(appended, "x," + std::string(expected)) << *name; }
    }
}

TEST(PinyinUtil, OtherCharactersAndBrokenTextPassThroughTheirLowByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u00C9a", "\u00E9a"},                                   // Latin-1, lower-cased
        {"A\xFF" "b", "a\u00FDb"},                               // a byte that is no UTF-8: U+FFFD
        {"\U0001F600", std::string("=\0", 2)},                   // two UTF-16 units
        {"\xE5\xB9" "a", "\u00FDa"},                             // a character cut short
        {"\xED\xA0\x80", "\u00FD\u00FD\u00FD"},                   // an encoded surrogate
        {"x\xC0\xAF", "x\u00FD\u00FD"},                            // an overlong encoding
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(PinyinUtil::getAllMultiFirstPinyinString(name), expected);
        std::string appended = "x,";
        PinyinUtil::appendMultiFirstPinyin(name, appended);
        EXPECT_EQ(appended, "x," + expected);
    }
}

// getAllMultiFirstPinyin of null gives one empty alternative, while the other two calls give
// nullopt for null. getFirstPinyin keeps only the first character and keeps a Latin letter's case
// ("Ab" gives "A").
TEST(PinyinUtil, AlternativesAndSingleOperations) {
    EXPECT_EQ(PinyinUtil::getAllMultiFirstPinyin(std::nullopt), std::vector<std::string>{""});
    EXPECT_EQ(PinyinUtil::getAllMultiFirstPinyin("平安银行"), (std::vector<std::string>{"payh", "payx"}));

    EXPECT_EQ(PinyinUtil::getAllFirstPinyin(std::nullopt), std::nullopt);
    EXPECT_EQ(PinyinUtil::getAllFirstPinyin(""), "");
    EXPECT_EQ(PinyinUtil::getAllFirstPinyin("平安 银行"), "payh");
    // A full-width digit keeps only its low byte.
    EXPECT_EQ(PinyinUtil::getAllFirstPinyin("\uFF11"), "\x11");

    EXPECT_EQ(PinyinUtil::getFirstPinyin(std::nullopt), std::nullopt);
    EXPECT_EQ(PinyinUtil::getFirstPinyin(""), "");
    EXPECT_EQ(PinyinUtil::getFirstPinyin("平安"), "p");
    EXPECT_EQ(PinyinUtil::getFirstPinyin("Ab"), "A");
    EXPECT_EQ(PinyinUtil::getFirstPinyin("6"), "6");
}
