/*
 * Renders the kept text as an attributed string: each setter stores its value and calls render,
 * which swaps every match of the default or custom face pattern for an inline image box named by a
 * face-image list, then adds links at the first occurrence of each link string. drawInlineBox
 * paints the boxes, and a tapped link goes to the delegate.
 */
#include "KYEmojiLabel.h"

#include "community/EmojiFaces.h"
#include "foundation/AppDirectories.h"
#include "foundation/PropertyList.h"
#include "foundation/TextMatch.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

namespace zt {

namespace {

// "/:" then 1 to 8 printable ASCII characters other than '/', so "/:ab/:cd" splits into two codes;
// the longest default code is therefore 10 characters.
constexpr const char* kDefaultFacePattern = "/:[\\x21-\\x2E\\x30-\\x7E]{1,8}";
constexpr const char* kObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC
constexpr int kLabelMatchTimeLimit = 50;
constexpr std::size_t kShortestPrefix = 3, kLongestPrefix = 10;

// A missing resource or an unreadable file gives an empty list, so every code stays as plain text.
std::map<std::string, std::string> readFaceList(const std::string& fileName) {
    auto path = AppDirectories::pathForResource(fileName, "");
    if (!path) return {};
    return readStringDictionaryFile(*path).value_or(std::map<std::string, std::string>{});
}

// Lists are read once per name (main thread only, as every label).
const std::map<std::string, std::string>& faceList(const std::string& fileName) {
    // An empty list is cached too, so a missing file is looked for once per name.
    static std::map<std::string, std::map<std::string, std::string>> lists;
    auto found = lists.find(fileName);
    if (found == lists.end()) found = lists.emplace(fileName, readFaceList(fileName)).first;
    return found->second;
}

}  // namespace

KYEmojiLabel::KYEmojiLabel() : KYEmojiLabel(Rect{}) {}

KYEmojiLabel::KYEmojiLabel(const Rect& frame) : AttributedLabel(frame) {
    setUserInteractionEnabled(true);
    setNumberOfLines(0);
    setFont(S7Font());
    setTextColor(Color::black());
    setBackgroundColor(Color::clear());
    setLineBreakMode(LineBreakMode::CharWrap);
    setLineSpacing(4.0);
    setLinkAttributes(TextAttributes(std::nullopt, C3Color(), UnderlineStyle::None));
    TextAttributes active(std::nullopt, C3Color(), UnderlineStyle::None);
    active.background = Color::clear();
    setActiveLinkAttributes(active);
    setInactiveLinkAttributes(TextAttributes(std::nullopt, Color::gray(), UnderlineStyle::None));
}

const std::map<std::string, std::string>& KYEmojiLabel::emojiDictionary() {
    // Read on first use and kept for the life of the program.
    static const std::map<std::string, std::string> list = readFaceList("expressionImage.plist");
    return list;
}

void KYEmojiLabel::useCommunityFaces() {
    setCustomEmojiRegex(kFaceCodePattern);
    setCustomEmojiPlistName(kFaceImageListName);
}

void KYEmojiLabel::setEmojiText(const std::string& text) {
    emojiText_ = text;
    render();
}

void KYEmojiLabel::setDisableEmoji(bool disable) {
    disableEmoji_ = disable;
    render();
}

void KYEmojiLabel::setCustomEmojiRegex(const std::string& pattern) {
    customEmojiRegex_ = pattern;
    render();
}

void KYEmojiLabel::setCustomEmojiPlistName(const std::string& name) {
    customEmojiPlistName_ = name;
    if (name.empty()) {
        customEmojiDictionary_.clear();
    } else {
        const std::string suffix = ".plist";
        std::string file = name;
        // Adds ".plist" unless the name already ends with it: "faces" becomes "faces.plist", and a
        // name shorter than the suffix always gets it.
        if (file.size() < suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) file += suffix;
        customEmojiDictionary_ = faceList(file);
    }
    render();
}

void KYEmojiLabel::render() {
    // An empty text clears the label and adds no links.
    if (emojiText_.empty()) {
        setLabelText({});
        return;
    }
    setLabelText(disableEmoji_ ? AttributedString(emojiText_) : mutableAttributeStringWithEmojiText(emojiText_));
    // Links are placed in the label's own text as just set, so their offsets refer to the rendered
    // string rather than to emojiText_.
    const std::string& shown = text();
    std::vector<TextLink> links;
    for (const std::string& name : regexArray_) {
        // An empty string would always match at offset 0, so it is passed over.
        if (name.empty()) continue;
        std::size_t at = shown.find(name);
        if (at != std::string::npos) links.push_back({at, name.size(), name});
    }
    if (!links.empty()) addLinks(links, linkAttributes());
}

AttributedString KYEmojiLabel::mutableAttributeStringWithEmojiText(const std::string& text) const {
    const bool custom = !customEmojiRegex_.empty();
    const auto& dictionary = custom ? customEmojiDictionary_ : emojiDictionary();
    const double L = font().lineHeight();
    InlineBox face;
    // The box is 1.25 lines wide and tall: with a line height of 20, width 25, ascent 20 and
    // descent 5.
    face.width = L * 1.25;
    face.ascent = L * 1.25 * 0.8;
    face.descent = face.ascent / 4;

    AttributedString result;
    std::size_t last = 0;
    // A custom pattern is used only when one is set, and then only the custom list is looked up.
    for (const RegexMatch& match : regexFindAll(custom ? customEmojiRegex_ : kDefaultFacePattern, text, {true, kLabelMatchTimeLimit})) {
        // Text between matches is copied as it stands.
        result.append(text.substr(last, match.range.start - last));
        last = match.range.start + match.range.length;
        const std::string code = text.substr(match.range.start, match.range.length);
        std::string image, rest;
        if (auto found = dictionary.find(code); found != dictionary.end()) image = found->second;
        // The default codes are ASCII: a longer code may start with a known one.
        if (!custom && image.empty() && code.size() >= kShortestPrefix) {
            for (std::size_t n = kShortestPrefix; n <= std::min(code.size(), kLongestPrefix); ++n) {
                if (auto found = dictionary.find(code.substr(0, n)); found != dictionary.end()) {
                    image = found->second;
                    rest = code.substr(n);
                    break;
                }
            }
        }
        // A code with no image stays as written.
        if (image.empty()) {
            result.append(code);
            continue;
        }
        face.name = image;
        TextAttributes attributes;
        attributes.inlineBox = face;
        // A single replacement character carries the box, so each face counts as one character of
        // the text.
        result.append(kObjectReplacement, attributes);
        result.append(rest);
    }
    // Appends whatever follows the last match, or the whole text when nothing matched.
    result.append(text.substr(last));
    return result;
}

std::optional<TextAttributes> KYEmojiLabel::attributesForLink(const TextLink& link, const std::optional<TextAttributes>& given) const {
    if (link.replacement == "我" || link.replacement == "创建者") return TextAttributes(std::nullopt, C1Color());
    // Every other link keeps the attributes the base label passes in.
    return given;
}

void KYEmojiLabel::selectLink(const TextLink& link) {
    // The type passed is always 0; nothing happens once the delegate is gone.
    if (auto delegate = emojiDelegate_.lock()) delegate->kyEmojiLabel(*this, link.replacement, 0);
}

// Faces sit a tenth of a line lower than their box, on the text's baseline.
void KYEmojiLabel::drawInlineBox(GraphicsContext& ctx, const InlineBox& box, const Rect& rect) {
    // Nothing is drawn when no image has the box's name.
    if (auto image = imageNamed(box.name, rect.size)) {
        const double L = font().lineHeight();
        image->draw(ctx, {rect.x(), rect.y() + 0.1 * L, rect.width(), rect.height()});
    }
}

Size KYEmojiLabel::sizeThatFits(Size size) const {
    Size fitted = AttributedLabel::sizeThatFits(size);
    // One extra point of height is added only when the label has attributed text.
    if (attributedText()) fitted = {fitted.width, fitted.height + 1};
    return fitted;
}

}  // namespace zt
