/*
 * Checks that a table sizes each row by filling a template cell registered under an identifier and
 * taking its fitting height at the table's current width. Texts answers heightForRow through
 * heightForCell, either measuring afresh or with an index path the table may keep, and counts
 * every fill so a test can tell a new measure from a kept one. WrapCell's layout fixes the
 * expected height: the wrapped label plus its 8-point top offset, as expected recomputes with a
 * throwaway label.
 */
#include "screens/TableView.h"
#include "views/Window.h"

#include <gtest/gtest.h>

using namespace zt;

namespace {

// A row whose text wraps at the cell's width, 8 points below the top.
class WrapCell : public TableViewCell {
public:
    explicit WrapCell(std::string id) : TableViewCell(std::move(id)) {
        label = makeView<Label>();
        label->setNumberOfLines(0);
        label->setFont(Font::system(14));
        contentView().addSubview(label);
    }
    // The label's width follows the cell's bounds, so the same text measures taller in a narrower
    // table; with no bottom margin, the row ends at the label's bottom edge.
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        double w = bounds().width() - 20;
        label->setFrame({10, 8, w, label->sizeThatFits({w, 0}).height});
    }
    std::shared_ptr<Label> label;
};

class Texts : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> texts;
    bool cached = false;
    int fills = 0;
    int numberOfRows(TableView&, int) override { return static_cast<int>(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<WrapCell>(table.dequeueReusableCell("Wrap"));
        cell->label->setText(texts.at(p.row));
        return cell;
    }
    // With cached set, the index-path form lets the table answer again without calling fill, which
    // the fill counts below rely on.
    std::optional<double> heightForRow(TableView& table, IndexPath p) override {
        auto fill = [&](TableViewCell& c) {
            ++fills;
            static_cast<WrapCell&>(c).label->setText(texts.at(p.row));
        };
        return cached ? table.heightForCell("Wrap", p, fill) : table.heightForCell("Wrap", fill);
    }
};

class TemplateCellHeightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = makeView<TableView>(Rect(0, 0, 320, 480));
        table->registerCell("Wrap", [](const std::string& id) { return makeView<WrapCell>(id); });
        window->addSubview(table);
        rows = std::make_shared<Texts>();
        // One short line, a 40-character word then a 400-character one that wraps over many lines,
        // and an empty text.
        rows->texts = {"short", std::string(40, 'x') + " " + std::string(400, 'y'), ""};
    }
    void show() {
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->layoutIfNeeded();
    }
    // Mirrors WrapCell: the label is width − 20 wide, e.g. 300 points in a 320-point table, plus
    // the 8-point top.
    double expected(const std::string& text, double width) {
        Label l;
        l.setNumberOfLines(0);
        l.setFont(Font::system(14));
        l.setText(text);
        return 8 + l.sizeThatFits({width - 20, 0}).height;
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(DeviceProfile::base());
    std::shared_ptr<TableView> table;
    std::shared_ptr<Texts> rows;
};

TEST_F(TemplateCellHeightsTest, RowsTakeTheFittingHeightOfTheirFilledTemplateAtTheTableWidth) {
    show();
    for (int r = 0; r < 3; ++r)
        EXPECT_DOUBLE_EQ(table->rectForRow({0, r}).height(), expected(rows->texts[r], 320)) << r;
    EXPECT_GT(table->rectForRow({0, 1}).height(), 2 * table->rectForRow({0, 0}).height());
    // A narrower table wraps the long text into more lines.
    table->setFrame({0, 0, 200, 480});
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 1}).height(), expected(rows->texts[1], 200));
    EXPECT_GT(table->rectForRow({0, 1}).height(), expected(rows->texts[1], 320));
    // The template is never one of the table's cells.
    for (auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isHidden());
    EXPECT_EQ(table->visibleCells().size(), 3u);
}

TEST_F(TemplateCellHeightsTest, WithoutACacheEveryQuestionFillsTheTemplateAgain) {
    show();
    int fills = 0;
    auto fill = [&](TableViewCell& c) {
        ++fills;
        static_cast<WrapCell&>(c).label->setText(fills == 1 ? "a" : rows->texts[1]);
    };
    // The first fill sets "a", the second the long text: nothing of the first fill carries into
    // the second measure.
    double shortRow = table->heightForCell("Wrap", fill);
    EXPECT_GT(table->heightForCell("Wrap", fill), shortRow);
    EXPECT_EQ(fills, 2);
    rows->fills = 0;
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(rows->fills, 3);
}

TEST_F(TemplateCellHeightsTest, CachedHeightsLastUntilTheNextReloadOrWidthChange) {
    rows->cached = true;
    show();
    EXPECT_EQ(rows->fills, 3);
    // The failing fill shows a kept path is answered from the cache without filling.
    double first = table->heightForCell("Wrap", {0, 0}, [](TableViewCell&) { FAIL() << "measured again"; });
    EXPECT_DOUBLE_EQ(first, expected("short", 320));

    // A reload forgets them: a row whose text changed gets its new height.
    rows->texts[0] = rows->texts[1];
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(rows->fills, 6);
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 0}).height(), expected(rows->texts[1], 320));

    // Removing a row shifts the paths: nothing of the old rows is kept.
    rows->texts.erase(rows->texts.begin());
    table->deleteRows({{0, 0}});
    table->layoutIfNeeded();
    // The texts are now the long one and the empty one; a height kept for the old row 1 would fail
    // here.
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 1}).height(), expected("", 320));

    // Another width measures again even without a reload.
    int fills = rows->fills;
    table->setFrame({0, 0, 200, 480});
    EXPECT_DOUBLE_EQ(table->heightForCell("Wrap", {0, 0}, [&](TableViewCell& c) {
        ++fills;
        static_cast<WrapCell&>(c).label->setText(rows->texts[0]);
    }), expected(rows->texts[0], 200));
    // One fill: the width change alone dropped the kept height for row 0.
    EXPECT_EQ(fills, rows->fills + 1);
}

TEST_F(TemplateCellHeightsTest, AnIdentifierWithoutACellMeasuresZero) {
    EXPECT_EQ(table->heightForCell("Missing", [](TableViewCell&) { FAIL(); }), 0);
}

}  // namespace
