// A full screen of 60 labels with Chinese text and 300 line segments at scale 2, drawn through the
// view tree and, in the same run, with raw Cairo and Pango calls. BM_TreeOverRaw reports the ratio
// (goal: under 1.3).

#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "views/Label.h"
#include "views/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zt;

namespace {
constexpr int kLabels = 60;
constexpr int kSegments = 300;
const char* kNames[] = {"浦发银行", "平安银行", "贵州茅台", "中国平安", "招商银行", "万科Ａ"};

std::string labelText(int i) {
    return std::string(kNames[i % 6]) + " " + std::to_string(10 + i) + ".25 +" + std::to_string(i % 9) + ".12%";
}
Rect labelFrame(int i) { return {4 + (i % 3) * 105.0, 4 + (i / 3) * 28.0, 102, 24}; }
std::pair<Point, Point> segment(int i) {
    double x = (i * 37) % 320, y = (i * 53) % 568;
    return {{x, y}, {x + 40 - (i % 80), y + 20 - (i % 40)}};
}
const Color kLineColor = Color::rgb255(218, 218, 218);
const Color kTextColor = Color::rgb255(53, 53, 53);

class SegmentsView : public View {
public:
    void draw(GraphicsContext& ctx, const Rect&) override {
        ctx.setStrokeColor(kLineColor);
        ctx.setLineWidth(0.5);
        for (int i = 0; i < kSegments; ++i) {
            auto [a, b] = segment(i);
            ctx.strokeLine(a, b);
        }
    }
};

std::shared_ptr<Window> makeTree() {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    root->setBackgroundColor(Color::white());
    window->setRootView(root);
    auto lines = makeView<SegmentsView>();
    lines->setFrame(root->bounds());
    root->addSubview(lines);
    for (int i = 0; i < kLabels; ++i) {
        auto label = makeView<Label>(labelFrame(i));
        label->setText(labelText(i));
        label->setFont(Font::system(12));
        label->setTextColor(kTextColor);
        root->addSubview(label);
    }
    return window;
}

void drawTree(Window& window) {
    window.requestDisplay();
    benchmark::DoNotOptimize(window.render().surface());
}

// The same picture with Cairo and Pango directly: a layout per label per frame.
void drawRaw(Bitmap& bitmap, PangoFontDescription* font) {
    cairo_t* cr = cairo_create(bitmap.surface());
    cairo_scale(cr, 2, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, kLineColor.r, kLineColor.g, kLineColor.b);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < kSegments; ++i) {
        auto [a, b] = segment(i);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, kTextColor.r, kTextColor.g, kTextColor.b);
    for (int i = 0; i < kLabels; ++i) {
        Rect f = labelFrame(i);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        std::string text = labelText(i);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_set_width(layout, static_cast<int>(f.width() * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        int w, h;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_save(cr);
        cairo_rectangle(cr, f.x(), f.y(), f.width(), f.height());
        cairo_clip(cr);
        cairo_move_to(cr, f.x(), f.y() + (f.height() - h) / 2);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
        g_object_unref(layout);
    }
    cairo_destroy(cr);
    cairo_surface_flush(bitmap.surface());
}

struct Raw {
    Bitmap bitmap{640, 1136, 2};
    PangoFontDescription* font = Font::system(12).makeDescription();
    ~Raw() { pango_font_description_free(font); }
};

void BM_ViewTree(benchmark::State& state) {
    auto window = makeTree();
    drawTree(*window);
    for (auto _ : state) drawTree(*window);
}
BENCHMARK(BM_ViewTree)->Unit(benchmark::kMicrosecond);

void BM_RawCairoPango(benchmark::State& state) {
    Raw raw;
    drawRaw(raw.bitmap, raw.font);
    for (auto _ : state) drawRaw(raw.bitmap, raw.font);
}
BENCHMARK(BM_RawCairoPango)->Unit(benchmark::kMicrosecond);

// Both, interleaved, so that they share the machine's state; "ratio" is tree time over raw time.
void BM_TreeOverRaw(benchmark::State& state) {
    auto window = makeTree();
    Raw raw;
    drawTree(*window);
    drawRaw(raw.bitmap, raw.font);
    using clock = std::chrono::steady_clock;
    clock::duration tree{}, direct{};
    for (auto _ : state) {
        auto t0 = clock::now();
        drawTree(*window);
        auto t1 = clock::now();
        drawRaw(raw.bitmap, raw.font);
        auto t2 = clock::now();
        tree += t1 - t0;
        direct += t2 - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(tree) / std::chrono::duration<double>(direct);
}
BENCHMARK(BM_TreeOverRaw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
