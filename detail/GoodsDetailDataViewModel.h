#pragma once
// The view model behind one detail page and behind the landscape chart: the security shown, the
// chart data of every period (the day's minute line, day, week and month candles and one slot for
// the 60-, 30- and 15-minute candles), the constituents of an index or sector, the news and the
// assessment, each fetched by a command that runs one request at a time.
//
// Replies are decoded on the reply queue and merged on the main thread, before the command's value
// reaches the screen: the screens draw the kept models and the shared GoodsModel there, so nothing
// they read changes under them. Candle, buy/sell-point and indicator replies land in the period
// they were asked for, whatever the period is when they arrive; buy/sell points and indicator lines
// of a minute period only while the shared slot holds that period's candles.

#include "charts/KLineModel.h"
#include "messages/DynaValueDataReply.h"
#include "messages/GlobalMessage.h"
#include "services/BaseViewModel.h"
#include "services/GoodsModel.h"
#include "services/records/MarketRecords.h"
#include "services/records/NewsModel.h"
#include "signals/Command.h"
#include "signals/Subject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// One section of the assessment as the assessment tab lists it.
class AssessBeanModel {
public:
    explicit AssessBeanModel(AssessBeanPtr bean) : assessBean_(std::move(bean)) {}
    static std::shared_ptr<AssessBeanModel> initWithNewsBean(AssessBeanPtr bean) {
        return std::make_shared<AssessBeanModel>(std::move(bean));
    }
    const AssessBeanPtr& assessBean() const { return assessBean_; }

private:
    AssessBeanPtr assessBean_;
};
using AssessBeanModelPtr = std::shared_ptr<AssessBeanModel>;

// Periods of the chart requests.
namespace DetailPeriod {
inline constexpr std::uint32_t kMinute = 0;
inline constexpr std::uint32_t kDay = 100;
inline constexpr std::uint32_t kWeek = 101;
inline constexpr std::uint32_t kMonth = 102;
inline constexpr std::uint32_t k60 = 60;
inline constexpr std::uint32_t k30 = 30;
inline constexpr std::uint32_t k15 = 15;
// 15, 30 and 60: the minute periods, which share one slot and are asked for from the start.
bool isMinutePeriod(std::uint32_t period);
}  // namespace DetailPeriod

class GoodsDetailDataViewModel : public BaseViewModel, public std::enable_shared_from_this<GoodsDetailDataViewModel> {
public:
    using UnitCommand = Command<Unit, Unit>;

    // The 13 main indices an index page lists, whatever index it shows.
    static const std::vector<std::string>& ZSArray();

    static std::shared_ptr<GoodsDetailDataViewModel> initWithModel(GoodsModelPtr model);
    explicit GoodsDetailDataViewModel(GoodsModelPtr model);
    ~GoodsDetailDataViewModel() override;

    // ---- the security (the quote reply writes into this instance, shared with the screens)
    const GoodsModelPtr& model() const { return model_; }
    bool isBK() const { return isBK_; }
    bool isZS() const { return isZS_; }

    // ---- what the screens set before running a command
    std::uint32_t reqPeriod() const { return reqPeriod_; }
    // A period chosen since forgets the one still wanted (its candles are no longer wanted).
    void setReqPeriod(std::uint32_t period);
    std::uint32_t sortTag() const { return sortTag_; }
    void setSortTag(std::uint32_t tag) { sortTag_ = tag; }
    bool isRaise() const { return isRaise_; }
    void setIsRaise(bool raise) { isRaise_ = raise; }
    std::int64_t infoIdx() const { return infoIdx_; }
    void setInfoIdx(std::int64_t index) { infoIdx_ = index; }
    // The landscape chart: the minute line brings the order book, the quote asks for fewer values.
    bool isDetail() const { return isDetail_; }
    void setIsDetail(bool detail) { isDetail_ = detail; }

    // ---- kept data (main thread)
    const std::shared_ptr<KLineModel>& stockKLineModel() const { return stockKLineModel_; }
    const std::shared_ptr<KLineModel>& kDaylineData() const { return kDaylineData_; }
    const std::shared_ptr<KLineModel>& kWeeklineData() const { return kWeeklineData_; }
    const std::shared_ptr<KLineModel>& kMonthlineData() const { return kMonthlineData_; }
    const std::shared_ptr<KLineModel>& kHourLineData() const { return kHourLineData_; }
    // The kept model of a period; none before its first reply, nor for a minute period while the
    // shared slot holds another.
    std::shared_ptr<KLineModel> modelForPeriod(std::uint32_t period) const;
    // The kept candles of a period that may be drawn again without asking: drawn before, and not
    // ending before the quote's day (the market has opened since they came). None otherwise.
    std::shared_ptr<KLineModel> keptCandlesToRedraw(std::uint32_t period) const;
    // Sends `reqPeriod` when a quote reply names a later day than the newest of that period's kept
    // candles: the screens showing them ask for them again. Once a day for each period, unless
    // that ask brings no candles of the day: failed, or answered by a request sent before the
    // quote named the day.
    Signal<std::uint32_t> shownCandlesBehindQuote() const { return candlesBehindQuote_.signal(); }
    // The period the candle reply merged last was asked for: a screen compares it with `reqPeriod`
    // to tell a reply for the period shown from one for a period the user has left.
    std::uint32_t candleReplyPeriod() const { return candleReplyPeriod_; }
    std::uint32_t date() const { return date_; }
    std::uint32_t time() const { return time_; }
    const std::vector<GoodsModelPtr>& goodsArray() const { return goodsArray_; }
    const NewsModelList& newsArray() const { return newsArray_; }
    const std::vector<AssessBeanModelPtr>& assessArray() const { return assessArray_; }
    const std::vector<std::string>& levelArray() const { return levelArray_; }
    // The day's minute points so far and the time of the last one.
    std::size_t minuteCount() const { return minuteArray_ ? minuteArray_->size() : 0; }
    std::uint32_t lastUpdateTime() const { return lastUpdateTime_; }

    // ---- the candles and buy/sell points of a chosen period
    // Asks for the candles of `period` (which becomes `reqPeriod`). While the candle command is
    // busy with another period, the period is wanted instead: it is asked for as soon as that
    // execution ends, whether its reply landed or failed, unless another period is chosen first.
    void askForCandles(std::uint32_t period);
    // Asks for the buy/sell points of `reqPeriod` by the same rule, with the points' command.
    void askForPoints();
    // The period whose candles are asked for once the candle command is free, if any.
    std::optional<std::uint32_t> wantedPeriod() const { return candleAsks_.wanted; }

    // ---- commands (values on the main thread, after the merge)
    // Made on first use (they reach the view model through a weak reference).
    UnitCommand& loadMinuteLineCommand();
    UnitCommand& loadCandleStickCommand();
    UnitCommand& loadPLRCommand();
    UnitCommand& loadDynamicStockCommand();
    UnitCommand& loadStockTableDataCommand();
    // Its value is the tab the news was asked for ("0", "1" or "2").
    Command<Unit, std::string>& loadNewsInfoCommand();
    UnitCommand& loadAssessStockCommand();

    // ---- requests (cold signals: one value after the merge, then completion)
    Signal<Unit> requestMinuteLineDate();
    Signal<Unit> requestCandleStickDate();
    Signal<Unit> requestPLRDate();
    Signal<Unit> requestDynamicStockData();
    Signal<Unit> requestStockTableData();
    // Only the newest indicator request merges its reply: a choice made since replaces it.
    Signal<Unit> requestIndicator(std::int64_t indicatorId);
    std::uint64_t indicatorSerial() const { return indicatorSerial_; }
    // Replies of the indicator requests sent so far are dropped (the user chose otherwise).
    void dropIndicatorReplies() { ++indicatorSerial_; }
    Signal<std::string> requestNewsInfo();
    Signal<Unit> requestAssessStock();

    // ---- request bodies (main thread)
    Bytes packMinuteLineParameters() const;
    Bytes packCandleStickParameters() const;
    Bytes packPLRParameters() const;
    Bytes packDynamicStockParameters() const;
    // None for a plain stock: the list has no class type then.
    std::optional<Bytes> packStockTableParameters() const;
    Bytes packIndicatorParameters(std::int32_t indicatorId) const;
    Value packNewsInfoParameters() const;
    Value packAssessParameters() const;
    // The requested quote field ids.
    std::vector<std::int32_t> dynamicStockFields() const;

    static double getPreValue(std::uint32_t value) { return value / 1000.0; }

    // ---- merges (main thread; exposed for tests and the benchmark). Each throws on a reply it
    // cannot use, which ends the request with -1000 "未知错误".
    void didReceivedKLineDataMessageCommon(const MinuteLine_Reply& reply);
    void didReceivedCandleStickDateMessageCommon(const CandleStick_Reply& reply, std::uint32_t period);
    void didReceivedPLRDateMessageCommon(const plr_reply& reply, std::uint32_t period);
    void didReceivedIndicatorDateMessageCommon(const Indicator_Reply& reply, std::uint32_t period);
    void didReceivedDynamicMessageCommon(const DynaValueData_Reply& reply);
    void didReceivedStockTableMessageCommon(const DynaValueData_Reply& reply);
    void didReceivedNewsMessageCommon(const MessageCommon& reply);
    void didReceivedAssessMessageCommon(const MessageCommon& reply);

private:
    UnitCommand& command(std::unique_ptr<UnitCommand>& slot, Signal<Unit> (GoodsDetailDataViewModel::*request)());
    // Sends `body` to `service`, decodes the reply as `Reply` on the reply queue and merges it on
    // the main thread with `merge`; a merge that throws ends it with -1000.
    template <class Reply>
    Signal<Unit> request(std::int32_t service, Bytes body, std::function<void(GoodsDetailDataViewModel&, const Reply&)> merge);
    std::shared_ptr<KLineModel>* slotForPeriod(std::uint32_t period);
    // The slot that holds `period`'s candles now; none before them, or while the minute periods'
    // shared slot holds another period. The merges onto kept candles (points, lines) and every read
    // of a kept model go through it.
    std::shared_ptr<KLineModel>* slotHolding(std::uint32_t period);

    // One period's request at a time for a command of the chosen period (the candles, the points).
    struct PeriodAsks {
        std::uint32_t askedPeriod = 0;  // the period of the request sent last
        std::optional<std::uint32_t> wanted;
        DisposablePtr ends;
    };
    // `command`, with the wanted period asked for whenever an execution ends. Subscribed before
    // any screen: the wanted period is on its way before the screens hear of the end (a screen
    // tells a failure of the period shown by the command's being free).
    UnitCommand& followingWanted(UnitCommand& command, PeriodAsks& asks);
    void ask(UnitCommand& command, PeriodAsks& asks, std::uint32_t period);
    // Whether the kept candles of `period` end before the quote's day.
    bool candlesBehindQuote(std::uint32_t period) const;
    // After a quote reply: tells the screens when the candles of `reqPeriod` fell behind its day.
    void noteCandlesBehindQuote();

    GoodsModelPtr model_;
    bool isBK_ = false, isZS_ = false, isDetail_ = false;
    std::uint32_t reqPeriod_ = 0;
    std::uint32_t candleReplyPeriod_ = 0;
    PeriodAsks candleAsks_, pointsAsks_;
    // The minute period whose candles the shared slot holds (0 before any).
    std::uint32_t hourLinePeriod_ = 0;
    std::uint64_t indicatorSerial_ = 0;
    std::uint32_t sortTag_ = static_cast<std::uint32_t>(-140);
    bool isRaise_ = true;
    std::int64_t infoIdx_ = 0;

    std::shared_ptr<KLineModel> stockKLineModel_, kDaylineData_, kWeeklineData_, kMonthlineData_, kHourLineData_;
    // The day's points: each merge makes a new list, so a model already drawn keeps its own.
    std::shared_ptr<const KLineModel::MinutePoints> minuteArray_;
    std::uint32_t lastUpdateTime_ = 0;
    std::uint32_t minuteDate_ = 0;  // the market date the points belong to
    std::uint32_t date_ = 0, time_ = 0;
    Subject<std::uint32_t> candlesBehindQuote_;
    // The period and the quote's day last sent on it.
    std::pair<std::uint32_t, std::uint32_t> candlesBehindSent_{};
    std::vector<GoodsModelPtr> goodsArray_;
    NewsModelList newsArray_;
    std::vector<AssessBeanModelPtr> assessArray_;
    std::vector<std::string> levelArray_;

    std::unique_ptr<UnitCommand> loadMinuteLineCommand_, loadCandleStickCommand_, loadPLRCommand_,
        loadDynamicStockCommand_, loadStockTableDataCommand_, loadAssessStockCommand_;
    std::unique_ptr<Command<Unit, std::string>> loadNewsInfoCommand_;
};

using GoodsDetailDataViewModelPtr = std::shared_ptr<GoodsDetailDataViewModel>;

}  // namespace zt
