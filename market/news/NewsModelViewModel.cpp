/*
 * Maps a NewsModel onto the display helpers: the three date texts from its publish time, a
 * subtitle, the article page in the current screen class's template, and a base address that is
 * stored back on the item.
 */
#include "market/news/NewsModelViewModel.h"

#include "ui/ScreenClass.h"

namespace zt {

std::string getFormatedDate(const NewsModel& news, const NewsClock& clock) {
    return newsListTime(news.publishTime(), clock);
}

std::string getM_D_H_MFormatedDate(const NewsModel& news, const NewsClock& clock) {
    return newsArticleDate(news.publishTime(), clock);
}

std::string getFormatedDateMMDD(const NewsModel& news, const NewsClock& clock) {
    return newsRowDate(news.publishTime(), clock);
}

std::string getSubTitle(const NewsModel& news) { return news.from().empty() ? news.sortClass() : news.from(); }

// The page is built with the template for the screen class current at the time of the call.
void packHtmlContent(NewsModel& news, const std::string& content) {
    news.setHtmlDetail(articlePage(articleTemplateFor(currentScreenClass()), news.title(), getSubTitle(news),
                                   getM_D_H_MFormatedDate(news), content));
}

std::string getBaseURL(NewsModel& news) {
    // An empty result is not stored, so an address that does not read is tried again on every
    // call.
    if (news.baseURL().empty()) news.setBaseURL(articleBaseURL(news.contentUrl()));
    return news.baseURL();
}

}  // namespace zt
