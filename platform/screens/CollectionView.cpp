/*
 * Shows a sectioned grid whose frames come from the flow layout and whose views come from reuse
 * pools. Item counts are read from the data source once, then cached until reloadData.
 * layoutSubviews prepares the layout again only when it is dirty or the width has changed. It then
 * keeps the cells still in view, returns the rest to their pools, and asks the data source for the
 * cells that come into view; headers and footers follow the same steps. Selection lives in
 * selected_, apart from the cells, and is applied to each cell at layout. A press remembers its
 * touch and the identity of the item under it, so the lift selects only that same item.
 */
#include "screens/CollectionView.h"

#include "screens/VisibleCells.h"

#include <algorithm>
#include <utility>

namespace zt {

CollectionView::CollectionView() { init(); }
CollectionView::CollectionView(const Rect& frame) : ScrollView(frame) { init(); }

void CollectionView::init() { setAlwaysBounceVertical(true); }

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void CollectionView::setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    // The collection delegate also serves as the scroll delegate; if it has already expired, the
    // scroll delegate is left empty.
    setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    reloadData();
}

void CollectionView::invalidateLayout() {
    layoutDirty_ = true;
    setNeedsLayout();
}

// ---- reusable views

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
    cells_.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerSupplementary(SupplementaryKind kind, const std::string& identifier,
                                           SupplementaryFactory factory) {
    supplementaries_.registerFactory({kind, identifier}, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier) {
    return cells_.dequeue(identifier, identifier);
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementary(SupplementaryKind kind,
                                                                                     const std::string& identifier) {
    return supplementaries_.dequeue({kind, identifier}, identifier);
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    // A pooled cell loses its selection and highlight; layoutSubviews reapplies selection from
    // selected_ to whatever path the cell takes next.
    if (cell->isSelected()) cell->setSelected(false);
    if (cell->isHighlighted()) cell->setHighlighted(false);
    // A cell with no reuse identifier is not pooled, so it is never handed out again.
    if (!cell->reuseIdentifier().empty()) cells_.put(cell->reuseIdentifier(), cell);
}

void CollectionView::enqueue(SupplementaryKind kind, const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) supplementaries_.put({kind, view->reuseIdentifier()}, view);
}

void CollectionView::recycleAll() {
    // Emptying the visible maps makes the next layout ask the data source for every view afresh.
    for (auto& [p, cell] : visible_) enqueue(cell);
    visible_.clear();
    for (auto& [key, view] : visibleSupplementaries_) enqueue(key.first, view);
    visibleSupplementaries_.clear();
}

std::size_t CollectionView::liveViewCount() const {
    return visible_.size() + visibleSupplementaries_.size() + cells_.size() + supplementaries_.size();
}

// ---- data

void CollectionView::reloadData() {
    recycleAll();
    // Counts are reread lazily, on the next numberOfSections, numberOfItems or layout pass.
    countsLoaded_ = false;
    invalidateLayout();
}

void CollectionView::loadCounts() {
    // Counts are marked loaded even with no data source, which leaves zero sections until the next
    // reloadData.
    if (countsLoaded_) return;
    countsLoaded_ = true;
    counts_.clear();
    auto ds = dataSource_.lock();
    if (!ds) return;
    // Negative counts from the data source are treated as 0.
    int n = std::max(0, ds->numberOfSections(*this));
    for (int s = 0; s < n; ++s) counts_.push_back(std::max(0, ds->numberOfItems(*this, s)));
}

int CollectionView::numberOfSections() {
    loadCounts();
    return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItems(int section) {
    loadCounts();
    return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
}

void CollectionView::insertItems(const std::vector<IndexPath>& paths) {
    auto sorted = paths;
    // Ascending order means each path is already in after-insert terms. For example, selected
    // {0,3} with inserts {0,1} and {0,3} becomes {0,4} and then {0,5}.
    std::sort(sorted.begin(), sorted.end());
    for (auto p : sorted) {
        std::set<IndexPath> moved;
        for (auto s : selected_) moved.insert(s.section == p.section && s.row >= p.row ? IndexPath{s.section, s.row + 1} : s);
        selected_ = std::move(moved);
    }
    reloadData();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& paths) {
    auto sorted = paths;
    // Descending order keeps each deletion unaffected by the ones before it. For example, selected
    // {0,5} with deletes {0,1} and {0,3} becomes {0,4} and then {0,3}; a selected path that is
    // itself deleted is dropped.
    std::sort(sorted.rbegin(), sorted.rend());
    for (auto p : sorted) {
        std::set<IndexPath> moved;
        for (auto s : selected_) {
            if (s == p) continue;
            moved.insert(s.section == p.section && s.row > p.row ? IndexPath{s.section, s.row - 1} : s);
        }
        selected_ = std::move(moved);
    }
    reloadData();
}

// ---- layout

void CollectionView::layoutSubviews() {
    loadCounts();
    // Scrolling alone leaves the layout untouched; only a change of width or an invalidation runs
    // prepare again.
    if (layoutDirty_ || bounds().width() != layoutWidth_) {
        layoutDirty_ = false;
        layoutWidth_ = bounds().width();
        layout_.prepare(*this);
        setContentSize(layout_.contentSize());
    }
    const Rect visible = bounds();
    std::vector<IndexPath> wanted = layout_.itemsInRect(visible);
    // next holds the cells carried over from visible_ for the wanted paths; the callback passes
    // the rest to enqueue.
    auto next = keepVisibleCells(visible_, wanted, [this](const std::shared_ptr<CollectionViewCell>& cell) { enqueue(cell); });
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    for (auto& p : wanted) {
        auto& slot = next[p];
        bool fresh = !slot;
        if (fresh) {
            // With no data source, or when it returns null, the slot stays empty and is erased
            // below.
            if (!ds) continue;
            slot = ds->cellForItem(*this, p);
            if (!slot) continue;
            // Index 0 puts cells beneath the headers and footers, which addSubview places on top.
            insertSubview(slot, 0);
        }
        slot->setFrame(*layout_.frameForItem(p));
        bool selected = selected_.count(p) > 0;
        if (slot->isSelected() != selected) slot->setSelected(selected);
        // This applies to a fresh cell at the highlighted path, for example when the pressed item
        // scrolls out and back in.
        if (fresh && highlighted_ == p) {
            // Lit again only while the pressed item is still the one here.
            if (press_ && !press_->item.empty() && identityOf(p) != press_->item) highlighted_.reset();
            else slot->setHighlighted(true);
        }
        slot->layoutIfNeeded();
        // The delegate hears only of newly obtained cells, after their frame, selection and layout
        // are set.
        if (fresh && d) d->willDisplayCell(*this, *slot, p);
    }
    // This removes the empty entries that next[p] created for paths that got no cell.
    for (auto it = next.begin(); it != next.end();) it = it->second ? std::next(it) : next.erase(it);
    visible_ = std::move(next);
    placeSupplementaries(SupplementaryKind::Header, visible);
    placeSupplementaries(SupplementaryKind::Footer, visible);
}

void CollectionView::placeSupplementaries(SupplementaryKind kind, const Rect& visible) {
    std::vector<int> wanted = layout_.supplementariesInRect(kind, visible);
    for (auto it = visibleSupplementaries_.begin(); it != visibleSupplementaries_.end();) {
        // Views of the other kind are kept; of this kind, only sections still in view are kept.
        bool keep = it->first.first != kind || std::count(wanted.begin(), wanted.end(), it->first.second);
        if (keep) {
            ++it;
        } else {
            enqueue(kind, it->second);
            it = visibleSupplementaries_.erase(it);
        }
    }
    auto ds = dataSource_.lock();
    for (int s : wanted) {
        auto& slot = visibleSupplementaries_[{kind, s}];
        if (!slot) {
            slot = ds ? ds->viewForSupplementary(*this, kind, s) : nullptr;
            if (!slot) {
                // This drops the empty entry that operator[] just made.
                visibleSupplementaries_.erase({kind, s});
                continue;
            }
            addSubview(slot);
        }
        slot->setFrame(*layout_.frameForSupplementary(kind, s));
        slot->layoutIfNeeded();
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath path) {
    layoutIfNeeded();
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(SupplementaryKind kind, int section) {
    layoutIfNeeded();
    auto it = visibleSupplementaries_.find({kind, section});
    return it == visibleSupplementaries_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point p) {
    layoutIfNeeded();
    // A near-zero rect gets the candidate items, and contains() confirms the point; the first
    // match in layout order wins.
    for (auto path : layout_.itemsInRect({p.x, p.y, 1e-9, 1e-9}))
        if (layout_.frameForItem(path)->contains(p)) return path;
    return {};
}

// ---- selection

void CollectionView::setCellSelected(IndexPath path, bool selected) {
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(selected);
}

void CollectionView::selectItem(IndexPath path) {
    if (!allowsMultiple_) {
        // In single selection the old cells are cleared quietly, with no word to the delegate.
        for (auto p : selected_) setCellSelected(p, false);
        selected_.clear();
    }
    selected_.insert(path);
    setCellSelected(path, true);
}

void CollectionView::deselectItem(IndexPath path) {
    selected_.erase(path);
    setCellSelected(path, false);
}

void CollectionView::tapItem(IndexPath path) {
    auto d = delegate_.lock();
    // In multiple selection, tapping a selected item deselects it without asking shouldSelectItem.
    if (allowsMultiple_ && selected_.count(path)) {
        deselectItem(path);
        if (d) d->didDeselectItem(*this, path);
        return;
    }
    if (d && !d->shouldSelectItem(*this, path)) return;
    if (!allowsMultiple_) {
        // The loop runs over a copy because deselectItem erases from selected_; each deselection
        // reaches the delegate before didSelectItem does.
        for (auto p : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (p == path) continue;
            deselectItem(p);
            if (d) d->didDeselectItem(*this, p);
        }
    }
    selectItem(path);
    if (d) d->didSelectItem(*this, path);
}

bool CollectionView::mayHighlight(IndexPath path) {
    auto d = delegate_.lock();
    return !d || d->shouldHighlightItem(*this, path);
}

void CollectionView::setHighlighted(std::optional<IndexPath> path) {
    // The old cell is unlit before the new one is lit; cellForItem may run a layout first.
    if (highlighted_)
        if (auto cell = cellForItem(*highlighted_)) cell->setHighlighted(false);
    highlighted_ = path;
    if (highlighted_)
        if (auto cell = cellForItem(*highlighted_)) cell->setHighlighted(true);
}

std::string CollectionView::identityOf(IndexPath p) {
    auto ds = dataSource_.lock();
    // Paths outside the counts never reach the data source and give the empty identity.
    if (!ds || p.section < 0 || p.row < 0 || p.row >= numberOfItems(p.section)) return {};
    return ds->identityForItem(*this, p);
}

void CollectionView::touchesBegan(const TouchSet& touches) {
    // Each touch-down clears the previous press, and only the first touch is considered.
    press_.reset();
    if (!allowsSelection_ || touches.empty()) return;
    auto p = indexPathForItem(touches.front()->locationInView(this));
    // The touch pointer is remembered so the lift can check it is the same finger.
    if (p && mayHighlight(*p)) press_ = Press{touches.front().get(), identityOf(*p)};
    setHighlighted(press_ ? p : std::nullopt);
}

void CollectionView::touchesCancelled(const TouchSet&) {
    press_.reset();
    setHighlighted(std::nullopt);
}

void CollectionView::touchesEnded(const TouchSet& touches) {
    // The press is taken and cleared up front, so every early return below leaves no press behind.
    const auto press = std::exchange(press_, std::nullopt);
    setHighlighted(std::nullopt);
    // A lift whose touch-down no item saw (a button in a cell took it) selects nothing.
    if (!allowsSelection_ || touches.empty() || !press || press->touch != touches.front().get()) return;
    auto p = indexPathForItem(touches.front()->locationInView(this));
    if (!p || !mayHighlight(*p)) return;
    // A reload while the finger was down may have put another item under it.
    if (!press->item.empty() && identityOf(*p) != press->item) return;
    tapItem(*p);
}

}  // namespace zt
