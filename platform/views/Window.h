#pragma once
// The window: the top of the view tree, one device profile's screen. It lays out and draws the
// tree into a bitmap at the screen's scale (headless, or for a host to show), routes touches to
// gesture recognizers and views, keeps the first responder and shows its input view (the
// keyboard) at the bottom while it edits.

#include "graphics/Bitmap.h"
#include "views/DeviceProfile.h"
#include "views/View.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

namespace zt {

class TextInput;

class Window : public View {
public:
    explicit Window(const DeviceProfile& profile = DeviceProfile::current());
    ~Window() override;

    const DeviceProfile& profile() const { return profile_; }
    double scale() const { return profile_.scale; }

    // The root view fills the window and follows its size.
    void setRootView(std::shared_ptr<View> root);
    View* rootView() const { return root_.get(); }

    // ---- display
    bool needsDisplay() const { return dirty_; }
    // Marks the window for redrawing; the handler (a host's wake-up) runs once per dirty period.
    void requestDisplay();
    void setDisplayRequestHandler(std::function<void()> handler) { displayRequested_ = std::move(handler); }
    // Lays out and draws the whole tree; the bitmap is the window's own, valid until the next render.
    const Bitmap& render();
    bool writePNG(const std::string& path);
    // How many times render() drew (hosts redraw only when something was marked dirty).
    int renderCount() const { return renderCount_; }

    // ---- touches, in window coordinates (sent from inside a touch handler, they wait for the
    // current event to finish)
    struct TouchInput {
        int id = 0;
        Point location;
    };
    void sendTouches(TouchPhase phase, const std::vector<TouchInput>& touches);
    void sendTouch(TouchPhase phase, int id, Point location) { sendTouches(phase, {{id, location}}); }
    // One finger down and up at the same place.
    void tap(Point location, int id = 1);
    // The view that receives a touch at `location`.
    View* hitTestWindow(Point location) { return hitTest(location); }
    // Told of every new finger (its window location and the view it hit, if any) before
    // recognizers and views see it; the touch then goes on as usual. For transient things such
    // as a menu that closes on a touch elsewhere. Observers may remove themselves when called.
    using TouchDownObserver = std::function<void(Point location, View* hit)>;
    int addTouchDownObserver(TouchDownObserver observer);
    void removeTouchDownObserver(int id);

    // ---- first responder and keyboard
    View* firstResponder() const;
    // Makes `view` (or nobody, for null) first responder; false when the current one refuses to resign.
    bool makeFirstResponder(View* view);
    // Shows the first responder's current input view again (after it changed it while editing).
    void reloadInputViews();
    // The input view on screen, if any.
    View* keyboardView() const { return keyboard_.get(); }
    TextInput* activeTextInput() const;
    // The host keyboard's input, passed to the first responder.
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    void pressReturn();

    static constexpr double kKeyboardHeight = 216;
    static constexpr Duration kKeyboardAnimation = std::chrono::milliseconds(250);

    // Called by gesture recognizers.
    void recognizerDidBegin(GestureRecognizer* recognizer);
    void recognizerDidFail(GestureRecognizer* recognizer);

private:
    friend class View;
    bool isWindow() const override { return true; }
    void viewWillLeave(View* view);
    // `view` has just been taken out of the window (its subtree detached).
    void viewDidLeave(View* view);
    void showKeyboard(std::shared_ptr<View> inputView);
    void hideKeyboard();

    struct ActiveTouch {
        TouchPtr touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool delivered = false;  // the view got touchesBegan
        bool delayed = false;    // touchesBegan held back for a delaying recognizer
        bool cancelled = false;  // the view's touches were cancelled (or dropped)
        // The touched view was taken out of the window: it heard the touch cancelled, and whatever
        // it shows when put back (a table's cell given another row) is not what was touched.
        bool left = false;
        // The touched view's ancestors at the touch-down, less those that left the window with it:
        // the touch's later phases go to the nearest of them still shown once the view has left.
        std::vector<std::weak_ptr<View>> ancestors;
    };
    // The view a touch's phase goes to: its own until it leaves, then the nearest shown ancestor.
    std::shared_ptr<View> receiverOf(const ActiveTouch& active) const;
    void deliverToViews(TouchPhase phase, const std::vector<ActiveTouch*>& touches);
    // Hands a held-back touch-down to the view once no delaying recognizer may still claim it.
    void flushDelayed(ActiveTouch& active, bool withCurrentPhase);
    void notifyTouchDown(Point location, View* hit);
    void scheduleResets(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers);

    DeviceProfile profile_;
    std::shared_ptr<View> root_;
    std::unique_ptr<Bitmap> bitmap_;
    // The first frame's pixels, being made on another thread (see the constructor).
    std::future<std::unique_ptr<Bitmap>> firstBitmap_;
    bool dirty_ = true;
    int renderCount_ = 0;
    std::function<void()> displayRequested_;
    std::map<int, ActiveTouch> touches_;
    std::map<int, TouchDownObserver> touchDownObservers_;
    int nextTouchDownObserver_ = 1;
    bool dispatching_ = false;
    TimePoint lastLiftTime_{};
    Point lastLiftLocation_;
    int lastTapCount_ = 0;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<View> keyboard_;
    std::shared_ptr<View> standardKeyboard_;
};

}  // namespace zt
