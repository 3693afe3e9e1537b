/*
 * Looks a key up only in a JSON object, treating a present null the same as a missing key, and
 * otherwise returns a copy of the value.
 */
#include "DictionaryUtility.h"

namespace zt {

std::optional<Value> objectForKeyNotNull(const Value& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return std::nullopt;
    auto found = dictionary.find(key);
    if (found == dictionary.end() || found->is_null()) return std::nullopt;
    return *found;
}

}  // namespace zt
