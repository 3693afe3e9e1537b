#pragma once
// List cells with a dashed separator along their bottom (selected background B3Color). On systems
// from version 8 the cell draws the separator itself; below, where the content view hides the
// cell's own drawing, a mask view over the content view draws it.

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

}  // namespace zt
