/*
 * Turns system messages into `NewsModel` objects and back into their cache records. It also cuts
 * date parts out of a message's publish time for the day groups and rows. Every cut is counted in
 * UTF-8 characters through `characters`. A cut that runs past the end of the text gives an empty
 * string.
 */
#include "PushMessageNews.h"

#include "foundation/NumberValue.h"

#include <algorithm>

namespace zt {

namespace {

// Each message built here gets this sort class.
constexpr const char* kSystemMessageClass = "系统消息";

std::string textOf(const Value& record, const char* key) {
    auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The characters [first, first + count) of a UTF-8 text, or nothing when it has fewer characters.
std::optional<std::string> characters(const std::string& text, size_t first, size_t count) {
    // A byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character, and the end of
    // the text also counts as a boundary. So for "ab中c", `characters(text, 2, 1)` gives the three
    // bytes of "中".
    size_t index = 0, begin = std::string::npos;
    for (size_t at = 0; at <= text.size(); ++at) {
        const bool boundary = at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (!boundary) continue;
        if (index == first) begin = at;
        if (index == first + count) return text.substr(begin, at - begin);
        ++index;
    }
    // Reached when the text has fewer than first + count characters.
    return std::nullopt;
}

}  // namespace

NewsModelPtr newsModelWithDictionary(const Value& record) {
    auto news = std::make_shared<NewsModel>();
    news->setSortClass(kSystemMessageClass);
    // A record that is not an object gives a message with only the sort class set.
    if (!record.is_object()) return news;
    // The id is set only when present; the string fields are set from `textOf` either way, empty
    // when missing or not a string.
    if (auto id = record.find("newsId"); id != record.end()) news->setNewsId(integerValue(*id));
    news->setTitle(textOf(record, "title"));
    news->setSummary(textOf(record, "summary"));
    news->setPublishTime(textOf(record, "time"));
    news->setContentUrl(textOf(record, "url"));
    return news;
}

Value toDictionary(const NewsModel& news) {
    return Value{{"newsId", news.newsId()},
                 {"title", news.title()},
                 {"summary", news.summary()},
                 {"time", news.publishTime()},
                 {"url", news.contentUrl()}};
}

// Characters 11 to 15 of the publish time, just past the date and its separator.
std::string getHourAndMinutesTime(const NewsModel& news) { return characters(news.publishTime(), 11, 5).value_or(""); }

std::string getDate(const NewsModel& news) { return characters(news.publishTime(), 0, 10).value_or(""); }

// getDate() gives exactly ten characters or none.
std::string getDay(const NewsModel& news) { return characters(getDate(news), 8, 2).value_or(""); }

std::string getYearAndMonth(const NewsModel& news) {
    auto yearAndMonth = characters(getDate(news), 0, 7).value_or("");
    // The date's dashes become dots for the group header.
    std::replace(yearAndMonth.begin(), yearAndMonth.end(), '-', '.');
    return yearAndMonth;
}

}  // namespace zt
