/*
 * Checks for a newer version by asking service 4900 and comparing versions as runs of digits:
 * numberRuns parses each text, version pads and compares the runs, and requestVersionInfo passes
 * on only replies that offer a newer version.
 */
#include "VersionViewModel.h"

#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zt {

namespace {

// The runs of digits of a version text as numbers ("2.10.1" -> 2, 10, 1). Runs too long for a
// number count as the largest one.
std::vector<unsigned long long> numberRuns(const std::string& text) {
    std::vector<unsigned long long> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        unsigned long long number = 0;
        bool overflow = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            unsigned digit = text[i] - '0';
            // Tests whether number * 10 + digit would exceed the maximum; once it would, the rest
            // of the run is still consumed but the number stops growing.
            if (number > (~0ULL - digit) / 10) overflow = true;
            else number = number * 10 + digit;
        }
        runs.push_back(overflow ? ~0ULL : number);
    }
    return runs;
}

}  // namespace

VersionViewModel::VersionViewModel(std::string currentVersion) : currentVersion_(std::move(currentVersion)) {}

bool VersionViewModel::version(const std::string& current, const std::string& latest) {
    auto mine = numberRuns(current);
    auto offered = numberRuns(latest);
    // A latest version with no digits at all, such as "beta", never counts as newer.
    if (offered.empty()) return false;  // no version at all
    const std::size_t length = std::max(mine.size(), offered.size());
    // Padding with zeros makes 2.0 against 2.0.1 compare [2, 0, 0] with [2, 0, 1], which the
    // vector's lexicographic < orders as older.
    mine.resize(length, 0);
    offered.resize(length, 0);
    return mine < offered;
}

Signal<Value> VersionViewModel::requestVersionInfo() {
    // Copied so the reply handler does not refer back to this model.
    const std::string current = currentVersion_;
    return sendJsonHttpRequest(kServiceAppVersion, Value{{"key", "mobile_IOSVer"}})
        .flattenMap([current](const MessageCommon& reply) {
            auto info = JSONParser::parseAPPVersionInfo(reply.msgData());
            if (!info) return Signal<Value>::empty();
            const auto& latest = (*info)["latestVer"];
            if (!latest.is_string() || !version(current, latest.get<std::string>())) return Signal<Value>::empty();
            return Signal<Value>::just(*info);
        });
}

}  // namespace zt
