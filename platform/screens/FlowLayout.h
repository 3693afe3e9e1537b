#pragma once
// The layout of a collection view: items flow left to right in lines, lines top to bottom, section
// after section. A section is its header, its inset, its lines and its footer. A line takes items
// while they fit across the width inside the section's inset with at least the inter-item spacing
// between them; the items of a full line are spread so that the line fills the width, those of a
// section's last line keep the minimum spacing. Items sit vertically centred in their line; lines
// stand the line spacing apart. Sizes come from the collection view's delegate where it answers,
// otherwise from the layout's own values.

#include "graphics/Geometry.h"
#include "screens/IndexPath.h"

#include <optional>
#include <vector>

namespace zt {

class CollectionView;

enum class SupplementaryKind { Header, Footer };

class FlowLayout {
public:
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    const EdgeInsets& sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);
    // Between lines.
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    // Between the items of a line.
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    // Headers and footers are as wide as the collection view and as high as these sizes say.
    Size headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(Size size);
    Size footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(Size size);

    // ---- for the collection view
    // Places every item, header and footer for the collection view's data and width.
    void prepare(CollectionView& collectionView);
    Size contentSize() const { return contentSize_; }
    std::optional<Rect> frameForItem(IndexPath path) const;
    // Empty when the section has no such view.
    std::optional<Rect> frameForSupplementary(SupplementaryKind kind, int section) const;
    // The items whose frames meet `rect`, in order.
    std::vector<IndexPath> itemsInRect(const Rect& rect) const;
    // The sections whose header (or footer) meets `rect`.
    std::vector<int> supplementariesInRect(SupplementaryKind kind, const Rect& rect) const;
    // Asks the collection view to lay out again.
    void invalidate();

private:
    struct Line {
        double top = 0, bottom = 0;
        int first = 0, end = 0;  // items [first, end)
    };
    struct Section {
        Rect header, footer;  // empty height: none
        std::vector<Rect> items;
        std::vector<Line> lines;
        double top = 0, bottom = 0;
    };

    Size itemSize_{50, 50};
    EdgeInsets sectionInset_;
    double lineSpacing_ = 10, interitemSpacing_ = 10;
    Size headerSize_, footerSize_;
    std::vector<Section> sections_;
    Size contentSize_;
    CollectionView* owner_ = nullptr;
};

}  // namespace zt
