#pragma once
// The application-wide look of the bars: applied once by the start-up sequence, then given to every
// navigation and tab bar the application makes.

namespace zt {

class NavigationBar;
class TabBar;

class AppAppearance {
public:
    // Turns the application's bar look on for every bar styled from now on.
    static void apply();
    static bool isApplied();

    static void styleNavigationBar(NavigationBar& bar);
    static void styleTabBar(TabBar& bar);
};

}  // namespace zt
