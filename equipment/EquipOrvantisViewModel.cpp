/*
 * Builds the game's three JSON-RPC bodies and runs each through a command: new game (id
 * gameIdx+20000), user info (+30000) and commit (+10000). Each parsed reply is stored on the main
 * thread. The candle file named by the new game reply is fetched through a Download delegate and
 * published on klineData_. round_ and roundActs_ tie every request to one round, and
 * unansweredFinal_ keeps the round's end until its answer arrives. alive_ lets delayed blocks skip
 * their work after destruction.
 */
#include "equipment/EquipOrvantisViewModel.h"

#include "account/UserAccountManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NumberValue.h"
#include "protobuf/DecodingError.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"

namespace zt {

namespace {

std::string currentToken() {
    // With no account the token is empty, and the request is sent anyway.
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->token() : std::string();
}

Value rpcBody(std::int32_t id, const char* method, Value params) {
    return {{"jsonrpc", "jsonrpc_server"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace

// Receives the candle file for the view model, which it must not outlive.
class EquipOrvantisViewModel::Download : public URLConnectionDelegate {
public:
    explicit Download(EquipOrvantisViewModel& owner) : owner_(owner) {}

    // Each response starts the buffer afresh. A 404 cancels the connection and counts as one
    // failed download.
    void connectionDidReceiveResponse(URLConnection& connection, long status) override {
        data_.clear();
        if (status == 404) {
            connection.cancel();
            owner_.downloadFailed();
        }
    }
    void connectionDidReceiveData(URLConnection&, const Bytes& piece) override {
        // Pieces are appended in arrival order until loading finishes.
        data_.insert(data_.end(), piece.begin(), piece.end());
    }
    void connectionDidFailWithError(URLConnection&, const Error&) override {
        data_.clear();
        owner_.downloadFailed();
    }
    void connectionDidFinishLoading(URLConnection&) override {
        Bytes file;
        // The swap hands the bytes over and leaves data_ empty for the next download.
        file.swap(data_);
        owner_.downloadFinished(file);
    }

private:
    EquipOrvantisViewModel& owner_;
    Bytes data_;  // kOrvantisData: the file being received
};

// Download keeps a reference to *this. The destructor cancels the connection, so no callback
// reaches a destroyed owner.
EquipOrvantisViewModel::EquipOrvantisViewModel() : download_(std::make_shared<Download>(*this)) {
    // The commands capture this, which holds because the view model owns them.
    loadNewGameCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestNewGameData(); });
    loadUserInfoCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestUserInfo(); });
    loadCommitCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestCommitData(); });
}

EquipOrvantisViewModel::~EquipOrvantisViewModel() {
    *alive_ = false;
    // alive_ is cleared first, so blocks already queued with a copy of it do nothing.
    if (connection_) connection_->cancel();
}

Value EquipOrvantisViewModel::packRequestParameters() const {
    // Example: gameIdx 5 gives id 20005.
    return rpcBody(gameIdx_ + 20000, "quickStartNewGame", {{"token", currentToken()}});
}

Value EquipOrvantisViewModel::packUserInfoParameters() const {
    return rpcBody(gameIdx_ + 30000, "qryUserInfo", {{"token", currentToken()}});
}

Value EquipOrvantisViewModel::packCommitParameters() const {
    Value params{{"token", currentToken()}};
    if (infoDic_.contains("earn")) params["earn"] = infoDic_["earn"];
    // Without a flag, the commit is sent as flag 0, a progress commit.
    params["flag"] = infoDic_.contains("flag") ? integerValue(infoDic_["flag"]) : 0;
    if (infoDic_.contains("op") && !infoDic_["op"].is_null()) params["op"] = infoDic_["op"];
    return rpcBody(gameIdx_ + 10000, "commitMobileGameResult", std::move(params));
}

Signal<Unit> EquipOrvantisViewModel::rpc(const Value& body, const std::string& act, std::function<void(const MessageCommon&)> handle) {
    return Signal<Unit>::create([this, body, act, handle = std::move(handle)](const SubscriberPtr<Unit>& subscriber) {
        return sendJsonHttpRequest(kServiceGame, body, std::nullopt, act)
            .deliverOnMain()
            .map([handle](const MessageCommon& reply) {
                handle(reply);
                return Unit{};
            })
            .subscribeWith(subscriber);
    });
}

Signal<Unit> EquipOrvantisViewModel::requestNewGameData() {
    // A new round: the last one's end can no longer be tried again.
    unansweredFinal_.reset();
    // ++round_ opens a new round, and its act goes with this request.
    return rpc(packRequestParameters(), roundActs_.actFor(++round_),
               [this](const MessageCommon& reply) { kOrvantisDictionary_ = JSONParser::parseOrvantis(reply.msgData()); });
}

Signal<Unit> EquipOrvantisViewModel::requestUserInfo() {
    return rpc(packUserInfoParameters(), {}, [this](const MessageCommon& reply) {
        kOrvantisUserInfoDictionary_ = JSONParser::parseOrvantisUserInfo(reply.msgData());
    });
}

Signal<Unit> EquipOrvantisViewModel::requestCommitData() {
    const bool final = infoDic_.contains("flag") && integerValue(infoDic_["flag"]) == 1;
    // The round is captured at send time. An answer arriving after a newer round has started does
    // not clear that newer round's owed end.
    const auto round = round_;
    // Until its answer comes the end is owed: a failed request leaves it so.
    if (final) unansweredFinal_ = infoDic_;
    return rpc(packCommitParameters(), roundActs_.actFor(round), [this, final, round](const MessageCommon& reply) {
        kOrvantisCommitDictionary_ = JSONParser::parseOrvantisCommit(reply.msgData());
        if (final && round == round_) {
            unansweredFinal_.reset();
            roundActs_.done(round);
        }
    });
}

bool EquipOrvantisViewModel::sendFinalAgain() {
    if (!unansweredFinal_) return false;
    // Restores the end exactly as it was sent. The caller then executes the commit command.
    infoDic_ = *unansweredFinal_;
    return true;
}

void EquipOrvantisViewModel::requestOrvantisDat() {
    // Any running download is cancelled, so only one file is received at a time.
    if (connection_) connection_->cancel();
    connection_.reset();
    const Value* data = kOrvantisDictionary_ && kOrvantisDictionary_->is_object() && kOrvantisDictionary_->contains("data")
                            ? &(*kOrvantisDictionary_)["data"]
                            : nullptr;
    // Without an address text there is nothing to fetch; the connection refuses what is not http(s).
    if (!data || !data->is_string() || data->get<std::string>().empty()) {
        // The failure is posted rather than called directly, so the caller's path finishes first.
        DispatchQueue::main()->async([this, alive = alive_] {
            if (*alive) downloadFailed();
        });
        return;
    }
    connection_ = URLConnection::start(data->get<std::string>(), download_);
}

void EquipOrvantisViewModel::downloadFailed() {
    connection_.reset();
    // With kMostAttempts 3, the first two failures in a row ask for a new game 1 s later. The
    // third sets none and resets the count for the next round.
    if (++failedAttempts_ >= kMostAttempts) {
        failedAttempts_ = 0;
        klineData_.set(nullptr);
        return;
    }
    DispatchQueue::main()->after(kRetryPause, [this, alive = alive_] {
        if (*alive) loadNewGameCommand_->execute(Unit{});
    });
}

void EquipOrvantisViewModel::downloadFinished(const Bytes& file) {
    connection_.reset();
    // A successful download resets the failure count.
    failedAttempts_ = 0;
    // A file that is no usable candle file is reported at once (none), not fetched again.
    klineData_.set(formatCandleFile(file));
}

std::shared_ptr<KLineModel> EquipOrvantisViewModel::formatCandleFile(const Bytes& file) {
    try {
        // A body that fails to decode, or bars that initFormatOrvantis rejects, give none.
        auto data = Orvantis_Data::parseFromData(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
        auto model = std::make_shared<KLineModel>();
        model->setKLinesArray(KLineModel::GameBars(data.kLines()));
        // Formatted before anyone sees it.
        if (!model->initFormatOrvantis()) return nullptr;
        return model;
    } catch (const DecodingError&) {
        return nullptr;
    }
}

}  // namespace zt
