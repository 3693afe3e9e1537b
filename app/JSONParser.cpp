#include "JSONParser.h"

#include "foundation/NumberValue.h"

namespace zt {

namespace {

Value member(const Value& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? Value() : *found;
}

}  // namespace

std::optional<Value> JSONParser::parseAPPVersionInfo(const std::string& text) {
    auto reply = Value::parse(text, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    // Read plainly, as its integer value: 0, "0", a missing result or one that is no number all
    // read as 0.
    if (integerValue(member(reply, "result")) != 0) return std::nullopt;
    auto valueText = member(reply, "value");
    if (!valueText.is_string()) return std::nullopt;
    auto value = Value::parse(valueText.get<std::string>(), nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return Value{{"latestVer", member(value, "latestVer")},
                 {"url", member(value, "url")},
                 {"appid", member(value, "appid")},
                 {"updateMsgs", member(value, "updateMsg")}};
}

}  // namespace zt
