/*
 * Turns the JSON text of a news-list reply and of an explanation reply into NewsReply and
 * ExplainReply values whose rows are shared pointers to models. Each parser returns nothing unless
 * the text is an object holding the expected array. Inside that array, a member that is absent or
 * of the wrong type leaves its field at the default.
 */
#pragma once
// Stand-in for the reply parsers until the shared ones arrive; removed then.

#include "foundation/NumberValue.h"
#include "foundation/Value.h"
#include "graphics/AttributedString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// Expands to a public const getter, plus a setter that moves its argument into a field `name_`
// initialised to `initial`; the expansion ends in `private:`, so every field declared through it
// is private.
#define ZT_STUB_PROPERTY(Type, name, Name, initial)            \
public:                                                        \
    const Type& name() const { return name##_; }               \
    void set##Name(Type value) { name##_ = std::move(value); } \
                                                               \
private:                                                       \
    Type name##_ = initial;

class NewsModel {
    ZT_STUB_PROPERTY(std::int64_t, newsId, NewsId, 0)
    ZT_STUB_PROPERTY(std::string, title, Title, {})
    ZT_STUB_PROPERTY(std::string, summary, Summary, {})
    ZT_STUB_PROPERTY(std::string, publishTime, PublishTime, {})
    ZT_STUB_PROPERTY(std::string, contentUrl, ContentUrl, {})
    ZT_STUB_PROPERTY(std::string, sortClass, SortClass, {})
    ZT_STUB_PROPERTY(std::int64_t, sortId, SortId, 0)
    ZT_STUB_PROPERTY(std::string, stocks, Stocks, {})
    ZT_STUB_PROPERTY(std::string, from, From, {})
    ZT_STUB_PROPERTY(std::string, htmlDetail, HtmlDetail, {})
    ZT_STUB_PROPERTY(std::string, baseURL, BaseURL, {})
};
using NewsModelPtr = std::shared_ptr<NewsModel>;
using NewsModelList = std::vector<NewsModelPtr>;

class ExplainBean {
    ZT_STUB_PROPERTY(std::int32_t, explainId, ExplainId, 0)
    ZT_STUB_PROPERTY(std::int32_t, time, Time, 0)
    ZT_STUB_PROPERTY(std::string, author, Author, {})
    ZT_STUB_PROPERTY(AttributedString, content, Content, {})
};
using ExplainBeanPtr = std::shared_ptr<ExplainBean>;

struct NewsReply {
    // Copied from the reply as it stands, whatever its JSON type, or 0 when the member is absent.
    Value total;
    NewsModelList news;
};
struct ExplainReply {
    Value remain;
    std::string updateTime;
    std::vector<ExplainBeanPtr> explain;
};

class JSONParser {
public:
    static std::optional<NewsReply> parseNews(std::string_view text) {
        auto json = Value::parse(text, nullptr, false);
        if (!json.is_object() || !json.contains("news") || !json["news"].is_array()) return std::nullopt;
        NewsReply reply;
        reply.total = json.value("total", Value(0));
        // Gives an empty string for a member that is missing or not a string, so a numeric "title"
        // becomes "".
        auto str = [](const Value& o, const char* k) { return o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string(); };
        // One NewsModel per array element, in order; summary, htmlDetail and baseURL are not read
        // and keep their empty defaults.
        for (auto& item : json["news"]) {
            auto news = std::make_shared<NewsModel>();
            // An absent "new_id" (or "sortid" below) gives 0; a present one goes through
            // integerValue whatever its JSON type.
            news->setNewsId(item.contains("new_id") ? integerValue(item["new_id"]) : 0);
            news->setTitle(str(item, "title"));
            news->setPublishTime(str(item, "pt"));
            news->setContentUrl(str(item, "content_url"));
            news->setSortClass(str(item, "sortcls"));
            news->setSortId(item.contains("sortid") ? integerValue(item["sortid"]) : 0);
            news->setStocks(str(item, "stocks"));
            news->setFrom(str(item, "from"));
            reply.news.push_back(news);
        }
        return reply;
    }
    static std::optional<ExplainReply> parseExplain(std::string_view text) {
        auto json = Value::parse(text, nullptr, false);
        if (!json.is_object() || !json.contains("data") || !json["data"].is_array()) return std::nullopt;
        ExplainReply reply;
        reply.remain = json.value("remain", Value(0));
        for (auto& entry : json["data"]) {
            auto bean = std::make_shared<ExplainBean>();
            // Only a five-element array fills the bean, from positions 0, 1, 2 and 4. Any other
            // entry still adds a bean with id 0, time 0 and empty text, so `explain` holds one
            // bean per element of "data".
            if (entry.is_array() && entry.size() == 5) {
                bean->setExplainId(static_cast<std::int32_t>(integerValue(entry[0])));
                bean->setTime(static_cast<std::int32_t>(integerValue(entry[1])));
                bean->setAuthor(entry[2].is_string() ? entry[2].get<std::string>() : "");
                std::string html = entry[4].is_string() ? entry[4].get<std::string>() : "";
                // Every run from '<' to the next '>' is removed, so "<p>Rates <b>up</b></p>"
                // becomes "Rates up"; entities such as "&amp;" stay as they are.
                bean->setContent(AttributedString(std::regex_replace(html, std::regex("<[^>]*>"), "")));
            }
            reply.explain.push_back(bean);
        }
        return reply;
    }
};

}  // namespace zt
