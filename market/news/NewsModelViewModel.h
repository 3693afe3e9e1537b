#pragma once
// The display formats of a news item: the list time, the article and row dates, the subtitle, the
// article page and the base address of its links.

#include "market/news/NewsArticle.h"
#include "services/JSONParser.h"

#include <string>

namespace zt {

std::string getFormatedDate(const NewsModel& news, const NewsClock& clock = {});
std::string getM_D_H_MFormatedDate(const NewsModel& news, const NewsClock& clock = {});
std::string getFormatedDateMMDD(const NewsModel& news, const NewsClock& clock = {});
// `from` when it is not empty, else the category.
std::string getSubTitle(const NewsModel& news);
// Sets the item's page from the article body, in the template of the current screen class.
void packHtmlContent(NewsModel& news, const std::string& content);
// Built from the item's address on first read and kept; "" (built again next time) when the
// address does not read.
std::string getBaseURL(NewsModel& news);

}  // namespace zt
