// The equipment's view models against the local server: the catalogue, the trading game's service
// and candle download, the stock-pick list and the day's good news with their cache.
#include "NetTestSupport.h"

#include "DynaValueDataRequest.pb.h"
#include "account/UserAccountManager.h"
#include "equipment/EquipCatalogue.h"
#include "equipment/EquipGoodsViewModel.h"
#include "equipment/EquipOrvantisViewModel.h"
#include "equipment/EquipYRWNViewModel.h"
#include "foundation/NumberValue.h"
#include "market/QuoteFields.h"
#include "services/GoodsTableDBHelper.h"
#include "services/MarketDateTimeManager.h"
#include "services/ServiceCatalogue.h"
#include "services/EquipmentServices.h"

#include <google/protobuf/text_format.h>

namespace zt::test {
namespace {

// Collects each bean's equip id in order, so a whole section can be compared as one vector; an
// empty section gives an empty vector.
std::vector<std::string> idsOf(const std::vector<EquipBeanPtr>& beans) {
    std::vector<std::string> ids;
    for (const auto& bean : beans) ids.push_back(bean->equipId());
    return ids;
}

// The catalogue has two sections: the game alone, then the six tools in a fixed order. A tool's
// image id need not be its own id. Row 0 (1201002) and row 4 (1201003) both show image 1101001,
// while rows 1 and 5 show their own ids.
TEST(EquipCatalogue, TheGameAndSixToolsInTheirOrder) {
    const EquipSections sections = EquipSupportHelper::getEquipArray();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(idsOf(sections[0]), std::vector<std::string>{"1000000"});
    EXPECT_EQ(idsOf(sections[1]),
              (std::vector<std::string>{"1201002", "1301002", "1101001", "1201009", "1201003", "1201008"}));
    // Each case names a bean by section and row, with the title and image id it must carry.
    struct Case {
        size_t section, row;
        const char* title;
        const char* image;
    } cases[] = {{0, 0, "Orvantis", "1000000"}, {1, 0, "Quillon", "1101001"}, {1, 4, "Mardale", "1101001"},
                 {1, 1, "Yarrowin", "1301002"}, {1, 5, "Brisenko", "1201008"}};
    // Streaming the title into the image check labels a failure with the tool it came from.
    for (const auto& c : cases) {
        EXPECT_EQ(sections[c.section][c.row]->equipTitle(), c.title);
        EXPECT_EQ(sections[c.section][c.row]->equipImgId(), c.image) << c.title;
    }
    // The game's subtitle is compared with its exact text.
    EXPECT_EQ(sections[0][0]->equipSubTitle(), "通过K线的虚拟买卖,提升操盘能力");
    // A new set of beans each time.
    EXPECT_NE(EquipSupportHelper::getEquipArray()[1][0], sections[1][0]);
}

// Parses every quote request the server logged as protobuf text, in the order received, so tests
// can count requests and read their sort and size fields.
std::vector<zt_pb::DynaValueData_Request> quoteRequests(server::QuoteServer& server) {
    std::vector<zt_pb::DynaValueData_Request> requests;
    for (const auto& entry : server.journal().entriesFor(kServiceDynaValueData)) {
        zt_pb::DynaValueData_Request request;
        google::protobuf::TextFormat::ParseFromString(entry.body, &request);
        requests.push_back(request);
    }
    return requests;
}

// Reads a logged game call's body as a Value, so its JSON-RPC fields such as "method" can be
// checked.
Value rpcOf(const server::JournalEntry& entry) { return Value::parse(entry.body, nullptr, false); }

// Every test here runs against a server whose clock is frozen on one afternoon, so the views of
// "today" held by the server and the client agree.
class EquipmentViewModelTest : public NetTest {
protected:
    EquipmentViewModelTest() : NetTest(serverFrozenAt("2026-03-02T14:00:00")) {}
    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        // Sets the client's market date to the frozen server day, so day keys and the day's cache
        // line up with the server's replies.
        MarketDateTimeManager::sharedMarketDateTimeManager().setCurrentMarketDate(20260302);
    }
    void TearDown() override {
        // Faults set by a test are cleared before the base teardown, so they cannot reach the next
        // test.
        server().faults().clearAll();
        NetTest::TearDown();
    }
};

// ---- the trading game

TEST_F(EquipmentViewModelTest, GameCallsAreNumberedFromTheScreensIndex) {
    // The screen's index is added to a per-call base. With index 3, the game request gets id
    // 20003, the user-info query 30003 and the commit 10003.
    auto game = std::make_shared<EquipOrvantisViewModel>();
    game->setGameIdx(3);
    EXPECT_EQ(game->packRequestParameters()["id"], 20003);
    EXPECT_EQ(game->packUserInfoParameters()["id"], 30003);
    // In the commit, "flag" goes out as the number 1, while "earn" keeps its string form. The
    // token is checked against the fixed value the view model sends.
    game->setInfoDic({{"earn", "12.500000"}, {"flag", "1"}, {"op", "20260202_B|"}});
    const Value commit = game->packCommitParameters();
    EXPECT_EQ(commit["id"], 10003);
    EXPECT_EQ(commit["method"], "commitMobileGameResult");
    EXPECT_EQ(commit["params"]["flag"], 1);
    EXPECT_EQ(commit["params"]["earn"], "12.500000");
    EXPECT_EQ(commit["params"]["token"], "LMVJP_CHMIE");

    // Subscribing before execute makes sure the completion is not missed; waitFor then polls until
    // the callback has run.
    bool done = false;
    game->loadUserInfoCommand().values().subscribe([&](const Unit&) { done = true; });
    game->loadUserInfoCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The user-info reply fills the dictionary. The local server's account holds 500000 in money.
    EXPECT_EQ((*game->kOrvantisUserInfoDictionary())["money"], 500000);
    EXPECT_EQ(rpcOf(server().journal().entriesFor(kServiceGame).back())["method"], "qryUserInfo");
    // A second commit while the first runs sends nothing.
    game->loadCommitCommand().execute(Unit{});
    // This second execute comes while the first commit is still running. The journal then holds
    // only two game calls: the user-info query and one commit.
    game->loadCommitCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return !game->loadCommitCommand().isExecuting(); }));
    EXPECT_EQ(server().journal().entriesFor(kServiceGame).size(), 2u);
}

// skip(1) drops the property's current value, so `sets` counts only models set after the download.
TEST_F(EquipmentViewModelTest, ANewGameDownloadsItsCandleFileIntoAFormattedModel) {
    auto game = std::make_shared<EquipOrvantisViewModel>();
    int sets = 0;
    auto observation = observeValues(game->klineDataProperty()).skip(1).subscribe([&](const auto&) { ++sets; });
    // Finishing the new-game call starts the candle file download, as the screen would.
    game->loadNewGameCommand().values().subscribe([&](const Unit&) { game->requestOrvantisDat(); });
    game->loadNewGameCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return sets == 1; }));
    auto model = game->klineData();
    ASSERT_TRUE(model);
    // The model must keep at least 170 - 19 = 151 bars.
    EXPECT_GE(model->totalData().size(), 170u - 19);
    // The last bar carries a formatted time text.
    EXPECT_FALSE(model->totalData().back().text(kBarTime).empty());
    // Disposing ends the subscription before the captured `sets` goes out of scope.
    observation->dispose();
}

// Each case breaks the new game or its file in one way, and every one must end with an empty
// model. Faults on the file give one new-game call in the journal. Faults on the game service give
// three before the empty model is reported.
TEST_F(EquipmentViewModelTest, FilesThatCannotBePlayedEndInNoModel) {
    struct Case {
        const char* what;
        server::Fault fault;
        size_t newGames;  // new-game calls made
    };
    // Both 18 and 19 bars are too few to play.
    server::Fault notFound, few18, few19, junk, dead, noData, noAmount;
    notFound.notFound = true;
    few18.barCount = 18;
    few19.barCount = 19;
    junk.nonJsonText = true;
    noAmount.missingRequiredField = true;
    dead.deadLink = true;
    noData.missingList = true;
    const Case cases[] = {{"18 bars", few18, 1},  {"19 bars", few19, 1},          {"junk", junk, 1},
                          {"no field 7", noAmount, 1}, {"404", notFound, 3},     {"closed port", dead, 3},
                          {"no data", noData, 3}};
    for (const auto& c : cases) {
        // Faults and journal are reset for each case, so the call count belongs to that case
        // alone.
        server().faults().clearAll();
        server().journal().clear();
        // A dead link or a missing list is set on the game service; every other fault is set on
        // the file pages.
        server().faults().set(c.fault.deadLink || c.fault.missingList ? kServiceGame : server::kGameFilePages, c.fault);
        auto game = std::make_shared<EquipOrvantisViewModel>();
        bool reported = false;
        // Any model set after the initial value must be empty for the case to pass.
        auto observation = observeValues(game->klineDataProperty()).skip(1).subscribe([&](const auto& model) {
            EXPECT_FALSE(model) << c.what;
            reported = true;
        });
        game->loadNewGameCommand().values().subscribe([&](const Unit&) { game->requestOrvantisDat(); });
        game->loadNewGameCommand().execute(Unit{});
        ASSERT_TRUE(waitFor([&] { return reported; })) << c.what;
        EXPECT_EQ(server().journal().entriesFor(kServiceGame).size(), c.newGames) << c.what;
        observation->dispose();
    }
}

// A file address must be refused, and the refusal arrives through the delegate's failure callback.
TEST(URLConnection, OnlyWebAddressesAreFetched) {
    // The recorder overrides only the failure callback and records that it ran.
    struct Recorder : URLConnectionDelegate {
        bool failed = false;
        void connectionDidFailWithError(URLConnection&, const Error&) override { failed = true; }
    };
    auto recorder = std::make_shared<Recorder>();
    // Keeping the connection in a variable keeps it alive until the failure is reported.
    auto connection = URLConnection::start("file:///etc/hostname", recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->failed; }));
}

// ---- the stock-pick list

TEST_F(EquipmentViewModelTest, PickListsAskTheirPoolThenItsQuotes) {
    // Each pick tool sends its own pool id as "clid". For example, 1201002 gives 21 and 1201008
    // gives 11. The game's id is no pick list and gives 0.
    struct Case {
        const char* equipId;
        int clid;
    } cases[] = {{"1201002", 21}, {"1201003", 24}, {"1201008", 11}, {"1201009", 25}};
    for (const auto& c : cases) {
        auto bean = std::make_shared<EquipBean>();
        bean->setEquipId(c.equipId);
        EXPECT_EQ(EquipGoodsViewModel::initWithModel(bean)->packParameters()["clid"], c.clid);
    }
    EXPECT_EQ(EquipGoodsViewModel::clidOf("1000000"), 0);

    // The industry sectors in the securities table, where the rows' industry names come from.
    std::vector<GoodsTableRow> sectors;
    for (const auto& security : server().market().securities())
        if (security.kind == server::SecurityKind::Sector) sectors.push_back({security.id, security.name, "", std::to_string(security.id)});
    std::optional<bool> written;
    // The callback reports the write's result. The test waits for any result before going on.
    GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(sectors, {}, [&](bool ok) { written = ok; });
    ASSERT_TRUE(waitFor([&] { return written.has_value(); }));

    auto bean = EquipSupportHelper::getEquipArray()[1][0];  // Quillon
    auto list = EquipGoodsViewModel::initWithModel(bean);
    // Activating the list loads its pool, then one quote request for it.
    list->setActive(true);
    ASSERT_TRUE(waitFor([&] { return list->goodsStocks().has_value(); }));
    const auto requests = quoteRequests(server());
    // The first load sends exactly one request: sort field -9999 with order true, ten fields, and
    // one slot for each pool stock.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sortfield(), -9999);
    EXPECT_TRUE(requests[0].sortorder());
    EXPECT_EQ(requests[0].reqfields_size(), 10);
    EXPECT_EQ(static_cast<size_t>(requests[0].reqsize()), list->clStocks().size());
    EXPECT_EQ(list->goodsStocks()->size(), list->clStocks().size());
    const auto& first = *list->goodsStocks()->front();
    EXPECT_NE(first.goodsId(), 0u);
    const auto* stock = server().market().find(first.goodsId());
    ASSERT_TRUE(stock);
    ASSERT_NE(stock->industry, 0u);
    // The first row's industry name is the name of its stock's sector, taken from the table
    // written above.
    EXPECT_EQ(first.BKName(), std::optional<std::string>(server().market().find(stock->industry)->name));

    // The code rule, and an empty pool that leaves the rows.
    EXPECT_EQ(EquipGoodsViewModel::getGoodsIds({"600000", "1000001"}), (std::vector<uint32_t>{600000, 1000001}));
    // A null pool from the server leaves clStocks empty.
    server::Fault nullPool;
    nullPool.nullList = true;
    server().faults().set(kServiceStockPool, nullPool);
    const auto shown = list->goodsStocks();
    // Reloading with the null pool must keep the rows already shown and send no new quote request,
    // so the request count stays at 1.
    list->sortDefault();
    ASSERT_TRUE(waitFor([&] { return !list->loadGoodsCommand().isExecuting() && list->clStocks().empty(); }));
    settle();
    EXPECT_EQ(list->goodsStocks(), shown);
    EXPECT_EQ(quoteRequests(server()).size(), 1u);
}

// Two sorts race, and only the reply to the latest request may replace the rows.
TEST_F(EquipmentViewModelTest, SortingAsksTheServerAndOnlyTheNewestReplyCounts) {
    auto list = EquipGoodsViewModel::initWithModel(EquipSupportHelper::getEquipArray()[1][0]);
    list->setActive(true);
    ASSERT_TRUE(waitFor([&] { return list->goodsStocks().has_value(); }));
    // The first sort's reply is held back, so it comes after the second one's.
    server().faults().set(kServiceDynaValueData, server::Fault{.delay = std::chrono::milliseconds(600)});
    // While the delay is set, this first sort's reply is held for 600 ms.
    list->sort(QuoteField::kPrice, false);
    ASSERT_TRUE(waitFor([&] { return quoteRequests(server()).size() == 2; }));
    // The delay is lifted, so the second sort's reply returns at once.
    server().faults().clear(kServiceDynaValueData);
    const auto shownBefore = list->goodsStocks();
    list->sort(QuoteField::kPrice, true);
    // Waits until the third request is logged and its reply has replaced the rows.
    ASSERT_TRUE(waitFor([&] { return quoteRequests(server()).size() == 3 && list->goodsStocks() != shownBefore; }));
    // 900 ms is longer than the 600 ms hold. If the late reply were applied, the rows would no
    // longer be ascending.
    settle(std::chrono::milliseconds(900));  // the held reply arrives meanwhile, and is passed over
    const auto requests = quoteRequests(server());
    // The sort flag is sent inverted. sort(kPrice, false) sends field 4 with order true, and
    // sort(kPrice, true) sends order false.
    EXPECT_EQ(requests[1].sortfield(), 4);
    EXPECT_TRUE(requests[1].sortorder());
    EXPECT_FALSE(requests[2].sortorder());
    // Rows ascending by price, as the last request asked.
    const auto rows = *list->goodsStocks();
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1]->price(), rows[i]->price());
}

// A reply row with nine values instead of ten still produces a row, but an empty one. Its goods id
// is 0, although the reply carried 600000, and it has no stored name.
TEST_F(EquipmentViewModelTest, ARowWithoutItsTenValuesIsEmpty) {
    auto list = EquipGoodsViewModel::initWithModel(EquipSupportHelper::getEquipArray()[1][0]);
    auto nine = DynaValueData_ReplyDynaQuota::builder().setGoodsId(600000);
    for (const char* v : {"浦发银行", "10000", "100", "3", "5", "2001001", "1", "1", "1"}) nine.addRepFieldValue(v);
    list->didReceivedDynamicStockData({nine.build()});
    ASSERT_EQ(list->goodsStocks()->size(), 1u);
    EXPECT_EQ(list->goodsStocks()->front()->goodsId(), 0u);
    EXPECT_FALSE(list->goodsStocks()->front()->storedGoodsName().has_value());
}

// ---- the day's good news

TEST_F(EquipmentViewModelTest, GoodNewsAreKeptPerDayAndNewerOnesAddedFirst) {
    // An archive is seeded under an older day key, with SaveDay pointing at it.
    auto& preferences = Preferences::standard();
    preferences.setValue("20260227", Value::array({Value::object()}));
    preferences.setValue("SaveDay", "20260227");
    auto news = std::make_shared<EquipYRWNViewModel>();
    bool done = false;
    news->loadGoodNewsCommand().values().subscribe([&](const Unit&) { done = true; });
    // Loading the news drops the older day's archive, saves today's items under today's key and
    // stores MAXID.
    news->loadGoodNewsCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return done; }));
    const auto items = news->items();
    ASSERT_FALSE(items.empty());
    // The previous day's archive is gone, today's written.
    EXPECT_FALSE(preferences.value("20260227"));
    EXPECT_EQ(preferences.value("SaveDay"), Value("20260302"));
    ASSERT_TRUE(news->cachedItemsOfToday());
    EXPECT_EQ(news->cachedItemsOfToday()->size(), items.size());
    const int64_t maxId = integerValue(*preferences.value("MAXID"));
    // The next "more" request begins at the stored MAXID.
    EXPECT_EQ(news->packMoreParameters()["begin"], maxId);
    // Every stock id is either six digits starting with 6 or seven digits starting with 1.
    for (const auto& item : items) {
        const auto& id = item->stockId();
        EXPECT_TRUE(id.size() == 6 ? id[0] == '6' : id.size() == 7 && id[0] == '1') << id;
    }

    // The changes of the day fill every item.
    done = false;
    // Refreshing the day's changes must give every item a zdf. It sends one quote request with one
    // slot per item, and the first slot is the first item's code as a number.
    news->loadDynamicCommand().values().subscribe([&](const Unit&) { done = true; });
    news->loadDynamicCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return done; }));
    for (const auto& item : news->items()) EXPECT_TRUE(item->zdf().has_value()) << item->stockId();
    const auto request = quoteRequests(server()).back();
    EXPECT_EQ(static_cast<size_t>(request.reqsize()), items.size());
    EXPECT_EQ(request.goodsid(0), static_cast<uint32_t>(integerValue(items[0]->stockId())));
}

TEST_F(EquipmentViewModelTest, NewerItemsGoBeforeTheHeldOnes) {
    auto news = std::make_shared<EquipYRWNViewModel>();
    auto item = [](int64_t id, const std::string& stock) {
        auto model = std::make_shared<EquipYRWNModel>();
        model->setNewsID(id);
        model->setStockId(stock);
        model->setDay("20260302");
        return model;
    };
    // The held items are 3, 2 and 1. The reply brings 5 and 4, so the result is 5, 4, 3, 2, 1:
    // newer items go first and the held order is kept.
    news->setItems({item(3, "600000"), item(2, "1000001"), item(1, "1000001")});
    YRWNReply reply;
    reply.YRWNArray = {item(5, "600000"), item(4, "600000")};
    reply.MAXID = 5;
    reply.Day = "20260302";
    news->didReceiveMoreGoodNews(reply);
    ASSERT_EQ(news->items().size(), 5u);
    EXPECT_EQ(news->items()[0]->newsID(), 5);
    EXPECT_EQ(news->items()[2]->newsID(), 3);
    // A "more" reply also stores its MAXID.
    EXPECT_EQ(Preferences::standard().value("MAXID"), Value(5));
    // Goods ids follow the items' order, so repeated codes repeat.
    EXPECT_EQ(EquipYRWNViewModel::getGoodsIds(news->items()), (std::vector<uint32_t>{600000, 600000, 600000, 1000001, 1000001}));

    // A day that is no date names no preferences entry.
    for (const char* hostile : {"../../x", "SaveDay", "MAXID", "2026030", ""}) {
        reply.Day = hostile;
        news->didReceiveGoodNews(reply);
        EXPECT_EQ(Preferences::standard().value("MAXID"), Value(5)) << hostile;
        EXPECT_FALSE(Preferences::standard().value("SaveDay")) << hostile;
    }
    // An eight-digit date is accepted.
    EXPECT_TRUE(EquipYRWNViewModel::isDayKey("20141229"));

    // Without items a full fetch clears the day's entries.
    news->didReceiveGoodNews(std::nullopt);
    EXPECT_TRUE(news->items().empty());
    EXPECT_FALSE(Preferences::standard().value("MAXID"));

    // Without any item the change refresh still asks, for none.
    bool done = false;
    // With no items, the change refresh still completes. It sends a quote request whose size is 0.
    news->loadDynamicCommand().values().subscribe([&](const Unit&) { done = true; });
    news->loadDynamicCommand().execute(Unit{});
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(quoteRequests(server()).back().reqsize(), 0u);
}

}  // namespace
}  // namespace zt::test
