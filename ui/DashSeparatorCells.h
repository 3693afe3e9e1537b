#pragma once
// List cells with a dashed separator along their bottom (selected background B3Color). On systems
// from version 8 the table cell draws the separator itself; below, where the content view hides
// the cell's own drawing, a mask view over the content view draws it. The collection cell always
// draws it itself.

#include "screens/CollectionViewCell.h"
#include "screens/TableViewCell.h"

#include <string>

namespace zt {

class DashSeparatorTableViewCell : public TableViewCell {
public:
    explicit DashSeparatorTableViewCell(std::string reuseIdentifier = {});
    void addMaskView();
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

class DashSeparatorTableViewCellMaskView : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

// Its content view always covers the whole cell, so the separator spans the full width.
class DashSeparatorCollectionViewCell : public CollectionViewCell {
public:
    explicit DashSeparatorCollectionViewCell(std::string reuseIdentifier = {});
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

}  // namespace zt
