/*
 * Builds CombineBeans from list reply rows through a table of member pointers, so creating a bean
 * (fromReplyRow) and refreshing it (refreshFrom) fill the same ten fields in the same order. The
 * display helpers turn the stored texts into the row texts and colours. floatOf reads numbers in
 * single precision and treats an absent text as 0.
 */
#include "CombineBean.h"

#include "foundation/NumberValue.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/DateUtility.h"

namespace zt {

namespace {

// This base is subtracted from the group id to build the icon address.
constexpr std::uint32_t kIconIdBase = 22000000;

float floatOf(const CombineText& text) { return text ? static_cast<float>(doubleValue(*text)) : 0.0f; }

}  // namespace

// For example, "1234" is read as 1234, which gives "12.34%"; an absent text gives "0.00%".
std::string combinePercentText(const CombineText& value) {
    return formatText("%.2f%%", static_cast<double>(floatOf(value) / 100.0f));
}

// The order must match the reply row, and a row fills fields only when its size equals this count.
// Index 7 must stay the creator, because fromReplyRow reads values[7].
const std::vector<CombineText CombineBean::*>& CombineBean::rowFields() {
    static const std::vector<CombineText CombineBean::*> fields{
        &CombineBean::groupName_, &CombineBean::dayIncome_,  &CombineBean::monthIncome_, &CombineBean::totalIncome_,
        &CombineBean::createTime_, &CombineBean::focus_,     &CombineBean::weekIncome_,  &CombineBean::creator_,
        &CombineBean::praise_,    &CombineBean::myType_};
    return fields;
}

CombineBeanPtr CombineBean::fromReplyRow(std::uint32_t groupId, const std::vector<std::string>& values,
                                         const std::string& iconUrlPre) {
    auto bean = std::make_shared<CombineBean>();
    bean->setGroupId(groupId);
    bean->setPreURL(iconUrlPre);
    const auto& fields = rowFields();
    // A row of the wrong size leaves groupName empty, and refreshFrom uses that to skip such a
    // bean.
    if (values.size() != fields.size()) return bean;
    for (std::size_t i = 0; i < fields.size(); ++i) (*bean).*fields[i] = values[i];
    const std::string& creator = values[7];
    // A creator of "123|Name" splits at the first bar into id "123" and name "Name". A creator
    // without a bar leaves both unset.
    if (auto bar = creator.find('|'); bar != std::string::npos) {
        bean->setCreatorId(creator.substr(0, bar));
        bean->setCreatorName(creator.substr(bar + 1));
    }
    return bean;
}

void CombineBean::refreshFrom(const CombineBean& other) {
    // A row without its values (wrong count) carries nothing to take over.
    if (!other.groupName_) return;
    // The creator id, creator name and template are copied as they are, so a later row whose
    // creator has no bar clears the earlier split.
    for (auto field : rowFields()) this->*field = other.*field;
    creatorId_ = other.creatorId_;
    creatorName_ = other.creatorName_;
    preURL_ = other.preURL_;
}

std::string CombineBean::getTotalIncomeFormat() const { return combinePercentText(totalIncome_); }
std::string CombineBean::getDayIncomeFormat() const { return combinePercentText(dayIncome_); }
std::string CombineBean::getMonthIncomeFormat() const { return combinePercentText(monthIncome_); }

std::string CombineBean::getCreateDateFormat() const {
    // An absent or malformed creation time shows the text as it came (nothing for none).
    std::string day = createTime_ ? createTime_->substr(0, 10) : "";
    std::string text = day;
    if (auto midnight = dateFromDayString(day)) {
        long n = daysAgo(*midnight);
        if (n == 0) text = "今天";
        else if (n == 1) text = "昨天";
        else if (n >= 2 && n <= 30) text = formatText("%lu天前", static_cast<unsigned long>(n));
    }
    return formatText("创建于%s", text.c_str());
}

std::string CombineBean::getFocusNumber() const {
    float followers = floatOf(focus_);
    // Counted in ten-thousands above 10000: the unit goes with the figure, or 58000 would read
    // as "5.8" followers.
    if (followers > 10000) return formatText("%0.1f万", static_cast<double>(followers / 10000));
    return formatText("%.0f", static_cast<double>(followers));
}

Color CombineBean::getValueColor(const CombineText& value) {
    // An absent value reads as 0 and so gives grey.
    double number = value ? doubleValue(*value) : 0;
    if (number > 0) return C1Color();
    if (number < 0) return C2Color();
    return T2Color();
}

Color CombineBean::getSubviewColor(double percent) {
    // The boundaries run as follows: −0.1 gives Q1, 0 and 9.99 give Q2, 10 to 49.99 give Q3, and
    // 50 gives Q4.
    if (percent < 0) return Q1Color();
    if (percent < 10) return Q2Color();
    if (percent < 50) return Q3Color();
    return Q4Color();  // 50 and above, and what is not a number
}

std::string CombineBean::iconAddress() const {
    std::string address = preURL_.value_or("");
    // The subtraction is unsigned 32-bit, so an id of 22000123 gives "123", and an id below the
    // base wraps around.
    std::string id = std::to_string(static_cast<std::uint32_t>(groupId_ - kIconIdBase));
    // The search resumes after the inserted id, so every "%d" is replaced once. For example,
    // "a%d/b%d" with id 5 gives "a5/b5".
    for (auto at = address.find("%d"); at != std::string::npos; at = address.find("%d", at + id.size()))
        address.replace(at, 2, id);
    return address;
}

}  // namespace zt
