#pragma once
// A row of the holdings editor: name, display code, a tick, and two fields for the quantity held
// and the cost per share. The first edit of a row starts its pending change, a record that follows
// the two fields until the row is used for another security.

#include "TickedGoodsTableViewCell.h"

#include "foundation/Observable.h"
#include "views/TextField.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class EditChiCangTableViewCell : public TickedGoodsTableViewCell, public TextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "EditChiCangTableViewCell";
    // Call setup() once the row is owned by a shared_ptr.
    static std::shared_ptr<EditChiCangTableViewCell> make(std::string reuseIdentifier = kIdentifier);
    explicit EditChiCangTableViewCell(std::string reuseIdentifier);
    ~EditChiCangTableViewCell() override;

    // codeLabel() keeps the security's goods id as its tag.
    const std::shared_ptr<TextField>& holdNumTextField() const { return holdNumTextField_; }
    const std::shared_ptr<TextField>& costPriceTextField() const { return costPriceTextField_; }
    // The row's pending change; set when it starts (none until the first edit).
    const Observable<GoodsModelPtr>& tempGoodsModel() const { return tempGoodsModel_; }

    void configWithGoodsModel(const GoodsModelPtr& goods) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    // Whether typing `replacement` over [location, location + length) of `text` is allowed: digits
    // (or "." for the cost) within the field's limits; deleting always is.
    static bool acceptsInput(bool costField, const std::string& text, std::size_t location, std::size_t length,
                             const std::string& replacement);

    bool shouldChangeCharacters(TextField& field, std::size_t location, std::size_t length, const std::string& replacement) override;
    void didBeginEditing(TextField& field) override;
    bool shouldReturn(TextField& field) override;

private:
    void setup();
    void stopFollowing();

    std::shared_ptr<TextField> holdNumTextField_, costPriceTextField_;
    Observable<GoodsModelPtr> tempGoodsModel_;
    std::vector<DisposablePtr> following_;
};

}  // namespace zt
