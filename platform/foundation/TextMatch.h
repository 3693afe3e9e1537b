#pragma once
// Regular expressions in ICU syntax over UTF-8 texts.

#include "Error.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zt {

// The domain of pattern errors; the code is ICU's.
inline constexpr const char* kRegexErrorDomain = "zt.regex";

// Whether the whole of `text` matches `pattern`: "^" and "$" add nothing, and anything before or
// after a match makes it fail. An invalid pattern matches nothing (and sets `error`).
bool regexMatches(std::string_view pattern, std::string_view text, Error* error = nullptr);

// Whether `pattern` matches somewhere in `text`.
bool regexFind(std::string_view pattern, std::string_view text, Error* error = nullptr);

// One match of regexFindAll, in bytes of the UTF-8 text: the whole match and each capture group
// (none for a group that took no part).
struct RegexMatch {
    struct Range {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    Range range;
    std::vector<std::optional<Range>> groups;
};

struct RegexOptions {
    bool caseInsensitive = false;
    // ICU's match time limit in its steps (about a millisecond each); 0: none. A pattern that
    // backtracks badly stops there with the error U_REGEX_TIME_OUT and the matches found so far.
    int timeLimit = 0;
};

// Every match of `pattern` in `text`, in order. An invalid pattern matches nothing (and sets `error`).
std::vector<RegexMatch> regexFindAll(std::string_view pattern, std::string_view text, RegexOptions options = {},
                                     Error* error = nullptr);

}  // namespace zt
