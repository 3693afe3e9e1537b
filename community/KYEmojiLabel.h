#pragma once
// The label of comment and reply texts: face codes drawn as small images inline with the text, and
// names made tappable links ("我" and "创建者" painted in C1Color instead of the link colour).

#include "views/AttributedLabel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class KYEmojiLabel;

class KYEmojiLabelDelegate {
public:
    virtual ~KYEmojiLabelDelegate() = default;
    virtual void kyEmojiLabel(KYEmojiLabel&, const std::string& /*link*/, int /*type*/) {}
};

class KYEmojiLabel : public AttributedLabel {
public:
    KYEmojiLabel();
    explicit KYEmojiLabel(const Rect& frame);

    const std::string& emojiText() const { return emojiText_; }
    // Keeps the text and renders it.
    void setEmojiText(const std::string& text);
    void setEmojiDelegate(std::weak_ptr<KYEmojiLabelDelegate> delegate) { emojiDelegate_ = std::move(delegate); }
    bool disableEmoji() const { return disableEmoji_; }
    void setDisableEmoji(bool disable);
    const std::string& customEmojiRegex() const { return customEmojiRegex_; }
    void setCustomEmojiRegex(const std::string& pattern);
    const std::string& customEmojiPlistName() const { return customEmojiPlistName_; }
    void setCustomEmojiPlistName(const std::string& name);
    const std::map<std::string, std::string>& customEmojiDictionary() const { return customEmojiDictionary_; }
    // Strings to make links of, at their first occurrence; set before the text.
    const std::vector<std::string>& regexArray() const { return regexArray_; }
    void setRegexArray(std::vector<std::string> strings) { regexArray_ = std::move(strings); }
    // The face pattern and image list of the comment screens.
    void useCommunityFaces();

    AttributedString mutableAttributeStringWithEmojiText(const std::string& text) const;
    // The default face-image list, "expressionImage.plist".
    static const std::map<std::string, std::string>& emojiDictionary();

    Size sizeThatFits(Size size) const override;
    void selectLink(const TextLink& link) override;

protected:
    std::optional<TextAttributes> attributesForLink(const TextLink& link, const std::optional<TextAttributes>& given) const override;
    void drawInlineBox(GraphicsContext& ctx, const InlineBox& box, const Rect& rect) override;

private:
    void render();

    std::string emojiText_;
    std::weak_ptr<KYEmojiLabelDelegate> emojiDelegate_;
    bool disableEmoji_ = false;
    std::string customEmojiRegex_;
    std::string customEmojiPlistName_;
    std::map<std::string, std::string> customEmojiDictionary_;
    std::vector<std::string> regexArray_;
};

}  // namespace zt
