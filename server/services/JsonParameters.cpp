/*
 * Parses clients' JSON through nlohmann's SAX interface under two bounds: one on nesting depth and
 * one on the count of values. BoundedParse, behind parseClientJson, builds the whole value;
 * TopLevelValue, behind topLevelText, keeps only one key of the outer object. A process-wide
 * atomic counter sums the values each full parse consumed. The typed readers look a key up in an
 * object and convert strings and numbers by fixed rules, throwing ParameterError on any other
 * type.
 */
#include "JsonParameters.h"

#include <atomic>
#include <charconv>
#include <cmath>

namespace zt::server {

namespace {

using nlohmann::json;

// Builds the parsed value as nlohmann's own parse does, and stops the parse once it nests deeper or
// holds more values than its bounds.
class BoundedParse {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<json>;
    // The DOM builder is made with exceptions off, so a syntax error makes sax_parse return false
    // instead of throwing.
    BoundedParse(json& result, size_t maxDepth, size_t maxValues) : dom_(result, false), maxDepth_(maxDepth), valuesLeft_(maxValues) {}

    bool null() { return counted() && dom_.null(); }
    bool boolean(bool value) { return counted() && dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return counted() && dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return counted() && dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) { return counted() && dom_.number_float(value, text); }
    bool string(json::string_t& value) { return counted() && dom_.string(value); }
    bool binary(json::binary_t& value) { return counted() && dom_.binary(value); }
    bool start_object(std::size_t size) { return opened() && dom_.start_object(size); }
    // Keys are neither counted nor nested; only the value that follows a key uses up the budget.
    bool key(json::string_t& value) { return dom_.key(value); }
    bool end_object() { return closed() && dom_.end_object(); }
    bool start_array(std::size_t size) { return opened() && dom_.start_array(size); }
    bool end_array() { return closed() && dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return dom_.parse_error(position, token, error);
    }
    size_t valuesLeft() const { return valuesLeft_; }

private:
    // Every scalar and every container start takes one from the budget, and returning false stops
    // sax_parse with failure. For example, maxValues 2 on "[1,2]": the array takes one, 1 takes
    // the last, and 2 fails.
    bool counted() {
        if (valuesLeft_ == 0) return false;
        --valuesLeft_;
        return true;
    }
    // A container uses both budgets. Depth is raised before the check, so with maxDepth 32 the
    // 32nd nested container is accepted and the 33rd fails.
    bool opened() { return counted() && ++depth_ <= maxDepth_; }
    bool closed() {
        --depth_;
        return true;
    }

    Dom dom_;
    const size_t maxDepth_;
    size_t valuesLeft_;
    size_t depth_ = 0;
};

// Atomic so that parses running at once can add to it without a lock.
std::atomic<size_t> valuesMade{0};

// Follows the parse as BoundedParse does, building nothing but the value of one key of the
// outermost object.
class TopLevelValue {
public:
    // key_ is a string_view, so the key's text must outlive the scan; topLevelText holds it for
    // the whole call.
    TopLevelValue(std::string_view key, size_t maxDepth, size_t maxValues) : key_(key), maxDepth_(maxDepth), valuesLeft_(maxValues) {}

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(json(value)); }
    // A string at depth 0 means the outer value is no object. A string in the key's slot replaces
    // any earlier match, so the last of equal keys wins.
    bool string(json::string_t& value) {
        if (!counted()) return false;
        if (depth_ == 0) outerIsObject_ = false;
        if (taking()) found_ = std::move(value);
        return true;
    }
    bool binary(json::binary_t&) { return scalar(json()); }
    bool start_object(std::size_t) { return opened(); }
    bool key(json::string_t& value) {
        // Only a key of the outermost object arms atKey_, and the next value read through taking()
        // disarms it. So {"a":{"token":"x"}} leaves nothing found for "token".
        atKey_ = depth_ == 1 && value == key_;
        return true;
    }
    bool end_object() { return closed(); }
    bool start_array(std::size_t) {
        if (depth_ == 0) outerIsObject_ = false;
        return opened();
    }
    bool end_array() { return closed(); }
    // A syntax error stops the scan, and topLevelText then returns empty.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The value found, once the whole text was followed.
    std::string value() const { return outerIsObject_ ? found_ : std::string(); }

private:
    bool counted() {
        if (valuesLeft_ == 0) return false;
        --valuesLeft_;
        return true;
    }
    // Whether the value now read is the key's, at the outermost object's level.
    bool taking() {
        const bool taking = atKey_ && depth_ == 1;
        atKey_ = false;
        return taking;
    }
    bool scalar(const json& value) {
        if (!counted()) return false;
        if (depth_ == 0) outerIsObject_ = false;
        // A number is kept as its jsonText. Null, a boolean or binary in the key's slot clears
        // found_, so the result is empty for those types.
        if (taking()) found_ = value.is_number() ? jsonText(value) : std::string();
        return true;
    }
    bool opened() {
        // For example, {"token":"a","token":{}} gives empty, because the later value of the equal
        // key is an object.
        if (taking()) found_.clear();  // an object or array where a text was looked for
        return counted() && ++depth_ <= maxDepth_;
    }
    bool closed() {
        --depth_;
        return true;
    }

    const std::string_view key_;
    const size_t maxDepth_;
    size_t valuesLeft_;
    size_t depth_ = 0;
    bool atKey_ = false;
    // Cleared by any scalar or array met at depth 0, so a bare value such as "x" or [1] yields
    // empty.
    bool outerIsObject_ = true;
    std::string found_;
};

// A parameters value that is not an object gives null here, so every reader falls back exactly as
// for a missing key.
const json* find(const json& parameters, const char* key) {
    if (!parameters.is_object()) return nullptr;
    auto found = parameters.find(key);
    return found == parameters.end() ? nullptr : &*found;
}

template <class Number>
bool readWhole(std::string_view text, Number& value) {
    // All three conditions must hold: the text is non-empty, from_chars reports no error, and
    // every character is consumed. So "12x", " 12" and "+5" are rejected, since from_chars takes
    // no leading space or plus sign.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

json parseClientJson(std::string_view text, size_t maxDepth, size_t maxValues) {
    json result;
    BoundedParse parse(result, maxDepth, maxValues);
    const bool parsed = json::sax_parse(text.begin(), text.end(), &parse);
    // Values consumed are added even when the parse fails, so texts that are refused are counted
    // too.
    valuesMade += maxValues - parse.valuesLeft();
    if (!parsed) return json(json::value_t::discarded);
    return result;
}

size_t clientJsonValuesMade() { return valuesMade; }

std::string topLevelText(std::string_view text, std::string_view key, size_t maxDepth, size_t maxValues) {
    TopLevelValue scan(key, maxDepth, maxValues);
    if (!json::sax_parse(text.begin(), text.end(), &scan)) return {};
    return scan.value();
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
        // An unsigned value above INT64_MAX, such as 18446744073709551615, is refused instead of
        // being converted by get<int64_t>.
        if (found->is_number_unsigned() && found->get<uint64_t>() > uint64_t(INT64_MAX)) throw ParameterError(key);
        return found->get<int64_t>();
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // 9.2e18 lies just below INT64_MAX (about 9.22e18), so the cast cannot overflow. A
        // fraction is truncated toward zero: -2.7 gives -2.
        if (!std::isfinite(value) || std::abs(value) >= 9.2e18) throw ParameterError(key);
        return static_cast<int64_t>(value);
    }
    if (found->is_string() && found->get_ref<const std::string&>().empty()) return fallback;
    int64_t value = 0;
    // A text must hold one whole integer: "42" gives 42, while "4.2" and "1e3" throw.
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
    // from_chars accepts texts such as "inf" and "nan", so the finiteness check is what refuses
    // them.
    if (!std::isfinite(value)) throw ParameterError(key);
    return value;
}

}  // namespace zt::server
