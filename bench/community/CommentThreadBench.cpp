// A 500-reply comment thread: the height pass (every row's template cell configured with its reply
// and measured through the table's height cache) against Pango laying out the same lines as plain
// text at the same width in the same run, and scrolling the thread one screen per frame.
//
// Prints at the end:
//   500-reply thread layout / Pango plain lines (ratio) = R (goal: at most 3)
//   thread scroll frame time / 8.3 ms (ratio) = R (goal: at most 0.25)

#include "community/CorvessaCommentCells.h"
#include "community/EmojiFaces.h"
#include "graphics/TextLayout.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/TableView.h"
#include "support/PangoPlainText.h"
#include "support/SameRunComparison.h"
#include "ui/FontCustom.h"
#include "ui/ViewUtility.h"
#include "views/Window.h"


#include <cstdio>

namespace zt {
namespace {

constexpr int kReplies = 500;
constexpr double kTableWidth = 320, kTableHeight = 568;
constexpr const char* kReplyCell = "CorvessaReplyCell";

std::vector<CombineReplyModelPtr> makeReplies() {
    const char* texts[] = {"说得对[强]", "<img src='http://faces.example/emoji/13.png'>同意", "[爱心][玫瑰]支持一下",
                           "持有待涨[胜利]，仓位还可以再加一点，等回调再说，今天量能不够，明天看看北向资金",
                           "这只票还能拿吗？"};
    const char* names[] = {"路过的散户", "韭菜小白", "稳稳的幸福", "K线研究员", "价值发现者"};
    std::vector<CombineReplyModelPtr> replies;
    for (int i = 0; i < kReplies; ++i) {
        auto reply = std::make_shared<CombineReplyModel>();
        reply->setIdx(1000 + i);
        reply->setSrcUsrid(90001 + i % 5);
        reply->setSrcUsrname(names[i % 5]);
        if (i % 3 != 0) {
            reply->setDstUsrid(90001 + (i + 1) % 5);
            reply->setDstUsrname(names[(i + 1) % 5]);
        }
        reply->setReplyContent(texts[i % 5]);
        replies.push_back(reply);
    }
    return replies;
}

const std::vector<CombineReplyModelPtr>& replies() {
    static const auto all = makeReplies();
    return all;
}

struct Thread : TableViewDataSource, TableViewDelegate {
    int numberOfRows(TableView&, int) override { return kReplies; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
        auto cell = table.dequeueReusableCell(kReplyCell);
        static_cast<CorvessaReplyCell&>(*cell).configureCellForReplyModel(replies()[static_cast<std::size_t>(path.row)]);
        return cell;
    }
    std::optional<double> heightForRow(TableView& table, IndexPath path) override {
        const auto& reply = replies()[static_cast<std::size_t>(path.row)];
        return table.heightForCell(kReplyCell, path, [&reply](TableViewCell& cell) {
            static_cast<CorvessaReplyCell&>(cell).configureCellForReplyModel(reply);
        });
    }
};

struct OnScreen {
    OnScreen() {
        registerAppInterfaceFiles();
        table = makeView<TableView>(Rect(0, 0, kTableWidth, kTableHeight));
        table->registerCell(kReplyCell, [](const std::string&) { return std::dynamic_pointer_cast<TableViewCell>(loadFromNib(kReplyCell)); });
        table->setDataSource(thread);
        table->setTableDelegate(thread);
        window->addSubview(table);
        table->reloadData();
        table->layoutIfNeeded();
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(DeviceProfile::base());
    std::shared_ptr<Thread> thread = std::make_shared<Thread>();
    std::shared_ptr<TableView> table;
};

void BM_ThreadLayout(benchmark::State& state) {
    OnScreen screen;
    double sum = 0;
    for (auto _ : state) {
        screen.table->reloadData();  // clears the cached heights
        for (int row = 0; row < kReplies; ++row) sum += *screen.thread->heightForRow(*screen.table, {0, row});
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ThreadLayout)->Unit(benchmark::kMillisecond);

// The same lines, face tags converted, as plain text in the same font, width, wrapping and spacing.
void BM_PangoPlainLines(benchmark::State& state) {
    OnScreen screen;
    auto cell = std::dynamic_pointer_cast<CorvessaReplyCell>(loadFromNib(kReplyCell));
    cell->configureCellForReplyModel(replies()[0]);
    cell->fittingHeight(kTableWidth);
    const double width = cell->emojiLabel->frame().width();
    std::vector<std::string> lines;
    for (const auto& reply : replies()) {
        CombineReplyModel shown = *reply;
        shown.setReplyContent(convertFaceTags(reply->replyContent(), emojiKeyList()));
        lines.push_back(replyLine(shown));
    }
    bench::PangoPlainText reference(S7Font().makeDescription(), width, PANGO_WRAP_CHAR, 4);
    int sum = 0;
    for (auto _ : state)
        for (const auto& line : lines) sum += reference.height(line);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PangoPlainLines)->Unit(benchmark::kMillisecond);

// One frame: the thread moved on by a screen, laid out and drawn.
void BM_ThreadScrollFrame(benchmark::State& state) {
    OnScreen screen;
    const double end = screen.table->contentSize().height - kTableHeight;
    double y = 0;
    for (auto _ : state) {
        y = y + kTableHeight > end ? 0 : y + kTableHeight;
        screen.table->setContentOffset({0, y});
        screen.window->render();
    }
}
BENCHMARK(BM_ThreadScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);
    auto layout = reporter.best("BM_ThreadLayout"), pango = reporter.best("BM_PangoPlainLines");
    auto frame = reporter.best("BM_ThreadScrollFrame");
    if (layout && pango)
        std::printf("500-reply thread layout / Pango plain lines (ratio) = %.3f (goal: at most 3)\n", *layout / *pango);
    if (frame) std::printf("thread scroll frame time / 8.3 ms (ratio) = %.3f (goal: at most 0.25)\n", *frame / 0.0083);
    return 0;
}
