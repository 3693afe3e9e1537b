#pragma once
// Property lists in XML: a root dictionary of string keys and string values (what the
// application's resource lists hold), read with expat.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

// The root dictionary's entries whose values are strings (other values are skipped); nothing when
// the document is not well-formed XML or its root holds no dictionary.
std::optional<std::map<std::string, std::string>> readStringDictionary(std::string_view xml);
std::optional<std::map<std::string, std::string>> readStringDictionaryFile(const std::filesystem::path& path);

}  // namespace zt
