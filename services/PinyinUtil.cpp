#include "services/PinyinUtil.h"

#include "services/PinyinInitialsTable.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace zt {

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

struct SecondReading {
    char16_t character;
    char16_t initial;
};

// Characters whose second common reading also finds the security, with that reading's initial.
constexpr std::array<SecondReading, 7> kSecondReadings = {{
    {u'行', u'x'},
    {u'藏', u'z'},
    {u'圳', u'c'},
    {u'重', u'c'},
    {u'厦', u'x'},
    {u'调', u'd'},
    {u'长', u'c'},
}};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character at `i` of UTF-8 and moves `i` past it, when it is a well-formed character of
// the Basic Multilingual Plane (security names are made of them); false for anything else.
bool decodeBmpCharacter(std::string_view text, std::size_t& i, char16_t& c) {
    const auto byteAt = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const std::size_t n = text.size();
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
        c = lead;
        i += 1;
    } else if (lead >= 0xC2 && lead < 0xE0 && i + 1 < n && isContinuation(byteAt(i + 1))) {
        c = static_cast<char16_t>(((lead & 0x1F) << 6) | (byteAt(i + 1) & 0x3F));
        i += 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < n && isContinuation(byteAt(i + 1)) &&
               isContinuation(byteAt(i + 2))) {
        c = static_cast<char16_t>(((lead & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) | (byteAt(i + 2) & 0x3F));
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;  // overlong, or a lone surrogate
        i += 3;
    } else {
        return false;
    }
    return true;
}

// The whole text decoded as decodeBmpCharacter reads it; false leaves it to ICU and its substitutions.
bool decodeBmpUtf8(const std::string& text, std::u16string& out) {
    out.clear();
    char16_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!decodeBmpCharacter(text, i, c)) return false;
        out.push_back(c);
    }
    return true;
}

std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    if (decodeBmpUtf8(text, out)) return out;
    out.assign(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string toUtf8(const std::u16string& text) {
    // Initials are nearly always ASCII: copied as they are.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) return std::string(text.begin(), text.end());
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool isSpace(char16_t c) { return c == u' ' || c == kIdeographicSpace; }

std::u16string withoutSpaces(std::u16string text) {
    text.erase(std::remove_if(text.begin(), text.end(), isSpace), text.end());
    return text;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isHan(char16_t c) { return c >= kPinyinFirstCharacter && c <= kPinyinLastCharacter; }
char16_t tableInitial(char16_t c) { return static_cast<char16_t>(kPinyinInitials[c - kPinyinFirstCharacter]); }
// Anything else keeps only its low byte, read as a Latin-1 character.
char16_t lowByte(char16_t c) { return static_cast<char16_t>(c & 0xFF); }

char16_t initialOf(char16_t c) {
    if (isAsciiLetter(c)) return c;
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(u'a' + (c - 0xFF41));  // full-width small
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(u'a' + (c - 0xFF21));  // full-width capital
    if (isHan(c)) return tableInitial(c);
    return lowByte(c);
}

char16_t lowerCase(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return static_cast<char16_t>(u_tolower(c));
}

// The lower-cased initials of a text already without spaces, one per code unit.
std::u16string initials(const std::u16string& compact) {
    std::u16string out(compact.size(), u'\0');
    std::transform(compact.begin(), compact.end(), out.begin(), [](char16_t c) { return lowerCase(initialOf(c)); });
    return out;
}

// The initials with the second reading of the first character that has one; nothing when none has.
std::optional<std::u16string> secondReadingInitials(const std::u16string& compact, const std::u16string& first) {
    for (std::size_t i = 0; i < compact.size(); ++i) {
        for (const auto& reading : kSecondReadings) {
            if (compact[i] != reading.character) continue;
            std::u16string second = first;
            second[i] = reading.initial;
            return second;
        }
    }
    return std::nullopt;
}

// Appends the initials of `text` to `out` as getAllMultiFirstPinyin's first alternative, with where
// the first character of a second reading falls among them, straight from UTF-8: true when every
// character decodes and every initial is ASCII (as for security names). False leaves `out` to be
// cut back by the caller, for the general reading.
bool appendAsciiInitials(std::string_view text, std::string& out, std::optional<SecondReading>& second,
                         std::size_t& secondAt) {
    const std::size_t start = out.size();
    char16_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!decodeBmpCharacter(text, i, c)) return false;
        if (isSpace(c)) continue;
        const char16_t initial = lowerCase(initialOf(c));
        if (initial >= 0x80) return false;
        if (!second && isHan(c)) {
            for (const auto& reading : kSecondReadings) {
                if (c != reading.character) continue;
                second = reading;
                secondAt = out.size() - start;
                break;
            }
        }
        out.push_back(static_cast<char>(initial));
    }
    return true;
}

}  // namespace

std::optional<std::string> PinyinUtil::getAllFirstPinyin(const std::optional<std::string>& text) {
    if (!text || text->empty()) return text;
    return toUtf8(initials(withoutSpaces(toUtf16(*text))));
}

std::vector<std::string> PinyinUtil::getAllMultiFirstPinyin(const std::optional<std::string>& name) {
    if (!name) return {std::string()};
    const std::u16string compact = withoutSpaces(toUtf16(*name));
    const std::u16string first = initials(compact);
    if (auto second = secondReadingInitials(compact, first)) return {toUtf8(first), toUtf8(*second)};
    return {toUtf8(first)};
}

std::string PinyinUtil::getAllMultiFirstPinyinString(const std::optional<std::string>& name) {
    std::string joined;
    if (name) appendMultiFirstPinyin(*name, joined);
    return joined;
}

void PinyinUtil::appendMultiFirstPinyin(std::string_view name, std::string& out) {
    const std::size_t start = out.size();
    std::optional<SecondReading> second;
    std::size_t secondAt = 0;
    if (!appendAsciiInitials(name, out, second, secondAt)) {
        // Any other text: the alternatives through UTF-16.
        out.resize(start);
        const auto alternatives = getAllMultiFirstPinyin(std::string(name));
        for (std::size_t i = 0; i < alternatives.size(); ++i) {
            if (i > 0) out += ',';
            out += alternatives[i];
        }
        return;
    }
    if (!second) return;
    const std::size_t length = out.size() - start;
    out.reserve(out.size() + 1 + length);
    out += ',';
    out.append(out, start, length);
    out[start + length + 1 + secondAt] = static_cast<char>(second->initial);
}

std::optional<std::string> PinyinUtil::getFirstPinyin(const std::optional<std::string>& text) {
    if (!text || text->empty()) return text;
    const std::u16string units = toUtf16(*text);
    if (units.empty()) return text;
    const char16_t c = units.front();
    if (isAsciiLetter(c)) return std::string(1, static_cast<char>(c));
    if (isHan(c)) return std::string(1, static_cast<char>(lowerCase(tableInitial(c))));
    return toUtf8(std::u16string(1, lowByte(c)));
}

}  // namespace zt
