/*
 * Runs ICU regular expressions over UTF-8 text and reports positions in UTF-8 bytes. Every call
 * takes its compiled pattern from a per-thread cache keyed by pattern text and flags, compiling on
 * a miss, then turns the text into ICU's UTF-16 string and drives a matcher over it. regexMatches
 * and regexFind go through run with no flags; regexFindAll adds case-insensitivity and a time
 * limit, and maps UTF-16 indices back to bytes with byteOffsets.
 */
#include "TextMatch.h"

#include "IcuText.h"

#include <map>
#include <memory>
#include <string>
#include <unicode/regex.h>
#include <utility>

namespace zt {

namespace {

enum class Mode { Whole, Anywhere };

// Compiling costs far more than matching (case-insensitive patterns close every set over case),
// and callers use a handful of patterns over and over: the compiled ones are kept per thread
// (ICU's patterns are not shared between threads here). Nothing for an invalid pattern.
const icu::RegexPattern* compiledPattern(std::string_view pattern, uint32_t flags, UParseError& parseError, UErrorCode& status) {
    constexpr std::size_t kKept = 64;
    thread_local std::map<std::pair<std::string, uint32_t>, std::unique_ptr<icu::RegexPattern>> kept;
    auto key = std::make_pair(std::string(pattern), flags);
    if (auto found = kept.find(key); found != kept.end()) return found->second.get();
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu_text::fromUtf8(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) return nullptr;
    // At 64 kept patterns the whole cache is dropped before the new one is added; the callers here
    // use the returned pointer only within their own call.
    if (kept.size() >= kKept) kept.clear();
    return kept.emplace(std::move(key), std::move(compiled)).first->second.get();
}

bool run(Mode mode, std::string_view pattern, std::string_view text, Error* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    // Flags 0: these two entry points always match case-sensitively and with no time limit.
    const icu::RegexPattern* compiled = compiledPattern(pattern, 0, parseError, status);
    if (!compiled) {
        if (error)
            *error = Error(kRegexErrorDomain, status,
                           std::string("invalid pattern (") + u_errorName(status) + ") at offset " +
                               std::to_string(parseError.offset));
        return false;
    }
    icu::UnicodeString input =
        icu_text::fromUtf8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    // Only an invalid pattern sets error; a matcher failure just returns false.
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
        // UTF-8 length from the code point: for "a", U+20AC, U+1F600 the offsets are [0, 1, 4, 4,
        // 8], with both UTF-16 units of U+1F600 mapping to the start of its 4 bytes.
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
    const icu::RegexPattern* compiled =
        compiledPattern(pattern, options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status);
    if (!compiled) {
        if (error) *error = patternError(status, parseError);
        return matches;
    }
    icu::UnicodeString input = icu_text::fromUtf8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) return matches;
    if (options.timeLimit > 0) matcher->setTimeLimit(options.timeLimit, status);
    const std::vector<std::size_t> offsets = byteOffsets(input);
    auto range = [&](int32_t start, int32_t end) {
        // Byte start and byte length: U+20AC alone at index 1 of that text gives {1, 3}.
        return RegexMatch::Range{offsets[static_cast<std::size_t>(start)], offsets[static_cast<std::size_t>(end)] - offsets[static_cast<std::size_t>(start)]};
    };
    // A time-out or other failure ends the loop with status set, and the matches found before it
    // are still returned.
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        match.range = range(matcher->start(status), matcher->end(status));
        for (int32_t g = 1; g <= matcher->groupCount(); ++g) {
            int32_t start = matcher->start(g, status);
            // ICU gives -1 as the start of a group that took no part, which becomes nullopt.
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
