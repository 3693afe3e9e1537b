#include "JsonParameters.h"

#include <charconv>
#include <cmath>

namespace zt::server {

namespace {

using nlohmann::json;

// How deep arrays and objects nest in `text`, counting only brackets outside strings; stops
// counting once past `limit`.
bool nestsWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

const json* find(const json& parameters, const char* key) {
    if (!parameters.is_object()) return nullptr;
    auto found = parameters.find(key);
    return found == parameters.end() ? nullptr : &*found;
}

template <class Number>
bool readWhole(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

json parseClientJson(std::string_view text, size_t maxDepth) {
    if (!nestsWithin(text, maxDepth)) return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string textParameter(const json& parameters, const char* key, std::string fallback) {
    const json* found = find(parameters, key);
    if (!found) return fallback;
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return jsonText(*found);
    throw ParameterError(key);
}

int64_t integerParameter(const json& parameters, const char* key, int64_t fallback) {
    const json* found = find(parameters, key);
    if (!found) return fallback;
    if (found->is_number_integer()) {
        if (found->is_number_unsigned() && found->get<uint64_t>() > uint64_t(INT64_MAX)) throw ParameterError(key);
        return found->get<int64_t>();
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!std::isfinite(value) || std::abs(value) >= 9.2e18) throw ParameterError(key);
        return static_cast<int64_t>(value);
    }
    if (found->is_string() && found->get_ref<const std::string&>().empty()) return fallback;
    int64_t value = 0;
    if (found->is_string() && readWhole(found->get_ref<const std::string&>(), value)) return value;
    throw ParameterError(key);
}

double numberParameter(const json& parameters, const char* key, double fallback) {
    const json* found = find(parameters, key);
    if (!found) return fallback;
    if (found->is_string() && found->get_ref<const std::string&>().empty()) return fallback;
    double value = 0;
    if (found->is_number()) value = found->get<double>();
    else if (!found->is_string() || !readWhole(found->get_ref<const std::string&>(), value)) throw ParameterError(key);
    if (!std::isfinite(value)) throw ParameterError(key);
    return value;
}

}  // namespace zt::server
