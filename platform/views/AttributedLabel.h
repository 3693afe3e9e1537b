#pragma once
// A label of attributed text with links and inline boxes: links are byte ranges of the text with
// the text they stand for, drawn with the link attributes (the active ones while a touch holds a
// link, the inactive ones while links are off), and a tap on one is reported to the delegate;
// inline boxes of the text (InlineBox) are handed to drawInlineBox() where the layout puts them,
// so a subclass draws images inline at any alignment.

#include "views/Label.h"

#include <functional>
#include <optional>
#include <vector>

namespace zt {

class AttributedLabel;

struct TextLink {
    std::size_t start = 0;   // bytes of the label's text
    std::size_t length = 0;
    std::string replacement;  // what the link stands for
    friend bool operator==(const TextLink&, const TextLink&) = default;
};

class AttributedLabelDelegate {
public:
    virtual ~AttributedLabelDelegate() = default;
    virtual void didSelectLink(AttributedLabel&, const TextLink&) {}
};

class AttributedLabel : public Label {
public:
    AttributedLabel();
    explicit AttributedLabel(const Rect& frame);

    // ---- text: replaces the text and forgets the links; the label's line spacing applies.
    void setLabelText(const AttributedString& text);
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double spacing) { lineSpacing_ = spacing; }

    // ---- links
    const TextAttributes& linkAttributes() const { return linkAttributes_; }
    void setLinkAttributes(const TextAttributes& attributes) { linkAttributes_ = attributes; }
    const TextAttributes& activeLinkAttributes() const { return activeLinkAttributes_; }
    void setActiveLinkAttributes(const TextAttributes& attributes) { activeLinkAttributes_ = attributes; }
    const TextAttributes& inactiveLinkAttributes() const { return inactiveLinkAttributes_; }
    void setInactiveLinkAttributes(const TextAttributes& attributes) { inactiveLinkAttributes_ = attributes; }
    bool linksInactive() const { return linksInactive_; }
    void setLinksInactive(bool inactive);
    const std::vector<TextLink>& links() const { return links_; }
    // Adds links, each drawn with attributesForLink(link, attributes).
    void addLinks(const std::vector<TextLink>& links, const std::optional<TextAttributes>& attributes);
    // The link under a point of the bounds, if any.
    std::optional<TextLink> linkAtPoint(Point point) const;
    void setDelegate(std::weak_ptr<AttributedLabelDelegate> delegate) { delegate_ = std::move(delegate); }
    // Reports a tap on `link` as a touch would (to the delegate, unless a subclass takes it).
    virtual void selectLink(const TextLink& link);

    // ---- layout
    // The laid-out inline boxes, in the bounds' coordinates.
    std::vector<TextLayout::PlacedBox> placedInlineBoxes() const;

    void draw(GraphicsContext& ctx, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    // The attributes a new link gets; the given ones by default.
    virtual std::optional<TextAttributes> attributesForLink(const TextLink&, const std::optional<TextAttributes>& given) const {
        return given;
    }
    // Draws one inline box into `rect` (bounds' coordinates); nothing by default.
    virtual void drawInlineBox(GraphicsContext&, const InlineBox&, const Rect&) {}

private:
    void show();

    AttributedString base_;
    std::vector<std::pair<TextLink, std::optional<TextAttributes>>> styled_;
    std::vector<TextLink> links_;
    TextAttributes linkAttributes_{std::nullopt, std::nullopt, UnderlineStyle::Single};
    TextAttributes activeLinkAttributes_;
    TextAttributes inactiveLinkAttributes_;
    bool linksInactive_ = false;
    std::optional<TextLink> active_;
    bool trackingLink_ = false;
    double lineSpacing_ = 0;
    std::weak_ptr<AttributedLabelDelegate> delegate_;
};

}  // namespace zt
