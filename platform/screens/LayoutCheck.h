#pragma once
// The layout check: walks a laid-out window and reports what a person would see as broken.
//
//  - A visible view that reaches outside the window or outside a clipping ancestor (a view that
//    clips its subviews). Inside a scroll view the content area (content size and insets, at least
//    the scroll view's own bounds) counts instead of the visible part, so scrolled-away content is
//    fine. Only the outermost offender is reported, not the views inside it.
//  - A visible label whose text does not fit its bounds: the ink of its glyphs, placed as the label
//    draws them, must lie inside the label vertically always, and horizontally unless the label
//    truncates (which keeps the text inside by itself).
//
// Hidden views, views with alpha 0 and views of no area are passed over (their subviews are still
// checked unless hidden). A view meant to overflow is marked with View::setAllowsOverflow(true);
// the check passes over it and its subtree. Mark only where the design wants the overflow (say why
// beside the call).
//
// Each report names the view by its path of classes and tags from the window, such as
// "ScreenWindow/View/TableView/TableViewCell/View/Switch#2".

#include "views/View.h"

#include <string>
#include <vector>

namespace zt {

struct LayoutProblem {
    std::string path;     // classes (and tags) from the root down to the view
    std::string problem;  // what is wrong, with the rectangles involved in window points
};

// Lays `root` (usually the window) out and checks it and everything in it. Empty when all is well.
std::vector<LayoutProblem> checkLayout(View& root);

// The problems one per line, for a test failure or the console.
std::string describeLayoutProblems(const std::vector<LayoutProblem>& problems);

}  // namespace zt
