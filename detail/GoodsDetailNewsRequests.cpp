// The detail view model's JSON requests: the security's news, notices and reports (6300) and its
// assessment (10701).

#include "GoodsDetailDataViewModel.h"

#include "account/UserAccountManager.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"

#include <cstdio>
#include <stdexcept>

namespace zt {

namespace {

// Maps the tab index to the news class sent as "cls"; any other index gives none, which is sent as
// an empty string.
const char* newsClass(std::int64_t infoIdx) {
    switch (infoIdx) {
        case 0: return "个股新闻";
        case 1: return "个股公告";
        case 2: return "个股研报";
        default: return nullptr;
    }
}

// The logged-in account's token, or an empty string when no account is present.
std::string accountToken() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->token() : std::string();
}

}  // namespace

Value GoodsDetailDataViewModel::packNewsInfoParameters() const {
    const char* cls = newsClass(infoIdx_);
    return Value{{"cls", cls ? cls : ""},
                 {"direction", 1},
                 {"sortid", 0},
                 {"stock", std::to_string(model_->goodsId())},
                 {"token", accountToken()}};
}

// One info entry holding the security code and two keys, each formed by appending the code to a
// fixed prefix.
Value GoodsDetailDataViewModel::packAssessParameters() const {
    const std::string code = model_->getGoodsCodeString();
    return Value{{"info", ValueArray{Value{{"goodsid", code},
                                           {"keys", ValueArray{"Zentar_StockDes_All" + code, "sdstockscoreex" + code}}}}},
                 {"token", accountToken()}};
}

Signal<std::string> GoodsDetailDataViewModel::requestNewsInfo() {
    const std::string tab = std::to_string(infoIdx_);  // the tab the list is for, whatever is shown later
    // Through a weak reference, a reply that arrives after the view model is gone completes with
    // no value and no merge.
    std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
    return sendJsonHttpRequest(kServiceStockNews, packNewsInfoParameters(), std::string())
        .deliverOnMain()
        .flattenMap([weak, tab](const MessageCommon& reply) {
            auto self = weak.lock();
            if (!self) return Signal<std::string>::empty();
            // A merge that throws ends the execution with unknownReplyError instead of sending the
            // tab.
            try {
                self->didReceivedNewsMessageCommon(reply);
            } catch (const std::exception&) {
                return Signal<std::string>::error(unknownReplyError());
            }
            return Signal<std::string>::just(tab);
        });
}

Signal<Unit> GoodsDetailDataViewModel::requestAssessStock() {
    // Same pattern as the news request: deliver on the main thread, then merge, with a weak
    // reference and a parse failure turned into an error.
    std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
    return sendJsonHttpRequest(kServiceAssessStock, packAssessParameters(), std::string())
        .deliverOnMain()
        .flattenMap([weak](const MessageCommon& reply) {
            auto self = weak.lock();
            if (!self) return Signal<Unit>::empty();
            try {
                self->didReceivedAssessMessageCommon(reply);
            } catch (const std::exception&) {
                return Signal<Unit>::error(unknownReplyError());
            }
            return Signal<Unit>::just(Unit{});
        });
}

// A reply whose text is empty, no JSON object or without "news" is no answer: it fails the request
// and keeps the lists, so the tab asks again when selected.
void GoodsDetailDataViewModel::didReceivedNewsMessageCommon(const MessageCommon& reply) {
    auto news = JSONParser::parseStockNews(reply.msgData());
    if (!news) throw std::runtime_error("unusable stock news reply");
    newsArray_ = std::move(*news);
}

// The score entries and the sections are replaced together, and only after a parse succeeds, so a
// failed reply keeps both.
void GoodsDetailDataViewModel::didReceivedAssessMessageCommon(const MessageCommon& reply) {
    auto assess = JSONParser::parseAssessStock(reply.msgData());
    if (!assess) throw std::runtime_error("unusable assessment reply");
    levelArray_ = std::move(assess->level);
    std::vector<AssessBeanModelPtr> sections;
    for (auto& bean : assess->info) sections.push_back(AssessBeanModel::initWithNewsBean(std::move(bean)));
    assessArray_ = std::move(sections);
}

}  // namespace zt
