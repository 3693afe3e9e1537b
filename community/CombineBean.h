#pragma once
// One model portfolio as the community shows it: the texts of one row of a portfolio list reply,
// shared by the list, the header cards and the detail pages (the community cache holds the one
// bean of each id). The display operations turn the texts into what the rows show.

#include "graphics/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

using CombineText = std::optional<std::string>;

class CombineBean;
using CombineBeanPtr = std::shared_ptr<CombineBean>;

#define ZT_COMBINE_TEXT(name, Name)                                   \
public:                                                               \
    const CombineText& name() const { return name##_; }               \
    void set##Name(CombineText value) { name##_ = std::move(value); } \
                                                                      \
private:                                                              \
    CombineText name##_;

class CombineBean {
public:
    std::uint32_t groupId() const { return groupId_; }
    void setGroupId(std::uint32_t id) { groupId_ = id; }

    // A bean from one reply row: id and icon template always; the ten values only when the row has
    // exactly ten (in the list requests' order: name, day, month, total, creation, followers, week,
    // creator, praises, relation).
    static CombineBeanPtr fromReplyRow(std::uint32_t groupId, const std::vector<std::string>& values,
                                       const std::string& iconUrlPre);
    // Takes over the row values of `other` (a later reply of the same portfolio).
    void refreshFrom(const CombineBean& other);
    // The fields a reply row fills, in the row's order.
    static const std::vector<CombineText CombineBean::*>& rowFields();

    // ---- display (rules of the list rows and cards)
    std::string getTotalIncomeFormat() const;
    std::string getDayIncomeFormat() const;
    std::string getMonthIncomeFormat() const;
    // "创建于" and 今天, 昨天, N天前 (2 to 30) or the date itself.
    std::string getCreateDateFormat() const;
    // The follower count; above 10000 in ten-thousands with one decimal.
    std::string getFocusNumber() const;
    // Red above 0, green below, grey at 0.
    static Color getValueColor(const CombineText& value);
    // The four-level palette of a return in percent.
    static Color getSubviewColor(double percent);
    // The icon address: "%d" of the template replaced by the id less 22000000 (unsigned).
    std::string iconAddress() const;

private:
    std::uint32_t groupId_ = 0;
    ZT_COMBINE_TEXT(groupName, GroupName)
    ZT_COMBINE_TEXT(dayIncome, DayIncome)
    ZT_COMBINE_TEXT(monthIncome, MonthIncome)
    ZT_COMBINE_TEXT(totalIncome, TotalIncome)
    ZT_COMBINE_TEXT(createTime, CreateTime)
    ZT_COMBINE_TEXT(focus, Focus)
    ZT_COMBINE_TEXT(weekIncome, WeekIncome)
    ZT_COMBINE_TEXT(creator, Creator)
    ZT_COMBINE_TEXT(creatorId, CreatorId)
    ZT_COMBINE_TEXT(creatorName, CreatorName)
    ZT_COMBINE_TEXT(praise, Praise)
    ZT_COMBINE_TEXT(overcome, Overcome)
    ZT_COMBINE_TEXT(idea, Idea)
    ZT_COMBINE_TEXT(myType, MyType)
    ZT_COMBINE_TEXT(preURL, PreURL)
};

#undef ZT_COMBINE_TEXT

// A return text (hundredths of a percent) as "12.34%", read in single precision.
std::string combinePercentText(const CombineText& value);

}  // namespace zt
