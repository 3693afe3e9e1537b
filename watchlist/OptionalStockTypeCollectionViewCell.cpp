/*
 * A collection-view chip that shows one category name in a bordered text field. Its add and close
 * buttons are built only when first asked for. make constructs the cell and then runs setup,
 * because setup registers the cell as the field's delegate through shared_from_this, which needs a
 * shared_ptr to own the cell already. Editing enables the field, shows the close button and takes
 * focus. Return in the field sends a value on returned_. prepareForReuse restores the text,
 * colours and button visibility of an unedited chip.
 */
#include "OptionalStockTypeCollectionViewCell.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

std::shared_ptr<OptionalStockTypeCollectionViewCell> OptionalStockTypeCollectionViewCell::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<OptionalStockTypeCollectionViewCell>(std::move(reuseIdentifier));
    cell->setup();
    return cell;
}

OptionalStockTypeCollectionViewCell::OptionalStockTypeCollectionViewCell(std::string reuseIdentifier)
    : CollectionViewCell(std::move(reuseIdentifier)) {}

void OptionalStockTypeCollectionViewCell::setup() {
    typeTextField_ = std::make_shared<TextField>();
    typeTextField_->setBorderWidth(1);
    typeTextField_->setBorderColor(T3Color());
    typeTextField_->setTextAlignment(TextAlignment::Center);
    typeTextField_->setFont(S8Font());
    typeTextField_->setTextColor(T1Color());
    typeTextField_->setReturnKeyType(ReturnKeyType::Done);
    typeTextField_->setEnabled(false);
    typeTextField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(
        std::static_pointer_cast<OptionalStockTypeCollectionViewCell>(shared_from_this())));
    contentView().addSubview(typeTextField_);
}

// Built lazily and hidden. layoutSubviews only sizes it once it exists, hence setNeedsLayout.
const std::shared_ptr<Button>& OptionalStockTypeCollectionViewCell::addBtn() {
    if (!addBtn_) {
        addBtn_ = std::make_shared<Button>();
        addBtn_->setImage(originalImageNamed("icon_expand"));
        addBtn_->setHidden(true);
        contentView().addSubview(addBtn_);
        setNeedsLayout();
    }
    return addBtn_;
}

const std::shared_ptr<Button>& OptionalStockTypeCollectionViewCell::closeBtn() {
    if (!closeBtn_) {
        closeBtn_ = std::make_shared<Button>();
        closeBtn_->setImage(originalImageNamed("icon_optional_close"));
        closeBtn_->setHidden(true);
        // It stands out over the chip's corner on purpose.
        closeBtn_->setAllowsOverflow(true);
        // Added to the cell itself, not to contentView like the field and the add button.
        addSubview(closeBtn_);
        setNeedsLayout();
    }
    return closeBtn_;
}

void OptionalStockTypeCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    contentView().setFrame(bounds());
    typeTextField_->setFrame(contentView().bounds());
    if (addBtn_) addBtn_->setFrame(contentView().bounds());
    if (closeBtn_) {
        // The button's right edge sits outset past the cell's right edge, and its top sits outset
        // above the cell. For example, width 100 at scale 1 gives x 69, y -13, 44 by 44.
        const double side = scaledSize(44), outset = scaledSize(13);
        closeBtn_->setFrame({bounds().width() + outset - side, -outset, side, side});
    }
}

void OptionalStockTypeCollectionViewCell::setIsEditing(bool editing) {
    isEditing_ = editing;
    typeTextField_->setEnabled(editing);
    // Calls closeBtn() rather than reading closeBtn_, so any change of editing builds the close
    // button if it is missing.
    closeBtn()->setHidden(!editing);
    if (editing) typeTextField_->becomeFirstResponder();
    else typeTextField_->resignFirstResponder();
}

void OptionalStockTypeCollectionViewCell::configWithTypeName(const std::string& name, bool /*canDelete*/) {
    // canDelete is unused. Leaving editing first hides the close button and drops focus.
    setIsEditing(false);
    typeTextField_->setText(name);
}

void OptionalStockTypeCollectionViewCell::configForAddCell() {
    typeTextField_->setText("");
    // The add button covers the whole content area over the emptied field. Only prepareForReuse
    // hides it again.
    addBtn()->setHidden(false);
}

void OptionalStockTypeCollectionViewCell::configWithTempCellWithTypeName(const std::string& name) {
    // The name is in place before editing starts and the field takes focus.
    typeTextField_->setText(name);
    setIsEditing(true);
}

bool OptionalStockTypeCollectionViewCell::shouldReturn(TextField&) {
    // Only signals the return; editing is not ended here.
    returned_.sendNext(Unit{});
    return true;
}

void OptionalStockTypeCollectionViewCell::setSelected(bool selected) {
    CollectionViewCell::setSelected(selected);
    typeTextField_->setTextColor(selected ? C3Color() : T1Color());
    typeTextField_->setBorderColor(selected ? C3Color() : T3Color());
}

// Buttons are hidden, not removed, so a reused cell keeps any it already built.
void OptionalStockTypeCollectionViewCell::prepareForReuse() {
    isEditing_ = false;
    typeTextField_->resignFirstResponder();
    typeTextField_->setEnabled(false);
    typeTextField_->setText("");
    typeTextField_->setTextColor(T1Color());
    typeTextField_->setBorderColor(T3Color());
    if (addBtn_) addBtn_->setHidden(true);
    if (closeBtn_) closeBtn_->setHidden(true);
}

}  // namespace zt
