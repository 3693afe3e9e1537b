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

Error patternError(UErrorCode status, const UParseError& parseError) {
    return Error(kRegexErrorDomain, status,
                 std::string("invalid pattern (") + u_errorName(status) + ") at offset " + std::to_string(parseError.offset));
}

// Byte offsets of the UTF-8 text at each UTF-16 index of its ICU form (and one past the end).
std::vector<std::size_t> byteOffsets(const icu::UnicodeString& text) {
    std::vector<std::size_t> offsets(static_cast<std::size_t>(text.length()) + 1, 0);
    std::size_t bytes = 0;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        int32_t units = U16_LENGTH(c);
        for (int32_t k = 0; k < units; ++k) offsets[static_cast<std::size_t>(i + k)] = bytes;
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    offsets.back() = bytes;
    return offsets;
}

}  // namespace

std::vector<RegexMatch> regexFindAll(std::string_view pattern, std::string_view text, RegexOptions options, Error* error) {
    std::vector<RegexMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu_text::fromUtf8(pattern), options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status)) {
        if (error) *error = patternError(status, parseError);
        return matches;
    }
    icu::UnicodeString input = icu_text::fromUtf8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) return matches;
    if (options.timeLimit > 0) matcher->setTimeLimit(options.timeLimit, status);
    const std::vector<std::size_t> offsets = byteOffsets(input);
    auto range = [&](int32_t start, int32_t end) {
        return RegexMatch::Range{offsets[static_cast<std::size_t>(start)], offsets[static_cast<std::size_t>(end)] - offsets[static_cast<std::size_t>(start)]};
    };
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        match.range = range(matcher->start(status), matcher->end(status));
        for (int32_t g = 1; g <= matcher->groupCount(); ++g) {
            int32_t start = matcher->start(g, status);
            match.groups.push_back(start < 0 ? std::nullopt : std::optional(range(start, matcher->end(g, status))));
        }
        matches.push_back(std::move(match));
    }
    if (U_FAILURE(status) && error) *error = Error(kRegexErrorDomain, status, u_errorName(status));
    return matches;
}

bool regexMatches(std::string_view pattern, std::string_view text, Error* error) {
    return run(Mode::Whole, pattern, text, error);
}

bool regexFind(std::string_view pattern, std::string_view text, Error* error) {
    return run(Mode::Anywhere, pattern, text, error);
}

}  // namespace zt
