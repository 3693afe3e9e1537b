#pragma once
// The one property-list value type: text, integer, real, bool, array, dictionary (and null).
// Preferences, the JSON helpers and notification user info all speak it.

#include <nlohmann/json.hpp>

namespace zt {

using Value = nlohmann::json;
// A dictionary of values (keys kept sorted).
using ValueObject = nlohmann::json::object_t;
using ValueArray = nlohmann::json::array_t;

}  // namespace zt
