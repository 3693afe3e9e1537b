#pragma once
// Regular expressions in ICU syntax over UTF-8 texts.

#include "Error.h"

#include <string_view>

namespace zt {

// The domain of pattern errors; the code is ICU's.
inline constexpr const char* kRegexErrorDomain = "zt.regex";

// Whether the whole of `text` matches `pattern`: "^" and "$" add nothing, and anything before or
// after a match makes it fail. An invalid pattern matches nothing (and sets `error`).
bool regexMatches(std::string_view pattern, std::string_view text, Error* error = nullptr);

// Whether `pattern` matches somewhere in `text`.
bool regexFind(std::string_view pattern, std::string_view text, Error* error = nullptr);

}  // namespace zt
