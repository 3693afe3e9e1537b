/*
 * Holds two views. BuyCombineView is one card: a circle coloured by total income, cut by a line,
 * with total and daily income and the portfolio name as labels. BuyCombineHeaderView pages such
 * cards, three to a page width, above a page control and a row of four sort tabs.
 * configWithCombineBeanViewModelArray stores the beans and rebuilds every card; without an array,
 * nine empty placeholder cards are shown. A tap on a card reaches the delegate with the card's
 * tag.
 */
#include "BuyCombineHeaderView.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "graphics/GraphicsContext.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "views/Gestures.h"

#include <cmath>

namespace zt {

namespace {

constexpr int kPlaceholderCards = 9;
constexpr int kCardsPerPage = 3;

// The screen-class factor k of the card labels (1, 1.12 or 1.29).
double screenFactor() { return scaledSize(100) / 100; }

std::shared_ptr<Label> cardLabel(const std::string& text, const Font& font, const Color& color) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    return label;
}

}  // namespace

// ---- card

void BuyCombineView::initWithCombine(CombineBeanPtr bean) {
    combineBean_ = std::move(bean);
    // The labels are rebuilt on every call, so fresh values in the bean show up.
    remakeLabels();
}

std::string BuyCombineView::getFormatString(const CombineText& text) {
    float value = text ? static_cast<float>(doubleValue(*text)) : 0.0f;
    // The value is narrowed to float and divided by 100 before formatting. Example: "1234" gives
    // "12.34%". No text gives "0.00%".
    return formatText("%.2f%%", static_cast<double>(value) / 100.0);
}

std::string BuyCombineView::joinPlusSignBeforeDayIncome(const std::string& text) const {
    double day = combineBean_ && combineBean_->dayIncome() ? doubleValue(*combineBean_->dayIncome()) : 0;
    // The plus sign is added only for a day income above 0; zero or no value leaves the text
    // unchanged.
    return day > 0 ? "+" + text : text;
}

Color BuyCombineView::getColor() const {
    // The colour is taken from the formatted total, that is the value divided by 100 to two
    // places, read back through doubleValue.
    return CombineBean::getSubviewColor(doubleValue(getFormatString(combineBean_ ? combineBean_->totalIncome() : std::nullopt)));
}

void BuyCombineView::remakeLabels() {
    // The previous labels are removed first, so repeated calls do not stack labels.
    for (const auto& label : lineArray_) label->removeFromSuperview();
    lineArray_.clear();
    const CombineText total = combineBean_ ? combineBean_->totalIncome() : std::nullopt;
    const CombineText day = combineBean_ ? combineBean_->dayIncome() : std::nullopt;
    lineArray_.push_back(cardLabel(getFormatString(total), S4Font(), T6Color()));
    lineArray_.push_back(cardLabel(formatText(localizedString("日 %s").c_str(), joinPlusSignBeforeDayIncome(getFormatString(day)).c_str()),
                                   S9Font(), T5Color()));
    lineArray_.push_back(cardLabel(combineBean_ ? combineBean_->groupName().value_or("") : "", S8Font(), T1Color()));
    for (const auto& label : lineArray_) addSubview(label);
    setNeedsLayout();
    setNeedsDisplay();
}

void BuyCombineView::layoutSubviews() {
    // Layout needs exactly the three labels remakeLabels makes.
    if (lineArray_.size() != 3) return;
    const double w = bounds().size.width;
    const double k = screenFactor();
    auto place = [&](Label& label, double width, double top, bool bottomAt) {
        label.sizeToFit();
        double height = label.frame().size.height;
        label.setFrame({{(w - width) / 2, bottomAt ? top - height : top}, {width, height}});
    };
    // On the larger classes each offset is rounded as a whole.
    auto offset = [&](double value) { return k == 1 ? value : std::round(value); };
    // With the circle centred at w/2: the total ends 15k below the centre, the divider is at w/2 +
    // 5, the daily line starts 7k below the centre, and the name starts 7k below the circle's
    // bottom at w - 15. Example: w 120, k 1 gives 60, 65, 67 and 112.
    place(*lineArray_[0], w - offset(30 * k), offset((w - 30) / 2 + 15 * k), true);
    place(*lineArray_[1], w - offset(30 * k), offset((w - 30) / 2 + 15 + 7 * k), false);
    place(*lineArray_[2], w, offset(w - 30 + 15 + 7 * k), false);
}

void BuyCombineView::draw(GraphicsContext& ctx, const Rect& rect) {
    const double w = bounds().size.width;
    ctx.setFillColor(Color::white());
    ctx.fillRect(rect);
    ctx.setFillColor(getColor());
    // The circle is inset 15 on each side, so its diameter is the card width less 30.
    ctx.fillEllipse({{15, 15}, {w - 30, w - 30}});
    ctx.setLineCap(LineCap::Square);
    ctx.setLineWidth(0.5);
    ctx.setStrokeColor(B2Color());
    ctx.strokeLine({25, w / 2 + 5}, {w - 25, w / 2 + 5});
}

// ---- header

BuyCombineHeaderView::BuyCombineHeaderView() : sortHelper_(std::make_shared<SortHelper>()) {
    sortHelper_->setSelectedColor(C3Color());
    sortHelper_->setDefaultColor(T2Color());
    // The header's colours and type go to the sort helper before any tab is added to it.
    sortHelper_->setSortHelperType(1);
}

void BuyCombineHeaderView::configWithCombineBeanViewModelArray(std::optional<std::vector<CombineBeanPtr>> array) {
    array_ = std::move(array);
    setupSubViews();
}

void BuyCombineHeaderView::redrawCards() {
    for (const auto& card : cards())
        if (card->combineBean()) card->initWithCombine(card->combineBean());
}

std::vector<std::shared_ptr<BuyCombineView>> BuyCombineHeaderView::cards() const {
    std::vector<std::shared_ptr<BuyCombineView>> found;
    if (!headScrollView_) return found;
    for (const auto& view : headScrollView_->subviews())
        if (auto card = std::dynamic_pointer_cast<BuyCombineView>(view)) found.push_back(card);
    return found;
}

void BuyCombineHeaderView::setupSubViews() {
    const double W = frame().size.width, H = frame().size.height;
    // a is the space kept below the strip; b is the height of the tab row.
    const double a = scaledSize(55), b = scaledSize(28);
    // The strip, page control and tab row are created once. Later calls only resize the content,
    // update the page count and rebuild the cards.
    if (!headScrollView_) {
        headScrollView_ = std::make_shared<ScrollView>(Rect{{0, 0}, {W, H - a}});
        headScrollView_->setPagingEnabled(true);
        headScrollView_->setBackgroundColor(Color::white());
        headScrollView_->setBounces(false);
        headScrollView_->setClipsToBounds(false);
        // The header is the strip's delegate, so scrolling updates the page control.
        headScrollView_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(std::static_pointer_cast<BuyCombineHeaderView>(View::shared_from_this())));
    }
    const int n = array_ ? static_cast<int>(array_->size()) : kPlaceholderCards;
    // Pages round up. Example: 7 cards give 3 pages, and an empty array gives 0.
    const int pages = (n + kCardsPerPage - 1) / kCardsPerPage;
    // The content is one view width per page, while each card is a third of that.
    headScrollView_->setContentSize({W * pages, H - a});
    if (!headScrollView_->superview()) addSubview(headScrollView_);

    const double y = W <= 320 ? W / 3 + 20 : W / 3 + scaledSize(16);
    if (!pageControl_) {
        pageControl_ = std::make_shared<PageControl>();
        addSubview(pageControl_);
        // The page control's centre is stored only when it is first created, so a later change of
        // width does not move it.
        pageControlCentreY_ = y;
        pageControl_->setCurrentPage(0);
        pageControl_->setCurrentPageIndicatorTintColor(C1Color());
        pageControl_->setPageIndicatorTintColor(T4Color());
        pageControl_->setUserInteractionEnabled(false);
    }
    pageControl_->setNumberOfPages(pages);
    if (!tableTitle_) addTableTitle();

    // The old cards are removed before new ones are added.
    for (const auto& card : cards()) card->removeFromSuperview();
    std::weak_ptr<BuyCombineHeaderView> weak = std::static_pointer_cast<BuyCombineHeaderView>(View::shared_from_this());
    for (int i = 0; i < n; ++i) {
        // Card i sits at i × W/3, so each page width holds three cards.
        auto card = std::make_shared<BuyCombineView>(Rect{{i * W / 3, 0}, {W / 3, H - b - 30}});
        CombineBeanPtr bean = array_ ? (*array_)[static_cast<size_t>(i)] : nullptr;
        card->initWithCombine(bean);
        // The tag is the portfolio's group id, or 0 for a placeholder; tapView reports it.
        card->setTag(bean ? static_cast<std::int64_t>(bean->groupId()) : 0);
        // A card (with the name under its circle) reaches below the strip, which does not clip.
        card->setAllowsOverflow(true);
        headScrollView_->addSubview(card);
        card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            // The closure holds the header weakly, so the card's recognizer does not keep the
            // header alive. Only a recognized tap is forwarded.
            if (auto self = weak.lock(); self && recognizer.state() == GestureRecognizer::State::Recognized) self->tapView(recognizer);
        }));
    }
    setNeedsLayout();
}

void BuyCombineHeaderView::addTableTitle() {
    tableTitle_ = std::make_shared<View>();
    tableTitle_->setUserInteractionEnabled(true);
    tableTitle_->setBackgroundColor(B1Color());
    addSubview(tableTitle_);
    struct Tab {
        const char* text;
        std::int64_t tag;
        bool isDefault;
    } tabs[] = {{"总收益", 5, true}, {"日收益", 2, false}, {"推荐", 101, false}, {"我的组合", 102, false}};
    for (const Tab& tab : tabs) {
        auto label = std::make_shared<Label>();
        label->setText(localizedString(tab.text));
        label->setFont(S8Font());
        label->setBackgroundColor(Color::clear());
        label->setUserInteractionEnabled(true);
        label->setTextColor(T2Color());
        label->setTextAlignment(TextAlignment::Center);
        label->setTag(tab.tag);
        tableTitle_->addSubview(label);
        titleLabels_.push_back(label);
        sortHelper_->addSortItem(label, tab.isDefault, false);
    }
}

void BuyCombineHeaderView::layoutSubviews() {
    const double W = bounds().size.width, H = bounds().size.height;
    const double b = scaledSize(28);
    if (pageControl_) {
        const double width = scaledSize(100), height = scaledSize(50);
        pageControl_->setFrame({{W / 2 - width / 2, pageControlCentreY_ - height / 2}, {width, height}});
    }
    if (tableTitle_) {
        tableTitle_->setFrame({{0, H - b}, {W, b}});
        // Left edge, right at the centre, left at the centre, right edge; each a quarter wide.
        const double xs[] = {0, W / 2 - W / 4, W / 2, W - W / 4};
        for (size_t i = 0; i < titleLabels_.size(); ++i) titleLabels_[i]->setFrame({{xs[i], 0}, {W / 4, b}});
    }
}

void BuyCombineHeaderView::scrollViewDidScroll(ScrollView& scrollView) {
    const double W = bounds().size.width;
    // The page is the offset divided by the width and truncated. Example: an offset of 1.5 widths
    // shows page 1.
    if (W > 0 && pageControl_) pageControl_->setCurrentPage(static_cast<int>(scrollView.contentOffset().x / W));
}

void BuyCombineHeaderView::tapView(GestureRecognizer& recognizer) {
    auto delegate = delegate_.lock();
    // The tapped card's tag is passed on, so a placeholder reports 0.
    if (delegate && recognizer.view()) delegate->tapView(recognizer.view()->tag());
}

}  // namespace zt
