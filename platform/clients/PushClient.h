#pragma once
// The push-notification service client. It keeps what the application hands it (launch options,
// the notification types asked for, the device token, received notifications, the tags and alias
// of the device) so that the rest of the system and its tests can see it, and, once connected to an
// endpoint, runs the channel on a thread of its own:
//   - a random device token, made once and kept on disk, is registered with the service and
//     reported through `didRegister`; the secret the service issues for it is kept on disk with it
//     and shown with every later request of the device (a token the service knows under another
//     secret is given up for a new one);
//   - the tags and alias are sent whenever they change (with the account's token as proof of the
//     alias, and the token that proved it when the alias is left);
//   - a long poll fetches what is queued after the cursor; each payload goes to `didReceive` on the
//     main loop, and the cursor (on disk) moves past it only once that has returned, so a payload
//     that was fetched but not handled before a crash comes again, and a handled one never does;
//   - while the service cannot be reached it waits longer between tries, up to half a minute.
// The application key and channel come from the resource "PushConfig.json".

#include "foundation/Value.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zt {

class PushClient {
public:
    // Notification types the application registers for.
    enum Type : unsigned { Badge = 1, Sound = 2, Alert = 4 };

    // Run on the main loop.
    struct Callbacks {
        std::function<void(const std::string& deviceToken)> didRegister;
        std::function<void(const Value& payload)> didReceive;
    };

    static PushClient& shared();
    ~PushClient();

    void setupWithOption(const Value& launchOptions);
    void registerForRemoteNotificationTypes(unsigned types);
    void registerDeviceToken(std::string token);
    void handleRemoteNotification(const Value& payload);
    // Sends the device's tags and alias to the service; the outcome is not reported. `proof` is the
    // login token of the account the alias names (empty for no alias).
    void setTags(std::set<std::string> tags, std::string alias, std::string proof = {});

    void setCallbacks(Callbacks callbacks);
    // Starts the channel against `endpoint` ("http://host:port"); the token and cursor live in
    // `stateFile` (by default "PushClient.json" in the data folder). Connecting again to the same
    // endpoint does nothing; to another one restarts the channel.
    void connect(const std::string& endpoint, std::filesystem::path stateFile = {});
    // Stops the channel thread (the recorded state stays).
    void disconnect();
    bool isConnected() const;

    bool isSetUp() const;
    unsigned registeredTypes() const;
    std::string deviceToken() const;
    std::vector<Value> receivedNotifications() const;
    std::set<std::string> tags() const;
    std::string alias() const;
    // How many times tags and alias were sent.
    int tagUpdates() const;
    // The last payload number handled (0 before any).
    int64_t cursor() const;
    // Whether the service has the device and its current tags.
    bool isRegistered() const;

    // Stops the channel and forgets everything (tests).
    void reset();

private:
    PushClient() = default;
    void run(std::string endpoint);
    bool ensureRegistered(const std::string& endpoint);
    bool sendTagsIfChanged(const std::string& endpoint);
    bool pollOnce(const std::string& endpoint);
    void handled(int64_t seq, unsigned generation);
    // Writes the state as it is now; the caller holds neither lock. The file is written outside
    // mutex_, so that the application's calls do not wait for the disk, and writes follow one
    // another in the order their state was taken.
    void saveState();
    void loadState();
    // A new device token without a secret, registered afresh.
    void startOver();
    // Waits `seconds` or until woken; false when the channel is stopping.
    bool pause(double seconds);

    mutable std::mutex mutex_;
    std::mutex saveMutex_;  // taken before mutex_
    std::condition_variable wake_;
    bool setUp_ = false;
    unsigned types_ = 0;
    std::string deviceToken_;
    std::vector<Value> notifications_;
    std::set<std::string> tags_;
    std::string alias_;
    std::string proof_;
    std::string aliasProof_;  // the token that proved the alias the service holds
    int tagUpdates_ = 0;
    Callbacks callbacks_;

    // The channel.
    std::thread thread_;
    bool stopping_ = false;
    std::string endpoint_;
    std::filesystem::path stateFile_;
    std::string channelToken_;  // the device token the channel registered
    std::string channelSecret_;  // the secret the service issued for it
    bool stateUnsaved_ = false;  // a token made by connect(), for the channel's thread to write
    int64_t cursor_ = 0;        // handled
    int64_t fetched_ = 0;       // handed to the main loop
    bool registered_ = false;
    bool tagsSent_ = false;
    int tagsVersion_ = 0;
    bool kicked_ = false;               // the tags changed: stop waiting
    unsigned generation_ = 0;           // a reset or a new connection drops deliveries still queued
    std::atomic<bool> abort_{false};    // the channel stops: end any transfer
    std::atomic<bool> interruptPoll_{false};
};

}  // namespace zt
