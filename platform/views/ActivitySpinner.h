#pragma once
// The busy indicator: twelve spokes whose brightness turns around the circle while animating.

#include "views/View.h"

namespace zt {

class DispatchTimer;

class ActivitySpinner : public View {
public:
    enum class Style { White, WhiteLarge, Gray };
    explicit ActivitySpinner(Style style = Style::White);
    ~ActivitySpinner() override;

    Style style() const { return style_; }
    const Color& color() const { return color_; }
    void setColor(const Color& color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    // The spoke drawn brightest (advances twelve times a second).
    int step() const { return step_; }

    Size sizeThatFits(Size) const override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    Style style_;
    Color color_;
    bool hidesWhenStopped_ = true;
    int step_ = 0;
    std::shared_ptr<DispatchTimer> timer_;
};

}  // namespace zt
