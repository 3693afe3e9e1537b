// Encode and decode, ours against libprotobuf, of three large replies:
// a DynaValueData_Reply of 500 rows of 8 values, a CandleStick_Reply of 200 bars and a
// GoodsTable_Reply of 5,000 items. Prints the six ratios ours/libprotobuf at the end (below 1:
// ours is faster).
//
// Encoding is timed on a fresh copy of the message each time, since both implementations compute
// the sizes once per fresh message; the copy itself is not timed.

#include "support/SameRunComparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CandleStickReply.pb.h"
#include "DynaValueDataReply.pb.h"
#include "GoodsTableReply.pb.h"
#include "messages/CandleStickReply.h"
#include "messages/DynaValueDataReply.h"
#include "messages/GoodsTableReply.h"

namespace {

// Eight field strings that rotate per row: row 3 takes values 3 to 7, then 0 to 2, so no two
// neighbouring rows are the same.
const char* kValues[] = {"10500", "-523", "浦发银行", "1234567890", "93000", "0", "--", "88.8"};
const char* kNames[] = {"浦发银行", "平安银行", "万科A", "中国石化", "贵州茅台", "招商银行", "ST华业", "格力电器"};

std::string quoteReplyBytes() {
    zt_pb::DynaValueData_Reply reply;
    // Even fields get f + 1 and odd ones -140 - f: f = 0 gives 1, f = 1 gives -141, f = 2 gives 3.
    for (int f = 0; f < 8; ++f) reply.add_repfields(f % 2 ? -140 - f : f + 1);
    for (int row = 0; row < 500; ++row) {
        auto* quota = reply.add_quotavalue();
        // Goods ids run from 600000 to 600499.
        quota->set_goodsid(600000 + static_cast<uint32_t>(row));
        for (int v = 0; v < 8; ++v) quota->add_repfieldvalue(kValues[(row + v) % 8]);
    }
    reply.set_repbegin(0);
    reply.set_totalsize(500);
    reply.set_curupdatemarkettime(93000);
    reply.set_curupdatemarketdate(20150527);
    reply.set_sortfield(-140);
    reply.set_sortorder(true);
    // The bytes libprotobuf writes are the input for both implementations, for decoding and as the
    // message encoding starts from.
    return reply.SerializeAsString();
}

std::string candleReplyBytes() {
    zt_pb::CandleStick_Reply reply;
    for (uint32_t bar = 0; bar < 200; ++bar) {
        auto* k = reply.add_klines();
        k->set_datetime(20150101 + bar);
        k->set_price(10500 + bar * 7);
        k->set_open(10400 + bar * 3);
        k->set_close(10450 + bar * 5);
        k->set_high(10900 + bar);
        k->set_low(10100 + bar);
        k->set_volume(123456789ull + bar * 1000);
        // amount goes past 2^32, so 64-bit values are in the data.
        k->set_amount(9876543210ull + bar * 100000);
        k->set_ma5(10480 + bar);
        k->set_ma10(10470 + bar);
        k->set_ma20(10460 + bar);
    }
    reply.set_repbegin(0);
    reply.set_totalsize(200);
    reply.set_curupdatemarkettime(150000);
    return reply.SerializeAsString();
}

std::string goodsTableReplyBytes() {
    zt_pb::GoodsTable_Reply reply;
    for (uint32_t i = 0; i < 5000; ++i) {
        // Every tenth item, where i % 10 == 9, is a deletion: 500 deletions and 4,500
        // modifications.
        auto* item = i % 10 == 9 ? reply.add_itemdel() : reply.add_itemmod();
        item->set_goodsid(1000000 + i);
        item->set_goodsname(kNames[i % 8]);
    }
    reply.set_curmoddatever(20150527);
    reply.set_curupdatemarketdate(20150527);
    reply.set_remainsize(0);
    return reply.SerializeAsString();
}

template <class Ours>
void encodeOurs(benchmark::State& state, const std::string& bytes) {
    // Parsed once outside the loop; each iteration copies this message.
    const Ours message = Ours::parseFromData(bytes);
    for (auto _ : state) {
        // The clock starts after the copy, so only data() is timed.
        Ours fresh = message;  // sizes not yet computed
        auto start = std::chrono::steady_clock::now();
        std::string out = fresh.data();
        benchmark::DoNotOptimize(out.data());
        // With UseManualTime this span, not the whole iteration, is the reported time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

template <class Theirs>
void encodeTheirs(benchmark::State& state, const std::string& bytes) {
    Theirs message;
    message.ParseFromString(bytes);
    for (auto _ : state) {
        Theirs fresh = message;
        auto start = std::chrono::steady_clock::now();
        std::string out = fresh.SerializeAsString();
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

template <class Ours>
void decodeOurs(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        // The inner block closes before the clock stops, so destroying the parsed message is timed
        // as well, for both implementations alike.
        auto start = std::chrono::steady_clock::now();
        {
            Ours message = Ours::parseFromData(bytes);
            benchmark::DoNotOptimize(&message);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

template <class Theirs>
void decodeTheirs(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            Theirs message;
            // The parse result only keeps the call from being optimized away; it is not checked.
            bool ok = message.ParseFromString(bytes);
            benchmark::DoNotOptimize(ok);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Keeps the time per iteration of every run (the shortest, when repeated: the one least disturbed
// by other work on the machine), then prints the ratios.
void printRatios(const zt::bench::BestTimeReporter& times) {
    std::printf("\nours / libprotobuf (below 1: ours is faster)\n");
    for (const char* message : {"DynaValueData_Reply", "CandleStick_Reply", "GoodsTable_Reply"}) {
        for (const char* op : {"encode", "decode"}) {
            // Names are built as op/message/side, the same form as those registered in main.
            auto ours = times.best(std::string(op) + "/" + message + "/ours");
            auto theirs = times.best(std::string(op) + "/" + message + "/libprotobuf");
            // A pair missing either side, such as one filtered out on the command line, prints
            // nothing.
            if (!ours || !theirs) continue;
            // Example: 2.0 ms ours against 2.5 ms theirs prints 0.80.
            std::printf("  %-6s %-20s %.2f\n", op, message, *ours / *theirs);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Static, so the captureless lambdas registered below can use them.
    static const std::string quotes = quoteReplyBytes();
    static const std::string candles = candleReplyBytes();
    static const std::string goods = goodsTableReplyBytes();

    // Each run reports the time it set with SetIterationTime, not the time of the loop.
    auto reg = [](const char* name, auto fn) { benchmark::RegisterBenchmark(name, fn)->UseManualTime(); };
    reg("encode/DynaValueData_Reply/ours", [](benchmark::State& s) { encodeOurs<DynaValueData_Reply>(s, quotes); });
    reg("encode/DynaValueData_Reply/libprotobuf", [](benchmark::State& s) { encodeTheirs<zt_pb::DynaValueData_Reply>(s, quotes); });
    reg("decode/DynaValueData_Reply/ours", [](benchmark::State& s) { decodeOurs<DynaValueData_Reply>(s, quotes); });
    reg("decode/DynaValueData_Reply/libprotobuf", [](benchmark::State& s) { decodeTheirs<zt_pb::DynaValueData_Reply>(s, quotes); });
    reg("encode/CandleStick_Reply/ours", [](benchmark::State& s) { encodeOurs<CandleStick_Reply>(s, candles); });
    reg("encode/CandleStick_Reply/libprotobuf", [](benchmark::State& s) { encodeTheirs<zt_pb::CandleStick_Reply>(s, candles); });
    reg("decode/CandleStick_Reply/ours", [](benchmark::State& s) { decodeOurs<CandleStick_Reply>(s, candles); });
    reg("decode/CandleStick_Reply/libprotobuf", [](benchmark::State& s) { decodeTheirs<zt_pb::CandleStick_Reply>(s, candles); });
    reg("encode/GoodsTable_Reply/ours", [](benchmark::State& s) { encodeOurs<GoodsTable_Reply>(s, goods); });
    reg("encode/GoodsTable_Reply/libprotobuf", [](benchmark::State& s) { encodeTheirs<zt_pb::GoodsTable_Reply>(s, goods); });
    reg("decode/GoodsTable_Reply/ours", [](benchmark::State& s) { decodeOurs<GoodsTable_Reply>(s, goods); });
    reg("decode/GoodsTable_Reply/libprotobuf", [](benchmark::State& s) { decodeTheirs<zt_pb::GoodsTable_Reply>(s, goods); });

    // The reporter keeps the time per run that printRatios reads after the runs finish.
    zt::bench::BestTimeReporter times;
    zt::bench::runSameRunComparison(argc, argv, times);
    printRatios(times);
    return 0;
}
