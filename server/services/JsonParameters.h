#pragma once
// JSON from clients, read safely: parsed with a bound on nesting and on the values it holds, read
// by type, and written back with any invalid UTF-8 replaced. The parameters come from outside, so a value of the wrong type
// is the client's mistake and never the server's: the readers throw ParameterError, which every
// JSON service answers as its refusal.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zt::server {

// Deeper than any request or stored value of ours: the bound keeps recursion (dump, compare) shallow.
inline constexpr size_t kMaxJsonDepth = 32;
// More values (arrays, objects and what they hold) than any request or stored value of ours has (a
// watchlist of every security has some ten thousand): the bound keeps what a small text of empty
// arrays parses into far from the megabytes it would take.
inline constexpr size_t kMaxJsonValues = 32 * 1024;

// `text` parsed; a discarded value when it is not JSON, nests deeper than `maxDepth` or holds more
// than `maxValues` values. The parse stops where a bound is passed.
nlohmann::json parseClientJson(std::string_view text, size_t maxDepth = kMaxJsonDepth, size_t maxValues = kMaxJsonValues);
// The values parseClientJson has made so far in the process, kept or not: what parsing clients'
// JSON has cost.
size_t clientJsonValuesMade();

// The value of `key` in the object `text` as textParameter reads it from parseClientJson(text) (a
// text as it is, a number as its text; the last of equal keys), found in one pass over the text
// that builds nothing else: empty when it is missing or of another type, or when parseClientJson
// would not take the text.
std::string topLevelText(std::string_view text, std::string_view key, size_t maxDepth = kMaxJsonDepth,
                         size_t maxValues = kMaxJsonValues);

// The value as JSON text; invalid UTF-8 in its strings becomes U+FFFD instead of an exception.
std::string jsonText(const nlohmann::json& value);

// A parameter present with a type its reader cannot take.
class ParameterError : public std::runtime_error {
public:
    explicit ParameterError(const std::string& key) : std::runtime_error("parameter " + key + " has the wrong type") {}
};

// The readers of one parameter of a JSON object. A missing key (or a parameters value that is not
// an object) gives the fallback.
// A text; a number is read as its decimal text.
std::string textParameter(const nlohmann::json& parameters, const char* key, std::string fallback = {});
// An integer; a text holding one whole integer is read as that integer, an empty text as missing.
int64_t integerParameter(const nlohmann::json& parameters, const char* key, int64_t fallback = 0);
// A finite number; a text holding one is read as that number, an empty text as missing.
double numberParameter(const nlohmann::json& parameters, const char* key, double fallback = 0);

}  // namespace zt::server
