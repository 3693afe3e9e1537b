#pragma once
// The bar at the bottom of a tab container: one button per tab with its image and title, the
// selected one in the tint colour with its selected image, and a badge where the item has one.

#include "screens/BarItems.h"
#include "graphics/Font.h"
#include "graphics/TextLayout.h"

#include <functional>

namespace zt {

class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    TabBar();

    const Color& barTintColor() const { return barTint_; }
    void setBarTintColor(const Color& color);
    // Title and image colour of the selected tab.
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);
    const Color& unselectedTintColor() const { return unselectedTint_; }
    void setUnselectedTintColor(const Color& color);
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    // Drawn in place of the bar colour when set.
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);

    void setItems(std::vector<TabBarItem*> items);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    // Called with the index of a tapped tab.
    void setTapHandler(std::function<void(int)> handler) { onTap_ = std::move(handler); }
    // The tab under `p` (bar coordinates), or -1.
    int indexAt(Point p) const;
    Rect tabRect(int index) const;

    void draw(GraphicsContext& ctx, const Rect& rect) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}

private:
    Color barTint_ = Color::rgb255(247, 247, 247);
    Color tint_ = Color::rgb255(0, 122, 255);
    Color unselectedTint_ = Color::rgb255(146, 146, 146);
    Font titleFont_ = Font::system(10);
    std::shared_ptr<Image> backgroundImage_;
    bool translucent_ = true;
    std::vector<TabBarItem*> items_;
    int selected_ = -1;
    std::function<void(int)> onTap_;
};

}  // namespace zt
