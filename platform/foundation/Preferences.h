#pragma once
// Key-value preferences kept in one file of property-list values (JSON). Every change is written to
// disk at once, atomically and readable by the owner only. Safe to use from any thread.

#include "Error.h"
#include "Value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

class Preferences {
public:
    // The application's preferences: "Preferences.json" in AppDirectories::dataDirectory(), read
    // on first use.
    static Preferences& standard();
    // Re-reads the standard preferences from the data directory in force now (tests point it at a
    // scratch folder first). References to standard() stay valid.
    static void reopenStandard();

    // Reads `file` when it exists; a missing or unreadable file starts empty.
    explicit Preferences(std::filesystem::path file);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The value stored under `key`, or nothing.
    std::optional<Value> value(const std::string& key) const;
    bool contains(const std::string& key) const;
    // Every key and value, as one dictionary.
    Value dictionary() const;

    // Stores `value` under `key` and writes the file. A null value removes the key (property lists
    // have no null). On failure nothing changes, in memory or on disk, and the result is false.
    bool setValue(const std::string& key, Value value, Error* error = nullptr);
    bool removeValue(const std::string& key, Error* error = nullptr);
    // Stores several keys (a null value removes its key) with one write of the file: all of them or,
    // on failure, none. A key given twice takes its last value.
    bool setValues(const std::vector<std::pair<std::string, Value>>& entries, Error* error = nullptr);
    // Read-change-write of one key under the store's lock: `change` gets the stored value (or
    // nothing) and returns the new one (null removes the key). Two updates running at once never
    // drop each other's change, and the new value is on disk when this returns.
    bool update(const std::string& key, const std::function<Value(std::optional<Value>)>& change, Error* error = nullptr);
    // Removes every key.
    bool removeAll(Error* error = nullptr);

    std::filesystem::path file() const;

private:
    void open(std::filesystem::path file);
    // Writes the file with each key of `changes` holding its fragment (none: without the key) and
    // every other key as it is; writeMutex_ held.
    using Changes = std::map<std::string, std::optional<std::string>>;
    bool persist(const Changes& changes, Error* error);

    // Writers take writeMutex_ for the whole read-change-write, disk included, and mutex_ only to
    // publish the new value, so readers never wait for the disk. Only writers change values_, so a
    // writer reads it without mutex_.
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    std::filesystem::path file_;
    Value values_ = Value::object();
    // Each key's part of the file's text as last written, so that a change encodes its own key
    // alone however large the rest is (writeMutex_).
    std::map<std::string, std::string> fragments_;
};

}  // namespace zt
