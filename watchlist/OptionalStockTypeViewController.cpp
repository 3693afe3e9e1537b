/*
 * Runs the category overlay. The view model's names drive a collection of chips: the categories,
 * at most one new chip being named, then the add chip, with itemCount_ counting all of them. Tap,
 * long-press and button events pick a category, open one chip at a time for editing
 * (currentEditIndexPath_) or commit it. Commits go to the view model, whose answers arrive on the
 * main thread and whose name changes reload the panel. Keyboard notifications shift the panel so
 * the chip being edited stays above the keyboard, and opening and closing run manual appearance
 * transitions, so each close ends in viewDidDisappear and didCloseSignal().
 */
#include "OptionalStockTypeViewController.h"

#include "OptionalStockTypeCollectionViewCell.h"

#include "signals/PropertySignals.h"
#include "ui/ScreenClass.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewUtility.h"
#include "views/ControlSignal.h"
#include "views/Gestures.h"
#include "views/Keyboard.h"

namespace zt {

namespace {

constexpr const char* kNewTypeName = "新建自选";
constexpr const char* kTypeNameTakenText = "指定分类名已经存在，请使用其他分类名";

// Turns fractional seconds, as the keyboard notifications give them, into the animation Duration
// type.
Duration seconds(double value) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value)); }

}  // namespace

std::shared_ptr<OptionalStockTypeViewController> OptionalStockTypeViewController::init() {
    return std::dynamic_pointer_cast<OptionalStockTypeViewController>(
        zentarStoryboardWithName("OptionalStockMain").instantiateViewController("OptionalStockTypeViewController"));
}

OptionalStockTypeViewController::~OptionalStockTypeViewController() {
    // The centre keeps the keyboard observers registered until they are removed by the ids stored
    // when they were added.
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
}

void OptionalStockTypeViewController::setTypeName(const std::string& name) {
    // Equal names return early, so no selection pass runs; tapAt() sets typeName_ directly to get
    // past this check.
    if (name == typeName_.value()) return;
    typeName_.set(name);
    showTypeNameSelected();
}

void OptionalStockTypeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black().withAlpha(0.5));
    // No chips until the names arrive: reloadPanel() sets the real count from the view model's
    // names.
    itemCount_ = 0;
    setupCollectionView();
    viewModel_ = OptionalStockTypeViewModel::make();
    setViewModel(viewModel_);
    // Every callback holds the controller weakly and hops to the main thread, so notifications and
    // name changes never keep it alive and touch the views only there.
    std::weak_ptr<OptionalStockTypeViewController> weakSelf = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
    observations_.push_back(observeValues(viewModel_->types()).subscribe([weakSelf](const std::vector<std::string>&) {
        runOnMain([weakSelf] {
            if (auto self = weakSelf.lock()) self->reloadPanel();
        });
    }));
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillShowNotification, [weakSelf](const Notification& note) {
        runOnMain([weakSelf, info = note.userInfo] {
            if (auto self = weakSelf.lock()) self->keyboardWillShow(info);
        });
    }));
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillHideNotification, [weakSelf](const Notification& note) {
        runOnMain([weakSelf, info = note.userInfo] {
            if (auto self = weakSelf.lock()) self->keyboardWillHide(info);
        });
    }));
}

void OptionalStockTypeViewController::setupCollectionView() {
    auto& layout = collectionView->collectionViewLayout();
    const double width = view()->bounds().width();
    layout.setSectionInset({scaledSize(10), scaledSize(20), scaledSize(10), scaledSize(20)});
    // The two insets of 20 and two gaps of 11 make the 62 that three chips leave. For a 375-wide
    // view at scale 1: itemWidth = (375 - 62) / 3 ≈ 104.33, and the gap is (375 - 40 - 313) / 2 -
    // 0.01 = 10.99.
    const double itemWidth = (width - scaledSize(62)) / 3;
    layout.setItemSize({itemWidth, scaledSize(61)});
    layout.setMinimumLineSpacing(scaledSize(18));
    // Three to a line, the last line spaced like the others (a hair less, against rounding).
    layout.setMinimumInteritemSpacing((width - 2 * scaledSize(20) - 3 * itemWidth) / 2 - 0.01);
    collectionView->registerCell(OptionalStockTypeCollectionViewCell::kIdentifier,
                                 [](const std::string& identifier) { return OptionalStockTypeCollectionViewCell::make(identifier); });
    auto self = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
    collectionView->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
    collectionView->setCollectionDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
    std::weak_ptr<OptionalStockTypeViewController> weakSelf = self;
    // A long press acts once, when it begins, with the point taken in the collection view's
    // coordinates as longPressAt() expects.
    collectionView->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weakSelf](GestureRecognizer& press) {
        auto self = weakSelf.lock();
        if (self && press.state() == GestureRecognizer::State::Began) self->longPressAt(press.locationInView(self->collectionView.get()));
    }));
    // Taps anywhere on the overlay, the dimmed area included, go to tapAt() in the overlay's
    // coordinates.
    view()->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer& tap) {
        auto self = weakSelf.lock();
        if (self && tap.state() == GestureRecognizer::State::Recognized) self->tapAt(tap.locationInView(self->view().get()));
    }));
}

void OptionalStockTypeViewController::reloadPanel() {
    // One chip per category plus the add chip; a new chip still being named is dropped, because
    // the count is rebuilt from the names.
    itemCount_ = typeCount() + 1;
    updateCollectionViewHeight();
    collectionView->reloadData();
    showTypeNameSelected();
}

void OptionalStockTypeViewController::showTypeNameSelected() {
    // Selection is set only here, since shouldSelectItem refuses user selection, so the
    // highlighted chip follows typeName(); before the view loads there is nothing to mark.
    if (!collectionView || !viewModel_) return;
    const auto types = viewModel_->types().value();
    for (int i = 0; i < static_cast<int>(types.size()); ++i)
        if (types[i] == typeName()) collectionView->selectItem({0, i});
        else collectionView->deselectItem({0, i});
}

void OptionalStockTypeViewController::updateCollectionViewHeight() {
    // The ceiling of itemCount_ / 3 lines, at 80 each: 8 chips give 2 + 1 = 3 lines and a height
    // of 240 scaled.
    const int lines = itemCount_ / 3 + (itemCount_ % 3 ? 1 : 0);
    heightConstraint->setConstant(lines * scaledSize(80));
}

int OptionalStockTypeViewController::numberOfItems(CollectionView&, int) { return itemCount_; }

std::shared_ptr<OptionalStockTypeCollectionViewCell> OptionalStockTypeViewController::chipAt(int position) {
    // Null when the chip is off screen or not one of these chips; callers treat that as nothing to
    // edit.
    return std::dynamic_pointer_cast<OptionalStockTypeCollectionViewCell>(collectionView->cellForItem({0, position}));
}

std::shared_ptr<CollectionViewCell> OptionalStockTypeViewController::cellForItem(CollectionView& collection, IndexPath path) {
    auto chip = std::dynamic_pointer_cast<OptionalStockTypeCollectionViewCell>(
        collection.dequeueReusableCell(OptionalStockTypeCollectionViewCell::kIdentifier));
    const int position = path.row;
    const auto types = viewModel_->types().value();
    std::weak_ptr<OptionalStockTypeViewController> weakSelf = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
    // Subscribes a handler for this use of the chip only. takeUntil(reuseSignal) ends it when the
    // chip is reused, so a recycled chip never fires the previous item's actions; the handler
    // holds the controller weakly.
    auto onMain = [&](Signal<Unit> signal, std::function<void(OptionalStockTypeViewController&)> work) {
        signal.takeUntil(chip->reuseSignal()).subscribe([weakSelf, work](Unit) {
            if (auto self = weakSelf.lock()) work(*self);
        });
    };
    auto commitOnReturn = [&] {
        // Return makes this chip the edited one and commits its text.
        onMain(chip->returnSignal(), [position](OptionalStockTypeViewController& self) {
            self.currentEditIndexPath_ = position;
            self.toSavePreOperationForOptionalStockType();
        });
    };
    // Positions below the name count are categories, and 0 and 1 (the fixed ones) get no delete
    // button. A position between the names and the last is the new chip, and the last is the add
    // chip. With 5 names and itemCount_ 7: 0–4 are categories, 5 is the new chip and 6 is the add
    // chip.
    if (position < static_cast<int>(types.size())) {
        const std::string name = types[position];
        chip->configWithTypeName(name, position > 1);
        onMain(controlEventSignal(chip->closeBtn(), ControlEvent::TouchUpInside),
               [name](OptionalStockTypeViewController& self) { self.deleteOptionalStockType(name); });
        commitOnReturn();
    } else if (position < itemCount_ - 1) {
        chip->configWithTempCellWithTypeName(kNewTypeName);
        onMain(controlEventSignal(chip->closeBtn(), ControlEvent::TouchUpInside), [position](OptionalStockTypeViewController& self) {
            // Discards the new chip.
            --self.itemCount_;
            self.collectionView->deleteItems({{0, position}});
            self.updateCollectionViewHeight();
            self.currentEditIndexPath_.reset();
        });
        commitOnReturn();
    } else {
        chip->configForAddCell();
        onMain(controlEventSignal(chip->addBtn(), ControlEvent::TouchUpInside),
               [](OptionalStockTypeViewController& self) { self.onAddBtnPressed(); });
    }
    return chip;
}

void OptionalStockTypeViewController::onAddBtnPressed() {
    // itemCount_ - 1 counts every chip before the add chip. With 7 categories, or 6 plus an
    // unnamed new chip, itemCount_ is 8, and 7 >= kMaxTypeCount refuses.
    if (itemCount_ - 1 >= kMaxTypeCount) {
        alertMessageOnWindow("分类个数已经达到最大");
        return;
    }
    // While a chip is open, the add button commits it instead of opening a second one.
    if (currentEditIndexPath_) {
        toSavePreOperationForOptionalStockType();
        return;
    }
    // The new chip takes the add chip's place and the add chip moves one on; the height grows
    // first so an extra line has room.
    const int position = itemCount_ - 1;
    ++itemCount_;
    updateCollectionViewHeight();
    currentEditIndexPath_ = position;
    collectionView->insertItems({{0, position}});
    // Layout runs now so the inserted chip exists for chipAt() to open.
    collectionView->layoutIfNeeded();
    if (auto chip = chipAt(position)) chip->setIsEditing(true);
}

void OptionalStockTypeViewController::longPressAt(Point point) {
    auto path = collectionView->indexPathForItem(point);
    if (!path) return;
    const int position = path->row;
    // The fixed categories (0 and 1) and the add chip never open for editing.
    if (position <= 1 || position >= itemCount_ - 1) return;
    // Any open chip is committed first. If that commit left it open (name taken), the press is
    // ignored.
    toSavePreOperationForOptionalStockType();
    if (currentEditIndexPath_) return;
    currentEditIndexPath_ = position;
    if (auto chip = chipAt(position)) chip->setIsEditing(true);
}

void OptionalStockTypeViewController::tapAt(Point point) {
    // A tap while editing only commits; the overlay stays open.
    if (currentEditIndexPath_) {
        toSavePreOperationForOptionalStockType();
        return;
    }
    // Any other tap closes the overlay. It chooses a category only if it lands on a category chip;
    // the new and add chips choose nothing.
    const Point inCollection = view()->convertPoint(point, collectionView.get());
    if (collectionView->bounds().contains(inCollection))
        if (auto path = collectionView->indexPathForItem(inCollection); path && path->row < typeCount())
            // Set even when it is the category shown: choosing it again reloads the watchlist.
            typeName_.set(viewModel_->types().value()[static_cast<std::size_t>(path->row)]);
    close();
}

void OptionalStockTypeViewController::toSavePreOperationForOptionalStockType() {
    // An unchanged name closes the chip. A name another category holds brings an alert and leaves
    // the chip open for retyping. Anything else is sent as a rename or, for the new chip, an add.
    // isTypeExist() is false for an empty name, so an empty new name reaches the view model, which
    // refuses it.
    if (!currentEditIndexPath_) return;
    const int position = *currentEditIndexPath_;
    auto chip = chipAt(position);
    // The chip scrolled away or was reused, so the edit is dropped without saving.
    if (!chip) {
        currentEditIndexPath_.reset();
        return;
    }
    const std::string name = chip->typeTextField()->text();
    const auto types = viewModel_->types().value();
    if (position < static_cast<int>(types.size())) {
        const std::string& old = types[static_cast<std::size_t>(position)];
        if (name == old) {
            chip->setIsEditing(false);
            currentEditIndexPath_.reset();
        } else if (viewModel_->isTypeExist(name)) {
            alertMessageOnWindow(kTypeNameTakenText);
        } else {
            chip->setIsEditing(false);
            alterOptionalStockType(old, name);
        }
        return;
    }
    if (viewModel_->isTypeExist(name)) {
        alertMessageOnWindow(kTypeNameTakenText);
        return;
    }
    chip->setIsEditing(false);
    addOptionalStockType(name);
}

void OptionalStockTypeViewController::addOptionalStockType(const std::string& name) {
    std::weak_ptr<OptionalStockTypeViewController> weakSelf = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
    // Success alerts the store's answer, and the view model's updated names then reload the panel
    // through the types observation.
    viewModel_->addOptinalStockType(name).deliverOnMain().subscribe([](const std::string& answer) { alertMessageOnWindow(answer); },
                                                                    [weakSelf](const Error& error) {
                                                                        alertMessageOnWindow(error.message());
                                                                        // The new chip goes: no such category was made.
                                                                        if (auto self = weakSelf.lock()) self->reloadPanel();
                                                                    });
    // Cleared at once rather than on the answer, since the chip is already closed.
    currentEditIndexPath_.reset();
}

void OptionalStockTypeViewController::deleteOptionalStockType(const std::string& name) {
    std::weak_ptr<OptionalStockTypeViewController> weakSelf = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
    viewModel_->deleteOptinalStockType(name).deliverOnMain().subscribe(
        [weakSelf, name](const std::string& answer) {
            alertMessageOnWindow(answer);
            // If the shown category was deleted, the overlay falls back to
            // kAllOptionalStocksTypeName, which also reaches the watchlist through
            // typeNameProperty().
            if (auto self = weakSelf.lock(); self && self->typeName() == name) self->setTypeName(kAllOptionalStocksTypeName);
        },
        [](const Error& error) { alertMessageOnWindow(error.message()); });
    currentEditIndexPath_.reset();
}

void OptionalStockTypeViewController::alterOptionalStockType(const std::string& name, const std::string& newName) {
    // An unchanged name sends nothing but still ends the edit.
    if (name != newName) {
        std::weak_ptr<OptionalStockTypeViewController> weakSelf = std::static_pointer_cast<OptionalStockTypeViewController>(shared_from_this());
        viewModel_->alterOptinalStockType(name, newName)
            .deliverOnMain()
            .subscribe(
                [weakSelf, name, newName](const std::string& answer) {
                    alertMessageOnWindow(answer);
                    // A renamed category that is being shown keeps being shown under its new name.
                    if (auto self = weakSelf.lock(); self && self->typeName() == name) self->setTypeName(newName);
                },
                [weakSelf](const Error& error) {
                    alertMessageOnWindow(error.message());
                    // The chip shows the name the category kept.
                    if (auto self = weakSelf.lock()) self->reloadPanel();
                });
    }
    currentEditIndexPath_.reset();
}

void OptionalStockTypeViewController::keyboardWillShow(const Value& info) {
    if (!currentEditIndexPath_) return;
    const int line = *currentEditIndexPath_ / 3 + 1;
    const double chipBottom = line * scaledSize(61) + scaledSize(10) + scaledSize(10);
    const double keyboard = keyboardFrame(info, kKeyboardFrameBeginKey).height();
    const double height = view()->bounds().height();
    // Nothing moves while the chip clears the keyboard with the usual top margin of 30: at height
    // 600 with a 300 keyboard, 300 + 142 + 30 = 472 fits. At height 450 it does not, and the
    // margin becomes 450 - 300 - 142 = 8, which puts the chip's bottom on the keyboard's top.
    if (keyboard + chipBottom + scaledSize(30) <= height) return;
    View::animate(seconds(keyboardAnimationDuration(info)), [this, height, keyboard, chipBottom] {
        topMarginConstraint->setConstant(height - keyboard - chipBottom);
    });
}

void OptionalStockTypeViewController::keyboardWillHide(const Value& info) {
    // Restores the top margin of 30, whether or not the show moved it.
    View::animate(seconds(keyboardAnimationDuration(info)), [this] { topMarginConstraint->setConstant(scaledSize(30)); });
}

void OptionalStockTypeViewController::openOver(View& host) {
    // Manual appearance calls around adding and removing the view are what deliver
    // viewDidDisappear, and so didCloseSignal(), on each close.
    beginAppearanceTransition(true, false);
    host.addSubview(view());
    endAppearanceTransition();
}

// Open means loaded and attached to a host view, so closing twice does nothing the second time.
bool OptionalStockTypeViewController::isOpen() { return isViewLoaded() && view()->superview(); }

void OptionalStockTypeViewController::close() {
    if (!isOpen()) return;
    beginAppearanceTransition(false, false);
    view()->removeFromSuperview();
    endAppearanceTransition();
}

void OptionalStockTypeViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Any open edit is dropped unsaved when the overlay goes away.
    currentEditIndexPath_.reset();
    didClose_.sendNext(Unit{});
}

}  // namespace zt
