/*
 * Fetches one article's body and finds its related securities. requestNewsContent guards against a
 * missing item or a running request; requestJsonContent GETs the item's address with a size cap,
 * parses it off the main thread, then builds the item's page on the main thread. relevantStocks
 * turns the item's comma-separated ids into securities from the table and caches the result.
 */
#include "market/news/NewsDetailViewModel.h"

#include "foundation/NumberValue.h"
#include "market/news/NewsModelViewModel.h"
#include "services/GoodsTableDBHelper.h"

namespace zt {

NewsDetailViewModel::NewsDetailViewModel(NewsModelPtr news) : newsModel_(std::move(news)) {}

Signal<Unit> NewsDetailViewModel::requestNewsContent() {
    // An empty signal completes at once, so the page's completion handler still runs with whatever
    // page the item already has.
    if (!newsModel_ || isLoading()) return Signal<Unit>::empty();
    return requestContent();
}

Signal<Unit> NewsDetailViewModel::requestContent() {
    return newsModel_->sortClass() == "市场直击" ? requestXMLContent() : requestJsonContent();
}

Signal<Unit> NewsDetailViewModel::requestJsonContent() {
    NewsModelPtr news = newsModel_;
    // The item pointer is copied into the closure, so the body lands on the item the request was
    // made for.
    return Signal<Unit>::create([this, news](const SubscriberPtr<Unit>& subscriber) {
        // A body past the cap is not read on: the transfer stops there and fails.
        return sendHttpRequestWithAbsoluteURLString(news->contentUrl(), kMostBodyBytes)
            .map([](const Bytes& body) { return parseJsonData(body); })
            .deliverOnMain()
            .map([news](const std::optional<std::string>& content) {
                // A body that does not parse leaves the item's page as it was, yet the signal
                // still completes.
                if (content) packHtmlContent(*news, *content);
                return Unit{};
            })
            .subscribeWith(subscriber);
    });
}

std::optional<std::string> NewsDetailViewModel::parseJsonData(const Bytes& body) {
    // Checked again here, since the method is public and may be given bytes that did not pass
    // through the capped transfer.
    if (body.size() > kMostBodyBytes) return std::nullopt;
    // Parsed without exceptions: malformed bytes give a value that is not an object and are turned
    // away on the next line.
    auto json = Value::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto data = json.find("data");
    // Only the first element is read: {"data":[{"content":"<p>a</p>"},…]} gives "<p>a</p>", and
    // {"data":[]} gives none.
    if (data == json.end() || !data->is_array() || data->empty()) return std::nullopt;
    const Value& first = (*data)[0];
    if (!first.is_object()) return std::nullopt;
    auto content = first.find("content");
    if (content == first.end() || !content->is_string()) return std::nullopt;
    return content->get<std::string>();
}

const GoodsModelList& NewsDetailViewModel::relevantStocks() {
    static const GoodsModelList none;
    // Once built, even as an empty list after a failed lookup, the cached list is returned as is
    // and the table is not asked again.
    if (relevantStocks_) return *relevantStocks_;
    if (!newsModel_ || newsModel_->stocks().empty()) return none;
    std::vector<std::uint32_t> ids;
    const std::string& text = newsModel_->stocks();
    // Uses <= so the last id, after the final comma, is read too: "600000,1" gives the ids 600000
    // and 1, in that order.
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        ids.push_back(static_cast<std::uint32_t>(integerValue(std::string_view(text).substr(at, comma - at))));
        at = comma + 1;
    }
    // A failed lookup is stored as an empty list, so the footer hides instead of retrying.
    relevantStocks_ = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsBeansWithGoodsIds(ids).value_or(GoodsModelList{});
    return *relevantStocks_;
}

std::string withInertLinks(std::string html) {
    const std::string from = "<a href='#'", to = "<a href='###'";
    // Searching again from the end of the replacement keeps the new text from being scanned a
    // second time.
    for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size()))
        html.replace(at, from.size(), to);
    return html;
}

}  // namespace zt
