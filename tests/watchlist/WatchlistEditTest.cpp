// The edit list with its category popover and the holdings editor, driven through their views
// against the in-process server on the three screen classes.

#include "watchlist/EditChiCangTableViewCell.h"
#include "watchlist/EditChiCangViewController.h"
#include "watchlist/EditOptionalStockTableViewCell.h"
#include "watchlist/EditOptionalStockViewController.h"
#include "watchlist/OptionalStockTypeCollectionViewCell.h"
#include "watchlist/OptionalStockViewController.h"

#include "Rendering.h"
#include "TouchDriver.h"
#include "SecretMask.h"
#include "WatchlistMemberFixture.h"

#include "foundation/Json.h"
#include "messages/GlobalMessage.h"
#include "network/HttpSignal.h"
#include "services/BaseViewModel.h"
#include "services/ServiceCatalogue.h"
#include "resources/AppInterfaceFiles.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ScreenClass.h"
#include "views/Keyboard.h"
#include "account/UserAccountManager.h"

namespace zt {
namespace {

TEST(HoldingsInput, AcceptsDigitsWithinTheLimitsAtTheCaret) {
    const struct {
        bool cost;
        const char* text;
        std::size_t location, length;
        const char* replacement;
        bool accepted;
    } cases[] = {
        {true, "", 0, 0, ".", true},
        {true, "1234.5", 6, 0, "6", true},     // 1234.56: seven characters
        {true, "1234.56", 7, 0, "7", false},   // an eighth
        {true, "9999.9", 6, 0, "9", true},
        {true, "1000", 4, 0, "0", false},      // 10000
        {true, "12.5", 4, 0, ".", true},       // a second "." reads up to it
        {true, "12", 2, 0, "a", false},
        {true, "12", 2, 0, "-", false},
        {true, "12", 1, 1, "", true},          // deleting always is
        {true, "999", 0, 0, "9", true},        // 9999 with the caret in front
        {true, "999", 1, 0, "99", false},      // 99999 typed in the middle
        {false, "9999999", 7, 0, "9", true},   // 99999999
        {false, "99999999", 8, 0, "9", false},
        {false, "10", 0, 0, "9", true},        // 910 at the caret, not 109
        {false, "1", 1, 0, ".", false},
        {false, "", 0, 0, "123", true},        // a paste of digits
        {false, "", 0, 0, "12a", false},
        {false, "5", 0, 1, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.replacement);
        EXPECT_EQ(EditChiCangTableViewCell::acceptsInput(c.cost, c.text, c.location, c.length, c.replacement), c.accepted);
    }
}

class WatchlistEditTest : public test::WatchlistMemberTest {
protected:
    void SetUp() override {
        WatchlistMemberTest::SetUp();
        registerAppInterfaceFiles();
        nameStocksInTable();
        loginMember();
    }
    // The member's categories as the server stores them.
    std::string categoriesOnServer() {
        auto text = server().stateStore().read([](server::StateStore::Connection& db) {
            return db.scalar("SELECT categories FROM watchlist WHERE account = 9");
        });
        return text ? server::storeText(*text) : std::string();
    }
    // The goods ids (and holdings) of a category as the server stores it ("." for 所有自选).
    std::vector<std::uint32_t> idsOnServer(const std::string& name) {
        std::vector<std::uint32_t> result;
        for (const auto& category : Value::parse(categoriesOnServer().empty() ? "[]" : categoriesOnServer()))
            if (category["name"] == name)
                for (const auto& entry : category["entries"]) result.push_back(entry[0].get<std::uint32_t>());
        return result;
    }
    std::int64_t volumeOnServer(std::uint32_t goodsId) {
        for (const auto& category : Value::parse(categoriesOnServer().empty() ? "[]" : categoriesOnServer()))
            if (category["name"] == "持仓")
                for (const auto& entry : category["entries"])
                    if (entry[0].get<std::uint32_t>() == goodsId) return entry[1].get<std::int64_t>();
        return -1;
    }
    // This phone ("device-a") and the member's other phone ("device-b") are both logged in as member 9.
    void memberOnTwoPhones() {
        server().setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
            return token == "device-a" || token == "device-b" ? std::optional<int64_t>(9) : std::nullopt;
        });
    }
    // A watchlist change the member's other phone sends as the application sends it: the answer's
    // text ("" when none came).
    std::string sendFromTheOtherPhone(int service, Value parameters) {
        parameters["token"] = "device-b";
        auto envelope = MessageCommon::builder().setMsgData(parameters.dump()).build();
        HttpRequest request = HttpRequest::post(server().serviceUrl(service), messageBytes(envelope),
                                                {{"Authorization", "device-b"}, {"Content-Type", "text/plain"}});
        std::optional<std::string> answer;
        auto sent = httpSignal(request).deliverOnMain().subscribe(
            [&](const HttpResponse& response) { answer = std::string(response.body.begin(), response.body.end()); },
            [&](const Error&) { answer = ""; });
        EXPECT_TRUE(test::waitFor([&] { return answer.has_value(); }));
        return answer.value_or("");
    }
    // The acts the requests to `service` named, in order.
    std::vector<std::string> actsOf(int service) {
        std::vector<std::string> acts;
        for (const auto& entry : server().journal().entriesFor(service))
            for (const auto& [name, value] : entry.headers)
                if (name == kActHeader) acts.push_back(value);
        return acts;
    }
    static bool storeIdle() { return test::waitFor([] { return !store().viewModel()->hasRequestsInFlight(); }); }
    // The JSON of the last request to `service`.
    Value lastSent(int service) {
        Value sent;
        for (const auto& entry : server().journal().entries())
            if (entry.service == service) sent = *parseJson(entry.body);
        return sent;
    }
    // Waits for the row count of a table.
    static bool rowsBecome(TableView& table, int rows) {
        return test::waitFor([&] { return table.numberOfRows(0) == rows; });
    }
    // The holdings editor as the watchlist tab's edit button opens it, once it shows its one row.
    static std::shared_ptr<EditChiCangViewController> openHoldingsEditor(
        test::ScreenOnWindow<OptionalStockViewController>& shown) {
        shown.screen->onEditBtnPressed();  // the edit button's action
        test::settle(std::chrono::milliseconds(400));
        shown.window->render();
        auto editor = std::dynamic_pointer_cast<EditChiCangViewController>(shown.navigation->viewControllers().back());
        EXPECT_TRUE(editor && rowsBecome(*editor->tableView, 1));
        return editor;
    }
};

TEST_F(WatchlistEditTest, TheEditListAsksFirstCopiesAndMovesToTheTop) {
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0), stock(1), stock(2)}, "所有自选")), "添加自选成功");
    ASSERT_EQ(test::answer(store().addOptionalStock(stock(0, 100, 10.0f), "持仓")), "已添加到\"持仓\"分类中");
    ASSERT_EQ(test::answer(store().alterOptionalStockType("科技", 1, std::nullopt)), "分类添加成功");
    for (const auto& profile : test::kScreens) {
        ASSERT_EQ(test::answer(store().reorderOptionalStock({stock(0), stock(1), stock(2)}, "所有自选")), "修改成功");
        auto edit = EditOptionalStockViewController::init();
        edit->setEditTypeName("所有自选");
        test::ScreenOnWindow<EditOptionalStockViewController> shown(profile, edit);
        auto& table = *edit->tableView;
        ASSERT_TRUE(rowsBecome(table, 3));
        auto title = std::dynamic_pointer_cast<BaseNavigationTitleView>(edit->navigationItem().titleView());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->titleLabel()->text(), "编辑所有自选");
        EXPECT_EQ(edit->deleteBtn->frame().width(), shown.window->bounds().width() / 2);
        EXPECT_FALSE(edit->deleteBtn->isEnabled());
        EXPECT_EQ(edit->editViewModel()->otherTypeList(), (std::vector<std::string>{"持仓", "科技"}));

        // Copy the first two into 科技 through the popover.
        table.selectRow({0, 0}, false);
        edit->didSelectRow(table, {0, 0});
        table.selectRow({0, 1}, false);
        edit->didSelectRow(table, {0, 1});
        EXPECT_TRUE(edit->addToOtherTypeBtn->isEnabled());
        edit->onAddToOtherTypeBtnPressed();
        test::settle();
        shown.window->render();
        ASSERT_TRUE(edit->typePopoverController()->isVisible());
        EXPECT_EQ(edit->typeContentViewController()->types(), (std::vector<std::string>{"持仓", "科技"}));
        test::writeWindowPNG(*shown.window, "edit-list");
        auto& popoverTable = *edit->typeContentViewController()->tableView();
        edit->typeContentViewController()->didSelectRow(popoverTable, {0, 1});
        ASSERT_TRUE(test::waitFor([&] { return !edit->typePopoverController()->isVisible(); }));
        EXPECT_EQ(ids("科技"), (std::vector<std::uint32_t>{stocks_[0], stocks_[1]}));
        EXPECT_EQ(edit->selectedNum(), 2u);  // the ticks stay

        // The first is also in 持仓 and 科技: asked first; cancel keeps it.
        table.deselectRow({0, 1}, false);
        edit->didDeselectRow(table, {0, 1});
        edit->onDeleteBtnPressed();
        ASSERT_TRUE(edit->confirmation() && edit->confirmation()->isVisible());
        EXPECT_EQ(edit->confirmation()->message(), "从所有自选中删除这些股票");
        edit->confirmation()->clickButton(edit->confirmation()->cancelButtonIndex());
        test::settle(std::chrono::milliseconds(50));
        EXPECT_EQ(ids("所有自选").size(), 3u);
        edit->onDeleteBtnPressed();
        edit->confirmation()->clickButton(1);
        ASSERT_TRUE(rowsBecome(table, 2));
        EXPECT_EQ(ids("持仓"), std::vector<std::uint32_t>{});
        EXPECT_EQ(ids("科技"), std::vector<std::uint32_t>{stocks_[1]});
        EXPECT_EQ(edit->selectedNum(), 0u);

        // Move to top: at once on screen, then in the store's order.
        auto second = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, 1}));
        ASSERT_TRUE(second);
        const std::string movedCode = second->codeLabel()->text();
        second->topBtn()->sendActions(ControlEvent::TouchUpInside);
        // On screen at once, before the store has answered.
        shown.window->render();
        auto top = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, 0}));
        ASSERT_TRUE(top);
        EXPECT_EQ(top->codeLabel()->text(), movedCode);
        ASSERT_TRUE(test::waitFor([&] { return ids("所有自选").front() == stocks_[2]; }));
        EXPECT_EQ(lastSent(4500)["sort"], Value::array({Value{{"id", std::to_string(stocks_[2])}, {"to", 0}}}));
        EXPECT_FALSE(edit->deleteBtn->isEnabled());

        // A refused move shows the store's order again.
        server().faults().set(4500, server::Fault{.resultNotZero = true});
        auto last = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, 1}));
        last->topBtn()->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(test::waitFor([&] {
            auto first = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, 0}));
            return first && first->codeLabel()->text() == store().getOptionalStocksByTypeName("所有自选")->front()->getGoodsCodeString() &&
                   shown.toastShown("修改失败");
        }));
        server().faults().clear(4500);

        // Put back what this screen class took away, for the next one.
        ASSERT_EQ(test::answer(store().addOptionalStock(stock(0), "所有自选")), "添加自选成功");
        ASSERT_EQ(test::answer(store().addOptionalStock(stock(0, 100, 10.0f), "持仓")), "已添加到\"持仓\"分类中");
        ASSERT_EQ(test::answer(store().deleteOptionalStock(stock(1), "科技")), "已从\"科技\"分类中删除");
    }
}

TEST_F(WatchlistEditTest, TheHoldingsEditorSavesTheEditedRowsOnLeaving) {
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0, 1000, 12.5f), stock(1, 200, 8.0f), stock(2, 5, 1.0f)}, "持仓")),
              "已添加到\"持仓\"分类中");
    for (const auto& profile : test::kScreens) {
        auto placeholder = std::make_shared<ViewController>();
        test::ScreenOnWindow<ViewController> shown(profile, placeholder);
        auto editor = EditChiCangViewController::init();
        shown.navigation->push(editor, false);
        shown.window->render();
        auto& table = *editor->tableView;
        ASSERT_TRUE(rowsBecome(table, 3));
        auto row = [&](int i) { return std::dynamic_pointer_cast<EditChiCangTableViewCell>(table.cellForRow({0, i})); };
        ASSERT_TRUE(row(0));
        EXPECT_EQ(row(0)->holdNumTextField()->text(), "1000");
        EXPECT_EQ(row(0)->costPriceTextField()->text(), "12.50");
        shown.window->render();
        test::writeWindowPNG(*shown.window, "holdings-editor");

        // Typing into the first row; only tapping into the second; the third ticked and deleted.
        auto first = row(0);
        first->holdNumTextField()->becomeFirstResponder();
        first->holdNumTextField()->deleteBackward();
        first->holdNumTextField()->insertText("5");   // 1005
        first->holdNumTextField()->insertText("x");   // refused
        first->costPriceTextField()->becomeFirstResponder();
        first->costPriceTextField()->setText("");
        for (const char* key : {"1", "2", "3", "4", ".", "5", "6", "7"}) first->costPriceTextField()->insertText(key);  // 7 refused
        row(1)->costPriceTextField()->becomeFirstResponder();
        row(1)->costPriceTextField()->resignFirstResponder();
        row(2)->holdNumTextField()->becomeFirstResponder();
        row(2)->holdNumTextField()->insertText("0");
        row(2)->holdNumTextField()->resignFirstResponder();
        ASSERT_EQ(editor->tempAlterStocks().size(), 3u);

        // The footer rides on the keyboard.
        NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, nullptr,
                                                 Value{{kKeyboardFrameBeginKey, rectValue({0, 400, 320, 216})}, {kKeyboardAnimationDurationKey, 0.0}});
        test::settle(std::chrono::milliseconds(20));
        EXPECT_EQ(editor->footerViewBottomContraint->constant(), 216);
        NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, nullptr, Value{{kKeyboardAnimationDurationKey, 0.0}});
        test::settle(std::chrono::milliseconds(20));
        EXPECT_EQ(editor->footerViewBottomContraint->constant(), 0);

        table.selectRow({0, 2}, false);
        editor->didSelectRow(table, {0, 2});
        EXPECT_TRUE(editor->deleteBtn->isEnabled());
        editor->onDeleteBtnPressed();
        ASSERT_TRUE(rowsBecome(table, 2));
        EXPECT_FALSE(editor->deleteBtn->isEnabled());

        shown.navigation->pop(false);
        ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("修改成功"); }));
        // The deleted row's change is not sent; the others go out as typed.
        EXPECT_EQ(lastSent(4400)["ids"], Value::array({Value::array({std::to_string(stocks_[0]), "1005#1234.560000"}),
                                                       Value::array({std::to_string(stocks_[1]), "200#8.000000"})}));
        auto holdings = store().getOptionalStocksByTypeName("持仓").value();
        ASSERT_EQ(holdings.size(), 2u);
        EXPECT_EQ(holdings[0]->vol(), 1005);

        ASSERT_EQ(test::answer(store().addOptionalStock(stock(2, 5, 1.0f), "持仓")), "已添加到\"持仓\"分类中");
        ASSERT_EQ(test::answer(store().alterChiCangStocks({stock(0, 1000, 12.5f)})), "修改成功");
    }
}

// The holdings editor opened again from the watchlist tab while the first one's save is still
// unanswered shows the values just saved, and its own save builds on them.
TEST_F(WatchlistEditTest, AHoldingsEditorOpenedBeforeTheLastSaveIsAnsweredBuildsOnIt) {
    ASSERT_EQ(test::answer(store().addOptionalStock(stock(0, 1000, 12.5f), "持仓")), "已添加到\"持仓\"分类中");
    test::ScreenOnWindow<OptionalStockViewController> shown(DeviceProfile::base(), test::makeWatchlistTab());
    shown.screen->setTypeName("持仓");
    auto openEditor = [&] { return openHoldingsEditor(shown); };
    auto firstRow = [](EditChiCangViewController& editor) {
        return std::dynamic_pointer_cast<EditChiCangTableViewCell>(editor.tableView->cellForRow({0, 0}));
    };
    auto retype = [](TextField& field, const std::string& text) {
        field.becomeFirstResponder();
        while (!field.text().empty()) field.deleteBackward();
        field.insertText(text);
        field.resignFirstResponder();
    };
    auto leave = [&] {
        shown.navigation->pop(true);  // the back button's action
        test::settle(std::chrono::milliseconds(400));
    };

    // The first save's answer comes late.
    server().faults().set(4400, server::Fault{.delay = std::chrono::milliseconds(2000)});
    auto first = openEditor();
    ASSERT_TRUE(first);
    retype(*firstRow(*first)->costPriceTextField(), "20");
    leave();
    ASSERT_EQ(server().journal().entriesFor(4400).size(), 1u);
    server().faults().clear(4400);

    auto second = openEditor();
    ASSERT_TRUE(second);
    EXPECT_EQ(firstRow(*second)->costPriceTextField()->text(), "20.00") << "the value just saved, not the one before it";
    retype(*firstRow(*second)->holdNumTextField(), "2000");
    leave();
    ASSERT_TRUE(test::waitFor([&] { return server().journal().entriesFor(4400).size() == 2 && !store().viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(lastSent(4400)["ids"], Value::array({Value::array({std::to_string(stocks_[0]), "2000#20.000000"})}));

    // The store equals a fresh load, and the next editor shows the store.
    auto holdings = store().getOptionalStocksByTypeName("持仓").value();
    ASSERT_EQ(holdings.size(), 1u);
    EXPECT_EQ(holdings[0]->vol(), 2000);
    EXPECT_EQ(holdings[0]->chiCangCostPrice(), 20.0f);
    OptionalStockManager fresh;
    ASSERT_TRUE(test::waitFor([&] { return fresh.getOptionalStocksByTypeName("持仓").has_value(); }));
    auto loaded = fresh.getOptionalStocksByTypeName("持仓").value();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->vol(), 2000);
    EXPECT_EQ(loaded[0]->chiCangCostPrice(), 20.0f);
    auto third = openEditor();
    ASSERT_TRUE(third);
    EXPECT_EQ(firstRow(*third)->holdNumTextField()->text(), "2000");
    EXPECT_EQ(firstRow(*third)->costPriceTextField()->text(), "20.00");
}

// The edit list of 所有自选 (A, B, C) as a finger uses it. 置顶 C, its answer lost after the server
// put C first: the screen says so, and then shows the order the server holds. 置顶 B, then 置顶 C once
// more on purpose: the server does it, as an act of its own, and screen and server agree at each
// step. 置顶 A lost while the load behind it fails too, then tried again: the same act, answered.
TEST_F(WatchlistEditTest, AMoveMadeAgainAfterALostOneIsDoneAndALostOneTriedAgainIsOneAct) {
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0), stock(1), stock(2)}, "所有自选")), "添加自选成功");
    const std::uint32_t a = stocks_[0], b = stocks_[1], c = stocks_[2];
    auto edit = EditOptionalStockViewController::init();
    edit->setEditTypeName("所有自选");
    test::ScreenOnWindow<EditOptionalStockViewController> shown(DeviceProfile::base(), edit);
    auto& table = *edit->tableView;
    ASSERT_TRUE(rowsBecome(table, 3));
    test::TouchDriver finger(*shown.window);
    auto codeOf = [&](std::uint32_t id) {
        for (int i = 0; i < 3; ++i)
            if (stocks_[static_cast<std::size_t>(i)] == id) return stock(i)->getGoodsCodeString();
        return std::string();
    };
    // The rows' codes, top first.
    auto rows = [&] {
        shown.window->render();
        std::vector<std::string> codes;
        for (int row = 0; row < table.numberOfRows(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, row})))
                codes.push_back(cell->codeLabel()->text());
        return codes;
    };
    auto codes = [&](std::vector<std::uint32_t> ids) {
        std::vector<std::string> result;
        for (auto id : ids) result.push_back(codeOf(id));
        return result;
    };
    auto moveToTop = [&](std::uint32_t id) {
        const auto shownRows = rows();
        const auto at = std::find(shownRows.begin(), shownRows.end(), codeOf(id));
        ASSERT_NE(at, shownRows.end());
        auto cell = std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, static_cast<int>(at - shownRows.begin())}));
        ASSERT_TRUE(cell);
        finger.tap(*cell->topBtn());
    };
    auto answered = [&](const char* toast) {
        const bool shownToast = test::waitFor([&] { return shown.toastShown(toast); });
        EXPECT_TRUE(storeIdle());
        shown.endToast();
        return shownToast;
    };

    server().faults().set(4500, server::Fault{.closeWithoutAnswer = true});
    ASSERT_NO_FATAL_FAILURE(moveToTop(c));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    server().faults().clearAll();
    ASSERT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{c, a, b})) << "the server put it first";
    EXPECT_TRUE(test::waitFor([&] { return rows() == codes({c, a, b}); })) << "the screen shows the server's order";

    ASSERT_NO_FATAL_FAILURE(moveToTop(b));
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{b, c, a}));
    EXPECT_EQ(rows(), codes({b, c, a}));
    ASSERT_NO_FATAL_FAILURE(moveToTop(c));
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{c, b, a})) << "made again on purpose: done";
    EXPECT_EQ(rows(), codes({c, b, a}));
    auto acts = actsOf(4500);
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_NE(acts[2], acts[0]);

    // Lost, and the store cannot load after it: tried again, it is the same act.
    server().faults().set(4500, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    ASSERT_NO_FATAL_FAILURE(moveToTop(a));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{a, c, b}));
    EXPECT_EQ(rows(), codes({c, b, a})) << "the order the store last knew";
    server().faults().clearAll();
    ASSERT_NO_FATAL_FAILURE(moveToTop(a));
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{a, c, b}));
    EXPECT_EQ(rows(), codes({a, c, b}));
    acts = actsOf(4500);
    ASSERT_EQ(acts.size(), 5u);
    EXPECT_EQ(acts[4], acts[3]) << "one act, tried twice";
    EXPECT_NE(acts[3], acts[2]);

    // Two moves lost in a row, the load behind each failing too, then the first again: the member
    // has moved on since it, so it is done, not answered as the lost one.
    server().faults().set(4500, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    ASSERT_NO_FATAL_FAILURE(moveToTop(b));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    ASSERT_NO_FATAL_FAILURE(moveToTop(c));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    ASSERT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{c, b, a}));
    server().faults().clearAll();
    ASSERT_NO_FATAL_FAILURE(moveToTop(b));
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{b, c, a})) << "back to the first: done";
    EXPECT_TRUE(test::waitFor([&] { return rows() == codes({b, c, a}); }));
    acts = actsOf(4500);
    ASSERT_EQ(acts.size(), 8u);
    EXPECT_NE(acts[7], acts[5]);
}

// A 置顶 pressed while a load lands acts for the stock its row showed at the touch-down or not at all.
// The edit list shows A, B, C while the member's other phone has put C first. 置顶 A is refused
// unmade, and the load behind it, held, lands while the finger is down on B's 置顶 in the middle row: it
// shows the server's order C, A, B. Laid out before the lift, the pressed button's cell shows A;
// lifted before, the button is off the screen. Either way the lift moves nothing and ticks nothing.
TEST_F(WatchlistEditTest, ATopButtonPressedWhileALoadReordersTheRowsActsForNoOtherStock) {
    memberOnTwoPhones();
    const std::uint32_t a = stocks_[0], b = stocks_[1], c = stocks_[2];
    auto code = [&](std::uint32_t id) {
        for (int i = 0; i < 3; ++i)
            if (stocks_[static_cast<std::size_t>(i)] == id) return stock(i)->getGoodsCodeString();
        return std::string();
    };
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0), stock(1), stock(2)}, "所有自选")), "添加自选成功");
    for (bool laidOutBeforeTheLift : {false, true}) {
        SCOPED_TRACE(laidOutBeforeTheLift ? "laid out before the lift" : "lifted before the layout");
        ASSERT_EQ(test::answer(store().reorderOptionalStock({stock(0), stock(1), stock(2)}, "所有自选")), "修改成功");
        auto edit = EditOptionalStockViewController::init();
        edit->setEditTypeName("所有自选");
        test::ScreenOnWindow<EditOptionalStockViewController> shown(DeviceProfile::base(), edit);
        auto& table = *edit->tableView;
        ASSERT_TRUE(rowsBecome(table, 3));
        test::TouchDriver finger(*shown.window);
        auto rowCell = [&](int row) { return std::dynamic_pointer_cast<EditOptionalStockTableViewCell>(table.cellForRow({0, row})); };
        // The rows' codes as drawn, top first.
        auto rows = [&] {
            shown.window->render();
            std::vector<std::string> codes;
            for (int row = 0; row < table.numberOfRows(0); ++row)
                if (auto cell = rowCell(row)) codes.push_back(cell->codeLabel()->text());
            return codes;
        };
        ASSERT_EQ(rows(), (std::vector<std::string>{code(a), code(b), code(c)}));
        const std::string moved = sendFromTheOtherPhone(4500, {{"cls", "."}, {"sort", ValueArray{Value{{"id", std::to_string(c)}, {"to", 0}}}}});
        ASSERT_NE(moved.find("\"result\":0"), std::string::npos) << moved;

        server().faults().set(4500, server::Fault{.unavailable = true});
        server().faults().set(4600, server::Fault{.hold = true});
        finger.tap(*rowCell(0)->topBtn());
        ASSERT_TRUE(test::waitFor([&] { return server().faults().heldCount(4600) >= 1; })) << "no load behind the refusal";
        ASSERT_EQ(rows(), (std::vector<std::string>{code(a), code(b), code(c)}));
        auto pressedCell = rowCell(1);
        ASSERT_TRUE(pressedCell);
        const auto moves = server().journal().entriesFor(4500).size();

        const Point onTop = test::TouchDriver::centreOf(*pressedCell->topBtn());
        shown.window->sendTouch(TouchPhase::Began, 1, onTop);
        server().faults().clearAll();
        ASSERT_TRUE(test::waitFor([&] { return server().faults().heldCount(4600) == 0 && !store().viewModel()->hasRequestsInFlight(); }));
        test::settle(std::chrono::milliseconds(100));
        ASSERT_FALSE(pressedCell->window()) << "the load did not reach the table before the lift";
        if (laidOutBeforeTheLift) {
            shown.window->render();
            ASSERT_EQ(rowCell(1), pressedCell) << "the pressed cell no longer in the middle row";
            ASSERT_EQ(pressedCell->codeLabel()->text(), code(a));
        }
        shown.window->sendTouch(TouchPhase::Ended, 1, onTop);
        EXPECT_TRUE(storeIdle());
        shown.endToast();
        EXPECT_EQ(server().journal().entriesFor(4500).size(), moves) << "a move sent at the lift";
        EXPECT_EQ(idsOnServer("."), (std::vector<std::uint32_t>{c, a, b}));
        EXPECT_TRUE(edit->selectedGoodsArray().empty()) << "a row ticked at the lift";
        EXPECT_EQ(rows(), (std::vector<std::string>{code(c), code(a), code(b)}));
    }
}

// A holding in the holdings editor, as a finger types it: 200 saved with its answer lost after the
// server took it, the next editor shows 200; 300 saved; 200 again on purpose is done by the server,
// and the watchlist tab, the editor and the server all say 200. 400 lost while the load behind it
// fails too, then typed and saved again: the same act.
TEST_F(WatchlistEditTest, AHoldingSetBackAfterALostChangeIsDoneAndALostOneTriedAgainIsOneAct) {
    ASSERT_EQ(test::answer(store().addOptionalStock(stock(0, 100, 10.0f), "持仓")), "已添加到\"持仓\"分类中");
    test::ScreenOnWindow<OptionalStockViewController> shown(DeviceProfile::base(), test::makeWatchlistTab());
    shown.screen->setTypeName("持仓");
    test::TouchDriver finger(*shown.window);
    auto openEditor = [&] { return openHoldingsEditor(shown); };
    auto volumeField = [](EditChiCangViewController& editor) {
        auto row = std::dynamic_pointer_cast<EditChiCangTableViewCell>(editor.tableView->cellForRow({0, 0}));
        return row ? row->holdNumTextField() : nullptr;
    };
    // Opens the editor, types the volume and leaves; the editor's first shown volume.
    auto save = [&](const std::string& volume) {
        auto editor = openEditor();
        if (!editor || !volumeField(*editor)) return std::string("(no editor)");
        auto field = volumeField(*editor);
        const std::string before = field->text();
        finger.tap(*field);
        while (!field->text().empty()) field->deleteBackward();
        finger.type(volume);
        shown.navigation->pop(true);  // the back button's action
        test::settle(std::chrono::milliseconds(400));
        return before;
    };
    auto answered = [&](const char* toast) {
        const bool shownToast = test::waitFor([&] { return shown.toastShown(toast); });
        EXPECT_TRUE(storeIdle());
        shown.endToast();
        return shownToast;
    };
    auto volumeOnTheTab = [&] {
        const auto holdings = shown.screen->optionalStockViewModel()->optionalStocks().value();
        return holdings.size() == 1 ? holdings[0]->vol() : -1;
    };

    server().faults().set(4400, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(save("200"), "100");
    ASSERT_TRUE(answered("服务器没有返回数据"));
    server().faults().clearAll();
    EXPECT_EQ(volumeOnServer(stocks_[0]), 200) << "the server took it";
    EXPECT_TRUE(test::waitFor([&] { return volumeOnTheTab() == 200; })) << "the tab shows what the server holds";
    EXPECT_EQ(save("300"), "200");
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(volumeOnServer(stocks_[0]), 300);
    EXPECT_EQ(save("200"), "300");
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(volumeOnServer(stocks_[0]), 200) << "set back on purpose: done";
    EXPECT_EQ(volumeOnTheTab(), 200);
    auto acts = actsOf(4400);
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_NE(acts[2], acts[0]);

    server().faults().set(4400, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    EXPECT_EQ(save("400"), "200");
    ASSERT_TRUE(answered("服务器没有返回数据"));
    EXPECT_EQ(volumeOnServer(stocks_[0]), 400);
    server().faults().clearAll();
    EXPECT_EQ(save("400"), "200") << "the holding the store last knew";
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(volumeOnServer(stocks_[0]), 400);
    EXPECT_TRUE(test::waitFor([&] { return volumeOnTheTab() == 400; }));
    auto editor = openEditor();
    ASSERT_TRUE(editor && volumeField(*editor));
    EXPECT_EQ(volumeField(*editor)->text(), "400");
    acts = actsOf(4400);
    ASSERT_EQ(acts.size(), 5u);
    EXPECT_EQ(acts[4], acts[3]) << "one act, tried twice";

    // 500 lost and 600 lost, the load behind each failing too, then 500 again: done.
    server().faults().set(4400, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    save("500");
    ASSERT_TRUE(answered("服务器没有返回数据"));
    save("600");
    ASSERT_TRUE(answered("服务器没有返回数据"));
    ASSERT_EQ(volumeOnServer(stocks_[0]), 600);
    server().faults().clearAll();
    save("500");
    ASSERT_TRUE(answered("修改成功"));
    EXPECT_EQ(volumeOnServer(stocks_[0]), 500) << "back to the first: done";
    EXPECT_TRUE(test::waitFor([&] { return volumeOnTheTab() == 500; }));
    acts = actsOf(4400);
    ASSERT_EQ(acts.size(), 8u);
    EXPECT_NE(acts[7], acts[5]);
}

// The watchlist tab with its category manager open.
struct ManagerOnScreen : test::ScreenOnWindow<OptionalStockViewController> {
    explicit ManagerOnScreen(const DeviceProfile& profile) : ScreenOnWindow(profile, test::makeWatchlistTab()) {
        screen->onTapTypeBtn();
        test::settle(std::chrono::milliseconds(400));
        window->render();
    }
    OptionalStockTypeViewController& manager() { return *screen->typeViewController(); }
    std::shared_ptr<OptionalStockTypeCollectionViewCell> chip(int position) {
        return std::dynamic_pointer_cast<OptionalStockTypeCollectionViewCell>(manager().collectionView->cellForItem({0, position}));
    }
    // The centre of a chip, in the collection view (long press) or the overlay (tap).
    Point chipCentre(int position, bool inOverlay) {
        auto& collection = *manager().collectionView;
        const Rect frame = chip(position)->frame();
        const Point centre{frame.midX(), frame.midY()};
        return inOverlay ? collection.convertPoint(centre, manager().view().get()) : centre;
    }
    std::vector<std::string> types() { return manager().typeViewModel()->types().value(); }
};

TEST_F(WatchlistEditTest, TheCategoryManagerAddsRenamesDeletesAndChooses) {
    ManagerOnScreen shown(DeviceProfile::base());
    auto& manager = shown.manager();
    ASSERT_TRUE(manager.isOpen());
    EXPECT_TRUE(shown.screen->titleBtn()->isSelected());
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓"}));
    EXPECT_EQ(manager.itemCount(), 3);

    // Long presses on the fixed categories and the add chip do nothing.
    for (int position : {0, 1, 2}) manager.longPressAt(shown.chipCentre(position, false));
    EXPECT_FALSE(manager.currentEditIndexPath());

    // A new chip, named and committed.
    manager.onAddBtnPressed();
    ASSERT_EQ(manager.itemCount(), 4);
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    EXPECT_EQ(shown.chip(2)->typeTextField()->text(), "新建自选");
    EXPECT_TRUE(shown.chip(2)->isEditing());
    shown.chip(2)->typeTextField()->setText("科技");
    manager.onAddBtnPressed();  // commits instead of opening another
    ASSERT_TRUE(test::waitFor([&] { return shown.types().size() == 3; }));
    EXPECT_EQ(lastSent(4000), Value::parse(R"({"op":1,"cls":"科技","recls":"","token":")" + server::maskedSecret("device-a") + "\"}"));  // masked in the journal
    EXPECT_EQ(manager.itemCount(), 4);

    // A taken name keeps the chip open; its delete button discards it.
    manager.onAddBtnPressed();
    shown.chip(3)->typeTextField()->setText("持仓");
    manager.tapAt({1, 1});
    EXPECT_TRUE(shown.toastShown("指定分类名已经存在，请使用其他分类名"));
    EXPECT_TRUE(manager.isOpen());
    ASSERT_TRUE(shown.chip(3)->isEditing());
    shown.chip(3)->closeBtn()->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(manager.itemCount(), 4);
    EXPECT_FALSE(manager.currentEditIndexPath());

    // Choosing 科技, then renaming it while shown switches the shown name.
    manager.tapAt(shown.chipCentre(2, true));
    EXPECT_FALSE(manager.isOpen());
    EXPECT_EQ(shown.screen->typeName(), "科技");
    EXPECT_FALSE(shown.screen->titleBtn()->isSelected());
    shown.screen->onTapTypeBtn();
    test::settle(std::chrono::milliseconds(400));
    manager.longPressAt(shown.chipCentre(2, false));
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText("银行");
    manager.toSavePreOperationForOptionalStockType();
    ASSERT_TRUE(test::waitFor([&] { return shown.types().back() == "银行"; }));
    EXPECT_EQ(manager.typeName(), "银行");
    ASSERT_TRUE(test::waitFor([&] { return shown.screen->typeName() == "银行"; }));

    // The keyboard lifts a chip it would cover, and lets it down again.
    manager.longPressAt(shown.chipCentre(2, false));
    const double height = manager.view()->bounds().height(), keyboard = height - 50;
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, nullptr,
                                             Value{{kKeyboardFrameBeginKey, rectValue({0, 0, 320, keyboard})}, {kKeyboardAnimationDurationKey, 0.0}});
    test::settle(std::chrono::milliseconds(20));
    EXPECT_EQ(manager.topMarginConstraint->constant(), height - keyboard - (61 + 20));
    NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, nullptr, Value{{kKeyboardAnimationDurationKey, 0.0}});
    test::settle(std::chrono::milliseconds(20));
    EXPECT_EQ(manager.topMarginConstraint->constant(), 30);

    // Deleting the category shown returns to 所有自选.
    shown.chip(2)->closeBtn()->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(test::waitFor([&] { return shown.types().size() == 2; }));
    ASSERT_TRUE(test::waitFor([&] { return shown.screen->typeName() == "所有自选"; }));

    // Choosing the category shown again reloads it: the sort is cleared.
    auto& model = *shown.screen->optionalStockViewModel();
    model.sort("price", false);
    manager.tapAt(shown.chipCentre(0, true));
    ASSERT_TRUE(test::waitFor([&] { return !model.sortPropertyName(); }));

    // Logging out closes the manager and shows 所有自选.
    ASSERT_EQ(test::answer(store().alterOptionalStockType("科技", 1, std::nullopt)), "分类添加成功");
    shown.screen->onTapTypeBtn();
    test::settle(std::chrono::milliseconds(400));
    manager.tapAt(shown.chipCentre(2, true));
    ASSERT_TRUE(test::waitFor([&] { return shown.screen->typeName() == "科技"; }));
    shown.screen->onTapTypeBtn();
    test::settle(std::chrono::milliseconds(400));
    UserAccountManager::sharedUserAccountManager().logout();
    ASSERT_TRUE(test::waitFor([&] { return shown.screen->typeName() == "所有自选" && !manager.isOpen(); }));
    shown.screen->onTapTypeBtn();
    EXPECT_TRUE(shown.toastShown("登录后即可使用自选股分类功能"));
}

// A category added on its chip, its answer lost after the server made it, and the load behind it
// failing too: the change went once and the screen says it failed; the same name added again is
// answered as the first, and the category is there once, on the phone and on the server.
TEST_F(WatchlistEditTest, ACategoryWhoseAnswerIsLostIsMadeOnceAndItsSecondTryIsAnsweredAsTheFirst) {
    ManagerOnScreen shown(DeviceProfile::base());
    auto& manager = shown.manager();
    ASSERT_TRUE(manager.isOpen());
    auto add = [&](const char* name) {
        manager.onAddBtnPressed();
        ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
        shown.chip(2)->typeTextField()->setText(name);
        manager.onAddBtnPressed();  // commits the chip
    };
    const auto sent = server().journal().entriesFor(4000).size();
    server().faults().set(4000, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    add("科技");
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("服务器没有返回数据"); }));
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(server().journal().entriesFor(4000).size(), sent + 1) << "sent once";
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓"})) << "the phone changes with an answer or a load alone";
    EXPECT_NE(categoriesOnServer().find("科技"), std::string::npos);

    server().faults().clearAll();
    shown.endToast();
    ASSERT_TRUE(test::waitFor([&] { return manager.itemCount() == 3; }));
    add("科技");
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("分类添加成功"); }));
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓", "科技"}));
    const std::string held = categoriesOnServer();
    EXPECT_EQ(held.find("科技"), held.rfind("科技")) << held;
}

// A category added on its chip, its answer lost after the server made it; then a stock added on this
// phone and one on the member's other phone: the same category added again is the same act, answered
// as the add it was, and the phone shows the category the server holds, once. A rename lost alike
// and tried again after the other phone's change shows the new name, and stocks go into it.
TEST_F(WatchlistEditTest, ALostCategoryChangeTriedAgainAfterOtherChangesIsAnsweredAsItWasAndShown) {
    memberOnTwoPhones();
    ManagerOnScreen shown(DeviceProfile::base());
    auto& manager = shown.manager();
    ASSERT_TRUE(manager.isOpen());
    auto held = [&](const std::string& name) {
        const std::string text = categoriesOnServer();
        std::size_t count = 0;
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++count;
        return count;
    };
    // A stock added by the member's other phone, as the application sends it.
    auto addFromTheOtherPhone = [&](int i) {
        const std::string answer = sendFromTheOtherPhone(4200, {{"cls", "."}, {"ids", ValueArray{ValueArray{std::to_string(stocks_[static_cast<std::size_t>(i)])}}}});
        ASSERT_NE(answer.find("\"result\":0"), std::string::npos) << answer;
    };
    auto settled = [&] { return test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }); };

    // The store's loads fail until the add is tried again: only its answer tells the phone of it.
    server().faults().set(4000, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    manager.onAddBtnPressed();
    shown.chip(2)->typeTextField()->setText("医药");
    manager.onAddBtnPressed();  // commits the chip
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("服务器没有返回数据"); }));
    ASSERT_TRUE(settled());
    server().faults().clear(4000);
    EXPECT_EQ(held("医药"), 1u) << "the server made it";
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓"}));
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0)}, "所有自选")), "添加自选成功");
    addFromTheOtherPhone(1);
    ASSERT_TRUE(settled());
    server().faults().clearAll();
    shown.endToast();
    ASSERT_TRUE(test::waitFor([&] { return manager.itemCount() == 3; }));
    manager.onAddBtnPressed();
    shown.chip(2)->typeTextField()->setText("医药");
    manager.onAddBtnPressed();
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("分类添加成功"); }));
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓", "医药"}));
    shown.window->render();
    EXPECT_EQ(shown.chip(2)->typeTextField()->text(), "医药");
    EXPECT_EQ(held("医药"), 1u);
    auto acts = actsOf(4000);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], acts[1]) << "one act, tried twice";

    // The rename, lost alike, then the other phone's change, then the rename again.
    shown.endToast();
    server().faults().set(4000, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    manager.longPressAt(shown.chipCentre(2, false));
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText("医疗");
    manager.toSavePreOperationForOptionalStockType();
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("服务器没有返回数据"); }));
    ASSERT_TRUE(settled());
    server().faults().clearAll();
    EXPECT_EQ(held("医疗"), 1u);
    addFromTheOtherPhone(2);
    shown.endToast();
    manager.longPressAt(shown.chipCentre(2, false));
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText("医疗");
    manager.toSavePreOperationForOptionalStockType();
    ASSERT_TRUE(test::waitFor([&] { return shown.types().back() == "医疗"; }));
    EXPECT_TRUE(shown.toastShown("分类修改成功"));
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0)}, "医疗")), "已添加到\"医疗\"分类中");
    EXPECT_EQ(ids("医疗"), std::vector<std::uint32_t>{stocks_[0]});
    EXPECT_EQ(held("医药"), 0u);
    acts = actsOf(4000);
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_EQ(acts[2], acts[3]);
    EXPECT_NE(acts[1], acts[2]);
}

// Categories added on their chips with their answers lost after the server made them. With the load
// behind it answered, the manager shows 科技 as the server holds it. With the load failing too, and
// the member's other phone deleting 医药 meanwhile, 医药 tried again is answered as the add it was
// and the manager then shows what the server holds, without it; added once more on purpose it is
// made, shown, and takes a stock.
TEST_F(WatchlistEditTest, ALostCategoryAddShowsWhatTheServerHoldsAndOneMadeAgainIsMade) {
    memberOnTwoPhones();
    ManagerOnScreen shown(DeviceProfile::base());
    auto& manager = shown.manager();
    ASSERT_TRUE(manager.isOpen());
    auto add = [&](const std::string& name) {
        ASSERT_TRUE(test::waitFor([&] { return manager.itemCount() == static_cast<int>(shown.types().size()) + 1; }));
        manager.onAddBtnPressed();
        ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(static_cast<int>(shown.types().size())));
        shown.chip(static_cast<int>(shown.types().size()))->typeTextField()->setText(name);
        manager.onAddBtnPressed();  // commits the chip
    };
    auto answered = [&](const char* toast) {
        const bool shownToast = test::waitFor([&] { return shown.toastShown(toast); });
        EXPECT_TRUE(storeIdle());
        shown.endToast();
        return shownToast;
    };
    auto onServer = [&] {
        std::vector<std::string> names{"所有自选"};
        for (const auto& category : Value::parse(categoriesOnServer()))
            if (category["name"] != ".") names.push_back(category["name"].get<std::string>());
        return names;
    };

    server().faults().set(4000, server::Fault{.closeWithoutAnswer = true});
    ASSERT_NO_FATAL_FAILURE(add("科技"));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    server().faults().clearAll();
    EXPECT_EQ(onServer(), (std::vector<std::string>{"所有自选", "持仓", "科技"}));
    EXPECT_TRUE(test::waitFor([&] { return shown.types() == onServer(); })) << "the manager shows what the server holds";
    EXPECT_EQ(manager.itemCount(), 4);

    server().faults().set(4000, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(4600, server::Fault{.refuse = true});
    ASSERT_NO_FATAL_FAILURE(add("医药"));
    ASSERT_TRUE(answered("服务器没有返回数据"));
    server().faults().clear(4000);
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓", "科技"}));
    // The other phone deletes it, as the application sends that.
    const std::string deleted = sendFromTheOtherPhone(4000, {{"op", 2}, {"cls", "医药"}, {"recls", ""}});
    ASSERT_EQ(onServer(), (std::vector<std::string>{"所有自选", "持仓", "科技"})) << deleted;
    server().faults().clearAll();
    ASSERT_NO_FATAL_FAILURE(add("医药"));
    ASSERT_TRUE(answered("分类添加成功")) << "answered as the add it was";
    EXPECT_EQ(onServer(), (std::vector<std::string>{"所有自选", "持仓", "科技"}));
    EXPECT_TRUE(test::waitFor([&] { return shown.types() == onServer(); })) << "the manager shows what the server holds";
    auto acts = actsOf(4000);
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_EQ(acts[2], acts[1]) << "one act, tried twice";

    ASSERT_NO_FATAL_FAILURE(add("医药"));
    ASSERT_TRUE(answered("分类添加成功"));
    EXPECT_EQ(onServer(), (std::vector<std::string>{"所有自选", "持仓", "科技", "医药"})) << "made again on purpose: done";
    EXPECT_EQ(shown.types(), onServer());
    acts = actsOf(4000);
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_NE(acts[3], acts[2]);
    EXPECT_EQ(test::answer(store().addOptionalStocks({stock(0)}, "医药")), "已添加到\"医药\"分类中");
    EXPECT_EQ(idsOnServer("医药"), std::vector<std::uint32_t>{stocks_[0]});
}

// 科技 shown after the store's own load, then deleted by the member's other phone: a stock copied
// into it through the edit list's popover is refused, and the phone then shows the categories the
// server holds, in the popover and in the category manager.
TEST_F(WatchlistEditTest, AStockAddedIntoACategoryTheOtherPhoneDeletedShowsTheServersCategories) {
    memberOnTwoPhones();
    ASSERT_EQ(test::answer(store().addOptionalStocks({stock(0), stock(1)}, "所有自选")), "添加自选成功");
    ASSERT_EQ(test::answer(store().alterOptionalStockType("科技", 1, std::nullopt)), "分类添加成功");
    store().loadOptionalStocks();
    ASSERT_TRUE(storeIdle());
    {
    auto edit = EditOptionalStockViewController::init();
    edit->setEditTypeName("所有自选");
    test::ScreenOnWindow<EditOptionalStockViewController> shown(DeviceProfile::base(), edit);
    auto& table = *edit->tableView;
    ASSERT_TRUE(rowsBecome(table, 2));
    ASSERT_EQ(edit->editViewModel()->otherTypeList(), (std::vector<std::string>{"持仓", "科技"}));
    const std::string deleted = sendFromTheOtherPhone(4000, {{"op", 2}, {"cls", "科技"}, {"recls", ""}});
    ASSERT_NE(deleted.find("\"result\":0"), std::string::npos) << deleted;

    test::TouchDriver finger(*shown.window);
    table.selectRow({0, 0}, false);
    edit->didSelectRow(table, {0, 0});
    finger.tap(*edit->addToOtherTypeBtn);
    test::settle();
    shown.window->render();
    ASSERT_TRUE(edit->typePopoverController()->isVisible());
    ASSERT_EQ(edit->typeContentViewController()->types(), (std::vector<std::string>{"持仓", "科技"}));
    edit->typeContentViewController()->didSelectRow(*edit->typeContentViewController()->tableView(), {0, 1});
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("添加自选失败"); }));
    ASSERT_TRUE(storeIdle());
    EXPECT_EQ(store().getAllOptionalStockTypes(), (std::vector<std::string>{"所有自选", "持仓"})) << "what the server holds";
    EXPECT_EQ(edit->editViewModel()->otherTypeList(), std::vector<std::string>{"持仓"});
    shown.endToast();
    }

    ManagerOnScreen manager(DeviceProfile::base());
    EXPECT_EQ(manager.types(), (std::vector<std::string>{"所有自选", "持仓"}));
}

// The server keeps a category name to 60 bytes (20 Chinese characters): a longer one, added or
// renamed to, is its refusal, which the manager shows as the category failure.
TEST_F(WatchlistEditTest, ANameOverTheServersBoundIsTheCategoryFailure) {
    std::string twenty, twentyOne;
    for (int i = 0; i < 20; ++i) twenty += "长";
    twentyOne = twenty + "名";
    ManagerOnScreen shown(DeviceProfile::base());
    auto& manager = shown.manager();
    ASSERT_TRUE(manager.isOpen());

    manager.onAddBtnPressed();
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText(twentyOne);
    manager.onAddBtnPressed();
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("分类修改失败"); }));
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓"}));
    EXPECT_EQ(lastSent(4000)["cls"], Value(twentyOne));
    // No chip is left for the category that was not made: the add chip follows the two.
    ASSERT_TRUE(test::waitFor([&] { return manager.itemCount() == 3; }));

    // Twenty characters are taken; renaming to twenty-one is refused and leaves the name.
    manager.onAddBtnPressed();
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText(twenty);
    manager.onAddBtnPressed();
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("分类添加成功"); }));
    ASSERT_TRUE(test::waitFor([&] { return shown.types().size() == 3; }));
    test::settle(std::chrono::milliseconds(400));
    manager.longPressAt(shown.chipCentre(2, false));
    ASSERT_EQ(manager.currentEditIndexPath(), std::optional<int>(2));
    shown.chip(2)->typeTextField()->setText(twentyOne);
    manager.toSavePreOperationForOptionalStockType();
    ASSERT_TRUE(test::waitFor([&] { return shown.toastShown("分类修改失败"); }));
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(shown.types(), (std::vector<std::string>{"所有自选", "持仓", twenty}));
    EXPECT_EQ(lastSent(4000)["recls"], Value(twentyOne));
    ASSERT_TRUE(test::waitFor([&] { return shown.chip(2) && shown.chip(2)->typeTextField()->text() == twenty; }));
}

TEST_F(WatchlistEditTest, TheCategoryManagerHoldsSevenCategoriesAtMost) {
    for (const char* name : {"科技", "银行", "地产", "医药", "消费"})
        ASSERT_EQ(test::answer(store().alterOptionalStockType(name, 1, std::nullopt)), "分类添加成功");
    for (const auto& profile : test::kScreens) {
        ManagerOnScreen shown(profile);
        auto& manager = shown.manager();
        ASSERT_EQ(manager.itemCount(), 8);
        EXPECT_EQ(manager.heightConstraint->constant(), 3 * scaledSize(80));
        EXPECT_EQ(manager.collectionView->collectionViewLayout().itemSize().height, scaledSize(61));
        EXPECT_TRUE(shown.chip(0)->isSelected());
        test::writeWindowPNG(*shown.window, "category-manager");
        manager.onAddBtnPressed();
        EXPECT_TRUE(shown.toastShown("分类个数已经达到最大"));
        EXPECT_EQ(manager.itemCount(), 8);
    }
}

}  // namespace
}  // namespace zt
