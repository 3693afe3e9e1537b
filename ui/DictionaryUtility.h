#pragma once
// Null-safe reads of JSON dictionaries.

#include "foundation/Value.h"

#include <optional>
#include <string>

namespace zt {

// The value under `key`, or nothing when there is none, when it is the JSON null, or when
// `dictionary` is not a dictionary.
std::optional<Value> objectForKeyNotNull(const Value& dictionary, const std::string& key);

}  // namespace zt
