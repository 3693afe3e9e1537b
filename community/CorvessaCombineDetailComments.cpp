#include "CorvessaCombineDetailComments.h"

#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "foundation/StringTable.h"
#include "ui/ColorCustom.h"
#include "ui/DeviceUtility.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/ImageView.h"

namespace zt {

CorvessaCombineDetailComments::CorvessaCombineDetailComments(CorvessaCombineDetailViewController& screen) : screen_(screen) {}

CorvessaCombineDetailComments::~CorvessaCombineDetailComments() {
    for (auto& subscription : subscriptions_) subscription->dispose();
}

void CorvessaCombineDetailComments::setupKeyboardView() {
    if (screen_.keyboardView) screen_.keyboardView->setHidden(true);
}

void CorvessaCombineDetailComments::setupCommentButton() {
    auto& button = *screen_.commentBtn;
    button.setTitle(localizedString("评论 (0)"));
    button.setImage(imageNamed("icon_corvessa_comment@2x"));
    button.setTitleFont(S8Font());
    button.setTitleColor(C3Color());
    if (isLowIOS8SystemVersion()) button.setImageEdgeInsets({10, 28, 10, 68});
    button.onTap([] {
        if (!UserAccountManager::sharedUserAccountManager().didLogin()) alertMessageOnWindow(localizedString("登录后才可评论哦"));
    });
}

void CorvessaCombineDetailComments::observeCommands() {
    auto& viewModel = *screen_.detailViewModel();
    std::weak_ptr<ViewController> weak = screen_.weak_from_this();
    auto count = [weak] {
        if (auto self = weak.lock()) static_cast<CorvessaCombineDetailViewController&>(*self).countLoad();
    };
    subscriptions_.push_back(viewModel.loadCommentCommand().values().subscribe([count](const Unit&) { count(); }));
    subscriptions_.push_back(viewModel.loadCommentCommand().errors().subscribe([count](const Error&) { count(); }));
}

void CorvessaCombineDetailComments::addRefreshFooter() {}
void CorvessaCombineDetailComments::addTapRecognizer() {}

void CorvessaCombineDetailComments::willRefresh() {
    auto& viewModel = *screen_.detailViewModel();
    viewModel.setStartIdx("");
    viewModel.setSize(viewModel.commentArray().size());
}

void CorvessaCombineDetailComments::viewDidAppear() {}
void CorvessaCombineDetailComments::viewDidDisappear() {}
void CorvessaCombineDetailComments::scrollViewDidScroll() {}
void CorvessaCombineDetailComments::tableWillDecelerate() { screen_.commentBtn->setUserInteractionEnabled(false); }
void CorvessaCombineDetailComments::tableDidEndDecelerating() { screen_.commentBtn->setUserInteractionEnabled(true); }

int CorvessaCombineDetailComments::numberOfRows(TableView&) { return 0; }
std::shared_ptr<TableViewCell> CorvessaCombineDetailComments::cellForRow(TableView&, IndexPath) {
    return std::make_shared<TableViewCell>();
}
double CorvessaCombineDetailComments::heightForRow(TableView&, IndexPath) { return scaledSize(115); }

double CorvessaCombineDetailComments::heightForHeader(TableView&) { return scaledSize(41); }

std::shared_ptr<View> CorvessaCombineDetailComments::viewForHeader(TableView& table) {
    const double h = scaledSize(41);
    auto header = std::make_shared<View>(Rect{{0, 0}, {table.bounds().width(), h}});
    header->setBackgroundColor(B3Color());
    header->setBorderWidth(0.5);
    header->setBorderColor(B4Color());
    const double mark = scaledSize(7);
    auto image = std::make_shared<ImageView>(Rect{{scaledSize(20), (h - mark) / 2}, {mark, mark}});
    image->setImage(imageNamed("img_classify_mark"));
    header->addSubview(image);
    auto label = std::make_shared<Label>(Rect{{scaledSize(20) + mark + scaledSize(6), 0}, {scaledSize(60), h}});
    label->setText(localizedString("组合讨论"));
    label->setTextColor(C3Color());
    label->setFont(S7Font());
    header->addSubview(label);
    return header;
}

double CorvessaCombineDetailComments::heightForFooter(TableView&) {
    return screen_.detailViewModel()->commentArray().empty() ? scaledSize(25) : 0.1;
}

std::shared_ptr<View> CorvessaCombineDetailComments::viewForFooter(TableView& table) {
    auto label = std::make_shared<Label>(Rect{{0, 0}, {table.bounds().width(), 25}});
    label->setTextColor(T2Color());
    label->setFont(S7Font());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(T6Color());
    if (screen_.detailViewModel()->commentArray().empty()) label->setText(localizedString("暂无评论"));
    return label;
}

void CorvessaCombineDetailComments::didSelectRow(TableView&, IndexPath) {}

}  // namespace zt
