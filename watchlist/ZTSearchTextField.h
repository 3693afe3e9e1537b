#pragma once
// The text field of stock search: its input view is the stock keyboard, whose keys it turns into
// text of at most 6 characters; it can hand over to the platform keyboard, and passes the
// keyboard's confirm key to its owner.

#include "KeyBoardView.h"

#include "views/TextField.h"

#include <memory>

namespace zt {

class ZTSearchTextFieldDelegate {
public:
    virtual ~ZTSearchTextFieldDelegate() = default;
    // The user confirmed the search: the owner opens its first result.
    virtual void textFieldSearchGoodsModel() {}
};

class ZTSearchTextField : public TextField, public KeyBoardViewDelegate {
public:
    static constexpr std::size_t kMaxLength = 6;

    // Use make(): the keyboard needs the field as a shared object.
    static std::shared_ptr<ZTSearchTextField> make(const Rect& frame);
    explicit ZTSearchTextField(const Rect& frame);

    long keyBoardViewType() const { return keyBoardViewType_; }
    // 1: the platform keyboard; anything else: a new stock keyboard (on its number pad). A keyboard
    // on screen is replaced at once.
    void setKeyBoardViewType(long type);
    const std::shared_ptr<KeyBoardView>& keyboardView() const { return keyboardView_; }

    void setSearchDelegate(std::weak_ptr<ZTSearchTextFieldDelegate> delegate) { searchDelegate_ = std::move(delegate); }

    void keyboard(KeyBoardView& keyboard, Button& key, const std::optional<std::string>& text) override;
    void keyboard(KeyBoardView& keyboard, Button& key) override;
    void changeKeyboardType() override;
    void searchGoodsModel() override;

private:
    long keyBoardViewType_ = 0;
    std::shared_ptr<KeyBoardView> keyboardView_;
    std::weak_ptr<ZTSearchTextFieldDelegate> searchDelegate_;
};

}  // namespace zt
