#pragma once
// Shows a Window in an SDL2 window for interactive use: the mouse is one finger, the wheel or a
// trackpad pinch is a two-finger pinch, SDL text input and IME composition are the keyboard. It
// pumps SDL events through the main loop's event pump and redraws only when the window is dirty.

#include "foundation/Clock.h"
#include "graphics/Bitmap.h"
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
    // screen's own scale and fitted in). Check isOpen(): there may be no display.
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
    HostState state_ = HostState::Active;
    std::function<void(HostState)> stateHandler_;
};

}  // namespace zt
