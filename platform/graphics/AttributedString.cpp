/*
 * Builds text plus a list of attribute runs over byte ranges; runs are appended in order and never
 * merged or split.
 */
#include "graphics/AttributedString.h"

#include <algorithm>

namespace zt {

namespace {
bool hasAny(const TextAttributes& a) {
    return a.font || a.color || a.underline || a.underlineColor || a.lineSpacing || a.inlineBox || a.background;
}
}  // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
    // A run is stored only when some attribute is set and the text is non-empty.
    if (hasAny(attributes) && !text_.empty()) runs_.push_back({0, text_.size(), std::move(attributes)});
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    std::size_t start = text_.size();
    text_ += text;
    if (hasAny(attributes) && !text.empty()) runs_.push_back({start, text.size(), attributes});
}

void AttributedString::append(const AttributedString& other) {
    std::size_t start = text_.size();
    text_ += other.text_;
    for (Run run : other.runs_) {
        // Runs from other shift by this string's old byte length.
        run.start += start;
        runs_.push_back(std::move(run));
    }
}

void AttributedString::addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes) {
    if (start >= text_.size() || length == 0 || !hasAny(attributes)) return;
    // For a 10-byte text, start 8 and length 5 leave length 2.
    length = std::min(length, text_.size() - start);
    runs_.push_back({start, length, attributes});
}

}  // namespace zt
