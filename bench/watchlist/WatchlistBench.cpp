// Stock search and the watchlist refresh, each beside a reference measured in the same run:
// - a keystroke on the stock keyboard into the search (field, text observation, query of the
//   securities table of 10,000 rows): 95th percentile at most 4 ms, printed beside the raw LIKE
//   query of the same texts;
// - a refresh of 500 securities (encode the request, decode the reply, map it into the rows and
//   publish them): at most 2 times decoding the same reply alone, its main-thread part (map and
//   publish) at most 2 ms.
// Lines read "<what> = <value> (goal: at most <goal>)", numbers without units (milliseconds, ratios).

#include "DynaValueDataReply.pb.h"
#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "market/QuoteFields.h"
#include "services/GoodsTableDBHelper.h"
#include "signals/PropertySignals.h"
#include "watchlist/KeyBoardPads.h"
#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockViewModel.h"
#include "watchlist/SearchViewModel.h"
#include "watchlist/ZTSearchTextField.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace zt;
using Wall = std::chrono::steady_clock;

namespace {

double ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts a copy and takes the sample at index size × 95 / 100, capped at the last index. For the
// 1,800 keystroke samples that is index 1,710; for a single sample it is index 0.
double percentile95(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

// Builds 10,000 rows: 4,000 + 3,000 + 3,000 ids in three ranges. Each row gets a seven-digit
// zero-padded code (600000 becomes "0600000") and a spell of two to four random lowercase letters.
// The fixed seed makes every run see the same table.
void fillTable() {
    std::vector<GoodsTableRow> rows;
    std::mt19937 random(20260302);
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    auto spell = [&] {
        std::string text;
        for (int i = 0, n = 2 + int(random() % 3); i < n; ++i) text += letters[random() % 26];
        return text;
    };
    auto add = [&](std::uint32_t id) {
        char code[16];
        std::snprintf(code, sizeof code, "%07u", id);
        rows.push_back({id, "证券" + std::to_string(id), spell(), code});
    };
    for (std::uint32_t i = 0; i < 4000; ++i) add(600000 + i);
    for (std::uint32_t i = 0; i < 3000; ++i) add(1000001 + i);
    for (std::uint32_t i = 0; i < 3000; ++i) add(1300001 + i);
    bool done = false;
    // The completion callback is delivered through the main loop, so runUntil must pump it. The
    // success flag is ignored and only completion is awaited, for at most 60 seconds. This must
    // finish before keystrokes(), which searches this shared store.
    GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(std::move(rows), {}, [&](bool) { done = true; });
    MainLoop::shared().runUntil([&] { return done; }, std::chrono::seconds(60));
}

// Each keystroke's time from the key to the search's result.
void keystrokes() {
    // Each change of the field's text starts a search. The results counter sums the rows
    // delivered, and the totals are printed beside the raw row count.
    SearchViewModel model;
    auto field = ZTSearchTextField::make({0, 0, 300, 30});
    std::size_t results = 0;
    auto observation = observeValues(field->textProperty()).subscribe([&](const std::string& text) {
        model.searchStockForSearchText(text).subscribe([&](const std::optional<GoodsModelList>& list) { results += list ? list->size() : 0; });
    });
    auto& keyboard = *field->keyboardView();
    auto& numbers = *keyboard.numberKeyboard();
    auto& letters = *keyboard.letterKeyboard();
    auto press = [](KeyBoardPad& pad, long tag) { pad.keyWithTag(tag)->sendActions(ControlEvent::TouchUpInside); };
    // Typed: "600" "1" "2" then clear; "000" "0" "1" then clear; letters "z" "h" "a" then clear.
    const std::vector<std::pair<KeyBoardPad*, long>> sequence = {
        {&numbers, 0}, {&numbers, 1}, {&numbers, 2}, {&numbers, 9}, {&numbers, 5}, {&numbers, 17}, {&numbers, 1}, {&numbers, 9},
    };
    const std::vector<long> letterTags = {21, 16, 11, 20};  // z, h, a, clear
    // Each press is timed alone, and the field's text after it is recorded so the raw query can
    // replay exactly the same texts. Each round has 12 presses, so 150 rounds give 1,800 samples
    // on each side.
    std::vector<double> ours;
    std::vector<std::string> texts;
    for (int round = 0; round < 150; ++round) {
        for (auto [pad, tag] : sequence) {
            auto start = Wall::now();
            press(*pad, tag);
            ours.push_back(ms(Wall::now() - start));
            texts.push_back(field->text());
        }
        for (long tag : letterTags) {
            auto start = Wall::now();
            press(letters, tag);
            ours.push_back(ms(Wall::now() - start));
            texts.push_back(field->text());
        }
    }
    // Disposing the observation before the raw pass stops further searches from running during the
    // reference measurement.
    observation->dispose();

    // The raw LIKE query of the same texts, on a connection of its own.
    sqlite3* db = nullptr;
    // The connection is separate and read-only, so the reference query shares no connection or
    // statement cache with the store.
    sqlite3_open_v2(GoodsTableDBHelper::sharedGoodsTableDBHelper().databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* byCode = nullptr;
    sqlite3_stmt* bySpell = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM tbl_goods WHERE code LIKE ? LIMIT 0,20", -1, &byCode, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM tbl_goods WHERE spell LIKE ? LIMIT 0,20", -1, &bySpell, nullptr);
    std::vector<double> raw;
    std::size_t rawRows = 0;
    for (const auto& text : texts) {
        auto start = Wall::now();
        // Only texts of two characters or more are queried. Shorter texts still push a sample,
        // holding just the two clock reads, so the raw side keeps one sample per keystroke.
        if (text.size() >= 2) {
            // A leading digit chooses the code query and anything else the spell query. For
            // example, "600" becomes code LIKE '%600%'.
            sqlite3_stmt* statement = (text[0] >= '0' && text[0] <= '9') ? byCode : bySpell;
            const std::string pattern = "%" + text + "%";
            // The statement was stepped to completion last time, so it is reset before the new
            // pattern is bound and stepped again.
            sqlite3_reset(statement);
            sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW) ++rawRows;
        }
        raw.push_back(ms(Wall::now() - start));
    }
    sqlite3_finalize(byCode);
    sqlite3_finalize(bySpell);
    sqlite3_close(db);
    std::printf("search keystroke p95 = %.3f (goal: at most 4)\n", percentile95(ours));
    std::printf("raw LIKE query p95 = %.3f (reference, same texts: %zu keystrokes, %zu and %zu rows)\n", percentile95(raw), texts.size(),
                results, rawRows);
}

// Registers 500 securities under the all-securities list and builds one reply covering them all.
// That reply is serialized once, so every round decodes the same bytes.
void refresh() {
    // 500 watched securities of a guest.
    GoodsModelList stocks;
    for (std::uint32_t i = 0; i < 500; ++i) {
        auto record = std::make_shared<GoodsModel>();
        record->setGoodsId(600000 + i);
        stocks.push_back(record);
    }
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    store.addOptionalStocks(stocks, kAllOptionalStocksTypeName).subscribe([](const std::string&) {});
    auto model = OptionalStockViewModel::make();
    model->setTypeName(kAllOptionalStocksTypeName);

    zt_pb::DynaValueData_Reply reply;
    for (auto field : model->requireField()) reply.add_repfields(field);
    for (std::uint32_t i = 0; i < 500; ++i) {
        auto* quota = reply.add_quotavalue();
        quota->set_goodsid(600000 + i);
        for (const char* value : {"证券", "12340", "-178", "-220", "123456789", "345", "1200", "2345"}) quota->add_repfieldvalue(value);
    }
    reply.set_repbegin(0), reply.set_totalsize(500), reply.set_curupdatemarkettime(0), reply.set_curupdatemarketdate(0);
    reply.set_sortfield(-9999), reply.set_sortorder(false);
    const std::string bytes = reply.SerializeAsString();

    std::vector<std::uint32_t> ids;
    for (const auto& s : model->optionalStocks().value()) ids.push_back(s->goodsId());
    // Keeps the minimum over 200 rounds, the round least disturbed by other work. Starting at 1e9
    // lets the first round always replace it.
    double bestWhole = 1e9, bestDecode = 1e9, bestMain = 1e9;
    for (int round = 0; round < 200; ++round) {
        auto start = Wall::now();
        // The reference: decoding the reply alone.
        auto decoded = DynaValueData_Reply::parseFromData(bytes);
        bestDecode = std::min(bestDecode, ms(Wall::now() - start));

        // The whole refresh spans encoding the request, decoding the reply, and mapping and
        // publishing the rows. The main-thread part covers only the last call. For example, whole
        // 3.0 and decode 1.5 prints a ratio of 2.00.
        start = Wall::now();
        auto request = DynaValueRequest::forIds(ids, model->requireField(), QuoteField::kNoSort, false).data();
        auto again = DynaValueData_Reply::parseFromData(bytes);
        auto mainStart = Wall::now();
        model->didReceivedDynamicStockData(again.quotaValue());
        const auto end = Wall::now();
        bestWhole = std::min(bestWhole, ms(end - start));
        bestMain = std::min(bestMain, ms(end - mainStart));
        // Checks that the request and decoded reply have the expected sizes, and keeps both values
        // in use.
        if (request.empty() || decoded.quotaValue().size() != 500) std::printf("unexpected sizes\n");
    }
    std::printf("refresh of 500 / decode alone = %.2f (goal: at most 2)\n", bestWhole / bestDecode);
    std::printf("refresh of 500 main-thread part = %.3f (goal: at most 2)\n", bestMain);
    std::printf("decode of the reply alone = %.3f (reference)\n", bestDecode);
}

}  // namespace

// The order matters here. The directories are set, and the preferences reopened, before any store
// is touched. The table is filled before the search runs. The root is removed first so the table
// starts empty, and removed again at the end.
int main() {
    auto root = std::filesystem::temp_directory_path() / "zt-watchlist-bench";
    std::filesystem::remove_all(root);
    AppDirectories::setDocumentsDirectory(root / "Documents");
    AppDirectories::setDataDirectory(root / "Data");
    Preferences::reopenStandard();
    fillTable();
    keystrokes();
    refresh();
    std::filesystem::remove_all(root);
    return 0;
}
