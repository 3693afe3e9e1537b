/*
 * Formats numbers with an ICU formatter made afresh on each call for the given locale id, and
 * returns the text as UTF-8.
 */
#include "NumberFormat.h"

#include "IcuText.h"

#include <memory>
#include <unicode/numfmt.h>

namespace zt {

namespace {

// Takes ownership of the formatter; a failed status or a missing formatter yields an empty text.
std::string format(std::unique_ptr<icu::NumberFormat> formatter, UErrorCode status, double value) {
    if (U_FAILURE(status) || !formatter) return {};
    icu::UnicodeString out;
    formatter->format(value, out);
    return icu_text::toUtf8(out);
}

}  // namespace

std::string formatDecimal(double value, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu_text::locale(locale), status));
    // Only the fraction limit changes; grouping and the other rules come from the locale's
    // pattern.
    if (formatter) formatter->setMaximumFractionDigits(3);
    return format(std::move(formatter), status, value);
}

std::string formatPercent(double value, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createPercentInstance(icu_text::locale(locale), status));
    return format(std::move(formatter), status, value);
}

}  // namespace zt
