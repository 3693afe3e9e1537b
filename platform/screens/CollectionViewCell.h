#pragma once
// The reusable views of a collection: header and footer views, and the item cells with a content
// view for the item's own views and a selection state.

#include "signals/CallbackSignal.h"
#include "views/View.h"

#include <string>

namespace zt {

class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(std::string reuseIdentifier = {}) : reuseIdentifier_(std::move(reuseIdentifier)) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the collection hands the view out again; resets it for its next place.
    virtual void prepareForReuse() {}
    // What the collection calls: tells the reuse signal's subscribers, then prepareForReuse().
    void reuse() {
        reused_();
        prepareForReuse();
    }
    // Sends each time the view is handed out again.
    Signal<Unit> reuseSignal() const { return reused_.signal(); }

private:
    CallbackSignal<> reused_;
    std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(std::string reuseIdentifier = {});

    View& contentView() { return *content_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    // Lit while a touch rests on the item; shows the selected background like a selection.
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Shown behind the content while selected (none by default).
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    void layoutSubviews() override;

private:
    void showSelectedBackground(bool show);
    std::shared_ptr<View> content_, selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace zt
