#pragma once
// Text with runs of attributes (font, colour, underline) over byte ranges of its UTF-8 text.

#include "graphics/Color.h"
#include "graphics/Font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zt {

enum class UnderlineStyle { None, Single, Double };

// A box laid out inline in place of its text (one U+FFFC, say): the layout reserves its width and
// its height above and below the baseline, draws nothing there, and reports where it lies so its
// owner can draw into it (an image named `name`).
struct InlineBox {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::string name;
    friend bool operator==(const InlineBox&, const InlineBox&) = default;
};

struct TextAttributes {
    TextAttributes(std::optional<Font> f = {}, std::optional<Color> c = {}, std::optional<UnderlineStyle> u = {},
                   std::optional<Color> uc = {})
        : font(std::move(f)), color(c), underline(u), underlineColor(uc) {}

    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<UnderlineStyle> underline;
    std::optional<Color> underlineColor;
    // Extra points between the lines of a paragraph; a layout takes the first run that sets it.
    std::optional<double> lineSpacing;
    std::optional<InlineBox> inlineBox;
    // A fill behind the glyphs.
    std::optional<Color> background;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
public:
    struct Run {
        std::size_t start = 0;   // byte offset into text()
        std::size_t length = 0;  // bytes
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& text() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    void append(const std::string& text, const TextAttributes& attributes = {});
    void append(const AttributedString& other);
    // Adds the set members of `attributes` over [start, start + length), clamped to the text.
    // Later runs win where runs overlap.
    void addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);
    // The first occurrence of `needle` (from byte `from`), as a byte offset, or npos.
    std::size_t find(const std::string& needle, std::size_t from = 0) const { return text_.find(needle, from); }

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::string text_;
    std::vector<Run> runs_;
};

}  // namespace zt
