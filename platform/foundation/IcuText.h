#pragma once
// Conversions between our UTF-8 texts and ICU's (internal to the foundation's ICU helpers).

#include <string>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zt::icu_text {

inline icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

inline icu::Locale locale(std::string_view id) {
    if (id.empty()) return icu::Locale::getDefault();
    return icu::Locale::createFromName(std::string(id).c_str());
}

}  // namespace zt::icu_text
