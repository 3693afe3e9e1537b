/*
 * Checks the text helpers behind the news screens. They turn a publish time into list, article and
 * row dates against a given clock and zone, and pick the article HTML template for each screen
 * class. They also fill that template through articlePage, cut a base address from a URL, and
 * format commentary times and content. Each test is table driven, with SCOPED_TRACE or a streamed
 * value naming the failing case. The clock is passed in, so results do not depend on when the
 * tests run.
 */
#include "foundation/DateFormat.h"
#include "market/news/ExplainFormat.h"
#include "market/news/NewsArticle.h"
#include "ui/FontCustom.h"

#include <gtest/gtest.h>

using namespace zt;

namespace {

// The text must parse, because the returned optional is dereferenced without a check.
WallTime shanghai(const char* text) { return *parseDate(text, "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"); }

TEST(NewsTextsTest, DatesOfAnItem) {
    // Worked cases: 09:35:12 seen at 10:00 the same day lists as the time of day 09:35, while two
    // days later it lists as 2天前. One minute before midnight, seen thirty seconds after it, counts
    // as 1天前. The last three rows show that a time without the millisecond suffix, an empty text
    // or a word all give empty texts in all three forms.
    struct Case {
        const char* publishTime;
        const char* now;
        const char* list;
        const char* article;
        const char* row;
    } cases[] = {
        {"2015-06-01 09:35:12.000", "2015-06-01 10:00:00", "09:35", "06月01日 09:35", "06-01"},
        {"2015-06-01 09:35:12.000", "2015-06-03 08:00:00", "2天前", "06月01日 09:35", "06-01"},
        {"2015-05-31 23:59:00.000", "2015-06-01 00:00:30", "1天前", "05月31日 23:59", "05-31"},
        // Ahead of the device's clock: the time of day, never a negative count.
        {"2015-06-02 08:00:00.000", "2015-06-01 10:00:00", "08:00", "06月02日 08:00", "06-02"},
        {"2015-06-01 09:35:12", "2015-06-01 10:00:00", "", "", ""},
        {"", "2015-06-01 10:00:00", "", "", ""},
        {"昨天", "2015-06-01 10:00:00", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.publishTime) + " at " + c.now);
        // Each case builds its own clock from its now, read in Shanghai, and the helpers count
        // days in the clock's zone.
        NewsClock clock{shanghai(c.now), "Asia/Shanghai"};
        EXPECT_EQ(newsListTime(c.publishTime, clock), c.list);
        EXPECT_EQ(newsArticleDate(c.publishTime, clock), c.article);
        EXPECT_EQ(newsRowDate(c.publishTime, clock), c.row);
    }
    // Times are read and days counted in the clock's zone: 03:30 in Shanghai is 20:30 of the day
    // before in London.
    WallTime now = shanghai("2015-06-01 03:30:00");
    // In London, now is 20:30 on 31 May, the same day as the 20:00 publish time, so the list shows
    // the time of day. In Shanghai, now is 1 June, so the same time is one day earlier.
    EXPECT_EQ(newsListTime("2015-05-31 20:00:00.000", {now, "Europe/London"}), "20:00");
    EXPECT_EQ(newsListTime("2015-05-31 20:00:00.000", {now, "Asia/Shanghai"}), "1天前");
}

TEST(NewsTextsTest, TemplatesByScreenClass) {
    // The large template is the expected text byte for byte, and the medium and base pages are
    // derived from it.
    const std::string large =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charste=\"utf-8\"/><style type=\"text/css\">"
        "body{background-color:#FFFFFF;}#title{font-size:23px;color:#353535;line-height:25px;letter-spacing:0px;"
        "margin:20px 5px 5px 5px;}#subtitle{font-size:15px;color:#828282;line-height:16px;letter-spacing:0px;"
        "margin:10px 5px 5px 5px;}#line{background-color:#DADADA;height:1px;}#content{color:#353535;font-size:17px;"
        "margin-top:15px;line-height:28px;letter-spacing:0.1vw;}</style></head><body><div id=\"title\">%@</div>"
        "<div id=\"subtitle\"><span>%@&nbsp;&nbsp;%@</span></div><div id=\"line\">&nbsp;</div>"
        "<div id=\"content\">%@</div></body></html>";
    // Builds a smaller class's expected page by changing four values in the large text. The
    // argument order is subtitle, content, line height, then title. For example, Base has an 11px
    // subtitle, 14px content, a 23px line height and an 18px title.
    auto with = [&](const char* subtitle, const char* content, const char* lineHeight, const char* title) {
        std::string page = large;
        // Each swap replaces only the first match, and its text must be present, since replace
        // with an npos position throws. "line-height:28px" occurs only in the content rule, so the
        // title's 25px and the subtitle's 16px stay unchanged.
        auto swap = [&](const std::string& from, const std::string& to) { page.replace(page.find(from), from.size(), to); };
        swap("#title{font-size:23px", std::string("#title{font-size:") + title);
        swap("#subtitle{font-size:15px", std::string("#subtitle{font-size:") + subtitle);
        swap("#content{color:#353535;font-size:17px", std::string("#content{color:#353535;font-size:") + content);
        swap("line-height:28px", std::string("line-height:") + lineHeight);
        return page;
    };
    struct Case {
        ScreenClass screen;
        std::string page;
    } cases[] = {
        {ScreenClass::Large, large},
        {ScreenClass::Medium, with("13px", "16px", "25px", "23px")},
        {ScreenClass::Base, with("11px", "14px", "23px", "18px")},
    };
    // articleTemplateFor picks the template for a class, and articleTemplateText yields its HTML,
    // which is compared whole.
    for (const auto& c : cases) EXPECT_EQ(articleTemplateText(articleTemplateFor(c.screen)), c.page);
}

TEST(NewsTextsTest, ArticlePageFillsOncePlacingTextsAsText) {
    // The title is escaped as text, so & < > become entities. Source and date are joined by two
    // &nbsp;, and the body goes in as HTML. The %@ left inside the title and body shows the
    // placeholders are filled once and not again from inserted text.
    std::string page = articlePage(ArticleTemplate::Small, "A & B <b> %@", "证券时报", "06月01日 09:35",
                                   "&nbsp;&nbsp;<p>正文 %@</p>");
    EXPECT_NE(page.find("<div id=\"title\">A &amp; B &lt;b&gt; %@</div>"), std::string::npos);
    EXPECT_NE(page.find("<span>证券时报&nbsp;&nbsp;06月01日 09:35</span>"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"content\"><p>正文 %@</p></div>"), std::string::npos);
    // In these cases, only a body starting with exactly two &nbsp; and then a tag loses that
    // prefix. A single &nbsp;, or two followed by plain text, are kept, and an empty body stays
    // empty.
    struct Case {
        const char* body;
        const char* placed;
    } bodies[] = {
        {"&nbsp;&nbsp;<p>x</p>", "<p>x</p>"},
        {"&nbsp;<p>x</p>", "&nbsp;<p>x</p>"},
        {"&nbsp;&nbsp;x", "&nbsp;&nbsp;x"},
        {"", ""},
    };
    for (const auto& c : bodies) {
        std::string filled = articlePage(ArticleTemplate::Large, "t", "s", "d", c.body);
        EXPECT_NE(filled.find(std::string("<div id=\"content\">") + c.placed + "</div>"), std::string::npos) << c.body;
    }
}

TEST(NewsTextsTest, BaseAddressKeepsSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* base;
    } cases[] = {
        {"http://h:8080/a?b", "http://h:8080"},
        {"https://news.example.com/2015/06/01/a.json?x=1#top", "https://news.example.com"},
        {"http://127.0.0.1:41234/news/content/20514103", "http://127.0.0.1:41234"},
        {"", ""},
        {"not an address", ""},
    };
    // The base keeps scheme, host and port and drops path, query and fragment. An empty or
    // unparseable text gives an empty base.
    for (const auto& c : cases) EXPECT_EQ(articleBaseURL(c.url), c.base) << c.url;
}

TEST(NewsTextsTest, CommentaryTimeAndText) {
    struct Case {
        int time;
        const char* text;
    } cases[] = {{93000, "09:30"}, {150000, "15:00"}, {93512, "09:35"}, {143000, "14:30"}, {0, "00:00"}, {4500, "00:45"}, {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(explainTimeText(c.time), c.text) << c.time;

    AttributedString content("盘面 强势");
    content.addAttributes(0, 6, TextAttributes(Font::boldSystem(20)));
    auto styled = explainContentText(content);
    EXPECT_EQ(styled.text(), "盘面 强势");
    // The last run wins: it covers the whole text.
    ASSERT_FALSE(styled.runs().empty());
    const auto& whole = styled.runs().back();
    EXPECT_EQ(whole.start, 0u);
    EXPECT_EQ(whole.length, styled.length());
    // The whole-text run carries the S7 font and a line spacing of 5, so the bold system font set
    // on the input does not survive.
    EXPECT_EQ(whole.attributes.font, S7Font());
    EXPECT_EQ(whole.attributes.lineSpacing, 5.0);
}

}  // namespace
