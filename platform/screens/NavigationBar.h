#pragma once
// The bar at the top of a navigation container: the status-bar strip and a 44-point row with the
// top screen's left items (or the back button), its title or title view in the middle, and its
// right items.

#include "screens/BarItems.h"
#include "graphics/Font.h"
#include "views/Button.h"
#include "views/Label.h"

namespace zt {

class Image;

// The look every navigation bar takes when it is made (NavigationBar::appearance()); what is
// unset keeps the bar's own default.
struct NavigationBarAppearance {
    std::optional<Color> tintColor;
    std::optional<Color> barTintColor;
    std::optional<Color> titleColor;
    std::optional<Font> titleFont;
    // The back button's arrow, and the image shown while it is pressed.
    std::shared_ptr<Image> backIndicatorImage;
    std::shared_ptr<Image> backIndicatorTransitionMaskImage;
    // Moves the back button's title from its place; a move that takes the title off the bar
    // (more than the bar is wide, such as -400) leaves the back button its arrow alone.
    Point backButtonTitleOffset;
};

class NavigationBar : public View {
public:
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kRowHeight = 44;
    static constexpr double kHeight = kStatusBarHeight + kRowHeight;

    // Takes the shared appearance as it stands.
    NavigationBar();

    // The shared appearance, for bars made from now on (main thread).
    static NavigationBarAppearance& appearance();
    // Gives this bar a look (the shared one, for a bar made before it was set).
    void applyAppearance(const NavigationBarAppearance& look);

    const Color& barTintColor() const { return barTint_; }
    void setBarTintColor(const Color& color);
    // Colour of the bar buttons and the back button.
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);
    const Color& titleColor() const { return titleColor_; }
    void setTitleColor(const Color& color);
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    // A translucent bar lets some of what is behind it show through its background.
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    // The thin dark line along the bar's bottom edge; hidden, the bar ends in its own colour.
    bool hairlineHidden() const { return hairline_->isHidden(); }
    void setHairlineHidden(bool hidden) { hairline_->setHidden(hidden); }
    // The colour the background shows now (differs from barTintColor() while a change animates:
    // setBarTintColor() inside View::animate() fades the background to the new colour).
    Color displayedBarColor() const { return background_->backgroundColor(); }

    // Shows `item`; with `backTitle` and no left items, a back button that runs `onBack`.
    void showItem(NavigationItem* item, std::optional<std::string> backTitle, std::function<void()> onBack);
    // What is shown (for tests and the container).
    Label& titleLabel() { return *titleLabel_; }
    Button* backButton() const { return backButton_.get(); }
    // What takes the user back: the back button, or the left item's button marked as one.
    Button* backControl() const;

    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    void rebuild();
    void paintBackground();

    Color barTint_ = Color::rgb255(247, 247, 247);
    Color tint_ = Color::rgb255(0, 122, 255);
    Color titleColor_ = Color::black();
    Font titleFont_ = Font::boldSystem(17);
    bool translucent_ = true;
    NavigationItem* item_ = nullptr;
    std::optional<std::string> backTitle_;
    std::function<void()> onBack_;
    std::shared_ptr<Label> titleLabel_;
    // Background and hairline as views of their own, so that both can animate and hide.
    std::shared_ptr<View> background_, hairline_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Image> backIndicator_, backIndicatorPressed_;
    Point backTitleOffset_;
    std::vector<std::shared_ptr<View>> left_, right_;
    std::shared_ptr<View> titleView_;
};

}  // namespace zt
