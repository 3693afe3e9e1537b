/*
 * Fills and lays out the two-label row used by both today's-alert lists. Stock alerts and
 * community hints each have a config method that reads a JSON row. Each method puts a time, a
 * coloured name and a code on the first label, and the condition or position change on the second.
 * The two static helpers turn the alert's packed time and the hint's epoch seconds into
 * "HH:mm:ss".
 */
#include "MsgWarnCell.h"

#include "foundation/DateFormat.h"
#include "foundation/NumberValue.h"
#include "services/MarketTimeZone.h"
#include "services/StockConstants.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"

#include <cstdio>
#include <ctime>

namespace zt {

namespace {

std::string textOf(const Value& item, const char* key) {
    auto found = item.find(key);
    if (found == item.end()) return "";
    // Strings are returned as sent and numbers as their JSON text (12 gives "12"); any other type,
    // or a missing key, gives an empty string.
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return found->dump();
    return "";
}

AttributedString withColouredName(const std::string& text, const std::string& name) {
    // Only the first occurrence of the name is coloured. An empty name, or one not found in the
    // text, leaves the text plain.
    auto at = name.empty() ? std::string::npos : text.find(name);
    if (at == std::string::npos) return AttributedString(text);
    return attribute(text, C3Color(), {at, name.size()});
}

}  // namespace

MsgWarnCell::MsgWarnCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    // `label0` is the small secondary-coloured first line and `label1` the larger primary-coloured
    // second line.
    label0 = std::make_shared<Label>();
    label0->setTextColor(T2Color());
    label0->setFont(S9Font());
    label1 = std::make_shared<Label>();
    label1->setTextColor(T1Color());
    label1->setFont(S6Font());
    contentView().addSubview(label0);
    contentView().addSubview(label1);
}

void MsgWarnCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    auto bounds = contentView().bounds();
    // Both labels span the content width less a 15-unit margin on each side, in scaled units.
    const double margin = scaledSize(15), width = bounds.size.width - 2 * margin;
    label0->setFrame({{margin, scaledSize(8)}, {width, scaledSize(20)}});
    // The second line starts at 32, below the first line's 8 + 20, in scaled units.
    label1->setFrame({{margin, scaledSize(32)}, {width, scaledSize(24)}});
}

std::string MsgWarnCell::timeStringForGoodsWarn(long long time) {
    char digits[32];
    // Zero-padding to six digits restores the leading zero of morning times: 93005 becomes
    // "093005".
    std::snprintf(digits, sizeof digits, "%06lld", time);
    std::string text = digits;
    if (text.size() <= 5) return text;
    // Only the first six digits are used, so 1234567 gives "12:34:56".
    return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
}

std::string MsgWarnCell::timeStringForCorvessa(long long seconds) {
    const WallTime at = WallTime(std::chrono::seconds(seconds));
    // The POSIX locale keeps the digits and separators fixed whatever the device's locale is.
    return formatDate(at, "HH:mm:ss", kMarketTimeZone, "en_US_POSIX");
}

void MsgWarnCell::configGoodsWarnCell(const Value& item) {
    const std::string name = textOf(item, "stock_name");
    auto stock = integerValue(item.value("stock", Value()));
    // A stock id outside 1 to 0xFFFFFFFF is passed as 0, as it cannot fit the 32-bit code.
    std::string code = PublicUnit::getGoodsCodeString(stock > 0 && stock <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(stock) : 0);
    label0->setAttributedText(withColouredName(
        timeStringForGoodsWarn(integerValue(item.value("time", Value()))) + "  " + name + " " + code, name));
    const double cond = doubleValue(item.value("cond", Value()));
    const std::string conditionName = textOf(item, "name");
    // `cond` picks the second line: 32 shows the parameter text as sent, below 32 shows it as a
    // percentage, and above 32 shows the condition's name alone.
    if (cond == 32) {
        label1->setText(conditionName + " " + textOf(item, "param"));
    } else if (cond < 32) {
        char percent[64];
        // The parameter is scaled by 100 with two decimals, so 0.0512 gives " 5.12%". It goes
        // through `float` first.
        std::snprintf(percent, sizeof percent, " %.02f%%", static_cast<double>(static_cast<float>(doubleValue(item.value("param", Value()))) * 100));
        label1->setText(conditionName + percent);
    } else {
        label1->setText(conditionName);
    }
}

void MsgWarnCell::configCorvessaCell(const Value& item) {
    const std::string group = textOf(item, "group_name");
    label0->setAttributedText(
        withColouredName(timeStringForCorvessa(integerValue(item.value("date_time", Value()))) + "  " + group + " 组合", group));
    auto stock = integerValue(item.value("stock_id", Value()));
    char text[256];
    // Positions are divided by 100 as integers, so pos_src 5000 and pos_dst 2550 give "50%->25%".
    // Text longer than 255 bytes is cut by `snprintf`.
    std::snprintf(text, sizeof text, "%s %s %s，仓位：%lld%%->%lld%%", textOf(item, "bs_type").c_str(),
                  PublicUnit::getGoodsCodeString(stock > 0 && stock <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(stock) : 0).c_str(),
                  textOf(item, "stock_name").c_str(), static_cast<long long>(integerValue(item.value("pos_src", Value())) / 100),
                  static_cast<long long>(integerValue(item.value("pos_dst", Value())) / 100));
    label1->setText(text);
}

}  // namespace zt
