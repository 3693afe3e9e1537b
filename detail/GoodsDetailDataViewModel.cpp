/*
 * Builds and runs the server requests behind a security's detail page and keeps what they return:
 * the day's minute line, candles for each period, buy/sell points, indicator lines, the quote, and
 * the constituents of an index or sector. Each request is wrapped in a command that is created on
 * first use and holds the model only weakly. The shared request pipeline sends the body, decodes
 * the reply, moves to the main thread and merges the reply into the model's fields. Candles and
 * points share the chosen period reqPeriod_, and a period chosen while a request is running waits
 * in a queue until that request ends. A quote reply can signal that the kept candles end before
 * the quote's day, at most once per period and day.
 */
#include "GoodsDetailDataViewModel.h"

#include "market/QuoteFields.h"
#include "messages/CandleStickRequest.h"
#include "messages/IndicatorRequest.h"
#include "messages/MinuteLineRequest.h"
#include "messages/PlrRequest.h"
#include "services/MarketDateTimeManager.h"
#include "services/MarketDay.h"
#include "services/ServiceCatalogue.h"
#include "services/StockConstants.h"

#include <stdexcept>

namespace zt {

// True only for the three minute periods, which share one kept candle slot.
bool DetailPeriod::isMinutePeriod(std::uint32_t period) { return period == k15 || period == k30 || period == k60; }

namespace {

// These are the sizes sent in each request: candles per candle request, the averages asked for
// with them, and constituents per list.
constexpr std::int32_t kCandleCount = 200;
constexpr std::uint32_t kCandleAverages = 7;
constexpr std::uint32_t kConstituentCount = 20;

// The quote of a page, and of the landscape chart (which adds the change percent it shows).
const std::vector<std::int32_t> kPageQuoteFields = {4, -120, -140, 1, 2, 3, -165, -162, -161, -164, -601, -201, -202, 500, 501};
const std::vector<std::int32_t> kLandscapeQuoteFields = {4, 500, 0, -140};
// Each constituent entry is read by position, and only values 2 and 3 are used, as price and
// change percent.
const std::vector<std::int32_t> kConstituentFields = {-1, -2, 4, -140, -120};

}  // namespace

// These are the fixed ids that make up the index constituent list. packStockTableParameters parses
// each with std::stoul, so each must start with digits.
const std::vector<std::string>& GoodsDetailDataViewModel::ZSArray() {
    static const std::vector<std::string> ids = {"000001",  "1399001", "000300", "1399005", "1399006", "1399106", "000002",
                                                 "000003",  "1399003", "000009", "000010",  "000016",  "1399004"};
    return ids;
}

std::shared_ptr<GoodsDetailDataViewModel> GoodsDetailDataViewModel::initWithModel(GoodsModelPtr model) {
    return std::make_shared<GoodsDetailDataViewModel>(std::move(model));
}

GoodsDetailDataViewModel::GoodsDetailDataViewModel(GoodsModelPtr model) : model_(std::move(model)) {
    // A null model is replaced by the empty goods model, so later code can dereference model_
    // without checking. The sector and index flags are taken from its id here.
    if (!model_) model_ = GoodsModel::emptyGoodsModel();
    const auto id = static_cast<std::int32_t>(model_->goodsId());
    isBK_ = StockConstants::isBK(id);
    isZS_ = StockConstants::isZS(id);
}

GoodsDetailDataViewModel::~GoodsDetailDataViewModel() {
    // The executing subscriptions made by followingWanted capture references to the commands and
    // to these PeriodAsks members, so they are disposed here before those members are destroyed.
    for (auto* asks : {&candleAsks_, &pointsAsks_})
        if (asks->ends) asks->ends->dispose();
}

// ---- commands

GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::command(std::unique_ptr<UnitCommand>& slot,
                                                                         Signal<Unit> (GoodsDetailDataViewModel::*request)()) {
    // The command is created on first use and kept in its slot, so every caller gets the same
    // command and sees the same executing state. The closure holds the model weakly and returns an
    // empty signal once the model is gone, so a pending command does not keep the model alive.
    if (!slot) {
        std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
        slot = std::make_unique<UnitCommand>([weak, request](const Unit&) {
            auto self = weak.lock();
            return self ? ((*self).*request)() : Signal<Unit>::empty();
        });
    }
    return *slot;
}

GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadMinuteLineCommand() {
    return command(loadMinuteLineCommand_, &GoodsDetailDataViewModel::requestMinuteLineDate);
}
GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadCandleStickCommand() {
    // Only the candle and points commands go through followingWanted, which asks again for a
    // period chosen while they were running.
    return followingWanted(command(loadCandleStickCommand_, &GoodsDetailDataViewModel::requestCandleStickDate), candleAsks_);
}
GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadPLRCommand() {
    return followingWanted(command(loadPLRCommand_, &GoodsDetailDataViewModel::requestPLRDate), pointsAsks_);
}
GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadDynamicStockCommand() {
    return command(loadDynamicStockCommand_, &GoodsDetailDataViewModel::requestDynamicStockData);
}
GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadStockTableDataCommand() {
    return command(loadStockTableDataCommand_, &GoodsDetailDataViewModel::requestStockTableData);
}
GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::loadAssessStockCommand() {
    return command(loadAssessStockCommand_, &GoodsDetailDataViewModel::requestAssessStock);
}
Command<Unit, std::string>& GoodsDetailDataViewModel::loadNewsInfoCommand() {
    // This follows the same lazy, weakly held pattern as command(), but its signal carries a
    // string rather than Unit.
    if (!loadNewsInfoCommand_) {
        std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
        loadNewsInfoCommand_ = std::make_unique<Command<Unit, std::string>>([weak](const Unit&) {
            auto self = weak.lock();
            return self ? self->requestNewsInfo() : Signal<std::string>::empty();
        });
    }
    return *loadNewsInfoCommand_;
}

// ---- the candles and buy/sell points of a chosen period

void GoodsDetailDataViewModel::setReqPeriod(std::uint32_t period) {
    reqPeriod_ = period;
    // Choosing a period removes any other queued period from both the candle queue and the points
    // queue, so only the latest choice is asked for later. For example, choosing week while day
    // candles are loading queues week; choosing month next replaces it with month.
    for (auto* asks : {&candleAsks_, &pointsAsks_})
        if (asks->wanted != period) asks->wanted.reset();
}

void GoodsDetailDataViewModel::askForCandles(std::uint32_t period) { ask(loadCandleStickCommand(), candleAsks_, period); }

void GoodsDetailDataViewModel::askForPoints() { ask(loadPLRCommand(), pointsAsks_, reqPeriod_); }

GoodsDetailDataViewModel::UnitCommand& GoodsDetailDataViewModel::followingWanted(UnitCommand& command, PeriodAsks& asks) {
    // The subscription is made once per queue. When the command stops running and a period is
    // still wanted, that period is asked for. For example, if day candles are loading and week is
    // chosen, wanted becomes week; when the day request ends, executing turns false and ask(week)
    // runs the command again.
    if (!asks.ends) {
        std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
        asks.ends = command.executing().subscribe([weak, &command, &asks](bool running) {
            auto self = weak.lock();
            if (!self || running || !asks.wanted) return;
            const std::uint32_t period = *asks.wanted;
            self->ask(command, asks, period);
        });
    }
    return command;
}

void GoodsDetailDataViewModel::ask(UnitCommand& command, PeriodAsks& asks, std::uint32_t period) {
    // reqPeriod_ is set first because the request reads it when the command runs.
    setReqPeriod(period);
    if (command.isExecuting()) {
        // The request out for this very period serves it.
        if (asks.askedPeriod == period) asks.wanted.reset();
        else asks.wanted = period;
        return;
    }
    // Running the command now serves the choice, so nothing stays in the queue.
    asks.wanted.reset();
    command.execute();
}

// ---- kept models

std::shared_ptr<KLineModel>* GoodsDetailDataViewModel::slotForPeriod(std::uint32_t period) {
    // Day, week and month each have their own slot, the three minute periods share kHourLineData_,
    // and any other period has no slot.
    switch (period) {
        case DetailPeriod::kDay: return &kDaylineData_;
        case DetailPeriod::kWeek: return &kWeeklineData_;
        case DetailPeriod::kMonth: return &kMonthlineData_;
        case DetailPeriod::k15:
        case DetailPeriod::k30:
        case DetailPeriod::k60: return &kHourLineData_;
        default: return nullptr;
    }
}

std::shared_ptr<KLineModel>* GoodsDetailDataViewModel::slotHolding(std::uint32_t period) {
    auto* slot = slotForPeriod(period);
    if (!slot || !*slot) return nullptr;
    // The minute periods share one slot: it holds only the period whose candles came last, and
    // another period's points or lines would mark those candles.
    if (slot == &kHourLineData_ && hourLinePeriod_ != period) return nullptr;
    return slot;
}

std::shared_ptr<KLineModel> GoodsDetailDataViewModel::modelForPeriod(std::uint32_t period) const {
    // The const_cast only reuses slotHolding's lookup; nothing is changed through the slot here.
    auto* slot = const_cast<GoodsDetailDataViewModel*>(this)->slotHolding(period);
    return slot ? *slot : nullptr;
}

bool GoodsDetailDataViewModel::candlesBehindQuote(std::uint32_t period) const {
    auto kept = modelForPeriod(period);
    if (!kept) return false;
    // Bars come newest first.
    const auto* bars = std::get_if<std::shared_ptr<const KLineModel::CandleBars>>(&kept->KLinesArray());
    // An empty array, or one that does not hold candle bars, gives 0 as the newest time.
    const std::uint32_t newest = bars && *bars && !(*bars)->empty() ? (*bars)->front().datetime() : 0;
    return isEarlierMarketDay(marketDayOfCandle(newest), date_);
}

std::shared_ptr<KLineModel> GoodsDetailDataViewModel::keptCandlesToRedraw(std::uint32_t period) const {
    auto kept = modelForPeriod(period);
    // Kept candles are handed back for redrawing only when there are some and they reach the
    // quote's day; otherwise the caller gets null.
    if (!kept || kept->data().empty() || candlesBehindQuote(period)) return nullptr;
    return kept;
}

void GoodsDetailDataViewModel::noteCandlesBehindQuote() {
    if (!candlesBehindQuote(reqPeriod_)) return;
    // Once for a period and a day: candles that still end before it are not asked for over and over.
    const std::pair sent{reqPeriod_, date_};
    if (candlesBehindSent_ == sent) return;
    candlesBehindSent_ = sent;
    // candlesBehindQuote_ carries the period so that its candles can be asked for again.
    // requestCandleStickDate clears candlesBehindSent_ when its reply does not answer this ask.
    candlesBehindQuote_.sendNext(reqPeriod_);
}

// ---- the request pipeline

template <class Reply>
Signal<Unit> GoodsDetailDataViewModel::request(std::int32_t service, Bytes body,
                                               std::function<void(GoodsDetailDataViewModel&, const Reply&)> merge) {
    std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
    // The model is held weakly along the chain, so a reply that arrives after the model is gone
    // ends empty. The merge runs on the main thread after deliverOnMain. An exception thrown by
    // merge becomes unknownReplyError instead of escaping, and anything merge assigned before it
    // threw stays assigned.
    return sendPBHttpRequest(service, std::move(body), std::string())
        .flattenMap([](const Bytes& bytes) { return decodeReply<Reply>(bytes); })
        .deliverOnMain()
        .flattenMap([weak, merge = std::move(merge)](const Reply& reply) {
            auto self = weak.lock();
            if (!self) return Signal<Unit>::empty();
            try {
                merge(*self, reply);
            } catch (const std::exception&) {
                return Signal<Unit>::error(unknownReplyError());
            }
            return Signal<Unit>::just(Unit{});
        });
}

// ---- 20300: the day's minute line

Bytes GoodsDetailDataViewModel::packMinuteLineParameters() const {
    const auto marketDate = static_cast<std::uint32_t>(MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate());
    // The points held are extended only on their own day: on another day, or while the clock knows
    // no day, the day is asked for from its start.
    const bool extend = isSameMarketDay(minuteDate_, marketDate);
    // With isDetail_ the request also asks for the mmp values, which the merge keeps as the
    // chart's pbarray.
    return messageBytes(MinuteLine_Request::builder()
                            .setGoodsId(model_->goodsId())
                            .setLastUpdateMarketDate(marketDate)
                            .setLastRecvTime(extend ? lastUpdateTime_ : 0)
                            .setRequestMmp(isDetail_)
                            .build());
}

Signal<Unit> GoodsDetailDataViewModel::requestMinuteLineDate() {
    return request<MinuteLine_Reply>(kServiceMinuteLine, packMinuteLineParameters(),
                                     [](GoodsDetailDataViewModel& self, const MinuteLine_Reply& reply) {
                                         self.didReceivedKLineDataMessageCommon(reply);
                                     });
}

void GoodsDetailDataViewModel::didReceivedKLineDataMessageCommon(const MinuteLine_Reply& reply) {
    // The points are copied into a new list and minuteArray_ is replaced rather than edited in
    // place.
    auto points = std::make_shared<KLineModel::MinutePoints>();
    // A reply of another market day, or of none named, starts the list again.
    const std::uint32_t replyDate = reply.marketDate();
    const bool newDay = !isSameMarketDay(replyDate, minuteDate_);
    if (minuteArray_ && !newDay) *points = *minuteArray_;
    if (newDay) lastUpdateTime_ = 0;
    minuteDate_ = replyDate;
    // On a first reply or a new day every point is taken. After that only points later than
    // lastUpdateTime_ are added, so a resent tail is dropped. For example, if the held points end
    // at time 931 and the reply holds 931 and 932, only 932 is added.
    const bool first = points->empty();
    points->reserve(std::max<std::size_t>(240, points->size() + reply.trendLine().size()));
    for (const auto& point : reply.trendLine())
        if (first || point.time() > lastUpdateTime_) points->push_back(point);
    // An empty reply keeps the time: the next request still asks for the points after it.
    if (!reply.trendLine().empty()) lastUpdateTime_ = reply.trendLine().back().time();
    minuteArray_ = points;

    auto kline = std::make_shared<KLineModel>();
    kline->setKLinesArray(minuteArray_);
    if (isDetail_) kline->setPbarray(std::vector<std::uint32_t>(reply.mmp().begin(), reply.mmp().end()));
    kline->setPreviousValue(getPreValue(reply.close()));
    kline->setGoodsID(model_->goodsId());
    stockKLineModel_ = kline;
}

// ---- 20400: candles

Bytes GoodsDetailDataViewModel::packCandleStickParameters() const {
    const auto marketDate = static_cast<std::uint32_t>(MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate());
    return messageBytes(CandleStick_Request::builder()
                            .setGoodsId(model_->goodsId())
                            .setReqBegin(DetailPeriod::isMinutePeriod(reqPeriod_) ? 0 : marketDate)
                            .setReqSize(kCandleCount)
                            .setReqPeriod(reqPeriod_)
                            .setLastUpdateMarketTime(0)
                            .setReqMa(kCandleAverages)
                            .build());
}

Signal<Unit> GoodsDetailDataViewModel::requestCandleStickDate() {
    const std::uint32_t period = reqPeriod_;  // the reply lands in the period it was asked for
    candleAsks_.askedPeriod = period;
    const std::uint32_t quoteDay = date_;  // the quote's day as the candles are asked for
    // landed records whether the merge ran. doEnded reads it, and a request that fails or ends
    // without a reply leaves it false.
    auto landed = std::make_shared<bool>(false);
    std::weak_ptr<GoodsDetailDataViewModel> weak = weak_from_this();
    return request<CandleStick_Reply>(kServiceCandleStick, packCandleStickParameters(),
                                      [period, landed](GoodsDetailDataViewModel& self, const CandleStick_Reply& reply) {
                                          self.didReceivedCandleStickDateMessageCommon(reply, period);
                                          self.candleReplyPeriod_ = period;
                                          *landed = true;
                                      })
        .doEnded([weak, period, quoteDay, landed] {
            auto self = weak.lock();
            // A request for a period other than the one with a pending day ask leaves that ask
            // alone.
            if (!self || self->candlesBehindSent_.first != period) return;
            // The day's ask is spent only by candles that answer it. Candles that did not come, or
            // that were asked before the quote named its day and end before it (asked just before
            // the open, landing after its first quote), leave the next quote to ask again.
            const bool answered = *landed && (isSameMarketDay(quoteDay, self->date_) || !self->candlesBehindQuote(period));
            if (!answered) self->candlesBehindSent_ = {};
        });
}

void GoodsDetailDataViewModel::didReceivedCandleStickDateMessageCommon(const CandleStick_Reply& reply, std::uint32_t period) {
    // A reply for a period with no slot is dropped. The shared minute slot records which minute
    // period it now holds, so slotHolding turns away the other two.
    auto* slot = slotForPeriod(period);
    if (!slot) return;
    auto kline = std::make_shared<KLineModel>();
    kline->setRepBegin(reply.repBegin());
    kline->setTotalSize(reply.totalSize());
    kline->setCurUpdateMarketTime(reply.curUpdateMarketTime());
    kline->setKLinesArray(reply.kLines());
    kline->setGoodsID(model_->goodsId());
    *slot = kline;
    if (slot == &kHourLineData_) hourLinePeriod_ = period;
}

// ---- 20600: buy/sell points

Bytes GoodsDetailDataViewModel::packPLRParameters() const {
    if (reqPeriod_ == DetailPeriod::kMinute) return {};
    return messageBytes(
        plr_request::builder().setGoodsId(model_->goodsId()).setReqPeriod(reqPeriod_).setLastUpdateMarketTime(0).build());
}

Signal<Unit> GoodsDetailDataViewModel::requestPLRDate() {
    const std::uint32_t period = reqPeriod_;
    pointsAsks_.askedPeriod = period;
    return request<plr_reply>(kServicePlr, packPLRParameters(), [period](GoodsDetailDataViewModel& self, const plr_reply& reply) {
        self.didReceivedPLRDateMessageCommon(reply, period);
    });
}

void GoodsDetailDataViewModel::didReceivedPLRDateMessageCommon(const plr_reply& reply, std::uint32_t period) {
    auto* slot = slotHolding(period);
    // Points are stored only if the slot still holds candles of the period that was asked for; an
    // empty list keeps the earlier points.
    if (!slot || reply.plrItemArray().empty()) return;
    (*slot)->setPlrArray(reply.plrItemArray());
}

// ---- 20800: indicator lines

Bytes GoodsDetailDataViewModel::packIndicatorParameters(std::int32_t indicatorId) const {
    return messageBytes(Indicator_Request::builder()
                            .setGoodsId(model_->goodsId())
                            .setIndicatorId(static_cast<std::uint32_t>(indicatorId))
                            .setCycle(reqPeriod_)
                            .build());
}

Signal<Unit> GoodsDetailDataViewModel::requestIndicator(std::int64_t indicatorId) {
    const std::uint32_t period = reqPeriod_;
    // Each indicator request takes a new serial, and a reply is merged only if no later request
    // has started. For example, with requests 3 then 4, a reply to 3 that arrives after 4 has
    // started is dropped, so the newest indicator stays shown.
    const std::uint64_t serial = ++indicatorSerial_;
    return request<Indicator_Reply>(kServiceIndicator, packIndicatorParameters(static_cast<std::int32_t>(indicatorId)),
                                    [period, serial](GoodsDetailDataViewModel& self, const Indicator_Reply& reply) {
                                        if (serial == self.indicatorSerial_) self.didReceivedIndicatorDateMessageCommon(reply, period);
                                    });
}

void GoodsDetailDataViewModel::didReceivedIndicatorDateMessageCommon(const Indicator_Reply& reply, std::uint32_t period) {
    // A reply whose cycle is the day goes to the day candles whatever period was current when it
    // was asked for; other replies go to that period. Nothing is stored if the slot holds no
    // candles of that period.
    auto* slot = slotHolding(reply.cycle() == DetailPeriod::kDay ? DetailPeriod::kDay : period);
    if (!slot) return;
    (*slot)->setIndicatorArray(reply.lines());
    (*slot)->setTypeIdx(reply.indicatorId());
}

// ---- 20200: the quote

std::vector<std::int32_t> GoodsDetailDataViewModel::dynamicStockFields() const {
    // The landscape chart (isDetail_) asks for the short field list, and the positions read in
    // didReceivedDynamicMessageCommon depend on which list was sent.
    return isDetail_ ? kLandscapeQuoteFields : kPageQuoteFields;
}

Bytes GoodsDetailDataViewModel::packDynamicStockParameters() const {
    auto request = DynaValueRequest::forIds({model_->goodsId()}, dynamicStockFields(), QuoteField::kGoodsId, false);
    return request.data();
}

Signal<Unit> GoodsDetailDataViewModel::requestDynamicStockData() {
    return request<DynaValueData_Reply>(kServiceDynaValueData, packDynamicStockParameters(),
                                        [](GoodsDetailDataViewModel& self, const DynaValueData_Reply& reply) {
                                            self.didReceivedDynamicMessageCommon(reply);
                                        });
}

void GoodsDetailDataViewModel::didReceivedDynamicMessageCommon(const DynaValueData_Reply& reply) {
    // A reply with no entries leaves the date, the time and the record unchanged, and the candle
    // check does not run.
    if (reply.quotaValue().empty()) return;
    date_ = reply.curUpdateMarketDate();
    time_ = reply.curUpdateMarketTime();
    const auto fields = dynamicStockFields();
    GoodsModel& m = *model_;
    for (const auto& entry : reply.quotaValue()) {
        // Only the security asked for, with one value per field asked for.
        if (entry.goodsId() != m.goodsId() || entry.repFieldValue().size() != fields.size()) continue;
        auto value = [&](std::size_t i) { return quoteIntegerValue(entry.repFieldValue()[i]); };
        if (isDetail_) {
            // The total volume (value 1) is not the page's net flow: it is left out of the shared record.
            m.setPrice(static_cast<double>(value(0)));
            m.setPrePrice(value(2));
            m.setZDF(value(3));
            continue;
        }
        // Indexes and sectors read volume, PE, PB and total value from positions 14, 11, 12 and
        // 13, while plain stocks read them from positions 6, 8, 9 and 10.
        const bool group = isBK_ || isZS_;
        m.setPrice(static_cast<double>(value(0)));
        m.setZhangDie(value(1));
        m.setZDF(value(2));
        m.setOpen(value(3));
        m.setHigh(value(4));
        m.setLow(value(5));
        m.setTurnOver(value(7));
        if (group) {
            m.setPE(value(11));
            m.setPB(value(12));
            m.setTotalValue(value(13));
            m.setVolume(value(14));
        } else {
            m.setVolume(value(6));
            m.setPE(value(8));
            m.setPB(value(9));
            m.setTotalValue(value(10));
        }
    }
    // This runs after date_ is updated, so the check compares against this reply's day.
    noteCandlesBehindQuote();
}

// ---- 20200: constituents of an index or a sector

std::optional<Bytes> GoodsDetailDataViewModel::packStockTableParameters() const {
    DynaValueRequest request;
    // An index asks for the fixed ZSArray ids with class 4 and group 0. A sector asks with its own
    // id as the group and a class taken from that id; for example, 2005123 gives (2005123 -
    // 2001000) / 1000 = 4.
    if (isZS_) {
        request.classType = 4;
        request.groupType = 0;
        for (const auto& id : ZSArray()) request.goodsIds.push_back(static_cast<std::uint32_t>(std::stoul(id)));
    } else if (isBK_) {
        const std::uint32_t id = model_->goodsId();
        request.classType = (id - 2001000) / 1000;
        request.groupType = id;
    } else {
        // A plain stock has no constituents, so requestStockTableData fails with unknownReplyError
        // without sending anything.
        return std::nullopt;
    }
    request.reqFields = kConstituentFields;
    // The sort column and order come from sortTag_ and isRaise_, and only the first 20 rows are
    // asked for.
    request.sortField = static_cast<std::int32_t>(sortTag_);
    request.sortOrder = isRaise_;
    request.reqBegin = 0;
    request.reqSize = kConstituentCount;
    return request.data();
}

Signal<Unit> GoodsDetailDataViewModel::requestStockTableData() {
    auto body = packStockTableParameters();
    if (!body) return Signal<Unit>::error(unknownReplyError());
    return request<DynaValueData_Reply>(kServiceDynaValueData, std::move(*body),
                                        [](GoodsDetailDataViewModel& self, const DynaValueData_Reply& reply) {
                                            self.didReceivedStockTableMessageCommon(reply);
                                        });
}

void GoodsDetailDataViewModel::didReceivedStockTableMessageCommon(const DynaValueData_Reply& reply) {
    // The list is built separately and assigned at the end, so an entry with fewer than four
    // values throws before goodsArray_ changes, and the request pipeline turns that into an error.
    std::vector<GoodsModelPtr> list;
    for (const auto& entry : reply.quotaValue()) {
        const auto& values = entry.repFieldValue();
        if (values.size() < 4) throw std::runtime_error("constituent entry too short");
        auto goods = std::make_shared<GoodsModel>();
        goods->setGoodsId(entry.goodsId());
        goods->setPrice(static_cast<double>(quoteIntegerValue(values[2])));
        goods->setZDF(quoteIntegerValue(values[3]));
        list.push_back(std::move(goods));
    }
    goodsArray_ = std::move(list);
}

}  // namespace zt
