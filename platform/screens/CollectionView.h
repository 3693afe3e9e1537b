#pragma once
// A scrolling grid of items in sections, placed by a flow layout. Only the items (and section
// headers and footers) on screen have views: one that scrolls out goes back to the pool of its
// reuse identifier, and the data source takes views from there (dequeueReusable...) for those
// that scroll in.

#include "screens/CollectionViewCell.h"
#include "screens/FlowLayout.h"
#include "screens/ReusePool.h"
#include "screens/ScrollView.h"

#include <functional>
#include <map>
#include <set>

namespace zt {

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath) = 0;
    // The item at a place, as the data source names it (a code, an id); empty: not named. A press
    // selects only the item it went down on, however a reload meanwhile moves the items; unnamed
    // items are taken by their place.
    virtual std::string identityForItem(CollectionView&, IndexPath) { return {}; }
    // The header or footer of a section that the layout gives a size; null shows none.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView&, SupplementaryKind,
                                                                         int /*section*/) {
        return nullptr;
    }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // False keeps a touched item from lighting up; such an item is not selected by a tap either.
    virtual bool shouldHighlightItem(CollectionView&, IndexPath) { return true; }
    // False keeps a tapped item from being selected (and the delegate from hearing of it).
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}

    // The flow layout's questions; nothing means the layout's own value.
    virtual std::optional<Size> sizeForItem(CollectionView&, FlowLayout&, IndexPath) { return {}; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, FlowLayout&, int /*section*/) { return {}; }
    virtual std::optional<double> minimumLineSpacing(CollectionView&, FlowLayout&, int /*section*/) { return {}; }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView&, FlowLayout&, int /*section*/) { return {}; }
    // Only the height counts: headers and footers are as wide as the collection view.
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, FlowLayout&, int /*section*/) { return {}; }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView&, FlowLayout&, int /*section*/) { return {}; }
};

class CollectionView : public ScrollView {
public:
    CollectionView();
    explicit CollectionView(const Rect& frame);

    FlowLayout& collectionViewLayout() { return layout_; }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    void setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }

    // ---- reusable views
    using CellFactory = ReusePool<CollectionViewCell>::Factory;
    using SupplementaryFactory = ReusePool<CollectionReusableView>::Factory;
    void registerCell(const std::string& identifier, CellFactory factory);
    void registerSupplementary(SupplementaryKind kind, const std::string& identifier, SupplementaryFactory factory);
    // A view from the pool (made by the registered factory when the pool is empty); null when
    // nothing is registered under the identifier and the pool is empty.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementary(SupplementaryKind kind,
                                                                         const std::string& identifier);

    // ---- data
    // Rereads everything from the data source.
    void reloadData();
    int numberOfSections();
    int numberOfItems(int section);
    // Changes the data source has already made; selections move with their items.
    void insertItems(const std::vector<IndexPath>& paths);
    void deleteItems(const std::vector<IndexPath>& paths);

    // ---- what is on screen
    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath path);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionReusableView> supplementaryView(SupplementaryKind kind, int section);
    std::optional<IndexPath> indexPathForItem(Point contentPoint);
    // Views that exist (on screen and in the pools).
    std::size_t liveViewCount() const;

    // ---- selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    // Programmatic selection tells the delegate nothing.
    void selectItem(IndexPath path);
    void deselectItem(IndexPath path);
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }

    void layoutSubviews() override;
    // A touch lights up the item under it (where the delegate allows) until it lifts or is
    // cancelled, or a reload puts another item in its place; the lift selects it if the item under
    // the finger then is still the one pressed.
    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesMoved(const TouchSet&) override {}
    void touchesCancelled(const TouchSet& touches) override;
    std::optional<IndexPath> highlightedItem() const { return highlighted_; }

protected:
    void didChangeOffset() override { setNeedsLayout(); }

private:
    friend class FlowLayout;
    void init();
    void invalidateLayout();
    void loadCounts();
    void recycleAll();
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
    void enqueue(SupplementaryKind kind, const std::shared_ptr<CollectionReusableView>& view);
    void placeSupplementaries(SupplementaryKind kind, const Rect& visible);
    void tapItem(IndexPath path);
    void setCellSelected(IndexPath path, bool selected);
    bool mayHighlight(IndexPath path);
    void setHighlighted(std::optional<IndexPath> path);
    // What the data source names the item at `path` (empty: unnamed, or no such item).
    std::string identityOf(IndexPath path);

    FlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::vector<int> counts_;
    bool countsLoaded_ = false, layoutDirty_ = true;
    double layoutWidth_ = 0;
    ReusePool<CollectionViewCell> cells_;
    ReusePool<CollectionReusableView, std::pair<SupplementaryKind, std::string>> supplementaries_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<std::pair<SupplementaryKind, int>, std::shared_ptr<CollectionReusableView>> visibleSupplementaries_;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultiple_ = false;
    std::optional<IndexPath> highlighted_;
    // The finger on an item: the touch, and the item it went down on.
    struct Press {
        const Touch* touch;
        std::string item;
    };
    std::optional<Press> press_;
};

}  // namespace zt
