#include "graphics/TextLayout.h"

#include "graphics/GraphicsContext.h"
#include "graphics/TextContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zt {

namespace {
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attr, const AttributedString::Run& run) {
    attr->start_index = static_cast<guint>(run.start);
    attr->end_index = static_cast<guint>(run.start + run.length);
    pango_attr_list_insert(list, attr);
}

// Lines break between characters without a hyphen, as the platform's texts always do (Pango adds
// one where it breaks inside a word).
PangoAttrList* plainAttributes() {
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
    return list;
}

// The attributes of `text` for a layout drawn `scale` times its size: fonts, box sizes and the
// like are given in the layout's units.
PangoAttrList* makeAttributes(const AttributedString& text, double scale) {
    PangoAttrList* list = plainAttributes();
    for (const auto& run : text.runs()) {
        const TextAttributes& a = run.attributes;
        if (a.font) {
            PangoFontDescription* desc = a.font->withSize(a.font->size() / scale).makeDescription();
            insert(list, pango_attr_font_desc_new(desc), run);
            pango_font_description_free(desc);
        }
        if (a.color) {
            insert(list, pango_attr_foreground_new(channel(a.color->r), channel(a.color->g), channel(a.color->b)), run);
            if (a.color->a < 1) insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a.color->a))), run);
        }
        if (a.underline) {
            PangoUnderline u = *a.underline == UnderlineStyle::None     ? PANGO_UNDERLINE_NONE
                               : *a.underline == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                        : PANGO_UNDERLINE_SINGLE;
            insert(list, pango_attr_underline_new(u), run);
        }
        if (a.inlineBox) {
            const InlineBox& box = *a.inlineBox;
            const double unit = PANGO_SCALE / scale;
            PangoRectangle rect{0, static_cast<int>(std::lround(-box.ascent * unit)),
                                static_cast<int>(std::lround(box.width * unit)),
                                static_cast<int>(std::lround((box.ascent + box.descent) * unit))};
            insert(list, pango_attr_shape_new(&rect, &rect), run);
        }
        if (a.background) {
            const Color& c = *a.background;
            if (c.a > 0) insert(list, pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b)), run);
        }
        if (a.underlineColor) {
            const Color& c = *a.underlineColor;
            insert(list, pango_attr_underline_color_new(channel(c.r), channel(c.g), channel(c.b)), run);
        }
    }
    return list;
}

const std::string kEllipsis = "\u2026";

// The part of `text` before byte `end` followed by "…", with the runs cut there too: nothing past
// the cut (a face's box, say) lands on the "…", which takes the look of the character before it.
AttributedString cutWithEllipsis(const AttributedString& text, std::size_t end) {
    AttributedString cut(text.text().substr(0, end));
    cut.append(kEllipsis);
    for (const auto& run : text.runs()) {
        if (run.start >= end) continue;
        const bool last = run.start + run.length >= end;
        if (!last) {
            cut.addAttributes(run.start, run.length, run.attributes);
        } else if (!run.attributes.inlineBox) {
            cut.addAttributes(run.start, end - run.start + kEllipsis.size(), run.attributes);
        } else {
            cut.addAttributes(run.start, end - run.start, run.attributes);
            TextAttributes look = run.attributes;
            look.inlineBox.reset();
            cut.addAttributes(end, kEllipsis.size(), look);
        }
    }
    return cut;
}
}  // namespace

// The Pango layout is made when the text is first measured or drawn, with everything set before:
// a view can be built and given its text without waiting for the fonts another thread is loading.
// A layout is used by one thread at a time; the text lock guards what its Pango layout shares with
// every other (the context and its fonts), so a setter takes it only once that layout exists.
TextLayout::TextLayout() : scale_(font_.layoutScale()) {}

TextLayout::~TextLayout() {
    if (!layout_) return;
    std::lock_guard lock(textLock());
    g_object_unref(layout_);
}

PangoLayout* TextLayout::layout() const {
    if (!layout_) {
        layout_ = pango_layout_new(sharedTextContext());
        applyFont();
        pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
        applyAttributes();
        applyWrapping();
        applyAlignment();
    }
    if (!limitFitted_) fitLineLimit();
    return layout_;
}

// Pango keeps a line limit per paragraph: a text of several paragraphs whose limit falls in a
// later one would show its first lines clipped, with nothing to say that more follows. Then the
// layout holds the text up to the end of the last line kept, followed by "…", taking characters
// off that line until the ellipsis fits on it; the text's runs are cut with it. Offsets into the
// text stay as they are.
void TextLayout::fitLineLimit() const {
    limitFitted_ = true;
    if (cut_) {
        cut_.reset();
        pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
        applyAttributes();
    }
    if (!ellipsizes() || pango_layout_get_line_count(layout_) <= maxLines_) return;
    const PangoLayoutLine* last = pango_layout_get_line_readonly(layout_, maxLines_ - 1);
    const auto lineStart = static_cast<std::size_t>(last->start_index);
    // Where the text may be cut on that line: between characters, from its end backwards.
    std::vector<std::size_t> cuts;
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
    const char* text = text_.c_str();
    const std::size_t lineEnd = lineStart + static_cast<std::size_t>(last->length);
    const char* at = text;
    for (int i = 0; i < count && static_cast<std::size_t>(at - text) <= lineEnd; ++i, at = g_utf8_next_char(at)) {
        const auto offset = static_cast<std::size_t>(at - text);
        if (offset >= lineStart && attrs[i].is_cursor_position) cuts.push_back(offset);
        if (offset >= text_.size()) break;
    }
    if (cuts.empty() || cuts.back() != lineEnd) cuts.push_back(lineEnd);
    const AttributedString whole = attributed_ ? *attributed_ : AttributedString(text_);
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        std::size_t end = *cut;
        while (end > lineStart && text_[end - 1] == ' ') --end;  // a wrapped line's trailing space
        cut_ = cutWithEllipsis(whole, end);
        pango_layout_set_text(layout_, cut_->text().data(), static_cast<int>(cut_->length()));
        applyAttributes();
        if (pango_layout_get_line_count(layout_) <= maxLines_) return;
    }
}

std::size_t TextLayout::cutAt() const { return cut_ ? cut_->length() - kEllipsis.size() : text_.size(); }

PangoLayout* TextLayout::pangoLayout() const {
    std::lock_guard lock(textLock());
    return layout();
}

double TextLayout::toPoints(int units) const { return units * scale_ / PANGO_SCALE; }

int TextLayout::toUnits(double points) const {
    // Pango's units are ints: a width beyond them (points over a small scale) is as good as none.
    const double units = std::clamp(points / scale_ * PANGO_SCALE, double(-INT_MAX), double(INT_MAX));
    return static_cast<int>(std::lround(units));
}

void TextLayout::applyFont() const {
    // Laid out at the one layout size and drawn scaled (see Font::kLayoutSize).
    PangoFontDescription* desc = font_.makeLayoutDescription();
    pango_layout_set_font_description(layout_, desc);
    pango_font_description_free(desc);
}

void TextLayout::applyAttributes() const {
    const AttributedString* shown = cut_ ? &*cut_ : attributed_ ? &*attributed_ : nullptr;
    PangoAttrList* list = shown ? makeAttributes(*shown, scale_) : plainAttributes();
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);
    double spacing = 0;
    if (attributed_)
        for (auto& run : attributed_->runs())
            if (run.attributes.lineSpacing) {
                spacing = *run.attributes.lineSpacing;
                break;
            }
    pango_layout_set_spacing(layout_, toUnits(spacing));
}

void TextLayout::setText(const std::string& text) {
    if (!attributed_ && text == text_) return;
    const bool wasAttributed = attributed_.has_value();
    text_ = text;
    attributed_.reset();
    if (layout_) {
        std::lock_guard lock(textLock());
        if (wasAttributed) applyAttributes();
        pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
    }
    changed();
}

void TextLayout::setAttributedText(const AttributedString& text) {
    if (attributed_ && *attributed_ == text) return;
    attributed_ = text;
    text_ = text.text();
    if (layout_) {
        std::lock_guard lock(textLock());
        pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
        applyAttributes();
    }
    changed();
}

void TextLayout::setFont(const Font& font) {
    if (font == font_) return;
    const double oldScale = scale_;
    font_ = font;
    scale_ = font_.layoutScale();
    if (layout_) {
        std::lock_guard lock(textLock());
        applyFont();
        // What is given in the layout's units follows a change of scale.
        if (scale_ != oldScale) {
            if (attributed_) applyAttributes();
            applyWrapping();
        }
    }
    changed();
}

void TextLayout::setWidth(std::optional<double> width) {
    if (width == width_) return;
    width_ = width;
    if (layout_) {
        std::lock_guard lock(textLock());
        applyWrapping();
    }
    changed();
}

void TextLayout::setMaxLines(int lines) {
    if (lines == maxLines_) return;
    maxLines_ = std::max(0, lines);
    if (layout_) {
        std::lock_guard lock(textLock());
        applyWrapping();
    }
    changed();
}

void TextLayout::setLineBreakMode(LineBreakMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    if (layout_) {
        std::lock_guard lock(textLock());
        applyWrapping();
    }
    changed();
}

void TextLayout::setAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    if (layout_) {
        std::lock_guard lock(textLock());
        applyAlignment();
    }
    changed();
}

void TextLayout::applyAlignment() const {
    pango_layout_set_alignment(layout_, alignment_ == TextAlignment::Left     ? PANGO_ALIGN_LEFT
                                        : alignment_ == TextAlignment::Center ? PANGO_ALIGN_CENTER
                                                                              : PANGO_ALIGN_RIGHT);
}

void TextLayout::applyWrapping() const {
    pango_layout_set_width(layout_, width_ ? toUnits(std::max(0.0, *width_)) : -1);
    pango_layout_set_wrap(layout_, mode_ == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (width_) {
        if (mode_ == LineBreakMode::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
        if (mode_ == LineBreakMode::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
        if (mode_ == LineBreakMode::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
    }
    if (!ellipsizes()) ellipsize = PANGO_ELLIPSIZE_NONE;
    pango_layout_set_ellipsize(layout_, ellipsize);
    pango_layout_set_height(layout_, ellipsize == PANGO_ELLIPSIZE_NONE ? -1 : -maxLines_);
}

// A truncating mode at a width with a line limit; without a limit it only wraps: nothing needs cutting.
bool TextLayout::ellipsizes() const {
    const bool truncating = mode_ == LineBreakMode::TruncateHead || mode_ == LineBreakMode::TruncateMiddle ||
                            mode_ == LineBreakMode::TruncateTail;
    return truncating && width_ && maxLines_ > 0;
}

int TextLayout::lineCount() const {
    std::lock_guard lock(textLock());
    int count = pango_layout_get_line_count(layout());
    return maxLines_ > 0 ? std::min(count, maxLines_) : count;
}

bool TextLayout::isTruncated() const {
    std::lock_guard lock(textLock());
    return pango_layout_is_ellipsized(layout()) || cut_;
}

// The height of the lines kept by the line limit (the whole layout when there is none).
double TextLayout::clippedHeight() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    if (maxLines_ == 0 || pango_layout_get_line_count(layout()) <= maxLines_) return toPoints(logical.height);
    PangoLayoutIter* iter = pango_layout_get_iter(layout());
    int bottom = 0;
    for (int i = 0; i < maxLines_; ++i) {
        int y0, y1;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        bottom = y1;
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    return toPoints(bottom);
}

Rect TextLayout::inkRect() const {
    if (text_.empty()) return {};
    std::lock_guard lock(textLock());
    PangoRectangle ink;
    pango_layout_get_extents(layout(), &ink, nullptr);
    double top = toPoints(ink.y), bottom = toPoints(ink.y + ink.height);
    if (maxLines_ > 0 && pango_layout_get_line_count(layout()) > maxLines_) bottom = std::min(bottom, clippedHeight());
    return {toPoints(ink.x), top, toPoints(ink.width), std::max(0.0, bottom - top)};
}

Size TextLayout::size() const {
    if (text_.empty()) return {0, 0};
    std::lock_guard lock(textLock());
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    double width = toPoints(logical.width);
    if (width_) width = std::min(width, *width_);
    return {std::ceil(width), std::ceil(clippedHeight())};
}

void TextLayout::draw(GraphicsContext& ctx, Point origin, const Color& color) const {
    if (text_.empty()) return;
    std::lock_guard lock(textLock());
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    bool clip = maxLines_ > 0 && pango_layout_get_line_count(layout()) > maxLines_;
    if (clip) {
        double w = width_ ? *width_ : toPoints(pango_layout_get_width(layout()));
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout(), &ink, &logical);
        w = std::max(w, toPoints(logical.width));
        // Only the lines past the limit are cut off: above the first line, what its glyphs draw
        // there (marks piled on a character) stays, as inkRect() counts it.
        const double top = std::min(0.0, toPoints(ink.y));
        cairo_rectangle(cr, origin.x, origin.y + top, w, clippedHeight() - top);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_translate(cr, origin.x, origin.y);
    cairo_scale(cr, scale_, scale_);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout());
    cairo_restore(cr);
}

std::vector<TextLayout::PlacedBox> TextLayout::inlineBoxes() const {
    std::lock_guard lock(textLock());
    std::vector<PlacedBox> boxes;
    if (!attributed_) return boxes;
    // The text as laid out: cut by the line limit, it holds no box past the cut.
    const AttributedString& shown = cut_ ? *cut_ : *attributed_;
    const double limit = maxLines_ > 0 ? clippedHeight() : 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        bool shaped = false;
        for (GSList* a = run->item->analysis.extra_attrs; a; a = a->next)
            if (static_cast<PangoAttribute*>(a->data)->klass->type == PANGO_ATTR_SHAPE) shaped = true;
        if (!shaped) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        double baseline = toPoints(pango_layout_iter_get_baseline(iter));
        if (limit > 0 && baseline > limit) continue;
        // One run may hold several boxes side by side, one per character.
        double x = toPoints(logical.x);
        const std::size_t end = static_cast<std::size_t>(run->item->offset + run->item->length);
        for (std::size_t at = static_cast<std::size_t>(run->item->offset); at < end;) {
            const InlineBox* box = nullptr;
            for (const auto& r : shown.runs())
                if (r.attributes.inlineBox && at >= r.start && at < r.start + r.length) box = &*r.attributes.inlineBox;
            if (box) {
                boxes.push_back({*box, {x, baseline - box->ascent, box->width, box->ascent + box->descent}, at});
                x += box->width;
            }
            unsigned char lead = static_cast<unsigned char>(shown.text()[at]);
            at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return boxes;
}

std::optional<std::size_t> TextLayout::indexAtPoint(Point point) const {
    if (text_.empty()) return std::nullopt;
    std::lock_guard lock(textLock());
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(layout(), toUnits(point.x), toUnits(point.y), &index, &trailing)) return std::nullopt;
    // On the "…" of a cut text: where the text was cut.
    return std::min(static_cast<std::size_t>(index), cutAt());
}

Rect TextLayout::caretRect(std::size_t index) const {
    std::lock_guard lock(textLock());
    PangoRectangle caret;
    pango_layout_get_cursor_pos(layout(), static_cast<int>(index), &caret, nullptr);
    return {toPoints(caret.x), toPoints(caret.y), toPoints(caret.width), toPoints(caret.height)};
}

Size measureText(const std::string& text, const Font& font, std::optional<double> width, int maxLines,
                 LineBreakMode mode) {
    TextLayout layout;
    layout.setFont(font);
    layout.setWidth(width);
    layout.setMaxLines(maxLines);
    layout.setLineBreakMode(mode);
    layout.setText(text);
    return layout.size();
}

Size measureText(const AttributedString& text, const Font& font, std::optional<double> width, int maxLines,
                 LineBreakMode mode) {
    TextLayout layout;
    layout.setFont(font);
    layout.setWidth(width);
    layout.setMaxLines(maxLines);
    layout.setLineBreakMode(mode);
    layout.setAttributedText(text);
    return layout.size();
}

}  // namespace zt
