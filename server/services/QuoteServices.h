#pragma once
// The protocol-buffer quote services: each maker returns the handler of one service id.

#include "QuoteServer.h"

namespace zt::server {

ServiceHandler makeMarketClockService(ServiceContext context);   // 20000
ServiceHandler makeGoodsTableService(ServiceContext context);    // 20100
ServiceHandler makeDynaValueService(ServiceContext context);     // 20200
ServiceHandler makeMinuteLineService(ServiceContext context);     // 20300
ServiceHandler makeCandleStickService(ServiceContext context);   // 20400
ServiceHandler makeMarketFocusService(ServiceContext context);   // 20500
ServiceHandler makePlrService(ServiceContext context);           // 20600
ServiceHandler makeIndicatorService(ServiceContext context);     // 20800

void registerQuoteServices(ServiceDispatch& dispatch, ServiceContext context);

}  // namespace zt::server
