#pragma once
// An on/off switch: a rounded track that fills with the on colour and a thumb that slides across.
// A tap flips it and sends ValueChanged.

#include "views/Control.h"

namespace zt {

class Switch : public Control {
public:
    Switch();
    explicit Switch(const Rect& frame);
    ~Switch() override;

    static constexpr Size kSize{51, 31};

    bool isOn() const { return on_; }
    // Programmatic changes send no event; `animated` slides the thumb.
    void setOn(bool on, bool animated = false);
    const Color& onTintColor() const { return onTint_; }
    void setOnTintColor(const Color& color);
    const Color& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(const Color& color);
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);

    Size sizeThatFits(Size) const override { return kSize; }
    void draw(GraphicsContext& ctx, const Rect& rect) override;

protected:
    void endTracking(Point p, bool inside) override;

private:
    bool on_ = false;
    double position_ = 0;  // 0 off .. 1 on, the thumb's place while sliding
    Color onTint_ = Color::rgb255(76, 217, 100);
    Color thumbTint_ = Color::white();
    Color tint_ = Color::rgb255(229, 229, 234);
    std::shared_ptr<class DispatchTimer> slide_;
};

}  // namespace zt
