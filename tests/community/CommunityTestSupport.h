#pragma once
// The local server in-process for the community's view models and screens: a given number of
// portfolios, the community cache emptied, and helpers to read what the server received.

#include "NetTestSupport.h"

#include "CorvessaListRequest.pb.h"
#include "community/BuyCombineDataManager.h"

#include <google/protobuf/text_format.h>

namespace zt::test {

inline server::ServerOptions communityServer(uint32_t portfolios) {
    server::ServerOptions options;
    options.portfolios = portfolios;
    options.frozenAt = server::parseShanghaiTime("2026-03-02T10:30:00");
    return options;
}

class CommunityTest : public NetTest {
protected:
    explicit CommunityTest(uint32_t portfolios = 150) : NetTest(communityServer(portfolios)) {}
    explicit CommunityTest(server::ServerOptions options) : NetTest(std::move(options)) {}

    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        // The relay answers only addresses under the server's own comment base.
        DeploymentProfile profile = DeploymentProfile::current();
        profile.commentServiceBase = server().commentBase();
        DeploymentProfile::setCurrent(profile);
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
    }

    // The list requests the server received, decoded.
    std::vector<zt_pb::CorvessaList_Request> listRequests() {
        std::vector<zt_pb::CorvessaList_Request> requests;
        for (const auto& entry : server().journal().entriesFor(8500)) {
            zt_pb::CorvessaList_Request request;
            google::protobuf::TextFormat::ParseFromString(entry.body, &request);
            requests.push_back(request);
        }
        return requests;
    }
};

}  // namespace zt::test
