#pragma once
// The request of the market clock (service 20000): no request body, a MarketDateTimeRep reply.

#include "messages/MarketDateTimeRep.h"
#include "services/BaseViewModel.h"

namespace zt {

class MarketDateTimeViewModel : public BaseViewModel {
public:
    // Sends the decoded reply and completes; -1000 "未知错误" for a reply that does not decode; a
    // transport error as it comes. Delivered on the reply's background queue.
    Signal<MarketDateTimeRep> requestMarketDateTime();
};

}  // namespace zt
