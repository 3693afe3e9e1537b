/*
 * Keeps the push devices of a store-backed registry: their rows, tags and queued items live in
 * three tables, while held polls (listeners) and a bounded record of recent activity live in
 * memory under `mutex_`. A device registers with an id and gets a secret whose digest is stored;
 * setTags binds it to an alias and tags, and send queues a payload for every device of an audience
 * in batches, answering held polls from the queue it just wrote. poll hands out what is queued
 * past the sequence number the device acknowledges and, when nothing is, keeps the listener for a
 * later send. When the guests or one alias hold too many devices, rank and the activity record
 * pick whom to push out. Listener callbacks are called only after the mutex is let go.
 */
#include "PushRegistry.h"

#include "net/ClientNetwork.h"
#include "store/Secrets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

namespace zt::server {

namespace {

// Malformed text or anything but a JSON array gives an empty set, since the parse is asked not to
// throw; elements that are not strings are skipped.
std::set<std::string> tagsFromText(const std::string& text) {
    std::set<std::string> tags;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_array())
        for (const auto& tag : parsed)
            if (tag.is_string()) tags.insert(tag.get<std::string>());
    return tags;
}

// A device with an alias is a member's; one without is a guest's, whatever it claims.
std::set<std::string> withLoginTag(std::set<std::string> tags, const std::string& alias) {
    // Both login tags go first, so a device ends with exactly one: tags {"MEMBER", "news"} with an
    // empty alias become {"GUEST", "news"}.
    tags.erase("MEMBER");
    tags.erase("GUEST");
    tags.insert(alias.empty() ? "GUEST" : "MEMBER");
    return tags;
}

// "(?, ?, ?)" for `count` parameters.
std::string placeholderList(size_t count) {
    // Used for IN lists: a count of 2 gives "(?, ?)".
    std::string text = "(";
    for (size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
    return text + ")";
}

// The conditions a device `d` of the audience meets, and their parameters added to `parameters`.
std::string audienceConditions(const PushAudience& audience, std::vector<StoreValue>& parameters) {
    // Each tag adds its own EXISTS, so a device must carry every tag of the audience; with no
    // alias and no tags the text is empty and every device matches. Parameters are appended in the
    // order their placeholders appear, so the caller's earlier placeholders must already be in
    // `parameters`.
    std::string where;
    if (audience.alias) {
        where += " AND d.alias = ?";
        parameters.emplace_back(*audience.alias);
    }
    for (const auto& tag : audience.tags) {
        where += " AND EXISTS (SELECT 1 FROM push_tag t WHERE t.device = d.device AND t.tag = ?)";
        parameters.emplace_back(tag);
    }
    return where;
}

}  // namespace

// An empty `now` falls back to the system clock.
PushRegistry::PushRegistry(StateStore& store, PushLimits limits, Now now)
    : store_(store), limits_(limits), now_(now ? std::move(now) : Now([] { return std::chrono::system_clock::now(); })) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS push_device (device TEXT PRIMARY KEY, app_key TEXT, channel TEXT, tags TEXT,"
        " alias TEXT, last_seq INTEGER, secret_digest TEXT, proof_digest TEXT, polled INTEGER, client TEXT);"
        "CREATE TABLE IF NOT EXISTS push_queue (device TEXT, seq INTEGER, payload TEXT, PRIMARY KEY (device, seq));"
        "CREATE TABLE IF NOT EXISTS push_tag (device TEXT, tag TEXT, PRIMARY KEY (device, tag));");
    // migrate queries and alters push_device and writes push_tag, so the tables must exist before
    // it runs; the indexes are made after it.
    migrate();
    store_.ensureSchema(
        "CREATE INDEX IF NOT EXISTS push_device_alias ON push_device (alias);"
        "CREATE INDEX IF NOT EXISTS push_tag_devices ON push_tag (tag, device);");
}

void PushRegistry::migrate() {
    // All the steps run in one transaction.
    store_.transaction([](StateStore::Connection& db) {
        db.addColumnIfMissing("push_device", "secret_digest", "TEXT");
        db.addColumnIfMissing("push_device", "proof_digest", "TEXT");
        db.addColumnIfMissing("push_device", "polled", "INTEGER");
        db.addColumnIfMissing("push_device", "client", "TEXT");
        // Devices of a store from before device secrets: they register again under a new id.
        db.run("DELETE FROM push_queue WHERE device IN (SELECT device FROM push_device WHERE secret_digest IS NULL)");
        db.run("DELETE FROM push_device WHERE secret_digest IS NULL");
        // Tags kept as a list in the device's row move to rows of their own, which a send finds by tag.
        for (const auto& row : db.query("SELECT device, tags FROM push_device WHERE tags IS NOT NULL"))
            writeTags(db, storeText(row[0]), tagsFromText(storeText(row[1])));
        // Cleared so that the next start does not move the same tags again.
        db.run("UPDATE push_device SET tags = NULL WHERE tags IS NOT NULL");
        // A device registered before networks were kept was counted by its address.
        for (const auto& row : db.query("SELECT device, client FROM push_device WHERE client != '' AND instr(client, '/') = 0")) {
            const std::string network = networkOf(storeText(row[1]));
            if (network != storeText(row[1])) db.run("UPDATE push_device SET client = ? WHERE device = ?", {network, row[0]});
        }
        // Guests are found and counted by alias = '', which a NULL alias would not match.
        db.run("UPDATE push_device SET alias = '' WHERE alias IS NULL");
    });
}

void PushRegistry::noteActivity(const std::string& id, bool polled) {
    // activityOrder_ runs from the least to the most recently noted id; each entry keeps its
    // position in it, so a repeat note erases that and appends afresh.
    auto [entry, added] = activity_.try_emplace(id);
    if (!added) activityOrder_.erase(entry->second.order);
    entry->second.order = activityOrder_.insert(activityOrder_.end(), id);
    // `seen` is a tick that only grows, so a smaller one means activity longer ago; lastPolled
    // changes only on polls.
    entry->second.seen = ++ticks_;
    if (polled) entry->second.lastPolled = now_();
    // The least recently noted go first once over activityKept; with activityKept 0 even the entry
    // just noted is dropped.
    while (activity_.size() > limits_.activityKept) {
        activity_.erase(activityOrder_.front());
        activityOrder_.pop_front();
    }
}

void PushRegistry::forgetActivity(const std::string& id) {
    // Unknown ids are left alone.
    auto found = activity_.find(id);
    if (found == activity_.end()) return;
    activityOrder_.erase(found->second.order);
    activity_.erase(found);
}

// Lower pairs are pushed out first. The first part orders devices that never polled (0), polled
// fewer than kPollsCounted times (1, or kPolledOnceHoldingPushes with pushes queued), poll on
// without pushes (3, or 4 if polled within kPollInterval), poll on with pushes (5, 6) and hold a
// poll now (7); the second breaks ties by the activity tick, so the one noted longest ago, or
// absent from the record (0), goes first.
std::pair<int, uint64_t> PushRegistry::rank(const Candidate& device, TimePoint now) const {
    const auto activity = activity_.find(device.id);
    const uint64_t seen = activity == activity_.end() ? 0 : activity->second.seen;
    if (device.polls == 0) return {0, seen};
    if (device.polls < kPollsCounted) return {device.holdsPushes ? kPolledOnceHoldingPushes : 1, seen};
    // A device holding a poll has taken all its pushes: its queue was empty when it began to wait.
    if (listeners_.contains(device.id)) return {7, seen};
    const bool polledLately = activity != activity_.end() && now - activity->second.lastPolled <= kPollInterval;
    if (device.holdsPushes) return {polledLately ? 6 : 5, seen};
    return {polledLately ? 4 : 3, seen};
}

std::optional<std::string> PushRegistry::firstToGo(const std::vector<Candidate>& candidates,
                                                   const std::set<std::string>& except) const {
    const auto now = now_();
    const Candidate* chosen = nullptr;
    std::pair<int, uint64_t> chosenRank;
    for (const auto& candidate : candidates) {
        if (except.contains(candidate.id)) continue;
        const auto itsRank = rank(candidate, now);
        // Strict less-than keeps the earlier of equal ranks, and candidates come ordered by id, so
        // ties fall to the lowest id; an empty or fully excepted list gives nullopt.
        if (!chosen || itsRank < chosenRank) {
            chosen = &candidate;
            chosenRank = itsRank;
        }
    }
    if (!chosen) return std::nullopt;
    return chosen->id;
}

std::vector<PushRegistry::Candidate> PushRegistry::candidates(StateStore::Connection& db, const std::string& where,
                                                              const std::vector<StoreValue>& parameters) {
    // `where` is pasted into the SQL as given, so its placeholders must match `parameters`; the
    // EXISTS column tells whether anything is queued for the device.
    std::vector<Candidate> found;
    for (const auto& row : db.query("SELECT d.device, d.polled, d.client, EXISTS (SELECT 1 FROM push_queue q WHERE q.device = d.device)"
                                    " FROM push_device d WHERE " + where + " ORDER BY d.device",
                                    parameters))
        found.push_back({storeText(row[0]), storeInteger(row[1]), storeInteger(row[3]) != 0, storeText(row[2])});
    return found;
}

std::vector<std::string> PushRegistry::guestsToForget(StateStore::Connection& db, const std::string& network) const {
    // The guest count comes from the store; below anonymousDevices there is room and nothing is
    // chosen.
    const auto guests = static_cast<size_t>(storeInteger(db.scalar("SELECT COUNT(*) FROM push_device WHERE alias = ''").value_or(int64_t{0})));
    if (guests < limits_.anonymousDevices) return {};
    const auto now = now_();
    struct Ranked {
        const Candidate* device;
        std::pair<int, uint64_t> rank;
        std::string network;  // a device of no known network counts as a network of its own
    };
    const auto found = candidates(db, "d.alias = ''", {});
    std::vector<Ranked> all;
    all.reserve(found.size());
    // Pointers into `found` stay valid, as it is not changed after this.
    for (const auto& each : found) all.push_back({&each, rank(each, now), each.network.empty() ? "device " + each.id : each.network});
    std::set<std::string> chosen;
    // One device is chosen per pass, from the guest count down to the limit inclusive, which
    // leaves room for the one being added: with a limit of 100 and 100 guests one goes, leaving 99
    // and the new device. The counts are remade each pass without those already chosen.
    for (size_t left = guests; left >= limits_.anonymousDevices; --left) {
        // Devices that never polled or polled once make room first, from the network that
        // registered the most of them, the registering network counting the device it adds (and
        // giving one up on a tie), so that a flood from one network pushes out its own. Only when
        // none is left do phones that poll on make room, the lowest rank first, there from the
        // network holding the most of that rank: a phone polling now, or away with a push waiting,
        // outlasts every device that polled once, from any network.
        std::map<std::string, size_t> loose{{network, 1}};
        std::map<std::pair<int, std::string>, size_t> ofRank;
        for (const auto& each : all) {
            if (chosen.contains(each.device->id)) continue;
            if (each.rank.first <= kPolledOnceHoldingPushes) ++loose[each.network];
            else ++ofRank[{each.rank.first, each.network}];
        }
        const Ranked* first = nullptr;
        // Class 0 (loose) always sorts before class 1. Loose devices go by the largest count of
        // their network, then the registering network first on equal counts, then the lower rank
        // and older tick; polling phones go by the lower rank, then the largest count of that rank
        // in their network, then the older tick. With the registering network holding 3 loose
        // guests and another 4, the registering one counts 4 with the new device, ties, and gives
        // up one of its own.
        auto key = [&](const Ranked& each) {
            if (each.rank.first <= kPolledOnceHoldingPushes)
                return std::make_tuple(0, -static_cast<int64_t>(loose[each.network]), int64_t{each.network != network}, each.rank.first,
                                       each.rank.second);
            return std::make_tuple(1, int64_t{each.rank.first}, -static_cast<int64_t>(ofRank[{each.rank.first, each.network}]), 0,
                                   each.rank.second);
        };
        for (const auto& each : all)
            if (!chosen.contains(each.device->id) && (!first || key(each) < key(*first))) first = &each;
        // Every guest found is already chosen, so the passes end early.
        if (!first) break;
        chosen.insert(first->device->id);
    }
    return {chosen.begin(), chosen.end()};
}

// Ordered by seq, which poll relies on to find the first item not yet acknowledged.
std::vector<PushItem> PushRegistry::queueOf(StateStore::Connection& db, const std::string& id) {
    std::vector<PushItem> items;
    for (const auto& row : db.query("SELECT seq, payload FROM push_queue WHERE device = ? ORDER BY seq", {id}))
        items.push_back({storeInteger(row[0]), storeText(row[1])});
    return items;
}

std::set<std::string> PushRegistry::tagsIn(StateStore::Connection& db, const std::string& id) {
    std::set<std::string> tags;
    for (const auto& row : db.query("SELECT tag FROM push_tag WHERE device = ?", {id})) tags.insert(storeText(row[0]));
    return tags;
}

void PushRegistry::writeTags(StateStore::Connection& db, const std::string& id, const std::set<std::string>& tags) {
    // Replaces the device's tags wholesale with one multi-row insert: {"a", "b"} gives VALUES (?,
    // ?), (?, ?) with id, a, id, b.
    db.run("DELETE FROM push_tag WHERE device = ?", {id});
    if (tags.empty()) return;
    std::vector<StoreValue> rows;
    std::string insert = "INSERT INTO push_tag (device, tag) VALUES ";
    for (const auto& tag : tags) {
        insert += rows.empty() ? "(?, ?)" : ", (?, ?)";
        rows.insert(rows.end(), {id, tag});
    }
    db.run(insert, rows);
}

void PushRegistry::unbind(StateStore::Connection& db, const std::string& id) {
    // The device stays registered, with its secret, as a guest: its alias and proof go, it is
    // retagged GUEST, and what was queued for the account is dropped.
    db.run("UPDATE push_device SET alias = '', proof_digest = '' WHERE device = ?", {id});
    writeTags(db, id, withLoginTag(tagsIn(db, id), ""));
    db.run("DELETE FROM push_queue WHERE device = ?", {id});
}

void PushRegistry::forget(StateStore::Connection& db, const std::string& id) {
    // Only the rows go; the caller clears the device's activity and held polls.
    db.run("DELETE FROM push_queue WHERE device = ?", {id});
    db.run("DELETE FROM push_tag WHERE device = ?", {id});
    db.run("DELETE FROM push_device WHERE device = ?", {id});
}

void PushRegistry::abandon(std::vector<std::map<uint64_t, Listener>>& abandoned) {
    // Each held poll is answered with nothing, which ends it.
    for (auto& listeners : abandoned)
        for (auto& [number, listener] : listeners) listener(std::nullopt);
}

std::optional<PushRegistry::Registration> PushRegistry::registerDevice(const std::string& id, const std::string& appKey,
                                                                       const std::string& channel, const std::string& secret,
                                                                       const std::string& network) {
    std::optional<Registration> registration;
    std::vector<std::map<uint64_t, Listener>> abandoned;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> forgotten;
        store_.transaction([&](StateStore::Connection& db) {
            // A known id must give its secret: a mismatch returns with no registration and no
            // change; a match updates the app key, channel and network and returns the last
            // sequence number with no new secret.
            const auto known = db.query("SELECT secret_digest, last_seq FROM push_device WHERE device = ?", {id});
            if (!known.empty()) {
                if (!sameSecret(secretDigest(secret), storeText(known[0][0]))) return;
                db.run("UPDATE push_device SET app_key = ?, channel = ?, client = ? WHERE device = ?", {appKey, channel, network, id});
                registration = Registration{storeInteger(known[0][1]), {}};
                return;
            }
            // Registering takes no login: room is made among the guests, from the network that
            // registered the most.
            forgotten = guestsToForget(db, network);
            // The chosen devices are removed in the same transaction that inserts the new one.
            for (const auto& gone : forgotten) forget(db, gone);
            // A new device starts at sequence 0 with a fresh secret, of which only the digest is
            // stored; the secret itself is returned only here.
            Registration fresh{0, randomSecret(32)};
            db.run("INSERT INTO push_device (device, app_key, channel, tags, alias, last_seq, secret_digest, proof_digest, polled,"
                   " client) VALUES (?, ?, ?, NULL, '', 0, ?, '', 0, ?)",
                   {id, appKey, channel, secretDigest(fresh.secret), network});
            // Stored as a guest: no alias, no polls, tagged GUEST.
            writeTags(db, id, withLoginTag({}, ""));
            registration = std::move(fresh);
        });
        // The in-memory side of pushed-out devices is cleared after the transaction: their
        // activity, and their held polls, which are moved out to be ended below.
        for (const auto& gone : forgotten) {
            forgetActivity(gone);
            if (auto held = listeners_.find(gone); held != listeners_.end()) {
                abandoned.push_back(std::move(held->second));
                listeners_.erase(held);
            }
        }
        // Only a successful registration counts as activity.
        if (registration) noteActivity(id, false);
    }
    // Outside the lock, as a send hands out items: the polls of a device pushed out end now.
    abandon(abandoned);
    return registration;
}

bool PushRegistry::checkSecret(const std::string& id, const std::string& secret) const {
    // An empty secret is refused without reading the store; an unknown id also gives false.
    if (secret.empty()) return false;
    const auto digest = store_.read([&](StateStore::Connection& db) {
        return db.scalar("SELECT secret_digest FROM push_device WHERE device = ?", {id});
    });
    return digest && sameSecret(secretDigest(secret), storeText(*digest));
}

bool PushRegistry::hasDevice(const std::string& id) const {
    return store_.read([&](StateStore::Connection& db) { return db.scalar("SELECT 1 FROM push_device WHERE device = ?", {id}); })
        .has_value();
}

bool PushRegistry::setTags(const std::string& id, std::set<std::string> tags, std::string alias, const std::string& proof) {
    std::lock_guard lock(mutex_);
    bool found = false;
    store_.transaction([&](StateStore::Connection& db) {
        const auto rows = db.query("SELECT alias, proof_digest FROM push_device WHERE device = ?", {id});
        if (rows.empty()) return;
        found = true;
        // Also true when a device leaves its alias for none.
        const bool newOwner = storeText(rows[0][0]) != alias;
        // One login may be used on a few devices, not on a flood of them.
        std::optional<std::string> unbound;
        if (newOwner && !alias.empty()) {
            const auto held = static_cast<size_t>(storeInteger(db.scalar("SELECT COUNT(*) FROM push_device WHERE alias = ?", {alias}).value_or(int64_t{0})));
            // The count cannot include this device, whose alias differs; at the limit one other
            // device of the alias, the lowest ranked, is unbound: with devicesPerAlias 3 and three
            // bound, a fourth binding unbinds one of those three.
            if (held >= limits_.devicesPerAlias) unbound = firstToGo(candidates(db, "d.alias = ?", {alias}), {id});
        }
        std::string proofDigest = storeText(rows[0][1]);
        // A new proof replaces the stored digest; without one the digest is kept for the same
        // owner and cleared for a new owner or no alias.
        if (!proof.empty()) proofDigest = secretDigest(proof);
        else if (newOwner || alias.empty()) proofDigest.clear();
        db.run("UPDATE push_device SET alias = ?, proof_digest = ? WHERE device = ?", {alias, proofDigest, id});
        writeTags(db, id, withLoginTag(std::move(tags), alias));
        // What was queued for the account the device had is not for the one it has now.
        if (newOwner) db.run("DELETE FROM push_queue WHERE device = ?", {id});
        // The other device is unbound after this one is written.
        if (unbound) unbind(db, *unbound);
    });
    // Unknown ids return false and leave activity untouched.
    if (found) noteActivity(id, false);
    return found;
}

int PushRegistry::releaseAlias(const std::string& alias, const std::string& kept) {
    // An empty alias is that of the guests, so nothing is released.
    if (alias.empty()) return 0;
    std::lock_guard lock(mutex_);
    const std::string keptDigest = kept.empty() ? std::string() : secretDigest(kept);
    int released = 0;
    // Like any change of owner, the account's queued items leave with it.
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& row : db.query("SELECT device, proof_digest FROM push_device WHERE alias = ?", {alias})) {
            // Devices whose proof digest matches `kept`'s stay bound; an empty `kept` keeps none.
            if (!keptDigest.empty() && storeText(row[1]) == keptDigest) continue;
            unbind(db, storeText(row[0]));
            ++released;
        }
    });
    return released;
}

std::set<std::string> PushRegistry::tagsOf(const std::string& id) const {
    return store_.read([&](StateStore::Connection& db) { return tagsIn(db, id); });
}

std::string PushRegistry::aliasOf(const std::string& id) const {
    return store_.read([&](StateStore::Connection& db) {
        return storeText(db.scalar("SELECT alias FROM push_device WHERE device = ?", {id}).value_or(StoreValue{}));
    });
}

std::optional<std::vector<PushItem>> PushRegistry::poll(const std::string& id, int64_t after, Listener listener,
                                                        uint64_t* listening) {
    std::lock_guard lock(mutex_);
    struct State {
        int64_t polls = 0;
        std::vector<PushItem> queue;
    };
    auto state = store_.read([&](StateStore::Connection& db) -> std::optional<State> {
        const auto polls = db.scalar("SELECT polled FROM push_device WHERE device = ?", {id});
        // The polls column tells an unknown device, answered with nullopt, from a known one.
        if (!polls) return std::nullopt;
        return State{storeInteger(*polls), queueOf(db, id)};
    });
    if (!state) return std::nullopt;
    auto& queue = state->queue;
    // `after` acknowledges every item up to it: with seqs 4, 5, 6 and after 5, items 4 and 5 are
    // deleted and 6 is returned; with after 0 nothing is deleted.
    auto seen = std::find_if(queue.begin(), queue.end(), [after](const PushItem& item) { return item.seq > after; });
    // The polls are counted up to kPollsCounted: whether a device polled, and whether it polls on.
    const bool counted = state->polls < kPollsCounted;
    // The store is written only when something is acknowledged or the poll still counts.
    if (seen != queue.begin() || counted) {
        store_.transaction([&](StateStore::Connection& db) {
            if (seen != queue.begin()) db.run("DELETE FROM push_queue WHERE device = ? AND seq <= ?", {id, after});
            if (counted) db.run("UPDATE push_device SET polled = ? WHERE device = ?", {state->polls + 1, id});
        });
        queue.erase(queue.begin(), seen);
    }
    noteActivity(id, true);
    // A listener is kept only when nothing is left to hand out; otherwise the items are returned
    // and no listener is kept. `*listening`, when given, gets the number stopListening needs.
    if (queue.empty() && listener) {
        const uint64_t number = nextListener_++;
        listeners_[id].emplace(number, std::move(listener));
        if (listening) *listening = number;
    }
    return std::move(queue);
}

void PushRegistry::stopListening(const std::string& id, uint64_t listening) {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(id);
    // Unknown ids or numbers change nothing; the device's entry goes with its last listener.
    if (found == listeners_.end() || found->second.erase(listening) == 0) return;
    if (found->second.empty()) listeners_.erase(found);
    // Ending a held poll counts as a poll, so lastPolled is now and the device ranks as polled
    // lately.
    noteActivity(id, true);
}

size_t PushRegistry::listenerCount() const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [id, listeners] : listeners_) count += listeners.size();
    return count;
}

size_t PushRegistry::deviceCount() const {
    return static_cast<size_t>(store_.read([](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM push_device").value_or(int64_t{0}));
    }));
}

std::vector<std::string> PushRegistry::audienceAfter(StateStore::Connection& db, const PushAudience& audience, const std::string& from,
                                                     size_t count) {
    // Pages by id after `from`, so each call continues past the last id of the page before; the
    // parameters go in placeholder order: `from`, the audience's, then the limit.
    std::vector<StoreValue> parameters{from};
    std::string sql = "SELECT d.device FROM push_device d WHERE d.device > ?" + audienceConditions(audience, parameters) +
                      " ORDER BY d.device LIMIT ?";
    parameters.emplace_back(static_cast<int64_t>(count));
    std::vector<std::string> ids;
    for (const auto& row : db.query(sql, parameters)) ids.push_back(storeText(row[0]));
    return ids;
}

void PushRegistry::deliver(std::vector<Delivery>& deliveries) {
    // Runs every listener of each device with its items; called without the mutex.
    for (auto& [listeners, items] : deliveries)
        for (auto& [number, listener] : listeners) listener(items);
}

int PushRegistry::queueFor(const std::vector<std::string>& batch, const PushAudience& audience, const std::string& payload) {
    if (batch.empty()) return 0;
    std::vector<Delivery> deliveries;
    int queued = 0;
    {
        std::lock_guard lock(mutex_);
        // A few statements for the whole batch, not a few for each device: a send to every guest is
        // thousands of devices. Since the batch was chosen a device may have gone, or left the audience.
        std::vector<StoreValue> ids(batch.begin(), batch.end());
        const std::string inBatch = placeholderList(batch.size());
        // Parameters follow the INSERT's placeholders: the payload in the SELECT, the batch ids of
        // the IN list, then the audience's.
        std::vector<StoreValue> insertParameters{payload};
        insertParameters.insert(insertParameters.end(), ids.begin(), ids.end());
        const std::string inAudience = audienceConditions(audience, insertParameters);
        store_.transaction([&](StateStore::Connection& db) {
            // Only devices still present and in the audience get a row, at their next sequence
            // number; `queued` is what run returns for this insert.
            queued = db.run("INSERT INTO push_queue (device, seq, payload) SELECT d.device, d.last_seq + 1, ? FROM push_device d"
                            " WHERE d.device IN " + inBatch + inAudience,
                            insertParameters);
            // last_seq moves only for devices that now hold a row at last_seq + 1, which are those
            // just inserted.
            db.run("UPDATE push_device SET last_seq = last_seq + 1 WHERE device IN " + inBatch +
                       " AND EXISTS (SELECT 1 FROM push_queue q WHERE q.device = push_device.device AND q.seq = push_device.last_seq + 1)",
                   ids);
            // A full queue loses its oldest item.
            db.run("DELETE FROM push_queue WHERE device IN " + inBatch +
                       " AND seq <= (SELECT p.last_seq FROM push_device p WHERE p.device = push_queue.device) - " +
                       std::to_string(kMaxQueuedPerDevice),
                   ids);
        });
        for (const auto& id : batch) {
            auto held = listeners_.find(id);
            if (held == listeners_.end()) continue;
            // Each held device's queue is read after the transaction; a device with nothing queued
            // keeps its listeners.
            auto items = store_.read([&](StateStore::Connection& db) { return queueOf(db, id); });
            if (items.empty()) continue;  // not in the audience
            // All listeners of the device leave the map with the items and are called below.
            deliveries.push_back({std::move(held->second), std::move(items)});
            listeners_.erase(held);
            noteActivity(id, true);  // its held poll ends now
        }
    }
    // Outside the lock: a listener answers its poll on the server's network thread.
    deliver(deliveries);
    return queued;
}

std::optional<int> PushRegistry::send(const PushAudience& audience, const std::string& payload) {
    // Too large a payload is refused with nullopt; a sendBatch of 0 is taken as 1.
    if (payload.size() > kMaxPayloadBytes) return std::nullopt;
    const size_t batchSize = std::max<size_t>(1, limits_.sendBatch);
    // Devices holding a poll first, in batches of their own: their phones wait for it now, the
    // others take it at their next poll.
    std::vector<std::string> polling;
    {
        std::lock_guard lock(mutex_);
        // The ids are taken under the lock and the batches queued without it, each queueFor taking
        // it again; a device that begins to listen meanwhile is reached by the pass below.
        for (const auto& [id, listeners] : listeners_) polling.push_back(id);
    }
    int reached = 0;
    for (size_t first = 0; first < polling.size(); first += batchSize) {
        // With 5 polling ids and batches of 2, the batches are [0, 2), [2, 4) and [4, 5).
        const auto end = polling.begin() + static_cast<std::ptrdiff_t>(std::min(polling.size(), first + batchSize));
        reached += queueFor({polling.begin() + static_cast<std::ptrdiff_t>(first), end}, audience, payload);
    }
    // Then the rest, in the order of their ids, each batch read when its turn comes.
    const std::set<std::string> handed(polling.begin(), polling.end());
    std::string from;
    for (;;) {
        auto next = store_.read([&](StateStore::Connection& db) { return audienceAfter(db, audience, from, batchSize); });
        if (next.empty()) break;
        // The cursor is taken before the handed ids are removed, so paging goes on from the last
        // id read even when the whole page was handed; an emptied batch queues nothing.
        from = next.back();
        std::erase_if(next, [&](const std::string& id) { return handed.contains(id); });
        reached += queueFor(next, audience, payload);
    }
    // The sum of rows queued, so devices already handed or outside the audience add nothing.
    return reached;
}

}  // namespace zt::server
