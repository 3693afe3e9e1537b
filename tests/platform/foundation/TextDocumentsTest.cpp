// Reading texts: every match of a pattern with its groups (byte offsets, also past the BMP, and a
// time limit against patterns that backtrack), and property lists of strings.

#include "foundation/PropertyList.h"
#include "foundation/TextMatch.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(RegexFindAllTest, MatchesAndGroupsInBytes) {
    // Each case lists the expected matches as pairs of byte offset and byte length into the UTF-8
    // text.
    struct Case {
        const char* pattern;
        std::string text;
        // In the cases below, the first field makes matching ignore case (the third and fourth
        // cases differ only in it); the next test passes 10 as the second field for its time
        // limit.
        RegexOptions options;
        std::vector<std::pair<std::size_t, std::size_t>> matches;
    } cases[] = {
        // "😀" is four bytes and two UTF-16 units: offsets after it stay right.
        {"\\[[a-z]+\\]", "😀[ab]x[c]", {}, {{4, 4}, {9, 3}}},
        {"\\[[a-zA-Z0-9\\u4e00-\\u9fa5]+\\]", "说[大笑]好[OK]", {}, {{3, 8}, {14, 4}}},
        {"<IMG", "<img><Img", {true, 0}, {{0, 4}, {5, 4}}},
        {"<IMG", "<img>", {}, {}},
    };
    // In the second case, the leading character takes 3 bytes, so the bracketed pair starts at 3
    // with 1+3+3+1 = 8 bytes. The next character fills bytes 11 to 13, so the second bracket
    // starts at 14 with a length of 4.
    for (const Case& c : cases) {
        auto found = regexFindAll(c.pattern, c.text, c.options);
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (const auto& m : found) ranges.emplace_back(m.range.start, m.range.length);
        EXPECT_EQ(ranges, c.matches) << c.pattern << " / " << c.text;
    }
    // The second group is optional and absent here, so groups[1] is empty. The musical symbol
    // takes 4 bytes, so the offsets must count bytes, not UTF-16 units.
    auto tag = regexFindAll("src='([^']+)'(x)?", "<img src='𝄞/13.png'>");
    ASSERT_EQ(tag.size(), 1u);
    ASSERT_TRUE(tag[0].groups[0]);
    EXPECT_EQ(std::string("<img src='𝄞/13.png'>").substr(tag[0].groups[0]->start, tag[0].groups[0]->length), "𝄞/13.png");
    EXPECT_FALSE(tag[0].groups[1]);
}

TEST(RegexFindAllTest, ATimeLimitStopsABacktrackingPattern) {
    Error error;
    std::string text(40, 'a');
    text += "!";
    // Nested quantifiers against 40 a's and a final "!" backtrack exponentially. The limit makes
    // the search give up with an error in the regex domain instead of running on.
    auto found = regexFindAll("(a+)+$", text, {false, 10}, &error);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(error.domain(), kRegexErrorDomain);
    EXPECT_NE(error.code(), 0);
    Error invalid;
    // An unclosed group makes an invalid pattern: there are no matches and the error code is
    // nonzero.
    EXPECT_TRUE(regexFindAll("([a-z", "a", {}, &invalid).empty());
    EXPECT_NE(invalid.code(), 0);
}

TEST(PropertyListTest, StringsOfTheRootDictionary) {
    const char* list = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>[大笑]</key><string>face_01</string>
  <key>a&amp;b</key><string>x&lt;y</string>
  <key>number</key><integer>3</integer>
  <key>nested</key><dict><key>inner</key><string>no</string></dict>
  <key>after</key><string>yes</string>
</dict></plist>)";
    auto entries = readStringDictionary(list);
    ASSERT_TRUE(entries);
    // Only string values directly under the root dictionary are kept: the integer, the nested
    // dictionary and its inner key are skipped, and entities are decoded. A string after the
    // nested dictionary is still read.
    EXPECT_EQ(*entries, (std::map<std::string, std::string>{{"[大笑]", "face_01"}, {"a&b", "x<y"}, {"after", "yes"}}));
    // A truncated document, a root that is not a dictionary, and a missing file all give no
    // result.
    EXPECT_FALSE(readStringDictionary("<plist><dict><key>a</key>"));
    EXPECT_FALSE(readStringDictionary("<plist><array/></plist>"));
    EXPECT_FALSE(readStringDictionaryFile("/nonexistent/list.plist"));
}

}  // namespace
}  // namespace zt
