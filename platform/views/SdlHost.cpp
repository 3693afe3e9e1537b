#include "views/SdlHost.h"

#include "foundation/DispatchTimer.h"
#include "foundation/MainLoop.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
constexpr int kMouseTouch = 1;
constexpr int kPinchTouchA = 100;
constexpr int kPinchTouchB = 101;
constexpr double kPinchStartSpread = 100;
constexpr Duration kPinchIdleEnd = std::chrono::milliseconds(250);

Uint32 wakeEventType() {
    static Uint32 type = SDL_RegisterEvents(1);
    return type;
}
}  // namespace

SdlHost::SdlHost(std::shared_ptr<Window> window, double zoom, const char* title) : window_(std::move(window)) {
    // Leave the screen saver alone: inhibiting it opens a D-Bus session we have no use for.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Size s = window_->bounds().size;
    sdlWindow_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(std::lround(s.width * zoom)), static_cast<int>(std::lround(s.height * zoom)),
                                  SDL_WINDOW_SHOWN);
    if (!sdlWindow_) return;
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        SDL_DestroyWindow(sdlWindow_);
        sdlWindow_ = nullptr;
        return;
    }
    SDL_StopTextInput();
    window_->requestDisplay();
}

SdlHost::~SdlHost() {
    if (pinchEnd_) pinchEnd_->invalidate();
    if (attached_) MainLoop::shared().clearEventPump();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last user shuts SDL down completely, which also closes its D-Bus connection.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

void SdlHost::attach() {
    if (!isOpen() || attached_) return;
    attached_ = true;
    wakeEventType();
    MainLoop::shared().setEventPump({[this](Duration maxWait) { pump(maxWait); },
                                     [] {
                                         // Safe from any thread.
                                         SDL_Event e{};
                                         e.type = wakeEventType();
                                         SDL_PushEvent(&e);
                                     }});
}

std::uint32_t SdlHost::windowId() const { return sdlWindow_ ? SDL_GetWindowID(sdlWindow_) : 0; }

Point SdlHost::toPoints(double x, double y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(sdlWindow_, &w, &h);
    Size s = window_->bounds().size;
    return {x * s.width / w, y * s.height / h};
}

void SdlHost::pump(Duration maxWait) {
    if (!isOpen()) return;
    present();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(maxWait).count();
    int timeout = static_cast<int>(std::clamp<long long>(ms, 0, 100));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
        handle(event);
        while (SDL_PollEvent(&event)) handle(event);
    }
    syncTextInput();
    present();
}

bool SdlHost::present() {
    if (!isOpen() || !window_->needsDisplay()) return false;
    const Bitmap& bitmap = window_->render();
    if (!texture_ || textureWidth_ != bitmap.pixelWidth() || textureHeight_ != bitmap.pixelHeight()) {
        if (texture_) SDL_DestroyTexture(texture_);
        textureWidth_ = bitmap.pixelWidth();
        textureHeight_ = bitmap.pixelHeight();
        // Cairo's ARGB32 is the same layout as SDL's ARGB8888 on this byte order.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, textureWidth_,
                                     textureHeight_);
    }
    SDL_UpdateTexture(texture_, nullptr, const_cast<Bitmap&>(bitmap).data(), bitmap.stride());
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++presents_;
    return true;
}

std::unique_ptr<Bitmap> SdlHost::readPixels() const {
    if (!isOpen()) return nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    auto bitmap = std::make_unique<Bitmap>(w, h, w / window_->bounds().width());
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, bitmap->data(), bitmap->stride()) != 0)
        return nullptr;
    // The window is opaque: make the alpha byte say so.
    unsigned char* data = bitmap->data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) data[y * bitmap->stride() + 4 * x + 3] = 0xff;
    cairo_surface_mark_dirty(bitmap->surface());
    return bitmap;
}

void SdlHost::syncTextInput() {
    bool wanted = window_->activeTextInput() != nullptr;
    if (wanted && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!wanted && SDL_IsTextInputActive()) SDL_StopTextInput();
}

void SdlHost::pinchBy(double factor, Point around) {
    if (mouseDown_) return;
    if (!pinching_) {
        pinching_ = true;
        pinchSpread_ = kPinchStartSpread;
        pinchCenter_ = around;
        window_->sendTouches(TouchPhase::Began, {{kPinchTouchA, {around.x - pinchSpread_ / 2, around.y}},
                                                 {kPinchTouchB, {around.x + pinchSpread_ / 2, around.y}}});
    }
    pinchSpread_ = std::clamp(pinchSpread_ * factor, 10.0, 2000.0);
    Point c = pinchCenter_;
    window_->sendTouches(TouchPhase::Moved, {{kPinchTouchA, {c.x - pinchSpread_ / 2, c.y}},
                                             {kPinchTouchB, {c.x + pinchSpread_ / 2, c.y}}});
    // The pinch ends when the wheel has been still for a moment.
    if (pinchEnd_) pinchEnd_->invalidate();
    pinchEnd_ = DispatchTimer::scheduleOnMain(kPinchIdleEnd, false, [this] { endPinch(); });
}

void SdlHost::endPinch() {
    if (!pinching_) return;
    pinching_ = false;
    Point c = pinchCenter_;
    window_->sendTouches(TouchPhase::Ended, {{kPinchTouchA, {c.x - pinchSpread_ / 2, c.y}},
                                             {kPinchTouchB, {c.x + pinchSpread_ / 2, c.y}}});
}

void SdlHost::changeState(HostState state) {
    if (state == state_) return;
    state_ = state;
    if (stateHandler_) stateHandler_(state);
}

void SdlHost::setTitle(const std::string& title) {
    if (sdlWindow_) SDL_SetWindowTitle(sdlWindow_, title.c_str());
}

std::string SdlHost::title() const { return sdlWindow_ ? SDL_GetWindowTitle(sdlWindow_) : ""; }

void SdlHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: MainLoop::shared().stop(); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: window_->requestDisplay(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: changeState(HostState::Active); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (state_ != HostState::Background) changeState(HostState::Inactive);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: changeState(HostState::Background); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (state_ == HostState::Background) changeState(HostState::Inactive);
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            endPinch();
            mouseDown_ = true;
            window_->sendTouch(TouchPhase::Began, kMouseTouch, toPoints(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) window_->sendTouch(TouchPhase::Moved, kMouseTouch, toPoints(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            window_->sendTouch(TouchPhase::Ended, kMouseTouch, toPoints(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            double ticks = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
            if (ticks != 0) pinchBy(std::pow(1.1, ticks), toPoints(mx, my));
            break;
        }
        case SDL_MULTIGESTURE: {
            // Trackpad pinch: dDist is the change of spread relative to the pad's size.
            if (std::abs(e.mgesture.dDist) < 1e-4) break;
            int w = 1, h = 1;
            SDL_GetWindowSize(sdlWindow_, &w, &h);
            pinchBy(1 + e.mgesture.dDist * 4, toPoints(e.mgesture.x * w, e.mgesture.y * h));
            break;
        }
        case SDL_TEXTEDITING: window_->setMarkedText(e.edit.text); break;
        case SDL_TEXTINPUT: window_->insertText(e.text.text); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) window_->deleteBackward();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) window_->pressReturn();
            break;
        default: break;
    }
}

}  // namespace zt
