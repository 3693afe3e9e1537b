#pragma once
// One piece of text content the user can open: a market news article, a stock's news item or a
// system message. The reply parsers fill it; the news screens add their display formats.

#include "services/records/RecordProperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class NewsModel;
using NewsModelPtr = std::shared_ptr<NewsModel>;
using NewsModelList = std::vector<NewsModelPtr>;

class NewsModel {
    ZT_RECORD_PROPERTY(std::int64_t, newsId, NewsId, 0)
    ZT_RECORD_PROPERTY(std::string, title, Title, {})
    // Used by the message centre only.
    ZT_RECORD_PROPERTY(std::string, summary, Summary, {})
    // "yyyy-MM-dd HH:mm:ss.SSS".
    ZT_RECORD_PROPERTY(std::string, publishTime, PublishTime, {})
    // The absolute address of the article body; also the key of a viewed article.
    ZT_RECORD_PROPERTY(std::string, contentUrl, ContentUrl, {})
    ZT_RECORD_PROPERTY(std::string, sortClass, SortClass, {})
    // The paging anchor of the market news request.
    ZT_RECORD_PROPERTY(std::int64_t, sortId, SortId, 0)
    // Goods ids of the related stocks, separated by ",".
    ZT_RECORD_PROPERTY(std::string, stocks, Stocks, {})
    ZT_RECORD_PROPERTY(std::string, from, From, {})
    // The article page, set once its body has arrived and kept for the life of the record.
    ZT_RECORD_PROPERTY(std::string, htmlDetail, HtmlDetail, {})
    // The base address of the page's relative links, built from contentUrl on first use.
    ZT_RECORD_PROPERTY(std::string, baseURL, BaseURL, {})
};

}  // namespace zt
