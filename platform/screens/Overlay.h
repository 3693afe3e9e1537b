#pragma once
// The overlay for messages and progress over a view or the window: a dark rounded box with a
// spinner (progress) or text only (toast), optionally an image with a detail text. While shown it
// either blocks the touches of what it covers or lets them pass.

#include "views/ActivitySpinner.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <memory>

namespace zt {

class DispatchTimer;

class Overlay : public View {
public:
    enum class Mode { Progress, Text, CustomView };

    // Shows a new overlay over `host` (a view or the window).
    static std::shared_ptr<Overlay> show(View& host, Mode mode);
    // The overlay already over `host`, if any (the top-most).
    static std::shared_ptr<Overlay> find(View& host);
    // The top-most overlay over `host` in `mode`: a toast reuses a toast, never a spinner that
    // another piece of work shows and will hide.
    static std::shared_ptr<Overlay> find(View& host, Mode mode);
    // A text toast for `duration`; with `blockTouches` the host takes no touches meanwhile.
    static std::shared_ptr<Overlay> showText(View& host, const std::string& text, bool blockTouches,
                                             Duration duration = kToastDuration);
    // A spinner with a text; an overlay already over `host` is reused.
    static std::shared_ptr<Overlay> showProgress(View& host, const std::string& text);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    Label& label() { return *label_; }
    Label& detailLabel() { return *detail_; }
    void setCustomView(std::shared_ptr<View> view);
    bool blocksTouches() const { return blocks_; }
    void setBlocksTouches(bool blocks) { blocks_ = blocks; }
    // Removes the overlay after `delay` on the main queue's clock (at once for zero).
    void hide(Duration delay = Duration::zero());
    // Over a window, turns the overlay the way the content under it is turned (a screen shown in
    // landscape, views/ContentTurn.h), so that it reads the way the user holds the phone. Shown or
    // reused through this class, an overlay does so itself.
    void followContentTurn();

    static constexpr Duration kToastDuration = std::chrono::seconds(2);

    void layoutSubviews() override;
    View* hitTest(Point p) override;

    Overlay();
    ~Overlay() override;

private:
    Rect boxRect() const;
    Mode mode_ = Mode::Progress;
    bool blocks_ = true;
    std::shared_ptr<View> box_;
    std::shared_ptr<ActivitySpinner> spinner_;
    std::shared_ptr<Label> label_, detail_;
    std::shared_ptr<View> custom_;
    std::shared_ptr<DispatchTimer> hideTimer_;
};

}  // namespace zt
