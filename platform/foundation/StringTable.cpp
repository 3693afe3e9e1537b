/*
 * Keeps one process-wide table of texts behind a mutex, loaded from the JSON resource on the first
 * lookup. setStringTable and resetStringTable replace or forget the loaded map, and the mark from
 * setStringTableMark is put before every text localizedString returns.
 */
#include "StringTable.h"
#include "StringTableMark.h"

#include "AppDirectories.h"
#include "Json.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace zt {

namespace {

struct Table {
    std::mutex mutex;
    // Unset means not loaded yet; an empty map counts as loaded, so a missing resource is not
    // looked for again until resetStringTable.
    std::optional<std::map<std::string, std::string, std::less<>>> texts;
    std::string mark;
};

Table& table() {
    static Table instance;
    return instance;
}

std::map<std::string, std::string, std::less<>> textsOf(const ValueObject& object) {
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : object)
        if (value.is_string() && !value.get_ref<const std::string&>().empty()) texts.emplace(key, value.get<std::string>());
    return texts;
}

// The resource's entries; none when it is missing or not a JSON object.
std::map<std::string, std::string, std::less<>> loadResource() {
    auto path = AppDirectories::pathForResource("Localizable", "json");
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto value = parseJson(text.str());
    if (!value || !value->is_object()) return {};
    return textsOf(value->get_ref<const ValueObject&>());
}

}  // namespace

std::string localizedString(std::string_view key) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.texts) t.texts = loadResource();
    auto found = t.texts->find(key);
    // Misses get the mark too: with mark ">", an unknown key comes back as ">" followed by the
    // key.
    return t.mark + (found == t.texts->end() ? std::string(key) : found->second);
}

void setStringTableMark(std::string mark) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.mark = std::move(mark);
}

void setStringTable(const ValueObject& object) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.texts = textsOf(object);
}

void resetStringTable() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.texts.reset();
}

}  // namespace zt
