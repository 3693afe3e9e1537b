#pragma once
// A chip of the category manager: a category's name in a bordered field that opens for editing
// (with a delete button at its corner), the new chip being named, or the add chip.

#include "screens/CollectionViewCell.h"
#include "signals/Subject.h"
#include "views/Button.h"
#include "views/TextField.h"

#include <memory>
#include <string>

namespace zt {

class OptionalStockTypeCollectionViewCell : public CollectionViewCell, public TextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "OptionalStockTypeCollectionViewCell";
    // Call through make(): the field's delegate is the chip itself.
    static std::shared_ptr<OptionalStockTypeCollectionViewCell> make(std::string reuseIdentifier = kIdentifier);
    explicit OptionalStockTypeCollectionViewCell(std::string reuseIdentifier);

    const std::shared_ptr<TextField>& typeTextField() const { return typeTextField_; }
    // Made on first use.
    const std::shared_ptr<Button>& addBtn();
    const std::shared_ptr<Button>& closeBtn();
    bool isEditing() const { return isEditing_; }
    // Editing: the field enabled and first responder, the delete button shown.
    void setIsEditing(bool editing);

    // canDelete is NO for the two fixed categories, which never open for editing.
    void configWithTypeName(const std::string& name, bool canDelete);
    void configForAddCell();
    void configWithTempCellWithTypeName(const std::string& name);

    // Each return key of the field.
    Signal<Unit> returnSignal() const { return returned_.signal(); }
    bool shouldReturn(TextField& field) override;

    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void setup();

    std::shared_ptr<TextField> typeTextField_;
    std::shared_ptr<Button> addBtn_, closeBtn_;
    bool isEditing_ = false;
    Subject<Unit> returned_;
};

}  // namespace zt
