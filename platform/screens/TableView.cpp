/*
 * A scrolling list of sections and rows, fed by a data source and a delegate, that shows only the
 * rows in view, in reusable cells. reloadData() marks the model stale. rebuildModel() reads row
 * counts and heights, estimated or measured. recomputeGeometry() turns these into section and row
 * offsets and the content size. layoutSubviews() measures estimated rows that come into view, then
 * gives each visible index path a cell, either one already shown or a new one from the data
 * source. Selection is a set of index paths that row inserts, deletes and moves shift. A
 * horizontal pan on a row with edit actions slides its cell to reveal action buttons, and the
 * swiped row is followed by item identity across reloads.
 */
#include "screens/TableView.h"

#include "screens/VisibleCells.h"
#include "views/Button.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zt {

// Bounces vertically even when the content is shorter than the view.
TableView::TableView() { setAlwaysBounceVertical(true); }
TableView::TableView(const Rect& frame) : ScrollView(frame) { setAlwaysBounceVertical(true); }

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}
void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object also becomes the scroll delegate. It is locked and wrapped again, so a
    // delegate already gone at this call leaves no scroll delegate.
    setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    reloadData();
}
void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    reloadData();
}
void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    reloadData();
}
void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeader_) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(view);
    if (tableHeader_) addSubview(tableHeader_);
    // A header or footer moves every section's offsets. Only the geometry is redone at the next
    // layout; the data source is not asked again.
    geometryDirty_ = true;
    setNeedsLayout();
}
void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooter_) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(view);
    if (tableFooter_) addSubview(tableFooter_);
    geometryDirty_ = true;
    setNeedsLayout();
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
    cells_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    return cells_.dequeue(identifier, identifier);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    // Returns a cell in a neutral state: out of the table, closed, unselected, and without any of
    // this table's action buttons.
    cell->removeFromSuperview();
    for (auto& b : actionButtons_)
        if (b->superview() == cell.get()) b->removeFromSuperview();  // placed again where the row shows next
    cell->setSwipeOffset(0);
    if (cell->isSelected()) cell->setSelected(false);
    // Cells with an empty reuse identifier are dropped instead of pooled.
    if (!cell->reuseIdentifier().empty()) cells_.put(cell->reuseIdentifier(), cell);
}

void TableView::recycleAll() {
    for (auto& [path, cell] : visible_) enqueue(cell);
    visible_.clear();
    for (auto& [s, v] : headerViews_) v->removeFromSuperview();
    for (auto& [s, v] : footerViews_) v->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
}

std::size_t TableView::liveCellCount() const {
    // Counts both the cells in view and the idle pooled cells.
    return visible_.size() + cells_.size();
}

double TableView::heightForCell(const std::string& identifier, const TemplateCellHeights::Configure& configure) {
    // Measures a template cell from the registered factory at the table's current width.
    return templateHeights_.measure(identifier, bounds().width(), cells_.factory(identifier), configure);
}

double TableView::heightForCell(const std::string& identifier, IndexPath cacheKey,
                                const TemplateCellHeights::Configure& configure) {
    return templateHeights_.measure(identifier, cacheKey, bounds().width(), cells_.factory(identifier),
                                    configure);
}

void TableView::reloadData() {
    // Cached template heights are cleared because the reloaded data may change them.
    templateHeights_.clear();
    // A swiped row whose item is named stays open (or in the swipe) wherever its item is after the
    // reload; an unnamed one closes.
    if (swipeRow_ && (revealed_ || swiping_) && !swipeItem_.empty()) swipedRowMoved_ = true;
    else closeRevealedRow();
    recycleAll();
    // The model is rebuilt lazily by the next call that needs sections or rows, usually the layout
    // requested next.
    loaded_ = false;
    setNeedsLayout();
}

int TableView::numberOfSections() {
    if (!loaded_) rebuildModel();
    // Rebuilds the model first if a reload left it stale, so counts are never read from old data.
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRows(int section) {
    // A section out of range has 0 rows.
    return section >= 0 && section < numberOfSections() ? static_cast<int>(sections_[section].heights.size()) : 0;
}

double TableView::heightFor(IndexPath path, bool measure) { return heightFor(path, measure, delegate_.lock().get()); }

double TableView::heightFor(IndexPath path, bool measure, TableViewDelegate* delegate) {
    // With an estimate and a delegate, an unmeasured row takes the estimate without asking the
    // delegate. Otherwise the delegate's height is used, or rowHeight_ when the delegate gives
    // none.
    if (!measure && estimatedRowHeight_ > 0 && delegate) return estimatedRowHeight_;
    if (delegate)
        if (auto h = delegate->heightForRow(*this, path)) return *h;
    return rowHeight_;
}

void TableView::rebuildModel() {
    // The sections' vectors keep their room: a reload of a long list of the same length (a
    // refresh of its values) allocates nothing.
    loaded_ = true;
    geometryDirty_ = true;
    auto ds = dataSource_.lock();
    if (!ds) {
        sections_.clear();
        return;
    }
    auto d = delegate_.lock();
    // Negative counts from the data source are treated as 0.
    int n = std::max(0, ds->numberOfSections(*this));
    sections_.resize(n);
    for (int s = 0; s < n; ++s) {
        Section& sec = sections_[s];
        int rows = std::max(0, ds->numberOfRows(*this, s));
        sec.top = 0;
        sec.header = sectionHeaderHeight_;
        sec.footer = sectionFooterHeight_;
        if (d) {
            if (auto h = d->heightForHeader(*this, s)) sec.header = *h;
            if (auto h = d->heightForFooter(*this, s)) sec.footer = *h;
        }
        bool estimate = estimatedRowHeight_ > 0 && d;
        sec.heights.resize(rows);
        // Rows start as measured only when no estimate is in use. With estimatedRowHeight 44 and a
        // delegate, every row is 44 until layoutSubviews measures it in view.
        sec.measured.assign(rows, !estimate);
        for (int r = 0; r < rows; ++r) sec.heights[r] = heightFor({s, r}, !estimate, d.get());
    }
    // Runs after all rows exist, so the swiped item can be looked up by identity among them.
    followSwipedItem();
}

std::string TableView::identityOf(IndexPath p) {
    auto ds = dataSource_.lock();
    // An empty identity is returned for a missing source or an out-of-range path, which is why a
    // swipe with an empty item is not followed across reloads.
    if (!ds || p.section < 0 || p.row < 0 || p.section >= numberOfSections() || p.row >= numberOfRows(p.section)) return {};
    return ds->identityForRow(*this, p);
}

std::optional<IndexPath> TableView::rowShowing(const std::string& item) {
    // A linear scan that asks the data source for each row's identity until it finds a match.
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRows(s); ++r)
            if (identityOf({s, r}) == item) return IndexPath{s, r};
    return {};
}

void TableView::followSwipedItem() {
    if (!swipedRowMoved_) return;
    swipedRowMoved_ = false;
    auto row = rowShowing(swipeItem_);
    // The swiped item no longer shows anywhere, so the swipe is closed and forgotten.
    if (!row) {
        closeRevealedRow();
        swiping_ = false;
        swipeRow_.reset();
        return;
    }
    swipeRow_ = row;
    // revealed_ follows the item only when the row was open, not while it was still being dragged.
    if (revealed_) revealed_ = row;
}

void TableView::recomputeGeometry() {
    geometryDirty_ = false;
    // Section tops are absolute content offsets, and row tops are relative to their section, after
    // its header. With a 100-point table header, a 20-point section header, rows of 44 and 44 and
    // a 10-point footer, the section top is 100, the row tops are 20 and 64, and the next section
    // starts at 218.
    double y = tableHeader_ ? tableHeader_->frame().height() : 0;
    if (tableHeader_) tableHeader_->setFrame({0, 0, bounds().width(), tableHeader_->frame().height()});
    for (auto& sec : sections_) {
        sec.top = y;
        double ry = sec.header;
        sec.tops.resize(sec.heights.size());
        for (std::size_t r = 0; r < sec.heights.size(); ++r) {
            sec.tops[r] = ry;
            ry += sec.heights[r];
        }
        y += ry + sec.footer;
    }
    if (tableFooter_) {
        tableFooter_->setFrame({0, y, bounds().width(), tableFooter_->frame().height()});
        y += tableFooter_->frame().height();
    }
    setContentSize({bounds().width(), y});
}

Rect TableView::rectForRow(IndexPath p) {
    // Forces layout first, so the model, the geometry and measured heights are current.
    layoutIfNeeded();
    if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 || p.row >= numberOfRows(p.section)) return {};
    const Section& sec = sections_[p.section];
    return {0, sec.top + sec.tops[p.row], bounds().width(), sec.heights[p.row]};
}

std::optional<IndexPath> TableView::indexPathForRow(Point p) {
    if (!loaded_) rebuildModel();
    if (geometryDirty_) recomputeGeometry();
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[s];
        double y = p.y - sec.top;
        // upper_bound finds the first row starting below y, and the row before it is the only
        // candidate. With tops 20 and 64, y 70 picks row 1. y 10 is in the header and moves to the
        // next section. The check below rejects a y in the footer.
        auto it = std::upper_bound(sec.tops.begin(), sec.tops.end(), y);
        if (it == sec.tops.begin()) continue;
        int r = static_cast<int>(it - sec.tops.begin()) - 1;
        if (y < sec.tops[r] + sec.heights[r]) return IndexPath{s, r};
    }
    return {};
}

void TableView::layoutSubviews() {
    if (!loaded_) rebuildModel();
    if (geometryDirty_) recomputeGeometry();
    // Read afresh after every change of the geometry: content that shrinks moves the offset.
    double top = 0, bottom = 0;
    auto rowsInView = [&] {
        top = contentOffset().y;
        bottom = top + bounds().height();
        std::vector<IndexPath> out;
        for (int s = 0; s < numberOfSections(); ++s) {
            const Section& sec = sections_[s];
            double first = top - sec.top;
            auto it = std::upper_bound(sec.tops.begin(), sec.tops.end(), first);
            // Starts at the row containing the top edge, or at the first row when the top is in
            // the header or above.
            int r = it == sec.tops.begin() ? 0 : static_cast<int>(it - sec.tops.begin()) - 1;
            // Stops at the first row that starts at or past the bottom edge.
            for (; r < static_cast<int>(sec.tops.size()) && sec.top + sec.tops[r] < bottom; ++r)
                if (sec.top + sec.tops[r] + sec.heights[r] > top) out.push_back({s, r});
        }
        return out;
    };
    // Rows counted with the estimate get their real height once they come into view. Rows that
    // shrink bring further rows into view, which are measured in turn until the view is settled.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto p : rowsInView()) {
            Section& sec = sections_[p.section];
            if (sec.measured[p.row]) continue;
            sec.measured[p.row] = true;
            double h = heightFor(p, true);
            // Each row is measured once, since measured stays true, so the loop ends once a pass
            // measures nothing new.
            if (h != sec.heights[p.row]) {
                sec.heights[p.row] = h;
                changed = true;
            }
        }
        if (changed) recomputeGeometry();
    }

    std::vector<IndexPath> wanted = rowsInView();
    auto next = keepVisibleCells(visible_, wanted, [this](const std::shared_ptr<TableViewCell>& cell) { enqueue(cell); });
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    for (auto& p : wanted) {
        auto& slot = next[p];
        // An empty slot means the row had no cell, and the data source is asked for one.
        bool fresh = !slot;
        if (fresh) {
            if (!ds) continue;
            slot = ds->cellForRow(*this, p);
            // Without a source or a cell, the slot stays empty and is erased below, so visible_
            // holds only real cells.
            if (!slot) continue;
            // Inserted at index 0, so cells lie beneath header, footer and table header views.
            insertSubview(slot, 0);
        }
        const Section& sec = sections_[p.section];
        slot->setFrame({0, sec.top + sec.tops[p.row], bounds().width(), sec.heights[p.row]});
        configureSeparator(*slot);
        // The cell's selection changes only when it differs from the table's set.
        if (slot->isSelected() != (selected_.count(p) > 0)) slot->setSelected(selected_.count(p) > 0);
        slot->layoutIfNeeded();
        // willDisplayCell is called only for cells placed in this pass, not for cells kept from
        // the last layout.
        if (fresh && d) d->willDisplayCell(*this, *slot, p);
    }
    for (auto it = next.begin(); it != next.end();)
        it = it->second ? std::next(it) : next.erase(it);
    visible_ = std::move(next);
    // The swiped row's buttons go with its item into whichever cell shows it now.
    if (swipeRow_ && (revealed_ || swiping_) && !swipeActions_.empty()) {
        auto it = visible_.find(*swipeRow_);
        TableViewCell* cell = it == visible_.end() ? nullptr : it->second.get();
        // The buttons move only when they are not already in the cell showing the swiped row, as
        // after a reload recycled the old cell.
        if (cell && (actionButtons_.empty() || actionButtons_.front()->superview() != cell)) {
            placeActionButtons(*cell);
            // An open row is set fully open: two actions give an offset of twice kRowActionWidth.
            if (revealed_) cell->setSwipeOffset(kRowActionWidth * static_cast<double>(swipeActions_.size()));
        }
    }

    // Section header and footer views of the sections in view.
    auto place = [&](std::map<int, std::shared_ptr<View>>& views, bool header) {
        for (int s = 0; s < numberOfSections(); ++s) {
            const Section& sec = sections_[s];
            double h = header ? sec.header : sec.footer;
            // The footer starts after the header and all rows. tops.back() + heights.back() is the
            // end of the last row measured from the section top and already includes the header,
            // hence the subtraction.
            double y = header ? sec.top : sec.top + sec.header + (sec.tops.empty() ? 0 : sec.tops.back() + sec.heights.back() - sec.header);
            // Zero-height headers and footers are never shown, and views that leave the view are
            // removed.
            bool inView = h > 0 && y < bottom && y + h > top;
            auto it = views.find(s);
            if (!inView) {
                if (it != views.end()) {
                    it->second->removeFromSuperview();
                    views.erase(it);
                }
                continue;
            }
            if (it == views.end()) {
                // When no delegate is set, or it gives no view, the section shows none, and this
                // is asked again on later layouts.
                auto v = d ? (header ? d->viewForHeader(*this, s) : d->viewForFooter(*this, s)) : nullptr;
                if (!v) continue;
                addSubview(v);
                it = views.emplace(s, v).first;
            }
            it->second->setFrame({0, y, bounds().width(), h});
        }
    };
    place(headerViews_, true);
    place(footerViews_, false);
}

void TableView::configureSeparator(TableViewCell& cell) {
    cell.setSeparator(separatorStyle_ == SeparatorStyle::SingleLine, separatorColor_, separatorInset_);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath path) {
    layoutIfNeeded();
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

void TableView::scrollToRow(IndexPath path, ScrollPosition position, bool animated) {
    Rect r = rectForRow(path);
    if (r.isEmpty()) return;
    double h = bounds().height(), y = contentOffset().y;
    switch (position) {
        case ScrollPosition::Top: y = r.y(); break;
        case ScrollPosition::Middle: y = r.midY() - h / 2; break;
        case ScrollPosition::Bottom: y = r.maxY() - h; break;
        case ScrollPosition::None:
            if (r.y() < y) y = r.y();
            else if (r.maxY() > y + h) y = r.maxY() - h;
            break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // The target is clamped to the scroll range, so a row near either end cannot be brought to the
    // middle or bottom.
    setContentOffset({contentOffset().x, std::clamp(y, lo.y, hi.y)}, animated);
}

// ---- changes

void TableView::insertRows(const std::vector<IndexPath>& paths) {
    auto sorted = paths;
    // In ascending order, each insert also shifts selections moved by earlier ones. With row 3
    // selected, inserting rows 1 and 2 moves it to 4 and then to 5.
    std::sort(sorted.begin(), sorted.end());
    for (auto p : sorted) {
        std::set<IndexPath> moved;
        for (auto s : selected_) moved.insert(s.section == p.section && s.row >= p.row ? IndexPath{s.section, s.row + 1} : s);
        selected_ = moved;
    }
    reloadData();
}

void TableView::deleteRows(const std::vector<IndexPath>& paths) {
    auto sorted = paths;
    // In descending order, each delete leaves the lower paths still to be handled unchanged. With
    // row 5 selected, deleting rows 3 and 1 moves it to 4 and then to 3. A selected row that is
    // deleted leaves the set.
    std::sort(sorted.rbegin(), sorted.rend());
    for (auto p : sorted) {
        std::set<IndexPath> moved;
        for (auto s : selected_) {
            if (s == p) continue;
            moved.insert(s.section == p.section && s.row > p.row ? IndexPath{s.section, s.row - 1} : s);
        }
        selected_ = moved;
    }
    reloadData();
}

void TableView::moveRow(IndexPath from, IndexPath to) {
    bool wasSelected = selected_.erase(from) > 0;
    std::set<IndexPath> moved;
    for (auto s : selected_) {
        // The rows after the old place move up, then the rows at or after the new place move down,
        // and the moved row keeps its selection at its destination.
        if (s.section == from.section && s.row > from.row) --s.row;
        if (s.section == to.section && s.row >= to.row) ++s.row;
        moved.insert(s);
    }
    if (wasSelected) moved.insert(to);
    selected_ = moved;
    reloadData();
}

// ---- selection

void TableView::selectRow(IndexPath path, bool, ScrollPosition position) {
    // In single selection, every other selected row is cleared, including the look of its visible
    // cell.
    if (!allowsMultiple_) {
        for (auto p : selected_)
            if (auto c = visible_.count(p) ? visible_[p] : nullptr) c->setSelected(false);
        selected_.clear();
    }
    selected_.insert(path);
    if (auto c = visible_.count(path) ? visible_[path] : nullptr) c->setSelected(true);
    if (position != ScrollPosition::None) scrollToRow(path, position, false);
}

void TableView::deselectRow(IndexPath path, bool) {
    selected_.erase(path);
    if (auto c = visible_.count(path) ? visible_[path] : nullptr) c->setSelected(false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return {};
    // The smallest index path in set order when several rows are selected.
    return *selected_.begin();
}

void TableView::tapRow(IndexPath path) {
    auto d = delegate_.lock();
    // With multiple selection, tapping a selected row turns it off.
    if (allowsMultiple_ && selected_.count(path)) {
        deselectRow(path, false);
        if (d) d->didDeselectRow(*this, path);
        return;
    }
    if (!allowsMultiple_) {
        // Iterates over a copy because deselectRow erases from the set.
        for (auto p : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (p == path) continue;
            deselectRow(p, false);
            if (d) d->didDeselectRow(*this, p);
        }
    }
    selectRow(path, false);
    if (d) d->didSelectRow(*this, path);
}

void TableView::touchesBegan(const TouchSet& touches) {
    press_.reset();
    if (touches.empty()) return;
    // Records the touch and the item under it, so the lift can be checked against both.
    if (auto p = indexPathForRow(touches.front()->locationInView(this))) press_ = Press{touches.front().get(), identityOf(*p)};
}

void TableView::touchesCancelled(const TouchSet&) { press_.reset(); }

void TableView::touchesEnded(const TouchSet& touches) {
    const auto press = std::exchange(press_, std::nullopt);
    // While a row is open, any lift only closes it and selects nothing.
    if (revealed_) {
        closeRevealedRow();
        return;
    }
    // A lift whose touch-down no row saw (a button in a row took it) selects nothing.
    if (!allowsSelection_ || touches.empty() || !press || press->touch != touches.front().get()) return;
    auto p = indexPathForRow(touches.front()->locationInView(this));
    if (!p) return;
    // A reload while the finger was down may have put another item under it.
    if (!press->item.empty() && identityOf(*p) != press->item) return;
    tapRow(*p);
}

// ---- separators

void TableView::setSeparatorStyle(SeparatorStyle style) {
    separatorStyle_ = style;
    // Restyles only the cells in view; other cells are styled when layout places them.
    for (auto& [p, c] : visible_) configureSeparator(*c);
}
void TableView::setSeparatorColor(const Color& color) {
    separatorColor_ = color;
    for (auto& [p, c] : visible_) configureSeparator(*c);
}
void TableView::setSeparatorInset(const EdgeInsets& insets) {
    separatorInset_ = insets;
    for (auto& [p, c] : visible_) configureSeparator(*c);
}

// ---- swiping rows

unsigned TableView::panAxes() {
    unsigned axes = ScrollView::panAxes();
    // While a row is open, horizontal panning is allowed so the row can be dragged shut.
    if (revealed_) return axes | PanAxis::Horizontal;
    auto d = delegate_.lock();
    auto p = indexPathForRow(panGestureRecognizer().locationInView(this));
    if (d && p && !d->editActionsForRow(*this, *p).empty()) axes |= PanAxis::Horizontal;
    return axes;
}

bool TableView::panShouldBegin(Point t) {
    swiping_ = false;
    // A mostly horizontal motion starts a swipe on the open row. Otherwise it starts one only when
    // the motion is leftward, on a row with actions, and then captures those actions and the row's
    // item identity.
    if (std::abs(t.x) > std::abs(t.y)) {
        if (revealed_) {
            swiping_ = true;
            swipeRow_ = revealed_;
            return true;
        }
        auto d = delegate_.lock();
        auto p = indexPathForRow(panGestureRecognizer().locationInView(this));
        if (t.x < 0 && d && p) {
            auto actions = d->editActionsForRow(*this, *p);
            if (!actions.empty()) {
                swiping_ = true;
                swipeRow_ = p;
                swipeItem_ = identityOf(*p);
                swipeActions_ = std::move(actions);
                return true;
            }
        }
    }
    // Any other motion falls back to ordinary scrolling.
    return ScrollView::panShouldBegin(t);
}

void TableView::placeActionButtons(TableViewCell& cell) {
    for (auto& b : actionButtons_) b->removeFromSuperview();
    actionButtons_.clear();
    // Buttons retired at the previous close are released here.
    retiredButtons_.clear();
    Rect b = cell.bounds();
    double x = b.width();
    // Laid out leftward from the right edge, so the last action is rightmost. With width 320, the
    // last action starts at 320 - kRowActionWidth and the first one further left.
    for (auto it = swipeActions_.rbegin(); it != swipeActions_.rend(); ++it) {
        auto button = makeView<Button>();
        x -= kRowActionWidth;
        button->setFrame({x, 0, kRowActionWidth, b.height()});
        button->setBackgroundColor(it->color);
        button->setTitle(it->title);
        button->setTitleColor(Color::white());
        if (it->titleFont) button->setTitleFont(*it->titleFont);
        if (it->image) button->setImage(it->image);
        auto handler = it->handler;
        // For the row as it is at the tap: a reload may have moved the item since the reveal.
        button->onTap([this, handler] {
            // The path is read before closeRevealedRow resets revealed_.
            const auto path = revealed_;
            closeRevealedRow();
            if (handler && path) handler(*path);
        });
        // Inserted behind the cell's content, which slides aside by the swipe offset to show them.
        cell.insertSubview(button, 0);
        actionButtons_.push_back(button);
    }
}

void TableView::handlePan(PanGestureRecognizer& pan) {
    if (!swiping_) {
        // A new scroll closes any open row.
        if (pan.state() == GestureRecognizer::State::Began) closeRevealedRow();
        ScrollView::handlePan(pan);
        return;
    }
    auto cell = swipeRow_ ? cellForRow(*swipeRow_) : nullptr;
    // A swiped row that has scrolled out of view ignores the pan.
    if (!cell) return;
    double total = kRowActionWidth * swipeActions_.size();
    double t = pan.translationInView(this).x;
    switch (pan.state()) {
        case GestureRecognizer::State::Began:
            swipeStart_ = cell->swipeOffset();
            if (!revealed_) placeActionButtons(*cell);
            [[fallthrough]];
        case GestureRecognizer::State::Changed:
            // Dragging left opens the row: from 0, a translation of -50 gives an offset of 50,
            // held between 0 and the width of all actions.
            cell->setSwipeOffset(std::clamp(swipeStart_ - t, 0.0, total));
            break;
        case GestureRecognizer::State::Ended:
        case GestureRecognizer::State::Cancelled:
            swiping_ = false;
            // Past half the actions' width the row stays fully open. Otherwise revealed_ is set
            // first so closeRevealedRow has a row to snap shut.
            if (cell->swipeOffset() > total / 2) {
                cell->setSwipeOffset(total);
                revealed_ = swipeRow_;
            } else {
                revealed_ = swipeRow_;
                closeRevealedRow();
            }
            break;
        default:
            break;
    }
}

void TableView::closeRevealedRow() {
    if (!revealed_) return;
    // Only a cell in view is reset here; enqueue resets cells that left the view.
    if (auto it = visible_.find(*revealed_); it != visible_.end()) it->second->setSwipeOffset(0);
    // A button may be closing the row from its own action: keep it alive until the next reveal.
    for (auto& b : actionButtons_) b->removeFromSuperview();
    retiredButtons_ = std::move(actionButtons_);
    actionButtons_.clear();
    revealed_.reset();
}

}  // namespace zt
