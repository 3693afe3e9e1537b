#pragma once
// A push button: per state a title (plain or attributed), title colour, image and background
// image; content, title and image insets; actions on touch-up-inside.

#include "graphics/Image.h"
#include "graphics/TextLayout.h"
#include "views/Control.h"

#include <map>
#include <optional>

namespace zt {

class Button : public Control {
public:
    Button();
    explicit Button(const Rect& frame);

    // Setters take a ControlState combination; getters fall back like lookups do: the exact
    // state, then Selected (for a highlighted selected button), then Normal.
    void setTitle(const std::string& title, unsigned state = ControlState::Normal);
    void setAttributedTitle(const AttributedString& title, unsigned state = ControlState::Normal);
    void setTitleColor(const Color& color, unsigned state = ControlState::Normal);
    void setImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    std::string titleForState(unsigned state) const;
    std::optional<AttributedString> attributedTitleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    std::shared_ptr<Image> imageForState(unsigned state) const;
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    // What is shown now.
    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const Font& titleFont() const { return font_; }
    void setTitleFont(const Font& font);
    const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    // Where the image and title sit across the content area (centred by default).
    enum class ContentAlignment { Center, Left, Right };
    ContentAlignment contentHorizontalAlignment() const { return contentAlignment_; }
    void setContentHorizontalAlignment(ContentAlignment alignment);
    // Taps on the button (touch-up-inside).
    ActionId onTap(std::function<void()> action);
    // A back or close control other than a navigation bar's own back button (a screen's left bar
    // item, the close button of a view laid over the screens): the desktop's back keys press it.
    bool goesBack() const { return goesBack_; }
    void setGoesBack(bool goesBack) { goesBack_ = goesBack; }

    // Where the title and the image are drawn, in the button's coordinates.
    Rect titleRect() const;
    Rect imageRect() const;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& table, unsigned state);
    void layoutContent(Rect& imageRect, Rect& titleRect) const;
    void prepareTitle() const;

    std::map<unsigned, std::string> titles_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::shared_ptr<Image>> backgrounds_;
    Font font_ = Font::system(15);
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    ContentAlignment contentAlignment_ = ContentAlignment::Center;
    bool goesBack_ = false;
    mutable TextLayout layout_;
};

}  // namespace zt
