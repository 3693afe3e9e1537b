/*
 * Lays out a root view, then walks the tree under it and collects a LayoutProblem for each visible
 * view whose window frame leaves its allowed region, and for each visible label whose text ink
 * leaves its bounds. Walk::visit passes the allowed region down the tree, together with a name for
 * whatever set it. Clipping views narrow that region and scroll views replace it with their
 * scrollable reach. Rectangles are compared with half a point of slack, and paths are built from
 * demangled class names and nonzero tags.
 */
#include "screens/LayoutCheck.h"

#include "screens/ScrollView.h"
#include "views/Label.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zt {

namespace {

// Rounding in layout (scaled sizes, centring) leaves fractions of a point.
constexpr double kSlack = 0.5;

// The buffer from __cxa_demangle is malloc'd, so the unique_ptr frees it with std::free; if
// demangling fails the raw typeid name is used.
std::string className(const View& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // Names that contain '<' keep their namespaces, because a "::" inside the template arguments
    // would cut the name in the wrong place.
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drop namespaces: "zt::TableViewCell" -> "TableViewCell".
    if (auto colons = name.rfind("::"); colons != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(colons + 2);
    return name;
}

// For example, a Switch with tag 2 gives "Switch#2", and tag 0 gives just "Switch".
std::string step(const View& view) {
    std::string name = className(view);
    if (view.tag() != 0) name += "#" + std::to_string(view.tag());
    return name;
}

std::string text(const Rect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g x %g)", r.x(), r.y(), r.width(), r.height());
    return buffer;
}

// Each edge gets kSlack of tolerance: an inner minX of 9.6 still passes against an outer minX of
// 10.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

bool truncates(const Label& label) {
    auto mode = label.lineBreakMode();
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle ||
           mode == LineBreakMode::TruncateTail;
}

class Walk {
public:
    std::vector<LayoutProblem> problems;

    // `region`: where the view must lie, in window points; `limit`: who sets it, for the report.
    void visit(const View& view, const std::string& parentPath, const Rect& region, const std::string& limit) {
        // Returning here skips the whole subtree of a hidden or overflow-allowed view.
        if (view.isHidden() || view.allowsOverflow()) return;
        const std::string path = parentPath.empty() ? step(view) : parentPath + "/" + step(view);
        // A view with alpha under 0.01 is neither reported nor descended into, because of the
        // return after the bounds test.
        const bool visible = view.alpha() >= 0.01;
        const Rect frame = view.convertRect(view.bounds(), nullptr);
        // An empty frame is exempt from the test, but its subviews are still visited. Returning
        // after a report means only the outermost offender is listed.
        if (visible && !frame.isEmpty() && !inside(frame, region)) {
            problems.push_back({path, "lies outside " + limit + " " + text(region) + ": " + text(frame)});
            return;
        }
        if (!visible) return;
        if (auto* label = dynamic_cast<const Label*>(&view)) checkLabel(*label, path);

        Rect inner = region;
        std::string innerLimit = limit;
        if (auto* scroll = dynamic_cast<const ScrollView*>(&view)) {
            // The content may lie anywhere scrolling can bring into view.
            const auto& inset = scroll->contentInset();
            // (A content size left 0 along one axis still counts along the other.)
            const Rect& b = view.bounds();
            // For example, bounds 0,0 320x480, content 320x1000 and zero insets give a reach of
            // 0,0 320x1000. Content below the visible part then passes. This reach replaces the
            // incoming region rather than intersecting with it.
            const double x0 = std::min(-inset.left, b.minX()), y0 = std::min(-inset.top, b.minY());
            const double x1 = std::max(scroll->contentSize().width + inset.right, b.maxX());
            const double y1 = std::max(scroll->contentSize().height + inset.bottom, b.maxY());
            Rect reach(x0, y0, x1 - x0, y1 - y0);
            inner = view.convertRect(reach, nullptr);
            innerLimit = "the content of " + path;
        } else if (view.clipsToBounds()) {
            // Intersecting with the incoming region means a nested clip can only shrink what is
            // allowed, never widen it.
            inner = frame.intersection(region);
            innerLimit = path;
        }
        for (const auto& sub : view.subviews()) visit(*sub, path, inner, innerLimit);
    }

private:
    // Ink and bounds are both in the label's own coordinates. A label with no text, no area or no
    // ink is skipped.
    void checkLabel(const Label& label, const std::string& path) {
        if (label.text().empty() || label.bounds().isEmpty()) return;
        Rect ink = label.textInkRect();
        if (ink.isEmpty()) return;
        const Rect& bounds = label.bounds();
        // Height overflow is always reported. When both axes overflow, the message names the
        // height.
        bool tooTall = ink.minY() < bounds.minY() - kSlack || ink.maxY() > bounds.maxY() + kSlack;
        bool tooWide = !truncates(label) && (ink.minX() < bounds.minX() - kSlack || ink.maxX() > bounds.maxX() + kSlack);
        if (!tooTall && !tooWide)
            return;
        problems.push_back({path, std::string("text \"") + label.text() + "\" does not fit " + (tooTall ? "the height" : "the width") +
                                      ": ink " + text(ink) + " in bounds " + text(bounds)});
    }
};

}  // namespace

// The root itself is never tested; only its subviews are checked, against the root's window rect,
// under the label "the window".
std::vector<LayoutProblem> checkLayout(View& root) {
    root.layoutIfNeeded();
    Walk walk;
    const Rect frame = root.convertRect(root.bounds(), nullptr);
    const std::string path = step(root);
    for (const auto& sub : root.subviews()) walk.visit(*sub, path, frame, "the window");
    return walk.problems;
}

std::string describeLayoutProblems(const std::vector<LayoutProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.path + ": " + p.problem + "\n";
    return out;
}

}  // namespace zt
