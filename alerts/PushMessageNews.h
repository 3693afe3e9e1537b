#pragma once
// System messages as news records: their cache record in the preferences, the date parts that the
// day groups and the message rows show, and one day's group.

#include "foundation/Value.h"
#include "services/records/NewsModel.h"

#include <string>

namespace zt {

// A message from its cache record {"newsId", "title", "summary", "time", "url"}; a missing field
// stays empty. The sort class is "系统消息".
NewsModelPtr newsModelWithDictionary(const Value& record);
// The cache record of a message.
Value toDictionary(const NewsModel& news);

// "HH:mm" (characters 12 to 16 of the publish time); empty when the time is shorter than that.
std::string getHourAndMinutesTime(const NewsModel& news);
// "yyyy-MM-dd" (the first 10 characters); empty when the time is shorter than that.
std::string getDate(const NewsModel& news);
// "dd" when the date is whole, else empty.
std::string getDay(const NewsModel& news);
// "yyyy.MM" when the date is whole, else empty.
std::string getYearAndMonth(const NewsModel& news);

// The messages of one calendar day, in list order.
struct PushMessageGroupModel {
    std::string day;           // "dd"
    std::string yearAndMonth;  // "yyyy.MM"
    NewsModelList messages;
};

}  // namespace zt
