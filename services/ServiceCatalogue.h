#pragma once
// The ids of every service the application calls on the service server, with the kind of body each
// carries and whether it changes anything there. Shared by the application and the local quote
// server so that the two cannot drift.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zt {

enum class ServiceBody {
    Protobuf,  // an encoded request message; the reply is an encoded reply message
    Json,      // JSON text inside the MessageCommon envelope, both ways
};

// What a call does on the server, which says whether the transport may send it a second time.
enum class ServiceEffect {
    Read,   // changes nothing there
    Write,  // changes something (a relay or a game call that can write counts as one)
};

struct ServiceEntry {
    int32_t id;
    std::string_view name;
    ServiceBody body;
    bool sendsToken;  // JSON services: whether the request carries the account token under "token"
    ServiceEffect effect;
};

// Protocol-buffer services.
inline constexpr int32_t kServiceMarketClock = 20000;
inline constexpr int32_t kServiceGoodsTable = 20100;
inline constexpr int32_t kServiceDynaValueData = 20200;
inline constexpr int32_t kServiceMinuteLine = 20300;
inline constexpr int32_t kServiceCandleStick = 20400;
inline constexpr int32_t kServiceMarketFocus = 20500;
inline constexpr int32_t kServicePlr = 20600;
inline constexpr int32_t kServiceIndicator = 20800;
inline constexpr int32_t kServiceCorvessaList = 8500;
inline constexpr int32_t kServiceGroupTrend = 8800;

// JSON services.
inline constexpr int32_t kServiceLogin = 3003;
inline constexpr int32_t kServiceRelogin = 3100;
inline constexpr int32_t kServiceMoreUserInfo = 3700;
inline constexpr int32_t kServiceAlterPassword = 3900;
inline constexpr int32_t kServiceOptionalStockType = 4000;
inline constexpr int32_t kServiceOptionalStockAdd = 4200;
inline constexpr int32_t kServiceOptionalStockDelete = 4300;
inline constexpr int32_t kServiceHoldings = 4400;
inline constexpr int32_t kServiceOptionalStockReorder = 4500;
inline constexpr int32_t kServiceOptionalStocks = 4600;
inline constexpr int32_t kServiceStoreAlarms = 4700;
inline constexpr int32_t kServiceReadAlarms = 4800;
inline constexpr int32_t kServiceAppVersion = 4900;
inline constexpr int32_t kServiceStockNews = 6300;
inline constexpr int32_t kServicePushMessages = 7001;
inline constexpr int32_t kServiceTodayAlarms = 7200;
inline constexpr int32_t kServiceBadge = 7300;
inline constexpr int32_t kServiceTodayHints = 7400;
inline constexpr int32_t kServiceStockPool = 8000;
inline constexpr int32_t kServiceNews = 8200;
inline constexpr int32_t kServiceCombineDetail = 8600;
inline constexpr int32_t kServiceCombineRecord = 8700;
inline constexpr int32_t kServiceCommunityRelay = 8900;
inline constexpr int32_t kServiceCombinePraise = 8901;
inline constexpr int32_t kServiceYRWN = 10501;
inline constexpr int32_t kServiceAssessStock = 10701;
inline constexpr int32_t kServiceExplain = 13300;
inline constexpr int32_t kServiceGame = 65400;

// Every service, protocol-buffer services first, in id order within each kind.
std::span<const ServiceEntry> serviceCatalogue();

// The entry of `id`, or nullptr when the application never sends that id.
const ServiceEntry* findService(int32_t id);

// What a call of `id` does; an id the catalogue does not know is taken for a write.
ServiceEffect serviceEffect(int32_t id);

// The request header that names the act of the user a write belongs to (a comment sent, a deletion,
// a round played, a category edit, a form): made once where the user acts and sent with every try of
// that act, as HTTP APIs carry an idempotency key. The server answers a later try as it answered the
// first and takes two acts that say the same for two; a server that does not know the header passes
// it by. Its value is kActIdentityLength lowercase hexadecimal digits.
inline constexpr std::string_view kActHeader = "Idempotency-Key";
inline constexpr std::size_t kActIdentityLength = 32;

}  // namespace zt
