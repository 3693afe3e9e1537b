/*
 * Hosts a Window in an SDL window. It copies the Window's rendered bitmap into a streaming
 * texture, scaled, letterboxed and, while the content is turned, rotated into place. It turns SDL
 * events into touches, text, focus moves, back and scroll commands, and host state changes. Once
 * attach() installs pump() as the MainLoop's event pump, each pump presents, waits at most 100 ms
 * for events, handles every queued one, syncs SDL text input with the Window, and presents again.
 * Mouse clicks become one touch; wheel turns and trackpad pinches over views that take pinches
 * become a two-finger pinch that a timer ends.
 */
#include "views/SdlHost.h"

#include "foundation/DispatchTimer.h"
#include "foundation/MainLoop.h"
#include "views/ContentTurn.h"
#include "views/TextInput.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zt {

namespace {
// Separate touch ids let the Window tell the mouse's touch apart from the two fingers of a
// synthetic pinch.
constexpr int kMouseTouch = 1;
constexpr int kPinchTouchA = 100;
constexpr int kPinchTouchB = 101;
// A wheel or trackpad pinch ends once no step has come for this long.
constexpr Duration kPinchIdleEnd = std::chrono::milliseconds(250);

constexpr double kLargestZoom = 2;

// The static registers one custom event type on first use and returns the same type on every later
// call. handle ignores the event, so posting it only wakes the wait in pump.
Uint32 wakeEventType() {
    static Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Twice the screen's size where that fits the display, else as large as fits.
double zoomFittingDisplay(Size points) {
    SDL_Rect usable{};
    // Falls back to zoom 1 when the display's usable bounds cannot be read.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1;
    // Leave room for the window's title bar.
    const double fit = std::min(usable.w / points.width, usable.h * 0.94 / points.height);
    // Rounds down to quarter steps so the window still fits, then keeps the result between 0.5 and
    // 2. For example, a fit of 1.83 gives 1.75 and a fit of 3.1 gives 2.
    return std::clamp(std::floor(fit * 4) / 4, 0.5, kLargestZoom);
}

// The text fields the user can reach on screen, in reading order.
void collectFields(Window& window, View& view, std::vector<View*>& fields) {
    // Hidden or nearly transparent branches and the keyboard view are skipped together with all
    // their subviews.
    if (view.isHidden() || view.alpha() <= 0.01 || &view == window.keyboardView()) return;
    if (dynamic_cast<TextInput*>(&view) && view.canBecomeFirstResponder() && view.isUserInteractionEnabled()) {
        // A field counts only if a hit test at its centre lands on it or inside it, so fields
        // covered by other views are left out.
        const Point centre = view.convertPointToWindow({view.bounds().midX(), view.bounds().midY()});
        View* hit = window.hitTestWindow(centre);
        if (hit && (hit == &view || hit->isDescendantOf(&view))) fields.push_back(&view);
    }
    for (const auto& subview : view.subviews()) collectFields(window, *subview, fields);
}

void moveFocus(Window& window, bool backwards) {
    std::vector<View*> fields;
    collectFields(window, window, fields);
    if (fields.empty()) return;
    // Orders fields by the window position of each one's origin, top to bottom and then left to
    // right; the stable sort keeps tree order for equal origins.
    std::stable_sort(fields.begin(), fields.end(), [](View* a, View* b) {
        const Point pa = a->convertPointToWindow({}), pb = b->convertPointToWindow({});
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    const auto n = static_cast<long>(fields.size());
    const auto current = std::find(fields.begin(), fields.end(), window.firstResponder());
    long next = backwards ? n - 1 : 0;
    // Steps one field forward or back and wraps around; adding n-1 steps back without a negative
    // modulo. With n=4, current 0 and backwards, (0+3)%4 = 3. With no field focused, Tab picks the
    // first field and Shift-Tab the last.
    if (current != fields.end()) next = ((current - fields.begin()) + (backwards ? n - 1 : 1)) % n;
    fields[static_cast<std::size_t>(next)]->becomeFirstResponder();
}

// SDL sends Tab, Return and the like as keys; any text they also bring is not typing.
bool isTypedText(const char* text) {
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return false;
    // Rejects a string holding any control character or DEL, and rejects the empty string.
    return *text != 0;
}
}  // namespace

SdlHost::SdlHost(std::shared_ptr<Window> window, double zoom, const char* title) : window_(std::move(window)) {
    // Leave the screen saver alone: inhibiting it opens a D-Bus session we have no use for.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // On any failure the constructor returns early and leaves sdlWindow_ or renderer_ null; the
    // destructor frees only what was created.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Neither source is synthesised from the other, so each click or touch reaches handle once.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Size s = window_->bounds().size;
    // A zoom at or below kFitDisplay asks for the largest quarter-step zoom that fits the display.
    if (zoom <= kFitDisplay) zoom = zoomFittingDisplay(s);
    sdlWindow_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(std::lround(s.width * zoom)), static_cast<int>(std::lround(s.height * zoom)),
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!sdlWindow_) return;
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_ACCELERATED);
    // Falls back to a software renderer. Without either renderer the SDL window is destroyed as
    // well.
    if (!renderer_) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        SDL_DestroyWindow(sdlWindow_);
        sdlWindow_ = nullptr;
        return;
    }
    // Text input starts off; syncTextInput turns it on only while the Window has an active text
    // input.
    SDL_StopTextInput();
    window_->requestDisplay();
}

SdlHost::~SdlHost() {
    // The pending pinch-end timer captures this, so it is invalidated before the host goes away.
    if (pinchEnd_) pinchEnd_->invalidate();
    // The installed pump and wake callbacks capture this, so they are removed first.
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
    // Registers the wake type here, before the wake callback can be called.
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

Size SdlHost::windowSize() const {
    // Stays 1 by 1 when there is no SDL window.
    int w = 1, h = 1;
    if (sdlWindow_) SDL_GetWindowSize(sdlWindow_, &w, &h);
    return {static_cast<double>(w), static_cast<double>(h)};
}

SdlHost::Placement SdlHost::placement(double width, double height) const {
    // The picture as the user sees it: the phone's screen, turned with it.
    Size s = window_->bounds().size;
    // A turned screen is seen in landscape, so width and height swap before fitting.
    if (turn_ != 0) std::swap(s.width, s.height);
    // The smaller ratio fits the whole picture, centred with bars. A 390x844 screen in an 800x900
    // window gives scale min(2.05, 1.066) = 1.066, a 416x900 picture at x 192.
    const double scale = std::min(width / s.width, height / s.height);
    const double w = s.width * scale, h = s.height * scale;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

Point SdlHost::toPoints(double x, double y) const {
    const Size size = windowSize();
    const Placement p = placement(size.width, size.height);
    const Size s = window_->bounds().size;
    // Where in the picture, in points of the picture as seen.
    const double seenWidth = turn_ != 0 ? s.height : s.width, seenHeight = turn_ != 0 ? s.width : s.height;
    // u and v are the pointer's position in the picture as seen, in points.
    const double u = (x - p.x) * seenWidth / p.width, v = (y - p.y) * seenHeight / p.height;
    // Undoes the rotation present applies. At -90 degrees, seen (u, v) maps back to (s.width - v,
    // u); at 90 degrees it maps back to (v, s.height - u).
    if (turn_ > 0) return {s.width - v, u};
    if (turn_ < 0) return {v, s.height - u};
    return {u, v};
}

void SdlHost::pump(Duration maxWait) {
    if (!isOpen()) return;
    // This present shows changes made since the last pump; the one at the end shows what the
    // handled events changed.
    present();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(maxWait).count();
    // Waits at most 100 ms however long the loop allows, and not at all for negative waits.
    int timeout = static_cast<int>(std::clamp<long long>(ms, 0, 100));
    SDL_Event event;
    // After the first event, every queued event is drained before syncing and presenting.
    if (SDL_WaitEventTimeout(&event, timeout)) {
        handle(event);
        while (SDL_PollEvent(&event)) handle(event);
    }
    syncTextInput();
    present();
}

void SdlHost::followOrientation() {
    const int turn = contentTurn(*window_);
    if (turn == turn_) return;
    const bool wasTurned = turn_ != 0;
    turn_ = turn;
    // Only a change between upright and turned swaps the SDL window's width and height. A change
    // from one landscape side to the other keeps the size but still redraws.
    if (wasTurned != (turn != 0)) {
        const Size size = windowSize();
        SDL_SetWindowSize(sdlWindow_, static_cast<int>(size.height), static_cast<int>(size.width));
    }
    window_->requestDisplay();
}

bool SdlHost::present() {
    if (!isOpen()) return false;
    followOrientation();
    if (!window_->needsDisplay()) return false;
    const Bitmap& bitmap = window_->render();
    // The texture is recreated only when the bitmap's pixel size changes.
    if (!texture_ || textureWidth_ != bitmap.pixelWidth() || textureHeight_ != bitmap.pixelHeight()) {
        if (texture_) SDL_DestroyTexture(texture_);
        textureWidth_ = bitmap.pixelWidth();
        textureHeight_ = bitmap.pixelHeight();
        // Cairo's ARGB32 is the same layout as SDL's ARGB8888 on this byte order.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, textureWidth_,
                                     textureHeight_);
    }
    SDL_UpdateTexture(texture_, nullptr, const_cast<Bitmap&>(bitmap).data(), bitmap.stride());
    // Clearing to black makes the bars around the letterboxed picture black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int outputWidth = 1, outputHeight = 1;
    // Uses the renderer's output size in pixels, which can differ from windowSize in screen units.
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const Placement p = placement(outputWidth, outputHeight);
    if (turn_ == 0) {
        const SDL_Rect target{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                              static_cast<int>(std::lround(p.width)), static_cast<int>(std::lround(p.height))};
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    } else {
        // The upright picture, turned about its centre into the landscape place.
        const double cx = p.x + p.width / 2, cy = p.y + p.height / 2;
        // The target has the upright picture's size, p.height by p.width, centred on the
        // placement's centre. Rotating it by 90 degrees about its centre fills the landscape
        // placement.
        const SDL_Rect target{static_cast<int>(std::lround(cx - p.height / 2)), static_cast<int>(std::lround(cy - p.width / 2)),
                              static_cast<int>(std::lround(p.height)), static_cast<int>(std::lround(p.width))};
        SDL_RenderCopyEx(renderer_, texture_, nullptr, &target, turn_ > 0 ? -90 : 90, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(renderer_);
    ++presents_;
    return true;
}

std::unique_ptr<Bitmap> SdlHost::readPixels() const {
    if (!isOpen()) return nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const Size s = window_->bounds().size;
    // The bitmap's scale is device pixels per point: output width over the screen's seen width.
    auto bitmap = std::make_unique<Bitmap>(w, h, w / (turn_ != 0 ? s.height : s.width));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, bitmap->data(), bitmap->stride()) != 0)
        return nullptr;
    // The window is opaque: make the alpha byte say so.
    unsigned char* data = bitmap->data();
    // Sets the alpha byte at offset 3 of each pixel. Marking the surface dirty afterwards tells
    // Cairo its memory was changed directly.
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
    // While the mouse button is held, its touch owns the screen, so pinch steps are ignored.
    if (mouseDown_) return;
    if (!pinching_) {
        pinching_ = true;
        // A new pinch starts as two level touches kWheelPinchSpread apart, centred on the pointer.
        // Later steps keep that centre even if the pointer moves.
        pinchSpread_ = kWheelPinchSpread;
        pinchCenter_ = around;
        window_->sendTouches(TouchPhase::Began, {{kPinchTouchA, {around.x - pinchSpread_ / 2, around.y}},
                                                 {kPinchTouchB, {around.x + pinchSpread_ / 2, around.y}}});
    }
    // Each step scales the spread by factor, kept within 10 to 2000 points. A spread of 100 and a
    // factor of 1.2 put the fingers at the centre ±60.
    pinchSpread_ = std::clamp(pinchSpread_ * factor, 10.0, 2000.0);
    Point c = pinchCenter_;
    window_->sendTouches(TouchPhase::Moved, {{kPinchTouchA, {c.x - pinchSpread_ / 2, c.y}},
                                             {kPinchTouchB, {c.x + pinchSpread_ / 2, c.y}}});
    // The pinch ends when the wheel has been still for a moment.
    if (pinchEnd_) pinchEnd_->invalidate();
    // Each step replaces the timer, so endPinch runs kPinchIdleEnd after the last step.
    pinchEnd_ = DispatchTimer::scheduleOnMain(kPinchIdleEnd, false, [this] { endPinch(); });
}

void SdlHost::endPinch() {
    // Does nothing once the pinch has ended, so the timer and a mouse press cannot both end it.
    if (!pinching_) return;
    pinching_ = false;
    Point c = pinchCenter_;
    window_->sendTouches(TouchPhase::Ended, {{kPinchTouchA, {c.x - pinchSpread_ / 2, c.y}},
                                             {kPinchTouchB, {c.x + pinchSpread_ / 2, c.y}}});
}

void SdlHost::changeState(HostState state) {
    // Repeated states are dropped, so the handler hears only changes.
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
                    // Focus lost while minimised or hidden leaves the state at Background rather
                    // than Inactive.
                    if (state_ != HostState::Background) changeState(HostState::Inactive);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: changeState(HostState::Background); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    // Restoring only lifts Background to Inactive; Active waits for the focus
                    // event.
                    if (state_ == HostState::Background) changeState(HostState::Inactive);
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            // A click first ends any wheel pinch, so the two touch streams never overlap.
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
            // Prefers the fractional wheel value and falls back to whole notches when it is zero.
            double notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // The pointer where the wheel turned (SDL 2.26 and later carry it in the event).
            if (notches != 0) wheel(notches, toPoints(e.wheel.mouseX, e.wheel.mouseY));
            break;
        }
        case SDL_MULTIGESTURE: {
            // Trackpad pinch: dDist is the change of spread relative to the pad's size.
            if (std::abs(e.mgesture.dDist) < 1e-4) break;
            int w = 1, h = 1;
            SDL_GetWindowSize(sdlWindow_, &w, &h);
            // The gesture's position is normalised to the pad, so it is scaled by the window size
            // before being mapped into points.
            const Point at = toPoints(e.mgesture.x * w, e.mgesture.y * h);
            // Only a view that takes pinches sees one: elsewhere two fingers down and up are a tap.
            if (pinching_ || wheelPinchesAt(*window_, at)) pinchBy(1 + e.mgesture.dDist * 4, at);
            break;
        }
        case SDL_TEXTEDITING: window_->setMarkedText(e.edit.text); break;
        case SDL_TEXTINPUT:
            if (isTypedText(e.text.text)) window_->insertText(e.text.text);
            break;
        case SDL_KEYDOWN: handleKey(e); break;
        default: break;
    }
}

void SdlHost::handleKey(const SDL_Event& e) {
    const SDL_Keycode key = e.key.keysym.sym;
    const Uint16 mod = e.key.keysym.mod;
    const bool ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0, shift = (mod & KMOD_SHIFT) != 0;
    // Ctrl+Q and Ctrl+W stop the main loop.
    if (ctrl && (key == SDLK_q || key == SDLK_w)) {
        // As the window's close button.
        MainLoop::shared().stop();
    } else if (key == SDLK_ESCAPE || (alt && key == SDLK_LEFT)) {
        // Escape and Alt+Left both go back.
        back();
    } else if (key == SDLK_TAB) {
        moveFocus(*window_, shift);
    } else if (key == SDLK_BACKSPACE) {
        // Backspace deletes while text is being typed and goes back otherwise.
        if (window_->activeTextInput())
            window_->deleteBackward();
        else
            back();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        window_->pressReturn();
    }
}

void SdlHost::back() {
    // A finger on the screen holds it; the phone's back waits for the finger too.
    if (mouseDown_ || pinching_) return;
    // Back is a command the host is given; nothing happens when none is set.
    if (commands_.back) commands_.back();
}

void SdlHost::wheel(double notches, Point location) {
    if (mouseDown_) return;
    // Over a chart the wheel zooms, as a pinch; elsewhere it scrolls, and touches nothing.
    if (pinching_ || wheelPinchesAt(*window_, location)) {
        // Each notch scales the spread by kWheelPinchStep, so n notches scale it by the n-th power
        // and opposite turns cancel.
        pinchBy(std::pow(kWheelPinchStep, notches), location);
        return;
    }
    // Elsewhere the wheel goes to the scroll command, when one is set, with the signed notch
    // count.
    if (commands_.scroll) commands_.scroll(location, notches);
}

}  // namespace zt
