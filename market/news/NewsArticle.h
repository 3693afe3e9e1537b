#pragma once
// The texts a news item shows: its times in the lists and the article page, the page itself (one
// of three templates by screen class) and the base address for the page's relative links.

#include "foundation/Clock.h"
#include "views/DeviceProfile.h"

#include <string>
#include <string_view>

namespace zt {

// Where and when the times are shown: the device's zone (empty) and clock unless a caller says.
struct NewsClock {
    WallTime now = Clock::wallNow();
    std::string timeZone;
};

// The publish-time pattern of the news replies.
inline constexpr const char* kNewsPublishTimeFormat = "yyyy-MM-dd HH:mm:ss.SSS";

// "HH:mm" for an item of today (or, against a wrong clock, of a later day), "N天前" for one N whole
// days back from today's midnight; "" when the time does not read.
std::string newsListTime(std::string_view publishTime, const NewsClock& clock = {});
// "MM月dd日 HH:mm" (article page) and "MM-dd" (stock news rows); "" when the time does not read.
std::string newsArticleDate(std::string_view publishTime, const NewsClock& clock = {});
std::string newsRowDate(std::string_view publishTime, const NewsClock& clock = {});

enum class ArticleTemplate { Small, Medium, Large };
ArticleTemplate articleTemplateFor(ScreenClass screenClass);
// The template with its four "%@" places still open.
const std::string& articleTemplateText(ArticleTemplate which);
// The page: the template filled in one pass with the title, subtitle and date (as text, so "&", "<"
// and "%@" in them show as they are) and the body as HTML, its two leading no-break spaces dropped
// when it starts with them and a paragraph.
std::string articlePage(ArticleTemplate which, std::string_view title, std::string_view subtitle,
                        std::string_view date, std::string_view body);
// Scheme, "://", host and the port when there is one; "" when the address does not read.
std::string articleBaseURL(std::string_view contentUrl);
// Text made safe to stand in HTML.
std::string escapeHtmlText(std::string_view text);

}  // namespace zt
