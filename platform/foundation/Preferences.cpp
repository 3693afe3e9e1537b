/*
 * Keeps the dictionary in memory alongside each key's JSON text as last written, and rewrites the
 * whole file from those texts on every change. Writers hold writeMutex_, skip writes that would
 * change nothing, and write before they publish the new value under mutex_. Readers take mutex_
 * alone, so they see the old state or the new one.
 */
#include "Preferences.h"

#include "AppDirectories.h"
#include "AtomicFile.h"
#include "Json.h"
#include "Log.h"

#include <string_view>
#include <vector>

namespace zt {
namespace fs = std::filesystem;

namespace {

fs::path standardFile() { return AppDirectories::dataDirectory() / "Preferences.json"; }

std::mutex standardMutex;
// Made on first use, so that it reads the data directory in force then; it lives for the whole run.
Preferences* standardPreferences = nullptr;

// The part of the file that holds `key`: what the whole dictionary's JSON (indented by 2) holds
// for it, without the separating comma.
std::optional<std::string> fragmentOf(const std::string& key, const Value& value, Error* error) {
    Value single = Value::object();
    single[key] = value;
    auto text = toJsonString(single, 2, error);
    if (!text) return std::nullopt;
    // Leaves only the key's own entry, indented as in the full dictionary, so entries joined by
    // ",\n" inside the braces rebuild the file.
    return text->substr(2, text->size() - 4);  // "{\n" ... "\n}"
}

// Whether the file already holds `fragment` for `key`: storing the same value again writes nothing
// (start-up stores the same settings on every launch).
bool holds(const std::map<std::string, std::string>& fragments, const std::string& key, const std::string& fragment) {
    auto stored = fragments.find(key);
    return stored != fragments.end() && stored->second == fragment;
}

}  // namespace

Preferences& Preferences::standard() {
    std::lock_guard lock(standardMutex);
    // Never deleted, so references handed out stay valid for the whole run and reopenStandard
    // reloads the same object.
    if (!standardPreferences) standardPreferences = new Preferences(standardFile());
    return *standardPreferences;
}

void Preferences::reopenStandard() {
    std::lock_guard lock(standardMutex);
    if (standardPreferences) standardPreferences->open(standardFile());
}

Preferences::Preferences(fs::path file) { open(std::move(file)); }

void Preferences::open(fs::path file) {
    Value values = Value::object();
    std::error_code ec;
    if (fs::exists(file, ec)) {
        Error error;
        std::optional<Value> read;
        if (auto text = readFile(file, &error)) read = parseJson(*text, &error);
        if (read && read->is_object()) {
            values = std::move(*read);
        } else {
            // The next write replaces the unreadable file.
            ZT_LOG_ERROR("preferences " << file.string() << " unreadable, starting empty: "
                                        << (read ? "not a dictionary" : error.message()));
        }
    }
    std::map<std::string, std::string> fragments;
    // The texts come from the parsed values, not from the file's own spacing, so they match what
    // persist writes.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto fragment = fragmentOf(it.key(), it.value(), nullptr)) fragments.emplace(it.key(), std::move(*fragment));
    }
    // Same lock order as every writer, so the swap waits for a write in progress.
    std::lock_guard writing(writeMutex_);
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    values_ = std::move(values);
    fragments_ = std::move(fragments);
}

std::optional<Value> Preferences::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

bool Preferences::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

Value Preferences::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool Preferences::setValue(const std::string& key, Value value, Error* error) {
    return setValues({{key, std::move(value)}}, error);
}

bool Preferences::setValues(const std::vector<std::pair<std::string, Value>>& entries, Error* error) {
    std::map<std::string, const Value*> latest;
    // Pointers into `entries`, which outlives this call; a later duplicate overwrites an earlier
    // one.
    for (const auto& [key, value] : entries) latest[key] = &value;
    std::lock_guard writing(writeMutex_);
    Changes changes;
    for (const auto& [key, value] : latest) {
        if (value->is_null()) {
            if (values_.contains(key)) changes.emplace(key, std::nullopt);
            continue;
        }
        auto fragment = fragmentOf(key, *value, error);
        // A value that cannot be encoded fails the whole batch before anything is written.
        if (!fragment) return false;
        if (!holds(fragments_, key, *fragment)) changes.emplace(key, std::move(*fragment));
    }
    if (changes.empty()) return true;
    if (!persist(changes, error)) return false;
    // Published only after the file is written, so memory never holds a value the disk lacks.
    std::lock_guard lock(mutex_);
    for (auto& [key, fragment] : changes) {
        if (fragment) {
            fragments_[key] = std::move(*fragment);
            values_[key] = *latest[key];
        } else {
            fragments_.erase(key);
            values_.erase(key);
        }
    }
    return true;
}

bool Preferences::removeValue(const std::string& key, Error* error) { return setValues({{key, nullptr}}, error); }

bool Preferences::update(const std::string& key, const std::function<Value(std::optional<Value>)>& change, Error* error) {
    std::lock_guard writing(writeMutex_);
    auto found = values_.find(key);
    std::optional<Value> previous;
    if (found != values_.end()) previous = *found;
    // `change` runs with writeMutex_ held, so it must not call a writer of this store: std::mutex
    // is not recursive and that call would block.
    Value next = change(std::move(previous));
    if (next.is_null()) {
        if (found == values_.end()) return true;
        if (!persist({{key, std::nullopt}}, error)) return false;
        // fragments_ is guarded by writeMutex_ alone; values_ also needs mutex_ because readers
        // use it.
        fragments_.erase(key);
        std::lock_guard lock(mutex_);
        values_.erase(key);
        return true;
    }
    auto fragment = fragmentOf(key, next, error);
    if (!fragment) return false;
    if (holds(fragments_, key, *fragment)) return true;
    if (!persist({{key, *fragment}}, error)) return false;
    fragments_[key] = std::move(*fragment);
    std::lock_guard lock(mutex_);
    values_[key] = std::move(next);
    return true;
}

bool Preferences::removeAll(Error* error) {
    std::lock_guard writing(writeMutex_);
    Error failure;
    // The kept fragments are cleared only once the empty file is on disk.
    if (!writeFileAtomically(file_, "{}", 0600, &failure)) {
        ZT_LOG_ERROR("preferences not written: " << failure.message());
        if (error) *error = failure;
        return false;
    }
    fragments_.clear();
    std::lock_guard lock(mutex_);
    values_ = Value::object();
    return true;
}

fs::path Preferences::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

bool Preferences::persist(const Changes& changes, Error* error) {
    // The dictionary's text as toJsonString(values, 2) writes it, written straight from the kept
    // parts: however large the other keys are, a change copies none of their text. The kept keys
    // and the changed ones are merged in key order.
    std::vector<std::string_view> parts;
    parts.reserve((fragments_.size() + changes.size()) * 2 + 4);
    parts.push_back("{\n");
    auto add = [&](const std::string& part) {
        // parts holds only "{\n" until the first entry, so every later entry is preceded by ",\n".
        if (parts.size() > 1) parts.push_back(",\n");
        parts.push_back(part);
    };
    auto change = changes.begin();
    // Emits the changed keys that sort before `bound` (all of the rest when null). A removal of a
    // key absent from fragments_ emits nothing. Both maps are in key order, so this is a merge.
    auto addChangesBefore = [&](const std::string* bound) {
        for (; change != changes.end() && (!bound || change->first < *bound); ++change)
            if (change->second) add(*change->second);
    };
    // Example: fragments_ a and c; changes b (new text) and c (removed). At a nothing precedes it,
    // so a is kept. At c, b is added first, and c, matched with no text, is dropped. The result is
    // "{\n", a, ",\n", b, "\n}".
    for (const auto& [each, part] : fragments_) {
        addChangesBefore(&each);
        if (change != changes.end() && change->first == each) {
            if (change->second) add(*change->second);
            ++change;
            continue;
        }
        add(part);
    }
    addChangesBefore(nullptr);
    if (parts.size() == 1) parts = {"{}"};
    else parts.push_back("\n}");
    Error failure;
    // The views point into fragments_ and `changes`, both unchanged while writeMutex_ is held.
    if (writeFileAtomically(file_, parts, 0600, &failure)) return true;
    ZT_LOG_ERROR("preferences not written: " << failure.message());
    if (error) *error = failure;
    return false;
}

}  // namespace zt
