#pragma once
// The one string table of user-facing texts. Every text the code shows is looked up here with the
// Chinese text itself as the key; a text without a translation shows as it is. The table is the
// JSON object {"<key>": "<text>", ...} in the resource "Localizable.json", read on first use;
// without that file every text shows as it is.

#include "Value.h"

#include <string>
#include <string_view>

namespace zt {

// The translation of `key`, or `key` itself when the table has none (or an empty one).
std::string localizedString(std::string_view key);

// Replaces the table (tests, or a language switch). An empty object: every text as it is.
void setStringTable(const ValueObject& table);
// Forgets the table, so the next lookup reads the resource again.
void resetStringTable();

}  // namespace zt
