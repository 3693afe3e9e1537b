// The community's hot paths against references measured in the same run:
// - a list page applied (decoded, cached, the table's rows rebuilt) with 2,000 rows held and 5,000
//   beans cached, against libprotobuf decoding the same page plus rebuilding a hash map of the rows;
// - a 9,999-row relation reply decoded and recorded, against libprotobuf decoding it;
// - the detail header's return line (mode 0) with two lines of 2,500 points on a 1242×2208 screen,
//   against raw Cairo stroking the same segments.
//
// Prints at the end:
//   list page applied / libprotobuf decode and map rebuild = R (goal: at most 2)
//   relation reply / libprotobuf decode = R (goal: at most 2)
//   return line drawing / raw Cairo = R (goal: at most 1.3)
//   return line drawing (ms per frame of 16.7) = R (goal: at most 1)

#include "CorvessaListReply.pb.h"
#include "community/BuyCombineDataManager.h"
#include "community/BuyCombineDetailHeaderView.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "community/CorvessaViewModel.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "support/SameRunComparison.h"
#include "views/DeviceProfile.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace zt {
namespace {

// Every generated reply numbers its rows by group id upward from here.
constexpr std::uint32_t kFirstId = 22000000;

// Builds and serializes one reply. Full rows carry the same ten field values. Short rows carry one
// value: "3" for every third row and "1" otherwise.
std::string replyBytes(std::uint32_t firstId, int rows, bool fullRows) {
    zt_pb::CorvessaList_Reply reply;
    reply.set_classtype(0);
    for (int i = 0; i < rows; ++i) {
        auto* group = reply.add_grouplist();
        group->set_groupid(firstId + static_cast<std::uint32_t>(i));
        group->set_state(0);
        if (fullRows) {
            for (const char* value : {"稳健先锋", "123", "-45", "1234", "2016-01-04 10:00:00", "321", "67", "80001|股海老兵", "12", "0"})
                group->add_repfieldvalue(value);
        } else {
            group->add_repfieldvalue(std::string(i % 3 == 0 ? "3" : "1"));  // GCC 12 warns of a false overlap on the const char* form
        }
    }
    reply.set_repbegin(0);
    reply.set_totalsize(100000);
    reply.set_sortfield(5);
    reply.set_sortorder(true);
    reply.set_iconurlpre("http://127.0.0.1/icons/%d.png");
    return reply.SerializeAsString();
}

struct ListState {
    CorvessaViewModelPtr viewModel;
    std::string page;
    CorvessaList_Reply held;  // 2,000 rows
};

// 5,000 beans cached, 2,000 rows held (100 pages of 20), the next page ready.
ListState& listState() {
    // Built once, on first use. The cache is reset, then filled with beans for ids kFirstId to
    // kFirstId + 4999.
    static ListState state = [] {
        auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
        cache.reset();
        auto seed = CorvessaList_Reply::parseFromData(replyBytes(kFirstId, 5000, true));
        for (const auto& row : seed.groupList())
            cache.addCombineBean(CombineBean::fromReplyRow(row.groupId(), row.repFieldValue(), seed.iconUrlPre()));
        // The page holds ids kFirstId + 2000 to + 2019, which follow directly after the 2,000 held
        // rows and are already cached.
        ListState s{CorvessaViewModel::create(), replyBytes(kFirstId + 2000, 20, true),
                    CorvessaList_Reply::parseFromData(replyBytes(kFirstId, 2000, true))};
        return s;
    }();
    return state;
}

void BM_ListPageOurs(benchmark::State& state) {
    auto& list = listState();
    for (auto _ : state) {
        // Untimed reset: without load-more, applying the held reply restores 2,000 rows. Load-more
        // is then switched on so the timed apply appends the page.
        state.PauseTiming();
        list.viewModel->setIsLoadMore(false);  // back to 2,000 rows held each time
        list.viewModel->setRemainNum(0);
        list.viewModel->applyListReply(list.held);
        list.viewModel->setIsLoadMore(true);
        state.ResumeTiming();
        // Parsing the page is inside the timed part, as the reference's decode is.
        list.viewModel->applyListReply(CorvessaList_Reply::parseFromData(list.page));
        benchmark::DoNotOptimize(list.viewModel->corvessaArrayDataSource()->items().size());
    }
}

void BM_ListPageReference(benchmark::State& state) {
    auto& list = listState();
    std::vector<std::uint32_t> held;
    for (std::uint32_t i = 0; i < 2000; ++i) held.push_back(kFirstId + i);
    for (auto _ : state) {
        zt_pb::CorvessaList_Reply reply;
        reply.ParseFromString(list.page);
        std::unordered_map<std::uint32_t, std::size_t> rows;
        // Reserving 2,020 slots up front avoids rehashing during the rebuild.
        rows.reserve(held.size() + 20);
        for (std::size_t i = 0; i < held.size(); ++i) rows.emplace(held[i], i);
        // Each page id gets the next index. emplace ignores ids already present; here all 20 are
        // new, giving 2,020 entries.
        for (const auto& group : reply.grouplist()) rows.emplace(group.groupid(), rows.size());
        benchmark::DoNotOptimize(rows.size());
    }
}

const std::string& relationBytes() {
    // 9,999 short rows, built once and shared by both relation benchmarks.
    static const std::string bytes = replyBytes(kFirstId, 9999, false);
    return bytes;
}

void BM_RelationOurs(benchmark::State& state) {
    auto viewModel = CorvessaViewModel::create();
    // Decode sits inside the loop, so both relation benchmarks time parsing.
    for (auto _ : state) benchmark::DoNotOptimize(viewModel->applyMineTypeReply(CorvessaList_Reply::parseFromData(relationBytes())));
}

void BM_RelationReference(benchmark::State& state) {
    for (auto _ : state) {
        zt_pb::CorvessaList_Reply reply;
        benchmark::DoNotOptimize(reply.ParseFromString(relationBytes()));
    }
}

struct LineScene {
    std::shared_ptr<CorvessaCombineDetailViewModel> viewModel;
    std::shared_ptr<BuyCombineDetailHeaderView> header;
    std::unique_ptr<Bitmap> bitmap;
};

LineScene& lineScene() {
    // The large profile is set before the header is built.
    static LineScene scene = [] {
        DeviceProfile::setCurrent(DeviceProfile::large());
        LineScene s;
        s.viewModel = CorvessaCombineDetailViewModel::initWithCombineBean(std::make_shared<CombineBean>());
        std::vector<GroupTrend_ReplyTrendData> points;
        std::uint32_t seed = 11;
        std::int32_t group = 0, index = 0;
        // Two running sums from a fixed seed: group steps fall within ±100 and index steps within
        // ±75.
        for (int i = 0; i < 2500; ++i) {
            seed = seed * 1103515245u + 12345u;
            group += static_cast<std::int32_t>((seed >> 16) % 201) - 100;
            index += static_cast<std::int32_t>((seed >> 8) % 151) - 75;
            points.push_back(GroupTrend_ReplyTrendData::builder()
                                 .setDate(20100101 + static_cast<std::uint32_t>(i))
                                 .setHs300Investment(index)
                                 .setGroupInvestment(group)
                                 .build());
        }
        // The data must be in the view model before initWithData hands it to the header.
        s.viewModel->klineData().setKLinesArray(points);
        s.header = std::make_shared<BuyCombineDetailHeaderView>(Rect{{0, 0}, {414, 220}});
        s.header->setHeaderType(0);
        s.header->initWithData(s.viewModel);
        // Prepared before timing, so the point and color arrays exist for both drawing benchmarks.
        s.header->prepareDrawing();
        // Three pixels per point: 1242 by 660.
        s.bitmap = std::make_unique<Bitmap>(414 * 3, 220 * 3, 3);
        return s;
    }();
    return scene;
}

void BM_ReturnLineOurs(benchmark::State& state) {
    auto& scene = lineScene();
    for (auto _ : state) {
        scene.bitmap->clear(Color::white());
        GraphicsContext ctx(*scene.bitmap);
        scene.header->render(ctx);
    }
}

void BM_ReturnLineRawCairo(benchmark::State& state) {
    auto& scene = lineScene();
    // The raw reference offsets every point by the header's margins.
    const double L = BuyCombineDetailHeaderView::leftMargin(), T = BuyCombineDetailHeaderView::topMargin();
    for (auto _ : state) {
        scene.bitmap->clear(Color::white());
        cairo_t* cr = cairo_create(scene.bitmap->surface());
        // Matches the bitmap's scale of 3; a line width of 1 thus strokes 3 pixels.
        cairo_scale(cr, 3, 3);
        cairo_set_line_width(cr, 1);
        // One path per line: a move to the first point, lines to the rest, then one stroke in that
        // line's color.
        for (std::size_t line = 0; line < scene.header->pointArray().size(); ++line) {
            const auto& points = scene.header->pointArray()[line];
            const Color& color = scene.header->colorArray()[line];
            cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (i == 0) cairo_move_to(cr, L + points[i].x, T + points[i].y);
                else cairo_line_to(cr, L + points[i].x, T + points[i].y);
            }
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
    }
}

BENCHMARK(BM_ListPageOurs);
BENCHMARK(BM_ListPageReference);
BENCHMARK(BM_RelationOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelationReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnLineOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnLineRawCairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);
    auto ratio = [&](const char* ours, const char* reference) {
        auto a = reporter.best(ours), b = reporter.best(reference);
        // Gives NaN when either benchmark is missing or the reference time is zero, and printf
        // shows nan.
        return a && b && *b > 0 ? *a / *b : NAN;
    };
    std::printf("list page applied / libprotobuf decode and map rebuild = %.2f (goal: at most 2)\n",
                ratio("BM_ListPageOurs", "BM_ListPageReference"));
    std::printf("relation reply / libprotobuf decode = %.2f (goal: at most 2)\n", ratio("BM_RelationOurs", "BM_RelationReference"));
    std::printf("return line drawing / raw Cairo = %.2f (goal: at most 1.3)\n", ratio("BM_ReturnLineOurs", "BM_ReturnLineRawCairo"));
    auto frame = reporter.best("BM_ReturnLineOurs");
    // The best time is multiplied by 1000 for milliseconds, then divided by a 16.7 ms frame.
    std::printf("return line drawing (ms per frame of 16.7) = %.2f (goal: at most 1)\n", frame ? *frame * 1000 / 16.7 : NAN);
    return 0;
}
