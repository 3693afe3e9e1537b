#pragma once
// A row of a table: a content view for the row's own views (with a text label and a detail label
// made on first use), selection state, and the separator line the table asks for.

#include "signals/CallbackSignal.h"
#include "views/Label.h"
#include "views/View.h"

#include <string>

namespace zt {

enum class CellSelectionStyle { None, Default };

class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    View& contentView() { return *content_; }
    Label& textLabel();
    Label& detailTextLabel();

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle style) { selectionStyle_ = style; }
    // Shown behind the content while selected (a grey fill when unset and the style is Default).
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    // Called when the table hands the cell out again; resets it for its next row.
    virtual void prepareForReuse() {}
    // What the table calls: tells the reuse signal's subscribers, then prepareForReuse().
    void reuse() {
        reused_();
        prepareForReuse();
    }
    // Sends each time the cell is handed out again (subscriptions made for one row end with it:
    // `signal.takeUntil(cell.reuseSignal())`).
    Signal<Unit> reuseSignal() const { return reused_.signal(); }

    // The height the filled cell needs at `width`: by default it is laid out at that width and the
    // lowest bottom of the content view's visible subviews counts. Cells whose rows grow with their
    // text size those views in layoutSubviews (or override this).
    virtual double fittingHeight(double width);

    void layoutSubviews() override;

    // ---- for the table
    void setSeparator(bool visible, const Color& color, const EdgeInsets& insets);
    // Moves the content left by `offset` to show the row's buttons behind it.
    void setSwipeOffset(double offset);
    double swipeOffset() const { return swipeOffset_; }

private:
    CallbackSignal<> reused_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> textLabel_, detailLabel_;
    std::shared_ptr<View> selectedBackground_, separator_;
    EdgeInsets separatorInsets_;
    bool selected_ = false;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Default;
    double swipeOffset_ = 0;
};

}  // namespace zt
