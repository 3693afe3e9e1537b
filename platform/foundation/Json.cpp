/*
 * Wraps Value's throwing parse and dump, turning any Value::exception into an empty result and,
 * when asked, an Error in the JSON domain carrying the exception's text.
 */
#include "Json.h"

namespace zt {

std::optional<Value> parseJson(std::string_view text, Error* error) {
    try {
        return Value::parse(text);
    } catch (const Value::exception& e) {
        if (error) *error = Error(kJsonErrorDomain, 1, e.what());
        return std::nullopt;
    }
}

std::optional<std::string> toJsonString(const Value& value, int indent, Error* error) {
    try {
        return value.dump(indent);
    } catch (const Value::exception& e) {
        if (error) *error = Error(kJsonErrorDomain, 2, e.what());
        return std::nullopt;
    }
}

}  // namespace zt
