#include "TextMatch.h"

#include "IcuText.h"

#include <memory>
#include <unicode/regex.h>

namespace zt {

namespace {

enum class Mode { Whole, Anywhere };

bool run(Mode mode, std::string_view pattern, std::string_view text, Error* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu_text::fromUtf8(pattern),
        0, parseError, status));
    if (U_FAILURE(status)) {
        if (error)
            *error = Error(kRegexErrorDomain, status,
                           std::string("invalid pattern (") + u_errorName(status) + ") at offset " +
                               std::to_string(parseError.offset));
        return false;
    }
    icu::UnicodeString input =
        icu_text::fromUtf8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) return false;
    bool found = mode == Mode::Whole ? matcher->matches(status) : matcher->find(status);
    return U_SUCCESS(status) && found;
}

}  // namespace

bool regexMatches(std::string_view pattern, std::string_view text, Error* error) {
    return run(Mode::Whole, pattern, text, error);
}

bool regexFind(std::string_view pattern, std::string_view text, Error* error) {
    return run(Mode::Anywhere, pattern, text, error);
}

}  // namespace zt
