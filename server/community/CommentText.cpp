#include "CommentText.h"

#include "foundation/Base64.h"
#include "foundation/PercentEncoding.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>

namespace zt::server {

namespace {

constexpr std::array<std::string_view, 7> kOperations = {"mobilecommentlist", "mobileaddcomment", "mobiledelcomment",
                                                         "mobilepraise",      "mobilefollow",     "mobilecancelfollow",
                                                         "mobilereplylist"};

// The code points of valid UTF-8, or nothing (overlong forms, surrogates and values above
// U+10FFFF are invalid).
std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
    std::u32string points;
    for (size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return std::nullopt;
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        points.push_back(point);
        i += length;
    }
    return points;
}

// CR LF, CR and NEL each end a line as LF does: a comment keeps LF alone.
std::u32string withLineFeeds(const std::u32string& points) {
    std::u32string text;
    text.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] == '\r' && i + 1 < points.size() && points[i + 1] == '\n') continue;
        text.push_back(points[i] == '\r' || points[i] == 0x85 ? U'\n' : points[i]);
    }
    return text;
}

std::string utf8Of(const std::u32string& points) {
    icu::UnicodeString text;
    for (char32_t c : points) text.append(static_cast<UChar32>(c));
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

// LF, the line and the paragraph separator: each starts a line somewhere text is drawn.
bool isLineBreak(char32_t c) { return c == '\n' || c == 0x2028 || c == 0x2029; }

bool isControl(char32_t c) {
    return (c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// Whether a renderer may skip the character, leaving the marks on either side of it on one base:
// the default-ignorables (joiners, the word joiner, zero-width spaces, variation selectors) and
// every other format character (the interlinear annotation marks, for one).
bool drawsNothingBetweenMarks(char32_t c) {
    const auto point = static_cast<UChar32>(c);
    return u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(point) == U_FORMAT_CHAR;
}

// The most combining marks in one grapheme cluster, once the characters that draw nothing between
// marks are left out.
size_t mostMarksOnOneCharacter(const std::u32string& points) {
    icu::UnicodeString text;
    for (char32_t c : points)
        if (!drawsNothingBetweenMarks(c)) text.append(static_cast<UChar32>(c));
    // Making an iterator loads its rules; each worker thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> clusters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    size_t most = 0;
    auto countFrom = [&](int32_t start, int32_t end) {
        size_t marks = 0;
        for (int32_t i = start; i < end; i = text.moveIndex32(i, 1))
            if (U_GET_GC_MASK(text.char32At(i)) & U_GC_M_MASK) ++marks;
        most = std::max(most, marks);
    };
    if (!clusters) {
        countFrom(0, text.length());  // no rules: every mark counts as on one character
        return most;
    }
    clusters->setText(text);
    int32_t start = clusters->first();
    for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; start = end, end = clusters->next()) countFrom(start, end);
    return most;
}

// Whether the character leaves a mark on screen: not a space or separator, not a format or other
// invisible character (joiners, word joiner, the Mongolian vowel separator, fillers), not a mark
// that has nothing to sit on.
bool isVisible(char32_t c) {
    const auto point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(point, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return false;
    switch (u_charType(point)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return false;
    default:
        return c != 0x2800;  // the blank Braille pattern draws nothing
    }
}

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool holdsImageMarkup(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("<img") != std::string::npos;
}

}  // namespace

std::optional<CommentCall> parseCommentCall(std::string_view url, std::string_view base) {
    if (url.size() > kMaxCommentAddress || base.empty() || url.substr(0, base.size()) != base) return std::nullopt;
    std::string_view rest = url.substr(base.size());
    size_t mark = rest.find('?');
    CommentCall call;
    call.operation = std::string(rest.substr(0, mark));
    if (std::find(kOperations.begin(), kOperations.end(), call.operation) == kOperations.end()) return std::nullopt;
    std::string_view query = mark == std::string_view::npos ? std::string_view{} : rest.substr(mark + 1);
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        size_t equals = pair.find('=');
        auto key = percentDecode(pair.substr(0, equals));
        auto value = percentDecode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1));
        if (!key || !value) return std::nullopt;
        call.query.emplace(std::move(*key), std::move(*value));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return call;
}

CommentTextCheck checkCommentText(std::string_view base64) {
    CommentTextCheck check;
    auto bytes = base64Decode(base64);
    if (!bytes) {
        check.refusal = "评论内容无法识别";
        return check;
    }
    auto decoded = decodeUtf8(*bytes);
    if (!decoded) {
        check.refusal = "评论内容无法识别";
        return check;
    }
    const std::u32string points = withLineFeeds(*decoded);
    const auto breaks = static_cast<size_t>(std::count_if(points.begin(), points.end(), isLineBreak));
    const std::string text = utf8Of(points);
    if (std::none_of(points.begin(), points.end(), isVisible)) {
        check.refusal = "评论内容不能为空";
    } else if (points.size() > kMaxCommentCharacters) {
        check.refusal = "评论不能超过140个字";
    } else if (breaks >= kMaxCommentLines) {
        check.refusal = "评论不能超过" + std::to_string(kMaxCommentLines) + "行";
    } else if (std::any_of(points.begin(), points.end(), [](char32_t c) { return isControl(c) || isBidiControl(c); }) ||
               mostMarksOnOneCharacter(points) > kMaxCombiningMarks || holdsImageMarkup(text)) {
        check.refusal = "评论含有不允许的内容";
    } else {
        check.text = text;
    }
    return check;
}

}  // namespace zt::server
