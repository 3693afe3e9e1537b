#pragma once
// The application-wide look of the bars: applied once by the start-up sequence to the shared
// navigation-bar appearance, which every navigation bar made afterwards takes (screens pushed or
// presented included); tab bars are styled by their controller.

namespace zt {

class NavigationBar;
class TabBar;

class AppAppearance {
public:
    // Turns the application's bar look on for every bar styled from now on.
    static void apply();
    static bool isApplied();

    // For a bar made before apply(): gives it the shared look.
    static void styleNavigationBar(NavigationBar& bar);
    static void styleTabBar(TabBar& bar);
};

}  // namespace zt
