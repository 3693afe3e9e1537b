#include "WarnSettingViewModel.h"

#include "market/QuoteFields.h"
#include "services/ServiceCatalogue.h"

#include <cstdio>

namespace zt {

namespace {

const std::vector<std::int32_t> kQuoteFields = {-1, 4, -140};  // name, latest price, change percentage

}  // namespace

WarnSettingViewModel::WarnSettingViewModel(std::uint32_t goodsId) : goodsId_(goodsId) {
    // A copy of the store's settings: the edits reach the store when they are saved, not before,
    // so a load or another security's write in between neither loses nor sends them.
    if (auto stored = WarnSettingManager::sharedManager().warnModel(goodsId)) {
        model_ = std::make_shared<WarningDetailModel>(*stored);
    } else {
        model_ = std::make_shared<WarningDetailModel>();
        model_->goodsId = goodsId;
    }
    initialize();
}

void WarnSettingViewModel::initialize() {
    loadGoodInfoCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requesGoodsInfo(); });
    loadWarnInfoCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestWarnList(); });
    addCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestAddCommand(); });
    deleteCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestDeleteCommand(); });
}

Bytes WarnSettingViewModel::packDynamicStockParameters() const {
    auto request = DynaValueRequest::forIds({goodsId_}, kQuoteFields, -2, false);
    return request.data();
}

bool WarnSettingViewModel::didReceivedDynamicMessageCommon(const Bytes& reply) {
    try {
        auto message = DynaValueData_Reply::parseFromData(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
        if (message.quotaValue().empty()) return false;
        QuoteRow row(kQuoteFields, message.quotaValue().front());
        if (!row.isComplete()) return false;
        stockName_ = row.string(-1).value_or("");
        char text[64];
        std::snprintf(text, sizeof text, "%.02f", row.integer(4) / 1000.0);
        curPrice_ = text;
        std::snprintf(text, sizeof text, "%.02f%%", row.integer(-140) / 100.0);
        zhangDieFu_ = text;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Signal<Unit> WarnSettingViewModel::requesGoodsInfo() {
    auto request = sendPBHttpRequest(kServiceDynaValueData, packDynamicStockParameters());
    return request.flattenMap([this](const Bytes& reply) {
        // Applied on the main thread, where the screen reads the texts.
        return Signal<Bytes>::just(reply).deliverOnMain().flattenMap([this](const Bytes& bytes) {
            return didReceivedDynamicMessageCommon(bytes) ? Signal<Unit>::just(Unit{}) : Signal<Unit>::error(unknownReplyError());
        });
    });
}

Signal<Unit> WarnSettingViewModel::tracked(Signal<Unit> work) {
    return Signal<Unit>::create([this, work](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        setIsLoading(true);
        return work.subscribe(
            [this, subscriber](const Unit& value) {
                setIsLoading(false);
                subscriber->sendNext(value);
            },
            [this, subscriber](const Error& error) {
                setIsLoading(false);
                subscriber->sendError(error);
            },
            [this, subscriber] {
                setIsLoading(false);
                subscriber->sendCompleted();
            });
    });
}

Signal<Unit> WarnSettingViewModel::requestWarnList() { return tracked(WarnSettingManager::sharedManager().getWarnList()); }

Signal<Unit> WarnSettingViewModel::requestAddCommand() { return tracked(WarnSettingManager::sharedManager().addWarn(model_)); }

Signal<Unit> WarnSettingViewModel::requestDeleteCommand() {
    return tracked(WarnSettingManager::sharedManager().delWarn(model_->goodsId));
}

}  // namespace zt
