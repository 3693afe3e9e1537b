/*
 * Binds each quote service id to the handler its maker builds, plus the application-version JSON
 * service. Every maker takes the shared context by value, so each handler holds its own copy of
 * it.
 */
#include "QuoteServices.h"

#include "services/ServiceCatalogue.h"
#include "services/VersionService.h"

namespace zt::server {

void registerQuoteServices(ServiceDispatch& dispatch, ServiceContext context) {
    dispatch.add(kServiceMarketClock, makeMarketClockService(context));
    dispatch.add(kServiceGoodsTable, makeGoodsTableService(context));
    dispatch.add(kServiceDynaValueData, makeDynaValueService(context));
    dispatch.add(kServiceMinuteLine, makeMinuteLineService(context));
    dispatch.add(kServiceCandleStick, makeCandleStickService(context));
    dispatch.add(kServiceMarketFocus, makeMarketFocusService(context));
    // The trade-point service reads chart bars, so it answers from the same bars as the chart
    // services registered above it.
    dispatch.add(kServicePlr, makePlrService(context));
    dispatch.add(kServiceIndicator, makeIndicatorService(context));
    // The application's own JSON service that start-up calls.
    dispatch.add(kServiceAppVersion, makeVersionService());
}

}  // namespace zt::server
