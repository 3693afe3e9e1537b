#pragma once
// The number a reply or a stored setting holds, read the lenient way: a JSON number as it is, a
// boolean as 1 or 0, a text by its leading decimal number ("12", " -3.5abc"), anything else 0.
// Replies and older stored settings write numbers as texts, so every reader goes through here.

#include "Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zt {

// The leading decimal integer of `text` after white space, with an optional sign; digits after a
// decimal point are dropped; 0 when there is none; clamped to the 64-bit range.
std::int64_t integerValue(std::string_view text);
// The leading decimal number of `text` after white space (sign, digits, fraction, exponent);
// 0 when there is none. Independent of the locale.
double doubleValue(std::string_view text);
inline std::int64_t integerValue(const std::string& text) { return integerValue(std::string_view(text)); }
inline std::int64_t integerValue(const char* text) { return integerValue(std::string_view(text)); }
inline double doubleValue(const std::string& text) { return doubleValue(std::string_view(text)); }
inline double doubleValue(const char* text) { return doubleValue(std::string_view(text)); }

// A JSON integer as it is (clamped to the 64-bit range), a real truncated towards zero, a boolean
// as 1 or 0, a text as above, anything else (null, array, object) 0.
std::int64_t integerValue(const Value& value);
// A JSON number as it is, a boolean as 1 or 0, a text as above, anything else 0.
double doubleValue(const Value& value);

}  // namespace zt
