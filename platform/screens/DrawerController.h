#pragma once
// The side-drawer container: a centre screen over a left drawer screen. Opening slides the centre
// to the right by the drawer's maximum width; pans and taps open and close it as the gesture masks
// allow.

#include "screens/ViewController.h"
#include "views/Gestures.h"

namespace zt {

enum class DrawerSide { None, Left };

// Gestures that may open a closed drawer.
namespace OpenDrawerGesture {
enum : unsigned {
    None = 0,
    PanningNavigationBar = 1 << 1,
    PanningCenterView = 1 << 2,
    // A pan that begins within the bezel range of the centre's left edge.
    BezelPanningCenterView = 1 << 3,
    // The container's custom test (setGestureShouldRecognizeTouch) decides.
    Custom = 1 << 4,
    All = PanningNavigationBar | PanningCenterView | BezelPanningCenterView | Custom,
};
}

// Gestures that may close an open drawer.
namespace CloseDrawerGesture {
enum : unsigned {
    None = 0,
    PanningNavigationBar = 1 << 1,
    PanningCenterView = 1 << 2,
    BezelPanningCenterView = 1 << 3,
    TapNavigationBar = 1 << 4,
    TapCenterView = 1 << 5,
    PanningDrawerView = 1 << 6,
    Custom = 1 << 7,
    All = PanningNavigationBar | PanningCenterView | BezelPanningCenterView | TapNavigationBar | TapCenterView |
          PanningDrawerView | Custom,
};
}

// Whether the centre's own views take touches while the drawer is open.
enum class CenterHiddenInteraction { None, Full };

class DrawerController : public ViewController {
public:
    DrawerController(ViewControllerPtr center, ViewControllerPtr leftDrawer);
    ~DrawerController() override;

    const ViewControllerPtr& centerViewController() const { return center_; }
    const ViewControllerPtr& leftDrawerViewController() const { return left_; }
    // Replaces the centre. With the closing animation an open drawer slides shut over the new centre;
    // without it the drawer closes at once. `completion` runs when the centre is in place and closed.
    void setCenterViewController(ViewControllerPtr center, bool withCloseAnimation,
                                 std::function<void(bool finished)> completion = {});

    bool showsShadow() const { return showsShadow_; }
    void setShowsShadow(bool shows);
    double maximumLeftDrawerWidth() const { return maxLeftWidth_; }
    void setMaximumLeftDrawerWidth(double width);
    unsigned openDrawerGestureModeMask() const { return openMask_; }
    void setOpenDrawerGestureModeMask(unsigned mask) { openMask_ = mask; }
    unsigned closeDrawerGestureModeMask() const { return closeMask_; }
    void setCloseDrawerGestureModeMask(unsigned mask) { closeMask_ = mask; }
    double bezelRange() const { return bezelRange_; }
    void setBezelRange(double range) { bezelRange_ = range; }
    CenterHiddenInteraction centerHiddenInteractionMode() const { return centerInteraction_; }
    void setCenterHiddenInteractionMode(CenterHiddenInteraction mode);
    // The test of the Custom gesture modes: the recognizer (pan or tap) and the touch.
    using GestureTest = std::function<bool(DrawerController&, GestureRecognizer&, const Touch&)>;
    void setGestureShouldRecognizeTouch(GestureTest test) { customTest_ = std::move(test); }

    DrawerSide openSide() const { return openSide_; }
    void openDrawerSide(DrawerSide side, bool animated, std::function<void(bool)> completion = {});
    void closeDrawer(bool animated, std::function<void(bool)> completion = {});
    // Opens the side when closed, closes it when open.
    void toggleDrawerSide(DrawerSide side, bool animated, std::function<void(bool)> completion = {});

    // How far the centre is moved right now (0 closed, the maximum width open).
    double centerOffset() const;

    static constexpr Duration kAnimationDuration = std::chrono::milliseconds(300);
    // A pan ending faster than this (points per second) opens or closes whatever its position.
    static constexpr double kFlickVelocity = 200;

protected:
    void loadView() override;
    void layoutChildren() override;
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    class GestureGate;
    bool shouldReceive(GestureRecognizer& recognizer, const Touch& touch);
    void handlePan(PanGestureRecognizer& pan);
    void animateTo(bool open, bool animated, std::function<void(bool)> completion);
    void placeCenter(double offset);
    void updateCenterInteraction();
    bool inCenterNavigationBar(Point p) const;

    ViewControllerPtr center_, left_;
    std::shared_ptr<View> centerContainer_, leftContainer_, shadow_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<GestureGate> gate_;
    bool showsShadow_ = true;
    double maxLeftWidth_ = 280;
    unsigned openMask_ = OpenDrawerGesture::None;
    unsigned closeMask_ = CloseDrawerGesture::None;
    double bezelRange_ = 20;
    CenterHiddenInteraction centerInteraction_ = CenterHiddenInteraction::None;
    GestureTest customTest_;
    DrawerSide openSide_ = DrawerSide::None;
    double panStartOffset_ = 0;
    int moves_ = 0;  // animations or pans under way
};

}  // namespace zt
