// Opens the window in SDL (under Xvfb in the test), clicks a button through SDL's event queue and
// reads the window's pixels back; then sends the window's focus and minimise events and sets its
// title. Exit status 0 when the button got the click, the screen shows its new colour, the state
// handler heard the changes and the title took.

#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "views/Button.h"
#include "views/SdlHost.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

using namespace zt;

int main() {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    root->setBackgroundColor(Color::white());
    window->setRootView(root);
    auto button = makeView<Button>(Rect(60, 200, 200, 60));
    button->setBackgroundColor(Color::red());
    button->setTitle("确定");
    root->addSubview(button);

    SdlHost host(window);
    if (!host.isOpen()) {
        std::fprintf(stderr, "no SDL window: %s\n", SDL_GetError());
        return 2;
    }
    host.attach();

    int taps = 0;
    button->onTap([&] {
        ++taps;
        button->setBackgroundColor(Color::rgb255(0, 166, 81));
        // Stop once the new colour is on screen.
        dispatchMainAfter(std::chrono::milliseconds(100), [] { MainLoop::shared().stop(); });
    });
    dispatchMainAfter(std::chrono::seconds(10), [] { MainLoop::shared().stop(); });

    // A click in the middle of the button, in SDL window coordinates (the window is one pixel per point).
    auto click = [&](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = host.windowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = 160;
        e.button.y = 230;
        SDL_PushEvent(&e);
    };
    dispatchMainAfter(std::chrono::milliseconds(200), [&] {
        click(SDL_MOUSEBUTTONDOWN);
        click(SDL_MOUSEBUTTONUP);
    });
    MainLoop::shared().run();

    auto pixels = host.readPixels();
    if (!pixels) {
        std::fprintf(stderr, "could not read the window's pixels: %s\n", SDL_GetError());
        return 3;
    }
    Color inside = pixels->colorAt({160, 230});
    Color outside = pixels->colorAt({20, 20});
    std::printf("taps %d, presents %d, button pixel (%.2f %.2f %.2f), page pixel (%.2f %.2f %.2f)\n", taps,
                host.presentCount(), inside.r, inside.g, inside.b, outside.r, outside.g, outside.b);
    bool green = inside.g > 0.55 && inside.r < 0.1;
    bool white = outside.r > 0.95 && outside.g > 0.95 && outside.b > 0.95;

    std::vector<HostState> states;
    host.setStateHandler([&](HostState state) { states.push_back(state); });
    for (Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST,
                        SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = host.windowId();
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    dispatchMainAfter(std::chrono::milliseconds(200), [] { MainLoop::shared().stop(); });
    MainLoop::shared().run();
    const std::vector<HostState> expected{HostState::Inactive, HostState::Background, HostState::Inactive, HostState::Active};
    host.setTitle("Zentar (2)");
    std::printf("states %zu, title %s\n", states.size(), host.title().c_str());
    bool lifecycle = states == expected && host.title() == "Zentar (2)";
    return taps == 1 && green && white && lifecycle ? 0 : 1;
}
