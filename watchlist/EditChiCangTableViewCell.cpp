/*
 * Lets the user edit a held security's share count and cost price in two text fields at the right
 * of a ticked goods row. The fields are filled from the goods record and checked keystroke by
 * keystroke. When editing begins, the cell makes a pending GoodsModel in tempGoodsModel_ whose
 * volume and cost price follow the fields' text through the subscriptions kept in following_. Its
 * id comes from the code label's tag, set in configWithGoodsModel. Cells must be built with make,
 * because setup calls shared_from_this. Reuse and destruction dispose of the subscriptions.
 */
#include "EditChiCangTableViewCell.h"

#include "foundation/NumberValue.h"
#include "services/StringUtility.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

#include <cstdlib>

namespace zt {

namespace {

// At most 7 characters of cost text, with a value below 10000; the share count is at most
// 99999999.
constexpr std::size_t kCostMaxLength = 7;
constexpr double kCostLimit = 10000;
constexpr long long kHoldNumLimit = 99999999;

std::shared_ptr<TextField> makeField(const std::string& placeholder) {
    auto field = std::make_shared<TextField>();
    field->setFont(S7Font());
    field->setTextColor(T1Color());
    field->setTextAlignment(TextAlignment::Center);
    field->setPlaceholder(placeholder);
    field->setBorderWidth(0.5);
    field->setBorderColor(B4Color());
    field->setReturnKeyType(ReturnKeyType::Done);
    return field;
}

// The leading number of a text ("12.5.3" reads 12.5; "" reads 0).
double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

// setup runs only after a shared_ptr owns the cell, because shared_from_this cannot work inside
// the constructor.
std::shared_ptr<EditChiCangTableViewCell> EditChiCangTableViewCell::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<EditChiCangTableViewCell>(std::move(reuseIdentifier));
    cell->setup();
    return cell;
}

EditChiCangTableViewCell::EditChiCangTableViewCell(std::string reuseIdentifier) : TickedGoodsTableViewCell(std::move(reuseIdentifier)) {}

// Disposes the field subscriptions so they do not outlive the cell.
EditChiCangTableViewCell::~EditChiCangTableViewCell() { stopFollowing(); }

void EditChiCangTableViewCell::setup() {
    holdNumTextField_ = makeField("持股数");
    costPriceTextField_ = makeField("成本价");
    auto self = std::static_pointer_cast<EditChiCangTableViewCell>(shared_from_this());
    holdNumTextField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(self));
    costPriceTextField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(self));
    contentView().addSubview(holdNumTextField_);
    contentView().addSubview(costPriceTextField_);
}

void EditChiCangTableViewCell::layoutSubviews() {
    TickedGoodsTableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    const double tick = scaledSize(40), gap = scaledSize(8);
    // Each field takes 28% of the width left of the tick. For example, with a width of 375, a tick
    // of 40 and a gap of 8, each field is 93.8 wide, cost starts at 273.2, count at 171.4, and the
    // labels get 123.4.
    const double fieldWidth = (bounds.width() - tick) * 0.28, fieldHeight = scaledSize(30);
    const double fieldY = (bounds.height() - fieldHeight) / 2;
    costPriceTextField_->setFrame({bounds.width() - gap - fieldWidth, fieldY, fieldWidth, fieldHeight});
    holdNumTextField_->setFrame({bounds.width() - 2 * (gap + fieldWidth), fieldY, fieldWidth, fieldHeight});
    // Clamped at 0 so a narrow cell never gets a negative label width.
    layoutTickAndLabels(tick, std::max(0.0, holdNumTextField_->frame().x() - gap - tick));
}

void EditChiCangTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods) {
    if (!goods) return;
    TickedGoodsTableViewCell::configWithGoodsModel(goods);
    holdNumTextField_->setText(goods->getVolString());
    costPriceTextField_->setText(goods->getChiCangCostPriceString());
    // The tag carries the goods id to didBeginEditing, which casts it back to uint32.
    codeLabel()->setTag(static_cast<long>(goods->goodsId()));
}

void EditChiCangTableViewCell::stopFollowing() {
    for (auto& subscription : following_) subscription->dispose();
    following_.clear();
}

void EditChiCangTableViewCell::prepareForReuse() {
    // The pending change stays with its security and stops following these fields.
    stopFollowing();
    // Cleared so the next editing session starts a new pending record for the next security.
    tempGoodsModel_.set(nullptr);
    TickedGoodsTableViewCell::prepareForReuse();
    holdNumTextField_->setText("");
    costPriceTextField_->setText("");
}

bool EditChiCangTableViewCell::acceptsInput(bool costField, const std::string& text, std::size_t location, std::size_t length,
                                            const std::string& replacement) {
    // Deletions are always allowed.
    if (replacement.empty()) return true;
    location = std::min(location, text.size());
    // The text as it would read after the edit. For example, "12.5" with "0" inserted at 4 gives
    // "12.50".
    const std::string candidate = text.substr(0, location) + replacement + text.substr(std::min(text.size(), location + length));
    if (costField)
        return (isNumber(replacement) || replacement == ".") && candidate.size() <= kCostMaxLength && leadingNumber(candidate) < kCostLimit;
    // Longer texts than a 64-bit number holds are far over the limit (and would not read back).
    return isNumber(replacement) && candidate.size() <= 18 && std::atoll(candidate.c_str()) <= kHoldNumLimit;
}

bool EditChiCangTableViewCell::shouldChangeCharacters(TextField& field, std::size_t location, std::size_t length,
                                                      const std::string& replacement) {
    // The field is identified by address, so any field other than the cost field is checked as the
    // share count.
    return acceptsInput(&field == costPriceTextField_.get(), field.text(), location, length, replacement);
}

void EditChiCangTableViewCell::didBeginEditing(TextField&) {
    auto pending = tempGoodsModel_.value();
    // The pending record is made once and then shared by both fields across editing sessions until
    // the cell is reused.
    if (!pending) {
        pending = std::make_shared<GoodsModel>();
        std::weak_ptr<GoodsModel> weakPending = pending;
        // Both values follow their fields from now on, starting with what they show.
        following_.push_back(observeValues(holdNumTextField_->textProperty()).subscribe([weakPending](const std::string& text) {
            if (auto record = weakPending.lock()) record->setVol(std::atoll(text.c_str()));
        }));
        following_.push_back(observeValues(costPriceTextField_->textProperty()).subscribe([weakPending](const std::string& text) {
            if (auto record = weakPending.lock()) record->setChiCangCostPrice(static_cast<float>(leadingNumber(text)));
        }));
        pending->setGoodsId(static_cast<std::uint32_t>(codeLabel()->tag()));
        tempGoodsModel_.set(pending);
    }
    // Set again on each editing session, so the record follows a tag that configWithGoodsModel
    // changed after the record was made.
    pending->setGoodsId(static_cast<std::uint32_t>(codeLabel()->tag()));
}

bool EditChiCangTableViewCell::shouldReturn(TextField& field) {
    // Done on the share count moves to the cost field; Done on the cost field closes the keyboard.
    if (&field == holdNumTextField_.get()) costPriceTextField_->becomeFirstResponder();
    else field.resignFirstResponder();
    return true;
}

}  // namespace zt
