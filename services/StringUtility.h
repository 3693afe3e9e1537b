#pragma once
// Text helpers: JSON text to values and back, the MD5 digest, validators, containment.

#include "foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// The value that the JSON `text` holds (a dictionary or an array), or nothing when it is not JSON.
std::optional<Value> jsonStringToData(std::string_view text);
// The same; callers test whether they got a dictionary or an array.
std::optional<Value> jsonStringToDictionary(std::string_view text);
// `object` as compact JSON text, or nothing when it cannot be written.
std::optional<std::string> dataToJsonString(const Value& object);

// The MD5 digest of the text (up to its first zero byte) as 32 lower-case hexadecimal digits.
std::string MD5(std::string_view text);

bool isContain(std::string_view text, std::string_view part);

// Validators: each matches the whole text. Digits are the ASCII digits 0 to 9 only.
bool isValidMobile(std::string_view text);
bool isValidEmail(std::string_view text);
bool isNumber(std::string_view text);
bool isCharacters(std::string_view text);
bool isPositiveDecimal(std::string_view text);
bool isValidIP(std::string_view text);

}  // namespace zt
