#include "OptionalStockReplies.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace zt {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

GoodsModelPtr readEntry(const std::string& entry) {
    auto record = std::make_shared<GoodsModel>();
    auto fields = split(entry, '#');
    record->setGoodsId(static_cast<std::uint32_t>(std::strtoul(fields[0].c_str(), nullptr, 10)));
    if (fields.size() >= 2) record->setVol(static_cast<std::int32_t>(std::strtol(fields[1].c_str(), nullptr, 10)));
    if (fields.size() == 3) record->setChiCangCostPrice(std::strtof(fields[2].c_str(), nullptr));
    return record;
}

}  // namespace

std::optional<OptionalStockTypeMap> readOptionalStockTypes(const std::string& text) {
    // ordered_json keeps the server's order of the categories.
    auto reply = nlohmann::ordered_json::parse(text, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    OptionalStockTypeMap types;
    for (const auto& [key, value] : reply.items()) {
        GoodsModelList list;
        if (value.is_string()) {
            const auto& entries = value.get_ref<const std::string&>();
            if (!entries.empty())
                for (const auto& entry : split(entries, ';')) list.push_back(readEntry(entry));
        }
        types.set(key == kServerAllTypeName ? kAllOptionalStocksTypeName : key, std::move(list));
    }
    return types;
}

std::optional<OptionalStockOperationResult> readOptionalStockOperationResult(const std::string& text) {
    auto reply = nlohmann::json::parse(text, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    auto found = reply.find("result");
    if (found == reply.end() || !found->is_number()) return std::nullopt;
    OptionalStockOperationResult result;
    result.result = found->get<long long>();
    if (auto message = reply.find("message"); message != reply.end() && message->is_string())
        result.message = message->get<std::string>();
    return result;
}

}  // namespace zt
