/*
 * Value types that build on each other: Rect is a Point origin plus a Size, and AffineTransform
 * maps Points, Sizes and Rects through the same six coefficients. Transforms compose with concat,
 * whose receiver acts first; translated, scaled and rotated put the new step before the existing
 * one. Every equality operator is defaulted, so values compare member by member with exact
 * floating-point equality.
 */
#pragma once
// Plane geometry in points: points, sizes, rectangles, edge insets and affine transforms.

#include <algorithm>
#include <cmath>

namespace zt {

struct Point {
    double x = 0;
    double y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
    friend bool operator==(const Point&, const Point&) = default;
    double distanceTo(Point o) const { return std::hypot(o.x - x, o.y - y); }
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
    // Negative extents count as empty too, so a rectangle inset past its own size reports empty.
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.isEmpty(); }

    // Half-open on the right and bottom edges, so that adjacent rectangles never share a point.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Strict comparisons: rectangles that only touch, such as (0,0,10,10) and (10,0,5,5), do not
    // intersect, which matches the half-open contains.
    bool intersects(const Rect& o) const {
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    Rect intersection(const Rect& o) const {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // No overlap, touching edges included, gives the all-zero default rectangle rather than
        // one with negative extents.
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect unionWith(const Rect& o) const {
        // An empty rectangle adds nothing, wherever its origin is: (0,0,0,0) united with (5,5,2,2)
        // gives (5,5,2,2), not a box stretched to the origin.
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    // Positive amounts shrink both sides and negative ones grow them, with no clamping:
    // (0,0,10,10).insetBy(6,0) gives (6,0,-2,10), which isEmpty reports as empty.
    Rect insetBy(double dx, double dy) const { return {x() + dx, y() + dy, width() - 2 * dx, height() - 2 * dy}; }
    Rect inset(const EdgeInsets& e) const {
        return {x() + e.left, y() + e.top, width() - e.left - e.right, height() - e.top - e.bottom};
    }
    Rect offsetBy(double dx, double dy) const { return {x() + dx, y() + dy, width(), height()}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // The defaults are the identity, and the order a, b, c, d, tx, ty matches cairo_matrix_t's xx,
    // yx, xy, yy, x0, y0, which GraphicsContext::concat relies on.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        // With y pointing down, a positive angle turns clockwise on screen: rotation(pi/2) maps
        // (1,0) to (0,1).
        return {cs, sn, -sn, cs, 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const {
        return {a * then.a + b * then.c,   a * then.b + b * then.d,   c * then.a + d * then.c,
                c * then.b + d * then.d,   tx * then.a + ty * then.c + then.tx,
                tx * then.b + ty * then.d + then.ty};
    }
    // The new step acts first: scaling(2,2).translated(10,0) maps (0,0) to (10,0) and then to
    // (20,0).
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scaling(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    double determinant() const { return a * d - b * c; }
    // A singular transform inverts to itself, so points stay finite.
    AffineTransform inverted() const {
        double det = determinant();
        if (std::abs(det) < 1e-12) return *this;
        // For example, scaling(2,4) has determinant 8 and inverts to scaling(0.5,0.25);
        // translation(3,5) inverts to translation(-3,-5).
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Ignores tx and ty and treats the size as a vector, so rotations and flips can give negative
    // extents: scaling(-1,1) turns width 4 into -4.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect applyToRect(const Rect& r) const {
        // All four corners are mapped because a rotation can send any of them to an extreme: a
        // quarter turn takes (0,0,2,1) to the box (-1,0,1,2).
        Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                      apply({r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace zt
