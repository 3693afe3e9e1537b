/*
 * Finds each image tag in a text, reads a face number from the "/N.png" file name inside it and
 * swaps the tag, wherever it occurs, for the code at that number in the given list, which
 * emojiKeyList supplies for the community faces.
 */
#include "EmojiFaces.h"

#include "foundation/TextMatch.h"

#include <charconv>

namespace zt {

namespace {

constexpr const char* kImageTagPattern = "<img[^>]+src\\s*=\\s*['\"]([^'\"]+)['\"][^>]*>";
constexpr const char* kFaceFilePattern = "/[0-9]+\\.png";
constexpr int kMatchTimeLimit = 50;

}  // namespace

const std::vector<std::string>& emojiKeyList() {
    static const std::vector<std::string> faces = {
        "[大笑]", "[惊讶]", "[快哭了]", "[大哭]", "[白眼]", "[亲亲]", "[委屈]", "[抓狂]", "[睏]",   "[吓]",
        "[色]",   "[抱拳]", "[OK]",     "[拳头]", "[胜利]", "[疑问]", "[坏笑]", "[偷笑]", "[鄙视]", "[玫瑰]",
        "[呲牙]", "[流汗]", "[爱心]",   "[憨笑]", "[弱]",   "[强]",   "[握手]", "[衰]",   "[太阳]", "[闭嘴]",
        "",       "",       "",         "",       "",
    };
    return faces;
}

std::string convertFaceTags(const std::string& text, const std::vector<std::string>& emojiKey) {
    const RegexOptions options{true, kMatchTimeLimit};
    std::string converted = text;
    for (const RegexMatch& tag : regexFindAll(kImageTagPattern, text, options)) {
        const std::string whole = text.substr(tag.range.start, tag.range.length);
        auto file = regexFindAll(kFaceFilePattern, whole, options);
        if (file.empty()) continue;
        // Skips the leading '/' and drops five characters ('/' plus ".png"): "/12.png" is 7 long,
        // so the digits are "12"; only the first such file name inside a tag counts.
        std::string_view digits = std::string_view(whole).substr(file[0].range.start + 1, file[0].range.length - 5);
        std::size_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // No face for 0 or past the list: the tag stays as written.
        if (error != std::errc{} || number == 0 || number > emojiKey.size()) continue;
        const std::string& face = emojiKey[number - 1];
        // Searching on from just past the inserted face keeps a face that contains the tag from
        // being matched again; when the same tag is found later in `text`, the search finds
        // nothing left to replace.
        for (std::size_t at = converted.find(whole); at != std::string::npos; at = converted.find(whole, at + face.size()))
            converted.replace(at, whole.size(), face);
    }
    return converted;
}

}  // namespace zt
