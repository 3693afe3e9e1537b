/*
 * Reads the load and change replies with the project's JSON parser. For the load, it rebuilds the
 * server's key order, because the parser's map is sorted by name.
 */
#include "OptionalStockReplies.h"

#include "services/JSONParser.h"

#include <nlohmann/json.hpp>

namespace zt {

std::optional<OptionalStockTypeMap> readOptionalStockTypes(const std::string& text) {
    auto parsed = JSONParser::parseOptionalStocks(text);
    if (!parsed) return std::nullopt;
    // The parser's map is sorted by name; the categories keep the order the server listed them in.
    OptionalStockTypeMap types;
    // Parsed without exceptions, only for its key order: a failed parse yields a non-object, and
    // the loop is skipped. "." becomes 所有自选 before the lookup.
    auto order = nlohmann::ordered_json::parse(text, nullptr, false);
    if (order.is_object())
        for (const auto& [key, value] : order.items()) {
            const std::string name = key == kServerAllTypeName ? kAllOptionalStocksTypeName : key;
            if (auto found = parsed->find(name); found != parsed->end()) types.set(name, found->second);
        }
    // Names the ordered pass did not place, for example after that parse failed, are appended in
    // the parser's name order.
    for (auto& [name, list] : *parsed)
        if (!types.contains(name)) types.set(name, list);
    return types;
}

std::optional<OptionalStockOperationResult> readOptionalStockOperationResult(const std::string& text) {
    auto parsed = JSONParser::parseOptionalStockTypeOperationResult(text);
    // A missing or non-integer result makes the whole reply unreadable. A missing or non-string
    // message only leaves the message empty.
    if (!parsed || !parsed->contains("result") || !(*parsed)["result"].is_number_integer()) return std::nullopt;
    OptionalStockOperationResult result;
    result.result = (*parsed)["result"].get<long long>();
    if (parsed->contains("message") && (*parsed)["message"].is_string()) result.message = (*parsed)["message"].get<std::string>();
    return result;
}

}  // namespace zt
