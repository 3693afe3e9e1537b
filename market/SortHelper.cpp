/*
 * Implements the three tap behaviours of the sort helper over the labels it keeps in registration
 * order. Each registered label gets a tap recognizer whose closure holds the helper weakly and
 * picks the handler by the mode captured at registration. The handler rewrites the label's arrow
 * and colour and resets the other titles where the mode calls for it. It then updates preLabel_
 * (modes 0 and 1) and reports the tag and sort type to the delegate.
 */
#include "SortHelper.h"

#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "ui/ColorCustom.h"
#include "views/Gestures.h"

namespace zt {

namespace {

bool contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The label's text, set as one run in `color` (the label's colour follows, for plain reads).
void setColoredText(Label& label, const std::string& text, const Color& color) {
    label.setTextColor(color);
    label.setAttributedText(AttributedString(text, TextAttributes({}, color)));
}

}  // namespace

std::string removeSortArrows(std::string text) {
    return replaceAll(replaceAll(std::move(text), kSortArrowUp, ""), kSortArrowDown, "");
}

SortHelper::SortHelper() : selectedColor_(T2Color()) {}

void SortHelper::addSortItem(const std::shared_ptr<Label>& label, bool isDefault, bool raise) {
    if (!label) return;
    switch (sortHelperType_) {
    case 0:
        if (isDefault) setColoredText(*label, label->text() + (raise ? kSortArrowUp : kSortArrowDown), selectedColor_);
        break;
    case 1:
        if (isDefault) {
            label->setTextColor(selectedColor_);
            preLabel_ = label;
        }
        break;
    case 2: break;
    // An unknown mode returns before any recognizer is added, so the label is neither registered
    // nor tappable.
    default: return;
    }
    std::weak_ptr<SortHelper> weakSelf = weak_from_this();
    // The mode is captured now, so changing sortHelperType later does not change the labels
    // already registered.
    const std::int64_t mode = sortHelperType_;
    auto tap = std::make_shared<TapGestureRecognizer>([weakSelf, mode](GestureRecognizer& recognizer) {
        auto self = weakSelf.lock();
        auto* tapped = dynamic_cast<Label*>(recognizer.view());
        if (!self || !tapped || recognizer.state() != GestureRecognizer::State::Recognized) return;
        if (mode == 0) self->doNormalSort(*tapped);
        else if (mode == 1) self->doHighlightedSort(*tapped);
        else self->doSeniorSort(*tapped);
    });
    label->addGestureRecognizer(tap);
    titleArray_.push_back(label);
}

void SortHelper::doNormalSort(Label& label) {
    bool descending;
    // isRaise_ records whether the last tap sorted ascending, so tapping the same title again
    // reverses the order: up after down, down after up.
    if (preLabel_.get() == &label) {
        descending = isRaise_;
        isRaise_ = !isRaise_;
    } else if (contains(label.text(), kSortArrowDown)) {
        isRaise_ = true;
        descending = false;
    } else {
        isRaise_ = false;
        descending = true;
    }
    std::string text = label.text();
    const char* wanted = descending ? kSortArrowDown : kSortArrowUp;
    const char* other = descending ? kSortArrowUp : kSortArrowDown;
    if (contains(text, other)) text = replaceAll(text, other, wanted);
    else if (!contains(text, wanted)) text += wanted;
    setColoredText(label, text, selectedColor_);
    resetOthers(label);
    // preLabel_ becomes null when the tapped label was not registered.
    preLabel_ = registered(label);
    tell(label.tag(), descending ? 2 : 1);
}

void SortHelper::doHighlightedSort(Label& label) {
    const auto loading = BuyCombineDataManager::sharedBuyCombineDataManager().networkLoading();
    // A missing loading state, or any value other than "0", makes the tap do nothing.
    if (!loading || *loading != "0") return;
    auto delegate = delegate_.lock();
    // When logged out, the one title compared here reports a fixed tag and sort type instead, and
    // the highlight stays where it was.
    if (!UserAccountManager::sharedUserAccountManager().didLogin() && label.text() == "我的组合" && delegate) {
        delegate->doSortTitle(103, 2);
        return;
    }
    // Tapping the title that is already highlighted tells the delegate nothing.
    if (preLabel_.get() != &label) {
        label.setTextColor(selectedColor_);
        if (preLabel_ && defaultColor_) preLabel_->setTextColor(*defaultColor_);
        tell(label.tag(), 2);
    }
    preLabel_ = registered(label);
}

void SortHelper::doSeniorSort(Label& label) {
    std::string text = label.text();
    std::int64_t sortType;
    if (contains(text, kSortArrowDown)) {
        setColoredText(label, replaceAll(text, kSortArrowDown, kSortArrowUp), selectedColor_);
        sortType = 1;
    } else if (contains(text, kSortArrowUp)) {
        text = replaceAll(text, kSortArrowUp, "");
        if (defaultColor_) setColoredText(label, text, *defaultColor_);
        else label.setText(text);
        // Sort type 0 means no sort: the arrow is dropped and the title returns to the default
        // colour, or keeps its current colour when no default is set.
        sortType = 0;
    } else {
        setColoredText(label, text + kSortArrowDown, selectedColor_);
        sortType = 2;
    }
    resetOthers(label);
    tell(label.tag(), sortType);
}

void SortHelper::tell(std::int64_t tag, std::int64_t sortType) {
    if (auto delegate = delegate_.lock()) delegate->doSortTitle(tag, sortType);
}

void SortHelper::resetOthers(const Label& except) {
    for (const auto& other : titleArray_) {
        if (other.get() == &except) continue;
        const std::string text = removeSortArrows(other->text());
        if (defaultColor_) setColoredText(*other, text, *defaultColor_);
        else other->setText(text);
    }
}

std::shared_ptr<Label> SortHelper::registered(const Label& label) const {
    for (const auto& candidate : titleArray_)
        if (candidate.get() == &label) return candidate;
    return nullptr;
}

}  // namespace zt
