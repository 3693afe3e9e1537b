/*
 * Thin text helpers over the JSON, digest and regular-expression modules: JSON text yields a value
 * only when its top level is an object or an array, and each validator hands one fixed pattern to
 * regexMatches.
 */
#include "StringUtility.h"

#include "foundation/Digest.h"
#include "foundation/Json.h"
#include "foundation/TextMatch.h"

namespace zt {

namespace {
bool isContainer(const std::optional<Value>& value) {
    return value && (value->is_object() || value->is_array());
}
}  // namespace

std::optional<Value> jsonStringToData(std::string_view text) {
    auto value = parseJson(text);
    // Scalars such as "42" parse but are turned away here, as is text that fails to parse.
    if (!isContainer(value)) return std::nullopt;
    return value;
}

std::optional<Value> jsonStringToDictionary(std::string_view text) {
    return jsonStringToData(text);
}

std::optional<std::string> dataToJsonString(const Value& object) {
    return toJsonString(object);
}

std::string MD5(std::string_view text) {
    // With no zero byte, find gives npos and substr(0, npos) keeps the whole text; "ab\0c" is
    // hashed as "ab".
    return md5Hex(text.substr(0, text.find('\0')));
}

bool isContain(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// ICU's \d is any decimal digit (full-width ones too), so the patterns spell out [0-9].
bool isValidMobile(std::string_view text) {
    return regexMatches("^[1][3-9][0-9]{9}", text);
}

bool isValidEmail(std::string_view text) {
    return regexMatches("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}", text);
}

bool isNumber(std::string_view text) {
    return regexMatches("^[0-9]+$", text);
}

bool isCharacters(std::string_view text) {
    return regexMatches("^[(a-z)|(A-Z)]+$", text);
}

bool isPositiveDecimal(std::string_view text) {
    return regexMatches("^(([1-9][0-9]*\\.?[0-9]*)|(0\\.[0-9]*[1-9][0-9]*)|(0?\\.0+)|0)$", text);
}

bool isValidIP(std::string_view text) {
    static constexpr const char* kByte = "([01]?[0-9][0-9]?|2[0-4][0-9]|25[0-5])";
    // Built once, on the first call; kByte takes 0 to 255, so "256" matches no branch, while
    // leading zeros as in "010" pass.
    static const std::string pattern = std::string("^") + kByte + "\\." + kByte + "\\." + kByte + "\\." + kByte + "$";
    return regexMatches(pattern, text);
}

}  // namespace zt
