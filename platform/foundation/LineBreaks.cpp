/*
 * Cuts text at the boundaries of one shared ICU line iterator for the zh_CN locale, converting the
 * text to ICU's UTF-16 and each piece back to UTF-8. The iterator is shared and reset by setText,
 * so calls must not overlap.
 */
#include "LineBreaks.h"

#include "IcuText.h"

#include <unicode/brkiter.h>

#include <memory>

namespace zt {

namespace {

// Making an iterator loads its rules; one serves every call.
icu::BreakIterator* lineIterator() {
    static std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu_text::locale("zh_CN"), status));
        // On failure the pointer stays null and every later call returns the text whole.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

}  // namespace

std::vector<std::string> lineBreakPieces(std::string_view text) {
    std::vector<std::string> pieces;
    // Empty text gives no pieces rather than one empty piece.
    if (text.empty()) return pieces;
    icu::BreakIterator* breaks = lineIterator();
    if (!breaks) return {std::string(text)};
    const icu::UnicodeString wide = icu_text::fromUtf8(text);
    breaks->setText(wide);
    // Consecutive boundaries bound each piece; e.g. boundaries 0, 3, 5 give pieces [0,3) and
    // [3,5).
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        pieces.push_back(icu_text::toUtf8(wide.tempSubStringBetween(start, end)));
    return pieces;
}

}  // namespace zt
