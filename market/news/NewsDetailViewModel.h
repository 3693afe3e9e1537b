#pragma once
// One page of the article viewer: the body request for its item and the item's related stocks.
// The body is read on the reply's queue and the item's page is set on the main thread.

#include "services/BaseViewModel.h"
#include "services/GoodsModel.h"
#include "services/GoodsTableDBHelper.h"
#include "services/JSONParser.h"

#include <optional>
#include <string>

namespace zt {

class NewsDetailViewModel : public BaseViewModel {
public:
    // Bodies beyond this size are not read.
    static constexpr std::size_t kMostBodyBytes = 2 * 1024 * 1024;

    explicit NewsDetailViewModel(NewsModelPtr news);

    const NewsModelPtr& newsModel() const { return newsModel_; }

    // With an item and no request running, requestContent(); otherwise completes at once.
    Signal<Unit> requestNewsContent();
    // "市场直击" items through requestXMLContent(), the others through requestJsonContent().
    Signal<Unit> requestContent();
    // A GET of the item's address; the body's "content" becomes the item's page.
    Signal<Unit> requestJsonContent();
    // The market flashes' bodies are served at their address in the same document as the other
    // articles' (the list carries no body of its own), so they are fetched the same way.
    Signal<Unit> requestXMLContent() { return requestJsonContent(); }
    // The body's "content" ({"data":[{"content":...}]}), or none.
    static std::optional<std::string> parseJsonData(const Bytes& body);

    // The securities of the item's "stocks" found in the securities table, in its order; built on
    // first read (again while the item has none).
    const GoodsModelList& relevantStocks();

private:
    NewsModelPtr newsModel_;
    std::optional<GoodsModelList> relevantStocks_;
};

// Every "<a href='#'" of the page made "<a href='###'".
std::string withInertLinks(std::string html);

}  // namespace zt
