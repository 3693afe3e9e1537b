#pragma once
// The comment input bar of the community screens: a text view with a placeholder, a face button
// that swaps the keyboard for a grid of 30 faces and a delete key, and a send button. It keeps the
// text short, strips characters outside the allowed ranges (emoji among them) as the user types,
// refuses an empty text and hands the text to its delegate on sending. Lengths and positions
// count UTF-16 code units, as the service and its limits do; the text view counts bytes, and the
// conversion happens here. Where the owner asks it to (setNamesAddressee), a strip above the bar
// names whom the draft answers while the bar holds one, since the placeholder then gives way.

#include "community/CorvessaCombineDetailViewModel.h"
#include "screens/CollectionView.h"
#include "views/Button.h"
#include "views/Label.h"
#include "views/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class CorvessaKeyboardView : public View,
                             public TextViewDelegate,
                             public CollectionViewDataSource,
                             public CollectionViewDelegate {
public:
    static constexpr std::size_t kMaxFaceLength = 99;  // a face goes in up to this length
    static constexpr std::size_t kMaxTypingStart = 100;

    CorvessaKeyboardView();
    explicit CorvessaKeyboardView(const Rect& frame);

    // Sets up the bar (once, from its owner's set-up): the placeholder and who receives the text.
    void initWithPlaceString(const std::string& placeString, std::weak_ptr<tapSendButton> delegate);

    const std::shared_ptr<TextView>& textView() const { return textView_; }
    const std::shared_ptr<Label>& placeLabel() const { return placeLabel_; }
    const std::string& placeString() const { return placeString_; }
    // Names the addressee; the placeholder shows it while the bar holds no text, the strip above
    // the bar (where the owner asked for it) while it holds a draft.
    void setPlaceString(const std::string& placeString);
    void setNamesAddressee(bool names);
    const std::shared_ptr<Label>& addresseeLabel() const { return addresseeLabel_; }
    // How far the bar shows above its own top: the strip's height while it is shown. Its owner
    // keeps what lies under it in sight, and lays out again when it changes.
    double heightShownAbove() const;
    // Whether the bar holds a draft: text that is not blank.
    bool holdsDraft() const;
    const std::shared_ptr<Button>& faceBtn() const { return faceBtn_; }
    const std::shared_ptr<Button>& sendBtn() const { return sendBtn_; }
    const std::shared_ptr<CollectionView>& faceCollectionView() const { return faceCollectionView_; }
    const std::vector<std::string>& emojiKey() const { return emojiKey_; }

    // ---- actions
    void tapFaceBtn();
    // Hands the text to the delegate, then empties and hides the bar; a text the delegate does not
    // take now stays as it is.
    void tapSendBtn();
    void deleteText();
    // Removes every character outside the allowed ranges from the text; the caret keeps its place
    // in what remains.
    void disable_emoji(const std::string& text);
    // Puts a text back into the bar (a post that did not go through), ready to send again; the bar
    // keeps it, shown or hidden, until it is sent or cleared.
    void restoreText(const std::string& text);
    // Chooses face `item` of the grid, as a tap does.
    void chooseFace(int item);

    // ---- text view
    bool shouldChangeText(TextView& view, TextRange range, const std::string& replacement) override;
    void didChange(TextView& view) override;
    // ---- face grid
    int numberOfItems(CollectionView&, int) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView, IndexPath path) override;
    std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView&, SupplementaryKind, int) override;
    void didSelectItem(CollectionView&, IndexPath path) override;

    void layoutSubviews() override;

private:
    void setupView();
    // Tells the delegate when the user's edit changed the text.
    void draftEdited();
    void setupCollectionView();
    void showPlaceholder(bool show);
    std::shared_ptr<CorvessaKeyboardView> self();

    std::shared_ptr<TextView> textView_;
    std::shared_ptr<Label> placeLabel_;
    std::string placeString_;
    bool namesAddressee_ = false;
    std::shared_ptr<View> addresseeStrip_;
    std::shared_ptr<Label> addresseeLabel_;
    std::shared_ptr<Button> faceBtn_, sendBtn_;
    std::weak_ptr<tapSendButton> delegate_;
    // The text as the delegate knows it: the draft sent or put back, or as last edited.
    std::string draftText_;
    std::shared_ptr<CollectionView> faceCollectionView_;
    std::vector<std::string> emojiKey_;
};

// Whether a character may stay in a comment: printable ASCII and Latin-1 signs, the C1 controls,
// CJK, the half- and full-width forms, general punctuation up to U+201F, CR and LF.
bool isAllowedCommentCharacter(char32_t c);
// The text without white space and line breaks at either end.
std::string trimmedText(const std::string& text);

}  // namespace zt
