#pragma once
// Requests as the application sends them, and the options of a server run in process with its
// clock on a Monday morning: shared by the server's tests and its bench.

#include "QuoteServer.h"
#include "market/MarketCalendar.h"

#include "store/UserStore.h"

#include "CandleStickRequest.pb.h"
#include "DynaValueDataRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "MinuteLineRequest.pb.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace zt::server::test {

// 2026-03-02 10:30:00 in Shanghai: a Monday, an hour into trading.
inline WallTime mondayMorning() { return *parseShanghaiTime("2026-03-02T10:30:00"); }

// A server on a free port whose clock stands still at mondayMorning().
inline ServerOptions inProcessOptions() {
    ServerOptions options;
    options.port = 0;
    options.frozenAt = mondayMorning();
    return options;
}

// The values `fields` of one security, as a quote screen asks for them.
inline zt_pb::DynaValueData_Request quoteRequest(uint32_t goodsId, const std::vector<int32_t>& fields) {
    zt_pb::DynaValueData_Request request;
    request.set_classtype(4);
    request.set_grouptype(0);
    request.add_goodsid(goodsId);
    for (int32_t field : fields) request.add_reqfields(field);
    request.set_sortfield(-2);
    request.set_sortorder(false);
    request.set_reqbegin(0);
    request.set_reqsize(1);
    request.set_lastupdatemarkettime(0);
    request.set_lastupdatemarketdate(0);
    return request;
}

// The values of every security in one page, 256 fields each (the most a request may name, the
// server's fields in turn), from row `begin`: the largest answer a client can ask the quote values for.
inline zt_pb::DynaValueData_Request everySecurityRequest(const Market& market, uint32_t begin = 0) {
    const int32_t fields[] = {0, 1, 2, 3, 4, -1, -2, -120, -140, -142, -153, -161, -162, -164, -165, -601, -704, 500, 501};
    zt_pb::DynaValueData_Request request;
    request.set_classtype(4);
    request.set_grouptype(0);
    for (const auto& security : market.securities()) request.add_goodsid(security.id);
    for (int i = 0; i < 256; ++i) request.add_reqfields(fields[i % std::size(fields)]);
    request.set_sortfield(-2);
    request.set_sortorder(false);
    request.set_reqbegin(begin);
    request.set_reqsize(10000);
    request.set_lastupdatemarkettime(0);
    request.set_lastupdatemarketdate(0);
    return request;
}

// The minute line after the minute `lastTime`, from a client whose market clock names `date` (0:
// none yet); the line is the market's current day's.
inline zt_pb::MinuteLine_Request minuteLineRequest(uint32_t goodsId, uint32_t date = 0, uint32_t lastTime = 0,
                                                   bool book = false) {
    zt_pb::MinuteLine_Request request;
    request.set_goodsid(goodsId);
    request.set_lastupdatemarketdate(date);
    request.set_lastrecvtime(lastTime);
    request.set_requestmmp(book);
    return request;
}

// `size` bars of `period` up to today, with every moving average, from a client whose market clock
// names `begin`.
inline zt_pb::CandleStick_Request candleRequest(uint32_t goodsId, uint32_t period, uint32_t begin = 0, int32_t size = 200) {
    zt_pb::CandleStick_Request request;
    request.set_goodsid(goodsId);
    request.set_reqbegin(begin);
    request.set_reqsize(size);
    request.set_lastupdatemarkettime(0);
    request.set_reqma(7);
    request.set_reqperiod(period);
    return request;
}

// A POST of `body` to service `serviceId` as raw HTTP/1.1 bytes, for clients that pipeline or hold
// their requests.
inline std::string rawServiceRequest(int32_t serviceId, const std::string& body) {
    return "POST /?protoID=" + std::to_string(serviceId) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A login by mobile number (service 3003) with the password's digest, and the device key when given.
inline zt_pb::MessageCommon loginRequest(const std::string& user, const std::string& password, const std::string& deviceKey = {}) {
    nlohmann::json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
    if (!deviceKey.empty()) parameters["deviceKey"] = deviceKey;
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    return request;
}

}  // namespace zt::server::test
