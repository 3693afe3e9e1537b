#pragma once
// Shows a Window in an SDL2 window for interactive use: the left button is one finger; the wheel
// scrolls the scroll view under the pointer (through the host's commands) or, over a view that
// takes pinches (the charts), pinches, as a trackpad pinch does; SDL text input and IME composition
// are the keyboard. Keys stand in for the phone's hardware: Escape, Alt+Left and BackSpace outside
// a text field go back, Tab and Shift+Tab move between text fields, Ctrl+Q and Ctrl+W quit. The
// picture keeps the phone's aspect in a window of any size, and turns with a screen shown in
// landscape (a full-screen view turned a quarter). It pumps SDL events through the main loop's
// event pump and redraws only when the window is dirty.

#include "foundation/Clock.h"
#include "graphics/Bitmap.h"
#include "views/HostCommands.h"
#include "views/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef union SDL_Event SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zt {

class DispatchTimer;

// Where the window stands for its user: in front with the focus, shown without it, or minimised.
enum class HostState { Active, Inactive, Background };

class SdlHost {
public:
    // Opens an SDL window `zoom` times the screen's size in points (the picture is drawn at the
    // screen's own scale and fitted in); kFitDisplay: twice, or as large as fits the display.
    // Check isOpen(): there may be no display.
    static constexpr double kFitDisplay = 0;
    explicit SdlHost(std::shared_ptr<Window> window, double zoom = 1, const char* title = "Zentar");
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    bool isOpen() const { return sdlWindow_ != nullptr; }
    // Becomes the main loop's event pump (until destroyed).
    void attach();
    // Handles the events waiting, for at most `maxWait`, then redraws if needed.
    void pump(Duration maxWait);
    // Draws the window if something was marked dirty; returns whether it drew.
    bool present();
    // The pixels on screen now.
    std::unique_ptr<Bitmap> readPixels() const;
    std::uint32_t windowId() const;
    // From SDL window coordinates to the Window's points.
    Point toPoints(double x, double y) const;
    // The SDL window's size in its own coordinates.
    Size windowSize() const;
    // Whether the picture is turned to landscape for a screen shown that way.
    bool isLandscape() const { return turn_ != 0; }
    // What the wheel and the back keys do beyond the window's own views.
    void setCommands(HostCommands commands) { commands_ = std::move(commands); }
    int presentCount() const { return presents_; }

    // Told (on the main loop) when the window gains or loses the focus, is minimised or restored;
    // only changes are told.
    void setStateHandler(std::function<void(HostState)> handler) { stateHandler_ = std::move(handler); }
    HostState state() const { return state_; }
    void setTitle(const std::string& title);
    std::string title() const;

private:
    void changeState(HostState state);
    void handle(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void wheel(double notches, Point location);
    void back();
    // Turns the SDL window when a screen turns to landscape or back.
    void followOrientation();
    // Where the picture goes in an area of `width` x `height` (window coordinates or pixels).
    struct Placement {
        double x, y, width, height;
    };
    Placement placement(double width, double height) const;
    void pinchBy(double factor, Point around);
    void endPinch();
    void syncTextInput();

    std::shared_ptr<Window> window_;
    SDL_Window* sdlWindow_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool attached_ = false;
    bool mouseDown_ = false;
    bool pinching_ = false;
    double pinchSpread_ = 0;
    Point pinchCenter_;
    std::shared_ptr<DispatchTimer> pinchEnd_;
    int presents_ = 0;
    // 0 upright; 1 the picture turned a quarter anticlockwise (for content turned clockwise), -1 the other way.
    int turn_ = 0;
    HostCommands commands_;
    HostState state_ = HostState::Active;
    std::function<void(HostState)> stateHandler_;
};

}  // namespace zt
