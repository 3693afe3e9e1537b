/*
 * Implements the reply bar: a text view with a placeholder, a face button that swaps the system
 * keyboard for a grid of faces, a send button, and a strip above the bar naming whom a draft
 * answers. Typing goes through shouldChangeText, which refuses late or over-long input and trims
 * pastes, and then through didChange, which strips disallowed characters. didChange, chooseFace
 * and deleteText all end in draftEdited, which reports to the delegate only when the text really
 * changed. Lengths are counted in UTF-16 units, while selections and edits work on UTF-8 byte
 * offsets. The bar clears itself only after the delegate accepts the text, and restoreText puts a
 * returned text back.
 */
#include "CorvessaKeyboardView.h"

#include "community/EmojiFaces.h"
#include "community/KYEmojiLabel.h"
#include "graphics/Utf16Offsets.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/DeviceProfile.h"

namespace zt {

namespace {

constexpr const char* kFaceCell = "FaceViewCell";
// The grid has 35 items, seven to a row: items 0 to 33 show faces from emojiKey_, and item 34 is
// the delete key.
constexpr int kFaceItems = 35;
constexpr int kDeleteItem = 34;
constexpr int kFacesPerRow = 7;
constexpr double kGridHeight = 250, kGridHeaderHeight = 24, kItemHeight = 40;
constexpr int kFaceTag = 1, kDeleteTag = 2;

double screenWidth() { return DeviceProfile::current().screenSize().width; }

// UTF-16 length of the first `bytes` bytes (the whole text by default), the unit the length limits
// are measured in.
std::size_t units(const std::string& text, std::size_t bytes = std::string::npos) { return utf16LengthOfUtf8(text, bytes); }

// The code point starting at `at`, and its length in bytes.
std::pair<char32_t, std::size_t> decode(const std::string& text, std::size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The length comes from the lead byte and is clipped at the text's end, so a cut-off sequence
    // never reads past it. Example: é, bytes C3 A9, has lead C3 < E0, so length 2 and c = (0x03 <<
    // 6) | 0x29 = 0xE9.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - at);
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {c, length};
}

// The code points that trimmedText strips from both ends.
bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000 || c == 0x00A0 || c == 0x85 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029; }

}  // namespace

// Every code point above 0xFFEF lies outside these ranges, so emoji and any other character
// outside them are stripped from the bar's text.
bool isAllowedCommentCharacter(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xBE) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x80 && c <= 0x9F) || (c >= 0x2000 && c <= 0x201F) || c == '\r' || c == '\n';
}

namespace {

// `text` without the characters a comment may not hold.
std::string allowedCommentText(const std::string& text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        auto [c, length] = decode(text, at);
        if (isAllowedCommentCharacter(c)) kept.append(text, at, length);
        at += length;
    }
    return kept;
}

}  // namespace

// Trims blanks from both ends, one code point at a time. An all-blank text gives an empty string,
// which is how the bar tells it holds no draft.
std::string trimmedText(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        auto [c, length] = decode(text, begin);
        if (!isBlank(c)) break;
        begin += length;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!isBlank(decode(text, start).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

CorvessaKeyboardView::CorvessaKeyboardView() : CorvessaKeyboardView(Rect{}) {}

CorvessaKeyboardView::CorvessaKeyboardView(const Rect& frame) : View(frame) {}

std::shared_ptr<CorvessaKeyboardView> CorvessaKeyboardView::self() {
    return std::static_pointer_cast<CorvessaKeyboardView>(shared_from_this());
}

// Must run before the bar is used. setupView builds each subview only once and setupCollectionView
// builds the grid only once, so a second call changes only the delegate, the placeholder and the
// face list.
void CorvessaKeyboardView::initWithPlaceString(const std::string& placeString, std::weak_ptr<tapSendButton> delegate) {
    delegate_ = std::move(delegate);
    setBorderWidth(1);
    setBorderColor(B4Color());
    setBackgroundColor(T6Color());
    setHidden(true);
    setUserInteractionEnabled(true);
    placeString_ = placeString;
    emojiKey_ = emojiKeyList();
    setupView();
    setupCollectionView();
}

void CorvessaKeyboardView::setupView() {
    if (!textView_) {
        textView_ = std::make_shared<TextView>();
        textView_->setTextColor(T1Color());
        textView_->setFont(S7Font());
        // The return key reads Send: shouldChangeText turns a typed newline into a send.
        textView_->setReturnKeyType(ReturnKeyType::Send);
        textView_->setEnablesReturnKeyAutomatically(true);
        textView_->setDelegate(self());
        addSubview(textView_);
    }
    if (!placeLabel_) {
        placeLabel_ = std::make_shared<Label>();
        // The placeholder lets touches through to the text view underneath.
        placeLabel_->setUserInteractionEnabled(false);
        placeLabel_->setTextColor(T2Color());
        placeLabel_->setFont(S7Font());
        placeLabel_->setBackgroundColor(Color::clear());
        textView_->addSubview(placeLabel_);
    }
    placeLabel_->setText(placeString_);
    if (!addresseeStrip_) {
        addresseeStrip_ = std::make_shared<View>();
        addresseeStrip_->setBackgroundColor(T6Color());
        addresseeStrip_->setBorderWidth(1);
        addresseeStrip_->setBorderColor(B4Color());
        // The strip takes no touches, so it never blocks the table behind it.
        addresseeStrip_->setUserInteractionEnabled(false);
        addresseeStrip_->setHidden(true);
        addresseeLabel_ = std::make_shared<Label>();
        addresseeLabel_->setTextColor(T2Color());
        addresseeLabel_->setFont(S9Font());
        addresseeLabel_->setBackgroundColor(Color::clear());
        addresseeLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
        addresseeStrip_->addSubview(addresseeLabel_);
        addSubview(addresseeStrip_);
    }
    if (!faceBtn_) {
        faceBtn_ = std::make_shared<Button>();
        faceBtn_->setImage(originalImageNamed("icon_faceKeyboard01"), ControlState::Normal);
        faceBtn_->setImage(originalImageNamed("icon_faceKeyboard02"), ControlState::Highlighted);
        faceBtn_->setImage(originalImageNamed("icon_Keyboard01"), ControlState::Selected);
        faceBtn_->setImage(originalImageNamed("icon_Keyboard02"), ControlState::Selected | ControlState::Highlighted);
        std::weak_ptr<CorvessaKeyboardView> weak = self();
        faceBtn_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto bar = weak.lock()) bar->tapFaceBtn();
        });
        addSubview(faceBtn_);
    }
    if (!sendBtn_) {
        sendBtn_ = std::make_shared<Button>();
        sendBtn_->setImage(originalImageNamed("icon_send02"), ControlState::Normal);
        sendBtn_->setImage(originalImageNamed("icon_send01"), ControlState::Disabled);
        std::weak_ptr<CorvessaKeyboardView> weak = self();
        sendBtn_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto bar = weak.lock()) bar->tapSendBtn();
        });
        // Disabled until the bar holds text other than blanks.
        sendBtn_->setEnabled(false);
        addSubview(sendBtn_);
    }
    setNeedsLayout();
}

void CorvessaKeyboardView::layoutSubviews() {
    View::layoutSubviews();
    if (!textView_) return;
    const double width = screenWidth(), height = bounds().height();
    // Laid out from the screen width, not the bar's bounds. The text view runs from 15 to 110
    // short of the right edge, the face button starts 95 short of it and send starts 56 short (all
    // scaled).
    textView_->setFrame({scaledSize(15), 0, std::round(width - scaledSize(110)), height});
    const double labelHeight = std::ceil(S7Font().lineHeight());
    placeLabel_->setFrame({scaledSize(5), (height - labelHeight) / 2, textView_->bounds().width() - scaledSize(5), labelHeight});
    const double faceWidth = scaledSize(24), faceHeight = scaledSize(20);
    faceBtn_->setFrame({std::round(width - scaledSize(95)), (height - faceHeight) / 2, faceWidth, faceHeight});
    const double sendWidth = scaledSize(38), sendHeight = scaledSize(22);
    sendBtn_->setFrame({std::round(width - scaledSize(56)), (height - sendHeight) / 2, sendWidth, sendHeight});
    // The strip sits on top of the bar, its name where the placeholder's begins.
    const double nameHeight = std::ceil(S9Font().lineHeight()), stripHeight = nameHeight + scaledSize(8);
    // A negative y puts the strip above the bar's top. heightShownAbove reports its height to the
    // screen.
    addresseeStrip_->setFrame({0, -stripHeight, width, stripHeight});
    addresseeLabel_->setFrame({scaledSize(20), (stripHeight - nameHeight) / 2, width - scaledSize(40), nameHeight});
}

void CorvessaKeyboardView::setupCollectionView() {
    if (faceCollectionView_) return;
    const double width = screenWidth();
    faceCollectionView_ = std::make_shared<CollectionView>(Rect{0, 0, width, kGridHeight});
    faceCollectionView_->setBackgroundColor(T6Color());
    faceCollectionView_->registerCell(kFaceCell, [](const std::string& identifier) {
        return std::make_shared<CollectionViewCell>(identifier);
    });
    faceCollectionView_->registerSupplementary(SupplementaryKind::Header, "FaceHeader", [](const std::string&) {
        return std::make_shared<CollectionReusableView>();
    });
    FlowLayout& layout = faceCollectionView_->collectionViewLayout();
    layout.setHeaderReferenceSize({width, kGridHeaderHeight});
    // Seven items fill each row across the full width, with no spacing between them.
    layout.setItemSize({width / kFacesPerRow, kItemHeight});
    layout.setMinimumLineSpacing(0);
    layout.setMinimumInteritemSpacing(0);
    faceCollectionView_->setDataSource(self());
    faceCollectionView_->setCollectionDelegate(self());
}

int CorvessaKeyboardView::numberOfItems(CollectionView&, int) { return kFaceItems; }

std::shared_ptr<CollectionReusableView> CorvessaKeyboardView::viewForSupplementary(CollectionView& view, SupplementaryKind kind, int) {
    return view.dequeueReusableSupplementary(kind, "FaceHeader");
}

std::shared_ptr<CollectionViewCell> CorvessaKeyboardView::cellForItem(CollectionView& collectionView, IndexPath path) {
    auto cell = collectionView.dequeueReusableCell(kFaceCell);
    View& content = cell->contentView();
    // Iterates over a copy, since removing a subview changes the list. Reused cells are emptied
    // before they are filled again.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(content.subviews())) sub->removeFromSuperview();
    const Size item = collectionView.collectionViewLayout().itemSize();
    if (path.row < kDeleteItem) {
        auto face = std::make_shared<KYEmojiLabel>(Rect{(item.width - 24) / 2, (item.height - 24) / 2, 24, 24});
        // A face is a quarter taller than the font's line: it may reach past the 24-point box.
        face->setAllowsOverflow(true);
        face->setTag(kFaceTag);
        face->setNumberOfLines(0);
        face->setFont(Font::system(14));
        face->setTextAlignment(TextAlignment::Center);
        face->setBackgroundColor(Color::clear());
        face->setLineBreakMode(LineBreakMode::CharWrap);
        face->setUserInteractionEnabled(false);
        face->useCommunityFaces();
        face->setEmojiText(emojiKey_[static_cast<std::size_t>(path.row)]);
        content.addSubview(face);
    } else {
        auto erase = std::make_shared<Button>(Rect{(item.width - 24) / 2, (item.height - 13) / 2, 24, 13});
        erase->setTag(kDeleteTag);
        erase->setImage(originalImageNamed("icon_faceDelete01"));
        std::weak_ptr<CorvessaKeyboardView> weak = self();
        erase->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto bar = weak.lock()) bar->deleteText();
        });
        content.addSubview(erase);
    }
    return cell;
}

void CorvessaKeyboardView::didSelectItem(CollectionView&, IndexPath path) { chooseFace(path.row); }

void CorvessaKeyboardView::chooseFace(int item) {
    const std::string& text = textView_->text();
    // No face is added once the text is longer than kMaxFaceLength units, or for an item outside
    // the grid.
    if (units(text) > kMaxFaceLength || item < 0 || item >= kFaceItems) return;
    const TextRange selection = textView_->selectedRange();
    const std::string& face = emojiKey_[static_cast<std::size_t>(item)];
    if (!face.empty()) {
        showPlaceholder(false);
        sendBtn_->setEnabled(true);
    }
    std::string changed = text;
    // The face replaces the selection, or goes in at the caret when nothing is selected.
    changed.replace(selection.location, selection.length, face);
    textView_->setText(changed);
    // The old selection's length after the face, kept within the text.
    textView_->setSelectedRange({selection.location + face.size(), selection.length});
    draftEdited();
}

void CorvessaKeyboardView::deleteText() {
    const TextRange selection = textView_->selectedRange();
    // With the caret at the very start, nothing is deleted.
    if (selection.location == 0) return;
    std::string text = textView_->text();
    std::size_t start = selection.location, length = selection.length;
    if (length == 0) {
        // With nothing selected, the whole code point behind the caret goes. Example: with the
        // caret at 5 after a 3-byte character starting at 2, start steps back to 2 and length is
        // 3.
        start = selection.location - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        length = selection.location - start;
    }
    text.erase(start, length);
    textView_->setText(text);
    // Once only blanks remain, send is disabled and the placeholder returns.
    if (trimmedText(text).empty()) {
        sendBtn_->setEnabled(false);
        showPlaceholder(true);
    }
    draftEdited();
}

void CorvessaKeyboardView::draftEdited() {
    // A keystroke whose character the bar strips, or a delete key at the start, leaves the draft
    // as it was: it is still the one sent before.
    if (textView_->text() == draftText_) return;
    // Stored so that the next call can tell whether anything changed.
    draftText_ = textView_->text();
    if (auto delegate = delegate_.lock()) delegate->draftEdited();
}

void CorvessaKeyboardView::tapFaceBtn() {
    // The text view takes focus first, so the swapped input view appears straight away.
    textView_->becomeFirstResponder();
    faceBtn_->setSelected(!faceBtn_->isSelected());
    // Toggles between the face grid and the system keyboard. reloadInputViews applies the change
    // while the text view has focus.
    if (textView_->inputView() == faceCollectionView_) textView_->setInputView(nullptr);
    else textView_->setInputView(faceCollectionView_);
    textView_->reloadInputViews();
}

bool CorvessaKeyboardView::shouldChangeText(TextView& view, TextRange range, const std::string& replacement) {
    // Deletions always go through.
    if (replacement.empty()) return true;
    // Typing is refused once the insertion point lies more than kMaxTypingStart units into the
    // text.
    if (units(view.text(), range.location) > kMaxTypingStart) return false;
    // Return sends unless the text is blank, and the newline itself never enters the text.
    if (replacement == "\n") {
        if (!trimmedText(view.text()).empty()) tapSendBtn();
        else alertMessageOnWindow("评论内容不能为空");
        return false;
    }
    // A paste that would take the text past the limit goes in cut to it, counted without the
    // characters the bar strips (emoji), so that those take no room from what stays.
    const std::size_t kept = units(view.text()) - units(view.text().substr(range.location, range.length));
    if (units(replacement) > 1 && kept + units(replacement) > kMaxFaceLength) {
        const std::string allowed = allowedCommentText(replacement);
        const std::size_t room = kept < kMaxFaceLength ? kMaxFaceLength - kept : 0;
        std::size_t bytes = 0;
        while (bytes < allowed.size()) {
            const std::size_t length = decode(allowed, bytes).second;
            // Stops before any code point that would pass the room, so a two-unit character is
            // never split.
            if (units(allowed, bytes + length) > room) break;
            bytes += length;
        }
        // Inserts the cut text itself and refuses the original paste; nothing goes in when there
        // is no room.
        if (bytes > 0) view.replaceSelection(allowed.substr(0, bytes));
        return false;
    }
    // Single characters and pastes that fit go through, and didChange strips disallowed characters
    // afterwards.
    return true;
}

void CorvessaKeyboardView::didChange(TextView& view) {
    // Strips the whole text, blanks and all, so typing never rewrites what the user wrote; a text
    // over the limit is left as it is, but the placeholder and the send button always follow it.
    if (units(view.text()) <= kMaxFaceLength) disable_emoji(view.text());
    bool empty = trimmedText(textView_->text()).empty();
    sendBtn_->setEnabled(!empty);
    showPlaceholder(empty);
    draftEdited();
}

void CorvessaKeyboardView::disable_emoji(const std::string& text) {
    // Drops disallowed code points and moves the selection back by the bytes removed before it and
    // inside it. Example: 'a', a 4-byte emoji, then 'b', with the caret at 5, gives the kept text
    // "ab" with the caret at 1.
    const TextRange selection = textView_->selectedRange();
    std::string kept;
    std::size_t removedBeforeCaret = 0, removedInSelection = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto [c, length] = decode(text, at);
        if (isAllowedCommentCharacter(c)) {
            kept.append(text, at, length);
        } else if (at < selection.location) {
            removedBeforeCaret += length;
        } else if (at < selection.end()) {
            removedInSelection += length;
        }
        at += length;
    }
    // When nothing was removed, the text stays as it is and the same selection is set again.
    if (kept.size() == text.size()) {
        textView_->setSelectedRange(selection);
        return;
    }
    textView_->setText(kept);
    textView_->setSelectedRange({selection.location - removedBeforeCaret, selection.length - removedInSelection});
}

void CorvessaKeyboardView::tapSendBtn() {
    const std::string text = textView_->text();
    // A delegate that refuses, because a send is already running, leaves the text and the bar as
    // they are. With no delegate, the bar clears anyway.
    if (auto delegate = delegate_.lock(); delegate && !delegate->sendCommentContent(text)) return;
    // Clearing draftText_ as well means the next edit is reported as a change.
    textView_->setText("");
    draftText_.clear();
    textView_->resignFirstResponder();
    showPlaceholder(true);
    sendBtn_->setEnabled(false);
    setHidden(true);
}

// The bar holds the draft until it is sent or the user clears it: hiding and showing the bar keep
// it. A text put back goes before what the user has begun since, so neither is lost.
void CorvessaKeyboardView::restoreText(const std::string& text) {
    const std::string typed = textView_->text();
    // An empty text, or one the bar already holds exactly, is ignored, so a returned reply is not
    // doubled.
    if (text.empty() || typed == text) return;
    // Example: a returned "hi" while the user has typed "yo" gives "hi\nyo", with the caret at the
    // end.
    const std::string draft = typed.empty() ? text : text + "\n" + typed;
    textView_->setText(draft);
    draftText_ = draft;
    textView_->setSelectedRange({draft.size(), 0});
    bool empty = trimmedText(draft).empty();
    sendBtn_->setEnabled(!empty);
    showPlaceholder(empty);
}

void CorvessaKeyboardView::setPlaceString(const std::string& placeString) {
    placeString_ = placeString;
    // Before setupView has run there is no label to update, and only the stored string changes.
    if (placeLabel_) showPlaceholder(trimmedText(textView_->text()).empty());
}

void CorvessaKeyboardView::setNamesAddressee(bool names) {
    namesAddressee_ = names;
    if (placeLabel_) showPlaceholder(!holdsDraft());
}

// A bar that is missing or holds only blanks counts as holding no draft.
bool CorvessaKeyboardView::holdsDraft() const { return textView_ && !trimmedText(textView_->text()).empty(); }

double CorvessaKeyboardView::heightShownAbove() const {
    // Returns 0 while the strip is hidden.
    return addresseeStrip_ && !addresseeStrip_->isHidden() ? addresseeStrip_->frame().height() : 0;
}

// The placeholder over an empty bar; over a draft, the strip above the bar names whom it answers.
void CorvessaKeyboardView::showPlaceholder(bool show) {
    placeLabel_->setText(show ? placeString_ : "");
    // The strip's label always takes the current placeholder string, even while the strip is
    // hidden.
    addresseeLabel_->setText(placeString_);
    // The strip shows only over a draft, and only when namesAddressee_ is set.
    const bool hidden = show || !namesAddressee_;
    // Returns early when the strip's visibility has not changed, so the owner is not laid out
    // again for nothing.
    if (addresseeStrip_->isHidden() == hidden) return;
    addresseeStrip_->setHidden(hidden);
    // The strip covers what lies above the bar: the owner lays out what it keeps in sight.
    if (auto* owner = superview()) owner->setNeedsLayout();
}

}  // namespace zt
