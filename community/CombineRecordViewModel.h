#pragma once
// The texts of a position-change record as the record rows show them.

#include "graphics/AttributedString.h"
#include "services/records/CombineRecords.h"

#include <string>

namespace zt {

// The security's name, looked up in the local securities table on first use (with its pinyin
// initials); "--" for a record without a security. A security the table lacks gives "" and is
// looked up again next time.
std::string combineRecordGoodsName(CombineRecordModel& record);
// The security code: "--" for none, "BK" and four digits for a sector, else six digits.
std::string getGoodsCodeString(const CombineRecordModel& record);
// The date with its time on a second line (every blank becomes a line break); stored back.
std::string getDate(CombineRecordModel& record);
// "25%→0%": the shares before and after, whole percent truncated toward zero, the arrow in red.
AttributedString getPosChangeString(const CombineRecordModel& record);
// The trade price in yuan with two decimals.
std::string getTradePrice(const CombineRecordModel& record);

}  // namespace zt
