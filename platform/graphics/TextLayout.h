#pragma once
// A laid-out text on Pango: plain or attributed, wrapped to a width, clipped or ellipsized to a
// number of lines, measured and drawn. The layout is kept between draws and only rebuilt when its
// text, font, width or wrapping changes, so a view that owns one pays for shaping once. Layouts may
// be made on any thread; each is used by one thread at a time.

#include "graphics/AttributedString.h"
#include "graphics/Geometry.h"

#include <optional>
#include <string>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace zt {

class GraphicsContext;

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

class TextLayout {
public:
    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    void setText(const std::string& text);
    void setAttributedText(const AttributedString& text);
    // The font of every part of the text that no run gives a font of its own.
    void setFont(const Font& font);
    // No width: one line per paragraph, as wide as it needs.
    void setWidth(std::optional<double> width);
    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    void setLineBreakMode(LineBreakMode mode);
    void setAlignment(TextAlignment alignment);

    const std::string& text() const { return text_; }
    const Font& font() const { return font_; }
    std::optional<double> width() const { return width_; }
    int maxLines() const { return maxLines_; }

    // The size the text takes, in points, after wrapping and the line limit.
    Size size() const;
    int lineCount() const;
    // Whether ellipsizing cut something off (also lines of later paragraphs past the line limit).
    bool isTruncated() const;
    // The box of the glyphs' ink relative to the top-left corner of the text's box, within the
    // lines kept by the line limit; empty for an empty text.
    Rect inkRect() const;
    // Draws with the top-left corner of the text's box at `origin`; `color` is used where no run
    // sets one.
    void draw(GraphicsContext& ctx, Point origin, const Color& color) const;
    // The inline boxes of an attributed text as laid out (alignment and wrapping applied), relative
    // to the top-left corner of the text's box, within the lines kept by the line limit.
    struct PlacedBox {
        InlineBox box;
        Rect rect;
        std::size_t index = 0;  // byte offset of its character
    };
    std::vector<PlacedBox> inlineBoxes() const;
    // The byte offset of the character under `point` (relative to the text's box); nothing
    // outside the laid-out text.
    std::optional<std::size_t> indexAtPoint(Point point) const;
    // The caret before the character at byte offset `index`, relative to the text's box; zero
    // height for an empty text.
    Rect caretRect(std::size_t index) const;
    // How many times the Pango layout was rebuilt (tests and benchmarks check the cache with it).
    int rebuildCount() const { return rebuilds_; }

    // In the layout's own units: laid out at Font::kLayoutSize, not at the font's size.
    PangoLayout* pangoLayout() const;

private:
    // The Pango layout, made with every setting on first use; the caller holds textLock().
    PangoLayout* layout() const;
    // Each hands a setting to the Pango layout, which exists.
    void applyFont() const;
    void applyAttributes() const;
    void applyWrapping() const;
    void applyAlignment() const;
    double toPoints(int units) const;
    int toUnits(double points) const;
    double clippedHeight() const;
    bool ellipsizes() const;
    void fitLineLimit() const;
    // Where the text shows up to: its end, or where the line limit cut it.
    std::size_t cutAt() const;
    void changed() {
        ++rebuilds_;
        limitFitted_ = false;
    }

    mutable PangoLayout* layout_ = nullptr;
    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(17);
    std::optional<double> width_;
    int maxLines_ = 0;
    LineBreakMode mode_ = LineBreakMode::WordWrap;
    TextAlignment alignment_ = TextAlignment::Left;
    int rebuilds_ = 0;
    // Whether the Pango layout's text is fitted to the line limit, and, when that cut the text,
    // what it shows instead: the part before the cut and "…", with their runs (fitLineLimit).
    mutable bool limitFitted_ = false;
    mutable std::optional<AttributedString> cut_;
    // Points per point of the layout: the font's size over Font::kLayoutSize.
    double scale_ = 1;
};

// The size `text` needs in `font` when wrapped at `width` (no width: on one line per paragraph).
Size measureText(const std::string& text, const Font& font, std::optional<double> width = std::nullopt,
                 int maxLines = 0, LineBreakMode mode = LineBreakMode::WordWrap);
Size measureText(const AttributedString& text, const Font& font, std::optional<double> width = std::nullopt,
                 int maxLines = 0, LineBreakMode mode = LineBreakMode::WordWrap);

}  // namespace zt
