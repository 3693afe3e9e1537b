#pragma once
// A view showing a text, plain or attributed, in one font and colour; wrapped to as many lines as
// allowed and centred vertically. The Pango layout is kept until the text, font or width changes.

#include "graphics/TextLayout.h"
#include "views/View.h"

#include <optional>

namespace zt {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    // Replaces the text; runs without a font or colour use the label's.
    void setAttributedText(const AttributedString& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as needed.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode);
    // A single line wider than the label draws in a smaller font, down to `minimumScaleFactor` of
    // the label's (default 0.5), instead of being cut.
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double factor);
    // The font the text is drawn in now (smaller than font() while it is being fitted).
    Font effectiveFont() const;
    const Color& highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(const Color& color) { highlightedColor_ = color; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
    // The text is cut at the sides (the width is the label's), never above or below: the leading
    // and the glyphs of a line taller than the label stay whole.
    Rect drawingClip() const override;

    const TextLayout& layout() const { return layout_; }
    // Where the glyphs' ink lands in the bounds as the label draws its text (the layout check
    // compares it with the bounds); empty without text.
    Rect textInkRect() const;

protected:
    void configure(std::optional<double> width) const;
    // The top-left corner of the text's box in the bounds, for the current layout.
    Point textOrigin() const;

private:
    // At least the height of the laid-out text.
    double textHeightBound() const;

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    Color highlightedColor_ = Color::black();
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    bool adjustsFont_ = false;
    double minimumScale_ = 0.5;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    mutable TextLayout layout_;
    // The font a shrinking label last fitted to a width, kept until the text, font, scale or width
    // change (measuring it again lays the text out twice).
    struct Fit {
        uint64_t textRevision = 0;
        Font font = Font::system(17);
        double width = -1, minimumScale = 0;
        Font fitted = Font::system(17);
    };
    mutable std::optional<Fit> fit_;
    uint64_t textRevision_ = 0;
};

}  // namespace zt
