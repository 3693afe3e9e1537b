/*
 * Sends the market clock service request and decodes each reply body into a MarketDateTimeRep.
 */
#include "services/MarketDateTimeViewModel.h"

#include "services/ServiceCatalogue.h"

namespace zt {

Signal<MarketDateTimeRep> MarketDateTimeViewModel::requestMarketDateTime() {
    return sendPBHttpRequest(kServiceMarketClock).flattenMap([](const Bytes& reply) {
        return decodeReply<MarketDateTimeRep>(reply);
    });
}

}  // namespace zt
