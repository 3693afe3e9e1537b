/*
 * Drives the equipment tab's grid from EquipMainViewModel. viewDidLoad builds the model, registers
 * the game cell, the tool tile and the header, and listens for "EquipViewReFresh". Each appearance
 * and each such notice runs refreshEquipRank, which refetches the equips and reloads. The data
 * source answers from the model's items, a list of sections of beans read through beanAt. A tap
 * routes by the bean's equipId: the game is presented at once with the appearance count, and every
 * other entry first checks the login, showing a prompt whose delegate callback can open the login
 * screen.
 */
#include "EquipViewController.h"

#include "account/UserAccountManager.h"
#include "detail/GoodsDetailDataViewController.h"
#include "equipment/EquipGridCells.h"
#include "equipment/EquipScreens.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "screens/InterfaceFiles.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

namespace {
constexpr const char* kOrvantisCell = "EquipOrvantisCell";
constexpr const char* kToolCell = "EquipCollectionViewCell";
constexpr const char* kHeader = "EquipCollectionHeaderView";
}  // namespace

// A stored object without "goodsId" yields id 0, and one whose "goodsName" is missing or not a
// string keeps the model's default name; only a missing or non-object entry takes the fallback.
GoodsModelPtr lastestGoodsModel() {
    auto goods = std::make_shared<GoodsModel>();
    auto latest = Preferences::standard().value("lastestGoods");
    if (latest && latest->is_object()) {
        goods->setGoodsId(static_cast<std::uint32_t>(latest->contains("goodsId") ? integerValue((*latest)["goodsId"]) : 0));
        if (latest->contains("goodsName") && (*latest)["goodsName"].is_string())
            goods->setGoodsName((*latest)["goodsName"].get<std::string>());
    } else {
        goods->setGoodsId(1);
        goods->setGoodsName(std::string("上证指数"));
    }
    return goods;
}

EquipViewController::~EquipViewController() {
    // The observer is removed only when viewDidLoad registered it, so a screen whose view never
    // loaded leaves the notification centre alone.
    if (observing_) NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void EquipViewController::awakeFromNib() {
    configureTabBarItem(*this, "装备", "img_menuitem_equipment_normal", "img_menuitem_equipment_selected");
}

void EquipViewController::viewDidLoad() {
    BaseCollectionViewController::viewDidLoad();
    view()->setBackgroundColor(B1Color());
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
    // x_ restarts at zero whenever the view loads and is bumped in viewDidAppear, so the first
    // appearance makes it 1.
    x_ = 0;
    viewModel_ = std::make_shared<EquipMainViewModel>();
    setViewModel(viewModel_);
    auto& collection = *collectionView();
    collection.setBackgroundColor(B1Color());
    collection.registerCell(kOrvantisCell, [](const std::string&) { return std::make_shared<EquipOrvantisCell>(); });
    collection.registerCell(kToolCell, [](const std::string&) { return std::make_shared<EquipCollectionViewCell>(); });
    collection.registerSupplementary(SupplementaryKind::Header, kHeader,
                                     [](const std::string&) { return std::make_shared<EquipCollectionHeaderView>(); });
    auto self = std::static_pointer_cast<EquipViewController>(shared_from_this());
    collection.setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
    collection.setCollectionDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
    // The notification closure holds the screen weakly, so a notice arriving after the screen is
    // gone does nothing.
    std::weak_ptr<EquipViewController> weak = self;
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver("EquipViewReFresh", [weak](const Notification&) {
        if (auto screen = weak.lock()) screen->refreshEquipRank();
    });
    observing_ = true;
}

void EquipViewController::viewWillAppear(bool animated) {
    BaseCollectionViewController::viewWillAppear(animated);
    // Refetching on every appearance keeps the grid current after coming back from a tool or from
    // logging in.
    refreshEquipRank();
}

void EquipViewController::viewDidAppear(bool animated) {
    BaseCollectionViewController::viewDidAppear(animated);
    ++x_;
}

void EquipViewController::refreshEquipRank() {
    // Before viewDidLoad has made the model there is nothing to fetch or reload.
    if (!viewModel_) return;
    viewModel_->getEquips();
    collectionView()->reloadData();
}

EquipBeanPtr EquipViewController::beanAt(IndexPath path) const {
    const auto& items = viewModel_->items();
    // Out-of-range sections or rows give null instead of indexing past the model's lists;
    // cellForItem and identityForItem pass that null on.
    if (path.section < 0 || path.section >= static_cast<int>(items.size())) return nullptr;
    const auto& section = items[static_cast<std::size_t>(path.section)];
    if (path.row < 0 || path.row >= static_cast<int>(section.size())) return nullptr;
    return section[static_cast<std::size_t>(path.row)];
}

int EquipViewController::numberOfSections(CollectionView&) {
    return viewModel_ ? static_cast<int>(viewModel_->items().size()) : 0;
}

int EquipViewController::numberOfItems(CollectionView&, int section) {
    const auto& items = viewModel_->items();
    return section < static_cast<int>(items.size()) ? static_cast<int>(items[static_cast<std::size_t>(section)].size()) : 0;
}

std::shared_ptr<CollectionViewCell> EquipViewController::cellForItem(CollectionView& collection, IndexPath path) {
    const auto bean = beanAt(path);
    // Section 0 holds the game entry; every other section uses the square tool tile.
    if (path.section == 0) {
        auto cell = std::dynamic_pointer_cast<EquipOrvantisCell>(collection.dequeueReusableCell(kOrvantisCell));
        cell->configureForEquipBeanViewModel(bean);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<EquipCollectionViewCell>(collection.dequeueReusableCell(kToolCell));
    // The first row of tiles leaves its bottom edge to the row below.
    if (path.row <= 2) cell->setBottomBorderHidden(true);
    cell->configureForEquipBeanViewModel(bean);
    return cell;
}

std::string EquipViewController::identityForItem(CollectionView&, IndexPath path) {
    const auto bean = beanAt(path);
    // An empty identity stands for a path with no bean.
    return bean ? bean->equipId() : std::string();
}

std::shared_ptr<CollectionReusableView> EquipViewController::viewForSupplementary(CollectionView& collection,
                                                                                 SupplementaryKind kind, int) {
    auto header = std::dynamic_pointer_cast<EquipCollectionHeaderView>(collection.dequeueReusableSupplementary(kind, kHeader));
    // Headers are reused, so the title is cleared each time one is handed out.
    if (header) header->titleLabel().setText("");
    return header;
}

std::optional<Size> EquipViewController::sizeForItem(CollectionView&, FlowLayout&, IndexPath path) {
    // With zero spacing, a 375-point-wide view gives the game a 375 × 125 cell and each tool a 125
    // × 125 tile, three to a row; any further section collapses to zero size.
    const double width = view()->frame().width();
    if (path.section == 0) return Size{width, width / 3};
    if (path.section == 1) return Size{width / 3, width / 3};
    return Size{0, 0};
}

std::optional<Size> EquipViewController::referenceSizeForHeader(CollectionView& collection, FlowLayout&, int section) {
    const double width = collection.frame().width();
    // Header heights go through scaledSize, so they follow the screen class rather than the view's
    // width.
    if (section == 0) return Size{width, scaledSize(20)};
    if (section == 1) return Size{width, scaledSize(40)};
    return Size{0, 0};
}

void EquipViewController::didSelectItem(CollectionView&, IndexPath path) {
    const auto bean = beanAt(path);
    if (!bean) return;
    const std::string& id = bean->equipId();
    // The game id is tested before the login check, so a guest can play; the game is presented
    // modally with the appearance count as its idx and is held only weakly in game_.
    if (id == "1000000") {
        auto game = std::dynamic_pointer_cast<EquipOrvantisViewController>(
            InterfaceFiles::instantiate("EquipMain", "EquipOrvantisViewController"));
        if (!game) return;
        game->setIdx(x_);
        game_ = game;
        present(game, false);
        return;
    }
    // Every other id needs a login; the prompt is tagged 1 so clickedButtonAtIndex can tell it
    // apart, and loginPrompt_ keeps it alive while it shows.
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        loginPrompt_ = std::make_shared<AlertView>("", "请先登录后使用相关利器", "立即登录", std::vector<std::string>{"取消"});
        loginPrompt_->setTag(1);
        loginPrompt_->setDelegate(std::static_pointer_cast<AlertViewDelegate>(
            std::static_pointer_cast<EquipViewController>(shared_from_this())));
        loginPrompt_->show(*view());
        return;
    }
    // These four tool ids share the stock-pick list, which gets the tapped bean to know which list
    // it is; ids not named here do nothing.
    if (id == "1201002" || id == "1201003" || id == "1201008" || id == "1201009") {
        auto list = std::dynamic_pointer_cast<EquipGoodsViewController>(
            InterfaceFiles::instantiate("EquipMain", "EquipGoodsViewController"));
        if (!list) return;
        list->setModel(bean);
        pushController(*this, list, true);
    } else if (id == "1101001") {
        // Opens the detail page on the security last shown, or on the fallback index.
        pushController(*this, GoodsDetailDataViewController::initWithNewsBeans(lastestGoodsModel(), 1, 0), true);
    } else if (id == "1301002") {
        pushController(*this, InterfaceFiles::instantiate("EquipMain", "EquipYRWNViewController"), true);
    }
}

void EquipViewController::clickedButtonAtIndex(AlertView& alert, int index) {
    // Only the cancel-index button of the tag-1 prompt opens the login screen; any button press
    // drops the prompt.
    if (index == alert.cancelButtonIndex() && alert.tag() == 1)
        pushController(*this, InterfaceFiles::instantiate("Menu", "LoginViewController"), true);
    loginPrompt_.reset();
}

}  // namespace zt
