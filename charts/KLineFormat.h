#pragma once
// Text formats of the chart labels, value bars and bid/ask panel. Dates are cut out of their
// digits, never read through a clock or a time zone, so a bar shows the day the server gave it.
#include <cstdint>
#include <string>

namespace zt {

// "%.3f" of thousandths / 1000: how every price is kept in a bar row.
std::string getPriceFormatString(double thousandths);
// "%.2f" of yuan.
std::string getKLinePriceString(double yuan);
// "%.2f" of thousandths / 1000.
std::string getFivePriceString(double thousandths);
// "%.2f%%" of ratio x 100.
std::string getRatio(double ratio);

// Two prices in yuan compared as they are shown, at two decimals: -1, 0 or 1. Rows hold prices read
// as floats and the previous close is a double, so the same price seldom compares equal bit for
// bit. A value that is not a number compares equal (unchanged).
int comparePricesAsShown(double price, double previous);
// The change of `price` from `previous`: 0 when they are shown alike or there is no previous.
double changeRatio(double price, double previous);
// Shares at one bid/ask level: "%d万" of k / 1000000 above 1,000,000, else "%d" of k / 100.
std::string getFiveAmountString(double shares);
// A count: above 10^7 "%.1f亿" of v / 10^8, above 10^4 "%.1f万" of v / 10^4, else the whole count.
std::string getVolumeString(double count);
// Shares: above 10^9 "%.1f亿" of v / 10^10, above 10^6 "%.1f万" of v / 10^6, else whole shares / 100.
std::string getVolume(double shares);
// Bar time: 8 digits yyyyMMdd -> "yyyy/MM"; 10 digits yyMMddHHmm -> "MM/dd"; "" for anything else.
std::string getDateFormatString(const std::string& barTime);
// Bar time for the crosshair: 8 digits -> "yyyy-MM-dd"; 10 digits -> "dd/HH:mm"; "" otherwise.
std::string getDateFormatMMDD(const std::string& barTime);
// Minute time: HHmmss -> "HH:mm", Hmmss -> "H:mm", mmss -> "mm:ss", mss -> "0m:ss"; "" otherwise.
std::string getTapTime(const std::string& minuteTime);

// The leading decimal number of a text as a float (0 when there is none), as rows are read.
float readFloat(const std::string& text);
// getPriceFormatString of a whole number of thousandths, and the decimal text of a count (fast
// forms of the formatters for building rows).
std::string priceText(uint32_t thousandths);
std::string decimalText(uint64_t v);
// A double cut toward zero into the 64-bit range; not-a-number gives 0, the ends saturate.
int64_t truncToInt64(double v);

}  // namespace zt
