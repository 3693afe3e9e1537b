#include "Preferences.h"

#include "AppDirectories.h"
#include "AtomicFile.h"
#include "Json.h"
#include "Log.h"

namespace zt {
namespace fs = std::filesystem;

namespace {

fs::path standardFile() { return AppDirectories::dataDirectory() / "Preferences.json"; }

std::mutex standardMutex;
// Made on first use, so that it reads the data directory in force then; it lives for the whole run.
Preferences* standardPreferences = nullptr;

}  // namespace

Preferences& Preferences::standard() {
    std::lock_guard lock(standardMutex);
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
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    values_ = std::move(values);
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
    if (value.is_null()) return removeValue(key, error);
    std::lock_guard lock(mutex_);
    // Changed in place (no copy of every other key) and put back when the file cannot be written.
    auto found = values_.find(key);
    std::optional<Value> previous;
    if (found != values_.end()) previous = std::move(*found);
    values_[key] = std::move(value);
    if (persist(values_, error)) return true;
    if (previous) values_[key] = std::move(*previous);
    else values_.erase(key);
    return false;
}

bool Preferences::removeValue(const std::string& key, Error* error) {
    std::lock_guard lock(mutex_);
    if (!values_.contains(key)) return true;
    Value changed = values_;
    changed.erase(key);
    if (!persist(changed, error)) return false;
    values_ = std::move(changed);
    return true;
}

bool Preferences::update(const std::string& key, const std::function<Value(std::optional<Value>)>& change, Error* error) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    std::optional<Value> previous;
    if (found != values_.end()) previous = *found;
    Value next = change(previous);
    if (next.is_null()) values_.erase(key);
    else values_[key] = std::move(next);
    if (persist(values_, error)) return true;
    if (previous) values_[key] = std::move(*previous);
    else values_.erase(key);
    return false;
}

bool Preferences::removeAll(Error* error) {
    std::lock_guard lock(mutex_);
    Value empty = Value::object();
    if (!persist(empty, error)) return false;
    values_ = std::move(empty);
    return true;
}

fs::path Preferences::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

bool Preferences::persist(const Value& values, Error* error) {
    Error failure;
    auto text = toJsonString(values, 2, &failure);
    if (text && writeFileAtomically(file_, *text, 0600, &failure)) return true;
    ZT_LOG_ERROR("preferences not written: " << failure.message());
    if (error) *error = failure;
    return false;
}

}  // namespace zt
