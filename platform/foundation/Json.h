#pragma once
// JSON text to and from property-list values. Failures are reported, never thrown.

#include "Error.h"
#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// The domain of JSON errors (code 1: not JSON, code 2: cannot be written as JSON).
inline constexpr const char* kJsonErrorDomain = "zt.json";

// The value that `text` (UTF-8) holds, or nothing when it is not JSON.
std::optional<Value> parseJson(std::string_view text, Error* error = nullptr);

// `value` as JSON text: compact (no white space) by default, or indented by `indent` blanks.
// Nothing when the value cannot be written, such as a text that is not valid UTF-8.
std::optional<std::string> toJsonString(const Value& value, int indent = -1, Error* error = nullptr);

}  // namespace zt
